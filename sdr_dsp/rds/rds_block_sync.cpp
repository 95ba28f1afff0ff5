/*
 * Turns soft channel symbols into groups of four blocks. push() stores each symbol in a ring and
 * derives a bit from it and its predecessor; while unsynchronised it tests the latest 26 bits at
 * every new bit, and two clean blocks in sequence lead to acquire(), which also decodes earlier
 * blocks from the ring. From then on takeBlock() runs every 26 bits, decodes through decodeAt(),
 * fills the group and tracks failures, too many of which return push() to searching. Blocks must
 * be taken in order, because block B's version bit selects the offset expected next.
 */
#include "rds_block_sync.hpp"

#include <bit>
#include <span>

#include "fms_api.h"

namespace sdr {
namespace {

constexpr uint8_t kStatus[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C, FMS_RDS_BLOCK_D};
constexpr Offset kOffsets[4] = {Offset::A, Offset::B, Offset::C, Offset::D};

int positionOf(Offset offset) {
    switch (offset) {
        case Offset::A:
            return 0;
        case Offset::B:
            return 1;
        case Offset::C:
        case Offset::CPrime:
            return 2;
        case Offset::D:
            return 3;
    }
    return 0;
}

}  // namespace

// group_ keeps its old blocks; with groupValid_ false they are not output, and a new block A
// starts overwriting them.
void RdsBlockSync::reset() {
    history_.fill(0.0f);
    symbols_ = 0;
    register_ = 0;
    lastSymbol_ = 0;
    lastClean_ = {-1, -1, -1, -1};
    synced_ = false;
    position_ = 0;
    bitsInBlock_ = 0;
    groupValid_ = false;
    versionB_ = -1;
    badWindow_ = 0;
    counters_ = {};
}

bool RdsBlockSync::haveSymbolsFor(int64_t blockEnd) const {
    // A block spans 27 symbols, counting the one before its first bit: the block ending at bit
    // count 130 uses symbols 104 to 130.
    const int64_t first = blockEnd - 26;
    return first >= 0 && first > symbols_ - kHistory;
}

RdsBlock RdsBlockSync::decodeAt(int64_t blockEnd, int position, int versionB, bool history,
                                bool *ok) {
    const BlockCodec &codec = history ? hardCodec_ : codec_;
    std::array<float, 27> window{};
    for (int i = 0; i < 27; ++i) window[i] = symbolAt(blockEnd - 26 + i);
    const std::span<const float, 27> view(window);
    DecodedBlock decoded;
    if (position == 2) {
        // C or C': the version bit of block B says which, when B came through; else whichever
        // the block passes, preferring the clean or cheaper reading.
        if (versionB >= 0) {
            decoded = codec.decodeSymbols(view, versionB ? Offset::CPrime : Offset::C);
        } else {
            const DecodedBlock c = codec.decodeSymbols(view, Offset::C);
            const DecodedBlock cp = codec.decodeSymbols(view, Offset::CPrime);
            const auto rank = [](const DecodedBlock &d) {
                return d.result == DecodedBlock::Result::Clean       ? 0
                       : d.result == DecodedBlock::Result::Corrected ? 1
                                                                     : 2;
            };
            // Two corrected readings are compared by bits flipped, and a tie goes to C.
            decoded = rank(cp) < rank(c) || (rank(cp) == rank(c) && rank(c) == 1 &&
                                             cp.bitsFlipped < c.bitsFlipped)
                          ? cp
                          : c;
        }
    } else {
        decoded = codec.decodeSymbols(view, kOffsets[position]);
    }
    *ok = decoded.result != DecodedBlock::Result::Uncorrectable;
    // Counted after the choice above, so trying both C and C' still counts as one block.
    ++counters_.blocks;
    if (decoded.result == DecodedBlock::Result::Corrected) ++counters_.corrected;
    if (!*ok) ++counters_.uncorrectable;
    RdsBlock block;
    block.data = decoded.data;
    block.status = static_cast<uint8_t>(kStatus[position] | (*ok ? 0u : FMS_RDS_BLOCK_ERROR));
    return block;
}

void RdsBlockSync::takeBlock(int64_t blockEnd, int position,
                             std::vector<std::array<RdsBlock, 4>> &out, bool history) {
    bool ok = false;
    const RdsBlock block =
        decodeAt(blockEnd, position, position == 2 ? versionB_ : -1, history, &ok);
    badWindow_ = (badWindow_ << 1) | (ok ? 0u : 1u);
    if (position == 0) {
        groupValid_ = true;
        versionB_ = -1;
    }
    // A failed block B leaves the version unknown, so that a wrong bit cannot force the wrong
    // offset on the next block.
    if (position == 1) versionB_ = ok ? ((block.data >> 11) & 1) : -1;
    group_[position] = block;
    position_ = position;
    // A group goes out even with uncorrectable blocks in it, but not when its block A was never
    // taken.
    if (position == 3 && groupValid_) {
        out.push_back(group_);
        groupValid_ = false;
    }
    // acquire() clears the window, so a loss takes at least 24 blocks, or 624 bits, after
    // synchronisation.
    if (std::popcount(badWindow_) >= kLossThreshold) {
        synced_ = false;
        groupValid_ = false;
        ++counters_.syncLosses;
        // push() does not update these while synchronised; clearing them makes the next
        // acquisition rest on two blocks found after the loss.
        lastClean_ = {-1, -1, -1, -1};
    }
}

void RdsBlockSync::acquire(int position, std::vector<std::array<RdsBlock, 4>> &out) {
    synced_ = true;
    badWindow_ = 0;
    bitsInBlock_ = 0;
    groupValid_ = false;
    const int64_t end = symbols_ - 1;  // bits received
    // Blocks that went by before the sync point are decoded from the history: the group
    // that ended just before when sync came on a block A, else the current group from its A.
    const int backBlocks = position == 0 ? 4 : position;
    const int64_t firstEnd = end - 26 * static_cast<int64_t>(backBlocks);
    // Too early in the stream the older blocks do not exist; the group is then skipped unless this
    // block is an A.
    if (haveSymbolsFor(firstEnd)) {
        for (int k = 0; k < backBlocks; ++k) {
            // For position 2 the two blocks are 0 and 1; for position 0 the four are 0 to 3.
            const int pos = (position - backBlocks + k + 4) % 4;
            takeBlock(firstEnd + 26 * k, pos, out, true);
        }
    }
    if (synced_) takeBlock(end, position, out);
}

void RdsBlockSync::push(float symbol, std::vector<std::array<RdsBlock, 4>> &out) {
    history_[symbols_ & (kHistory - 1)] = symbol;
    ++symbols_;
    if (symbols_ == 1) {
        lastSymbol_ = symbol;
        return;
    }
    const uint32_t bit = (symbol < 0) != (lastSymbol_ < 0) ? 1u : 0u;
    lastSymbol_ = symbol;
    register_ = ((register_ << 1) | bit) & 0x3FFFFFFu;
    const int64_t bits = symbols_ - 1;

    if (synced_) {
        if (++bitsInBlock_ == 26) {
            bitsInBlock_ = 0;
            takeBlock(bits, (position_ + 1) % 4, out);
        }
        return;
    }
    if (bits < 26) return;
    const auto offset = BlockCodec::offsetOf(BlockCodec::syndrome(register_));
    if (!offset) return;
    const int position = positionOf(*offset);
    const int64_t previous = lastClean_[(position + 3) % 4];
    lastClean_[position] = bits;
    // Five of the 1024 syndromes are offset words, so one match may be chance. A clean A at bit
    // count 130 therefore needs a clean D at exactly 104.
    if (previous >= 0 && previous == bits - 26) acquire(position, out);
}

}  // namespace sdr
