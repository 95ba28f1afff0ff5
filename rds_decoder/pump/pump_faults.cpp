/*
 * Holds two switches that RdsInit's helpers check before making the wake event or the pump thread.
 */
#include "pump_faults.hpp"

#include <atomic>

namespace tavrin::faults {
namespace {

// Relaxed order is enough for both flags: neither publishes other data.
std::atomic<bool> wakeEventFails{false};
std::atomic<bool> pumpThreadFails{false};

}  // namespace

void refuseWakeEvent(bool refuse) {
    wakeEventFails.store(refuse, std::memory_order_relaxed);
}

bool wakeEventRefused() {
    return wakeEventFails.load(std::memory_order_relaxed);
}

void refusePumpThread(bool refuse) {
    pumpThreadFails.store(refuse, std::memory_order_relaxed);
}

bool pumpThreadRefused() {
    return pumpThreadFails.load(std::memory_order_relaxed);
}

}  // namespace tavrin::faults
