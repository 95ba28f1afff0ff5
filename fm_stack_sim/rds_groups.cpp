/*
 * Packs station data into the four 16-bit blocks of an RDS group. Each builder puts the PI in
 * block A, has blockB combine the common header with the bits special to its group type, and fills
 * blocks C and D with the payload. The builders keep no state, so the caller chooses the segment,
 * variant or sequence number and must step through them to send a whole text or name.
 */
#include "rds_groups.hpp"

namespace fmsim {
namespace {

constexpr unsigned kTypeShift = 12;
constexpr uint16_t kTpBit = 0x0400;
constexpr unsigned kPtyShift = 5;
constexpr uint16_t kPtyMask = 0x1F;
constexpr uint16_t kTaBit = 0x0010;
constexpr uint16_t kMusicBit = 0x0008;
constexpr uint16_t kDiBit = 0x0004;
constexpr uint16_t kAbBit = 0x0010;
constexpr uint16_t kNoAlternativeFrequencies = 0xE0CD;  // "no AF" code and filler
constexpr size_t kRadioTextChars = 64;
constexpr size_t kCharsPerRtSegment = 4;
constexpr char kRadioTextEnd = '\r';
constexpr int64_t kSecondsPerDay = 86400;
constexpr uint32_t kMjdOfUnixEpoch = 40587;
constexpr int32_t kMaxOffsetHalfHours = 31;

// The low part must fit in five bits, or it would run into the PTY. Type 2 with TP set, PTY 10 and
// low 0x13 gives 0x2000 + 0x0400 + 0x0140 + 0x13 = 0x2553. Bit 11 stays clear, which marks version
// A of the group.
uint16_t blockB(const GroupHeader &h, unsigned type, uint16_t low) {
    uint16_t b = static_cast<uint16_t>(type << kTypeShift);
    if (h.tp) b |= kTpBit;
    b |= static_cast<uint16_t>((h.pty & kPtyMask) << kPtyShift);
    return static_cast<uint16_t>(b | low);
}

uint8_t charAt(const std::string &s, size_t i, char fill) {
    return static_cast<uint8_t>(i < s.size() ? s[i] : fill);
}

uint16_t twoChars(uint8_t hi, uint8_t lo) {
    return static_cast<uint16_t>((hi << 8) | lo);
}

}  // namespace

RdsGroup group0A(const GroupHeader &h, bool ta, bool music, uint8_t di, unsigned segment,
                 const std::string &ps) {
    segment &= 3u;
    uint16_t low = static_cast<uint16_t>(segment);
    if (ta) low |= kTaBit;
    if (music) low |= kMusicBit;
    // The DI bits go out highest first: segment 0 carries bit 3 of di and segment 3 carries bit 0.
    if ((di >> (3u - segment)) & 1u) low |= kDiBit;
    RdsGroup g;
    g.blocks[0] = h.pi;
    g.blocks[1] = blockB(h, 0, low);
    g.blocks[2] = kNoAlternativeFrequencies;
    // Segment 1 takes characters 2 and 3, so the PS "ABC" gives 'C' and a space there.
    g.blocks[3] = twoChars(charAt(ps, 2 * segment, ' '), charAt(ps, 2 * segment + 1, ' '));
    return g;
}

// Ten characters and the closing return make 11, hence 3 segments. A text of 64 or more gets no
// return and fills 16. An empty text still needs 1, so GeneratedGroups can use the result as a
// modulus. This count must agree with how group2A ends the text.
unsigned radioTextSegments(const std::string &text) {
    const size_t chars = text.size() >= kRadioTextChars ? kRadioTextChars : text.size() + 1;
    return static_cast<unsigned>((chars + kCharsPerRtSegment - 1) / kCharsPerRtSegment);
}

RdsGroup group2A(const GroupHeader &h, bool abFlag, unsigned segment, const std::string &text) {
    segment &= 15u;
    uint16_t low = static_cast<uint16_t>(segment);
    if (abFlag) low |= kAbBit;
    // The text ends with a carriage return and is padded with spaces to the segment's end.
    std::string body = text.substr(0, kRadioTextChars);
    if (body.size() < kRadioTextChars) body.push_back(kRadioTextEnd);
    const size_t at = segment * kCharsPerRtSegment;
    RdsGroup g;
    g.blocks[0] = h.pi;
    g.blocks[1] = blockB(h, 2, low);
    g.blocks[2] = twoChars(charAt(body, at, ' '), charAt(body, at + 1, ' '));
    g.blocks[3] = twoChars(charAt(body, at + 2, ' '), charAt(body, at + 3, ' '));
    return g;
}

uint32_t modifiedJulianDay(int64_t unixDay) {
    return static_cast<uint32_t>(unixDay + kMjdOfUnixEpoch);
}

RdsGroup group4A(const GroupHeader &h, int64_t utcSeconds, int32_t offsetHalfHours) {
    int64_t day = utcSeconds / kSecondsPerDay;
    int64_t secondOfDay = utcSeconds % kSecondsPerDay;
    // Division rounds toward zero, so times before 1970 need moving to the day before: second -1
    // becomes 23:59:59 of day -1.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --day;
    }
    const uint32_t mjd = modifiedJulianDay(day);
    const uint32_t hour = static_cast<uint32_t>(secondOfDay / 3600);
    const uint32_t minute = static_cast<uint32_t>((secondOfDay / 60) % 60);
    const bool negative = offsetHalfHours < 0;
    uint32_t magnitude = static_cast<uint32_t>(negative ? -offsetHalfHours : offsetHalfHours);
    // The offset has five bits, and a larger value would spill into the sign bit next to it.
    if (magnitude > kMaxOffsetHalfHours) magnitude = kMaxOffsetHalfHours;

