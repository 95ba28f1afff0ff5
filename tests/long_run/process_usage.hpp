// What the process holds right now, read from /proc (on Windows from the process's counters).
#pragma once

#include <cstdint>

namespace long_run {

// Resident set size in KiB (/proc/self/statm); 0 when it cannot be read.
uint64_t residentKiB();

// Open file descriptors (/proc/self/fd), not counting the one used to list them.
uint32_t openFileDescriptors();

}  // namespace long_run
