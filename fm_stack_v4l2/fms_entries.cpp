// The 33 entries of the stack, as plain C functions. Each catches everything: nothing may
// cross into the caller.
#include <fms_api.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "device_choice.hpp"
#include "seek_interrupt.hpp"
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

std::shared_ptr<V4l2Session> sessionFor(FmStackHandle h) {
    std::lock_guard<std::mutex> lock(gLock);
    if (h != kStackHandle) return nullptr;
    return gSession;
}

template <class F>
uint32_t withSession(FmStackHandle h, F &&f) {
    try {
        const std::shared_ptr<V4l2Session> s = sessionFor(h);
        if (!s) return FMS_INVALID_PARAMETER;
        return f(*s);
    } catch (...) {
        return FMS_FAILED;
    }
}

// What the device cannot do: refused, for a handle of the stack's; nothing is answered.
uint32_t cannotDo(FmStackHandle h) {
    return withSession(h, [](V4l2Session &) { return FMS_FAILED; });
}

// Accepted and without effect on this device; nothing is answered.
uint32_t withoutEffect(FmStackHandle h) {
    return withSession(h, [](V4l2Session &) { return FMS_SUCCESSED; });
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
    return FMS_SUCCESSED;
}

uint32_t create(uint32_t *createWord, FmStackCallback callback, FmStackHandle *handle) {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gDevice) return FMS_FAILED;
    if (callback == nullptr || handle == nullptr) return FMS_INVALID_PARAMETER;
    if (gSession) return FMS_FAILED_ALREADY_PENDING;
    auto session = std::make_shared<V4l2Session>(gDevice, callback);
    if (!session->start()) return FMS_FAILED;
    gSession = std::move(session);
    if (createWord != nullptr) *createWord = 0;
    *handle = kStackHandle;
    return FMS_SUCCESSED;
}

