/*
 * Gathers converted RDS bytes and times them from the first stored, so later blocks never postpone
 * the sending.
 */
#include "rds_batch.hpp"

#include <fms_api.h>

#include "rds_records.hpp"

namespace fmv4l2 {

void RdsBatch::add(const v4l2_rds_data *records, size_t count, Clock::time_point now) {
    const bool wasEmpty = bytes_.empty();
    appendStackBytes(records, count, &bytes_);
    // Records that all convert to nothing leave the batch empty and start no wait.
    if (wasEmpty && !bytes_.empty()) first_ = now;
}

bool RdsBatch::due(Clock::time_point now) const {
    if (bytes_.empty()) return false;
    return bytes_.size() >= kBlocks * FMS_RDS_BYTES_PER_BLOCK || now >= first_ + kWait;
}

std::optional<RdsBatch::Clock::time_point> RdsBatch::deadline() const {
    if (bytes_.empty()) return std::nullopt;
    return first_ + kWait;
}

}  // namespace fmv4l2
