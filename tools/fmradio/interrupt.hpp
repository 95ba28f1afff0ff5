// Ctrl-C and friends: a flag that the long-running commands poll.
#pragma once

namespace fmradio {

// Installs handlers for SIGINT, SIGTERM and SIGHUP that set the flag.
void catchInterrupts();
bool interrupted();

}  // namespace fmradio
