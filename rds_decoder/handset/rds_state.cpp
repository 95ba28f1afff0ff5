/*
 * Runs the client's callback, resets the handset state and hands the pump's handles between
 * threads. Decoded fields change inside a write section, which the two-argument fireCallback
 * closes while client code runs. The handles and the callback pointer are atomics outside the
 * sequence count.
 */
#include "rds_state.hpp"

namespace tavrin {

bool fireCallback(int32_t code) noexcept {
    // Loaded once into a local, so that RdsExit clearing the pointer on another thread cannot make
    // it null between test and call.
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
    // Loads the pointer again: if it was cleared since the check above, nothing is called and the
    // section still reopens.
    fireCallback(code);
    section.resume();
}

void forgetDate(RdsState &s) {
    for (IntField *f : {&s.localOffset, &s.minute, &s.hour, &s.year, &s.month, &s.day, &s.weekday,
                        &s.weekNumber, &s.weekYear})
        f->set(0);
}

void clearHandsetState() {
    RdsState &s = rdsState();
    s.clientCallback.store(nullptr, std::memory_order_release);
    s.lastKind.store(0, std::memory_order_relaxed);
    WriteSection section(s);
    for (CharField &c : s.radioText) c.set(0);
    for (CharField &c : s.psName) c.set(0);
    for (IntField &f : s.decoderInfo) f.set(0);
    for (IntField *f :
         {&s.currentFrequency, &s.piCountry, &s.piArea, &s.piReference, &s.programType,
          &s.trafficFlags, &s.musicSpeech, &s.seen14A, &s.seen8A, &s.seen4A, &s.stationPending})
        f->set(0);
    forgetDate(s);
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
    // Of two concurrent callers, one gets the handle and the other null.
    return rdsState().wakeEvent.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace tavrin
