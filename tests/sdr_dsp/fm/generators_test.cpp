/*
 * Checks the signal-generating side of the receiver tests against closed formulas: tones, the
 * stereo multiplex, the FM carrier and the simulated radio channel. Sources are pulled: the
 * composer draws on its programme and RDS sources and the modulator on a multiplex source, whereas
 * the channel is handed a block and appends its result to an output vector. Sources and processors
 * carry their position from call to call, so a test that compares absolute phase starts with fresh
 * objects. Carrier frequency is measured by adding up the phase steps between neighbouring
 * samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "emphasis.hpp"
#include "fm_modulator.hpp"
#include "iq_channel.hpp"
#include "mpx_composer.hpp"
#include "signal_analysis.hpp"
#include "tone_source.hpp"

namespace {

constexpr double kPi = std::numbers::pi;

// Has no position, only its value, so one instance can feed several consumers in turn, as the two
// modulators below do.
class ConstantSource final : public sdr::SampleSource {
  public:
    explicit ConstantSource(float value) : value_(value) {}
    void generate(std::span<float> out) override { std::fill(out.begin(), out.end(), value_); }

  private:
    float value_;
};

TEST(ToneSource, CountsItsPhaseFromZeroAcrossCalls) {
    sdr::ToneSource tone(240000, 19000, 0.5f);
    std::vector<float> a(7), b(1000);
    // Seven samples are no whole number of tone cycles, so b[0] must carry on at n = 7; a phase
    // restarted on each call would show up there.
    tone.generate(a);
    tone.generate(b);
    for (std::size_t n = 0; n < a.size() + b.size(); ++n) {
        const float got = n < a.size() ? a[n] : b[n - a.size()];
        ASSERT_NEAR(got, 0.5 * std::sin(2 * kPi * 19000 * double(n) / 240000), 1e-6) << n;
    }
}

struct ComposeCase {
    const char *name;
    float left, right;  // constant programme levels
    bool withRds;
};

class Composition : public testing::TestWithParam<ComposeCase> {};

// Sample by sample: 0.45·(L+R) + 0.09·sin θ + 0.45·(L−R)·sin 2θ + 0.04·RDS, θ = 2π·19000·n/rate
// from n = 0, so that an RDS carrier sin(3θ) from the same n is locked to the pilot.
TEST_P(Composition, FollowsTheMultiplexFormula) {
    const ComposeCase c = GetParam();
    // Twelve samples per pilot cycle, so θ advances 30° a sample and the 57 kHz carrier still gets
    // four samples per cycle.
    const double rate = 228000;
    ConstantSource left(c.left), right(c.right);
    sdr::ToneSource rds(rate, 57000, 1.0f);
    sdr::MpxComposer composer({.rateHz = rate, .preemphasisUs = 0}, left, right,
                              c.withRds ? &rds : nullptr);
    std::vector<float> mpx(3001);
    composer.generate(mpx);
    for (std::size_t n = 0; n < mpx.size(); ++n) {
        const double theta = 2 * kPi * 19000 * double(n) / rate;
        // For leftOnly at n = 1, θ is 30°: 0.36 + 0.045 + 0.36·sin 60° gives about 0.717.
        double want = 0.45 * (c.left + c.right) + 0.09 * std::sin(theta) +
                      0.45 * (c.left - c.right) * std::sin(2 * theta);
        if (c.withRds) want += 0.04 * std::sin(3 * theta);
        ASSERT_NEAR(mpx[n], want, 2e-5) << c.name << " n " << n;
    }
}

// The lambda's result becomes part of the test name, so each case name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Programmes, Composition,
                         testing::Values(ComposeCase{"silence", 0, 0, false},
                                         ComposeCase{"leftOnly", 0.8f, 0, false},
                                         ComposeCase{"rightOnly", 0, -0.6f, false},
                                         ComposeCase{"bothWithRds", 0.3f, 0.5f, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Pre-emphasis lifts 10 kHz over 1 kHz as the standard curve says, for both time constants.
TEST(MpxComposer, PreemphasisFollowsTheStandardCurve) {
    for (double us : {50.0, 75.0}) {
        const double rate = 240000;
        sdr::ToneSource low(rate, 1000, 0.1f), high(rate, 10000, 0.1f);
        sdr::MpxComposer composer({.rateHz = rate, .preemphasisUs = us, .stereo = false}, low,
                                  high);
        // A tenth of a second holds 100 cycles of one tone and 1000 of the other; over whole
        // cycles neither tone leaks into the fit of the other.
        std::vector<float> mpx(24000);
        composer.generate(mpx);
        // Both tones pass through the same mono sum, so its gain cancels in the ratio and only the
        // emphasis remains.
        const double lift = 20 * std::log10(fmtest::fitTone(mpx, rate, 10000).amplitude /
                                            fmtest::fitTone(mpx, rate, 1000).amplitude);
        EXPECT_NEAR(lift, sdr::deemphasisGainDb(us, 1000) - sdr::deemphasisGainDb(us, 10000), 0.1)
            << us;
    }
}

// A constant multiplex of 0.5 is a carrier 37.5 kHz above its offset, at its amplitude.
TEST(FmModulator, DeviatesBy75kHzPerUnitAtItsOffset) {
    const double rate = 1024000;
    ConstantSource mpx(0.5f);
    sdr::FmModulator modulator(
        {.mpxRateHz = 256000, .iqRateHz = rate, .offsetHz = -200000, .amplitude = 0.25f}, mpx);
    std::vector<std::complex<float>> iq(20000);
    modulator.generate(iq);
    double turn = 0;
    const std::size_t start = 1000;  // past the resampler's rise
    for (std::size_t i = start + 1; i < iq.size(); ++i) {
        // The argument is the step wrapped to ±π, which is unambiguous below half the rate. Here
        // -162500 Hz is about -1.0 rad per sample.
        turn += std::arg(iq[i] * std::conj(iq[i - 1]));
        ASSERT_NEAR(std::abs(iq[i]), 0.25, 1e-4);
    }
    const double hz = turn / double(iq.size() - start - 1) / (2 * kPi) * rate;
    EXPECT_NEAR(hz, -200000 + 37500, 1);

    // Added into a band, the same samples come on top of what is there.
    std::vector<std::complex<float>> band(100, {1, 0});
    sdr::FmModulator second({.mpxRateHz = 256000, .iqRateHz = rate}, mpx);
    second.addTo(band);
    // Taking away the 1 that filled the band leaves the modulator's own sample, whose magnitude is
    // its amplitude whatever its phase.
    EXPECT_NEAR(std::abs(band[50] - std::complex<float>(1, 0)), 1, 1e-4);
}

TEST(FmModulator, RefusesRatesAndOffsetsOutsideTheBand) {
    ConstantSource mpx(0);
    // The band reaches 1200000 either side of centre at this rate, so an offset of 1300000 lies
    // beyond it.
    EXPECT_THROW(
        sdr::FmModulator({.mpxRateHz = 240000, .iqRateHz = 2400000, .offsetHz = 1300000}, mpx),
        std::invalid_argument);
    EXPECT_THROW(sdr::FmModulator({.mpxRateHz = 240000, .iqRateHz = 200000}, mpx),
                 std::invalid_argument);
    EXPECT_THROW(sdr::FmModulator({.mpxRateHz = 240000.5, .iqRateHz = 2400000}, mpx),
                 std::invalid_argument);
}

// Mean of the squared magnitudes; an empty span would divide zero by zero, so callers pass at
// least one sample.
double meanPower(std::span<const std::complex<float>> x) {
    double sum = 0;
    for (const auto &v : x) sum += std::norm(v);
    return sum / double(x.size());
}

// The noise's power is the ratio's share of the carrier, spread over the whole rate.
TEST(IqChannel, NoiseHasThePowerOfItsCarrierToNoiseRatio) {
    for (double cn : {10.0, 30.0}) {
        sdr::IqChannel air({.iqRateHz = 2400000, .cnDb = cn, .carrierPower = 0.5f});
        std::vector<std::complex<float>> silence(200000), out;
        air.process(silence, out);
        // At 10 dB this is 0.5 / 10 · 12 = 0.6, at 30 dB 0.006; hence the measured power is
        // compared as a ratio.
        const double expected = 0.5 / std::pow(10, cn / 10) * 12;  // 2.4 MHz = 12 × 200 kHz
        EXPECT_NEAR(meanPower(out) / expected, 1, 0.02) << cn;
        EXPECT_DOUBLE_EQ(air.noisePower(), expected);
    }
}

TEST(IqChannel, TunerOffsetTurnsTheBand) {
    const double rate = 1024000;
    sdr::IqChannel air({.iqRateHz = rate, .frequencyOffsetHz = 12500});
    std::vector<std::complex<float>> dc(10000, {1, 0}), out;
    air.process(dc, out);
    ASSERT_EQ(out.size(), dc.size());
    double turn = 0;
    for (std::size_t i = 1; i < out.size(); ++i) turn += std::arg(out[i] * std::conj(out[i - 1]));
    EXPECT_NEAR(turn / double(out.size() - 1) / (2 * kPi) * rate, 12500, 0.5);
    for (const auto &x : out) ASSERT_NEAR(std::abs(x), 1, 1e-3);
}

// A fast clock yields more samples per second of signal, and a tone lower by as much.
TEST(IqChannel, ClockErrorResamples) {
    const double rate = 1024000, ppm = 200;
    sdr::IqChannel air({.iqRateHz = rate, .sampleRatePpm = ppm});
    std::vector<std::complex<float>> in(10240), out;
    std::size_t n = 0;
    for (int block = 0; block < 50; ++block) {
        // The counter n runs on across blocks to keep the tone continuous. Reducing to a fraction
        // of a turn in double comes before the cast, since a float holding thousands of turns
        // would lose phase precision.
        for (auto &x : in)
            x = std::polar(1.0f, float(2 * kPi * std::fmod(20000.0 * double(n++) / rate, 1)));
        air.process(in, out);
    }
    // 512000 samples in should give about 102 more out.
    EXPECT_NEAR(double(out.size()), double(n) * (1 + ppm * 1e-6), 20);
    double turn = 0;
    for (std::size_t i = 1000; i < out.size() - 100; ++i)
        turn += std::arg(out[i] * std::conj(out[i - 1]));
    const double hz = turn / double(out.size() - 1100) / (2 * kPi) * rate;
    // The expected shift is only about 4 Hz, so the tolerance must stay well below that.
    EXPECT_NEAR(hz, 20000 / (1 + ppm * 1e-6), 0.5);
}

// Two paths beat: a steady carrier's envelope swings between 1−g and 1+g at the Doppler rate.
TEST(IqChannel, EchoMakesTheCarrierFadeAtTheDopplerRate) {
    const double rate = 250000;
    sdr::IqChannel air(
        {.iqRateHz = rate,
         .fading = sdr::TwoPathFading{.delayUs = 20, .gainDb = -6, .dopplerHz = 10}});
    std::vector<std::complex<float>> dc(250000, {1, 0}), out;  // one second: ten fades
    air.process(dc, out);
    // About 0.501, so the envelope should run from 0.499 to 1.501.
    const double g = std::pow(10, -6.0 / 20);
    float lo = 10, hi = 0;
    int fades = 0;
    bool below = false;
    for (std::size_t i = 100; i < out.size(); ++i) {
        const float m = std::abs(out[i]);
        lo = std::min(lo, m);
        hi = std::max(hi, m);
        // Two thresholds count each fade once: a dip below 0.7 counts, and the next can count only
        // after the level has risen above 1.3. The test uses the previous state, so it must
        // precede the update.
        if (!below && m < 0.7f) ++fades;
        below = m < 0.7f ? true : (m > 1.3f ? false : below);
    }
    EXPECT_NEAR(lo, 1 - g, 0.01);
    EXPECT_NEAR(hi, 1 + g, 0.01);
    EXPECT_NEAR(fades, 10, 1);
}

TEST(IqChannel, RefusesImpossibleSettings) {
    EXPECT_THROW(sdr::IqChannel({.iqRateHz = 0}), std::invalid_argument);
    // 5000 ppm is refused, while the 200 ppm used above is accepted.
    EXPECT_THROW(sdr::IqChannel({.iqRateHz = 2400000, .sampleRatePpm = 5000}),
                 std::invalid_argument);
}

}  // namespace
