// FM reception from complex I/Q: the channel at an offset is mixed down, filtered and
// decimated to the multiplex rate, discriminated, and decoded to 48 kHz stereo by an
// MpxDecoder.
#pragma once

#include <atomic>
#include <complex>
#include <memory>
#include <span>
#include <vector>

#include "band_noise_floor.hpp"
#include "block_filters.hpp"
#include "carrier_follower.hpp"
#include "liquid_handle.hpp"
#include "mpx_decoder.hpp"

namespace sdr {

struct FmReceiverSettings {
    // A whole number of Hz, at least 250 kHz: 2.4 MS/s, 2.048 MS/s, 1.024 MS/s, 250 kS/s...
    double iqRateHz = 2400000;
    double deemphasisUs = 50;
    bool forceMono = false;
    // Automatic frequency control: once the carrier's reading has settled after a tune, the
    // channel moves onto the carrier (CarrierFollower: slowly, at most 60 kHz off the offset
    // asked for), so that a station off its channel keeps the channel filter's whole width.
    bool followCarrier = false;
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
    // when the channel would not fit: |offsetHz| > rate/2 − kChannelHalfWidthHz. Another
    // offset than the one in force starts the carrier following over, from no correction.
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
    // Where the carrier in the channel sits against the centre of the channel that
    // setOffset() asked for, in Hz: the mean of the discriminator's output over about 10 ms
    // (a programme has no lasting mean), plus the correction that followCarrier had in force.
    // A station's own channel reads near 0; the edge of a neighbour 100 kHz away reads tens
    // of kHz, so that a seek can tell the two apart, followed or not. 0 before any signal.
    double carrierOffsetHz() const { return carrierOffsetHz_.load(std::memory_order_relaxed); }
    // How far followCarrier has moved the channel off the offset asked for, in Hz (towards
    // the carrier: the channel sits at offset() + this); always 0 without it.
    double carrierCorrectionHz() const { return correctionHz_.load(std::memory_order_relaxed); }
    // The channel's carrier to noise in 200 kHz, in dB: its power less the band's noise floor
    // (BandNoiseFloor) in the channel's noise bandwidth, over that floor in 200 kHz. Very low
    // (-200) for a channel of noise alone or before any signal.
    double carrierToNoiseDb() const { return carrierToNoiseDb_.load(std::memory_order_relaxed); }
    // carrierToNoiseDb() mapped linearly: 0 at 0 dB (noise alone), 100 at kStrengthFullCnDb
    // and above; 2 points a dB. The level reads the same at any tuner gain and recording
    // level: an FM receiver gets clean sound from about 12 dB (24) up, and stereo without
    // hiss from about 40 dB (80).
    int signalStrength() const;
    static constexpr double kStrengthFullCnDb = 50;

    bool pilotLocked() const { return decoder_.pilotLocked(); }
    bool stereo() const { return decoder_.stereo(); }
    float blend() const { return decoder_.blend(); }
    const MpxDecoder &decoder() const { return decoder_; }

  private:
    void applyOffset();

    double iqRate_;
    double mpxRate_;
    std::atomic<double> requestedOffset_{0};
    double nominalNow_ = 0;  // the offset asked for, as process() last took it
    double offsetNow_ = 0;   // where the mixer is: nominalNow_ and the correction
    bool followCarrier_;
    CarrierFollower follower_;
    std::atomic<double> correctionHz_{0};
    detail::NcoPtr mixer_;
    std::vector<std::unique_ptr<detail::BlockDecimator>> stages_;
    detail::FreqDemPtr discriminator_;
    detail::RealFirFiltPtr equalizer_;
    MpxDecoder decoder_;
    double powerAverage_ = 0;
    bool havePower_ = false;
    std::atomic<double> powerDb_{-200};
    BandNoiseFloor noise_;
    double noiseBandwidthHz_ = 0;
    std::atomic<double> carrierToNoiseDb_{-200};
    double offsetAverage_ = 0;
    bool haveOffset_ = false;
    std::atomic<double> carrierOffsetHz_{0};

    std::vector<std::complex<float>> mixed_;
    std::vector<std::complex<float>> stageIn_;
    std::vector<std::complex<float>> stageOut_;
    std::vector<float> mpxBlock_;
};

}  // namespace sdr
