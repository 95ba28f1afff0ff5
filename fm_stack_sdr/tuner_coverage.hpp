// What a dongle's tuner reaches by retuning: the whole FM broadcast band (the R820T and its
// kin tune from about 24 MHz to 1.7 GHz).
#pragma once

#include "iq_source.hpp"

namespace fmsdr {

inline constexpr Coverage kTunerCoverage{76000, 108000};
// A dongle's sample rate: wide enough for a station and its RDS, low enough for any USB port.
inline constexpr uint32_t kTunerRateHz = 1024000;
// A dongle's own DC spike lies at its centre: the tuner sits this far above the station.
inline constexpr uint32_t kTunerOffsetHz = 250000;

}  // namespace fmsdr
