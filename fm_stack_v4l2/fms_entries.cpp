// The stack's library-wide state and its lifecycle entries; stack_exports.hpp makes the
// exported C functions of them.
#include <fms_api.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "device_choice.hpp"
#include "seek_interrupt.hpp"
#include "settings.hpp"
#include "v4l2_session.hpp"

namespace fmv4l2 {
namespace {

constexpr const char *kDiagnosticPrefix = "FMS_API (V4L2): ";
// The session handle the stack hands out (any non-zero value would do).
constexpr FmStackHandle kStackHandle = 0x4C320001u;

// The stack's library-wide state.
std::mutex gLock;
// Guarded by gLock:
std::shared_ptr<V4l2Device> gDevice;  // open from FM_Init to FM_Deinit
std::shared_ptr<V4l2Session> gSession;
std::chrono::milliseconds gTimeout = kDefaultTimeout;  // read at FM_Init

std::shared_ptr<V4l2Session> sessionFor(FmStackHandle h) {
    std::lock_guard<std::mutex> lock(gLock);
    if (h != kStackHandle) return nullptr;
    return gSession;
}

void endSession() {
    std::shared_ptr<V4l2Session> s;
    {
        std::lock_guard<std::mutex> lock(gLock);
        s.swap(gSession);
    }
    if (s) s->stop();  // outside the lock: the callback may still be calling entries
}

uint32_t init() {
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gDevice) return FMS_SUCCESSED;
    }
    std::string error;
    std::shared_ptr<V4l2Device> device = openChosenDevice(&error);
    if (!device) {
        std::fprintf(stderr, "%s%s\n", kDiagnosticPrefix, error.c_str());
        return FMS_FAILED;
    }
    installSeekInterrupt();
    std::lock_guard<std::mutex> lock(gLock);
    gDevice = std::move(device);
    gTimeout = deviceTimeout();
    return FMS_SUCCESSED;
}

uint32_t create(uint32_t *createWord, FmStackCallback callback, FmStackHandle *handle) {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gDevice) return FMS_FAILED;
    if (callback == nullptr || handle == nullptr) return FMS_INVALID_PARAMETER;
    if (gSession) return FMS_FAILED_ALREADY_PENDING;
    auto session = std::make_shared<V4l2Session>(gDevice, callback, gTimeout);
    if (!session->start()) return FMS_FAILED;
    gSession = std::move(session);
    if (createWord != nullptr) *createWord = 0;
    *handle = kStackHandle;
    return FMS_SUCCESSED;
}

uint32_t deinit() {
    endSession();
    std::lock_guard<std::mutex> lock(gLock);
    // Closed here unless a session stopped from its callback, or left inside the device,
    // still runs.
    gDevice.reset();
    removeSeekInterrupt();
    return FMS_SUCCESSED;
}

uint32_t destroy(FmStackHandle h) {
    if (!sessionFor(h)) return FMS_INVALID_PARAMETER;
    endSession();
    return FMS_SUCCESSED;
}

}  // namespace
}  // namespace fmv4l2

// The exported entries, over this stack's functions above.
namespace fms_this_stack = fmv4l2;
#include "stack_exports.hpp"
