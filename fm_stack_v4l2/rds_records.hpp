// The device's RDS records (struct v4l2_rds_data: lsb, msb, block) as the stack's stream
// bytes: three per block, data high, data low, the status byte of the block's place, with
// FMS_RDS_BLOCK_ERROR for a block the device could not correct.
#pragma once

#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fmv4l2 {

// Appends the bytes of count records. A corrected block counts as good; C' (the third block
// of a version-B group) is sent as C, as the stream format has it. A record that names no
// place of a group (V4L2_RDS_BLOCK_INVALID and the unused numbers 5 and 6) has no status
// byte in the format and is left out: the group it belonged to arrives short, which the
// synchroniser above drops. Returns the number of records converted.
size_t appendStackBytes(const v4l2_rds_data *records, size_t count, std::vector<uint8_t> *out);

}  // namespace fmv4l2
