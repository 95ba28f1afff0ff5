/*
 * Checks a group 4A's clock fields and turns them into one count of UTC seconds, leaving the local
 * offset separate.
 */
#include "utc_clock.hpp"

#include <rds_group_layout.hpp>

namespace tavrin {
namespace {

constexpr int32_t kFirstMjd = 15079;  // 1900-03-01, where the standard's formulas start
constexpr int32_t kLastMjd = 88127;   // 2100-02-28, where they end
constexpr int32_t kUnixEpochMjd = 40587;
constexpr int32_t kMaxOffsetHalfHours = 31;
constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

std::optional<UtcClock> utcClock(uint16_t blockB, uint16_t blockC, uint16_t blockD) {
    const auto [mjd, hour, minute, offset] = ::rds::layout::clockFields(blockB, blockC, blockD);
    if (mjd < kFirstMjd || mjd > kLastMjd || hour > 23 || minute > 59 ||
        offset > kMaxOffsetHalfHours || offset < -kMaxOffsetHalfHours)
        return std::nullopt;
    // Widened first: late dates overflow 32 bits. MJD 40588 at 01:30 gives 86400 + 3600 + 1800 =
    // 91800.
    const int64_t seconds =
        (int64_t{mjd} - kUnixEpochMjd) * kSecondsPerDay + int64_t{hour} * 3600 + minute * 60;
    return UtcClock{seconds, offset};
}

}  // namespace tavrin
