#include "seek_interrupt.hpp"

#include <signal.h>

#include <atomic>

namespace fmv4l2 {
namespace {

constexpr int kSignalAboveMin = 6;

struct sigaction gPrevious {};
bool gInstalled = false;
// Whether a handler (ours or the process's) catches the signal: its default action would end
// the process.
std::atomic<bool> gCaught{false};
std::atomic<bool> gKept{false};

void onSeekSignal(int) {
    // Nothing: its arrival ends the blocking ioctl with EINTR.
}

}  // namespace

int seekSignal() {
    return SIGRTMIN + kSignalAboveMin;
}

void installSeekInterrupt() {
    if (gInstalled) return;
    struct sigaction current {};
    if (sigaction(seekSignal(), nullptr, &current) != 0) return;
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) {
        gCaught = (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_IGN;
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = &onSeekSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the interrupted ioctl must return
    if (sigaction(seekSignal(), &sa, &gPrevious) == 0) gInstalled = true;
    gCaught = gInstalled;
}

void keepSeekInterrupt() {
    gKept = true;
}

void removeSeekInterrupt() {
    if (gKept) return;
    gCaught = false;
    if (!gInstalled) return;
    sigaction(seekSignal(), &gPrevious, nullptr);
    gInstalled = false;
}

void acceptSeekInterrupt() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, seekSignal());
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void interruptSeek(pthread_t thread) {
    if (gCaught) pthread_kill(thread, seekSignal());
}

}  // namespace fmv4l2
