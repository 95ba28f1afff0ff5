#include "interrupt.hpp"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <initializer_list>

#include "options.hpp"

namespace fmradio {
namespace {

// Set by a handler that may run on any of the process's threads.
std::atomic<bool> gInterrupted{false};
std::atomic<bool> gEndAtOnce{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

void onSignal(int) {
    gInterrupted = true;
    if (gEndAtOnce) _exit(kExitSuccess);
}

}  // namespace

void catchInterrupts() {
    struct sigaction sa {};
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

bool interrupted() {
    return gInterrupted;
}

EndOnInterrupt::EndOnInterrupt() {
    gEndAtOnce = true;
    if (gInterrupted) _exit(kExitSuccess);
}

EndOnInterrupt::~EndOnInterrupt() {
    gEndAtOnce = false;
}

}  // namespace fmradio
