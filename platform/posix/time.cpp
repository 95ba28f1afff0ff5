#include <chrono>
#include <thread>

#include "platform.hpp"
#include "test_hooks.hpp"

namespace platform {
namespace {
std::atomic<bool> fixedTicks{false};
std::atomic<uint32_t> fixedTickValue{0};
}  // namespace

uint32_t tickCount() {
    if (fixedTicks.load(std::memory_order_acquire))
        return fixedTickValue.load(std::memory_order_relaxed);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

void sleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace hooks {
void setTickCount(uint32_t ticks) {
    fixedTickValue.store(ticks, std::memory_order_relaxed);
    fixedTicks.store(true, std::memory_order_release);
}
void useRealTickCount() {
    fixedTicks.store(false, std::memory_order_release);
}
}  // namespace hooks

}  // namespace platform
