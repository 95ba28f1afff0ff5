// A thread that can be waited for with a bound. A device call may never return (a driver
// stuck in its seek ignores every signal); the stack then leaves the thread behind instead of
// waiting for ever. Whatever such a thread uses it must own (a shared_ptr to its session),
// and the library stays loaded for it (keepLoaded).
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace fmv4l2 {

class BoundedThread {
  public:
    using Clock = std::chrono::steady_clock;

    BoundedThread() = default;
    // Starts body on a new thread.
    explicit BoundedThread(std::function<void()> body);
    BoundedThread(BoundedThread &&) noexcept = default;
    BoundedThread &operator=(BoundedThread &&) noexcept;
    ~BoundedThread();

    // Whether there is a thread neither joined nor left behind.
    bool joinable() const { return thread_.joinable(); }
    // Whether the caller runs on this thread.
    bool isCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }
    // The thread while joinable (valid for pthread_kill until joined or left behind).
    pthread_t native() { return thread_.native_handle(); }

    // Whether body has returned by deadline; it does not join.
    bool finishedBy(Clock::time_point deadline) const;
    // Joins the thread when body returns by deadline; otherwise leaves it behind (it runs on
    // and ends on its own) and returns false. Not for the thread itself: see detach().
    bool joinBy(Clock::time_point deadline);
    // Leaves the thread behind in a call that has not returned: it ends on its own, and the
    // library stays loaded for it (keepLoaded).
    void leave();
    // For the thread itself, as when it ends its own session from the callback: it returns
    // to its loop and ends there.
    void detach() { thread_.detach(); }

  private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// Keeps the library loaded for the rest of the process and the seek signal's handler
// installed: called when a thread is left behind, whose code must still be there when its
// device call returns.
void keepLoaded();

}  // namespace fmv4l2
