/*
 * Works out what the receiver hears: signalAt takes its level from the station stationAt finds, or
 * else from a repeatable noise value, and seek steps through signalAt until a level is high enough
 * or the band ends.
 */
#include "receiver.hpp"

#include <fms_api.h>

#include "sim_constants.hpp"

namespace fmsim {

BandLimits bandLimits(uint32_t band) {
    return fmstack::stackBand(band);
}

const Station *ReceiverModel::stationAt(uint32_t kHz) const {
    for (const auto &s : stations_) {
        const uint32_t d = s.frequencyKHz > kHz ? s.frequencyKHz - kHz : kHz - s.frequencyKHz;
        // The distance must be under 50 kHz, so a station at 98000 is heard at 98049 but not at
        // 98050. The first match in list order wins.
        if (d < kCaptureKHz) return &s;
    }
    return nullptr;
}

uint32_t ReceiverModel::signalAt(uint32_t kHz) const {
    if (const Station *s = stationAt(kHz)) return s->signal;
    // Noise that differs from channel to channel but stays the same on each.
    uint32_t h = kHz * 2654435761u;
    h ^= h >> 15;
    return h % (kNoiseFloorMax + 1);
}

SeekOutcome ReceiverModel::seek(uint32_t from, bool upward, uint32_t level, uint32_t band) const {
    const BandLimits limits = bandLimits(band);
    uint32_t f = from;
    uint32_t steps = 0;
    while (true) {
        if (upward) {
            if (f >= limits.high) return {limits.high, FMS_SEEK_REACHED_BAND_LIMIT, steps};
            // The last step is shortened to land on the edge, which is still tested before the
            // limit is reported.
            f = f + kSeekStepKHz > limits.high ? limits.high : f + kSeekStepKHz;
        } else {
            if (f <= limits.low) return {limits.low, FMS_SEEK_REACHED_BAND_LIMIT, steps};
            f = f < limits.low + kSeekStepKHz ? limits.low : f - kSeekStepKHz;
        }
        ++steps;
        if (signalAt(f) >= level) return {f, FMS_SEEK_SUCCESSED, steps};
    }
}

}  // namespace fmsim
