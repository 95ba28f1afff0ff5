// The 33 exported entries of a stack library, as plain C functions, written once for every
// stack. Each catches everything: nothing may cross into the caller. They are written out,
// as each hands its own arguments to its own member; fms_api.h declares them from the entry
// list, so a signature that strays does not compile, and the exports tests (exports.FMS_API,
// exports.FMS_API_v4l2) compare what the libraries export with the list.
//
// Included by exactly one source file of a stack library, after it has made the namespace
// alias fms_this_stack name the stack's namespace, which provides:
//   uint32_t init(); uint32_t create(uint32_t *, FmStackCallback, FmStackHandle *);
//   uint32_t deinit(); uint32_t destroy(FmStackHandle);
//   std::shared_ptr<Session> sessionFor(FmStackHandle): the handle's session, or null.
// The session has a member for each entry that takes a handle (query() for the FM_Get...
// entries that an event answers).
#pragma once

#include <fms_api.h>

#include "stack_query.hpp"

namespace fmstack {

// Runs a lifecycle entry; an exception becomes FMS_FAILED.
template <class F>
uint32_t guarded(F &&f) noexcept {
    try {
        return f();
    } catch (...) {
        return FMS_FAILED;
    }
}

// Runs f on the session of h: FMS_INVALID_PARAMETER for a handle that is not the stack's,
// FMS_FAILED for an exception.
template <class F>
uint32_t withSession(FmStackHandle h, F &&f) noexcept {
    try {
        const auto s = fms_this_stack::sessionFor(h);
        if (!s) return FMS_INVALID_PARAMETER;
        return f(*s);
    } catch (...) {
        return FMS_FAILED;
    }
}

}  // namespace fmstack

extern "C" {

FMS_API_EXPORT uint32_t FM_Init(void) {
    return fmstack::guarded([] { return fms_this_stack::init(); });
}
FMS_API_EXPORT uint32_t FM_Create(uint32_t *createWord, FmStackCallback callback,
                                  FmStackHandle *handle) {
    return fmstack::guarded([&] { return fms_this_stack::create(createWord, callback, handle); });
}
FMS_API_EXPORT uint32_t FM_Deinit(void) {
    return fmstack::guarded([] { return fms_this_stack::deinit(); });
}
FMS_API_EXPORT uint32_t FM_Destroy(FmStackHandle h) {
    return fmstack::guarded([&] { return fms_this_stack::destroy(h); });
}

FMS_API_EXPORT uint32_t FM_Enable(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.enable(); });
}
FMS_API_EXPORT uint32_t FM_Disable(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.disable(); });
}
FMS_API_EXPORT uint32_t FM_MuteRadio(FmStackHandle h, uint32_t mode) {
    return fmstack::withSession(h, [&](auto &s) { return s.mute(mode); });
}
FMS_API_EXPORT uint32_t FM_SetBand(FmStackHandle h, uint8_t band) {
    return fmstack::withSession(h, [&](auto &s) { return s.setBand(band); });
}
FMS_API_EXPORT uint32_t FM_GetDemphMode(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.query(fmstack::Query::Deemphasis); });
}
FMS_API_EXPORT uint32_t FM_SetDeemphasisMode(FmStackHandle h, uint8_t mode) {
    return fmstack::withSession(h, [&](auto &s) { return s.setDeemphasis(mode); });
}
FMS_API_EXPORT uint32_t FM_Seek(FmStackHandle h, uint32_t stop, uint32_t upward) {
    return fmstack::withSession(h, [&](auto &s) { return s.seek(stop, upward); });
}
FMS_API_EXPORT uint32_t FM_RssiSearchLevel(FmStackHandle h, uint32_t level) {
    return fmstack::withSession(h, [&](auto &s) { return s.setSearchLevel(level); });
}
FMS_API_EXPORT uint32_t FM_GetRSSISearchLevel(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.query(fmstack::Query::SearchLevel); });
}
FMS_API_EXPORT uint32_t FM_Tune(FmStackHandle h, uint32_t kHz) {
    return fmstack::withSession(h, [&](auto &s) { return s.tune(kHz); });
}
FMS_API_EXPORT uint32_t FM_RssiGet(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.query(fmstack::Query::Rssi); });
}
FMS_API_EXPORT uint32_t FM_SetVolume(FmStackHandle h, int16_t level, uint32_t) {
    return fmstack::withSession(h, [&](auto &s) { return s.setVolume(level); });
}
FMS_API_EXPORT uint32_t FM_GetMuteMode(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.query(fmstack::Query::MuteMode); });
}
FMS_API_EXPORT uint32_t FM_GetMoSt(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.query(fmstack::Query::MonoStereo); });
}
FMS_API_EXPORT uint32_t FM_SetMoSt(FmStackHandle h, uint32_t mode) {
    return fmstack::withSession(h, [&](auto &s) { return s.setMonoStereo(mode); });
}
FMS_API_EXPORT uint32_t FM_SetAudioPath(FmStackHandle h, uint32_t path) {
    return fmstack::withSession(h, [&](auto &s) { return s.setAudioPath(path); });
}
FMS_API_EXPORT uint32_t FM_SetRDS(FmStackHandle h, uint32_t on) {
    return fmstack::withSession(h, [&](auto &s) { return s.setRds(on); });
}
FMS_API_EXPORT uint32_t FM_GetMostBlend(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.query(fmstack::Query::StereoBlend); });
}
FMS_API_EXPORT uint32_t FM_SetStereoBlend(FmStackHandle h, uint32_t blend) {
    return fmstack::withSession(h, [&](auto &s) { return s.setStereoBlend(blend); });
}
FMS_API_EXPORT uint32_t FM_SetAF(FmStackHandle h, uint32_t af) {
    return fmstack::withSession(h, [&](auto &s) { return s.setAf(af); });
}
FMS_API_EXPORT uint32_t FM_GetCurrentStatus(FmStackHandle h, uint32_t status[3]) {
    return fmstack::withSession(h, [&](auto &s) { return s.currentStatus(status); });
}
FMS_API_EXPORT uint32_t FM_GetBandMode(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.query(fmstack::Query::BandMode); });
}
FMS_API_EXPORT uint32_t FM_GetCurrentFreq(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.query(fmstack::Query::Frequency); });
}
FMS_API_EXPORT uint32_t FM_GetVolume(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.query(fmstack::Query::Volume); });
}
FMS_API_EXPORT uint32_t FM_SetRdsRbds(FmStackHandle h, uint32_t on) {
    return fmstack::withSession(h, [&](auto &s) { return s.setRdsRbds(on); });
}
FMS_API_EXPORT uint32_t FM_SetPauseDuration(FmStackHandle h, uint32_t duration) {
    return fmstack::withSession(h, [&](auto &s) { return s.setPauseDuration(duration); });
}
FMS_API_EXPORT uint32_t FM_SetPauseLevel(FmStackHandle h, uint32_t level) {
    return fmstack::withSession(h, [&](auto &s) { return s.setPauseLevel(level); });
}
FMS_API_EXPORT uint32_t FM_GetAFFreq(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.query(fmstack::Query::AfFrequency); });
}
FMS_API_EXPORT uint32_t FM_AudioEnable(FmStackHandle h) {
    return fmstack::withSession(h, [](auto &s) { return s.audioEnable(); });
}

}  // extern "C"
