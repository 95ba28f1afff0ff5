// The control thread's plan: which frequency change comes next. Mostly a tune to the next
// built-in station of the simulator; every seekEvery-th step a seek (up and down in turn);
// every bandEvery-th step a band change with a tune to a station of the new band.
#pragma once

#include <cstdint>

namespace long_run {

struct RadioStep {
    enum Kind { Tune, Seek, Band } kind = Tune;
    uint32_t kHz = 0;       // Tune and Band: the station to tune to
    uint32_t band = 2;      // Band: FM_PROP_BAND value
    uint32_t seekType = 0;  // Seek: FM_SEEK_UP or FM_SEEK_DOWN
};

// Step number index (from 0).
RadioStep radioStep(uint64_t index);

}  // namespace long_run
