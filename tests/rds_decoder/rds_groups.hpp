// Builders of RDS groups for the decoder tests: each returns the four blocks of one group.
#pragma once

#include <array>
#include <cstdint>

namespace rdstest {

using Group = std::array<uint16_t, 4>;  // A, B, C, D

constexpr uint16_t kTestPi = 0xD314;

constexpr uint16_t groupCodeBits(int type, int version) {
    return static_cast<uint16_t>(((type * 2 + version) & 0x1F) << 11);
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
    const uint16_t b =
        static_cast<uint16_t>(groupCodeBits(0, 0) | (f.tp & 1) << 10 | (f.pty & 0x1F) << 5 |
                              (f.ta & 1) << 4 | (f.ms & 1) << 3 | (f.di & 1) << 2 | (segment & 3));
    return {pi, b, pi, chars};
}

// Two characters of a PS segment as block D.
constexpr uint16_t chars2(char16_t high, char16_t low) {
    return static_cast<uint16_t>((high & 0xFF) << 8 | (low & 0xFF));
}

constexpr Group group2A(int segment, int abFlag, uint16_t c, uint16_t d, uint16_t pi = kTestPi) {
    const uint16_t b =
        static_cast<uint16_t>(groupCodeBits(2, 0) | (abFlag & 1) << 4 | (segment & 0xF));
    return {pi, b, c, d};
}

// Segment s of a radiotext whose characters are text[4s .. 4s+3].
inline Group textSegment(const char *text, int segment, int abFlag) {
    const char *p = text + 4 * segment;
    return group2A(segment, abFlag, chars2(p[0], p[1]), chars2(p[2], p[3]));
}

// Clock time: MJD, UTC hour and minute, offset in signed half hours (negative sets the sign).
constexpr Group group4A(int32_t mjd, int hour, int minute, int offset, bool negativeZero = false) {
    const int magnitude = offset < 0 ? -offset : offset;
    const int sign = (offset < 0 || negativeZero) ? 1 : 0;
    const uint16_t b = static_cast<uint16_t>(groupCodeBits(4, 0) | ((mjd >> 15) & 3));
    const uint16_t c = static_cast<uint16_t>((mjd & 0x7FFF) << 1 | ((hour >> 4) & 1));
    const uint16_t d = static_cast<uint16_t>((hour & 0xF) << 12 | (minute & 0x3F) << 6 | sign << 5 |
                                             (magnitude & 0x1F));
    return {kTestPi, b, c, d};
}

// Any group by type and version, with free block contents.
constexpr Group anyGroup(int type, int version, uint16_t low11, uint16_t c, uint16_t d) {
    return {kTestPi, static_cast<uint16_t>(groupCodeBits(type, version) | (low11 & 0x7FF)), c, d};
}

// The same group from another station: its PI in block A (and in C of a version B group).
constexpr Group withPi(Group g, uint16_t pi) {
    if ((g[1] & 0x0800) != 0) g[2] = pi;
    g[0] = pi;
    return g;
}

}  // namespace rdstest
