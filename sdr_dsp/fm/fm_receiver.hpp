// FM reception from complex I/Q: the channel at an offset is mixed down, filtered and
// decimated to the multiplex rate, discriminated, and decoded to 48 kHz stereo by an
// MpxDecoder.
#pragma once

#include <atomic>
#include <complex>
#include <memory>
#include <span>
#include <vector>

#include "block_filters.hpp"
#include "liquid_handle.hpp"
#include "mpx_decoder.hpp"

namespace sdr {

struct FmReceiverSettings {
    // A whole number of Hz, at least 250 kHz: 2.4 MS/s, 2.048 MS/s, 1.024 MS/s, 250 kS/s...
    double iqRateHz = 2400000;
    double deemphasisUs = 50;
    bool forceMono = false;
};

// Not copyable. process() is called from one thread at a time; setters and getters may be
// called from any thread, and a setting takes effect at the next process().
class FmReceiver {
  public:
    // The channel's passband: ±100 kHz around the carrier (less where the multiplex rate is
    // too low for it). The offset may go as far as ±(rate/2 − kChannelHalfWidthHz).
    static constexpr double kChannelHalfWidthHz = 100000;

    // Throws std::invalid_argument for a rate that is not a whole number of Hz or is below
    // 250 kHz, or a negative de-emphasis.
    explicit FmReceiver(const FmReceiverSettings &settings);
    FmReceiver(const FmReceiver &) = delete;
    FmReceiver &operator=(const FmReceiver &) = delete;
    ~FmReceiver();

    // The multiplex rate: the I/Q rate over the largest whole factor that keeps it at least
    // 228 kHz (2.4 MS/s → 240 kHz, 2.048 and 1.024 MS/s → 256 kHz, 250 kS/s → 250 kHz).
    double mpxRate() const { return mpxRate_; }
    double iqRate() const { return iqRate_; }
    static constexpr double audioRate() { return MpxDecoder::kAudioRateHz; }

    // Tunes to the channel offsetHz from the I/Q centre. Returns false, changing nothing,
    // when the channel would not fit: |offsetHz| > rate/2 − kChannelHalfWidthHz.
    bool setOffset(double offsetHz);
    double offset() const { return requestedOffset_.load(); }
    void setDeemphasis(double timeConstantUs) { decoder_.setDeemphasis(timeConstantUs); }
    void setForceMono(bool mono) { decoder_.setForceMono(mono); }

    // Receives iq and appends the multiplex to mpx (1.0 = 75 kHz deviation, at mpxRate()) and
    // the sound to audio (interleaved L, R at 48 kHz; see MpxDecoder::process). Any block
    // length; filters keep their remainders for the next call.
    void process(std::span<const std::complex<float>> iq, std::vector<float> &mpx,
                 std::vector<float> &audio);

    // The channel's power after the channel filter, in dB against a full-scale complex sine
    // (|x| = 1), averaged over about 100 ms; -200 before any signal.
    double channelPowerDb() const { return powerDb_.load(std::memory_order_relaxed); }
    // channelPowerDb() mapped linearly: 0 at kStrengthFloorDb (an 8-bit converter's noise
    // floor in 200 kHz is near -60 dB), 100 at kStrengthFullDb (a full-scale carrier), and
    // clamped to 0…100.
    int signalStrength() const;
    static constexpr double kStrengthFloorDb = -60;
    static constexpr double kStrengthFullDb = 0;

    bool pilotLocked() const { return decoder_.pilotLocked(); }
    bool stereo() const { return decoder_.stereo(); }
    float blend() const { return decoder_.blend(); }
    const MpxDecoder &decoder() const { return decoder_; }

  private:
    void applyOffset();

    double iqRate_;
    double mpxRate_;
    std::atomic<double> requestedOffset_{0};
    double offsetNow_ = 0;
    detail::NcoPtr mixer_;
    std::vector<std::unique_ptr<detail::BlockDecimator>> stages_;
    detail::FreqDemPtr discriminator_;
    detail::RealFirFiltPtr equalizer_;
    MpxDecoder decoder_;
    double powerAverage_ = 0;
    bool havePower_ = false;
    std::atomic<double> powerDb_{-200};

    std::vector<std::complex<float>> mixed_;
    std::vector<std::complex<float>> stageIn_;
    std::vector<std::complex<float>> stageOut_;
    std::vector<float> mpxBlock_;
};

}  // namespace sdr
