// The stack's library-wide state and its lifecycle entries; stack_exports.hpp makes the
// exported C functions of them.
#include <fms_api.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "audio_choice.hpp"
#include "sdr_session.hpp"
#include "settings.hpp"
#include "signal_chain.hpp"
#include "source_choice.hpp"

namespace fmsdr {
namespace {

constexpr const char *kDiagnosticPrefix = "FMS_API (SDR): ";
// The session handle the stack hands out (any non-zero value would do).
constexpr FmStackHandle kStackHandle = 0x53440001u;

// The stack's library-wide state.
std::mutex gLock;
// Guarded by gLock: the source and the sink are open from FM_Init to FM_Deinit.
std::shared_ptr<IqSource> gSource;
std::shared_ptr<AudioSink> gSink;
std::shared_ptr<SdrSession> gSession;

std::shared_ptr<SdrSession> sessionFor(FmStackHandle h) {
    std::lock_guard<std::mutex> lock(gLock);
    if (h != kStackHandle) return nullptr;
    return gSession;
}

void endSession() {
    std::shared_ptr<SdrSession> s;
    {
        std::lock_guard<std::mutex> lock(gLock);
        s.swap(gSession);
    }
    if (s) s->stop();  // outside the lock: the callback may still be calling entries
}

uint32_t init() {
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gSource) return FMS_SUCCESSED;
    }
    std::string error;
    std::shared_ptr<IqSource> source = openSource(sourceSetting(), recordingPace(), &error);
    if (!source) {
        std::fprintf(stderr, "%s%s\n", kDiagnosticPrefix, error.c_str());
        return FMS_FAILED;
    }
    AudioChoice audio = openAudio(audioSetting());
    if (!audio.error.empty()) {
        std::fprintf(stderr, "%s%s\n", kDiagnosticPrefix, audio.error.c_str());
        return FMS_FAILED;
    }
    if (!audio.warning.empty())
        std::fprintf(stderr, "%s%s\n", kDiagnosticPrefix, audio.warning.c_str());
    std::lock_guard<std::mutex> lock(gLock);
    gSource = std::move(source);
    gSink = std::move(audio.sink);
    return FMS_SUCCESSED;
}

uint32_t create(uint32_t *createWord, FmStackCallback callback, FmStackHandle *handle) {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gSource) return FMS_FAILED;
    if (callback == nullptr || handle == nullptr) return FMS_INVALID_PARAMETER;
    if (gSession) return FMS_FAILED_ALREADY_PENDING;
    auto session = std::make_shared<SdrSession>(gSource, gSink, makeSignalChain(), callback);
    session->start();
    gSession = std::move(session);
    if (createWord != nullptr) *createWord = 0;
    *handle = kStackHandle;
    return FMS_SUCCESSED;
}

uint32_t deinit() {
    endSession();
    std::lock_guard<std::mutex> lock(gLock);
    // The sink's file is complete once it is closed here.
    gSink.reset();
    gSource.reset();
    return FMS_SUCCESSED;
}

uint32_t destroy(FmStackHandle h) {
    if (!sessionFor(h)) return FMS_INVALID_PARAMETER;
    endSession();
    return FMS_SUCCESSED;
}

}  // namespace
}  // namespace fmsdr

// The exported entries, over this stack's functions above.
namespace fms_this_stack = fmsdr;
#include "stack_exports.hpp"
