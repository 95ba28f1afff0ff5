// Auto-reset events on eventfd: a read consumes every pending signal at once, which is the
// auto-reset behaviour, and a client can poll the descriptor with its own tools.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <new>

#include "backend.hpp"

namespace platform::backend {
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
    if (event == nullptr) return PLATFORM_WAIT_FAILED;
    const int fd = object(event)->fd;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (consume(fd)) return PLATFORM_WAIT_OBJECT_0;
        int waitMs = -1;
        if (timeoutMs != PLATFORM_INFINITE) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) return PLATFORM_WAIT_TIMEOUT;
            // Rounded up: a poll rounded down would end before the deadline, and the rest of
            // the last millisecond would be spent spinning on polls of 0 ms.
            waitMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, waitMs);
        if (r < 0 && errno != EINTR) return PLATFORM_WAIT_FAILED;
        // Signalled, timed out or interrupted: the loop decides (another waiter may have
        // taken the signal first).
    }
}

int eventDescriptor(EventHandle event) {
    return event == nullptr ? -1 : object(event)->fd;
}

void closeEvent(EventHandle event) {
    if (event == nullptr) return;
    ::close(object(event)->fd);
    delete object(event);
}

}  // namespace platform::backend
