// A thread of the application that reads every tavrin getter over and over, as a display
// would, beside the pump that writes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "stop_signal.hpp"

namespace long_run {

class GetterReader {
  public:
    GetterReader();
    ~GetterReader();
    GetterReader(const GetterReader &) = delete;
    GetterReader &operator=(const GetterReader &) = delete;

    void stop();
    uint64_t rounds() const { return rounds_.load(std::memory_order_relaxed); }
    // Views that broke a documented bound: a name or text without its terminator, a value
    // out of its range.
    uint64_t badViews() const { return badViews_.load(std::memory_order_relaxed); }

  private:
    void run();
    void readOnce();

    StopSignal stop_;
    std::atomic<uint64_t> rounds_{0};
    std::atomic<uint64_t> badViews_{0};
    std::thread thread_;
};

}  // namespace long_run
