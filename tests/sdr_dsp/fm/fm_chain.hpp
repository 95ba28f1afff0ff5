// A station on the air for the tests: programme tones, a composer, a modulator, a channel,
// and the receiver listening to it.
#pragma once

#include <complex>
#include <memory>
#include <optional>
#include <vector>

#include "fm_modulator.hpp"
#include "fm_receiver.hpp"
#include "iq_channel.hpp"
#include "mpx_composer.hpp"
#include "tone_source.hpp"

namespace fmtest {

struct Tone {
    double freqHz = 1000;
    float amplitude = 0.5f;  // 0: silence
};

struct StationOptions {
    Tone left, right;
    sdr::MpxComposerSettings composer;
    double offsetHz = 0;
    float amplitude = 1.0f;
};

// Owns the whole chain from tones to modulator. Members are destroyed in reverse order, so the
// modulator goes before the composer and the composer before the tone sources it was built on.
class Station {
  public:
    Station(const StationOptions &o, double iqRateHz) {
        auto source = [&](const Tone &t) -> std::unique_ptr<sdr::SampleSource> {
            if (t.amplitude == 0) return std::make_unique<sdr::SilenceSource>();
            return std::make_unique<sdr::ToneSource>(o.composer.rateHz, t.freqHz, t.amplitude);
        };
        left_ = source(o.left);
        right_ = source(o.right);
        composer_ = std::make_unique<sdr::MpxComposer>(o.composer, *left_, *right_);
        sdr::FmModulatorSettings m;
        // Tones, composer and modulator input share one rate, so a tone keeps its frequency along
        // the chain.
        m.mpxRateHz = o.composer.rateHz;
        m.iqRateHz = iqRateHz;
        m.offsetHz = o.offsetHz;
        m.amplitude = o.amplitude;
        modulator_ = std::make_unique<sdr::FmModulator>(m, *composer_);
    }
    sdr::FmModulator &modulator() { return *modulator_; }
    sdr::SampleSource &composer() { return *composer_; }

  private:
    std::unique_ptr<sdr::SampleSource> left_, right_;
    std::unique_ptr<sdr::MpxComposer> composer_;
    std::unique_ptr<sdr::FmModulator> modulator_;
};

// The audio interleaves left and right, so it holds two floats a frame.
struct Reception {
    std::vector<float> mpx;
    std::vector<float> audio;
};

// Runs `seconds` of the band (the stations summed) through the channel into the receiver,
// in blocks of 10 ms.
inline Reception receive(std::vector<Station *> band, sdr::FmReceiver &receiver, double seconds,
                         const std::optional<sdr::IqChannelSettings> &channel = std::nullopt) {
    // The channel is built anew on each call, while stations and receiver carry their state over
    // from one call to the next.
    std::unique_ptr<sdr::IqChannel> air;
    if (channel) air = std::make_unique<sdr::IqChannel>(*channel);
    Reception r;
    const auto block = std::size_t(receiver.iqRate() / 100);
    std::vector<std::complex<float>> iq(block), received;
    // A part of a block is dropped: 0.025 s runs two blocks, and less than 10 ms runs none.
    for (int b = 0; b < int(seconds * 100); ++b) {
        // The stations add to what the buffer holds, so without clearing it the previous block
        // would sound again under this one.
        std::fill(iq.begin(), iq.end(), std::complex<float>{});
        for (Station *s : band) s->modulator().addTo(iq);
        std::span<const std::complex<float>> in = iq;
        if (air) {
            received.clear();
            air->process(iq, received);
            in = received;
        }
        // The same two vectors go in with every block, so the result gathers the whole run, the
        // receiver's settling included.
        receiver.process(in, r.mpx, r.audio);
    }
    return r;
}

}  // namespace fmtest
