// Ctrl-C and friends: a flag that the long-running commands poll.
#pragma once

namespace fmradio {

// Installs handlers for SIGINT, SIGTERM and SIGHUP that set the flag.
void catchInterrupts();
bool interrupted();

// A platform event (fm_platform.h) that every interrupt caught by those handlers signals, so
// that a wait on it ends at once instead of polling the flag. Made at the first call and kept
// for the life of the process, since a handler may run at any moment; null when it cannot be
// made (then only the flag tells). Any thread.
void *interruptWakeEvent();

// While one lives, an interrupt caught by those handlers ends the process at once with
// kExitSuccess, as an interrupted listen ends (and an interrupt that came before it ends the
// process when it is made). For calls that poll nothing and may take long while nothing has
// been started that needs undoing: the stack reads its station file inside FM_Init.
class EndOnInterrupt {
  public:
    EndOnInterrupt();
    ~EndOnInterrupt();
    EndOnInterrupt(const EndOnInterrupt &) = delete;
    EndOnInterrupt &operator=(const EndOnInterrupt &) = delete;
};

}  // namespace fmradio
