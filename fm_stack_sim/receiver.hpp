// The receiver model: bands, the stations it can hear, signal strength, and where a seek
// ends. Plain data and arithmetic; the stack session adds time and threads.
#pragma once

#include <cstdint>
#include <optional>

#include "stack_stream.hpp"
#include "station.hpp"

namespace fmsim {

using fmstack::BandLimits;

// Limits of stack band 0 or 1 (any other value counts as 0, the wide band).
BandLimits bandLimits(uint32_t band);

struct SeekOutcome {
    uint32_t frequencyKHz;  // the station found, or the band edge
    uint8_t status;         // FMS_SEEK_SUCCESSED or FMS_SEEK_REACHED_BAND_LIMIT
    uint32_t steps;         // 100 kHz steps taken
};

class ReceiverModel {
  public:
    explicit ReceiverModel(StationList stations) : stations_(std::move(stations)) {}

    const StationList &stations() const { return stations_; }
    // The station heard on a frequency, if any.
    const Station *stationAt(uint32_t kHz) const;
    // Signal strength: the station's, or the noise floor between stations.
    uint32_t signalAt(uint32_t kHz) const;
    // Steps from `from` in 100 kHz steps, up or down, to the first frequency whose signal
    // reaches `level`; at the band edge, the edge with status 7.
    SeekOutcome seek(uint32_t from, bool upward, uint32_t level, uint32_t band) const;

  private:
    StationList stations_;
};

}  // namespace fmsim
