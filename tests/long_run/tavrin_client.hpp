// The application's side of tavrin: the client callback, which counts what it is told, reads
// the getters as a callback may, is slow now and then and can be told to stall the pump; and
// the wait for a frequency change that the control thread needs before its next step.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace long_run {

struct CallbackCounts {
    uint64_t total = 0;
    uint64_t psNames = 0;
    uint64_t radioTexts = 0;
    uint64_t clockTimes = 0;
    uint64_t frequencies = 0;
    uint64_t slow = 0;
    uint64_t stalls = 0;
};

class TavrinClient {
  public:
    // Every slowEvery-th callback sleeps slowMs of wall time.
    TavrinClient(uint32_t slowEvery, uint32_t slowMs);
    ~TavrinClient();
    TavrinClient(const TavrinClient &) = delete;
    TavrinClient &operator=(const TavrinClient &) = delete;

    // Registers the callback with tavrin (before RdsInit, as an application does) and
    // forgets it again.
    void attach();
    void detach();

    // The next callback holds the pump for ms of wall time, so that selvor's queue fills.
    void requestStall(uint32_t ms) { stallMs_.store(ms, std::memory_order_release); }

    // Frequency changes seen so far, and a wait for the next one after `seen`.
    uint64_t frequencyChanges();
    bool waitFrequencyChange(uint64_t seen, std::chrono::milliseconds timeout);

    CallbackCounts counts();
    // Distinct PS names announced (at most kMaxNames kept).
    std::set<std::string> psNames();
    static constexpr size_t kMaxNames = 64;

  private:
    static void onCallback(int32_t code);
    void handle(int32_t code);

    const uint32_t slowEvery_;
    const uint32_t slowMs_;
    std::atomic<uint32_t> stallMs_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    CallbackCounts counts_;        // guarded by lock_
    std::set<std::string> names_;  // guarded by lock_
};

}  // namespace long_run
