// The client API of fm_platform.h over the backend.
#include <fm_platform.h>

#include "backend.hpp"

namespace backend = platform::backend;

extern "C" {

PLATFORM_API void *PlatformCreateEvent(void) {
    return backend::createEvent();
}

// The backend's bool result is dropped here, so a client cannot tell that a set failed; the
// internal table's setEvent entry does pass it on.
PLATFORM_API void PlatformSetEvent(void *event) {
    backend::setEvent(event);
}

PLATFORM_API uint32_t PlatformWaitEvent(void *event, uint32_t timeoutMs) {
    return backend::waitEvent(event, timeoutMs);
}

// The result may be -1, where the system has no descriptor to poll, so test it before handing it
// to a poll call.
PLATFORM_API int PlatformEventFd(void *event) {
    return backend::eventDescriptor(event);
}

PLATFORM_API void PlatformCloseEvent(void *event) {
    backend::closeEvent(event);
}

PLATFORM_API void *PlatformCreateWindow(void) {
    return backend::createWindow();
}

PLATFORM_API int PlatformGetMessage(void *window, PlatformMessage *out, uint32_t timeoutMs) {
    return backend::getMessage(window, out, timeoutMs) ? 1 : 0;
}

PLATFORM_API uint32_t PlatformPendingMessages(void *window) {
    return backend::pendingMessages(window);
}

PLATFORM_API void PlatformDestroyWindow(void *window) {
    backend::destroyWindow(window);
}

PLATFORM_API uint32_t PlatformGetLastError(void) {
    return backend::lastError();
}

PLATFORM_API void PlatformSetLastError(uint32_t error) {
    backend::setLastError(error);
}

// A null sink detaches and clears the context too. The sink runs under the mutex that this call
// takes, so once it returns the previous sink is no longer running, and a sink must not call it
// itself.
PLATFORM_API void PlatformAttachDebugger(PlatformDebugSink sink, void *context) {
    backend::attachDebugSink(sink, context);
}

}  // extern "C"
