/*
 * Keeps a running count of errored blocks over a ring of the latest groups, updated without
 * summing the ring again.
 */
#include "block_error_rate.hpp"

#include <selvor.h>

#include <bit>

namespace tavrin {

void BlockErrorRate::add(uint32_t errorFlags) {
    constexpr uint32_t kBlockFlags =
        RDS_BLOCK_A_ERRORED | RDS_BLOCK_B_ERRORED | RDS_BLOCK_C_ERRORED | RDS_BLOCK_D_ERRORED;
    const auto errored = static_cast<uint8_t>(std::popcount(errorFlags & kBlockFlags));
    // Once the ring is full, next_ is the oldest group: its count leaves the sum before being
    // overwritten.
    if (view_.counted == kBlocks)
        view_.errored = static_cast<uint8_t>(view_.errored - history_[next_]);
    else
        view_.counted = static_cast<uint8_t>(view_.counted + 4);
    history_[next_] = errored;
    view_.errored = static_cast<uint8_t>(view_.errored + errored);
    next_ = static_cast<uint8_t>(next_ + 1 == kGroups ? 0 : next_ + 1);
}

}  // namespace tavrin
