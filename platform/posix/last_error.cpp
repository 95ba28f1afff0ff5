// Each thread's last-error value, kept by the thread itself.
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
}

}  // namespace platform::backend
