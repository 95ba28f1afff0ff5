// What the pump hands to the decoder: frequency changes and batches of RDS groups, and the
// kind of each notification it fetched. The pump thread only, like the decoder.
//
// Each group goes once through the one decoder (station_decoder.hpp); both views are brought
// to its values together: after every group that announces something (before its callback,
// so that the callback reads the same values through either view) and at the end of each
// batch. A getter therefore sees the state between two batches, or the one a callback is
// being told about, in both views alike.
#pragma once

#include <selvor.h>

#include <cstdint>

namespace tavrin {

// A new frequency: stores it, clears the seen group types, then announces
// RdsCbFrequencyBase + reason. The decoded values stay readable until the next group, the
// new station's first, clears them all.
void onFrequencyChange(uint32_t frequency, uint32_t reason);

// Decodes the first count groups in array order, each with its error flags: nothing is taken
// from an errored block.
void onGroupBatch(const RdsGroupRecord *groups, uint32_t count);

// One group as a batch of its own.
void decodeGroup(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                 uint32_t errorFlags = 0);

// Remembers the kind of the notification the pump fetched last (RdsDebug reads it).
void setLastKind(int32_t kind);

// Back to the load-time state in both views and the decoder, the callback and the station
// memory forgotten too. The library never calls it; tests start from it. Writer side.
void clearState();

}  // namespace tavrin
