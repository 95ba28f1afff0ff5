/*
 * Reads the block bits of each captured record as a place in the group and hands that place, the
 * joined data word and the error flag to the stream writer, in the order received.
 */
#include "rds_records.hpp"

#include "stack_stream.hpp"

namespace fmv4l2 {

size_t appendStackBytes(const v4l2_rds_data *records, size_t count, std::vector<uint8_t> *out) {
    size_t converted = 0;
    for (size_t i = 0; i < count; ++i) {
        const v4l2_rds_data &r = records[i];
        size_t place = 0;
        switch (r.block & V4L2_RDS_BLOCK_MSK) {
            case V4L2_RDS_BLOCK_A:
                place = 0;
                break;
            case V4L2_RDS_BLOCK_B:
                place = 1;
                break;
            case V4L2_RDS_BLOCK_C:
            case V4L2_RDS_BLOCK_C_ALT:
                place = 2;
                break;
            case V4L2_RDS_BLOCK_D:
                place = 3;
                break;
            default:
                // This continues the for loop, so the skipped record is not counted either.
                continue;
        }
        // For example msb 0x12 and lsb 0x34 give 0x1234.
        const auto data = static_cast<uint16_t>((r.msb << 8) | r.lsb);
        fmstack::appendBlock(place, data, (r.block & V4L2_RDS_BLOCK_ERROR) != 0, out);
        ++converted;
    }
    return converted;
}

}  // namespace fmv4l2
