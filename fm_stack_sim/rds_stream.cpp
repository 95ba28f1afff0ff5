#include "rds_stream.hpp"

#include <algorithm>

#include "sim_constants.hpp"
#include "stack_stream.hpp"

namespace fmsim {
namespace {

constexpr int kGarbageMaxBytes = 5;
constexpr double kSpeedPerChunkGrowth = 4.0;

// A chunk goes out whole as one RDS-data event, whose 16-bit count the client trusts.
static_assert(kChunkMaxLimit <= UINT16_MAX, "a chunk must fit the count of an RDS-data event");

}  // namespace

RdsEncoder::RdsEncoder(StreamFaults faults, uint32_t seed) : faults_(faults), rng_(seed) {}

void RdsEncoder::encode(const RdsGroup &group, std::vector<uint8_t> *out) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // A rate of zero draws no random number for it.
    if (faults_.garbageRate > 0.0 && chance(rng_) < faults_.garbageRate) {
        std::uniform_int_distribution<int> count(1, kGarbageMaxBytes), byte(0, 255);
        for (int n = count(rng_); n > 0; --n) out->push_back(static_cast<uint8_t>(byte(rng_)));
    }
    for (size_t k = 0; k < FMS_RDS_BLOCKS_PER_GROUP; ++k) {
        uint16_t data = group.blocks[k];
        bool errored = false;
        if (faults_.blockErrorRate > 0.0 && chance(rng_) < faults_.blockErrorRate) {
            // What the chip could not correct arrives flagged, with some bits wrong.
            std::uniform_int_distribution<int> flip(1, 0xFFFF);
            data = static_cast<uint16_t>(data ^ flip(rng_));
            errored = true;
        }
        fmstack::appendBlock(k, data, errored, out);
    }
}

RdsStream::RdsStream(std::unique_ptr<GroupSource> source, StreamFaults faults, uint32_t seed)
    : source_(std::move(source)), encoder_(faults, seed) {}

void RdsStream::take(size_t n, std::vector<uint8_t> *out) {
    out->clear();
    while (out->size() < n) {
        if (pendingAt_ == pending_.size()) {
            if (source_->ended()) return;
            pending_.clear();
            pendingAt_ = 0;
            encoder_.encode(source_->next(), &pending_);
        }
        const size_t count = std::min(n - out->size(), pending_.size() - pendingAt_);
        out->insert(out->end(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_),
                    pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_ + count));
        pendingAt_ += count;
    }
}

RdsPacer::RdsPacer(double speed, uint32_t seed)
    : bytesPerSecond_(kRdsBytesPerSecond * std::clamp(speed, 1.0, kMaxSpeed)), rng_(seed) {
    // Up to speed 4 the largest chunk stays at kChunkMaxBytes; beyond that it grows in proportion,
    // within both limits.
    const double growth = std::max(1.0, std::clamp(speed, 1.0, kMaxSpeed) / kSpeedPerChunkGrowth);
    maxChunk_ = std::min<size_t>(kChunkMaxLimit, static_cast<size_t>(kChunkMaxBytes * growth));
}

size_t RdsPacer::nextChunkBytes() {
    std::uniform_int_distribution<size_t> size(kChunkMinBytes, maxChunk_);
    return size(rng_);
}

}  // namespace fmsim
