/*
 * Computes a first-order low-pass's analog gain and its digital pole.
 */
#include "emphasis.hpp"

#include <cmath>
#include <numbers>

namespace sdr {

double deemphasisGainDb(double timeConstantUs, double freqHz) {
    const double wt = 2 * std::numbers::pi * freqHz * timeConstantUs * 1e-6;
    return -10 * std::log10(1 + wt * wt);
}

namespace detail {

float deemphasisPole(double timeConstantUs, double rateHz) {
    if (timeConstantUs <= 0) return 0.0f;
    // 50 µs at 200000 Hz is 10 samples: exp(-0.1), about 0.905.
    return static_cast<float>(std::exp(-1.0 / (timeConstantUs * 1e-6 * rateHz)));
}

}  // namespace detail
}  // namespace sdr
