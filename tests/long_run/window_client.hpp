// A second client of selvor's notifications: a window that selvor posts every new record to,
// read late. It lets the messages pile up for lateMs of wall time, then reads every record
// through the message's lParam, which selvor keeps valid for 120 s after the record leaves
// its queue, whoever fetched it.
#pragma once

#include <selvor.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <thread>

#include "stop_signal.hpp"

namespace long_run {

class WindowClient {
  public:
    // Creates the window and registers it with the session; ok() says whether it worked.
    WindowClient(FmHandle session, uint32_t lateMs);
    // Unregisters the window, then destroys it.
    ~WindowClient();
    WindowClient(const WindowClient &) = delete;
    WindowClient &operator=(const WindowClient &) = delete;

    bool ok() const { return ok_; }
    // Stops reading and unregisters the window; the records it read are then no more its
    // concern. Must come before the session closes.
    void stop();

    uint64_t records() const { return records_.load(std::memory_order_relaxed); }
    uint64_t groups() const { return groups_.load(std::memory_order_relaxed); }
    uint64_t erroredGroups() const { return errored_.load(std::memory_order_relaxed); }
    uint64_t frequencyRecords() const { return frequencies_.load(std::memory_order_relaxed); }
    // Messages waiting now, and the most that ever waited at one reading.
    uint32_t pending() const;
    uint32_t mostPending() const { return mostPending_.load(std::memory_order_relaxed); }
    // Messages or records that broke selvor's documented form.
    uint64_t malformed() const { return malformed_.load(std::memory_order_relaxed); }

  private:
    void run(std::promise<bool> &started);
    void readPending();

    FmHandle session_;
    const uint32_t lateMs_;
    std::atomic<void *> window_{nullptr};  // the reading thread's while it reads
    bool ok_ = false;
    StopSignal stop_;
    std::atomic<uint64_t> records_{0};
    std::atomic<uint64_t> groups_{0};
    std::atomic<uint64_t> errored_{0};
    std::atomic<uint64_t> frequencies_{0};
    std::atomic<uint64_t> malformed_{0};
    std::atomic<uint32_t> mostPending_{0};
    std::thread thread_;
};

}  // namespace long_run
