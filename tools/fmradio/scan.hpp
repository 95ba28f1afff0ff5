// fmradio scan: seek through the bands the receiver has and list the stations with their RDS.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "options.hpp"
#include "output.hpp"
#include "radio.hpp"

namespace fmradio {

// How long the scan stays on a station for its RDS: for the first whole PS, then for a whole
// radiotext (a station that sends none costs the second wait in full). A station without
// RDS is left after a few group times without a block (Radio::waitForPs).
struct ScanWaits {
    std::chrono::milliseconds ps{8000};
    std::chrono::milliseconds radioText{10000};
};

// What the tuned station shows: its signal, and its RDS once the PS is complete and the
// radiotext complete or the waits over (then the radiotext is marked partial).
ScannedStation visitStation(Radio &radio, const ScanWaits &waits = {});

// Where the scan starts: the bottom of the combined band, or of band 0 on a receiver that
// refuses 76.0 MHz (one that covers 87.5 to 108 MHz only).
inline constexpr uint32_t kScanBottomKHz = 76000;
inline constexpr uint32_t kBand0BottomKHz = 87500;

// Seeks from the lowest frequency the receiver takes up to 108.0 MHz and visits every
// station. `onStart` (may be empty) is told the bottom frequency once it is tuned;
// `onStation` (may be empty) gets each station as soon as it has been visited. Returns the
// stations in frequency order; false with *error when the radio fails (a tune or seek
// refused, failed or not ended). An interrupt (Ctrl-C) ends it early with true and
// *interrupted set.
struct ScanEvents {
    std::function<void(uint32_t bottomKHz)> onStart;
    std::function<void(const ScannedStation &)> onStation;
};
bool scanBand(Radio &radio, const ScanEvents &events, std::vector<ScannedStation> *found,
              std::string *error, bool *interrupted = nullptr, const ScanWaits &waits = {});

// The summary line under the table: "10 stations", "1 station".
std::string stationCount(size_t n);

// The scan command: prints the table, or one JSON line per station, station by station.
// Returns the exit code.
int runScan(const Options &options);

}  // namespace fmradio
