// The handset's last-error value is the thread's Win32 last-error value. The platform's own
// system calls must not disturb it: a client reads what FMOpen or RdsInit left there.
#pragma once

#include <windows.h>

namespace platform::backend {

class LastErrorKeeper {
  public:
    LastErrorKeeper() : saved_(::GetLastError()) {}
    ~LastErrorKeeper() { ::SetLastError(saved_); }
    LastErrorKeeper(const LastErrorKeeper &) = delete;
    LastErrorKeeper &operator=(const LastErrorKeeper &) = delete;

  private:
    DWORD saved_;
};

}  // namespace platform::backend
