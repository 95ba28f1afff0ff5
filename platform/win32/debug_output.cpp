// Debugger output: each line goes to the attached sink, and to a real debugger through
// OutputDebugStringW when one is attached to the process. Writers skip formatting entirely
// while neither is there.
#include <windows.h>

#include <mutex>

#include "last_error_keeper.hpp"
#include "platform.hpp"
#include "test_hooks.hpp"
#include "wide_text.hpp"

namespace platform {
namespace {

// Constant-initialised, so the check that every debug line starts with costs one load.
std::atomic<bool> attached{false};

struct Debugger {
    std::mutex lock;
    std::function<void(const char16_t *)> sink;  // guarded by lock
};

Debugger &debugger() {
    static Debugger d;
    return d;
}

}  // namespace

bool debuggerAttached() {
    return attached.load(std::memory_order_acquire) || ::IsDebuggerPresent() != FALSE;
}

void debugOutput(const char16_t *text) {
    if (text == nullptr) return;
    if (::IsDebuggerPresent() != FALSE) {
        const LastErrorKeeper keeper;
        ::OutputDebugStringW(wide(text));
    }
    if (!attached.load(std::memory_order_acquire)) return;
    Debugger &d = debugger();
    std::lock_guard<std::mutex> guard(d.lock);
    if (d.sink) d.sink(text);
}

namespace hooks {
void setDebugSink(std::function<void(const char16_t *)> sink) {
    Debugger &d = debugger();
    std::lock_guard<std::mutex> guard(d.lock);
    d.sink = std::move(sink);
    attached.store(static_cast<bool>(d.sink), std::memory_order_release);
}
}  // namespace hooks

}  // namespace platform

extern "C" PLATFORM_API void PlatformAttachDebugger(PlatformDebugSink sink, void *context) {
    if (sink == nullptr) {
        platform::hooks::setDebugSink(nullptr);
    } else {
        platform::hooks::setDebugSink([sink, context](const char16_t *text) {
            sink(reinterpret_cast<const PlatformChar *>(text), context);
        });
    }
}
