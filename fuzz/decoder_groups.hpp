// The groups of the decoder fuzzers' input (decoder_input in input_formats.hpp), read out of
// it: nine bytes a group after the flags byte.
#pragma once

#include <selvor.h>

#include <cstddef>
#include <cstdint>

#include "input_formats.hpp"

namespace fuzz::decoder_input {

inline constexpr size_t kGroupBytes = 9;
inline constexpr size_t kFirstGroupAt = 1;  // after the flags byte
inline constexpr uint32_t kErrored[4] = {RDS_BLOCK_A_ERRORED, RDS_BLOCK_B_ERRORED,
                                         RDS_BLOCK_C_ERRORED, RDS_BLOCK_D_ERRORED};

// The byte after the group's blocks at `at`: errored blocks and retune bits.
inline uint8_t extraAt(const uint8_t *data, size_t at) {
    return data[at + 8];
}

// The group of kGroupBytes at `at`, its blocks marked errored as its extra byte says.
inline RdsGroupRecord groupAt(const uint8_t *data, size_t at) {
    auto block = [&](size_t k) {
        return static_cast<uint16_t>((data[at + 2 * k] << 8) | data[at + 2 * k + 1]);
    };
    RdsGroupRecord group{sizeof(RdsGroupRecord), block(0), block(1), block(2), block(3), 0};
    const uint8_t extra = extraAt(data, at);
    for (size_t k = 0; k < 4; ++k)
        if ((extra >> k) & 1u) group.errorFlags |= kErrored[k];
    return group;
}

}  // namespace fuzz::decoder_input
