// Both views of the decoder read through their exports only, and the pump's hooks to feed
// them: what the cross-view and capture tests and the tune benchmark compare.
#pragma once

#include <selvor.h>
#include <tavrin.h>
#include <tavrin_extended.h>

#include <array>
#include <cstdint>
#include <optional>
#include <rds_charset.hpp>
#include <string>

#include "rds_groups.hpp"
#include "station_events.hpp"

// Resets both views to their load-time state (the decoder's own reset, stable across its
// layouts; declared here so that the tests depend on no header of the decoder's internals).
namespace tavrin {
void clearState();
}

namespace rdstest::views {

inline void feed(const Group &g, uint32_t errorFlags = 0) {
    const RdsGroupRecord record{sizeof(RdsGroupRecord), g[0], g[1], g[2], g[3], errorFlags};
    tavrin::onGroupBatch(&record, 1);
}

// A new station from a cleared decoder: its first group clears whatever either view held.
inline void tuneFresh(uint32_t kHz) {
    tavrin::clearState();
    tavrin::onFrequencyChange(kHz, FM_REASON_TUNED);
}

inline std::u16string handsetName() {
    char16_t buffer[RDS_PS_UNITS] = {};
    RdsGetPSname(buffer);
    return buffer;
}

inline std::u16string handsetText() {
    char16_t buffer[RDS_TEXT_UNITS] = {};
    RdsGetTxt(buffer);
    return buffer;
}

inline std::u16string fullName() {
    char16_t buffer[RDSEX_PS_UNITS] = {};
    RdsExGetCompleteProgramServiceName(buffer, RDSEX_PS_UNITS, nullptr);
    return buffer;
}

inline std::u16string fullText() {
    char16_t buffer[RDSEX_TEXT_UNITS] = {};
    RdsExGetCompleteRadioText(buffer, RDSEX_TEXT_UNITS, nullptr);
    return buffer;
}

inline std::u16string fullPtyn() {
    char16_t buffer[RDSEX_PTYN_UNITS] = {};
    RdsExGetPtyn(buffer, RDSEX_PTYN_UNITS, nullptr);
    return buffer;
}

// RDS bytes (the handset's units, each a byte widened) as the full view shows them.
inline std::u16string unicodeOf(const std::string &bytes) {
    char16_t out[RDSEX_TEXT_UNITS + 1] = {};
    tavrin::rds::decodeText(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), out,
                            RDSEX_TEXT_UNITS + 1);
    return out;
}

inline std::u16string unicodeOf(const std::u16string &handsetUnits) {
    std::string bytes;
    for (const char16_t c : handsetUnits) bytes += static_cast<char>(c & 0xFF);
    return unicodeOf(bytes);
}

inline std::u16string withoutTrailingSpaces(std::u16string text) {
    while (!text.empty() && text.back() == u' ') text.pop_back();
    return text;
}

// PTY, TP, TA, M/S as the handset reads them (0 until known).
inline std::array<int32_t, 4> handsetFlags() {
    int32_t traffic = 0, pty = 0, ms = 0;
    RdsGetPI(nullptr, nullptr, nullptr, &traffic, &pty, &ms);
    return {pty, traffic >> 1, traffic & 1, ms};
}

// The same from the full view, its "unknown" (-1) read as the handset's 0.
inline std::array<int32_t, 4> fullFlags() {
    RdsExStation s{};
    RdsExGetStation(&s);
    auto known = [](int32_t v) { return v < 0 ? 0 : v; };
    return {known(s.programType), known(s.tp), known(s.ta), known(s.musicSpeech)};
}

struct LocalDate {
    int32_t offset, hour, minute, year, month, day;
    auto operator<=>(const LocalDate &) const = default;
};

inline LocalDate handsetDate() {
    LocalDate d{};
    RdsGetDate(&d.offset, &d.hour, &d.minute, &d.year, &d.month, &d.day, nullptr, nullptr, nullptr);
    return d;
}

// The local date and time that a UTC clock with its offset stands for (proleptic Gregorian).
inline LocalDate localDateOf(int64_t utcSeconds, int32_t offset) {
    const int64_t local = utcSeconds + offset * 1800;
    int64_t days = local / 86400, seconds = local % 86400;
    if (seconds < 0) seconds += 86400, --days;
    days += 719468;  // from 1970-01-01 to 0000-03-01
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int32_t day = static_cast<int32_t>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int32_t month = static_cast<int32_t>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const int32_t year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {offset,
            static_cast<int32_t>(seconds / 3600),
            static_cast<int32_t>(seconds % 3600 / 60),
            year,
            month,
            day};
}

inline std::optional<RdsExClockTime> fullClock() {
    RdsExClockTime clock{};
    RdsExGetClockTime(&clock);
    if (clock.valid == 0) return std::nullopt;
    return clock;
}

}  // namespace rdstest::views
