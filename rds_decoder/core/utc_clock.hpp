// The clock time of group 4A as one value: UTC in seconds since 1970-01-01 and the local
// offset, taken only when it passes the plausibility rules (minute 0..59, hour 0..23, offset
// within +-15.5 hours, a date from 1900-03-01 to 2100-02-28).
#pragma once

#include <cstdint>
#include <optional>

namespace tavrin {

struct UtcClock {
    int64_t utcSeconds;
    int32_t localOffset;  // signed half hours
};

// Blocks B, C and D of a clean 4A group; nullopt when the time is implausible.
std::optional<UtcClock> utcClock(uint16_t blockB, uint16_t blockC, uint16_t blockD);

}  // namespace tavrin
