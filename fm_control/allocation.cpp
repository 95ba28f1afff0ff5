#include "allocation.hpp"

#include <atomic>
#include <cstdlib>
#include <limits>

namespace selvor {
namespace {

// Test steering; all zero in normal operation, so the check is two relaxed loads.
std::atomic<uint32_t> successesBeforeFailure{0};
std::atomic<uint32_t> pendingFailures{0};
std::atomic<int64_t> live{0};
std::atomic<allocation_hooks::Observer> observer{nullptr};

// True when this allocation is one that a test asked to fail.
bool injectFailure() {
    if (pendingFailures.load(std::memory_order_relaxed) == 0) return false;
    uint32_t before = successesBeforeFailure.load(std::memory_order_relaxed);
    while (before != 0) {
        if (successesBeforeFailure.compare_exchange_weak(before, before - 1,
                                                         std::memory_order_relaxed)) {
            return false;
        }
    }
    uint32_t failures = pendingFailures.load(std::memory_order_relaxed);
    while (failures != 0) {
        if (pendingFailures.compare_exchange_weak(failures, failures - 1,
                                                  std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

void *track(void *memory, size_t bytes) {
    if (memory == nullptr) return nullptr;
    live.fetch_add(1, std::memory_order_relaxed);
    if (allocation_hooks::Observer watch = observer.load(std::memory_order_acquire)) watch(bytes);
    return memory;
}

}  // namespace

void *allocateZeroed(size_t count, size_t size) {
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size) return nullptr;
    if (injectFailure()) return nullptr;
    // calloc(0) may return null or a unique pointer; ask for one byte so null means failure.
    const size_t bytes = count * size;
    return track(bytes == 0 ? std::calloc(1, 1) : std::calloc(count, size), bytes);
}

void *allocateBytes(size_t size) {
    if (injectFailure()) return nullptr;
    return track(std::malloc(size == 0 ? 1 : size), size);
}

void freeMemory(void *memory) {
    if (memory == nullptr) return;
    live.fetch_sub(1, std::memory_order_relaxed);
    std::free(memory);
}

namespace allocation_hooks {
void failAfter(uint32_t successes, uint32_t failures) {
    successesBeforeFailure.store(successes, std::memory_order_relaxed);
    pendingFailures.store(failures, std::memory_order_relaxed);
}
void reset() {
    failAfter(0, 0);
}
int64_t liveAllocations() {
    return live.load(std::memory_order_relaxed);
}
void observe(Observer watch) {
    observer.store(watch, std::memory_order_release);
}
}  // namespace allocation_hooks

}  // namespace selvor
