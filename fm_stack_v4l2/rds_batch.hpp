// The RDS blocks of one RDS-data event. A device hands its records over as they come off the
// air, one block about every 22 ms; an event for each would wake the client 46 times a
// second. Blocks are gathered until kBlocks have come or the first has waited kWait,
// whichever comes first, and go out in the stream format unchanged: consecutive 3-byte
// blocks, in the order received.
#pragma once

#include <linux/videodev2.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace fmv4l2 {

class RdsBatch {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kBlocks = 4;
    static constexpr std::chrono::milliseconds kWait{100};

    // Adds the blocks of count records (appendStackBytes), received at now.
    void add(const v4l2_rds_data *records, size_t count, Clock::time_point now);
    bool empty() const { return bytes_.empty(); }
    // Whether the batch should go out now.
    bool due(Clock::time_point now) const;
    // When it is due by age, if it holds anything.
    std::optional<Clock::time_point> deadline() const;
    const std::vector<uint8_t> &bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

  private:
    std::vector<uint8_t> bytes_;
    Clock::time_point first_{};
};

}  // namespace fmv4l2
