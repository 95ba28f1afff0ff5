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
