// A flag that ends a worker's loop and cuts its sleeps short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace long_run {

class StopSignal {
  public:
    void stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopped_ = true;
        }
        woken_.notify_all();
    }
    bool stopped() {
        std::lock_guard<std::mutex> guard(lock_);
        return stopped_;
    }
    // Sleeps until the deadline or the stop; true when stopped.
    template <typename Clock, typename Duration>
    bool sleepUntil(std::chrono::time_point<Clock, Duration> deadline) {
        std::unique_lock<std::mutex> guard(lock_);
        return woken_.wait_until(guard, deadline, [&] { return stopped_; });
    }
    template <typename Rep, typename Period>
    bool sleepFor(std::chrono::duration<Rep, Period> span) {
        return sleepUntil(std::chrono::steady_clock::now() + span);
    }

  private:
    std::mutex lock_;
    std::condition_variable woken_;
    bool stopped_ = false;  // guarded by lock_
};

}  // namespace long_run
