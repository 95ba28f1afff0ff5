// The RDS group decoder: one group, as its four blocks, into the decoded station data.
#pragma once

#include <cstdint>

namespace tavrin {

// Group type number times two plus the version bit (0 = A, 1 = B), from block B bits 15-11.
enum GroupCode : int32_t {
    kGroup0A = 0,   // basic tuning and switching information
    kGroup2A = 4,   // radiotext, 64 characters
    kGroup4A = 8,   // clock time and date
    kGroup8A = 16,  // traffic message channel
    kGroup14A = 28  // enhanced other networks
};

// Decodes one group into the state and announces completed names and texts. errorFlags (the
// RDS_BLOCK_x_ERRORED flags of selvor.h) marks the blocks that arrived with errors: nothing is
// taken from them. The first group after a frequency change starts the station afresh. The
// pump thread only (the state has one writer). Returns 0.
int32_t decodeGroup(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                    uint32_t errorFlags = 0);

}  // namespace tavrin
