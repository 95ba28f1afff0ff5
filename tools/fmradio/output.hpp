// Output of fmradio: the station table for people and line-delimited JSON for scripts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rds_text.hpp"
#include "station_details.hpp"

namespace fmradio {

struct ScannedStation {
    uint32_t signal = 0;
    StationSnapshot data;
};

// The scan's table, one line per station, with a heading.
std::string formatStationTable(const std::vector<ScannedStation> &stations);

// One JSON object (a single line, no line end) for a scanned station.
std::string stationJson(const ScannedStation &s);

// One JSON object for an event of listen: every field of the snapshot, under the names RDS
// tools use (pi "0x....", ps, rt, pty, tp, ta, ms, di, groups, clock_time), rt_partial,
// traffic, and the full decoder's (pty_table, pty_name, ptyn, af, af_regional, af_complete,
// country, language, call_letters, other_networks, oda, rt_plus, block_error_rate,
// clock_utc), with
// "event" naming what changed; "signal" when given. Texts are the confirmed ones, UTF-8.
std::string eventJson(const std::string &event, double seconds, const StationSnapshot &s,
                      std::optional<uint32_t> signal = std::nullopt);

// The radiotext for people: the text, marked " (partial)" when it is not complete.
std::string radioTextShown(const StationSnapshot &s);

// The text line of a listen event: "[  3.2s] ps       RADIOKAT".
std::string eventLine(const std::string &event, double seconds, const std::string &value);

// Group types seen, in order of type and version: "0A 0B 2A 4A 14A".
std::string groupsSeen(const StationSnapshot &s);

// The programme type for people, its code and its name in the table in use: "14 Serious
// Classics"; read the North American way, the RBDS name ("5 Rock"); "" before it arrived.
std::string ptyShown(const StationSnapshot &s);

// TP and TA read together; nullopt until both have arrived.
std::optional<Traffic> trafficOf(const StationSnapshot &s);

// The full decoder's data for people, "" when the station sent none of it.
// Frequencies in MHz: "90.4 96.1 102.7".
std::string frequencyList(const std::vector<uint32_t> &kHz);
// The AF list, "90.4 96.1 (incomplete)" while it has not reached its announced number;
// method B's regional variants apart: "90.4 96.1, regional 94.3 (incomplete)".
std::string afShown(const StationDetails &d);
// The open data applications: "4BD7 RadioText Plus (RT+) in 11A, CD46 RDS-TMC (ALERT-C) in
// 8A"; an application without a group of its own "(3A only)", an unknown AID by its number.
std::string openDataAppsShown(const StationDetails &d);
// "E2 CZ Czechia", "E2" for a pair that is not allocated; with ", language Czech".
std::string countryShown(const StationDetails &d);
// "title Spring, artist Vivaldi"; "announced" before the first tag.
std::string rtPlusShown(const StationDetails &d);
// "0x232F R-ZURNAL, 0x2E2F"; a network's mapped frequency for the tuned one follows it:
// "0xD318 BAYERN 3 (mapped 99.4)".
std::string otherNetworksShown(const StationDetails &d, uint32_t tunedKHz);
// "0.4% of blocks".
std::string errorRateShown(const StationDetails &d);

}  // namespace fmradio
