/*
 * Generates frequency-modulated I/Q from a real multiplex source. Both generate and addTo rely on
 * fill, which pulls multiplex blocks, resamples them to the I/Q rate, modulates, shifts and
 * scales, leaving the result in iq_. Resampled samples beyond those asked for wait in upsampled_,
 * so successive calls continue one signal.
 */
#include "fm_modulator.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace sdr {
namespace {

const FmModulatorSettings &checked(const FmModulatorSettings &s) {
    // The resampler takes integer rates, so a fraction would be lost in the cast.
    auto whole = [](double r) { return r > 0 && r == std::floor(r) && r < 1e9; };
    if (!whole(s.mpxRateHz) || !whole(s.iqRateHz) || s.iqRateHz < s.mpxRateHz)
        throw std::invalid_argument("modulator rates must be whole Hz, I/Q at least the MPX");
    // The negated comparison also refuses a NaN offset.
    if (!(std::fabs(s.offsetHz) <= s.iqRateHz / 2))
        throw std::invalid_argument("carrier offset outside the I/Q band");
    return s;
}

}  // namespace

FmModulator::FmModulator(const FmModulatorSettings &settings, SampleSource &mpx)
    : settings_(checked(settings)),
      mpx_(mpx),
      // The multiplex's content ends near 60 kHz (RDS); its images start a rate above.
      resampler_(std::uint64_t(settings.mpxRateHz), std::uint64_t(settings.iqRateHz),
                 0.4 * settings.mpxRateHz, 0.6 * settings.mpxRateHz, 70.0f) {
    // The ratio is the frequency shift, in cycles per sample, for a message value of 1: 75000 /
    // 250000 gives 0.3.
    modulator_ = detail::checked(
        detail::FreqModPtr(freqmod_create(float(settings.deviationHz / settings.iqRateHz))),
        "frequency modulator");
    offset_ = detail::checked(detail::NcoPtr(nco_crcf_create(LIQUID_VCO)), "offset oscillator");
    nco_crcf_set_frequency(offset_.get(),
                           float(2 * std::numbers::pi * settings.offsetHz / settings.iqRateHz));
}

FmModulator::~FmModulator() = default;

void FmModulator::fill(std::size_t n) {
    message_.resize(n);
    std::size_t have = 0;
    while (have < n) {
        if (upsampledUsed_ == upsampled_.size()) {
            upsampled_.clear();
            upsampledUsed_ = 0;
            // A multiple of decimation() leaves nothing pending in the resampler, so each refill
            // yields output and the loop advances: at 5 out for 4 in, 256 samples give 320.
            const std::size_t block = resampler_.decimation() * std::size_t(64);
            mpxBlock_.resize(block);
            mpx_.generate(mpxBlock_);
            mpxComplex_.assign(mpxBlock_.begin(), mpxBlock_.end());
            resampler_.process(mpxComplex_, upsampled_);
        }
        while (have < n && upsampledUsed_ < upsampled_.size())
            message_[have++] = upsampled_[upsampledUsed_++].real();
    }
    iq_.resize(n);
    freqmod_modulate_block(modulator_.get(), message_.data(), unsigned(n), iq_.data());
    if (settings_.offsetHz != 0)
        nco_crcf_mix_block_up(offset_.get(), iq_.data(), iq_.data(), unsigned(n));
    if (settings_.amplitude != 1.0f)
        for (auto &v : iq_) v *= settings_.amplitude;
}

void FmModulator::generate(std::span<std::complex<float>> out) {
    fill(out.size());
    std::copy(iq_.begin(), iq_.end(), out.begin());
}

// Sums into what out already holds, so the caller must have initialised it.
void FmModulator::addTo(std::span<std::complex<float>> out) {
    fill(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += iq_[i];
}

}  // namespace sdr
