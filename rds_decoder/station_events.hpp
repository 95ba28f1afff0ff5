// What the pump hands to the decoder: frequency changes and batches of RDS groups, and the
// kind of each notification it fetched. The pump thread only, like the decoder.
#pragma once

#include <selvor.h>

#include <cstdint>

namespace tavrin {

// A new frequency: stores it, forgets the per-station counters and seen group types (the
// decoded names and values stay until new groups replace them), then announces
// RdsCbFrequencyBase + reason.
void onFrequencyChange(uint32_t frequency, uint32_t reason);

// Decodes the first count groups in array order; groups with block errors are decoded too.
void onGroupBatch(const RdsGroupRecord *groups, uint32_t count);

// Remembers the kind of the notification the pump fetched last (RdsDebug reads it).
void setLastKind(int32_t kind);

}  // namespace tavrin
