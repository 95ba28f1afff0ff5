// The RDS blocks of one RDS-data event. The chain completes a group about every 88 ms; the
// blocks are gathered until kBlocks have come or the first has waited kWait, whichever comes
// first, as the V4L2 stack gathers its device's, and go out in the stream format: consecutive
// 3-byte blocks (data high, data low, status), in the order received.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "signal_chain.hpp"

namespace fmsdr {

class RdsBatch {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kBlocks = 4;
    static constexpr std::chrono::milliseconds kWait{100};

    // Adds the blocks of the groups, received at now.
    void add(std::span<const RdsGroup> groups, Clock::time_point now);
    bool empty() const { return bytes_.empty(); }
    // Whether the batch should go out now.
    bool due(Clock::time_point now) const;
    const std::vector<uint8_t> &bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

  private:
    std::vector<uint8_t> bytes_;
    Clock::time_point first_{};
};

}  // namespace fmsdr
