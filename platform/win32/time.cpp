#include <windows.h>

#include "last_error_keeper.hpp"
#include "platform.hpp"
#include "test_hooks.hpp"

namespace platform {
namespace {
std::atomic<bool> fixedTicks{false};
std::atomic<uint32_t> fixedTickValue{0};
}  // namespace

// GetTickCount's resolution is the system timer's (about 16 ms under Wine).
uint32_t tickCount() {
    if (fixedTicks.load(std::memory_order_acquire))
        return fixedTickValue.load(std::memory_order_relaxed);
    return ::GetTickCount();
}

void sleepMs(uint32_t ms) {
    const LastErrorKeeper keeper;
    ::Sleep(ms);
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
