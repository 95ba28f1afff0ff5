// What a station really sent, derived from its whole clean reception: the yardstick that the
// decoder's published values are held to, in the capture tests and in the tune benchmark.
//
// A value counts as sent when the log holds a stretch in which every segment of it arrived at
// least twice, always with the same characters and with nothing else at those addresses in
// between. A radiotext may have a segment that arrived once (its other arrivals lost) where
// two thirds of its segments arrived twice and that segment did not open the stretch: a
// corrupted block opens the stretch it starts, and the rest of that stretch arrives once. A block
// that passed the receiver's checks with wrong characters, a name changed in mid-cycle (half old,
// half new) or a text changed without its A/B flag never hold that long.
#pragma once

#include <capture_facts.hpp>
#include <cstdint>
#include <filesystem>
#include <group_log.hpp>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rdstest {

// A text as the handset compares it: up to the end mark 0x0D, without trailing spaces (a
// station pads its text with spaces or not; the padding is no part of what it says).
inline std::string normalizedText(std::string bytes) {
    if (const size_t end = bytes.find('\r'); end != std::string::npos) bytes.resize(end);
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
    return bytes;
}

// A clock time as UTC seconds since 1970 and the local offset in signed half hours.
using ClockValue = std::pair<int64_t, int32_t>;

// The clock time of a 4A group's blocks B to D when plausible: hour 0..23, minute 0..59, offset
// within +-15.5 h (all a 5-bit offset can say), MJD 1900-03-01 .. 2100-02-28.
inline bool plausibleClock(uint16_t b, uint16_t c, uint16_t d, ClockValue *clock) {
    const int32_t mjd = (b & 3) << 15 | c >> 1;
    const int hour = (c & 1) << 4 | d >> 12;
    const int minute = (d >> 6) & 0x3F;
    const int32_t offset = ((d >> 5) & 1 ? -1 : 1) * (d & 0x1F);
    if (hour > 23 || minute > 59 || mjd < 15079 || mjd > 88127) return false;
    *clock = {(static_cast<int64_t>(mjd) - 40587) * 86400 + hour * 3600 + minute * 60, offset};
    return true;
}

// Collects the values whose segments all arrived twice within one stretch of agreement.
class StableValues {
  public:
    // segments: how many a value has (PS 4, PTYN 2), or 0 for a radiotext, which ends at the
    // segment holding 0x0D or else at the highest segment of the stretch.
    explicit StableValues(int segments) : segments_(segments) {}

    // One segment arrived; key separates values that never mix (A/B flag, group version).
    void arrive(int key, int segment, const std::string &chars) {
        const auto held = stretch_.find(segment);
        if (key != key_ || (held != stretch_.end() && held->second.first != chars)) {
            close();
            key_ = key;
        }
        if (stretch_.empty()) opening_ = segment;
        auto &[heldChars, count] = stretch_[segment];
        heldChars = chars;
        ++count;
    }

    const std::set<std::string> &values() {
        close();
        return values_;
    }

  private:
    void close() {
        if (stretch_.empty()) return;
        int last = segments_ - 1;
        if (segments_ == 0) {
            last = stretch_.rbegin()->first;
            for (const auto &[segment, held] : stretch_)
                if (held.first.find('\r') != std::string::npos) {
                    last = segment;
                    break;
                }
        }
        std::string value;
        bool whole = true;
        int twice = 0;
        for (int s = 0; s <= last && whole; ++s) {
            const auto held = stretch_.find(s);
            whole = held != stretch_.end() &&
                    (held->second.second >= 2 || (segments_ == 0 && s != opening_));
            if (!whole) break;
            twice += held->second.second >= 2;
            value += held->second.first;
        }
        whole = whole && 3 * twice >= 2 * (last + 1);
        if (whole) values_.insert(segments_ == 0 ? normalizedText(value) : value);
        stretch_.clear();
    }

    int segments_;
    int key_ = -1;
    int opening_ = -1;  // the segment whose arrival opened the stretch
    std::map<int, std::pair<std::string, int>> stretch_;  // segment -> characters, arrivals
    std::set<std::string> values_;
};

struct StationTruth {
    uint16_t pi = 0;
    std::set<std::string> names;  // eight RDS bytes each
    std::set<std::string> texts;  // normalizedText
    std::set<std::string> ptyns;  // eight RDS bytes each
    std::set<ClockValue> clocks;
    std::set<std::string> derivedNames;  // the names the log alone shows (before the listed)
};

inline std::string bytesOf(uint16_t block) {
    return {static_cast<char>(block >> 8), static_cast<char>(block & 0xFF)};
}

inline std::string bytesOf(const std::u16string &text) {
    std::string out;
    for (const char16_t c : text) out += static_cast<char>(c & 0xFF);
    return out;
}

// The truth of a station from its clean log. The names a listener recorded for the station
// (captures::stationNames) are sent names too: a scrolling PS can show a word for a single
// cycle, too short for the log to prove it.
inline StationTruth deriveTruth(const rdslog::GroupLog &log, const std::filesystem::path &file) {
    StationTruth truth;
    if (const captures::StationFacts *facts = captures::factsFor(file)) truth.pi = facts->pi;
    StableValues names(4), texts(0), ptyns(2);
    for (const rdslog::LoggedGroup &g : log.groups) {
        if (!g.complete() || g.blocks[0] != truth.pi) continue;
        const uint16_t b = g.blocks[1], c = g.blocks[2], d = g.blocks[3];
        const int type = b >> 12, versionB = (b >> 11) & 1;
        if (versionB && c != truth.pi) continue;  // a version B group whose C' is not the PI
        if (type == 0) names.arrive(0, b & 3, bytesOf(d));
        if (type == 2 && !versionB) texts.arrive((b >> 4) & 1, b & 0xF, bytesOf(c) + bytesOf(d));
        if (type == 2 && versionB) texts.arrive(2 + ((b >> 4) & 1), b & 0xF, bytesOf(d));
        if (type == 10 && !versionB) ptyns.arrive((b >> 4) & 1, b & 1, bytesOf(c) + bytesOf(d));
        ClockValue clock;
        if (type == 4 && !versionB && plausibleClock(b, c, d, &clock)) truth.clocks.insert(clock);
    }
    truth.derivedNames = names.values();
    truth.names = truth.derivedNames;
    for (const std::u16string &listed : captures::stationNames(file))
        truth.names.insert(bytesOf(listed));
    truth.texts = texts.values();
    for (const std::u16string &listed : captures::stationTexts(file))
        truth.texts.insert(bytesOf(listed));
    truth.ptyns = ptyns.values();
    return truth;
}

}  // namespace rdstest
