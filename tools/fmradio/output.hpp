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
// clock_time), rt_partial and traffic, and the full decoder's (pty_table, pty_name, ptyn,
// af, country, language, call_letters, other_networks, rt_plus, block_error_rate,
// clock_utc), with "event" naming what changed; "signal" when given.
std::string eventJson(const std::string &event, double seconds, const StationSnapshot &s,
                      std::optional<uint32_t> signal = std::nullopt);

// The radiotext for people: the text, marked " (partial)" when it is not complete.
std::string radioTextShown(const StationSnapshot &s);

// The text line of a listen event: "[  3.2s] ps       RADIOKAT".
std::string eventLine(const std::string &event, double seconds, const std::string &value);

// Group types seen, as "4A 8A 14A".
std::string groupsSeen(const StationSnapshot &s);

// The programme type for people: "14 Serious classical"; read the North American way, the
// RBDS name ("5 Rock").
std::string ptyShown(const StationSnapshot &s);

// The full decoder's data for people, "" when the station sent none of it.
// Frequencies in MHz: "90.4 96.1 102.7".
std::string frequencyList(const std::vector<uint32_t> &kHz);
// "E2 CZ Czechia", "E2" for a pair that is not allocated; with ", language Czech".
std::string countryShown(const StationDetails &d);
// "title Spring, artist Vivaldi"; "announced" before the first tag.
std::string rtPlusShown(const StationDetails &d);
// "0x232F R-ZURNAL, 0x2E2F".
std::string otherNetworksShown(const StationDetails &d);
// "0.4% of blocks".
std::string errorRateShown(const StationDetails &d);

}  // namespace fmradio
