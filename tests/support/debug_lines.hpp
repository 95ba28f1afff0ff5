// The debug lines selvor sent to a test's debug function, as UTF-8, for tests that wait for
// the status line they expect. Register DebugLines::capture with FMSetDebugFunction.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <platform.hpp>
#include <string>
#include <utf16_format.hpp>
#include <vector>

namespace fm_test_support {

class DebugLines {
  public:
    // The longest a test waits for a line that must come.
    static constexpr auto kArrival = std::chrono::seconds(5);

    static void capture(const char16_t *text) {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(platform::toUtf8(text));
        changed_.notify_all();
    }
    static void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.clear();
    }
    // How many lines so far contain part.
    static size_t count(const std::string &part) {
        std::lock_guard<std::mutex> guard(lock_);
        return countLocked(part);
    }
    // Waits up to kArrival until at least times lines contain part.
    static bool waitFor(const std::string &part, size_t times = 1) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kArrival, [&] { return countLocked(part) >= times; });
    }

  private:
    static size_t countLocked(const std::string &part) {
        size_t n = 0;
        for (const std::string &line : lines_) n += line.find(part) != std::string::npos;
        return n;
    }
    static inline std::mutex lock_;
    static inline std::condition_variable changed_;
    static inline std::vector<std::string> lines_;
};

}  // namespace fm_test_support
