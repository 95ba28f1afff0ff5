// The 33 entries of the stack, as plain C functions. Each catches everything: nothing may
// cross into the caller.
#include <fms_api.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "builtin_stations.hpp"
#include "fault_events.hpp"
#include "sim_config.hpp"
#include "stack_session.hpp"
#include "station_file.hpp"

namespace fmsim {
namespace {

constexpr const char *kDiagnosticPrefix = "FMS_API (simulated): ";

// The stack's library-wide state.
std::mutex gLock;
// Guarded by gLock:
bool gInitialized = false;
SimConfig gConfig;
StationList gStations;
std::shared_ptr<StackSession> gSession;
FmStackCallback gCallback = nullptr;  // the last session's, for callback:FM_Deinit

std::shared_ptr<StackSession> sessionFor(FmStackHandle h) {
    std::lock_guard<std::mutex> lock(gLock);
    if (h != kStackHandle) return nullptr;
    return gSession;
}

template <class F>
uint32_t withSession(FmStackHandle h, F &&f) {
    try {
        const std::shared_ptr<StackSession> s = sessionFor(h);
        if (!s) return FMS_INVALID_PARAMETER;
        return f(*s);
    } catch (...) {
        return FMS_FAILED;
    }
}

// Whether the initialised stack has this fault; the faults are those read by FM_Init.
bool hasFault(const std::set<std::string> Faults::*list, const char *entry) {
    std::lock_guard<std::mutex> lock(gLock);
    return gInitialized && (gConfig.faults.*list).count(entry) > 0;
}

// callback:FM_Entry: the entry hands its client the fault events on the calling thread
// before it returns, with no lock held, so that the client may call entries from them.
void callBackFromInside(const char *entry) {
    if (!hasFault(&Faults::callbackInside, entry)) return;
    FmStackCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLock);
        callback = gCallback;
    }
    if (callback != nullptr) FaultEvents().deliverAll(callback);
}

void endSession() {
    std::shared_ptr<StackSession> s;
    {
        std::lock_guard<std::mutex> lock(gLock);
        s.swap(gSession);
    }
    if (s) s->stop();  // outside the lock: the callback may still be calling entries
}

uint32_t init() {
    SimConfig config;
    std::string error;
    StationList stations = builtinStations();
    bool ok = readConfigFromEnvironment(&config, &error);
    if (ok && !config.stationsPath.empty()) {
        StationFile file;
        ok = readStationFile(config.stationsPath, &file, &error);
        if (ok) stations = mergeStations(std::move(stations), file);
    }
    if (!ok) {
        std::fprintf(stderr, "%s%s\n", kDiagnosticPrefix, error.c_str());
        return FMS_FAILED;
    }
    if (config.faults.refused.count("FM_Init") > 0) return FMS_FAILED;
    std::lock_guard<std::mutex> lock(gLock);
    gConfig = config;
    gStations = std::move(stations);
    gInitialized = true;
    return FMS_SUCCESSED;
}

uint32_t create(uint32_t *createWord, FmStackCallback callback, FmStackHandle *handle) {
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (!gInitialized || gConfig.faults.refused.count("FM_Create") > 0) return FMS_FAILED;
        if (callback == nullptr || handle == nullptr) return FMS_INVALID_PARAMETER;
        if (gSession) return FMS_FAILED_ALREADY_PENDING;
        auto session = std::make_shared<StackSession>(gConfig, gStations, callback);
        session->start();
        gSession = std::move(session);
        gCallback = callback;
        if (createWord != nullptr) *createWord = 0;
        *handle = kStackHandle;
    }
    callBackFromInside("FM_Create");
    return FMS_SUCCESSED;
}

uint32_t deinit() {
    if (hasFault(&Faults::refused, "FM_Deinit")) return FMS_FAILED;
    callBackFromInside("FM_Deinit");
    endSession();
    std::lock_guard<std::mutex> lock(gLock);
    gInitialized = false;
    gStations.clear();
    gCallback = nullptr;
    return FMS_SUCCESSED;
}

uint32_t destroy(FmStackHandle h) {
    if (!sessionFor(h)) return FMS_INVALID_PARAMETER;
    if (hasFault(&Faults::refused, "FM_Destroy")) return FMS_FAILED;
    callBackFromInside("FM_Destroy");
    endSession();
    return FMS_SUCCESSED;
}

}  // namespace
}  // namespace fmsim

using fmsim::StackSession;
using fmsim::withSession;
using Query = fmsim::StackSession::Query;

