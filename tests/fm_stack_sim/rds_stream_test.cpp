// Encoding of groups into the stack's byte stream, and the pace and size of its chunks.
#include "rds_stream.hpp"

#include <fms_api.h>
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "sim_constants.hpp"

namespace fmsim {
namespace {

// Checks how groups become the stack's RDS byte stream: the encoder turns each block into three
// bytes, the stream cuts the encoded groups into pieces of the requested length, and the pacer
// chooses how long a chunk is and how much time it takes. FixedGroups feeds the stream with groups
// that differ only in block B, a counter, so a lost, repeated or reordered group shows up in the
// output. Fixed seeds are passed in wherever chance plays a part.
class FixedGroups : public GroupSource {
  public:
    RdsGroup next() override {
        RdsGroup g;
        g.blocks[0] = 0x1234;
        g.blocks[1] = static_cast<uint16_t>(n_++);
        g.blocks[2] = 0xABCD;
        g.blocks[3] = 0x00FF;
        return g;
    }

  private:
    unsigned n_ = 0;
};

TEST(RdsEncoder, ThreeBytesPerBlockHighByteFirstWithTheBlockStatus) {
    RdsEncoder encoder({}, 1);
    std::vector<uint8_t> out;
    RdsGroup g;
    g.blocks[0] = 0x1234;
    g.blocks[1] = 0x0548;
    g.blocks[2] = 0xE0CD;
    g.blocks[3] = 0x4C55;
    encoder.encode(g, &out);
    EXPECT_EQ(out,
              (std::vector<uint8_t>{0x12, 0x34, FMS_RDS_BLOCK_A, 0x05, 0x48, FMS_RDS_BLOCK_B, 0xE0,
                                    0xCD, FMS_RDS_BLOCK_C, 0x4C, 0x55, FMS_RDS_BLOCK_D}));
}

TEST(RdsEncoder, ErroredBlocksCarryTheErrorBitAndOtherData) {
    // An error rate of 1.0 makes every block errored, so one group covers the four status bytes.
    RdsEncoder encoder({1.0, 0.0}, 7);
    std::vector<uint8_t> out;
    RdsGroup g;
    g.blocks[0] = 0x1234;
    encoder.encode(g, &out);
    ASSERT_EQ(out.size(), FMS_RDS_BYTES_PER_GROUP);
    const uint8_t expected[FMS_RDS_BLOCKS_PER_GROUP] = {
        FMS_RDS_BLOCK_A | FMS_RDS_BLOCK_ERROR, FMS_RDS_BLOCK_B | FMS_RDS_BLOCK_ERROR,
        FMS_RDS_BLOCK_C | FMS_RDS_BLOCK_ERROR, FMS_RDS_BLOCK_D | FMS_RDS_BLOCK_ERROR};
    for (size_t k = 0; k < FMS_RDS_BLOCKS_PER_GROUP; ++k)
        EXPECT_EQ(out[k * FMS_RDS_BYTES_PER_BLOCK + FMS_RDS_STATUS], expected[k]);
    EXPECT_NE((out[0] << 8) | out[1], 0x1234);
}

TEST(RdsStream, HandsOutExactlyTheBytesAskedForAcrossGroups) {
    RdsStream stream(std::make_unique<FixedGroups>(), {}, 1);
    std::vector<uint8_t> all, part;
    // 5 + 12 + 1 + 30 + 7 + 17 = 72 bytes. The pieces are shorter than, equal to and longer than a
    // 12-byte group, so bytes left over from one call must open the next.
    for (size_t n : {5u, 12u, 1u, 30u, 7u, 17u}) {
        stream.take(n, &part);
        ASSERT_EQ(part.size(), n);
        all.insert(all.end(), part.begin(), part.end());
    }
    ASSERT_EQ(all.size(), 72u);  // six whole groups in all, cut anywhere
    for (size_t g = 0; g < 6; ++g) {
        const size_t at = g * FMS_RDS_BYTES_PER_GROUP;
        EXPECT_EQ(all[at + FMS_RDS_BYTES_PER_BLOCK + FMS_RDS_DATA_LOW], g);  // B counts the groups
        EXPECT_EQ(all[at + 3 * FMS_RDS_BYTES_PER_BLOCK + FMS_RDS_STATUS], FMS_RDS_BLOCK_D);
    }
}

TEST(RdsPacer, RealRateIs1187AndAHalfBitsPerSecondScaledBySpeed) {
    // Speeds outside 1 to 1000 are clamped: 0.5 paces like 1 and 5000 like 1000. At speed 1 the
    // rate is 1187.5 / 26 = 45.67 blocks, or about 137 bytes, a second.
    struct Case {
        double speed;
        double bytesPerSecond;
    } cases[] = {{1, 1187.5 / 26 * FMS_RDS_BYTES_PER_BLOCK},
                 {10, 10 * 1187.5 / 26 * FMS_RDS_BYTES_PER_BLOCK},
                 {0.5, 1187.5 / 26 * FMS_RDS_BYTES_PER_BLOCK},
                 {5000, 1000 * 1187.5 / 26 * FMS_RDS_BYTES_PER_BLOCK}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        RdsPacer pacer(c.speed, 1);
        EXPECT_DOUBLE_EQ(pacer.bytesPerSecond(), c.bytesPerSecond);
        EXPECT_DOUBLE_EQ(pacer.secondsFor(12), 12 / c.bytesPerSecond);
    }
    // About 11.4 groups a second at the real rate.
    EXPECT_NEAR(RdsPacer(1, 1).bytesPerSecond() / FMS_RDS_BYTES_PER_GROUP, 11.42, 0.01);
}

TEST(RdsPacer, ChunksVaryInLengthAndIgnoreGroupBoundaries) {
    for (double speed : {1.0, 50.0}) {
        SCOPED_TRACE(speed);
        RdsPacer pacer(speed, 3);
        std::set<size_t> sizes;
        size_t unaligned = 0;
        for (int i = 0; i < 200; ++i) {
            const size_t n = pacer.nextChunkBytes();
            EXPECT_GE(n, 7u);
            EXPECT_LE(n, pacer.maxChunkBytes());
            sizes.insert(n);
            // The comparison binds tighter than +=, so this adds 1 for a chunk whose length is not
            // a multiple of 12 bytes.
            unaligned += n % FMS_RDS_BYTES_PER_GROUP != 0;
        }
        EXPECT_GT(sizes.size(), 20u);
        EXPECT_GT(unaligned, 100u);
    }
    // Reports stay few at high speed: bigger chunks, which still fit the 16-bit count of the
    // event that carries each one.
    EXPECT_GT(RdsPacer(100, 1).maxChunkBytes(), RdsPacer(1, 1).maxChunkBytes());
    EXPECT_LE(RdsPacer(kMaxSpeed, 1).maxChunkBytes(), UINT16_MAX);
}

}  // namespace
}  // namespace fmsim
