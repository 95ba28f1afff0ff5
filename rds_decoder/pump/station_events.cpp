#include "station_events.hpp"

#include <platform.hpp>
#include <type_traits>

#include "full_view.hpp"
#include "handset_view.hpp"
#include "rds_state.hpp"
#include "station_decoder.hpp"
#include "station_memory.hpp"

namespace tavrin {
namespace {

constexpr uint32_t kAnnouncing = StationDecoder::kNameConfirmed | StationDecoder::kTextCompleted |
                                 StationDecoder::kClockAccepted;

struct Pipeline {
    StationDecoder decoder;
    uint32_t events = 0;  // not yet handed to the handset view
};

// Nothing to destroy at exit: a pump still running then finds it intact.
static_assert(std::is_trivially_destructible_v<StationDecoder>);
Pipeline &pipeline() {
    static Pipeline p;
    return p;
}

// The sections the handset view copies from; the others change nothing it shows.
constexpr uint32_t kHandsetSections = StationDecoder::kStation | StationDecoder::kNames |
                                      StationDecoder::kRadioText | StationDecoder::kClock;

void bringViewsUp(Pipeline &p) {
    const uint32_t changed = p.decoder.takeChanges();
    if (changed == 0 && p.events == 0) return;
    publishFullView(p.decoder, changed);
    const uint32_t events = p.events;
    p.events = 0;
    if ((changed & kHandsetSections) != 0 || events != 0) updateHandsetView(p.decoder, events);
}

void decodeOne(Pipeline &p, const RdsGroupRecord &g, bool debugger) {
    if (debugger) printGroupType(g.blockB);
    p.decoder.decode(g.blockA, g.blockB, g.blockC, g.blockD, g.errorFlags);
    p.events |= p.decoder.events();
    if ((p.decoder.events() & kAnnouncing) != 0) bringViewsUp(p);
}

}  // namespace

void onFrequencyChange(uint32_t frequency, uint32_t reason) {
    handsetFrequencyChange(frequency);
    fireCallback(RdsCbFrequencyBase + static_cast<int32_t>(reason));
    pipeline().decoder.frequencyChange(frequency);
}

void onGroupBatch(const RdsGroupRecord *groups, uint32_t count) {
    if (groups == nullptr) return;
    Pipeline &p = pipeline();
    // Asked once a batch: a debugger that attaches in mid-batch sees the next one's lines.
    const bool debugger = platform::debuggerAttached();
    for (uint32_t i = 0; i < count; ++i) decodeOne(p, groups[i], debugger);
    bringViewsUp(p);
}

void decodeGroup(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                 uint32_t errorFlags) {
    const RdsGroupRecord record{sizeof(RdsGroupRecord), blockA, blockB, blockC, blockD, errorFlags};
    onGroupBatch(&record, 1);
}

void setLastKind(int32_t kind) {
    rdsState().lastKind.store(kind, std::memory_order_release);
}

void clearState() {
    clearHandsetState();
    stationMemory().clear();
    Pipeline &p = pipeline();
    p.decoder.reset();
    p.events = 0;
    bringViewsUp(p);
}

}  // namespace tavrin
