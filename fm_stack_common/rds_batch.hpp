// The RDS blocks of one RDS-data event. A V4L2 device hands its blocks over as they come off
// the air, one about every 22 ms, and a software radio's chain completes a group about every
// 88 ms; an event for each would wake the client far more often than it needs. Blocks are
// gathered until kBlocks have come or the first has waited kWait, whichever comes first, and
// go out in the stream format: consecutive 3-byte blocks, in the order received.
#pragma once

#include <fms_api.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace fmstack {

class RdsBatch {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kBlocks = 4;
    static constexpr std::chrono::milliseconds kWait{100};

    // Adds the blocks that fill(std::vector<uint8_t> &) appends in the stream format,
    // received at now.
    template <class Fill>
    void add(Clock::time_point now, Fill &&fill) {
        const bool wasEmpty = bytes_.empty();
        fill(bytes_);
        if (wasEmpty && !bytes_.empty()) first_ = now;
    }
    bool empty() const { return bytes_.empty(); }
    // Whether the batch should go out now.
    bool due(Clock::time_point now) const {
        if (bytes_.empty()) return false;
        return bytes_.size() >= kBlocks * FMS_RDS_BYTES_PER_BLOCK || now >= first_ + kWait;
    }
    // When it is due by age, if it holds anything.
    std::optional<Clock::time_point> deadline() const {
        if (bytes_.empty()) return std::nullopt;
        return first_ + kWait;
    }
    const std::vector<uint8_t> &bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

  private:
    std::vector<uint8_t> bytes_;
    Clock::time_point first_{};
};

}  // namespace fmstack
