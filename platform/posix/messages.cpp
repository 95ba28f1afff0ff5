// Window message queues that a client reads, and the timer messages of each thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "backend.hpp"

namespace platform::backend {
namespace {

// One window's messages in posting order: postMessage appends and signals arrived, getMessage
// takes from the front. A WindowHandle is a plain pointer to this object.
struct WindowObject {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<PlatformMessage> queue;  // guarded by lock
};

struct ThreadQueue {
    std::mutex lock;
    std::deque<PlatformThreadMessage> queue;  // guarded by lock
};

// Lock order: a queue's own lock may be taken while threadQueuesLock is held, as liveTimerRecords
// does, but not the other way round, or two threads could deadlock.
std::mutex threadQueuesLock;
std::map<uint32_t, std::shared_ptr<ThreadQueue>> threadQueues;  // guarded by threadQueuesLock
std::atomic<uint32_t> nextThreadId{1};

// Removes the thread's queue when the thread ends, so that nothing posted to it lingers.
struct ThreadRegistration {
    // Ids start at 1. A thread gets one on its first currentThreadId or peekRemoveTimerMessage;
    // until then nothing can be posted to it.
    uint32_t id = nextThreadId.fetch_add(1);
    std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    ThreadRegistration() {
        std::lock_guard<std::mutex> guard(threadQueuesLock);
        threadQueues[id] = queue;
    }
    ~ThreadRegistration() {
        std::lock_guard<std::mutex> guard(threadQueuesLock);
        threadQueues.erase(id);
    }
};

ThreadRegistration &thisThread() {
    thread_local ThreadRegistration registration;
    return registration;
}

}  // namespace

WindowHandle createWindow() {
    return new (std::nothrow) WindowObject();
}

bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (window == nullptr) return false;
    auto *w = static_cast<WindowObject *>(window);
    {
        std::lock_guard<std::mutex> guard(w->lock);
        w->queue.push_back(PlatformMessage{message, wParam, lParam});
    }
    w->arrived.notify_one();
    return true;
}

uint32_t currentThreadId() {
    return thisThread().id;
}

bool postTimerMessage(uint32_t thread, void (*proc)(void *context), void *context) {
    // This second owner keeps the queue alive once threadQueuesLock is released, even if the
    // receiving thread ends and drops its own before the push.
    std::shared_ptr<ThreadQueue> queue;
    {
        std::lock_guard<std::mutex> guard(threadQueuesLock);
        auto it = threadQueues.find(thread);
        if (it == threadQueues.end()) return false;
        queue = it->second;
    }
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->queue.push_back(PlatformThreadMessage{PLATFORM_WM_TIMER, proc, context});
    return true;
}

bool peekRemoveTimerMessage(PlatformThreadMessage *out) {
    // Must come before the guard: the first call on a thread registers it and takes
    // threadQueuesLock.
    ThreadQueue &q = *thisThread().queue;
    std::lock_guard<std::mutex> guard(q.lock);
    for (auto it = q.queue.begin(); it != q.queue.end(); ++it) {
        if (it->message == PLATFORM_WM_TIMER) {
            *out = *it;
            q.queue.erase(it);
            return true;
        }
    }
    return false;
}

void translateMessage(const PlatformThreadMessage &) {
}  // timer messages carry no keys to translate

void dispatchMessage(const PlatformThreadMessage &message) {
    // The procedure runs on the calling thread with no lock held, so it may itself post or take
    // timer messages.
    if (message.message == PLATFORM_WM_TIMER && message.proc != nullptr)
        message.proc(message.context);
}

uint32_t liveTimerRecords() {
    // A thread's queue goes with the thread (ThreadRegistration), so only live ones count.
    std::lock_guard<std::mutex> guard(threadQueuesLock);
    size_t live = 0;
    for (const auto &[id, queue] : threadQueues) {
        std::lock_guard<std::mutex> queueGuard(queue->lock);
        live += queue->queue.size();
    }
    return static_cast<uint32_t>(live);
}

bool getMessage(WindowHandle window, PlatformMessage *out, uint32_t timeoutMs) {
    if (window == nullptr || out == nullptr) return false;
    auto *w = static_cast<WindowObject *>(window);
    std::unique_lock<std::mutex> guard(w->lock);
    // Tested under the lock before sleeping and after each wake, so a spurious wake, or another
    // reader taking the message first, only leads back to waiting. With a timeout of 0 the call
    // just polls.
    auto ready = [w] { return !w->queue.empty(); };
    if (timeoutMs == PLATFORM_INFINITE) {
        w->arrived.wait(guard, ready);
    } else if (!w->arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    *out = w->queue.front();
    w->queue.pop_front();
    return true;
}

uint32_t pendingMessages(WindowHandle window) {
    if (window == nullptr) return 0;
    auto *w = static_cast<WindowObject *>(window);
    std::lock_guard<std::mutex> guard(w->lock);
    return static_cast<uint32_t>(w->queue.size());
}

// Frees the window together with its unread messages; null is accepted. No other thread may still
// be posting to it or waiting on it, as nothing counts its users.
void destroyWindow(WindowHandle window) {
    delete static_cast<WindowObject *>(window);
}

}  // namespace platform::backend
