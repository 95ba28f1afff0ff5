// The FM multiplex (the discriminator's output) to stereo sound: a PLL on the 19 kHz pilot,
// L−R from the 38 kHz subcarrier at twice the pilot's phase, blend towards mono on a weak or
// noisy pilot, de-emphasis, and a rational resampler to 48 kHz.
#pragma once

#include <atomic>
#include <complex>
#include <span>
#include <vector>

#include "block_filters.hpp"
#include "liquid_handle.hpp"

namespace sdr {

struct MpxDecoderSettings {
    // Rate of the multiplex in Hz: a whole number of at least 128 kHz (rtl_fm -M fm writes
    // e.g. 171 kHz; FmReceiver hands 240 or 256 kHz).
    double mpxRateHz = 240000;
    // De-emphasis time constant: 50 µs, 75 µs, or 0 for none.
    double deemphasisUs = 50;
    bool forceMono = false;
};

// Not copyable. process() is called from one thread at a time; the setters and the state
// getters may be called from any thread: a setting takes effect at the next process().
class MpxDecoder {
  public:
    static constexpr double kAudioRateHz = 48000;
    // A programme deviation of 90 % (67.5 kHz, what the pilot leaves) is full-scale sound.
    static constexpr float kFullScaleDeviation = 0.9f;

    // Throws std::invalid_argument for a rate below 128 kHz or not a whole number of Hz, or a
    // negative time constant.
    explicit MpxDecoder(const MpxDecoderSettings &settings);
    MpxDecoder(const MpxDecoder &) = delete;
    MpxDecoder &operator=(const MpxDecoder &) = delete;
    ~MpxDecoder();

    // Decodes mpx (1.0 = 75 kHz deviation) and appends the sound to audio as interleaved
    // L, R floats at 48 kHz (full scale ±1.0; louder programmes exceed it, nothing clips).
    // Any block length; the resampler's remainder waits for the next call, so the output
    // holds mpx.size()·48000/rate frames on average, in steps of whole resampler blocks.
    void process(std::span<const float> mpx, std::vector<float> &audio);

    // Negative values are ignored.
    void setDeemphasis(double timeConstantUs);
    void setForceMono(bool mono);

    double mpxRateHz() const { return rate_; }

    // The PLL follows a pilot of at least 3 % deviation with a pilot-to-noise ratio of at
    // least 10 dB (and lets go below 2 % or 6 dB).
    bool pilotLocked() const { return locked_.load(std::memory_order_relaxed); }
    // Stereo sound is being made: the pilot is locked, mono is not forced, blend() > 0.01.
    bool stereo() const { return stereo_.load(std::memory_order_relaxed); }
    // Share of L−R in the sound, 0 mono … 1 full stereo. Its target rises linearly from 0 at a
    // pilot-to-noise ratio of kBlendLowDb to 1 at kBlendHighDb (0 while unlocked or forced
    // mono); the blend follows the target with a 50 ms time constant. Over the air that
    // ratio is about C/N + 15 dB (C/N in 200 kHz), so blending starts below a C/N of 30 dB,
    // where L−R's noise begins to show, and reaches mono near 15 dB.
    float blend() const { return blend_.load(std::memory_order_relaxed); }
    // The pilot's in-phase amplitude (0.09 for the usual 9 % injection).
    float pilotLevel() const { return pilotLevel_.load(std::memory_order_relaxed); }
    // The pilot's power over the noise in its loop's quadrature arm (a few hundred Hz around
    // 19 kHz), averaged over about 30 ms; the noise there grows with the L−R band's noise.
    float pilotSnrDb() const { return pilotSnrDb_.load(std::memory_order_relaxed); }

    static constexpr float kBlendLowDb = 30.0f;
    static constexpr float kBlendHighDb = 45.0f;

  private:
    void applySettings();
    void updatePilotState();

    double rate_;
    std::atomic<double> requestedDeemphasisUs_;
    std::atomic<bool> requestedMono_;
    double deemphasisUs_ = -1;
    bool mono_ = false;

    // The pilot loop keeps its own oscillator in double precision: liquid's NCO takes loop
    // corrections through a float conversion that drops negative steps below about 1e-6 rad,
    // far coarser than this narrow loop's frequency steps.
    double pilotPhase_ = 0;
    double pilotStep_;
    double loopIntegral_;
    double loopProportional_;
    detail::IirFiltPtr pilotLowpass_;
    detail::IirFiltPtr deemphasis_;
    detail::BlockResampler resampler_;
    double maxPilotStep_;
    double nominalPilotStep_;

    // The pilot's averages: in-phase amplitude, quadrature power.
    float avgInPhase_ = 0;
    // Starts as a pilot 20 dB over its noise would: neither locked nor stereo at once.
    float avgQuadPower_ = 0.09f * 0.09f / 100;
    float averageAlpha_;
    float blendAlpha_;
    float blendNow_ = 0;
    float blendTarget_ = 0;
    bool lockedNow_ = false;

    std::vector<std::complex<float>> baseband_;
    std::vector<std::complex<float>> resampled_;

    std::atomic<bool> locked_{false};
    std::atomic<bool> stereo_{false};
    std::atomic<float> blend_{0};
    std::atomic<float> pilotLevel_{0};
    std::atomic<float> pilotSnrDb_{-100};
};

}  // namespace sdr
