// Builders of RDS groups for the decoder tests: each returns the four blocks of one group,
// written through the shared group layout.
#pragma once

#include <array>
#include <cstdint>
#include <rds_group_layout.hpp>

namespace rdstest {

using Group = rds::layout::Blocks;  // A, B, C, D

constexpr uint16_t kTestPi = 0xD314;

constexpr uint16_t groupCodeBits(int type, int version) {
    Group g{};
    rds::layout::kGroupCode.put(g, static_cast<uint32_t>(type * 2 + version));
    return g[rds::layout::kB];
}

// The flags of block B of a group 0A.
struct BasicFlags {
    int tp = 0;
    int pty = 0;
    int ta = 0;
    int ms = 0;
    int di = 0;
};

constexpr Group group0A(int segment, uint16_t chars, BasicFlags f = {}, uint16_t pi = kTestPi) {
    namespace layout = rds::layout;
    Group g{};
    layout::kPi.put(g, pi);
    layout::kGroupCode.put(g, layout::groupCode(0, false));
    layout::kTp.put(g, static_cast<uint32_t>(f.tp));
    layout::kPty.put(g, static_cast<uint32_t>(f.pty));
    layout::kTa.put(g, static_cast<uint32_t>(f.ta));
    layout::kMusicSpeech.put(g, static_cast<uint32_t>(f.ms));
    layout::kDi.put(g, static_cast<uint32_t>(f.di));
    layout::kPsSegment.put(g, static_cast<uint32_t>(segment));
    // Block C, the AF codes, holds the PI's two bytes.
    layout::kAfFirst.put(g, pi >> 8u);
    layout::kAfSecond.put(g, pi);
    layout::kPsFirst.put(g, chars >> 8u);
    layout::kPsSecond.put(g, chars);
    return g;
}

// Two characters of a PS segment as block D.
constexpr uint16_t chars2(char16_t high, char16_t low) {
    Group g{};
    rds::layout::kPsFirst.put(g, high);
    rds::layout::kPsSecond.put(g, low);
    return g[rds::layout::kD];
}

constexpr Group group2A(int segment, int abFlag, uint16_t c, uint16_t d, uint16_t pi = kTestPi) {
    namespace layout = rds::layout;
    Group g{};
    layout::kPi.put(g, pi);
    layout::kGroupCode.put(g, layout::groupCode(2, false));
    layout::kTextAb.put(g, static_cast<uint32_t>(abFlag));
    layout::kTextSegment.put(g, static_cast<uint32_t>(segment));
    layout::kTextC1.put(g, c >> 8u);
    layout::kTextC2.put(g, c);
    layout::kTextD1.put(g, d >> 8u);
    layout::kTextD2.put(g, d);
    return g;
}

// Segment s of a radiotext whose characters are text[4s .. 4s+3].
inline Group textSegment(const char *text, int segment, int abFlag) {
    const char *p = text + 4 * segment;
    return group2A(segment, abFlag, chars2(p[0], p[1]), chars2(p[2], p[3]));
}

// Clock time: MJD, UTC hour and minute, offset in signed half hours (negative sets the sign).
constexpr Group group4A(int32_t mjd, int hour, int minute, int offset, bool negativeZero = false) {
    namespace layout = rds::layout;
    const int magnitude = offset < 0 ? -offset : offset;
    const bool negative = offset < 0 || negativeZero;
    Group g{};
    layout::kPi.put(g, kTestPi);
    layout::kGroupCode.put(g, layout::groupCode(4, false));
    layout::kMjdHigh.put(g, static_cast<uint32_t>(mjd >> layout::kMjdLow.count));
    layout::kMjdLow.put(g, static_cast<uint32_t>(mjd));
    layout::kHourHigh.put(g, static_cast<uint32_t>(hour >> layout::kHourLow.count));
    layout::kHourLow.put(g, static_cast<uint32_t>(hour));
    layout::kMinute.put(g, static_cast<uint32_t>(minute));
    layout::kOffsetNegative.put(g, negative ? 1u : 0u);
    layout::kOffsetHalfHours.put(g, static_cast<uint32_t>(magnitude));
    return g;
}

// Any group by type and version, with free block contents: low11 is block B below the group
// code (TP, PTY and the five bits after them).
constexpr Group anyGroup(int type, int version, uint16_t low11, uint16_t c, uint16_t d) {
    namespace layout = rds::layout;
    Group g{};
    layout::kPi.put(g, kTestPi);
    layout::kGroupCode.put(g, static_cast<uint32_t>(type * 2 + version));
    layout::kTp.put(g, low11 >> layout::kTp.first);
    layout::kPty.put(g, low11 >> layout::kPty.first);
    layout::kAppBits.put(g, low11);
    layout::kAppBlockC.put(g, c);
    layout::kAppBlockD.put(g, d);
    return g;
}

// The same group from another station: its PI in block A (and in C of a version B group).
constexpr Group withPi(Group g, uint16_t pi) {
    if ((g[1] & 0x0800) != 0) g[2] = pi;
    g[0] = pi;
    return g;
}

}  // namespace rdstest
