#include "bounded_thread.hpp"

#include <dlfcn.h>

#include <atomic>

#include "seek_interrupt.hpp"

namespace fmv4l2 {
namespace {

// An address inside this library, for dladdr.
const char kAnchor = 0;
std::atomic<bool> gKeptLoaded{false};

}  // namespace

BoundedThread::BoundedThread(std::function<void()> body) : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, body = std::move(body)]() mutable {
        body();
        body = nullptr;  // what it holds is let go before the thread counts as ended
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->done = true;
        }
        state->ended.notify_all();
    });
}

BoundedThread &BoundedThread::operator=(BoundedThread &&other) noexcept {
    if (thread_.joinable()) thread_.detach();  // never assigned over a running thread
    state_ = std::move(other.state_);
    thread_ = std::move(other.thread_);
    return *this;
}

BoundedThread::~BoundedThread() {
    if (thread_.joinable()) leave();
}

bool BoundedThread::finishedBy(Clock::time_point deadline) const {
    if (!state_) return true;
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->ended.wait_until(lock, deadline, [&] { return state_->done; });
}

bool BoundedThread::joinBy(Clock::time_point deadline) {
    if (!thread_.joinable()) return true;
    if (!finishedBy(deadline)) {
        leave();
        return false;
    }
    thread_.join();
    return true;
}

void BoundedThread::leave() {
    if (!thread_.joinable()) return;
    thread_.detach();
    keepLoaded();
}

void keepLoaded() {
    keepSeekInterrupt();
    if (gKeptLoaded.exchange(true)) return;
    Dl_info info{};
    // RTLD_NODELETE on the loaded library: a later dlclose no longer unmaps it. The handle
    // is never closed.
    if (dladdr(&kAnchor, &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace fmv4l2
