// The time that the libraries see: the system clock, or a fixed tick value that tests set
// for ageing out and wrapping around; sleeps that a run whose stack answers at once skips.
#include <atomic>

#include "backend.hpp"

namespace platform::backend {
namespace {
std::atomic<bool> fixedTicks{false};
std::atomic<uint32_t> fixedTickValue{0};
std::atomic<bool> instantSleep{false};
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

void sleepMs(uint32_t ms) {
    if (!instantSleep.load(std::memory_order_relaxed)) systemSleepMs(ms);
}

void setInstantSleep(bool instant) {
    instantSleep.store(instant, std::memory_order_relaxed);
}

}  // namespace platform::backend
