// What the full view publishes: one section per concern, each handed to readers through its
// own sequence lock, so that a publication costs only the sections that changed, and a
// counter that grows with every change. The sections are copies of the core's values
// (station_decoder.hpp): the full view keeps nothing of its own.
#pragma once

#include <tavrin_extended.h>

#include <atomic>
#include <cstdint>

#include "open_data_apps.hpp"
#include "other_networks.hpp"
#include "published.hpp"
#include "radio_text.hpp"
#include "rt_plus.hpp"
#include "station_state.hpp"

namespace tavrin {

class StationDecoder;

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

    // Writer side: one step per publication that changed anything (the one writer needs no
    // read-modify-write).
    void changed() {
        changes.store(changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
};

// The library's one full view: written by the pump thread, read by any.
const FullView &fullView();

// Publishes the sections in `changed` (StationDecoder::Section bits) from the decoder's
// values. The pump thread only.
void publishFullView(const StationDecoder &decoder, uint32_t changed);

}  // namespace tavrin
