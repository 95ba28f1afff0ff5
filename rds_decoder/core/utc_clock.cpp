#include "utc_clock.hpp"

#include "bit_field.hpp"

namespace tavrin {
namespace {

constexpr int32_t kFirstMjd = 15079;  // 1900-03-01, where the standard's formulas start
constexpr int32_t kLastMjd = 88127;   // 2100-02-28, where they end
constexpr int32_t kUnixEpochMjd = 40587;
constexpr int32_t kMaxOffsetHalfHours = 31;
constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

std::optional<UtcClock> utcClock(uint16_t blockB, uint16_t blockC, uint16_t blockD) {
    const int32_t mjd = bitField(blockB, 0, 2) << 15 | bitField(blockC, 1, 15);
    const int32_t hour = bitAt(blockC, 0) << 4 | bitField(blockD, 12, 4);
    const int32_t minute = bitField(blockD, 6, 6);
    const int32_t magnitude = bitField(blockD, 0, 5);
    const int32_t offset = bitAt(blockD, 5) != 0 ? -magnitude : magnitude;
    if (mjd < kFirstMjd || mjd > kLastMjd || hour > 23 || minute > 59 ||
        magnitude > kMaxOffsetHalfHours)
        return std::nullopt;
    const int64_t seconds =
        (int64_t{mjd} - kUnixEpochMjd) * kSecondsPerDay + int64_t{hour} * 3600 + minute * 60;
    return UtcClock{seconds, offset};
}

}  // namespace tavrin
