// Any sequence of groups, clean or errored, across retunes, keeps the full view's promises
// after every group: every text is terminated within its buffer with nothing written after
// it and holds no raw control code; every record reads in range (frequencies of the FM or
// LF/MF bands, capacities, flags); the group count and the group types seen are at most those
// of the groups given since the station started, the block error rate exactly theirs; a too-small
// buffer is refused untouched; and the first group of a new station leaves nothing of the old one.
// The input is the group decoder fuzzer's (its seeds too); the flags byte and the retune
// reasons mean nothing here.
#include <fm_platform.h>
#include <selvor.h>
#include <tavrin.h>
#include <tavrin_extended.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <rds_state.hpp>
#include <station_events.hpp>

#include "decoder_groups.hpp"
#include "input_formats.hpp"

namespace {

using namespace fuzz::decoder_input;

constexpr char16_t kGuard = 0x7E7E;
constexpr int kWindowGroups = 25;
constexpr int64_t kFirstClock = -2203891200;  // 1900-03-01 00:00 UTC
constexpr int64_t kLastClock = 4107542340;    // 2100-02-28 23:59 UTC

// What the getters must agree with, kept from the groups as they go in.
struct Expected {
    uint32_t groups = 0;          // clean block B since the station started
    uint32_t groupTypesSeen = 0;  // their group codes
    int errorsByGroup[kWindowGroups] = {};
    int window = 0;  // groups in the window
    int next = 0;
    uint32_t changes = 0;
};
Expected expected;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void checkFlag(int32_t v) {
    check(v == -1 || v == 0 || v == 1);
}

// A text getter: refuses a short buffer untouched, writes its terminator within the buffer
// and nothing after it; no unit is a raw control code; info agrees with the text.
void checkText(int32_t (*getter)(RdsChar *, uint32_t, RdsExTextInfo *), uint32_t units,
               uint32_t maxLength) {
    char16_t text[RDSEX_TEXT_UNITS + 1];
    for (char16_t &c : text) c = kGuard;
    check(getter(text, units - 1, nullptr) == -1);
    check(text[0] == kGuard);
    check(getter(nullptr, units, nullptr) == -1);
    RdsExTextInfo info{};
    check(getter(text, units, &info) == 0);
    uint32_t end = 0;
    while (end < units && text[end] != 0) {
        check(text[end] != 0x0D && (text[end] >= 0x20 || text[end] == 0x0A));
        ++end;
    }
    check(end < units && end <= maxLength);
    for (uint32_t i = end + 1; i <= RDSEX_TEXT_UNITS; ++i) check(text[i] == kGuard);
    check(info.length == static_cast<int32_t>(end));
    checkFlag(info.abFlag);
    check(info.version >= RDSEX_TEXT_NONE && info.version <= RDSEX_TEXT_FROM_2B);
    check(info.complete == 0 || info.complete == 1);
    check(getter(text, units, nullptr) == 0);  // info may be left out
}

bool fmKHz(uint32_t kHz) {
    return kHz >= 87600 && kHz <= 107900 && kHz % 100 == 0;
}

bool lfMfKHz(uint32_t kHz) {
    return kHz >= 153 && kHz <= 1602 && (kHz - 144) % 9 == 0;
}

void checkAscii(const char *text, size_t size) {
    const size_t n = strnlen(text, size);
    check(n < size);
    for (size_t i = 0; i < n; ++i) check(text[i] >= 0x20 && text[i] < 0x7F);
}

void checkStation() {
    RdsExStation s{};
    check(RdsExGetStation(&s) == 0);
    check(s.pi >= -1 && s.pi <= 0xFFFF);
    check(s.programType >= -1 && s.programType <= 31);
    checkFlag(s.tp);
    checkFlag(s.ta);
    checkFlag(s.musicSpeech);
    check(s.decoderInfo >= -1 && s.decoderInfo <= 15);
    // Counted since the station started (a confirmed change of PI starts it afresh); a type is
    // seen only from a group the station's PI vouches for.
    check(s.groups <= expected.groups);
    check((s.groupTypesSeen & ~expected.groupTypesSeen) == 0);

    RdsExCountry c{};
    check(RdsExGetCountry(&c) == 0);
    check(c.ecc >= -1 && c.ecc <= 0xFF && c.piCountry >= -1 && c.piCountry <= 15);
    checkAscii(c.iso, sizeof c.iso);
    checkAscii(c.name, sizeof c.name);
    if (c.ecc < 0 || c.piCountry <= 0) check(c.iso[0] == 0 && c.name[0] == 0);
    if (c.iso[0] != 0) check(strlen(c.iso) == 2);

    RdsExLanguage l{};
    check(RdsExGetLanguage(&l) == 0);
    check(l.code >= -1 && l.code <= 0xFF);
    checkAscii(l.name, sizeof l.name);

    char letters[RDSEX_CALL_LETTERS_SIZE];
    check(RdsExGetCallLetters(letters, sizeof letters) == 0);
    const size_t n = strnlen(letters, sizeof letters);
    check(n == 0 || n == 3 || n == 4);
    if (n != 0) check(letters[0] == 'K' || letters[0] == 'W');
    for (size_t i = 0; i < n; ++i) check(letters[i] >= 'A' && letters[i] <= 'Z');
}

void checkAlternativeFrequencies() {
    RdsExAfList list{};
    check(RdsExGetAlternativeFrequencies(&list) == 0);
    check(list.method >= RDSEX_AF_METHOD_NONE && list.method <= RDSEX_AF_METHOD_B);
    check(list.count >= 0 && list.count <= RDSEX_AF_CAPACITY);
    check(list.announced >= 0 && list.announced <= 25);
    check(list.complete == 0 || list.complete == 1);
    if (list.method != RDSEX_AF_METHOD_B) check(list.tuningKHz == 0);
    if (list.method == RDSEX_AF_METHOD_B) check(fmKHz(list.tuningKHz));
    if (list.method == RDSEX_AF_METHOD_NONE) check(list.count == 0);
    for (int32_t i = 0; i < list.count; ++i) {
        const bool lfMf = (list.flags[i] & RDSEX_AF_LF_MF) != 0;
        check(lfMf ? lfMfKHz(list.kHz[i]) : fmKHz(list.kHz[i]));
        check((list.flags[i] & ~(RDSEX_AF_LF_MF | RDSEX_AF_REGIONAL)) == 0);
        if (list.method == RDSEX_AF_METHOD_A) check((list.flags[i] & RDSEX_AF_REGIONAL) == 0);
        for (int32_t j = 0; j < i; ++j)
            check(list.kHz[j] != list.kHz[i] || list.flags[j] != list.flags[i]);
    }
}

void checkOtherNetworks() {
    RdsExOtherNetwork networks[RDSEX_EON_CAPACITY + 1];
    std::memset(networks, 0x5A, sizeof networks);
    uint32_t count = 99;
    check(RdsExGetOtherNetworks(networks, RDSEX_EON_CAPACITY + 1, &count) == 0);
    check(count <= RDSEX_EON_CAPACITY);
    for (uint32_t i = 0; i < count; ++i) {
        const RdsExOtherNetwork &n = networks[i];
        check(n.pi >= 0 && n.pi <= 0xFFFF);
        check(n.programType >= -1 && n.programType <= 31);
        checkFlag(n.tp);
        checkFlag(n.ta);
        check(n.psReceived <= 0xFF);
        if (n.psReceived != 0) check(n.ps[8] == 0);
        if (n.psReceived == 0) check(n.ps[0] == 0);
        check(n.afCount >= 0 && n.afCount <= RDSEX_EON_AF_CAPACITY);
        for (int32_t a = 0; a < n.afCount; ++a) check(fmKHz(n.afKHz[a]) || lfMfKHz(n.afKHz[a]));
        check(n.mappedCount >= 0 && n.mappedCount <= RDSEX_EON_MAPPED_CAPACITY);
        for (uint32_t j = 0; j < i; ++j) check(networks[j].pi != n.pi);
    }
    uint32_t again = 99;
    check(RdsExGetOtherNetworks(nullptr, 0, &again) == 0 && again == count);
}

void checkOpenData() {
    RdsExOdaAnnouncement apps[RDSEX_ODA_CAPACITY];
    uint32_t count = 99;
    check(RdsExGetOpenDataApplications(apps, RDSEX_ODA_CAPACITY, &count) == 0);
    check(count <= RDSEX_ODA_CAPACITY);
    for (uint32_t i = 0; i < count; ++i) {
        check(apps[i].aid != 0 && apps[i].aid <= 0xFFFF);
        check(apps[i].groupCode >= 0 && apps[i].groupCode <= 31);
        check(apps[i].message <= 0xFFFF);
    }

    RdsExRtPlus r{};
    check(RdsExGetRtPlus(&r) == 0);
    check(r.announced == 0 || r.announced == 1);
    check(r.groupCode >= -1 && r.groupCode <= 31);
    if (r.announced == 0) check(r.groupCode == -1);
    checkFlag(r.running);
    checkFlag(r.toggle);
    check(r.itemCount >= 0 && r.itemCount <= RDSEX_RTPLUS_ITEM_CAPACITY);
    for (int32_t i = 0; i < r.itemCount; ++i) {
        check(r.items[i].contentType >= 1 && r.items[i].contentType <= 63);
        size_t n = 0;
        while (n < RDSEX_TEXT_UNITS && r.items[i].text[n] != 0) ++n;
        check(n < RDSEX_TEXT_UNITS);
        char16_t text[RDSEX_TEXT_UNITS];
        check(RdsExGetRtPlusItem(r.items[i].contentType, text, RDSEX_TEXT_UNITS) == 0);
    }
}

void checkQualityAndClock() {
    RdsExBlockErrorRate rate{};
    check(RdsExGetBlockErrorRate(&rate) == 0);
    int errored = 0;
    for (int i = 0; i < expected.window; ++i) errored += expected.errorsByGroup[i];
    check(rate.countedBlocks == 4 * expected.window);
    check(rate.erroredBlocks == errored);

    RdsExClockTime clock{};
    check(RdsExGetClockTime(&clock) == 0);
    check(clock.valid == 0 || clock.valid == 1);
    if (clock.valid != 0) {
        check(clock.localOffset >= -31 && clock.localOffset <= 31);
        check(clock.utcSeconds >= kFirstClock && clock.utcSeconds <= kLastClock);
        check(clock.utcSeconds % 60 == 0);
    } else {
        check(clock.utcSeconds == 0 && clock.localOffset == 0);
    }
}

void checkGetters() {
    checkText(&RdsExGetProgramServiceName, RDSEX_PS_UNITS, 8);
    checkText(&RdsExGetCompleteProgramServiceName, RDSEX_PS_UNITS, 8);
    checkText(&RdsExGetRadioText, RDSEX_TEXT_UNITS, 64);
    checkText(&RdsExGetCompleteRadioText, RDSEX_TEXT_UNITS, 64);
    checkText(&RdsExGetPtyn, RDSEX_PTYN_UNITS, 8);
    checkStation();
    checkAlternativeFrequencies();
    checkOtherNetworks();
    checkOpenData();
    checkQualityAndClock();
    const uint32_t changes = RdsExGetChangeCount();
    check(changes >= expected.changes);
    expected.changes = changes;
}

void startStation() {
    const uint32_t changes = expected.changes;
    expected = Expected{};
    expected.changes = changes;
}

void count(const RdsGroupRecord &group) {
    int errored = 0;
    for (uint32_t flag : kErrored) errored += (group.errorFlags & flag) != 0 ? 1 : 0;
    expected.errorsByGroup[expected.next] = errored;
    expected.next = (expected.next + 1) % kWindowGroups;
    if (expected.window < kWindowGroups) ++expected.window;
    if ((group.errorFlags & RDS_BLOCK_B_ERRORED) == 0) {
        ++expected.groups;
        expected.groupTypesSeen |= 1u << (group.blockB >> 11);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    tavrin::clearState();
    tavrin::clearState();
    expected = Expected{};
    checkGetters();
    bool stationPending = false;
    for (size_t at = kFirstGroupAt; at + kGroupBytes <= size; at += kGroupBytes) {
        const uint8_t extra = extraAt(data, at);
        const RdsGroupRecord group = groupAt(data, at);
        if ((extra & kRetune) != 0) {
            // Frequencies the AF codes name, so that method B lists match now and then.
            const uint32_t kHz = 87500 + 100 * (1 + (group.blockC >> 8) % 204);
            tavrin::onFrequencyChange(kHz, FM_REASON_TUNED);
            checkGetters();  // the old station stays readable until the next group
            stationPending = true;
        }
        if (stationPending) startStation();
        count(group);
        tavrin::onGroupBatch(&group, 1);
        checkGetters();
        if (stationPending && (group.errorFlags & RDS_BLOCK_B_ERRORED) != 0) {
            // The new station's first group cleared the old station, and this one added nothing.
            for (auto getter : {&RdsExGetProgramServiceName, &RdsExGetCompleteProgramServiceName,
                                &RdsExGetRadioText, &RdsExGetCompleteRadioText, &RdsExGetPtyn}) {
                char16_t text[RDSEX_TEXT_UNITS];
                getter(text, RDSEX_TEXT_UNITS, nullptr);
                check(text[0] == 0);
            }
            RdsExStation s{};
            RdsExGetStation(&s);
            check(s.pi == -1 && s.programType == -1 && s.groups == 0);
            RdsExAfList af{};
            RdsExGetAlternativeFrequencies(&af);
            check(af.count == 0 && af.method == RDSEX_AF_METHOD_NONE);
            uint32_t networks = 99, apps = 99;
            RdsExGetOtherNetworks(nullptr, 0, &networks);
            RdsExGetOpenDataApplications(nullptr, 0, &apps);
            check(networks == 0 && apps == 0);
            RdsExClockTime clock{};
            RdsExGetClockTime(&clock);
            check(clock.valid == 0);
        }
        stationPending = false;
    }
    return 0;
}
