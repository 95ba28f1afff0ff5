// Reception quality: how many of the last 100 blocks (25 groups) arrived flagged as errored.
#pragma once

#include <cstdint>

namespace tavrin {

class BlockErrorRate {
  public:
    static constexpr int kGroups = 25;
    static constexpr int kBlocks = 4 * kGroups;

    struct View {
        uint8_t errored;  // errored blocks among the counted ones
        uint8_t counted;  // 0..kBlocks
    };

    // One group record's error flags (RDS_BLOCK_x_ERRORED).
    void add(uint32_t errorFlags);
    void clear() { *this = BlockErrorRate(); }
    const View &view() const { return view_; }

  private:
    View view_{};
    uint8_t history_[kGroups] = {};  // errored blocks of each group, oldest at next_
    uint8_t next_ = 0;
};

}  // namespace tavrin
