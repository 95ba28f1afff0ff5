// Heap memory of selvor: notification records, group arrays, the RDS buffer and the session.
// Every allocation can fail; callers handle a null result. Tests make allocations fail on
// demand to check that every failure path stays clean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace selvor {

// Zero-filled memory for count objects of size bytes each; null on failure or overflow.
void *allocateZeroed(size_t count, size_t size);
// Uninitialised memory of size bytes; null on failure.
void *allocateBytes(size_t size);
// Releases memory of either function; null is ignored.
void freeMemory(void *memory);

template <typename T>
T *allocateArray(size_t count) {
    return static_cast<T *>(allocateZeroed(count, sizeof(T)));
}

namespace allocation_hooks {
// After `successes` further allocations have succeeded, the next `failures` ones fail.
// Allocations made on every thread count.
void failAfter(uint32_t successes, uint32_t failures);
// Every allocation succeeds again (as far as the heap allows).
void reset();
// Allocations made through this file and not yet freed.
int64_t liveAllocations();
// Called with the size in bytes of every allocation that succeeds; null stops it.
using Observer = void (*)(size_t bytes);
void observe(Observer observer);
}  // namespace allocation_hooks

}  // namespace selvor
