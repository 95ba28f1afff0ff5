// CPU time of the benchmark's own thread and of the others, from the kernel's clocks.
#pragma once

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds of every thread of the process but the calling one (the pump, the stack's),
// from the scheduler's nanosecond run times.
inline double otherThreadsCpuSeconds() {
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    double total = 0;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (std::stol(task.path().filename().string()) == self) continue;
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long runNs = 0;
        schedstat >> runNs;
        total += double(runNs) / 1e9;
    }
    return total;
}

// CPU seconds of one thread of the process (its id from gettid), from its run time.
inline double taskCpuSeconds(pid_t tid) {
    std::ifstream schedstat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long runNs = 0;
    schedstat >> runNs;
    return double(runNs) / 1e9;
}

}  // namespace bench
