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

// How long the scan stays on a station for its RDS: for the first whole PS (a station without
// RDS is left after a few group times, Radio::waitForPs), then for a whole radiotext. The
// defaults wait for the whole text (--whole-rt); the scan's own, scanWaits(), only a grace.
struct ScanWaits {
    std::chrono::milliseconds ps{8000};
    std::chrono::milliseconds radioText{10000};
};

// The scan's grace after a station's name: kGraceGroups group times at the RDS speed, at
// least kGraceFloorMs (a stack hands its RDS over in chunks some tens of milliseconds apart,
// so a shorter grace would bring nothing at a high speed). At the real rate 4 groups are
// 0.35 s: a scan costs little more than its seeks and the stations' first names.
inline constexpr double kGraceGroups = 4.0;
inline constexpr double kGraceFloorMs = 300.0;
ScanWaits scanWaits(double rdsSpeed, bool wholeRadioText);

// What the tuned station shows: its signal, and its RDS once the PS is complete and the
// radiotext complete or the waits over (then the radiotext is marked partial). onNamed (may
// be empty) is called once the name is confirmed, before the wait for the radiotext.
ScannedStation visitStation(Radio &radio, const ScanWaits &waits = {},
                            const std::function<void(const StationSnapshot &)> &onNamed = {});

// Seeks from the lowest frequency the receiver takes (Radio::tuneBottom) up to 108.0 MHz and
// visits every station. `onStart` (may be empty) is told the bottom frequency once it is
// tuned; `onNamed` (may be empty) gets a station as soon as its name is confirmed, before the
// wait for its radiotext; `onStation` (may be empty) gets each station as soon as it has been
// visited. Returns the
// stations in frequency order; false with *error when the radio fails (a tune or seek
// refused, failed or not ended). An interrupt (Ctrl-C) ends it early with true and
// *interrupted set.
struct ScanEvents {
    std::function<void(uint32_t bottomKHz)> onStart;
    std::function<void(const StationSnapshot &)> onNamed;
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
