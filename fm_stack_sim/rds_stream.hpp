// The raw RDS byte stream of the stack: three bytes per block (data high, data low, status),
// cut into chunks that ignore group boundaries, as the chip's FIFO hands them over.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "group_source.hpp"

namespace fmsim {

// A clean stream by default, apart from a few stray bytes now and then (about every 17 s at
// the real rate), as a real chip's FIFO lets through.
inline constexpr double kDefaultGarbageRate = 0.005;

struct StreamFaults {
    double blockErrorRate = 0.0;  // chance per block of arriving errored (error bit, damaged data)
    double garbageRate = 0.0;     // chance per group of a few stray bytes before it
};

// Encodes groups into stream bytes.
class RdsEncoder {
  public:
    RdsEncoder(StreamFaults faults, uint32_t seed);
    // Appends the group's 12 bytes, preceded by garbage now and then.
    void encode(const RdsGroup &group, std::vector<uint8_t> *out);

  private:
    StreamFaults faults_;
    std::mt19937 rng_;
};

// A station's endless stream: groups from the source, encoded, handed out n bytes at a time.
class RdsStream {
  public:
    RdsStream(std::unique_ptr<GroupSource> source, StreamFaults faults, uint32_t seed);
    // Replaces out with the next n bytes, fewer (down to none) at the end of a source that
    // ends.
    void take(size_t n, std::vector<uint8_t> *out);
    // The source has ended and every byte of it was taken.
    bool ended() const { return pendingAt_ == pending_.size() && source_->ended(); }

  private:
    std::unique_ptr<GroupSource> source_;
    RdsEncoder encoder_;
    std::vector<uint8_t> pending_;
    size_t pendingAt_ = 0;
};

// The pace of delivery: the byte rate of RDS times the speed factor, in chunks of varying
// length; faster streams come in larger chunks so that the number of reports stays modest.
class RdsPacer {
  public:
    RdsPacer(double speed, uint32_t seed);
    double bytesPerSecond() const { return bytesPerSecond_; }
    // From kChunkMinBytes to maxChunkBytes(), which is at most kChunkMaxLimit: a chunk always
    // fits the 16-bit count of the RDS-data event that carries it.
    size_t nextChunkBytes();
    // How long the chip takes to receive that many bytes.
    double secondsFor(size_t bytes) const { return static_cast<double>(bytes) / bytesPerSecond_; }
    size_t maxChunkBytes() const { return maxChunk_; }

  private:
    double bytesPerSecond_;
    size_t maxChunk_;
    std::mt19937 rng_;
};

}  // namespace fmsim
