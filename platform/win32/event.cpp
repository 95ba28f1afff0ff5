// Auto-reset events are the system's own: the handle a client gets is a real event HANDLE,
// so it can wait on it with WaitForSingleObject or WaitForMultipleObjects directly.
#include <windows.h>

#include "last_error_keeper.hpp"
#include "platform.hpp"

namespace platform {

EventHandle createEvent() {
    const LastErrorKeeper keeper;
    return ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

bool setEvent(EventHandle event) {
    if (event == nullptr) return false;
    const LastErrorKeeper keeper;
    return ::SetEvent(event) != FALSE;
}

bool resetEvent(EventHandle event) {
    if (event == nullptr) return false;
    const LastErrorKeeper keeper;
    return ::ResetEvent(event) != FALSE;
}

uint32_t waitEvent(EventHandle event, uint32_t timeoutMs) {
    if (event == nullptr) return kWaitFailed;
    const LastErrorKeeper keeper;
    switch (::WaitForSingleObject(event, timeoutMs == kInfinite ? INFINITE : timeoutMs)) {
        case WAIT_OBJECT_0:
            return kWaitObject0;
        case WAIT_TIMEOUT:
            return kWaitTimeout;
        default:
            return kWaitFailed;
    }
}

void closeEvent(EventHandle event) {
    if (event == nullptr) return;
    const LastErrorKeeper keeper;
    ::CloseHandle(event);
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
// The event handle itself is the waitable object here: there is no descriptor.
PLATFORM_API int PlatformEventFd(void *) {
    return -1;
}
PLATFORM_API void PlatformCloseEvent(void *event) {
    platform::closeEvent(event);
}
}
