// Layouts of the generated groups, checked field by field against EN 50067.
#include "rds_groups.hpp"

#include <gtest/gtest.h>

namespace fmsim {
namespace {

// Builds single RDS groups from one fixed header and picks their 16-bit blocks apart, so the
// expected words can be worked out by hand. The tests share only kHeader. Its first value fills
// block A; TP and PTY 10 return in block B as 0x0400 | (10 << 5) = 0x0540, to which type, flags
// and segment are added.
constexpr GroupHeader kHeader{0xD3A1, true, 10};

TEST(RdsGroups, Group0ACarriesPsSegmentTaMusicAndDi) {
    struct Case {
        unsigned segment;
        bool ta;
        bool music;
        uint8_t di;
        // The low five bits are TA (0x10), music (0x08), one DI bit (0x04) and the segment. DI
        // goes out one bit per segment, d3 first: segment 1 with di 0x4 sends d2, so 0x0540 | 0x10
        // | 0x04 | 1 = 0x0555.
        uint16_t blockB;
        uint16_t blockD;
    } cases[] = {
        // type 0, TP, PTY 10 = 0x0540 | ...
        {0, false, true, 0x1, 0x0548, ('L' << 8) | 'U'},  // d3 of DI 1 is 0
        {3, false, true, 0x1, 0x054F, ('F' << 8) | 'M'},  // segment 3 carries d0
        {1, true, false, 0x4, 0x0555, ('M' << 8) | 'E'},  // TA, speech, d2
        {2, false, false, 0x0, 0x0542, ('N' << 8) | ' '},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segment);
        const RdsGroup g = group0A(kHeader, c.ta, c.music, c.di, c.segment, "LUMEN FM");
        EXPECT_EQ(g.blocks[0], 0xD3A1);
        EXPECT_EQ(g.blocks[1], c.blockB);
        EXPECT_EQ(g.blocks[3], c.blockD);
    }
}

TEST(RdsGroups, Group2AEndsTheTextWithACarriageReturn) {
    const std::string text = "Caf\xE9";  // 4 characters: the return opens segment 1
    EXPECT_EQ(radioTextSegments(text), 2u);
    EXPECT_EQ(radioTextSegments(std::string(64, 'x')), 16u);
    // 63 characters and the return fill 16 segments of four exactly; 64 characters get no return,
    // as it would need a 17th segment.
    EXPECT_EQ(radioTextSegments(std::string(63, 'x')), 16u);
    const RdsGroup s0 = group2A(kHeader, true, 0, text);
    EXPECT_EQ(s0.blocks[1], 0x2550);  // type 2, TP, PTY 10, A/B flag, segment 0
    EXPECT_EQ(s0.blocks[2], ('C' << 8) | 'a');
    EXPECT_EQ(s0.blocks[3], ('f' << 8) | 0xE9);
    const RdsGroup s1 = group2A(kHeader, false, 1, text);
    EXPECT_EQ(s1.blocks[1], 0x2541);
    EXPECT_EQ(s1.blocks[2], ('\r' << 8) | ' ');
}

TEST(RdsGroups, Group4ACarriesUtcTimeAndTheLocalOffset) {
    // 2024-03-10 12:34:56 UTC is MJD 60379.
    const int64_t utc = 1710074096;
    struct Case {
        int32_t offset;
        // Sign and magnitude in half hours, not two's complement: -7 is 0x20 | 7 = 0x27.
        uint16_t offsetBits;
    } cases[] = {{0, 0x00}, {11, 0x0B}, {-7, 0x27}, {2, 0x02}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        const RdsGroup g = group4A(kHeader, utc, c.offset);
        // The 17-bit day number straddles blocks B and C, the 5-bit hour blocks C and D.
        const uint32_t mjd = ((g.blocks[1] & 0x3u) << 15) | (g.blocks[2] >> 1);
        const uint32_t hour = ((g.blocks[2] & 1u) << 4) | (g.blocks[3] >> 12);
        EXPECT_EQ(g.blocks[1] >> 11, 8u);  // 4A
        EXPECT_EQ(mjd, 60379u);
        EXPECT_EQ(hour, 12u);
        EXPECT_EQ((g.blocks[3] >> 6) & 0x3Fu, 34u);
        EXPECT_EQ(g.blocks[3] & 0x3Fu, c.offsetBits);
    }
    EXPECT_EQ(modifiedJulianDay(0), 40587u);
}

TEST(RdsGroups, Groups8AAnd14AHaveTheirTypes) {
    // The top five bits are type * 2 plus 0 for version A: 8A gives 16, 14A gives 28.
    EXPECT_EQ(group8A(kHeader, 3).blocks[1] >> 11, 16u);
    const RdsGroup eon = group14A(kHeader, 2, 0x5A35, "KAT TWO ");
    EXPECT_EQ(eon.blocks[1] >> 11, 28u);
    EXPECT_EQ(eon.blocks[1] & 0xFu, 2u);
    EXPECT_EQ(eon.blocks[2], ('T' << 8) | 'W');
    EXPECT_EQ(eon.blocks[3], 0x5A35);
}

}  // namespace
}  // namespace fmsim
