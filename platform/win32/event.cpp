// Auto-reset events are the system's own: the handle a client gets is a real event HANDLE,
// so it can wait on it with WaitForSingleObject or WaitForMultipleObjects directly.
#include <windows.h>

#include "backend.hpp"
#include "last_error_keeper.hpp"

namespace platform::backend {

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
    if (event == nullptr) return PLATFORM_WAIT_FAILED;
    const LastErrorKeeper keeper;
    // PLATFORM_INFINITE is INFINITE.
    switch (::WaitForSingleObject(event, timeoutMs)) {
        case WAIT_OBJECT_0:
            return PLATFORM_WAIT_OBJECT_0;
        case WAIT_TIMEOUT:
            return PLATFORM_WAIT_TIMEOUT;
        default:
            return PLATFORM_WAIT_FAILED;
    }
}

// The event handle itself is the waitable object here: there is no descriptor.
int eventDescriptor(EventHandle) {
    return -1;
}

void closeEvent(EventHandle event) {
    if (event == nullptr) return;
    const LastErrorKeeper keeper;
    ::CloseHandle(event);
}

}  // namespace platform::backend
