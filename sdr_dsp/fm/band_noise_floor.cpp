#include "band_noise_floor.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace sdr {
namespace {

// The quieter bins: a fifth of the band up from the quietest. Between stations a band is
// noise; in a band where stations take four fifths of the spectrum the estimate rises.
constexpr double kQuietShare = 0.2;
// The fifth-quietest of bins that each average kFrames periodograms of white noise lies at
// 0.79 of their mean (their sums are gamma distributed): the estimate is lifted by that.
constexpr double kQuietToMean = 1 / 0.79;
// Bins left out: around 0 Hz, where a dongle's converter leaves a spike, and the outer tenth
// at each edge, where its anti-alias filter lowers the noise.
constexpr unsigned kDcBins = 2;
constexpr double kEdgeShare = 0.1;

}  // namespace

void BandNoiseFloor::PlanDeleter::operator()(void *plan) const {
    fft_destroy_plan(static_cast<fftplan>(plan));
}

BandNoiseFloor::BandNoiseFloor(double iqRateHz)
    : rate_(iqRateHz), window_(kPoints), in_(kPoints), out_(kPoints), power_(kPoints, 0.0) {
    for (unsigned i = 0; i < kPoints; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kPoints);
        window_[i] = float(w);
        windowEnergy_ += w * w;
    }
    plan_.reset(fft_create_plan(kPoints, in_.data(), out_.data(), LIQUID_FFT_FORWARD, 0));
    if (!plan_) throw std::runtime_error("noise floor transform");
}

BandNoiseFloor::~BandNoiseFloor() = default;

void BandNoiseFloor::observe(std::span<const std::complex<float>> iq) {
    sinceEstimate_ += iq.size();
    if (known_ && double(sinceEstimate_) < kEverySeconds * rate_) return;
    // The frames of one estimate may come from several short blocks.
    for (size_t at = 0; at + kPoints <= iq.size() && frames_ < kFrames; at += kPoints) {
        for (unsigned i = 0; i < kPoints; ++i) in_[i] = iq[at + i] * window_[i];
        fft_execute(static_cast<fftplan>(plan_.get()));
        for (unsigned i = 0; i < kPoints; ++i) power_[i] += std::norm(out_[i]);
        ++frames_;
    }
    if (frames_ < kFrames) return;
    bins_.clear();
    const auto edge = unsigned(kEdgeShare * kPoints);
    for (unsigned i = 0; i < kPoints; ++i) {
        // Bin i is the frequency i (upper half: i - kPoints) times rate / kPoints.
        const unsigned fromDc = std::min(i, kPoints - i);
        if (fromDc <= kDcBins || fromDc >= kPoints / 2 - edge) continue;
        bins_.push_back(power_[i] / kFrames);
    }
    const auto quiet = bins_.begin() + std::ptrdiff_t(kQuietShare * double(bins_.size()));
    std::nth_element(bins_.begin(), quiet, bins_.end());
    // A bin of white noise of variance s holds s times the window's energy.
    noisePerSample_ = std::max(*quiet * kQuietToMean / windowEnergy_, 1e-20);
    known_ = true;
    sinceEstimate_ = 0;
    frames_ = 0;
    std::fill(power_.begin(), power_.end(), 0.0);
}

double BandNoiseFloor::powerIn(double bandwidthHz) const {
    return noisePerSample_ * std::min(bandwidthHz / rate_, 1.0);
}

}  // namespace sdr
