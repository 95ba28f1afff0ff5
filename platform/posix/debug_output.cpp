// Debugger output: nothing is visible until something attaches, as on a handset without a
// debugger. The attached flag is read first so that writers can skip formatting entirely.
#include <mutex>

#include "platform.hpp"
#include "test_hooks.hpp"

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
    return attached.load(std::memory_order_acquire);
}

void debugOutput(const char16_t *text) {
    if (text == nullptr || !attached.load(std::memory_order_acquire)) return;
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
