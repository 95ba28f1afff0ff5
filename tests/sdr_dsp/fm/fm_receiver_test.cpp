#include "fm_receiver.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "emphasis.hpp"
#include "fm_chain.hpp"
#include "signal_analysis.hpp"

namespace {

using fmtest::channel;
using fmtest::fitTone;
using fmtest::receive;
using fmtest::Station;
using fmtest::StationOptions;

constexpr double kAudioRate = 48000;
// The filters and the pilot loop settle within this; measurements start after it.
constexpr std::size_t kSettleFrames = 9600;

struct RateCase {
    double iqRate;
    double mpxRate;
};

class ReceiverAtRate : public testing::TestWithParam<RateCase> {};

// A 1 kHz tone on both channels comes out at 1 kHz, clean, at the promised rates.
TEST_P(ReceiverAtRate, ToneComesThroughAtPromisedRates) {
    const RateCase c = GetParam();
    StationOptions o;
    o.left = {1000, 0.5f};
    o.right = {1000, 0.5f};
    Station station(o, c.iqRate);
    sdr::FmReceiver receiver({.iqRateHz = c.iqRate});
    EXPECT_EQ(receiver.mpxRate(), c.mpxRate);
    EXPECT_GE(receiver.mpxRate(), 128000);
    EXPECT_EQ(receiver.audioRate(), kAudioRate);

    const double seconds = 0.6;
    const auto r = receive({&station}, receiver, seconds);
    EXPECT_NEAR(double(r.mpx.size()), seconds * c.mpxRate, 1);
    EXPECT_NEAR(double(r.audio.size()) / 2, seconds * kAudioRate, 100);

    for (std::size_t side : {0u, 1u}) {
        const auto x = channel(r.audio, 2, side, kSettleFrames);
        EXPECT_NEAR(fmtest::countFrequency(x, kAudioRate), 1000, 1);
        const auto fit = fitTone(x, kAudioRate, 1000);
        EXPECT_GT(fit.snrDb(), 40) << "side " << side;
        // 0.5 of the programme's 90 % comes out as 0.5 of full scale.
        EXPECT_NEAR(fit.amplitude, 0.5, 0.03);
    }
    EXPECT_TRUE(receiver.pilotLocked());
    EXPECT_TRUE(receiver.stereo());
}

INSTANTIATE_TEST_SUITE_P(IqRates, ReceiverAtRate,
                         testing::Values(RateCase{2400000, 240000}, RateCase{2048000, 256000},
                                         RateCase{1024000, 256000}, RateCase{250000, 250000}));

TEST(FmReceiver, RefusesRatesAndTimeConstantsItCannotServe) {
    EXPECT_THROW(sdr::FmReceiver({.iqRateHz = 200000}), std::invalid_argument);
    EXPECT_THROW(sdr::FmReceiver({.iqRateHz = 2400000.5}), std::invalid_argument);
    EXPECT_THROW(sdr::FmReceiver({.iqRateHz = 2400000, .deemphasisUs = -1}), std::invalid_argument);
}

TEST(FmReceiver, OffsetMustLeaveRoomForTheChannel) {
    sdr::FmReceiver receiver({.iqRateHz = 2400000});
    EXPECT_TRUE(receiver.setOffset(-1100000));
    EXPECT_TRUE(receiver.setOffset(1100000));
    EXPECT_FALSE(receiver.setOffset(1100001));
    EXPECT_FALSE(receiver.setOffset(-2000000));
    EXPECT_FALSE(receiver.setOffset(std::nan("")));
    EXPECT_EQ(receiver.offset(), 1100000);
}

// The level of one channel's 1 kHz in the other, in dB below the driven one.
// Measured once the blend has reached full stereo.
double separationDb(const fmtest::Reception &r, std::size_t driven) {
    const std::size_t skip = 2 * kSettleFrames;
    const auto on = fitTone(channel(r.audio, 2, driven, skip), kAudioRate, 1000);
    const auto off = fitTone(channel(r.audio, 2, 1 - driven, skip), kAudioRate, 1000);
    return 20 * std::log10(on.amplitude / std::max(off.amplitude, 1e-9));
}

TEST(FmReceiver, OneChannelStaysOutOfTheOther) {
    for (std::size_t driven : {0u, 1u}) {
        StationOptions o;
        (driven == 0 ? o.left : o.right) = {1000, 0.5f};
        (driven == 0 ? o.right : o.left) = {1000, 0};
        Station station(o, 2400000);
        sdr::FmReceiver receiver({.iqRateHz = 2400000});
        const auto r = receive({&station}, receiver, 0.7);
        EXPECT_GT(separationDb(r, driven), 50) << "driven side " << driven;
        EXPECT_NEAR(receiver.blend(), 1, 0.01);
    }
}

// A control thread sets and reads while the sound thread processes: settings land at the
// next block, and the state read meanwhile stays within its ranges.
TEST(FmReceiver, SettersAndGettersFromAnotherThread) {
    StationOptions o;
    o.left = o.right = {1000, 0.5f};
    Station station(o, 1024000);
    sdr::FmReceiver receiver({.iqRateHz = 1024000});
    std::atomic<bool> done{false};
    std::thread control([&] {
        for (int i = 0; !done.load(); ++i) {
            receiver.setForceMono(i % 2 == 1);
            receiver.setDeemphasis(i % 3 == 0 ? 75 : 50);
            EXPECT_TRUE(receiver.setOffset(0));
            const int strength = receiver.signalStrength();
            EXPECT_GE(strength, 0);
            EXPECT_LE(strength, 100);
            const float blend = receiver.blend();
            EXPECT_GE(blend, 0);
            EXPECT_LE(blend, 1);
            std::this_thread::yield();
        }
    });
    receive({&station}, receiver, 0.3);
    done.store(true);
    control.join();

    receiver.setForceMono(true);
    receive({&station}, receiver, 0.02);
    EXPECT_FALSE(receiver.stereo());
    EXPECT_EQ(receiver.blend(), 0);
    EXPECT_TRUE(receiver.pilotLocked());
}

struct BlendCase {
    const char *name;
    std::optional<double> cnDb;
    bool pilot;
    bool forceMono;
    bool locked;
    bool stereo;
    float minBlend, maxBlend;
};

class PilotAndBlend : public testing::TestWithParam<BlendCase> {};

// Stereo on a clean pilot, towards mono as the noise grows, mono without a pilot or when
// forced; mono sound is the same on both sides.
TEST_P(PilotAndBlend, FollowPilotAndNoise) {
    const BlendCase c = GetParam();
    StationOptions o;
    o.left = {1000, 0.5f};
    o.right = {1000, 0};
    o.composer.stereo = c.pilot;
    const double rate = 1024000;
    Station station(o, rate);
    sdr::FmReceiver receiver({.iqRateHz = rate, .forceMono = c.forceMono});
    std::optional<sdr::IqChannelSettings> air;
    if (c.cnDb) air = sdr::IqChannelSettings{.iqRateHz = rate, .cnDb = c.cnDb};
    const auto r = receive({&station}, receiver, 0.6, air);
    EXPECT_EQ(receiver.pilotLocked(), c.locked);
    EXPECT_EQ(receiver.stereo(), c.stereo);
    EXPECT_GE(receiver.blend(), c.minBlend);
    EXPECT_LE(receiver.blend(), c.maxBlend);
    if (!c.stereo) {
        // No L−R at all: the two sides are one signal.
        const auto l = channel(r.audio, 2, 0, kSettleFrames);
        const auto rr = channel(r.audio, 2, 1, kSettleFrames);
        double diff = 0;
        for (std::size_t i = 0; i < l.size(); ++i)
            diff = std::max(diff, double(std::fabs(l[i] - rr[i])));
        EXPECT_LT(diff, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Receptions, PilotAndBlend,
    testing::Values(BlendCase{"clean", std::nullopt, true, false, true, true, 0.99f, 1.0f},
                    BlendCase{"cn35", 35.0, true, false, true, true, 0.99f, 1.0f},
                    BlendCase{"cn22", 22.0, true, false, true, true, 0.2f, 0.8f},
                    BlendCase{"cn10", 10.0, true, false, true, false, 0.0f, 0.0f},
                    BlendCase{"noPilot", std::nullopt, false, false, false, false, 0.0f, 0.0f},
                    BlendCase{"forcedMono", std::nullopt, true, true, true, false, 0.0f, 0.0f}),
    [](const auto &info) { return std::string(info.param.name); });

struct EmphasisCase {
    double preUs, deUs;
};

class Deemphasis : public testing::TestWithParam<EmphasisCase> {};

// 10 kHz against 1 kHz follows the standard curve; with matching pre-emphasis it is flat.
TEST_P(Deemphasis, FollowsTheStandardCurve) {
    const EmphasisCase c = GetParam();
    StationOptions o;
    o.left = {1000, 0.1f};
    o.right = {10000, 0.1f};
    o.composer.stereo = false;
    o.composer.preemphasisUs = c.preUs;
    Station station(o, 2400000);
    sdr::FmReceiver receiver({.iqRateHz = 2400000, .deemphasisUs = c.deUs});
    const auto r = receive({&station}, receiver, 0.4);
    const auto x = channel(r.audio, 2, 0, kSettleFrames);
    const double low = fitTone(x, kAudioRate, 1000).amplitude;
    const double high = fitTone(x, kAudioRate, 10000).amplitude;
    const double measured = 20 * std::log10(high / low);
    const double expected =
        (sdr::deemphasisGainDb(c.deUs, 10000) - sdr::deemphasisGainDb(c.deUs, 1000)) -
        (sdr::deemphasisGainDb(c.preUs, 10000) - sdr::deemphasisGainDb(c.preUs, 1000));
    EXPECT_NEAR(measured, expected, 0.3) << "pre " << c.preUs << " de " << c.deUs;
    // Mono (L+R)/2: each tone at half its amplitude, 1 kHz barely touched by the curve.
    EXPECT_NEAR(low,
                0.05 * std::pow(10, (sdr::deemphasisGainDb(c.deUs, 1000) -
                                     sdr::deemphasisGainDb(c.preUs, 1000)) /
                                        20),
                0.003);
}

INSTANTIATE_TEST_SUITE_P(TimeConstants, Deemphasis,
                         testing::Values(EmphasisCase{0, 50}, EmphasisCase{0, 75},
                                         EmphasisCase{0, 0}, EmphasisCase{50, 50},
                                         EmphasisCase{75, 75}));

// Three stations in one band: tuning to each offset gives that station's tone alone.
TEST(FmReceiver, OffsetPicksOneStationOfABand) {
    const double rate = 2400000;
    const struct {
        double offset, tone;
    } stations[] = {{-700000, 500}, {150000, 1000}, {800000, 3000}};
    std::vector<std::unique_ptr<Station>> band;
    std::vector<Station *> air;
    for (const auto &s : stations) {
        StationOptions o;
        o.left = o.right = {s.tone, 0.5f};
        o.offsetHz = s.offset;
        o.amplitude = 0.3f;
        band.push_back(std::make_unique<Station>(o, rate));
        air.push_back(band.back().get());
    }
    sdr::FmReceiver receiver({.iqRateHz = rate});
    for (const auto &tuned : stations) {
        ASSERT_TRUE(receiver.setOffset(tuned.offset));
        const auto r = receive(air, receiver, 0.35);
        const auto x = channel(r.audio, 2, 0, kSettleFrames);
        for (const auto &other : stations) {
            const double level = fitTone(x, kAudioRate, other.tone).amplitude;
            if (other.offset == tuned.offset)
                EXPECT_NEAR(level, 0.5, 0.03) << "tuned to " << tuned.offset;
            else
                EXPECT_LT(level, 1e-3) << "tuned to " << tuned.offset << ", heard " << other.tone;
        }
        EXPECT_TRUE(receiver.pilotLocked());
        // 0.3 of full scale: -10.5 dB.
        EXPECT_NEAR(receiver.channelPowerDb(), 20 * std::log10(0.3), 0.5);
    }
}

// The carrier offset tells a station's own channel from its neighbours' 100 kHz either side,
// where its pilot still shows at the channel's edge; a small tuning error reads as itself.
TEST(FmReceiver, CarrierOffsetTellsTheStationsChannelFromItsNeighbours) {
    const double rate = 2400000;
    StationOptions o;
    o.left = {1000, 0.5f};
    o.right = {2500, 0.5f};
    o.amplitude = 0.3f;
    Station station(o, rate);
    const struct {
        double tunedHz;  // the receiver's offset; the station sits at 0
        double lowHz, highHz;
    } cases[] = {
        {0, -2000, 2000},          {5000, -7000, -3000}, {-100000, 40000, 100000},
        {100000, -100000, -40000}, {-200000, -1e9, 1e9},
    };
    for (const auto &c : cases) {
        sdr::FmReceiver receiver({.iqRateHz = rate});
        ASSERT_TRUE(receiver.setOffset(c.tunedHz));
        receive({&station}, receiver, 0.05);
        EXPECT_GE(receiver.carrierOffsetHz(), c.lowHz) << "tuned to " << c.tunedHz;
        EXPECT_LE(receiver.carrierOffsetHz(), c.highHz) << "tuned to " << c.tunedHz;
    }
}

// At a fixed noise floor, a stronger carrier reads stronger, and the power reads true; the
// strength is the carrier to noise, 2 points a dB, whatever the level of the whole band.
TEST(FmReceiver, SignalStrengthIsTheCarrierToNoise) {
    const double rate = 1024000;
    double lastDb = -300;
    const struct {
        float amplitude;
        int strength;  // 2 x (C/N in dB), C/N = 50 dB + 20 log10(amplitude), within 0…100
    } cases[] = {{0.001f, 0}, {0.01f, 20}, {0.03f, 39}, {0.1f, 60}, {0.3f, 79}, {1.0f, 100}};
    for (const auto &c : cases) {
        StationOptions o;
        o.left = o.right = {1000, 0.5f};
        o.amplitude = c.amplitude;
        Station station(o, rate);
        sdr::FmReceiver receiver({.iqRateHz = rate});
        // Noise 50 dB under a full-scale carrier in 200 kHz.
        sdr::IqChannelSettings air{.iqRateHz = rate, .cnDb = 50.0};
        receive({&station}, receiver, 0.3, air);
        const double expectedDb = 10 * std::log10(c.amplitude * c.amplitude + 1.2e-5);
        EXPECT_NEAR(receiver.channelPowerDb(), expectedDb, 0.7) << "amplitude " << c.amplitude;
        EXPECT_GT(receiver.channelPowerDb(), lastDb);
        EXPECT_NEAR(receiver.signalStrength(), c.strength, 4) << "amplitude " << c.amplitude;
        lastDb = receiver.channelPowerDb();
    }
    // Noise alone reads nothing, at any level of the noise.
    for (double cn : {50.0, 20.0}) {
        StationOptions o;
        o.amplitude = 0;
        Station silence(o, rate);
        sdr::FmReceiver receiver({.iqRateHz = rate});
        receive({&silence}, receiver, 0.2, sdr::IqChannelSettings{.iqRateHz = rate, .cnDb = cn});
        EXPECT_LE(receiver.signalStrength(), 6) << "noise " << cn << " dB under full scale";
    }
}

struct ImpairmentCase {
    const char *name;
    sdr::IqChannelSettings air;
    double minSnrDb;
    // A fast converter clock makes every tone come out lower by its error.
    double toneHz = 1000;
};

class Impairments : public testing::TestWithParam<ImpairmentCase> {};

// A tuner that is a little off, a converter clock that runs fast, an echo turning against
// the direct path: the tone still comes through at 1 kHz and the pilot stays locked.
TEST_P(Impairments, ToneSurvives) {
    const ImpairmentCase c = GetParam();
    StationOptions o;
    o.left = o.right = {1000, 0.5f};
    Station station(o, c.air.iqRateHz);
    sdr::FmReceiver receiver({.iqRateHz = c.air.iqRateHz});
    const auto r = receive({&station}, receiver, 0.5, c.air);
    const auto x = channel(r.audio, 2, 0, kSettleFrames);
    EXPECT_NEAR(fmtest::countFrequency(x, kAudioRate), c.toneHz, 0.5);
    EXPECT_GT(fitTone(x, kAudioRate, c.toneHz).snrDb(), c.minSnrDb);
    EXPECT_TRUE(receiver.pilotLocked());
}

INSTANTIATE_TEST_SUITE_P(
    Channels, Impairments,
    testing::Values(
        ImpairmentCase{"tunerOffset", {.iqRateHz = 1024000, .frequencyOffsetHz = 5000}, 35},
        ImpairmentCase{
            "clockError", {.iqRateHz = 1024000, .sampleRatePpm = 80}, 35, 1000 / 1.00008},
        ImpairmentCase{"noise30dB", {.iqRateHz = 1024000, .cnDb = 30.0}, 30},
        ImpairmentCase{"echo",
                       {.iqRateHz = 1024000,
                        .fading = sdr::TwoPathFading{.delayUs = 3, .gainDb = -12, .dopplerHz = 4}},
                       20}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
