// Debugger output: each line goes to the attached sink, and to a real debugger through
// OutputDebugStringW when one is attached to the process. Writers skip formatting entirely
// while neither is there.
#include <windows.h>

#include "backend.hpp"
#include "last_error_keeper.hpp"
#include "wide_text.hpp"

namespace platform::backend {

bool debuggerAttached() {
    return debugSinkAttached() || ::IsDebuggerPresent() != FALSE;
}

void debugOutput(const char16_t *text) {
    if (text == nullptr) return;
    if (::IsDebuggerPresent() != FALSE) {
        const LastErrorKeeper keeper;
        ::OutputDebugStringW(wide(text));
    }
    debugSinkWrite(text);
}

}  // namespace platform::backend
