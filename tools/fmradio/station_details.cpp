/*
 * Copies the decoder's current state into one StationDetails through a series of getters. Each
 * reader fills its own fields and leaves them at their defaults when its getter fails or has
 * nothing complete, so one missing item does not stop the rest. readStation has to run first,
 * because it settles whether the RDS or the RBDS tables apply. Nothing here waits: the result is
 * what the decoder holds at the time of the call.
 */
#include "station_details.hpp"

#include <tavrin_extended.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "rds_text.hpp"

namespace fmradio {
namespace {

// One bit for each of the eight characters of a PS.
constexpr uint32_t kAllPsPlaces = 0xFF;
constexpr int32_t kPtyNameLength = 16;  // the long display names
constexpr int32_t kUnknown = -1;

// The countries whose stations use RBDS: the USA, Canada and Mexico.
bool northAmerican(const std::string &iso) {
    for (std::string_view c : {"US", "CA", "MX"})
        if (iso == c) return true;
    return false;
}

// Keeps "not received" apart from "off": -1 gives no value, 0 gives false, 1 gives true.
std::optional<bool> flag(int32_t value) {
    if (value == kUnknown) return std::nullopt;
    return value != 0;
}

std::string ptyNameOf(int pty, bool rbds) {
    RdsChar name[RDSEX_PTY_NAME_UNITS] = {};
    if (RdsExGetProgramTypeName(pty, rbds ? RDSEX_PTY_TABLE_RBDS : RDSEX_PTY_TABLE_RDS,
                                kPtyNameLength, name, RDSEX_PTY_NAME_UNITS) != 0)
        return "";
    return unicodeToUtf8(name, RDSEX_PTY_NAME_UNITS);
}

// The texts: complete ones only, as the handset view's fields are.
void readTexts(StationDetails *d) {
    // Shared by the three reads below. Each test looks at complete only after its own getter has
    // returned 0, so a result left from the call before is not taken for the new one.
    RdsExTextInfo info{};
    RdsChar ps[RDSEX_PS_UNITS] = {};
    if (RdsExGetCompleteProgramServiceName(ps, RDSEX_PS_UNITS, &info) == 0 && info.complete)
        d->ps = unicodeToUtf8(ps, RDSEX_PS_UNITS);
    RdsChar rt[RDSEX_TEXT_UNITS] = {};
    if (RdsExGetCompleteRadioText(rt, RDSEX_TEXT_UNITS, &info) == 0 && info.complete)
        d->radioText = unicodeToUtf8(rt, RDSEX_TEXT_UNITS);
    RdsChar ptyn[RDSEX_PTYN_UNITS] = {};
    if (RdsExGetPtyn(ptyn, RDSEX_PTYN_UNITS, &info) == 0 && info.complete)
        d->ptyn = unicodeToUtf8(ptyn, RDSEX_PTYN_UNITS);  // all spaces: none
}

void readStation(StationDetails *d, bool rbds) {
    RdsExCountry country{};
    if (RdsExGetCountry(&country) == 0 && country.ecc != kUnknown) {
        // strnlen stops at the end of the array, so a name that fills it without a terminator is
        // still read within bounds.
        d->country = Country{static_cast<uint8_t>(country.ecc),
                             std::string(country.iso, strnlen(country.iso, sizeof country.iso)),
                             std::string(country.name, strnlen(country.name, sizeof country.name))};
    }
    RdsExLanguage language{};
    if (RdsExGetLanguage(&language) == 0)
        d->language = std::string(language.name, strnlen(language.name, sizeof language.name));
    // The decoder cannot tell an RBDS PI from a European one: the country or the user says.
    d->rbds = rbds || (d->country && northAmerican(d->country->iso));
    if (d->rbds) {
        char letters[RDSEX_CALL_LETTERS_SIZE] = {};
        if (RdsExGetCallLetters(letters, sizeof letters) == 0)
            d->callLetters = std::string(letters, strnlen(letters, sizeof letters));
    }
}

void readAlternativeFrequencies(StationDetails *d) {
    RdsExAfList list{};
    // An incomplete list is left out whole, so afKHz is either empty or a full list up to the
    // capacity.
    if (RdsExGetAlternativeFrequencies(&list) != 0 || !list.complete) return;
    // A negative count cast to size_t would become huge, and the limit below would then copy the
    // whole array; -1 becomes 0 entries instead.
    const auto count = static_cast<size_t>(list.count < 0 ? 0 : list.count);
    d->afKHz.assign(list.kHz, list.kHz + std::min<size_t>(count, RDSEX_AF_CAPACITY));
    if (list.method == RDSEX_AF_METHOD_A) d->afMethod = 'A';
    if (list.method == RDSEX_AF_METHOD_B) d->afMethod = 'B';
}

void readOtherNetworks(StationDetails *d) {
    RdsExOtherNetwork networks[RDSEX_EON_CAPACITY] = {};
    uint32_t count = 0;
    if (RdsExGetOtherNetworks(networks, RDSEX_EON_CAPACITY, &count) != 0) return;
    // Both bounds matter: count ends the valid entries, the capacity keeps the index inside the
    // array.
    for (uint32_t i = 0; i < count && i < RDSEX_EON_CAPACITY; ++i) {
        const RdsExOtherNetwork &n = networks[i];
        OtherNetwork on;
        on.pi = static_cast<uint32_t>(n.pi) & 0xFFFFu;
        // A mask of 0x7F, with one place still to come, leaves ps empty rather than showing a name
        // with a gap.
        if ((n.psReceived & kAllPsPlaces) == kAllPsPlaces)
            on.ps = unicodeToUtf8(n.ps, RDSEX_PS_UNITS);
        if (n.programType != kUnknown) on.pty = n.programType;
        on.tp = flag(n.tp);
        on.ta = flag(n.ta);
        const auto afs = static_cast<size_t>(n.afCount < 0 ? 0 : n.afCount);
        on.afKHz.assign(n.afKHz, n.afKHz + std::min<size_t>(afs, RDSEX_EON_AF_CAPACITY));
        d->otherNetworks.push_back(std::move(on));
    }
}

void readRtPlus(StationDetails *d) {
    RdsExRtPlus rtPlus{};
    // Leaves rtPlus without a value, which differs from an announced RadioText Plus whose title
    // and artist are empty.
    if (RdsExGetRtPlus(&rtPlus) != 0 || !rtPlus.announced) return;
    RtPlus r;
    r.running = flag(rtPlus.running);
    const auto count = static_cast<size_t>(rtPlus.itemCount < 0 ? 0 : rtPlus.itemCount);
    // Items of other content types are passed over. If two items have the same type, the later one
    // replaces the earlier.
    for (size_t i = 0; i < count && i < RDSEX_RTPLUS_ITEM_CAPACITY; ++i) {
        const RdsExRtPlusItem &item = rtPlus.items[i];
        if (item.contentType == RDSEX_RTPLUS_ITEM_TITLE)
            r.title = unicodeToUtf8(item.text, RDSEX_TEXT_UNITS);
        if (item.contentType == RDSEX_RTPLUS_ITEM_ARTIST)
            r.artist = unicodeToUtf8(item.text, RDSEX_TEXT_UNITS);
    }
    d->rtPlus = std::move(r);
}

void readQualityAndClock(StationDetails *d) {
    RdsExBlockErrorRate rate{};
    // Without counted blocks the rate stays unset, which also avoids dividing by zero. 5 errored
    // blocks of 200 give 0.025.
    if (RdsExGetBlockErrorRate(&rate) == 0 && rate.countedBlocks > 0)
        d->blockErrorRate =
            static_cast<double>(rate.erroredBlocks) / static_cast<double>(rate.countedBlocks);
    RdsExClockTime clock{};
    if (RdsExGetClockTime(&clock) == 0 && clock.valid) {
        d->clockUtc = formatUtc(clock.utcSeconds);
        d->clockOffset = formatOffset(clock.localOffset);
    }
}

}  // namespace

StationDetails readStationDetails(bool rbds, int pty) {
    StationDetails d;
    readStation(&d, rbds);
    // Takes d.rbds, not the parameter, so that a station recognised by its country gets its name
    // from the RBDS table too.
    d.ptyName = ptyNameOf(pty, d.rbds);
    readTexts(&d);
    readAlternativeFrequencies(&d);
    readOtherNetworks(&d);
    readRtPlus(&d);
    readQualityAndClock(&d);
    return d;
}

}  // namespace fmradio
