/*
 * Locks a loop to the 19 kHz pilot and uses its doubled phase to bring L−R down beside L+R. The
 * two travel as the imaginary and real parts of one complex signal, so they share the de-emphasis
 * and the resampler and stay aligned. process() first takes over requested settings, runs the loop
 * over the block, judges the pilot once, then resamples and forms left and right. Loop, filter and
 * blend state carry over from block to block.
 */
#include "mpx_decoder.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "emphasis.hpp"

namespace sdr {
namespace {

constexpr double kPilotHz = 19000;
// The loop's arm filter: wide enough for a quick pull-in, narrow enough that audio below
// 15 kHz and L−R above 23 kHz (4 kHz away after mixing) are 70 dB down.
constexpr float kPilotArmHz = 300;
constexpr unsigned kPilotArmOrder = 4;
// Loop natural frequency: slow against the arm filter's delay, quick against a tune.
constexpr double kPllNaturalHz = 15;
// Holds the loop's frequency between 18,940 and 19,060 Hz, about 0.3 % either way.
constexpr double kPllPullRangeHz = 60;
constexpr double kAverageSeconds = 0.03;
constexpr double kBlendSeconds = 0.05;
// Two thresholds keep the lock from flickering: a pilot level of 0.025 holds an existing lock but
// cannot start one.
constexpr float kLockLevel = 0.03f, kUnlockLevel = 0.02f;
constexpr float kLockSnrDb = 10, kUnlockSnrDb = 6;
// The sound's low-pass: 15 kHz passes, the pilot at 19 kHz (and all above) goes.
constexpr double kAudioPassHz = 15000, kAudioStopHz = 18500;
constexpr float kAudioStopDb = 70;

// The resampler is given the rate as an integer, so a fraction would be cut off there and the
// audio rate would be slightly wrong. NaN fails the first test.
double checkedRate(double rate) {
    if (!(rate >= 128000) || rate != std::floor(rate) || rate > 1e8)
        throw std::invalid_argument(
            "multiplex rate must be a whole number of Hz, at least 128 kHz");
    return rate;
}

}  // namespace

MpxDecoder::MpxDecoder(const MpxDecoderSettings &settings)
    : rate_(checkedRate(settings.mpxRateHz)),
      requestedDeemphasisUs_(settings.deemphasisUs),
      requestedMono_(settings.forceMono),
      resampler_(std::uint64_t(rate_), std::uint64_t(kAudioRateHz), kAudioPassHz, kAudioStopHz,
                 kAudioStopDb) {
    if (settings.deemphasisUs < 0) throw std::invalid_argument("negative de-emphasis");
    nominalPilotStep_ = 2 * std::numbers::pi * kPilotHz / rate_;
    maxPilotStep_ = 2 * std::numbers::pi * kPllPullRangeHz / rate_;
    // A second-order loop with damping 0.707: its integrator tracks the pilot's frequency
    // (a converter's clock error moves it), its proportional arm the phase.
    const double wn = 2 * std::numbers::pi * kPllNaturalHz / rate_;
    // At 240 kHz wn is about 3.9e-4 radians a sample, giving gains of about 1.5e-7 for the
    // integrator and 5.6e-4 for the phase.
    loopIntegral_ = wn * wn;
    loopProportional_ = 2 * 0.707 * wn;
    pilotStep_ = nominalPilotStep_;
    pilotLowpass_ =
        detail::checked(detail::IirFiltPtr(iirfilt_crcf_create_prototype(
                            LIQUID_IIRDES_BUTTER, LIQUID_IIRDES_LOWPASS, LIQUID_IIRDES_SOS,
                            kPilotArmOrder, float(kPilotArmHz / rate_), 0.0f, 1.0f, 60.0f)),
                        "pilot arm filter");
    averageAlpha_ = float(1 - std::exp(-1 / (kAverageSeconds * rate_)));
    // Based on the audio rate, unlike the averages above, because the blend advances once per
    // output frame.
    blendAlpha_ = float(1 - std::exp(-1 / (kBlendSeconds * kAudioRateHz)));
    applySettings();
}

MpxDecoder::~MpxDecoder() = default;

void MpxDecoder::setDeemphasis(double timeConstantUs) {
    // A negative value or NaN is ignored and the earlier request stays in force, whereas the
    // constructor throws for a negative one.
    if (timeConstantUs >= 0) requestedDeemphasisUs_.store(timeConstantUs);
}

void MpxDecoder::setForceMono(bool mono) {
    requestedMono_.store(mono);
}

void MpxDecoder::applySettings() {
    mono_ = requestedMono_.load();
    const double us = requestedDeemphasisUs_.load();
    // Rebuilding would clear the filter's memory and disturb the sound, so an unchanged value
    // keeps the filter.
    if (us == deemphasisUs_) return;
    deemphasisUs_ = us;
    deemphasis_.reset();
    // Zero leaves the handle empty, which makes process() skip de-emphasis.
    if (us <= 0) return;
    const float a = detail::deemphasisPole(us, rate_);
    // y[n] = (1 − a)·x[n] + a·y[n−1], with unity gain at DC.
    float b[2] = {1 - a, 0};
    float den[2] = {1, -a};
    deemphasis_ =
        detail::checked(detail::IirFiltPtr(iirfilt_crcf_create(b, 2, den, 2)), "de-emphasis");
}

void MpxDecoder::process(std::span<const float> mpx, std::vector<float> &audio) {
    applySettings();
    baseband_.resize(mpx.size());
    for (std::size_t i = 0; i < mpx.size(); ++i) {
        const float x = mpx[i];
        const float phase = float(pilotPhase_);
        const float s = std::sin(phase), c = std::cos(phase);
        // x·j·e^(−jφ): for a pilot A·sin θ the arm holds (A/2)·e^(j(θ−φ)).
        std::complex<float> arm;
        iirfilt_crcf_execute(pilotLowpass_.get(), std::complex<float>(x * s, x * c), &arm);
        // Doubling undoes the mixing loss: in lock inPhase is the pilot's amplitude A and
        // quadrature is near 0.
        const float inPhase = 2 * arm.real(), quadrature = 2 * arm.imag();
        // The angle does not depend on the pilot's level, so the loop gain stays the same for weak
        // and strong pilots.
        const double error = std::atan2(quadrature, inPhase);
        // The clamp also stops the integrator from wandering off when there is only noise to
        // follow.
        pilotStep_ =
            std::clamp(pilotStep_ + loopIntegral_ * error, nominalPilotStep_ - maxPilotStep_,
                       nominalPilotStep_ + maxPilotStep_);
        pilotPhase_ += pilotStep_ + loopProportional_ * error;
        // One subtraction is enough, as a step stays below 1 radian even at 128 kHz. The bounded
        // phase keeps its precision when cast to float.
        if (pilotPhase_ >= 2 * std::numbers::pi) pilotPhase_ -= 2 * std::numbers::pi;
        if (pilotPhase_ < 0) pilotPhase_ += 2 * std::numbers::pi;
        avgInPhase_ += averageAlpha_ * (inPhase - avgInPhase_);
        avgQuadPower_ += averageAlpha_ * (quadrature * quadrature - avgQuadPower_);
        // The subcarrier is sin 2θ; multiplying by 2·sin 2θ brings L−R down at unit gain.
        const float subcarrier = 2 * s * c;
        // (L−R)/2·sin 2θ times 2·sin 2θ is (L−R)/2·(1 − cos 4θ). The 76 kHz product, and the pilot
        // and subcarrier still in the real part, are removed by the resampler's low-pass.
        baseband_[i] = {x, 2 * x * subcarrier};
    }
    if (deemphasis_ && !baseband_.empty())
        iirfilt_crcf_execute_block(deemphasis_.get(), baseband_.data(), unsigned(baseband_.size()),
                                   baseband_.data());
    // Must precede the output loop, which fades towards the target set here.
    updatePilotState();

    resampled_.clear();
    resampler_.process(baseband_, resampled_);
    const std::size_t start = audio.size();
    audio.resize(start + 2 * resampled_.size());
    const float gain = 1 / kFullScaleDeviation;
    for (std::size_t i = 0; i < resampled_.size(); ++i) {
        blendNow_ += blendAlpha_ * (blendTarget_ - blendNow_);
        // With full blend, m = d = 0.45 gives 0.9 on the left and 0 on the right before the gain;
        // with a blend of 0 both sides carry m.
        const float m = resampled_[i].real(), d = blendNow_ * resampled_[i].imag();
        audio[start + 2 * i] = (m + d) * gain;
        audio[start + 2 * i + 1] = (m - d) * gain;
    }
    blend_.store(blendNow_, std::memory_order_relaxed);
    stereo_.store(lockedNow_ && !mono_ && blendNow_ > 0.01f, std::memory_order_relaxed);
}

void MpxDecoder::updatePilotState() {
    // A negative average means the loop is in antiphase, which counts as no pilot.
    const float level = std::max(avgInPhase_, 0.0f);
    // The floors keep the logarithm finite: silence reads 0 dB and so cannot lock. A level of 0.09
    // with a quadrature power of 8.1e-6 reads 30 dB.
    const float snrDb =
        10 * std::log10(std::max(level * level, 1e-12f) / std::max(avgQuadPower_, 1e-12f));
    if (lockedNow_)
        lockedNow_ = level >= kUnlockLevel && snrDb >= kUnlockSnrDb;
    else
        lockedNow_ = level >= kLockLevel && snrDb >= kLockSnrDb;
    blendTarget_ = 0;
    if (lockedNow_ && !mono_)
        blendTarget_ = std::clamp((snrDb - kBlendLowDb) / (kBlendHighDb - kBlendLowDb), 0.0f, 1.0f);
    // Forced mono cuts the difference signal at once, while a lost pilot lets it fade; leaving
    // mono fades stereo back in from 0.
    if (mono_) blendNow_ = 0;
    locked_.store(lockedNow_, std::memory_order_relaxed);
    pilotLevel_.store(level, std::memory_order_relaxed);
    pilotSnrDb_.store(snrDb, std::memory_order_relaxed);
}

}  // namespace sdr
