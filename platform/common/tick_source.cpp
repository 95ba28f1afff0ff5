// The tick count that the libraries see: the system clock, or a fixed value that tests set
// for ageing out and wrapping around.
#include <atomic>

#include "backend.hpp"

namespace platform::backend {
namespace {
std::atomic<bool> fixedTicks{false};
std::atomic<uint32_t> fixedTickValue{0};
}  // namespace

uint32_t tickCount() {
    if (fixedTicks.load(std::memory_order_acquire))
        return fixedTickValue.load(std::memory_order_relaxed);
    return systemTickCount();
}

void setTickCount(uint32_t ticks) {
    fixedTickValue.store(ticks, std::memory_order_relaxed);
    fixedTicks.store(true, std::memory_order_release);
}

void useRealTickCount() {
    fixedTicks.store(false, std::memory_order_release);
}

}  // namespace platform::backend
