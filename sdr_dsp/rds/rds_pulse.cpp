#include "rds_pulse.hpp"

#include <cmath>

namespace sdr {
namespace {

// The impulse response of the shaping filter, t in symbol periods: the inverse transform of
// cos(pi f / 4) over |f| < 2, which is 8 cos(4 pi t) / (pi (1 - 64 t^2)), of value 2 where the
// denominator vanishes.
double shaping(double t) {
    const double d = 1.0 - 64.0 * t * t;
    if (std::fabs(d) < 1e-9) return 2.0;
    return 8.0 * std::cos(4.0 * M_PI * t) / (M_PI * d);
}

}  // namespace

double rdsPulse(double tau) {
    if (std::fabs(tau) > kRdsPulseHalfSpan) return 0.0;
    return shaping(tau + 0.25) - shaping(tau - 0.25);
}

}  // namespace sdr
