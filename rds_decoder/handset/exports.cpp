// The read-out exports. Each getter copies one consistent view of the state into the
// caller's variables; none of them throws, blocks for long or takes a lock. A NULL output is
// left out, so a caller may ask for only what it needs.
#include <tavrin.h>

#include <export_guard.hpp>

#include "rds_state.hpp"

namespace {

using tavrin::CharField;
using tavrin::rdsState;

constexpr int32_t kFailed = -1;

// Copies a character store up to and including its terminator; nothing after it is written.
template <size_t Units>
int32_t copyText(const CharField (&store)[Units], RdsChar *out) {
    // A missing text buffer is a failure, whereas the getters with integer outputs skip a null
    // pointer and still return 0.
    if (out == nullptr) return kFailed;
    char16_t text[Units];
    // The lambda only loads into the local array, so the caller's memory is not touched until the
    // view is complete.
    rdsState().read([&] {
        for (size_t i = 0; i < Units; ++i) text[i] = store[i].read();
    });
    text[Units - 1] = 0;  // the decoder never writes the last unit: the copy always ends
    // The caller passes no size, so its buffer must have room for the whole store, Units
    // characters with the terminator. An empty store writes just the zero and still counts as
    // success.
    for (size_t i = 0; i < Units; ++i) {
        out[i] = text[i];
        if (text[i] == 0) break;
    }
    return 0;
}

// Writes each value whose output the caller gave.
template <size_t Count>
void writeOutputs(int32_t *const (&outputs)[Count], const int32_t (&values)[Count]) {
    // Outputs and values are paired by position. Count is deduced from both arrays, so lists of
    // different lengths do not compile, but a swapped order would go unnoticed.
    for (size_t i = 0; i < Count; ++i)
        if (outputs[i] != nullptr) *outputs[i] = values[i];
}

}  // namespace

extern "C" {

TAVRIN_API int32_t RdsGetPSname(RdsChar *name) {
    return fmexport::guarded(kFailed,
                             [&]() -> int32_t { return copyText(rdsState().psName, name); });
}

TAVRIN_API int32_t RdsGetTxt(RdsChar *text) {
    return fmexport::guarded(kFailed,
                             [&]() -> int32_t { return copyText(rdsState().radioText, text); });
}

TAVRIN_API int32_t RdsGetPI(int32_t *country, int32_t *area, int32_t *reference,
                            int32_t *trafficFlags, int32_t *programType, int32_t *musicSpeech) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        const tavrin::RdsState &s = rdsState();
        int32_t v[6];
        s.read([&] {
            v[0] = s.piCountry.read();
            v[1] = s.piArea.read();
            v[2] = s.piReference.read();
            // Both traffic flags share this value, TP * 2 + TA, so 2 means TP alone and 3 means
            // both.
            v[3] = s.trafficFlags.read();
            v[4] = s.programType.read();
            v[5] = s.musicSpeech.read();
        });
        writeOutputs({country, area, reference, trafficFlags, programType, musicSpeech}, v);
        return 0;
    });
}

TAVRIN_API int32_t RdsGetDI(int32_t *d0, int32_t *d1, int32_t *d2, int32_t *d3) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        const tavrin::RdsState &s = rdsState();
        // The array must have as many elements as there are pointers below, so this compiles only
        // while kDecoderInfoFlags is 4. Element k goes to output dk.
        int32_t v[tavrin::kDecoderInfoFlags];
        s.read([&] {
            for (size_t k = 0; k < tavrin::kDecoderInfoFlags; ++k) v[k] = s.decoderInfo[k].read();
        });
        writeOutputs({d0, d1, d2, d3}, v);
        return 0;
    });
}

// This call and RdsGetDate take separate views: a frequency change between the two can clear the
// 4A flag after a client has seen it set.
TAVRIN_API int32_t RdsGetGroupInfo(int32_t *seen8A, int32_t *seen14A, int32_t *seen4A) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        const tavrin::RdsState &s = rdsState();
        int32_t v[3];
        s.read([&] {
            v[0] = s.seen8A.read();
            v[1] = s.seen14A.read();
            v[2] = s.seen4A.read();
        });
        writeOutputs({seen8A, seen14A, seen4A}, v);
        return 0;
    });
}

TAVRIN_API int32_t RdsGetDate(int32_t *localOffset, int32_t *hour, int32_t *minute, int32_t *year,
                              int32_t *month, int32_t *day, int32_t *weekday, int32_t *weekNumber,
                              int32_t *weekYear) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        const tavrin::RdsState &s = rdsState();
        int32_t v[9];
        // All nine fields are loaded in one read because they are written in one section; separate
        // reads could pair 23:59 with the date of the next day. Hour and minute already include
        // the offset, which is in signed half hours, so -7 means three and a half hours behind
        // UTC.
        s.read([&] {
            v[0] = s.localOffset.read();
            v[1] = s.hour.read();
            v[2] = s.minute.read();
            v[3] = s.year.read();
            v[4] = s.month.read();
            v[5] = s.day.read();
            v[6] = s.weekday.read();
            v[7] = s.weekNumber.read();
            v[8] = s.weekYear.read();
        });
        writeOutputs({localOffset, hour, minute, year, month, day, weekday, weekNumber, weekYear},
                     v);
        return 0;
    });
}

TAVRIN_API int32_t RdsGetFrequency(void) {
    // The result is the frequency itself, so the fallback value is 0 here and not -1.
    return fmexport::guarded(0, [&]() -> int32_t {
        const tavrin::RdsState &s = rdsState();
        int32_t frequency = 0;
        s.read([&] { frequency = s.currentFrequency.read(); });
        return frequency;
    });
}

TAVRIN_API int32_t RdsRegisterCallback(RdsCallback callback) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        // There is one slot, so a new callback replaces the last one, and null counts as none
        // registered. The release order pairs with the acquire load on the decoding side, which
        // makes what the client prepared before registering visible there. The store does not wait
        // for a callback that is already running.
        rdsState().clientCallback.store(callback, std::memory_order_release);
        return 0;
    });
}

TAVRIN_API int32_t RdsDebug(void) {
    // This value is an atomic of its own, so it is loaded without a read section and need not
    // match what a getter returns at the same moment.
    return fmexport::guarded(
        0, [&]() -> int32_t { return rdsState().lastKind.load(std::memory_order_acquire); });
}

TAVRIN_API int32_t RdsTestCallback(int32_t code) {
    // The client's code is passed on as given. No write section is open here, so there is none to
    // hand to fireCallback.
    return fmexport::guarded(kFailed,
                             [&]() -> int32_t { return tavrin::fireCallback(code) ? 0 : -1; });
}

}  // extern "C"
