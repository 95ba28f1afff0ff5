// Reading fields out of RDS blocks: take `count` bits starting at bit `first` (bit 0 is the
// least significant), as the standard numbers them.
#pragma once

#include <cstdint>

namespace tavrin {

constexpr int32_t bitField(uint16_t block, unsigned first, unsigned count) {
    return static_cast<int32_t>((static_cast<uint32_t>(block) >> first) & ((1u << count) - 1u));
}

constexpr int32_t bitAt(uint16_t block, unsigned position) {
    return bitField(block, position, 1);
}

constexpr char16_t highByte(uint16_t block) {
    return static_cast<char16_t>(block >> 8);
}
constexpr char16_t lowByte(uint16_t block) {
    return static_cast<char16_t>(block & 0xFFu);
}

static_assert(bitField(0xF800, 11, 5) == 31);
static_assert(bitField(0x0A50, 4, 4) == 5);
static_assert(bitAt(0x0400, 10) == 1);

}  // namespace tavrin
