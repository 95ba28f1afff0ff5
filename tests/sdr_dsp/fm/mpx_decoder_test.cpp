#include "mpx_decoder.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "emphasis.hpp"
#include "mpx_composer.hpp"
#include "rtl_fm_mpx.hpp"
#include "signal_analysis.hpp"
#include "tone_source.hpp"

namespace {

using fmtest::channel;
using fmtest::fitTone;

constexpr double kAudioRate = 48000;
constexpr std::size_t kSettleFrames = 14400;

// A composed multiplex straight into the decoder, as a file of rtl_fm's output would bring
// it: at its rate, in blocks of an awkward length.
struct Decoded {
    std::vector<float> audio;
    std::size_t mpxSamples = 0;
};

Decoded decode(sdr::MpxDecoder &decoder, sdr::SampleSource &mpx, double seconds,
               std::size_t block = 1237) {
    Decoded d;
    std::vector<float> buffer(block);
    const auto total = std::size_t(seconds * decoder.mpxRateHz());
    while (d.mpxSamples < total) {
        buffer.resize(std::min(block, total - d.mpxSamples));
        mpx.generate(buffer);
        decoder.process(buffer, d.audio);
        d.mpxSamples += buffer.size();
    }
    return d;
}

class DecoderAtRate : public testing::TestWithParam<double> {};

// Different tones left and right: each side has its own and none of the other's.
TEST_P(DecoderAtRate, SeparatesLeftAndRight) {
    const double rate = GetParam();
    sdr::ToneSource left(rate, 1000, 0.5f), right(rate, 2500, 0.5f);
    sdr::MpxComposer composer({.rateHz = rate}, left, right);
    sdr::MpxDecoder decoder({.mpxRateHz = rate});
    const auto d = decode(decoder, composer, 0.6);
    EXPECT_NEAR(double(d.audio.size()) / 2, double(d.mpxSamples) * kAudioRate / rate, 50);

    const auto l = channel(d.audio, 2, 0, kSettleFrames);
    const auto r = channel(d.audio, 2, 1, kSettleFrames);
    EXPECT_NEAR(fitTone(l, kAudioRate, 1000).amplitude, 0.5, 0.01);
    EXPECT_NEAR(fitTone(r, kAudioRate, 2500).amplitude, 0.5, 0.01);
    EXPECT_LT(fitTone(l, kAudioRate, 2500).amplitude, 0.5 * 0.01);  // 40 dB
    EXPECT_LT(fitTone(r, kAudioRate, 1000).amplitude, 0.5 * 0.01);
    EXPECT_TRUE(decoder.pilotLocked());
    EXPECT_TRUE(decoder.stereo());
    EXPECT_NEAR(decoder.pilotLevel(), 0.09, 0.002);
    EXPECT_NEAR(decoder.blend(), 1, 0.01);
}

// 171 kHz is what rtl_fm -M fm writes; 240 and 256 kHz are the receiver's own.
INSTANTIATE_TEST_SUITE_P(MpxRates, DecoderAtRate, testing::Values(171000.0, 240000.0, 256000.0));

TEST(MpxDecoder, MonoMultiplexGivesTheSameSoundOnBothSides) {
    const double rate = 171000;
    sdr::ToneSource left(rate, 1000, 0.5f), right(rate, 2500, 0.5f);
    sdr::MpxComposer composer({.rateHz = rate, .stereo = false}, left, right);
    sdr::MpxDecoder decoder({.mpxRateHz = rate});
    const auto d = decode(decoder, composer, 0.4);
    EXPECT_FALSE(decoder.pilotLocked());
    EXPECT_FALSE(decoder.stereo());
    EXPECT_EQ(decoder.blend(), 0);
    for (std::size_t i = 0; i + 1 < d.audio.size(); i += 2) ASSERT_EQ(d.audio[i], d.audio[i + 1]);
    // (L+R)/2: both tones at half their level.
    const auto l = channel(d.audio, 2, 0, kSettleFrames);
    EXPECT_NEAR(fitTone(l, kAudioRate, 2500).amplitude, 0.25, 0.01);
}

// Settings made between calls hold from the next call on.
TEST(MpxDecoder, SettingsTakeEffectAtTheNextCall) {
    const double rate = 240000;
    sdr::ToneSource left(rate, 1000, 0.5f);
    sdr::SilenceSource right;
    sdr::MpxComposer composer({.rateHz = rate, .preemphasisUs = 0}, left, right);
    sdr::MpxDecoder decoder({.mpxRateHz = rate, .deemphasisUs = 0});
    decode(decoder, composer, 0.5);
    ASSERT_TRUE(decoder.stereo());

    decoder.setForceMono(true);
    decoder.setDeemphasis(-5);  // ignored
    auto d = decode(decoder, composer, 0.1);
    EXPECT_FALSE(decoder.stereo());
    EXPECT_TRUE(decoder.pilotLocked());
    for (std::size_t i = 0; i + 1 < d.audio.size(); i += 2) ASSERT_EQ(d.audio[i], d.audio[i + 1]);

    // De-emphasis switched on now takes 1 kHz down by the curve (no pre-emphasis here).
    decoder.setDeemphasis(75);
    decode(decoder, composer, 0.05);
    d = decode(decoder, composer, 0.2);
    const auto l = channel(d.audio, 2, 0);
    const double expected = 0.25 * std::pow(10, sdr::deemphasisGainDb(75, 1000) / 20);
    EXPECT_NEAR(fitTone(l, kAudioRate, 1000).amplitude, expected, 0.003);
}

// rtl_fm's samples are phase steps with π = 2^14: 75 kHz at 171 kHz is 14372 counts. A
// multiplex written that way and read back decodes as the original.
TEST(MpxDecoder, DecodesRtlFmSamples) {
    const double rate = 171000;
    std::vector<float> scaled;
    const std::int16_t fullDeviation = 14372, half = -7186;
    sdr::appendRtlFmMpx(std::vector<std::int16_t>{fullDeviation, half, 0}, rate, scaled);
    ASSERT_EQ(scaled.size(), 3u);
    EXPECT_NEAR(scaled[0], 1.0, 1e-4);
    EXPECT_NEAR(scaled[1], -0.5, 1e-4);
    EXPECT_EQ(scaled[2], 0);

    sdr::ToneSource left(rate, 1000, 0.5f), right(rate, 2500, 0.5f);
    sdr::MpxComposer composer({.rateHz = rate}, left, right);
    std::vector<float> mpx(std::size_t(rate * 0.6));
    composer.generate(mpx);
    std::vector<std::int16_t> file;
    for (float v : mpx) file.push_back(std::int16_t(std::lround(v * 2 * 75000 * 16384 / rate)));
    std::vector<float> read, audio;
    sdr::appendRtlFmMpx(file, rate, read);
    sdr::MpxDecoder decoder({.mpxRateHz = rate});
    decoder.process(read, audio);
    EXPECT_TRUE(decoder.stereo());
    const auto l = channel(audio, 2, 0, kSettleFrames);
    const auto fit = fitTone(l, kAudioRate, 1000);
    EXPECT_NEAR(fit.amplitude, 0.5, 0.01);
    EXPECT_LT(fitTone(l, kAudioRate, 2500).amplitude, 0.005);
}

TEST(MpxDecoder, RefusesRatesItCannotDecode) {
    EXPECT_THROW(sdr::MpxDecoder({.mpxRateHz = 100000}), std::invalid_argument);
    EXPECT_THROW(sdr::MpxDecoder({.mpxRateHz = 171000.5}), std::invalid_argument);
    EXPECT_THROW(sdr::MpxDecoder({.mpxRateHz = 240000, .deemphasisUs = -50}),
                 std::invalid_argument);
}

}  // namespace