extern "C" {

FMS_API_EXPORT uint32_t FM_Init(void) {
    try {
        return fmsim::init();
    } catch (...) {
        return FMS_FAILED;
    }
}

FMS_API_EXPORT uint32_t FM_Create(uint32_t *createWord, FmStackCallback callback,
                                  FmStackHandle *handle) {
    try {
        return fmsim::create(createWord, callback, handle);
    } catch (...) {
        return FMS_FAILED;
    }
}

FMS_API_EXPORT uint32_t FM_Deinit(void) {
    try {
        return fmsim::deinit();
    } catch (...) {
        return FMS_FAILED;
    }
}

FMS_API_EXPORT uint32_t FM_Destroy(FmStackHandle h) {
    try {
        return fmsim::destroy(h);
    } catch (...) {
        return FMS_FAILED;
    }
}

FMS_API_EXPORT uint32_t FM_Enable(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.enable(); });
}
FMS_API_EXPORT uint32_t FM_Disable(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.disable(); });
}
FMS_API_EXPORT uint32_t FM_MuteRadio(FmStackHandle h, uint32_t mode) {
    return withSession(h, [&](StackSession &s) { return s.mute(mode); });
}
FMS_API_EXPORT uint32_t FM_SetBand(FmStackHandle h, uint8_t band) {
    return withSession(h, [&](StackSession &s) { return s.setBand(band); });
}
FMS_API_EXPORT uint32_t FM_GetDemphMode(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.query(Query::Deemphasis); });
}
FMS_API_EXPORT uint32_t FM_SetDeemphasisMode(FmStackHandle h, uint8_t mode) {
    return withSession(h, [&](StackSession &s) { return s.setDeemphasis(mode); });
}
FMS_API_EXPORT uint32_t FM_Seek(FmStackHandle h, uint32_t stop, uint32_t upward) {
    return withSession(h, [&](StackSession &s) { return s.seek(stop, upward); });
}
FMS_API_EXPORT uint32_t FM_RssiSearchLevel(FmStackHandle h, uint32_t level) {
    return withSession(h, [&](StackSession &s) { return s.setSearchLevel(level); });
}
FMS_API_EXPORT uint32_t FM_GetRSSISearchLevel(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.query(Query::SearchLevel); });
}
FMS_API_EXPORT uint32_t FM_Tune(FmStackHandle h, uint32_t kHz) {
    return withSession(h, [&](StackSession &s) { return s.tune(kHz); });
}
FMS_API_EXPORT uint32_t FM_RssiGet(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.query(Query::Rssi); });
}
FMS_API_EXPORT uint32_t FM_SetVolume(FmStackHandle h, int16_t level, uint32_t) {
    return withSession(h, [&](StackSession &s) { return s.setVolume(level); });
}
FMS_API_EXPORT uint32_t FM_GetMuteMode(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.query(Query::MuteMode); });
}
FMS_API_EXPORT uint32_t FM_GetMoSt(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.query(Query::MonoStereo); });
}
FMS_API_EXPORT uint32_t FM_SetMoSt(FmStackHandle h, uint32_t mode) {
    return withSession(h, [&](StackSession &s) { return s.setMonoStereo(mode); });
}
FMS_API_EXPORT uint32_t FM_SetAudioPath(FmStackHandle h, uint32_t path) {
    return withSession(h, [&](StackSession &s) { return s.setAudioPath(path); });
}
FMS_API_EXPORT uint32_t FM_SetRDS(FmStackHandle h, uint32_t on) {
    return withSession(h, [&](StackSession &s) { return s.setRds(on); });
}
FMS_API_EXPORT uint32_t FM_GetMostBlend(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.query(Query::StereoBlend); });
}
FMS_API_EXPORT uint32_t FM_SetStereoBlend(FmStackHandle h, uint32_t blend) {
    return withSession(h, [&](StackSession &s) { return s.setStereoBlend(blend); });
}
FMS_API_EXPORT uint32_t FM_SetAF(FmStackHandle h, uint32_t af) {
    return withSession(h, [&](StackSession &s) { return s.setAf(af); });
}
FMS_API_EXPORT uint32_t FM_GetCurrentStatus(FmStackHandle h, uint32_t status[3]) {
    return withSession(h, [&](StackSession &s) { return s.currentStatus(status); });
}
FMS_API_EXPORT uint32_t FM_GetBandMode(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.query(Query::BandMode); });
}
FMS_API_EXPORT uint32_t FM_GetCurrentFreq(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.query(Query::Frequency); });
}
FMS_API_EXPORT uint32_t FM_GetVolume(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.query(Query::Volume); });
}
// RBDS and the pause settings concern other markets and AF jumps; this stack accepts and
// ignores them.
FMS_API_EXPORT uint32_t FM_SetRdsRbds(FmStackHandle h, uint32_t) {
    return withSession(h, [](StackSession &s) { return s.withoutEffect("FM_SetRdsRbds"); });
}
FMS_API_EXPORT uint32_t FM_SetPauseDuration(FmStackHandle h, uint32_t) {
    return withSession(h, [](StackSession &s) { return s.withoutEffect("FM_SetPauseDuration"); });
}
FMS_API_EXPORT uint32_t FM_SetPauseLevel(FmStackHandle h, uint32_t) {
    return withSession(h, [](StackSession &s) { return s.withoutEffect("FM_SetPauseLevel"); });
}
FMS_API_EXPORT uint32_t FM_GetAFFreq(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.query(Query::AfFrequency); });
}
FMS_API_EXPORT uint32_t FM_AudioEnable(FmStackHandle h) {
    return withSession(h, [](StackSession &s) { return s.withoutEffect("FM_AudioEnable"); });
}

}  // extern "C"
