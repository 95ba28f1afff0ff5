/*
 * Sums the multiplex sample by sample from equally long blocks pulled from each source. The sample
 * count and the last left and right inputs carry over between calls, so neither the pilot's phase
 * nor the pre-emphasis jumps at a block boundary.
 */
#include "mpx_composer.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "emphasis.hpp"

namespace sdr {

MpxComposer::MpxComposer(const MpxComposerSettings &settings, SampleSource &left,
                         SampleSource &right, SampleSource *rds)
    : settings_(settings), left_(left), right_(right), rds_(rds) {
    if (!(settings.rateHz >= 128000)) throw std::invalid_argument("multiplex rate below 128 kHz");
    if (settings.preemphasisUs < 0) throw std::invalid_argument("negative pre-emphasis");
    pole_ = detail::deemphasisPole(settings.preemphasisUs, settings.rateHz);
}

void MpxComposer::generate(std::span<float> out) {
    const std::size_t n = out.size();
    l_.resize(n);
    r_.resize(n);
    left_.generate(l_);
    right_.generate(r_);
    if (rds_ != nullptr) {
        rdsBuffer_.resize(n);
        rds_->generate(rdsBuffer_);
    }
    const double pilotCycles = 19000.0 / settings_.rateHz;
    const float half = settings_.programmeLevel / 2;
    // With a pole of 0.8 the gain is 5: a steady 1.0 stays 1.0, while a step from 0 to 1 starts at
    // 5.
    const float emphasisGain = 1 / (1 - pole_);
    for (std::size_t i = 0; i < n; ++i) {
        float l = l_[i], r = r_[i];
        if (pole_ > 0) {
            // (x[n] − a·x[n−1]) / (1 − a): unity at DC, rising 6 dB an octave past 1/(2πτ).
            const float pl = (l - pole_ * lastLeft_) * emphasisGain;
            const float pr = (r - pole_ * lastRight_) * emphasisGain;
            // The filter needs the raw previous input; storing the emphasised value would make it
            // recursive.
            lastLeft_ = l;
            lastRight_ = r;
            l = pl;
            r = pr;
        }
        float y = half * (l + r);
        if (settings_.stereo) {
            // Computed from the count rather than accumulated, so rounding errors do not build up;
            // fmod keeps the sine's argument within one turn.
            const double theta = 2 * std::numbers::pi * std::fmod(double(n_) * pilotCycles, 1.0);
            const float s = float(std::sin(theta)), c = float(std::cos(theta));
            // 2·s·c is sin 2θ, which ties the subcarrier to the pilot's phase.
            y += settings_.pilotLevel * s + half * (l - r) * (2 * s * c);
        }
        // Outside the stereo branch, so RDS is also sent in mono.
        if (rds_ != nullptr) y += settings_.rdsLevel * rdsBuffer_[i];
        out[i] = y;
        ++n_;
    }
}

}  // namespace sdr
