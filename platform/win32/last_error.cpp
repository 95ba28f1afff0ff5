// Each thread's last-error value. It is kept here and also set as the thread's Win32
// last-error value, so that GetLastError right after a failed FMOpen or RdsInit shows it
// too; it is read from here because the C run-time's thread start and ordinary system calls
// change the Win32 value on their own.
#include <windows.h>

#include "backend.hpp"

namespace platform::backend {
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

}  // namespace platform::backend
