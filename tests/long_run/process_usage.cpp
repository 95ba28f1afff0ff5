/*
 * Measures the process's memory and open descriptors through one of two implementations chosen at
 * compile time, both of which return 0 instead of an error when the system gives no answer.
 */
#include "process_usage.hpp"

#if defined(_WIN32)
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>
#else
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#endif

namespace long_run {

#if defined(_WIN32)
// The working set stands for the resident set, the process's handles for its descriptors.
uint64_t residentKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize / 1024;
}

uint32_t openFileDescriptors() {
    DWORD handles = 0;
    return ::GetProcessHandleCount(::GetCurrentProcess(), &handles) ? handles : 0;
}
#else

uint64_t residentKiB() {
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen("/proc/self/statm", "r"), &std::fclose);
    if (!file) return 0;
    unsigned long long sizePages = 0;
    unsigned long long residentPages = 0;
    // The second field of statm is the resident size, counted in pages.
    if (std::fscanf(file.get(), "%llu %llu", &sizePages, &residentPages) != 2) return 0;
    const long pageBytes = sysconf(_SC_PAGESIZE);
    // Multiplies before dividing: 2560 pages of 4096 bytes give 10240 KiB.
    return residentPages * static_cast<unsigned long long>(pageBytes > 0 ? pageBytes : 4096) / 1024;
}

uint32_t openFileDescriptors() {
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir("/proc/self/fd"), &closedir);
    if (!dir) return 0;
    uint32_t count = 0;
    while (const dirent *entry = readdir(dir.get())) {
        // Skips the "." and ".." entries. With descriptors 0, 1 and 2 open the listing also shows
        // its own, so 4 are counted and 3 returned.
        if (entry->d_name[0] != '.') ++count;
    }
    // The listing itself holds one descriptor.
    return count > 0 ? count - 1 : 0;
}

#endif

}  // namespace long_run
