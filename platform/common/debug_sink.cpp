// The sink that debugger output goes to once something attaches (a test, the command-line
// radio's debug option). The attached flag is read first so that writers can skip formatting
// entirely.
#include <atomic>
#include <mutex>

#include "backend.hpp"

namespace platform::backend {
namespace {

// Constant-initialised, so the check that every debug line starts with costs one load.
std::atomic<bool> attached{false};

struct Sink {
    std::mutex lock;
    PlatformDebugSink function = nullptr;  // guarded by lock
    void *context = nullptr;               // guarded by lock
};

Sink &sink() {
    static Sink s;
    return s;
}

}  // namespace

bool debugSinkAttached() {
    return attached.load(std::memory_order_acquire);
}

void debugSinkWrite(const char16_t *text) {
    if (text == nullptr || !attached.load(std::memory_order_acquire)) return;
    Sink &s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.function != nullptr) s.function(text, s.context);
}

void attachDebugSink(PlatformDebugSink function, void *context) {
    Sink &s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.function = function;
    s.context = function == nullptr ? nullptr : context;
    attached.store(function != nullptr, std::memory_order_release);
}

}  // namespace platform::backend
