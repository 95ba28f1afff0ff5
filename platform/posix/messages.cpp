// Window message queues that a client reads, and the timer messages of each thread.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform.hpp"

namespace platform {
namespace {

struct WindowObject {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<PlatformMessage> queue;  // guarded by lock
};

struct ThreadQueue {
    std::mutex lock;
    std::deque<ThreadMessage> queue;  // guarded by lock
};

std::mutex threadQueuesLock;
std::map<ThreadId, std::shared_ptr<ThreadQueue>> threadQueues;  // guarded by threadQueuesLock
std::atomic<ThreadId> nextThreadId{1};

// Removes the thread's queue when the thread ends, so that nothing posted to it lingers.
struct ThreadRegistration {
    ThreadId id = nextThreadId.fetch_add(1);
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

ThreadId currentThreadId() {
    return thisThread().id;
}

bool postTimerMessage(ThreadId thread, TimerProc proc, void *context) {
    std::shared_ptr<ThreadQueue> queue;
    {
        std::lock_guard<std::mutex> guard(threadQueuesLock);
        auto it = threadQueues.find(thread);
        if (it == threadQueues.end()) return false;
        queue = it->second;
    }
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->queue.push_back(ThreadMessage{kTimerMessage, proc, context});
    return true;
}

bool peekRemoveTimerMessage(ThreadMessage *out) {
    ThreadQueue &q = *thisThread().queue;
    std::lock_guard<std::mutex> guard(q.lock);
    for (auto it = q.queue.begin(); it != q.queue.end(); ++it) {
        if (it->message == kTimerMessage) {
            *out = *it;
            q.queue.erase(it);
            return true;
        }
    }
    return false;
}

void translateMessage(const ThreadMessage &) {}  // timer messages carry no keys to translate

void dispatchMessage(const ThreadMessage &message) {
    if (message.message == kTimerMessage && message.proc != nullptr) message.proc(message.context);
}

}  // namespace platform

extern "C" {
PLATFORM_API void *PlatformCreateWindow(void) {
    return new (std::nothrow) platform::WindowObject();
}

PLATFORM_API int PlatformGetMessage(void *window, PlatformMessage *out, uint32_t timeoutMs) {
    if (window == nullptr || out == nullptr) return 0;
    auto *w = static_cast<platform::WindowObject *>(window);
    std::unique_lock<std::mutex> guard(w->lock);
    auto ready = [w] { return !w->queue.empty(); };
    if (timeoutMs == platform::kInfinite) {
        w->arrived.wait(guard, ready);
    } else if (!w->arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready)) {
        return 0;
    }
    *out = w->queue.front();
    w->queue.pop_front();
    return 1;
}

PLATFORM_API uint32_t PlatformPendingMessages(void *window) {
    if (window == nullptr) return 0;
    auto *w = static_cast<platform::WindowObject *>(window);
    std::lock_guard<std::mutex> guard(w->lock);
    return static_cast<uint32_t>(w->queue.size());
}

PLATFORM_API void PlatformDestroyWindow(void *window) {
    delete static_cast<platform::WindowObject *>(window);
}
}
