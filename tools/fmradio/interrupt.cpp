#include "interrupt.hpp"

#include <csignal>
#include <initializer_list>

namespace fmradio {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void onSignal(int) {
    gInterrupted = 1;
}

}  // namespace

void catchInterrupts() {
    struct sigaction sa {};
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

bool interrupted() {
    return gInterrupted != 0;
}

}  // namespace fmradio