uint32_t deinit() {
    endSession();
    std::lock_guard<std::mutex> lock(gLock);
    gDevice.reset();  // closed here unless a session stopped from its callback still runs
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

using fmv4l2::V4l2Session;
using fmv4l2::withSession;
using Query = fmv4l2::V4l2Session::Query;

extern "C" {

FMS_API_EXPORT uint32_t FM_Init(void) {
    try {
        return fmv4l2::init();
    } catch (...) {
        return FMS_FAILED;
    }
}

FMS_API_EXPORT uint32_t FM_Create(uint32_t *createWord, FmStackCallback callback,
                                  FmStackHandle *handle) {
    try {
        return fmv4l2::create(createWord, callback, handle);
    } catch (...) {
        return FMS_FAILED;
    }
}

FMS_API_EXPORT uint32_t FM_Deinit(void) {
    try {
        return fmv4l2::deinit();
    } catch (...) {
        return FMS_FAILED;
    }
}

FMS_API_EXPORT uint32_t FM_Destroy(FmStackHandle h) {
    try {
        return fmv4l2::destroy(h);
    } catch (...) {
        return FMS_FAILED;
    }
}

FMS_API_EXPORT uint32_t FM_Enable(FmStackHandle h) {
    return withSession(h, [](V4l2Session &s) { return s.enable(); });
}
FMS_API_EXPORT uint32_t FM_Disable(FmStackHandle h) {
    return withSession(h, [](V4l2Session &s) { return s.disable(); });
}
FMS_API_EXPORT uint32_t FM_MuteRadio(FmStackHandle h, uint32_t mode) {
    return withSession(h, [&](V4l2Session &s) { return s.mute(mode); });
}
FMS_API_EXPORT uint32_t FM_SetBand(FmStackHandle h, uint8_t band) {
    return withSession(h, [&](V4l2Session &s) { return s.setBand(band); });
}
FMS_API_EXPORT uint32_t FM_GetDemphMode(FmStackHandle h) {
    return withSession(h, [](V4l2Session &s) { return s.query(Query::Deemphasis); });
}
FMS_API_EXPORT uint32_t FM_SetDeemphasisMode(FmStackHandle h, uint8_t mode) {
    return withSession(h, [&](V4l2Session &s) { return s.setDeemphasis(mode); });
}
FMS_API_EXPORT uint32_t FM_Seek(FmStackHandle h, uint32_t stop, uint32_t upward) {
    return withSession(h, [&](V4l2Session &s) { return s.seek(stop, upward); });
}
FMS_API_EXPORT uint32_t FM_RssiSearchLevel(FmStackHandle h, uint32_t level) {
    return withSession(h, [&](V4l2Session &s) { return s.setSearchLevel(level); });
}
FMS_API_EXPORT uint32_t FM_GetRSSISearchLevel(FmStackHandle h) {
    return withSession(h, [](V4l2Session &s) { return s.query(Query::SearchLevel); });
}
FMS_API_EXPORT uint32_t FM_Tune(FmStackHandle h, uint32_t kHz) {
    return withSession(h, [&](V4l2Session &s) { return s.tune(kHz); });
}
FMS_API_EXPORT uint32_t FM_RssiGet(FmStackHandle h) {
    return withSession(h, [](V4l2Session &s) { return s.query(Query::Rssi); });
}
FMS_API_EXPORT uint32_t FM_SetVolume(FmStackHandle h, int16_t level, uint32_t) {
    return withSession(h, [&](V4l2Session &s) { return s.setVolume(level); });
}
FMS_API_EXPORT uint32_t FM_GetMuteMode(FmStackHandle h) {
    return withSession(h, [](V4l2Session &s) { return s.query(Query::MuteMode); });
}
FMS_API_EXPORT uint32_t FM_GetMoSt(FmStackHandle h) {
    return withSession(h, [](V4l2Session &s) { return s.query(Query::MonoStereo); });
}
FMS_API_EXPORT uint32_t FM_SetMoSt(FmStackHandle h, uint32_t mode) {
    return withSession(h, [&](V4l2Session &s) { return s.setMonoStereo(mode); });
}
FMS_API_EXPORT uint32_t FM_SetRDS(FmStackHandle h, uint32_t on) {
    return withSession(h, [&](V4l2Session &s) { return s.setRds(on); });
}
FMS_API_EXPORT uint32_t FM_GetCurrentStatus(FmStackHandle h, uint32_t status[3]) {
    return withSession(h, [&](V4l2Session &s) { return s.currentStatus(status); });
}
FMS_API_EXPORT uint32_t FM_GetBandMode(FmStackHandle h) {
    return withSession(h, [](V4l2Session &s) { return s.query(Query::BandMode); });
}
FMS_API_EXPORT uint32_t FM_GetCurrentFreq(FmStackHandle h) {
    return withSession(h, [](V4l2Session &s) { return s.query(Query::Frequency); });
}
FMS_API_EXPORT uint32_t FM_GetVolume(FmStackHandle h) {
    return withSession(h, [](V4l2Session &s) { return s.query(Query::Volume); });
}
// V4L2 has no audio routing (the sound system routes the device's audio), no stereo blend
// control, and its receivers make no alternative-frequency jumps: refused.
FMS_API_EXPORT uint32_t FM_SetAudioPath(FmStackHandle h, uint32_t) {
    return fmv4l2::cannotDo(h);
}
FMS_API_EXPORT uint32_t FM_GetMostBlend(FmStackHandle h) {
    return fmv4l2::cannotDo(h);
}
FMS_API_EXPORT uint32_t FM_SetStereoBlend(FmStackHandle h, uint32_t) {
    return fmv4l2::cannotDo(h);
}
FMS_API_EXPORT uint32_t FM_GetAFFreq(FmStackHandle h) {
    return fmv4l2::cannotDo(h);
}
FMS_API_EXPORT uint32_t FM_SetAF(FmStackHandle h, uint32_t) {
    return fmv4l2::cannotDo(h);
}
FMS_API_EXPORT uint32_t FM_SetPauseDuration(FmStackHandle h, uint32_t) {
    return fmv4l2::cannotDo(h);
}
FMS_API_EXPORT uint32_t FM_SetPauseLevel(FmStackHandle h, uint32_t) {
    return fmv4l2::cannotDo(h);
}
// The device hands over RDS and RBDS alike (the difference is the decoder's), and its audio
// is on while it is open: accepted without effect.
FMS_API_EXPORT uint32_t FM_SetRdsRbds(FmStackHandle h, uint32_t) {
    return fmv4l2::withoutEffect(h);
}
FMS_API_EXPORT uint32_t FM_AudioEnable(FmStackHandle h) {
    return fmv4l2::withoutEffect(h);
}

}  // extern "C"
