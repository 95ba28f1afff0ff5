// Debugger output: the system has no debugger channel of its own, so the attached sink is
// the only listener; nothing is visible until one attaches.
#include "backend.hpp"

namespace platform::backend {

bool debuggerAttached() {
    return debugSinkAttached();
}

void debugOutput(const char16_t *text) {
    debugSinkWrite(text);
}

}  // namespace platform::backend
