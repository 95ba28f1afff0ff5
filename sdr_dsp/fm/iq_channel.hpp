// What lies between a transmitter and the receiver's samples: a second, fading path, the
// tuner's frequency error, the converter's clock error, and the receiver's white noise.
#pragma once

#include <complex>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "liquid_handle.hpp"

namespace sdr {

struct TwoPathFading {
    // The echo's delay (rounded to whole I/Q samples) and level against the direct path.
    double delayUs = 5;
    double gainDb = -6;
    // The rate at which the echo's phase turns against the direct path.
    double dopplerHz = 5;
};

struct IqChannelSettings {
    double iqRateHz = 2400000;
    // White noise for this carrier-to-noise ratio in 200 kHz, against a carrier of power
    // carrierPower (1.0: an FmModulator of amplitude 1). None without a value.
    std::optional<double> cnDb{};
    float carrierPower = 1.0f;
    // The tuner's error: the whole band arrives shifted by this much.
    double frequencyOffsetHz = 0;
    // The converter's clock error: it runs fast by this many parts per million, so one
    // second of signal comes as (1 + ppm·1e-6)·iqRate samples.
    double sampleRatePpm = 0;
    std::optional<TwoPathFading> fading{};
    std::uint32_t seed = 1;
};

// Applied in the order the air and the dongle apply them: fading, the tuner's offset, the
// clock error, the noise. Not thread-safe: one thread processes.
class IqChannel {
  public:
    // Throws std::invalid_argument for a non-positive rate, a clock error beyond ±1000 ppm
    // or an echo delay longer than one second.
    explicit IqChannel(const IqChannelSettings &settings);
    IqChannel(const IqChannel &) = delete;
    IqChannel &operator=(const IqChannel &) = delete;
    ~IqChannel();

    // Appends what the receiver samples from `in` to out: in.size() samples, or about
    // (1 + ppm·1e-6) times as many under a clock error.
    void process(std::span<const std::complex<float>> in, std::vector<std::complex<float>> &out);

    // Noise power per I/Q sample (0 without noise): the ratio's noise spread over the rate.
    double noisePower() const { return noisePower_; }

  private:
    IqChannelSettings settings_;
    double noisePower_ = 0;
    std::vector<std::complex<float>> echoLine_;
    std::size_t echoPos_ = 0;
    std::complex<float> echoGain_;
    detail::NcoPtr echoRotor_;
    detail::NcoPtr offset_;
    detail::ResamplerPtr clock_;
    std::mt19937 random_;
    std::normal_distribution<float> gauss_;
    std::vector<std::complex<float>> work_;
    std::vector<std::complex<float>> resampled_;
};

}  // namespace sdr
