#include "interrupt.hpp"

#if defined(_WIN32)
#include <windows.h>

#include <cstdlib>
#else
#include <unistd.h>

#include <csignal>
#include <initializer_list>
#endif

#include <atomic>

#include "options.hpp"

namespace fmradio {
namespace {

// Set by a handler that may run on any of the process's threads.
std::atomic<bool> gInterrupted{false};
std::atomic<bool> gEndAtOnce{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

#if defined(_WIN32)
// Ctrl+C, Ctrl+Break and closing the console, on a thread of the system's.
BOOL WINAPI onConsoleEvent(DWORD) {
    gInterrupted = true;
    if (gEndAtOnce) std::_Exit(kExitSuccess);
    return TRUE;
}
#else
void onSignal(int) {
    gInterrupted = true;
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

EndOnInterrupt::EndOnInterrupt() {
    gEndAtOnce = true;
    if (gInterrupted) std::_Exit(kExitSuccess);
}

EndOnInterrupt::~EndOnInterrupt() {
    gEndAtOnce = false;
}

}  // namespace fmradio
