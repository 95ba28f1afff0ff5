// The 8-bit codes of alternative-frequency lists (EN 50067 clause 3.2.1.6, Tables 10 to 12).
// Pure function, no state; any thread.
#pragma once

#include <cstdint>

namespace tavrin::rds {

enum class AfCodeKind : uint8_t { NotUsed, Frequency, Filler, NotAssigned, Count, LfMfFollows };

struct AfCode {
    AfCodeKind kind;
    uint32_t kHz;   // the carrier for Frequency, else 0
    uint8_t count;  // the number of AFs that follow for Count, else 0
};

// One AF code. In the VHF meaning (lfMf false): 0 NotUsed; 1..204 Frequency, FM 87.6..107.9
// MHz (kHz = 87500 + 100 * code); 205 Filler; 224..249 Count (count = code - 224, so 224 says
// the station has no AFs); 250 LfMfFollows: the next code is an LF/MF one; 206..223 and
// 251..255 NotAssigned.
// With lfMf true (the code right after a 250) the LF/MF table of the 9 kHz raster: 1..15 LF,
// kHz = 144 + 9 * code (153..279 kHz); 16..135 MF, kHz = 387 + 9 * code (531..1602 kHz);
// 0 and 136..255 are not defined there and give NotAssigned.
AfCode decodeAfCode(uint8_t code, bool lfMf);

// The VHF meaning alone, inline: the decoders ask it of every code of every list.
constexpr AfCode decodeVhfAfCode(uint8_t code) {
    constexpr uint8_t kLastVhf = 204, kFiller = 205, kNoAfs = 224, kMostAfs = 249,
                      kLfMfFollows = 250;
    constexpr uint32_t kVhfBaseKHz = 87500, kVhfStepKHz = 100;
    if (code == 0) return {AfCodeKind::NotUsed, 0, 0};
    if (code <= kLastVhf) return {AfCodeKind::Frequency, kVhfBaseKHz + kVhfStepKHz * code, 0};
    if (code == kFiller) return {AfCodeKind::Filler, 0, 0};
    if (code >= kNoAfs && code <= kMostAfs)
        return {AfCodeKind::Count, 0, static_cast<uint8_t>(code - kNoAfs)};
    if (code == kLfMfFollows) return {AfCodeKind::LfMfFollows, 0, 0};
    return {AfCodeKind::NotAssigned, 0, 0};
}

}  // namespace tavrin::rds
