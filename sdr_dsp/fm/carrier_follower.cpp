#include "carrier_follower.hpp"

#include <algorithm>
#include <cmath>

namespace sdr {

void CarrierFollower::restart() {
    correction_ = 0;
    heard_ = 0;
}

double CarrierFollower::follow(double carrierHz, double seconds, double reachHz) {
    if (!(seconds > 0) || !std::isfinite(carrierHz)) return correction_;
    heard_ += seconds;
    if (heard_ < kSettleSeconds) return correction_;
    // The reading is against the nominal channel, so the loop settles where the carrier
    // sits at the centre of the corrected one, whatever the correction.
    const double gain = 1 - std::exp(-seconds / kFollowSeconds);
    const double reach = std::clamp(reachHz, 0.0, kReachHz);
    correction_ = std::clamp(correction_ + gain * (carrierHz - correction_), -reach, reach);
    return correction_;
}

}  // namespace sdr
