// Broadcast FM's pre-emphasis and de-emphasis: a first-order curve with time constant
// 50 µs (Europe) or 75 µs (the Americas). 0 µs means none.
#pragma once

#include <vector>

namespace sdr {

// The standard de-emphasis curve's gain in dB at freqHz: -10·log10(1 + (2π·f·τ)²).
// Pre-emphasis is its negative. 0 dB when timeConstantUs is 0.
double deemphasisGainDb(double timeConstantUs, double freqHz);

namespace detail {

// Pole of the one-pole low-pass y[n] = (1-a)·x[n] + a·y[n-1] with the RC time constant
// timeConstantUs at rateHz (0 when timeConstantUs is 0: the filter passes x unchanged). At
// the multiplex rates (≥ 128 kHz) it follows the analog curve within 0.2 dB to 15 kHz.
float deemphasisPole(double timeConstantUs, double rateHz);

}  // namespace detail
}  // namespace sdr
