#include "rds_state.hpp"

namespace tavrin {

bool fireCallback(int32_t code) noexcept {
    const RdsCallback callback = rdsState().clientCallback.load(std::memory_order_acquire);
    if (callback == nullptr) return false;
    try {
        callback(code);
    } catch (...) {
        // The client's failure is the client's: the decoder carries on with its group.
    }
    return true;
}

void fireCallback(WriteSection &section, int32_t code) noexcept {
    if (rdsState().clientCallback.load(std::memory_order_acquire) == nullptr) return;
    section.pause();
    fireCallback(code);
    section.resume();
}

void forgetStation(RdsState &s) {
    for (CharField &c : s.radioText) c.set(0);
    for (CharField &c : s.psName) c.set(0);
    for (CharField &c : s.psCycleName) c.set(0);
    for (CharField &c : s.psLastWhole) c.set(0);
    for (CharField &c : s.psEndedCycle) c.set(0);
    for (CharField &c : s.psCycleBefore) c.set(0);
    for (CharField &c : s.rtHeldText) c.set(0);
    for (IntField &f : s.decoderInfo) f.set(0);
    for (IntField *f : {&s.rtCycleCount,
                        &s.psCycleCount,
                        &s.piCountry,
                        &s.piArea,
                        &s.piReference,
                        &s.programType,
                        &s.trafficFlags,
                        &s.musicSpeech,
                        &s.localOffset,
                        &s.minute,
                        &s.hour,
                        &s.year,
                        &s.month,
                        &s.day,
                        &s.weekday,
                        &s.weekNumber,
                        &s.weekYear,
                        &s.rtAbFlag,
                        &s.diAccumulator,
                        &s.psCycleSegments,
                        &s.rtHeldSegments,
                        &s.rtEndMarks,
                        &s.rtUsedSegments,
                        &s.rtLastWasZero,
                        &s.psLastWholeValid,
                        &s.psEndedSegments,
                        &s.psEndedAnnounced,
                        &s.psBeforeSegments})
        f->set(0);
}

void clearState() {
    RdsState &s = rdsState();
    s.clientCallback.store(nullptr, std::memory_order_release);
    s.lastKind.store(0, std::memory_order_relaxed);
    WriteSection section(s);
    forgetStation(s);
    for (IntField *f : {&s.currentFrequency, &s.seen14A, &s.seen8A, &s.seen4A, &s.stationPending})
        f->set(0);
}

void *sessionHandle() {
    return rdsState().fmHandle.load(std::memory_order_acquire);
}

void setSessionHandle(void *handle) {
    rdsState().fmHandle.store(handle, std::memory_order_release);
}

platform::EventHandle wakeEvent() {
    return rdsState().wakeEvent.load(std::memory_order_acquire);
}

void setWakeEvent(platform::EventHandle event) {
    rdsState().wakeEvent.store(event, std::memory_order_release);
}

platform::EventHandle takeWakeEvent() {
    return rdsState().wakeEvent.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace tavrin
