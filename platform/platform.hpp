// The handset's operating-system services, as selvor and tavrin use them. Free of POSIX and
// Win32 types so that both backends implement the same small surface. The functions are
// inline calls through the platform library's internal table (platform_internal.h), so that
// the library exports C names only and its state stays one per process.
#pragma once

#include <fm_platform.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <type_traits>

#include "platform_internal.h"

namespace platform {

using EventHandle = void *;
using WindowHandle = void *;
using ModuleHandle = void *;

constexpr uint32_t kInfinite = PLATFORM_INFINITE;
constexpr uint32_t kWaitObject0 = PLATFORM_WAIT_OBJECT_0;
constexpr uint32_t kWaitTimeout = PLATFORM_WAIT_TIMEOUT;
constexpr uint32_t kWaitFailed = PLATFORM_WAIT_FAILED;
constexpr uint32_t kTimerMessage = PLATFORM_WM_TIMER;

// The platform library's table. A library built against another layout cannot work at all.
inline const PlatformInternalApi &internal() {
    static const PlatformInternalApi *const table = [] {
        const PlatformInternalApi *t = PlatformInternal(PLATFORM_INTERNAL_VERSION);
        if (t == nullptr) std::abort();
        return t;
    }();
    return *table;
}

// PlatformChar is char16_t in C++: the table takes the caller's text as it is.
static_assert(std::is_same_v<PlatformChar, char16_t>);

// --- events (auto-reset) ----------------------------------------------------------------
inline EventHandle createEvent() {
    return internal().createEvent();
}
inline bool setEvent(EventHandle event) {
    return internal().setEvent(event) != 0;
}
inline bool resetEvent(EventHandle event) {
    return internal().resetEvent(event) != 0;
}
inline uint32_t waitEvent(EventHandle event, uint32_t timeoutMs) {
    return internal().waitEvent(event, timeoutMs);
}
inline void closeEvent(EventHandle event) {
    internal().closeEvent(event);
}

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
inline uint32_t tickCount() {
    return internal().tickCount();
}
inline void sleepMs(uint32_t ms) {
    internal().sleepMs(ms);
}

// --- the calling thread's last-error value ----------------------------------------------
inline uint32_t lastError() {
    return internal().lastError();
}
inline void setLastError(uint32_t error) {
    internal().setLastError(error);
}

// --- dynamic libraries ------------------------------------------------------------------
// A handset file name "NAME.dll" is the shared object "libNAME.so", found by the usual
// search (LD_LIBRARY_PATH, then the platform library's own directory).
inline ModuleHandle loadLibrary(const char16_t *fileName) {
    return internal().loadLibrary(fileName);
}
inline void *findSymbol(ModuleHandle module, const char16_t *name) {
    return internal().findSymbol(module, name);
}
inline void freeLibrary(ModuleHandle module) {
    internal().freeLibrary(module);
}

// --- window messages --------------------------------------------------------------------
inline bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return internal().postMessage(window, message, wParam, lParam) != 0;
}

// Timer messages of a thread: a posted timer message carries a procedure that dispatching
// calls on the receiving thread.
using ThreadId = uint32_t;
using TimerProc = void (*)(void *context);
struct ThreadMessage {
    uint32_t message = 0;
    TimerProc proc = nullptr;
    void *context = nullptr;
};
inline ThreadId currentThreadId() {
    return internal().currentThreadId();
}
inline bool postTimerMessage(ThreadId thread, TimerProc proc, void *context) {
    return internal().postTimerMessage(thread, proc, context) != 0;
}
// Removes the first pending timer message of the calling thread into *out; false if none.
inline bool peekRemoveTimerMessage(ThreadMessage *out) {
    PlatformThreadMessage m{};
    if (out == nullptr || internal().peekRemoveTimerMessage(&m) == 0) return false;
    *out = ThreadMessage{m.message, m.proc, m.context};
    return true;
}
inline void translateMessage(const ThreadMessage &message) {
    const PlatformThreadMessage m{message.message, message.proc, message.context};
    internal().translateMessage(&m);
}
inline void dispatchMessage(const ThreadMessage &message) {
    const PlatformThreadMessage m{message.message, message.proc, message.context};
    internal().dispatchMessage(&m);
}

// --- registry (current user's root) -----------------------------------------------------
// Writes a DWORD value into an existing key; false when the key does not exist.
inline bool registryWriteDword(const char16_t *keyPath, const char16_t *valueName, uint32_t value) {
    return internal().registryWriteDword(keyPath, valueName, value) != 0;
}

// --- audio ------------------------------------------------------------------------------
inline bool waveOutGetVolume(uint32_t *word) {
    return internal().waveOutGetVolume(word) != 0;
}
inline bool waveOutSetVolume(uint32_t word) {
    return internal().waveOutSetVolume(word) != 0;
}
// Asks the audio system to reload its volume settings from the registry.
inline void audioReloadSettings() {
    internal().audioReloadSettings();
}

// --- system parameters ------------------------------------------------------------------
// Copies the device's OEM information text (at most units - 1 characters and a zero).
inline bool oemInfo(char16_t *buffer, size_t units) {
    return internal().oemInfo(buffer, units) != 0;
}

// --- debugger output --------------------------------------------------------------------
inline bool debuggerAttached() {
    return internal().debuggerAttached() != 0;
}
inline void debugOutput(const char16_t *text) {
    internal().debugOutput(text);
}

}  // namespace platform
