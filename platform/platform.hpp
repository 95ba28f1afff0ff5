// The handset's operating-system services, as selvor and tavrin use them. Free of POSIX and
// Win32 types so that both backends implement the same small surface.
#pragma once

#include <fm_platform.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace platform {

using EventHandle = void *;
using WindowHandle = void *;
using ModuleHandle = void *;

constexpr uint32_t kInfinite = PLATFORM_INFINITE;
constexpr uint32_t kWaitObject0 = PLATFORM_WAIT_OBJECT_0;
constexpr uint32_t kWaitTimeout = PLATFORM_WAIT_TIMEOUT;
constexpr uint32_t kWaitFailed = PLATFORM_WAIT_FAILED;
constexpr uint32_t kTimerMessage = PLATFORM_WM_TIMER;

// --- events (auto-reset) ----------------------------------------------------------------
PLATFORM_API EventHandle createEvent();
PLATFORM_API bool setEvent(EventHandle event);
PLATFORM_API bool resetEvent(EventHandle event);
PLATFORM_API uint32_t waitEvent(EventHandle event, uint32_t timeoutMs);
PLATFORM_API void closeEvent(EventHandle event);

// Owns one auto-reset event.
class Event {
  public:
    Event() : handle_(createEvent()) {}
    ~Event() {
        if (handle_ != nullptr) closeEvent(handle_);
    }
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    EventHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    EventHandle handle_;
};

// --- critical section -------------------------------------------------------------------
// Re-entrant for its owning thread, as the handset's critical sections are.
class CriticalSection {
  public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

  private:
    std::recursive_mutex mutex_;
};
using ScopedLock = std::lock_guard<CriticalSection>;

// --- time -------------------------------------------------------------------------------
// Milliseconds since an arbitrary start, wrapping modulo 2^32.
PLATFORM_API uint32_t tickCount();
PLATFORM_API void sleepMs(uint32_t ms);

// --- the calling thread's last-error value ----------------------------------------------
PLATFORM_API uint32_t lastError();
PLATFORM_API void setLastError(uint32_t error);

// --- dynamic libraries ------------------------------------------------------------------
// A handset file name "NAME.dll" is the shared object "libNAME.so", found by the usual
// search (LD_LIBRARY_PATH, then the platform library's own directory).
PLATFORM_API ModuleHandle loadLibrary(const char16_t *fileName);
PLATFORM_API void *findSymbol(ModuleHandle module, const char16_t *name);
PLATFORM_API void freeLibrary(ModuleHandle module);

// --- window messages --------------------------------------------------------------------
PLATFORM_API bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam);

// Timer messages of a thread: a posted timer message carries a procedure that dispatching
// calls on the receiving thread.
using ThreadId = uint32_t;
using TimerProc = void (*)(void *context);
struct ThreadMessage {
    uint32_t message = 0;
    TimerProc proc = nullptr;
    void *context = nullptr;
};
PLATFORM_API ThreadId currentThreadId();
PLATFORM_API bool postTimerMessage(ThreadId thread, TimerProc proc, void *context);
// Removes the first pending timer message of the calling thread into *out; false if none.
PLATFORM_API bool peekRemoveTimerMessage(ThreadMessage *out);
PLATFORM_API void translateMessage(const ThreadMessage &message);
PLATFORM_API void dispatchMessage(const ThreadMessage &message);

// --- registry (current user's root) -----------------------------------------------------
// Writes a DWORD value into an existing key; false when the key does not exist.
PLATFORM_API bool registryWriteDword(const char16_t *keyPath, const char16_t *valueName,
                                     uint32_t value);

// --- audio ------------------------------------------------------------------------------
PLATFORM_API bool waveOutGetVolume(uint32_t *word);
PLATFORM_API bool waveOutSetVolume(uint32_t word);
// Asks the audio system to reload its volume settings from the registry.
PLATFORM_API void audioReloadSettings();

// --- system parameters ------------------------------------------------------------------
// Copies the device's OEM information text (at most units - 1 characters and a zero).
PLATFORM_API bool oemInfo(char16_t *buffer, size_t units);

// --- debugger output --------------------------------------------------------------------
PLATFORM_API bool debuggerAttached();
PLATFORM_API void debugOutput(const char16_t *text);

}  // namespace platform
