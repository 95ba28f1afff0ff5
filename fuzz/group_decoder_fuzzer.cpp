// Any sequence of groups, clean or errored, across retunes with any reason, keeps the
// decoder's promises after every group and inside every callback: the PS and the radiotext
// stay terminated within their buffers and hold RDS bytes, every getter reads in range, the
// frequency is the last one given, the group types seen are those decoded since the retune,
// and the first group of a new station leaves nothing of the old one.
#include <fm_platform.h>
#include <selvor.h>
#include <tavrin.h>

#include <cstddef>
#include <cstdint>
#include <rds_state.hpp>
#include <station_events.hpp>

#include "decoder_groups.hpp"
#include "input_formats.hpp"

namespace {

using namespace fuzz::decoder_input;

constexpr uint32_t kReasons[4] = {FM_REASON_TUNED, FM_REASON_SEEK_ENDED, FM_REASON_SEEK_BAND_LIMIT,
                                  FM_REASON_STACK_REPORT};
constexpr char16_t kGuard = 0x7E7E;
constexpr int32_t kGroupCode4A = 8;
constexpr int32_t kGroupCode8A = 16;
constexpr int32_t kGroupCode14A = 28;
constexpr size_t kDebugLineUnits = 256;

// What the getters must agree with, kept from the groups as they go in.
struct Expected {
    int32_t frequency = 0;
    int32_t seen8A = 0;
    int32_t seen14A = 0;
    int32_t seen4A = 0;
    int32_t frequencyCode = -1;  // the callback code the next frequency change announces
};
Expected expected;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// A text getter writes its terminator within the buffer and nothing after it; each character
// is an RDS byte.
template <size_t Units>
void checkText(int32_t (*getter)(RdsChar *)) {
    char16_t text[Units + 1];
    for (char16_t &c : text) c = kGuard;
    check(getter(text) == 0);
    size_t end = 0;
    while (end < Units && text[end] != 0) {
        check(text[end] <= 0xFF);
        ++end;
    }
    check(end < Units);
    for (size_t i = end + 1; i <= Units; ++i) check(text[i] == kGuard);
    check(getter(nullptr) == -1);
}

void checkFlag(int32_t v) {
    check(v == 0 || v == 1);
}

void checkGetters() {
    checkText<RDS_PS_UNITS>(&RdsGetPSname);
    checkText<RDS_TEXT_UNITS>(&RdsGetTxt);

    int32_t country = -1, area = -1, reference = -1, traffic = -1, pty = -1, ms = -1;
    check(RdsGetPI(&country, &area, &reference, &traffic, &pty, &ms) == 0);
    check(country >= 0 && country <= 15 && area >= 0 && area <= 15);
    check(reference >= 0 && reference <= 255 && traffic >= 0 && traffic <= 3);
    check(pty >= 0 && pty <= 31);
    checkFlag(ms);
    check(RdsGetPI(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 0);

    int32_t di[4] = {-1, -1, -1, -1};
    check(RdsGetDI(&di[0], &di[1], &di[2], &di[3]) == 0);
    for (int32_t d : di) checkFlag(d);

    int32_t seen8A = -1, seen14A = -1, seen4A = -1;
    check(RdsGetGroupInfo(&seen8A, &seen14A, &seen4A) == 0);
    // Seen only after such a group; a group of another PI, or an implausible clock, is not taken.
    check(seen8A <= expected.seen8A && seen14A <= expected.seen14A && seen4A <= expected.seen4A);

    int32_t v[9];
    for (int32_t &x : v) x = -100;
    check(RdsGetDate(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]) == 0);
    const int32_t offset = v[0], hour = v[1], minute = v[2], year = v[3], month = v[4], day = v[5],
                  weekday = v[6], week = v[7];
    check(offset >= -31 && offset <= 31 && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59);
    if (seen4A != 0) {
        check(weekday >= 1 && weekday <= 7);
        // The conversion is exact between 1900 and 2100; beyond, its formulas run unchanged.
        if (year > 1900 && year < 2100)
            check(month >= 1 && month <= 12 && day >= 1 && day <= 31 && week >= 1 && week <= 53);
    }
    check(RdsGetFrequency() == expected.frequency);
}

void onCallback(int32_t code) {
    switch (code) {
        case RdsCbPsName:
        case RdsCbRadioText:
            break;
        case RdsCbClockTime:
            // Told once everything is stored, the 4A counted as seen.
            expected.seen4A = 1;
            break;
        default:
            check(code == expected.frequencyCode);
            expected.frequencyCode = -1;
            break;
    }
    checkGetters();
}

void onDebugLine(const PlatformChar *text, void *) {
    for (size_t i = 0; i < kDebugLineUnits; ++i)
        if (text[i] == 0) return;
    __builtin_trap();
}

bool isClean(uint32_t flags, uint32_t block) {
    return (flags & block) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    tavrin::clearState();
    expected = Expected{};
    const uint8_t options = data[0];
    RdsRegisterCallback((options & kFlagCallback) != 0 ? &onCallback : nullptr);
    PlatformAttachDebugger((options & kFlagDebugger) != 0 ? &onDebugLine : nullptr, nullptr);
    bool stationPending = false;
    for (size_t at = kFirstGroupAt; at + kGroupBytes <= size; at += kGroupBytes) {
        const uint8_t extra = extraAt(data, at);
        const RdsGroupRecord group = groupAt(data, at);
        if ((extra & kRetune) != 0) {
            const uint32_t reason = kReasons[(extra >> kReasonShift) & 3u];
            const uint32_t kHz = 76000 + 100 * ((group.blockA ^ group.blockC) % 321);
            expected.frequency = static_cast<int32_t>(kHz);
            expected.seen8A = expected.seen14A = expected.seen4A = 0;
            expected.frequencyCode = (options & kFlagCallback) != 0
                                         ? RdsCbFrequencyBase + static_cast<int32_t>(reason)
                                         : -1;
            tavrin::onFrequencyChange(kHz, reason);
            check(expected.frequencyCode == -1);
            checkGetters();
            stationPending = true;
        }

        const int32_t code = group.blockB >> 11;
        const uint32_t flags = group.errorFlags;
        if (isClean(flags, RDS_BLOCK_B_ERRORED)) {
            if (code == kGroupCode8A) expected.seen8A = 1;
            if (code == kGroupCode14A) expected.seen14A = 1;
            if (code == kGroupCode4A && isClean(flags, RDS_BLOCK_C_ERRORED | RDS_BLOCK_D_ERRORED))
                expected.seen4A = 1;
        }
        tavrin::onGroupBatch(&group, 1);
        checkGetters();
        if (stationPending && !isClean(flags, RDS_BLOCK_B_ERRORED)) {
            // The new station's first group cleared the old station, and this one added nothing.
            char16_t ps[RDS_PS_UNITS], text[RDS_TEXT_UNITS];
            RdsGetPSname(ps);
            RdsGetTxt(text);
            int32_t pi[6], di[4], date[9];
            RdsGetPI(&pi[0], &pi[1], &pi[2], &pi[3], &pi[4], &pi[5]);
            RdsGetDI(&di[0], &di[1], &di[2], &di[3]);
            RdsGetDate(&date[0], &date[1], &date[2], &date[3], &date[4], &date[5], &date[6],
                       &date[7], &date[8]);
            check(ps[0] == 0 && text[0] == 0);
            for (int32_t v : pi) check(v == 0);
            for (int32_t v : di) check(v == 0);
            for (int32_t v : date) check(v == 0);
        }
        stationPending = false;
    }
    PlatformAttachDebugger(nullptr, nullptr);
    RdsRegisterCallback(nullptr);
    return 0;
}
