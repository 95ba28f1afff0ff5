// Block synchronisation of the RDS bit stream: finds the block boundaries by syndromes,
// follows them, corrects blocks and assembles groups. Fed with the receiver's soft channel
// symbols (before differential decoding), one at a time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "block_codec.hpp"
#include "rds_demodulator.hpp"

namespace sdr {

class RdsBlockSync {
  public:
    explicit RdsBlockSync(BlockCodec codec) : codec_(codec), hardCodec_(codec.maxBurst()) {}

    // Takes the next channel symbol; appends a group to out when one is complete.
    void push(float symbol, std::vector<std::array<RdsBlock, 4>> &out);

    bool synchronised() const { return synced_; }
    const RdsDemodulatorCounters &counters() const { return counters_; }
    void reset();

    // Synchronisation is found on two consecutive blocks whose offsets follow each other
    // (A B, B C, C D, D A; C' counts as C), both clean.
    // It is given up when this many of the last kLossWindow blocks could not be corrected.
    static constexpr int kLossWindow = 32;  // the bits of badWindow_
    static constexpr int kLossThreshold = 24;

  private:
    static constexpr int kHistory = 256;  // symbols kept: a whole group before the sync point

    float symbolAt(int64_t index) const { return history_[index & (kHistory - 1)]; }
    bool haveSymbolsFor(int64_t blockEnd) const;
    // Decodes the block whose last bit is bit blockEnd - 1, as block `position` of a group
    // (0 A .. 3 D); versionB: -1 unknown, else the version bit of the group's block B.
    // The blocks found in the history at synchronisation are not corrected by soft decisions:
    // their symbols may predate the settling of the receiver's loops, when the reliabilities
    // mean little.
    RdsBlock decodeAt(int64_t blockEnd, int position, int versionB, bool history, bool *ok);
    void acquire(int position, std::vector<std::array<RdsBlock, 4>> &out);
    void takeBlock(int64_t blockEnd, int position, std::vector<std::array<RdsBlock, 4>> &out,
                   bool history = false);

    BlockCodec codec_;
    BlockCodec hardCodec_;  // codec_ without its soft correction
    std::array<float, kHistory> history_{};
    int64_t symbols_ = 0;  // symbols received; bit i lies between symbols i and i + 1
    uint32_t register_ = 0;
    float lastSymbol_ = 0;
    // Acquisition: the bit count at which a clean block of each position last ended.
    std::array<int64_t, 4> lastClean_ = {-1, -1, -1, -1};
    bool synced_ = false;
    int position_ = 0;  // position in the group of the last block taken
    int bitsInBlock_ = 0;
    std::array<RdsBlock, 4> group_{};
    bool groupValid_ = false;  // group_ holds the blocks before position_ + 1
    int versionB_ = -1;
    uint32_t badWindow_ = 0;  // the last kLossWindow blocks, one bit each, newest in bit 0
    RdsDemodulatorCounters counters_{};
};

}  // namespace sdr
