// The system's tick count and sleep. GetTickCount's resolution is the system timer's (about
// 16 ms under Wine).
#include <windows.h>

#include "backend.hpp"
#include "last_error_keeper.hpp"

namespace platform::backend {

uint32_t systemTickCount() {
    return ::GetTickCount();
}

void systemSleepMs(uint32_t ms) {
    const LastErrorKeeper keeper;
    ::Sleep(ms);
}

}  // namespace platform::backend
