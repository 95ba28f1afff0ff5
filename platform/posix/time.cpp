// The monotonic clock and sleeping.
#include <chrono>
#include <thread>

#include "backend.hpp"

namespace platform::backend {

uint32_t systemTickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // The cast keeps the low 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7
    // days.
    return static_cast<uint32_t>(ms.count());
}

void systemSleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform::backend
