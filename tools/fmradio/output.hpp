// Output of fmradio: the station table for people and line-delimited JSON for scripts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "radio.hpp"

namespace fmradio {

struct ScannedStation {
    uint32_t signal = 0;
    StationSnapshot data;
};

// The scan's table, one line per station, with a heading.
std::string formatStationTable(const std::vector<ScannedStation> &stations);

// One JSON object (a single line, no line end) for a scanned station.
std::string stationJson(const ScannedStation &s);

// One JSON object for an event of listen: every field of the snapshot that is known, under
// the names RDS tools use (pi "0x....", ps, rt, pty, prog_type, tp, ta, ms, di,
// clock_time) and rt_partial and traffic, with "event" naming what changed; "signal" when
// given.
std::string eventJson(const std::string &event, double seconds, const StationSnapshot &s,
                      std::optional<uint32_t> signal = std::nullopt);

// The radiotext for people: the text, marked " (partial)" when it is not complete.
std::string radioTextShown(const StationSnapshot &s);

// The text line of a listen event: "[  3.2s] ps       RADIOKAT".
std::string eventLine(const std::string &event, double seconds, const std::string &value);

// Group types seen, as "4A 8A 14A".
std::string groupsSeen(const StationSnapshot &s);

}  // namespace fmradio
