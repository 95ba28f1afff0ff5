// fmradio scan: seek through the whole band and list the stations with their RDS.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "options.hpp"
#include "output.hpp"
#include "radio.hpp"

namespace fmradio {

// How long the scan stays on a station for its RDS: for the first whole PS, then for a whole
// radiotext (a station that sends none costs the second wait in full).
struct ScanWaits {
    std::chrono::milliseconds ps{8000};
    std::chrono::milliseconds radioText{10000};
};

// What the tuned station shows: its signal, and its RDS once the PS is complete and the
// radiotext complete or the waits over (then the radiotext is marked partial).
ScannedStation visitStation(Radio &radio, const ScanWaits &waits = {});

// Seeks from 76.0 MHz up to 108.0 MHz and visits every station. Progress goes to `progress`
// (may be null). Returns the stations in frequency order; false with *error when the radio
// fails (a seek refused or not ended).
bool scanBand(Radio &radio, std::FILE *progress, std::vector<ScannedStation> *found,
              std::string *error, const ScanWaits &waits = {});

// The summary line under the table: "10 stations", "1 station".
std::string stationCount(size_t n);

// The scan command: prints the table, or one JSON line per station. Returns the exit code.
int runScan(const Options &options);

}  // namespace fmradio
