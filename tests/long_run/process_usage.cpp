#include "process_usage.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace long_run {

uint64_t residentKiB() {
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen("/proc/self/statm", "r"), &std::fclose);
    if (!file) return 0;
    unsigned long long sizePages = 0;
    unsigned long long residentPages = 0;
    if (std::fscanf(file.get(), "%llu %llu", &sizePages, &residentPages) != 2) return 0;
    const long pageBytes = sysconf(_SC_PAGESIZE);
    return residentPages * static_cast<unsigned long long>(pageBytes > 0 ? pageBytes : 4096) / 1024;
}

uint32_t openFileDescriptors() {
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir("/proc/self/fd"), &closedir);
    if (!dir) return 0;
    uint32_t count = 0;
    while (const dirent *entry = readdir(dir.get())) {
        if (entry->d_name[0] != '.') ++count;
    }
    // The listing itself holds one descriptor.
    return count > 0 ? count - 1 : 0;
}

}  // namespace long_run
