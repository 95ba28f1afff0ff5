// The station's confirmed values that the core keeps beside its assemblers, in the form the
// views copy them: plain, trivially copyable records.
#pragma once

#include <cstdint>

#include "block_error_rate.hpp"
#include "program_name.hpp"
#include "ptyn.hpp"

namespace tavrin {

// The PI and the flags of the current station, ECC and language. All zero: nothing known.
struct StationSection {
    enum Known : uint16_t {
        kPi = 1 << 0,
        kPty = 1 << 1,  // PTY and TP: block B of any group
        kTa = 1 << 2,   // TA and M/S: 0A, 0B, 15B
        kDi = 1 << 3,   // all four DI bits
        kEcc = 1 << 4,
        kLanguage = 1 << 5,
    };
    uint32_t groupTypesSeen;  // bit (type * 2 + version)
    uint16_t known;           // Known bits
    uint16_t pi;
    uint8_t pty, tp, ta, musicSpeech;
    uint8_t decoderInfo;  // d0..d3 as bits 0..3
    uint8_t ecc;
    uint8_t language;
    uint8_t spare;
};

// Changes with every group: the block error rate and the groups counted on this station.
struct QualitySection {
    uint32_t groups;  // groups decoded (block B clean)
    BlockErrorRate::View errorRate;
};

struct NamesSection {
    ProgramName::View ps;
    Ptyn::View ptyn;
};

struct ClockSection {
    int64_t utcSeconds;
    int32_t localOffset;
    int32_t valid;
};

}  // namespace tavrin
