// The stack's library-wide state and its lifecycle entries; stack_exports.hpp makes the
// exported C functions of them.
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

// The exported entries, over this stack's functions above.
namespace fms_this_stack = fmsim;
#include "stack_exports.hpp"
