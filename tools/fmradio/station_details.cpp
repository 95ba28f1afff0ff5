/*
 * Builds a StationSnapshot from the decoder's current view of the tuned station. readStation comes
 * first and decides whether there is anything to show; readCountry then settles whether RBDS
 * applies, which the programme type name depends on. The remaining readers fill separate fields. A
 * query returns 0 on success, and where one fails its fields stay unset, so missing data is not
 * mistaken for a zero or a "no".
 */
#include "station_details.hpp"

#include <tavrin_extended.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "rds_text.hpp"

namespace fmradio {
namespace {

// One bit for each of the eight characters of a PS name; all must be set before the name is shown.
constexpr uint32_t kAllPsPlaces = 0xFF;
constexpr int32_t kPtyNameLength = 16;  // the long display names
// Has to be tested before a value is masked or cast: -1 & 0xFFFF would pass for the PI 0xFFFF.
constexpr int32_t kUnknown = -1;
constexpr int kDiBits = 4;

// The countries whose stations use RBDS: the USA, Canada and Mexico.
bool northAmerican(const std::string &iso) {
    for (std::string_view c : {"US", "CA", "MX"})
        if (iso == c) return true;
    return false;
}

// Keeps three states apart: not received, off and on.
std::optional<bool> flag(int32_t value) {
    if (value == kUnknown) return std::nullopt;
    return value != 0;
}

// Limits a reported count to the array it describes, whose size N is deduced: for 25 entries, -1
// gives 0 and 40 gives 25. Pass the array itself, since a pointer would not compile.
template <typename T, size_t N>
size_t countOf(int32_t count, const T (&)[N]) {
    return std::min<size_t>(static_cast<size_t>(count < 0 ? 0 : count), N);
}

// The same number can have different names in the two tables, so rbds must be settled before the
// call. A failed lookup gives "".
std::string ptyNameOf(int pty, bool rbds) {
    RdsChar name[RDSEX_PTY_NAME_UNITS] = {};
    if (RdsExGetProgramTypeName(pty, rbds ? RDSEX_PTY_TABLE_RBDS : RDSEX_PTY_TABLE_RDS,
                                kPtyNameLength, name, RDSEX_PTY_NAME_UNITS) != 0)
        return "";
    return unicodeToUtf8(name, RDSEX_PTY_NAME_UNITS);
}

// The name and the text: the confirmed ones, through the RDS character table. Until a text
// is confirmed, the one being received stands in, marked partial.
void readTexts(StationSnapshot *s) {
    // One info serves all the queries below, so its complete flag is read only right after a call
    // that succeeded.
    RdsExTextInfo info{};
    RdsChar ps[RDSEX_PS_UNITS] = {};
    if (RdsExGetCompleteProgramServiceName(ps, RDSEX_PS_UNITS, &info) == 0 && info.complete)
        s->ps = unicodeToUtf8(ps, RDSEX_PS_UNITS);
    RdsChar rt[RDSEX_TEXT_UNITS] = {};
    if (RdsExGetCompleteRadioText(rt, RDSEX_TEXT_UNITS, &info) == 0 && info.complete)
        s->radioText = unicodeToUtf8(rt, RDSEX_TEXT_UNITS);
    // This also runs when the confirmed text was nothing but spaces, since unicodeToUtf8 makes
    // that empty. The partial mark is set only if there is some text to show.
    if (s->radioText.empty() && RdsExGetRadioText(rt, RDSEX_TEXT_UNITS, &info) == 0) {
        s->radioText = unicodeToUtf8(rt, RDSEX_TEXT_UNITS);
        s->radioTextPartial = !s->radioText.empty();
    }
    RdsChar ptyn[RDSEX_PTYN_UNITS] = {};
    if (RdsExGetPtyn(ptyn, RDSEX_PTYN_UNITS, &info) == 0 && info.complete)
        s->details.ptyn = unicodeToUtf8(ptyn, RDSEX_PTYN_UNITS);  // all spaces: none
}

// PI, flags and group types; false when the station has sent nothing yet.
bool readStation(StationSnapshot *s) {
    RdsExStation st{};
    if (RdsExGetStation(&st) != 0) return false;
    // Groups without a PI still count as a station with RDS; its PI is then given as 0.
    if (st.pi == kUnknown && st.groups == 0) return false;
    s->pi = st.pi == kUnknown ? 0 : static_cast<uint32_t>(st.pi) & 0xFFFFu;
    if (st.programType != kUnknown) s->pty = st.programType;
    s->tp = flag(st.tp);
    s->ta = flag(st.ta);
    s->music = flag(st.musicSpeech);
    // Bit 0 goes to di[0] and so on: a decoderInfo of 5 gives 1, 0, 1, 0. While it is unknown, di
    // is left as it was.
    if (st.decoderInfo != kUnknown)
        for (int bit = 0; bit < kDiBits; ++bit) s->di[bit] = (st.decoderInfo >> bit) & 1;
    s->groupTypes = st.groupTypesSeen;
    s->groupsDecoded = st.groups;
    return true;
}

void readCountry(StationDetails *d, bool rbds) {
    RdsExCountry country{};
    if (RdsExGetCountry(&country) == 0 && country.ecc != kUnknown) {
        // The names sit in arrays of fixed size; strnlen stops at the end of the array even if no
        // zero is found there.
        d->country = Country{static_cast<uint8_t>(country.ecc),
                             std::string(country.iso, strnlen(country.iso, sizeof country.iso)),
                             std::string(country.name, strnlen(country.name, sizeof country.name))};
    }
    RdsExLanguage language{};
    if (RdsExGetLanguage(&language) == 0)
        d->language = std::string(language.name, strnlen(language.name, sizeof language.name));
    // The decoder cannot tell an RBDS PI from a European one: the country or the user says.
    d->rbds = rbds || (d->country && northAmerican(d->country->iso));
    // Call letters are worked out from the PI by the RBDS rules, so for other stations they would
    // be meaningless.
    if (d->rbds) {
        char letters[RDSEX_CALL_LETTERS_SIZE] = {};
        if (RdsExGetCallLetters(letters, sizeof letters) == 0)
            d->callLetters = std::string(letters, strnlen(letters, sizeof letters));
    }
}

// The complete list, or while none has completed the longest one collected: shown as such.
void readAlternativeFrequencies(StationDetails *d) {
    RdsExAfList list{};
    if (RdsExGetAlternativeFrequencies(&list) != 0) return;
    const size_t count = countOf(list.count, list.kHz);
    d->afKHz.assign(list.kHz, list.kHz + count);
    // The regional flags are read only for method B; those frequencies stay in afKHz too, so the
    // second list is a subset of the first.
    if (list.method == RDSEX_AF_METHOD_B)
        for (size_t i = 0; i < count; ++i)
            if ((list.flags[i] & RDSEX_AF_REGIONAL) != 0) d->afRegionalKHz.push_back(list.kHz[i]);
    d->afComplete = list.complete != 0 && !d->afKHz.empty();
    // With no frequencies the method stays unset, even if the decoder names one.
    if (d->afKHz.empty()) return;
    if (list.method == RDSEX_AF_METHOD_A) d->afMethod = 'A';
    if (list.method == RDSEX_AF_METHOD_B) d->afMethod = 'B';
}

void readOtherNetworks(StationDetails *d) {
    RdsExOtherNetwork networks[RDSEX_EON_CAPACITY] = {};
    uint32_t count = 0;
    if (RdsExGetOtherNetworks(networks, RDSEX_EON_CAPACITY, &count) != 0) return;
    // The count is held to the capacity as well, so the loop cannot run past the array whatever
    // number comes back.
    for (uint32_t i = 0; i < count && i < RDSEX_EON_CAPACITY; ++i) {
        const RdsExOtherNetwork &n = networks[i];
        OtherNetwork on;
        on.pi = static_cast<uint32_t>(n.pi) & 0xFFFFu;
        // A name with gaps is left out, not shown in part: psReceived 0x7F still lacks one
        // character.
        if ((n.psReceived & kAllPsPlaces) == kAllPsPlaces)
            on.ps = unicodeToUtf8(n.ps, RDSEX_PS_UNITS);
        if (n.programType != kUnknown) on.pty = n.programType;
        on.tp = flag(n.tp);
        on.ta = flag(n.ta);
        on.afKHz.assign(n.afKHz, n.afKHz + countOf(n.afCount, n.afKHz));
        for (size_t m = 0; m < countOf(n.mappedCount, n.mapped); ++m)
            on.mapped.push_back({n.mapped[m].tunedKHz, n.mapped[m].otherKHz});
        d->otherNetworks.push_back(std::move(on));
    }
}

void readOpenDataApps(StationDetails *d) {
    RdsExOdaAnnouncement apps[RDSEX_ODA_CAPACITY] = {};
    uint32_t count = 0;
    if (RdsExGetOpenDataApplications(apps, RDSEX_ODA_CAPACITY, &count) != 0) return;
    for (uint32_t i = 0; i < count && i < RDSEX_ODA_CAPACITY; ++i) {
        OpenDataApp app;
        app.aid = static_cast<uint16_t>(apps[i].aid);
        // The decoder's fault code becomes -2 here, RDSEX_ODA_NO_GROUP leaves the field at its
        // default, and any other value is passed on as it is.
        if (apps[i].groupCode == RDSEX_ODA_GROUP_FAULT) {
            app.groupCode = -2;
        } else if (apps[i].groupCode != RDSEX_ODA_NO_GROUP) {
            app.groupCode = apps[i].groupCode;
        }
        app.name = openDataAppName(app.aid);
        d->openDataApps.push_back(std::move(app));
    }
}

void readRtPlus(StationDetails *d) {
    RdsExRtPlus rtPlus{};
    // Leaving here keeps rtPlus unset, meaning that RT+ is not announced. If it is set but title
    // and artist are empty, RT+ is announced and has given neither yet.
    if (RdsExGetRtPlus(&rtPlus) != 0 || !rtPlus.announced) return;
    RtPlus r;
    r.running = flag(rtPlus.running);
    // If two items have the same content type, the later one replaces the earlier.
    for (size_t i = 0; i < countOf(rtPlus.itemCount, rtPlus.items); ++i) {
        const RdsExRtPlusItem &item = rtPlus.items[i];
        if (item.contentType == RDSEX_RTPLUS_ITEM_TITLE)
            r.title = unicodeToUtf8(item.text, RDSEX_TEXT_UNITS);
        if (item.contentType == RDSEX_RTPLUS_ITEM_ARTIST)
            r.artist = unicodeToUtf8(item.text, RDSEX_TEXT_UNITS);
    }
    d->rtPlus = std::move(r);
}

void readQualityAndClock(StationSnapshot *s) {
    StationDetails &d = s->details;
    RdsExBlockErrorRate rate{};
    // Without counted blocks the rate stays unset, which avoids a division by zero and does not
    // pass for perfect reception. 5 errors in 200 blocks give 0.025.
    if (RdsExGetBlockErrorRate(&rate) == 0 && rate.countedBlocks > 0)
        d.blockErrorRate =
            static_cast<double>(rate.erroredBlocks) / static_cast<double>(rate.countedBlocks);
    RdsExClockTime clock{};
    if (RdsExGetClockTime(&clock) == 0 && clock.valid) {
        d.clockUtc = formatUtc(clock.utcSeconds);
        // The offset is used in half hours here and in formatLocalTime, so 4 means "+02:00" in
        // both.
        d.clockOffset = formatOffset(clock.localOffset);
        s->hasClock = true;
        s->clockTime = formatLocalTime(clock.utcSeconds, clock.localOffset);
    }
}

}  // namespace

// Returns "" for an AID that is not in the table; the OpenDataApp still carries the number.
std::string openDataAppName(uint16_t aid) {
    // The applications stations are heard sending, with their AIDs as registered (the RDS
    // Forum's list of open data applications; 0x4BD7 and 0x4BD8 as RT+ gives them).
    struct Known {
        uint16_t aid;
        const char *name;
    };
    static constexpr Known kKnown[] = {
        {0x0093, "DAB cross-referencing"},
        {0x0D45, "RDS-TMC (ALERT-C, test)"},
        {0x4AA1, "RASANT (differential GPS)"},
        {0x4BD7, "RadioText Plus (RT+)"},
        {0x4BD8, "RT+ for enhanced RadioText"},
        {0x6552, "Enhanced RadioText (eRT)"},
        {0xC3B0, "iTunes Tagging"},
        {0xC737, "Utility Message Channel (UMC)"},
        {0xCD46, "RDS-TMC (ALERT-C)"},
        {0xCD47, "RDS-TMC (ALERT-C)"},
        {0xE911, "EAS open protocol"},
    };
    for (const Known &k : kKnown)
        if (k.aid == aid) return k.name;
    return "";
}

// fresh tells whether the decoder's view already belongs to this frequency. If it does not, or no
// group has come yet, the snapshot holds the frequency and no RDS data.
StationSnapshot readStationSnapshot(uint32_t frequencyKHz, bool fresh, bool rbds) {
    StationSnapshot s;
    s.frequencyKHz = frequencyKHz;
    // Until the new station's first group the view still holds the one tuned before.
    if (!fresh || !readStation(&s)) return s;
    s.hasRds = true;
    readCountry(&s.details, rbds);
    // Must follow readCountry, which may turn rbds on from the country even when the caller passed
    // false.
    if (s.pty) s.details.ptyName = ptyNameOf(*s.pty, s.details.rbds);
    readTexts(&s);
    readAlternativeFrequencies(&s.details);
    readOtherNetworks(&s.details);
    readOpenDataApps(&s.details);
    readRtPlus(&s.details);
    readQualityAndClock(&s);
    return s;
}

}  // namespace fmradio
