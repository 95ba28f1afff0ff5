// The fields that stand at the same place of block B in the groups that carry them, as the
// RDS standard numbers the bits (bit 0 is the least significant); read with bitField().
#pragma once

namespace tavrin {

// Every group.
inline constexpr unsigned kGroupCodeFirstBit = 11;  // group type and version, 5 bits
inline constexpr unsigned kGroupCodeBits = 5;
inline constexpr unsigned kTpBit = 10;
inline constexpr unsigned kPtyFirstBit = 5;
inline constexpr unsigned kPtyBits = 5;
// Groups 0A, 0B, 15B.
inline constexpr unsigned kTaBit = 4;
inline constexpr unsigned kMusicSpeechBit = 3;
inline constexpr unsigned kDiBit = 2;
// Groups 2A, 2B, 10A.
inline constexpr unsigned kTextAbBit = 4;

}  // namespace tavrin
