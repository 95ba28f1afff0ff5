/*
 * Computes each step from its index alone, with no state kept between calls, so the same index
 * gives the same step in every run.
 */
#include "radio_steps.hpp"

#include <selvor.h>

#include <array>

namespace long_run {
namespace {

// The simulator's built-in stations, 90.1 without RDS, 107.8 below the search level.
constexpr std::array<uint32_t, 11> kStations = {76500, 81300,  88300,  90100,  93400, 96800,
                                                99500, 102700, 105900, 107100, 107800};
constexpr uint64_t kSeekEvery = 7;
constexpr uint64_t kBandEvery = 20;

// Band 1 (76.0-91.0), band 0 (87.5-108.0), then back to the combined band.
struct BandVisit {
    uint32_t band;
    uint32_t kHz;
};
constexpr std::array<BandVisit, 3> kBandVisits = {{{1, 81300}, {0, 99500}, {2, 88300}}};

}  // namespace

RadioStep radioStep(uint64_t index) {
    RadioStep step;
    const uint64_t n = index + 1;
    // The band test comes first, so n = 140, a multiple of both 20 and 7, is a band change.
    if (n % kBandEvery == 0) {
        // n = 20 picks entry 1 (band 0), n = 40 entry 2 and n = 60 entry 0.
        const BandVisit &visit = kBandVisits[(n / kBandEvery) % kBandVisits.size()];
        step.kind = RadioStep::Band;
        step.band = visit.band;
        step.kHz = visit.kHz;
    } else if (n % kSeekEvery == 0) {
        step.kind = RadioStep::Seek;
        // n = 7 seeks down, n = 14 up.
        step.seekType = (n / kSeekEvery) % 2 == 0 ? FM_SEEK_UP : FM_SEEK_DOWN;
    } else {
        step.kind = RadioStep::Tune;
        step.kHz = kStations[index % kStations.size()];
    }
    return step;
}

}  // namespace long_run
