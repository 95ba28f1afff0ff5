/*
 * Degrades clean I/Q into what a receiver would sample. The constructor turns Hz, dB and ppm into
 * per-sample phase steps, gains and a resampling ratio, and builds only the stages the settings
 * ask for. process() runs a block through whichever stages exist. The echo line, oscillators,
 * resampler and random generator keep their state between calls, so consecutive blocks join into
 * one stream.
 */
#include "iq_channel.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace sdr {

IqChannel::IqChannel(const IqChannelSettings &settings)
    : settings_(settings), random_(settings.seed) {
    const double rate = settings.iqRateHz;
    // Written as a negated comparison so that NaN is rejected too.
    if (!(rate > 0)) throw std::invalid_argument("channel rate must be positive");
    if (!(std::fabs(settings.sampleRatePpm) <= 1000))
        throw std::invalid_argument("clock error beyond 1000 ppm");
    if (settings.cnDb) {
        const double inChannel = settings.carrierPower / std::pow(10.0, *settings.cnDb / 10);
        noisePower_ = inChannel * rate / 200000;
        gauss_ = std::normal_distribution<float>(0.0f, float(std::sqrt(noisePower_ / 2)));
    }
    if (settings.fading) {
        const TwoPathFading &f = *settings.fading;
        if (!(f.delayUs >= 0 && f.delayUs <= 1e6)) throw std::invalid_argument("echo delay");
        const auto delay = std::size_t(std::lround(f.delayUs * 1e-6 * rate));
        // 5 µs at 2.4 MHz is 12 samples, so 13 slots; a zero delay leaves one slot, which returns
        // the sample just written.
        echoLine_.assign(delay + 1, {});
        echoGain_ = float(std::pow(10.0, f.gainDb / 20));
        echoRotor_ = detail::checked(detail::NcoPtr(nco_crcf_create(LIQUID_VCO)), "echo rotor");
        nco_crcf_set_frequency(echoRotor_.get(), float(2 * std::numbers::pi * f.dopplerHz / rate));
    }
    if (settings.frequencyOffsetHz != 0) {
        offset_ = detail::checked(detail::NcoPtr(nco_crcf_create(LIQUID_VCO)), "tuner offset");
        nco_crcf_set_frequency(offset_.get(),
                               float(2 * std::numbers::pi * settings.frequencyOffsetHz / rate));
    }
    if (settings.sampleRatePpm != 0) {
        clock_ =
            detail::checked(detail::ResamplerPtr(resamp_crcf_create(
                                float(1 + settings.sampleRatePpm * 1e-6), 16, 0.45f, 70.0f, 256)),
                            "clock resampler");
    }
}

IqChannel::~IqChannel() = default;

void IqChannel::process(std::span<const std::complex<float>> in,
                        std::vector<std::complex<float>> &out) {
    work_.assign(in.begin(), in.end());
    if (echoRotor_) {
        for (auto &x : work_) {
            // The line holds the last delay+1 inputs; the oldest is the echo's.
            echoLine_[echoPos_] = x;
            echoPos_ = (echoPos_ + 1) % echoLine_.size();
            std::complex<float> turn;
            nco_crcf_cexpf(echoRotor_.get(), &turn);
            nco_crcf_step(echoRotor_.get());
            // The line already holds the unmodified input, so the echo does not feed back into
            // itself.
            x += echoGain_ * turn * echoLine_[echoPos_];
        }
    }
    if (offset_)
        nco_crcf_mix_block_up(offset_.get(), work_.data(), work_.data(), unsigned(work_.size()));
    std::vector<std::complex<float>> *result = &work_;
    if (clock_) {
        // Room for the largest permitted error: 2400 samples at +1000 ppm give about 2402, and
        // 2420 are reserved.
        resampled_.resize(work_.size() + work_.size() / 500 + 16);
        unsigned written = 0;
        resamp_crcf_execute_block(clock_.get(), work_.data(), unsigned(work_.size()),
                                  resampled_.data(), &written);
        resampled_.resize(written);
        result = &resampled_;
    }
    // Added after the resampler, whose filter would otherwise colour the noise.
    if (noisePower_ > 0)
        for (auto &x : *result) x += std::complex<float>(gauss_(random_), gauss_(random_));
    out.insert(out.end(), result->begin(), result->end());
}

}  // namespace sdr
