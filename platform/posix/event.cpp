// Auto-reset events on eventfd: a read consumes every pending signal at once, which is the
// auto-reset behaviour, and a client can poll the descriptor with its own tools.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <new>

#include "platform.hpp"

namespace platform {
namespace {

struct EventObject {
    int fd;
};

EventObject *object(EventHandle event) {
    return static_cast<EventObject *>(event);
}

bool consume(int fd) {
    uint64_t value = 0;
    return ::read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

}  // namespace

EventHandle createEvent() {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return nullptr;
    auto *e = new (std::nothrow) EventObject{fd};
    if (e == nullptr) ::close(fd);
    return e;
}

bool setEvent(EventHandle event) {
    if (event == nullptr) return false;
    uint64_t one = 1;
    return ::write(object(event)->fd, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
}

bool resetEvent(EventHandle event) {
    if (event == nullptr) return false;
    consume(object(event)->fd);
    return true;
}

uint32_t waitEvent(EventHandle event, uint32_t timeoutMs) {
    if (event == nullptr) return kWaitFailed;
    const int fd = object(event)->fd;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (consume(fd)) return kWaitObject0;
        int waitMs = -1;
        if (timeoutMs != kInfinite) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() < 0) return kWaitTimeout;
            waitMs = static_cast<int>(left.count());
        }
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, waitMs);
        if (r < 0 && errno != EINTR) return kWaitFailed;
        // r == 0 with time left over only happens at the rounding edge: the loop decides.
        if (r == 0 && timeoutMs != kInfinite && Clock::now() >= deadline) {
            return consume(fd) ? kWaitObject0 : kWaitTimeout;
        }
        // Another waiter may have taken the signal first: look again.
    }
}

void closeEvent(EventHandle event) {
    if (event == nullptr) return;
    ::close(object(event)->fd);
    delete object(event);
}

}  // namespace platform

extern "C" {
PLATFORM_API void *PlatformCreateEvent(void) {
    return platform::createEvent();
}
PLATFORM_API void PlatformSetEvent(void *event) {
    platform::setEvent(event);
}
PLATFORM_API uint32_t PlatformWaitEvent(void *event, uint32_t timeoutMs) {
    return platform::waitEvent(event, timeoutMs);
}
PLATFORM_API int PlatformEventFd(void *event) {
    return event == nullptr ? -1 : static_cast<platform::EventObject *>(event)->fd;
}
PLATFORM_API void PlatformCloseEvent(void *event) {
    platform::closeEvent(event);
}
}
