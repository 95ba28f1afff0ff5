#include "rds_groups.hpp"

#include <rds_group_layout.hpp>

namespace fmsim {
namespace {

namespace layout = rds::layout;

// Alternative frequency codes of a station that has none (EN 50067 3.2.1.6).
constexpr uint32_t kNoAfExists = 224;
constexpr uint32_t kAfFiller = 205;
constexpr size_t kRadioTextChars = 64;
constexpr size_t kCharsPerRtSegment = 4;
constexpr char kRadioTextEnd = '\r';
constexpr int64_t kSecondsPerDay = 86400;
constexpr uint32_t kMjdOfUnixEpoch = 40587;
constexpr int32_t kMaxOffsetHalfHours = 31;

// Block A and the header fields of block B, for a version A group of the given type.
layout::Blocks header(const GroupHeader &h, uint32_t type) {
    layout::Blocks g{};
    layout::kPi.put(g, h.pi);
    layout::kGroupCode.put(g, layout::groupCode(type, false));
    layout::kTp.put(g, h.tp ? 1u : 0u);
    layout::kPty.put(g, h.pty);
    return g;
}

RdsGroup toGroup(const layout::Blocks &blocks) {
    RdsGroup g;
    for (size_t k = 0; k < blocks.size(); ++k) g.blocks[k] = blocks[k];
    return g;
}

uint8_t charAt(const std::string &s, size_t i, char fill) {
    return static_cast<uint8_t>(i < s.size() ? s[i] : fill);
}

}  // namespace

RdsGroup group0A(const GroupHeader &h, bool ta, bool music, uint8_t di, unsigned segment,
                 const std::string &ps) {
    segment &= 3u;
    layout::Blocks g = header(h, 0);
    layout::kTa.put(g, ta ? 1u : 0u);
    layout::kMusicSpeech.put(g, music ? 1u : 0u);
    layout::kDi.put(g, di >> (3u - segment));
    layout::kPsSegment.put(g, segment);
    layout::kAfFirst.put(g, kNoAfExists);
    layout::kAfSecond.put(g, kAfFiller);
    layout::kPsFirst.put(g, charAt(ps, 2 * segment, ' '));
    layout::kPsSecond.put(g, charAt(ps, 2 * segment + 1, ' '));
    return toGroup(g);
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
    // The text ends with a carriage return and is padded with spaces to the segment's end.
    std::string body = text.substr(0, kRadioTextChars);
    if (body.size() < kRadioTextChars) body.push_back(kRadioTextEnd);
    const size_t at = segment * kCharsPerRtSegment;
    layout::Blocks g = header(h, 2);
    layout::kTextAb.put(g, abFlag ? 1u : 0u);
    layout::kTextSegment.put(g, segment);
    layout::kTextC1.put(g, charAt(body, at, ' '));
    layout::kTextC2.put(g, charAt(body, at + 1, ' '));
    layout::kTextD1.put(g, charAt(body, at + 2, ' '));
    layout::kTextD2.put(g, charAt(body, at + 3, ' '));
    return toGroup(g);
}

uint32_t modifiedJulianDay(int64_t unixDay) {
    return static_cast<uint32_t>(unixDay + kMjdOfUnixEpoch);
}

RdsGroup group4A(const GroupHeader &h, int64_t utcSeconds, int32_t offsetHalfHours) {
    int64_t day = utcSeconds / kSecondsPerDay;
    int64_t secondOfDay = utcSeconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --day;
    }
    const uint32_t mjd = modifiedJulianDay(day);
    const uint32_t hour = static_cast<uint32_t>(secondOfDay / 3600);
    const uint32_t minute = static_cast<uint32_t>((secondOfDay / 60) % 60);
    const bool negative = offsetHalfHours < 0;
    uint32_t magnitude = static_cast<uint32_t>(negative ? -offsetHalfHours : offsetHalfHours);
    if (magnitude > kMaxOffsetHalfHours) magnitude = kMaxOffsetHalfHours;

    // Each field keeps the low bits of what it is given: the MJD's top bits go to block B, the
    // hour's top bit to block C.
    layout::Blocks g = header(h, 4);
    layout::kMjdHigh.put(g, mjd >> layout::kMjdLow.count);
    layout::kMjdLow.put(g, mjd);
    layout::kHourHigh.put(g, hour >> layout::kHourLow.count);
    layout::kHourLow.put(g, hour);
    layout::kMinute.put(g, minute);
    layout::kOffsetNegative.put(g, negative ? 1u : 0u);
    layout::kOffsetHalfHours.put(g, magnitude);
    return toGroup(g);
}

RdsGroup group8A(const GroupHeader &h, unsigned sequence) {
    // A TMC system-information group (variant 0): location table 1, service identifier
    // cycling so that successive groups differ as on air.
    layout::Blocks g = header(h, 8);
    layout::kAppBits.put(g, 0x10u | (sequence & 0x7u));
    layout::kAppBlockC.put(g, 0x0040u | (sequence & 0x3Fu));
    layout::kAppBlockD.put(g, 0x0861u);
    return toGroup(g);
}

RdsGroup group14A(const GroupHeader &h, unsigned variant, uint16_t otherPi,
                  const std::string &otherPs) {
    variant &= 3u;
    layout::Blocks g = header(h, 14);
    layout::kEonVariant.put(g, variant);
    layout::kEonPsFirst.put(g, charAt(otherPs, 2 * variant, ' '));
    layout::kEonPsSecond.put(g, charAt(otherPs, 2 * variant + 1, ' '));
    layout::kEonPi.put(g, otherPi);
    return toGroup(g);
}

}  // namespace fmsim
