/*
 * Fills the caller's buffers with a sine computed from a running sample count, or with zeros.
 */
#include "tone_source.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sdr {

ToneSource::ToneSource(double rateHz, double freqHz, float amplitude, double phaseRad)
    : cyclesPerSample_(freqHz / rateHz), amplitude_(amplitude), phase_(phaseRad) {}

void ToneSource::generate(std::span<float> out) {
    for (float &y : out) {
        // Whole turns are dropped before the multiplication by 2π, so the sine's argument stays
        // small however far n_ has counted.
        const double cycles = std::fmod(double(n_++) * cyclesPerSample_, 1.0);
        y = amplitude_ * float(std::sin(2 * std::numbers::pi * cycles + phase_));
    }
}

void SilenceSource::generate(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
}

}  // namespace sdr
