// fmradio scan: seek through the whole band and list the stations with their RDS.
#pragma once

#include <cstdio>
#include <vector>

#include "options.hpp"
#include "output.hpp"

namespace fmradio {

// Seeks from 76.0 MHz up to 108.0 MHz; at every station waits for a complete PS. Progress
// goes to `progress` (may be null). Returns the stations in frequency order; false with
// *error when the radio fails.
bool scanBand(Radio &radio, std::FILE *progress, std::vector<ScannedStation> *found,
              std::string *error);

// The scan command: prints the table, or one JSON line per station. Returns the exit code.
int runScan(const Options &options);

}  // namespace fmradio
