// What the pump hands to the decoder: frequency changes and batches of RDS groups, and the
// kind of each notification it fetched. The pump thread only, like the decoder.
#pragma once

#include <selvor.h>

#include <cstdint>

namespace tavrin {

// A new frequency: stores it, forgets the per-station counters and seen group types, then
// announces RdsCbFrequencyBase + reason; then tells the full decoder. The decoded names and values
// stay readable until the next group, the new station's first, clears them all (decodeGroup).
void onFrequencyChange(uint32_t frequency, uint32_t reason);

// Decodes the first count groups in array order, each with its error flags: nothing is taken
// from an errored block. Each group goes to the handset decoder, then to the full decoder.
void onGroupBatch(const RdsGroupRecord *groups, uint32_t count);

// Remembers the kind of the notification the pump fetched last (RdsDebug reads it).
void setLastKind(int32_t kind);

}  // namespace tavrin