    RdsGroup g;
    g.blocks[0] = h.pi;
    // The day number has 17 bits: the top two go here and the other 15 into block C, whose lowest
    // bit is left for the top bit of the hour.
    g.blocks[1] = blockB(h, 4, static_cast<uint16_t>((mjd >> 15) & 0x3u));
    g.blocks[2] = static_cast<uint16_t>(((mjd & 0x7FFFu) << 1) | ((hour >> 4) & 1u));
    // At 23:59 with an offset of +2 half hours, the low four bits of the hour are 7, giving 0x7000
    // + 0x0EC0 + 2 = 0x7EC2.
    g.blocks[3] = static_cast<uint16_t>(((hour & 0xFu) << 12) | (minute << 6) |
                                        (negative ? 0x20u : 0u) | magnitude);
    return g;
}

RdsGroup group8A(const GroupHeader &h, unsigned sequence) {
    // A TMC system-information group (variant 0): location table 1, service identifier
    // cycling so that successive groups differ as on air.
    RdsGroup g;
    g.blocks[0] = h.pi;
    // Block B takes the low three bits of the sequence and block C the low six, so the groups
    // repeat after 64 numbers.
    g.blocks[1] = blockB(h, 8, static_cast<uint16_t>(0x10u | (sequence & 0x7u)));
    g.blocks[2] = static_cast<uint16_t>(0x0040u | (sequence & 0x3Fu));
    g.blocks[3] = 0x0861;
    return g;
}

RdsGroup group14A(const GroupHeader &h, unsigned variant, uint16_t otherPi,
                  const std::string &otherPs) {
    variant &= 3u;
    RdsGroup g;
    g.blocks[0] = h.pi;
    g.blocks[1] = blockB(h, 14, static_cast<uint16_t>(variant));
    // Variant 2 carries characters 4 and 5 of the other PS; block D names the other station in
    // every variant.
    g.blocks[2] =
        twoChars(charAt(otherPs, 2 * variant, ' '), charAt(otherPs, 2 * variant + 1, ' '));
    g.blocks[3] = otherPi;
    return g;
}

}  // namespace fmsim
