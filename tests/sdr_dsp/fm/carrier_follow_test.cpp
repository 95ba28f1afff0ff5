// Automatic frequency control: FmReceiver with followCarrier moves its channel onto a
// carrier off the channel asked for, reads the carrier against the nominal channel, and
// neither wanders with the programme nor is drawn onto a neighbour's channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "carrier_follower.hpp"
#include "fm_chain.hpp"
#include "fm_receiver.hpp"
#include "signal_analysis.hpp"

namespace {

using fmtest::channel;
using fmtest::fitTone;
using fmtest::receive;
using fmtest::Station;
using fmtest::StationOptions;

constexpr double kRate = 2400000;
constexpr double kAudioRate = 48000;

sdr::FmReceiverSettings withFollowing(bool follow, double rate = kRate) {
    sdr::FmReceiverSettings s;
    s.iqRateHz = rate;
    s.followCarrier = follow;
    return s;
}

// The loop alone: it waits for the reading to settle, closes in on the carrier with a time
// constant of half a second, stops at its bound and starts over from nothing.
TEST(CarrierFollower, SettlesFollowsSlowlyWithinItsBoundAndRestarts) {
    sdr::CarrierFollower f;
    EXPECT_EQ(f.follow(50000, 0.04), 0) << "moved before the reading settled";
    double c = 0;
    for (int i = 0; i < 10; ++i) c = f.follow(50000, 0.01);
    EXPECT_GT(c, 0);
    EXPECT_LT(c, 50000 * 0.2) << "a loop that follows a 10 ms reading follows the programme";
    for (int i = 0; i < 500; ++i) c = f.follow(50000, 0.01);
    EXPECT_NEAR(c, 50000, 100);
    for (int i = 0; i < 500; ++i) c = f.follow(-100000, 0.01);
    EXPECT_EQ(c, -sdr::CarrierFollower::kReachHz);
    EXPECT_EQ(f.follow(NAN, 0.01), c) << "a reading that is no number moves nothing";
    for (int i = 0; i < 500; ++i) c = f.follow(40000, 0.01, 25000);
    EXPECT_EQ(c, 25000) << "a narrower room bounds it";
    f.restart();
    EXPECT_EQ(f.correctionHz(), 0);
    EXPECT_EQ(f.follow(50000, 0.01), 0);
}

// A station off the channel asked for (a station 50 kHz off its nominal frequency either way,
// a crystal's 8 kHz): the receiver moves onto it and its sound is as clean as a station's on
// its channel, where without following the channel filter cuts its deviation peaks. The
// carrier still reads against the channel asked for.
TEST(CarrierFollow, AStationOffItsChannelSoundsAsCleanAsOneOnIt) {
    const double cnDb = 14;  // 5 dB above the FM threshold
    auto listen = [&](double stationHz, bool follow, double *carrierHz, double *correctionHz) {
        StationOptions o;
        o.left = {1000, 0.9f};
        o.right = {1000, 0.9f};
        o.offsetHz = stationHz;
        Station station(o, kRate);
        sdr::FmReceiver receiver(withFollowing(follow));
        const auto r = receive({&station}, receiver, 4,
                               sdr::IqChannelSettings{.iqRateHz = kRate, .cnDb = cnDb, .seed = 7});
        *carrierHz = receiver.carrierOffsetHz();
        *correctionHz = receiver.carrierCorrectionHz();
        // The last second, once settled.
        return fitTone(channel(r.audio, 2, 0, std::size_t(3 * kAudioRate)), kAudioRate, 1000)
            .snrDb();
    };
    double carrier = 0, correction = 0;
    const double centred = listen(0, true, &carrier, &correction);
    EXPECT_GT(centred, 40);
    EXPECT_NEAR(correction, 0, 1000);
    for (const double off : {50000.0, -50000.0, 8000.0}) {
        const double followed = listen(off, true, &carrier, &correction);
        EXPECT_NEAR(correction, off, 1000) << off;
        EXPECT_NEAR(carrier, off, 2000) << off;
        EXPECT_GT(followed, centred - 3) << off;
        const double plain = listen(off, false, &carrier, &correction);
        EXPECT_EQ(correction, 0);
        if (std::fabs(off) == 50000) {
            EXPECT_LT(plain, followed - 20) << off;
        }
    }
}

// Tuned to the channels 100 kHz either side of a station, the receiver is drawn at most to
// its bound, where the carrier still reads far off the channel asked for: a seek's centred
// test (25 kHz) never passes there, from its first judgement (20 ms) to well past its dwell.
TEST(CarrierFollow, AStationsNeighboursStayOffCentre) {
    for (const double tuned : {100000.0, -100000.0}) {
        StationOptions o;
        o.left = {1000, 0.9f};
        o.right = {2500, 0.9f};
        o.amplitude = 0.3f;
        Station station(o, kRate);
        sdr::FmReceiver receiver(withFollowing(true));
        ASSERT_TRUE(receiver.setOffset(tuned));
        const sdr::IqChannelSettings air{.iqRateHz = kRate, .cnDb = 30, .carrierPower = 0.09f};
        receive({&station}, receiver, 0.02, air);
        double nearest = 1e9;
        for (int block = 0; block < 200; ++block) {
            receive({&station}, receiver, 0.01, air);
            // The station sits at -tuned from the channel.
            nearest = std::min(nearest, -receiver.carrierOffsetHz() * (tuned > 0 ? 1 : -1));
            ASSERT_LE(std::fabs(receiver.carrierCorrectionHz()), sdr::CarrierFollower::kReachHz);
        }
        EXPECT_GT(nearest, 40000) << "tuned to " << tuned;
    }
}

// A station on its channel with loud programme, bass included (two low tones at full
// deviation, swinging a 10 ms reading by tens of kHz): the correction stays within a few kHz.
TEST(CarrierFollow, LoudProgrammeDoesNotMoveIt) {
    StationOptions o;
    o.left = {40, 1.0f};
    o.right = {63, 1.0f};
    Station station(o, kRate);
    sdr::FmReceiver receiver(withFollowing(true));
    double swing = 0, wander = 0;
    for (int block = 0; block < 500; ++block) {
        receive({&station}, receiver, 0.01);
        swing = std::max(swing, std::fabs(receiver.carrierOffsetHz()));
        wander = std::max(wander, std::fabs(receiver.carrierCorrectionHz()));
    }
    EXPECT_GT(swing, 10000) << "the programme is not loud enough to test this";
    EXPECT_LT(wander, 2000);
}

// A new offset starts the following over from no correction; the channel stays where it fits
// in the I/Q band (at 250 kS/s only 25 kHz either side of the centre).
TEST(CarrierFollow, ATuneStartsOverAndTheChannelStaysInTheBand) {
    StationOptions o;
    o.offsetHz = 50000;
    Station station(o, kRate);
    sdr::FmReceiver receiver(withFollowing(true));
    receive({&station}, receiver, 2);
    EXPECT_GT(receiver.carrierCorrectionHz(), 40000);
    ASSERT_TRUE(receiver.setOffset(200000));
    receive({&station}, receiver, 0.01);
    EXPECT_EQ(receiver.carrierCorrectionHz(), 0);

    const double low = 250000;
    StationOptions near;
    near.offsetHz = 40000;
    near.left = near.right = {1000, 0.3f};
    Station lowStation(near, low);
    sdr::FmReceiver narrow(withFollowing(true, low));
    receive({&lowStation}, narrow, 3);
    EXPECT_NEAR(narrow.carrierCorrectionHz(), low / 2 - sdr::FmReceiver::kChannelHalfWidthHz, 1);
}

}  // namespace
