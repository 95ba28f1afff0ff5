// The handset's last-error value, one per thread. It is kept here and also set as the
// thread's Win32 last-error value, so that GetLastError right after a failed FMOpen or
// RdsInit shows it too; it is read from here because the C run-time's thread start and
// ordinary system calls change the Win32 value on their own.
#include <windows.h>

#include "platform.hpp"

namespace platform {
namespace {
thread_local uint32_t threadLastError = 0;
}

uint32_t lastError() {
    return threadLastError;
}
void setLastError(uint32_t error) {
    threadLastError = error;
    ::SetLastError(error);
}

}  // namespace platform

extern "C" {
PLATFORM_API uint32_t PlatformGetLastError(void) {
    return platform::lastError();
}
PLATFORM_API void PlatformSetLastError(uint32_t error) {
    platform::setLastError(error);
}
}
