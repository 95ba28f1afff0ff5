/*
 * Flattens RDS groups into the stream's 3-byte blocks and tells when the gathered bytes are to go
 * out.
 */
#include "rds_batch.hpp"

#include <fms_api.h>

namespace fmsdr {

void RdsBatch::add(std::span<const RdsGroup> groups, Clock::time_point now) {
    if (groups.empty()) return;
    // Set only for an empty batch, so later groups cannot postpone its end.
    if (bytes_.empty()) first_ = now;
    for (const RdsGroup &g : groups) {
        for (const RdsBlock &b : g) {
            bytes_.push_back(static_cast<uint8_t>(b.data >> 8));
            bytes_.push_back(static_cast<uint8_t>(b.data & 0xFF));
            bytes_.push_back(b.status);
        }
    }
}

bool RdsBatch::due(Clock::time_point now) const {
    if (bytes_.empty()) return false;
    return bytes_.size() >= kBlocks * FMS_RDS_BYTES_PER_BLOCK || now >= first_ + kWait;
}

}  // namespace fmsdr
