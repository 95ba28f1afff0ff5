#include "interrupt.hpp"

#if defined(_WIN32)
#include <windows.h>

#include <cstdlib>
#else
#include <unistd.h>

#include <csignal>
#include <initializer_list>
#endif

#include <fm_platform.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "options.hpp"

namespace fmradio {
namespace {

// Set by a handler that may run on any of the process's threads.
std::atomic<bool> gInterrupted{false};
std::atomic<bool> gEndAtOnce{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

// The wake event, and on POSIX its descriptor, which a handler writes: write() is safe in a
// signal handler, PlatformSetEvent is not promised to be.
std::atomic<void *> gWakeEvent{nullptr};
std::atomic<int> gWakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

void signalWakeEvent() {
#if defined(_WIN32)
    PlatformSetEvent(gWakeEvent.load());
#else
    const int fd = gWakeFd.load();
    if (fd < 0) return;
    const uint64_t one = 1;
    const ssize_t written = ::write(fd, &one, sizeof one);
    (void)written;  // a full counter is signalled already
#endif
}

#if defined(_WIN32)
// Ctrl+C, Ctrl+Break and closing the console, on a thread of the system's.
BOOL WINAPI onConsoleEvent(DWORD) {
    gInterrupted = true;
    signalWakeEvent();
    if (gEndAtOnce) std::_Exit(kExitSuccess);
    return TRUE;
}
#else
void onSignal(int) {
    gInterrupted = true;
    signalWakeEvent();
    if (gEndAtOnce) _exit(kExitSuccess);
}
#endif

}  // namespace

void catchInterrupts() {
#if defined(_WIN32)
    ::SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
#else
    struct sigaction sa {};
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
#endif
}

bool interrupted() {
    return gInterrupted;
}

void *interruptWakeEvent() {
    static std::once_flag made;
    std::call_once(made, [] {
        void *event = PlatformCreateEvent();
        gWakeFd.store(PlatformEventFd(event));
        gWakeEvent.store(event);
        // Caught before the event existed: a wait on it ends at once all the same.
        if (gInterrupted) PlatformSetEvent(event);
    });
    return gWakeEvent.load();
}

EndOnInterrupt::EndOnInterrupt() {
    gEndAtOnce = true;
    if (gInterrupted) std::_Exit(kExitSuccess);
}

EndOnInterrupt::~EndOnInterrupt() {
    gEndAtOnce = false;
}

}  // namespace fmradio
