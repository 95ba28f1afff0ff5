// What the full decoder publishes: one section per concern, each handed to readers through
// its own sequence lock, so that a group costs only the sections it changed, and a counter
// that grows with every change.
#pragma once

#include <tavrin_extended.h>

#include <atomic>
#include <cstdint>

#include "block_error_rate.hpp"
#include "open_data_apps.hpp"
#include "other_networks.hpp"
#include "program_name.hpp"
#include "ptyn.hpp"
#include "published.hpp"
#include "radio_text.hpp"
#include "rt_plus.hpp"

namespace tavrin {

// The PI and the flags of the current station, ECC and language. All zero: nothing known.
struct StationSection {
    enum Known : uint16_t {
        kPi = 1 << 0,
        kPty = 1 << 1,  // with TP: block B of any group
        kTa = 1 << 2,   // with M/S: 0A, 0B, 15B
        kDi = 1 << 3,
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

struct FullView {
    Published<StationSection> station;
    Published<NamesSection> names;
    Published<RadioText::View> radioText;
    Published<RdsExAfList> alternativeFrequencies;
    Published<rds::OtherNetworks> otherNetworks;
    // Apart: a station's 3A messages change at every group (TMC alternates two), RT+ items
    // seldom, and RT+ is the larger.
    Published<rds::OpenDataApps> openDataApps;
    Published<rds::RtPlus> rtPlus;
    Published<QualitySection> quality;
    Published<ClockSection> clock;
    std::atomic<uint32_t> changes{0};

    // Writer side: one step per group that changed anything (the one writer needs no
    // read-modify-write).
    void changed() {
        changes.store(changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
};

}  // namespace tavrin
