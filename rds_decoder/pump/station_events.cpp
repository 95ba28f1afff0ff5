#include "station_events.hpp"

#include "full_decoder.hpp"
#include "group_decoder.hpp"
#include "rds_state.hpp"

namespace tavrin {

void onFrequencyChange(uint32_t frequency, uint32_t reason) {
    RdsState &s = rdsState();
    {
        WriteSection section(s);
        s.currentFrequency.set(static_cast<int32_t>(frequency));
        s.rtCycleCount.set(0);
        s.psCycleCount.set(0);
        s.seen4A.set(0);
        s.seen14A.set(0);
        s.seen8A.set(0);
        s.stationPending.set(1);
    }
    fireCallback(RdsCbFrequencyBase + static_cast<int32_t>(reason));
    fullDecoder().frequencyChange(frequency);
}

void onGroupBatch(const RdsGroupRecord *groups, uint32_t count) {
    if (groups == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) {
        const RdsGroupRecord &g = groups[i];
        decodeGroup(g.blockA, g.blockB, g.blockC, g.blockD, g.errorFlags);
        fullDecoder().decode(g.blockA, g.blockB, g.blockC, g.blockD, g.errorFlags);
    }
}

void setLastKind(int32_t kind) {
    rdsState().lastKind.store(kind, std::memory_order_release);
}

}  // namespace tavrin
