// The stack's own signal chain (FmReceiver following the carrier, RdsDemodulator) on a
// station with real RDS groups made in I/Q: a station off the tuned channel is followed and
// decoded, and the carrier still reads against the nominal channel, as the seek judges it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "fm_modulator.hpp"
#include "fm_receiver.hpp"
#include "fms_api.h"
#include "iq_channel.hpp"
#include "mpx_composer.hpp"
#include "rds_demodulator.hpp"
#include "rds_modulator.hpp"
#include "rds_test_signal.hpp"
#include "signal_analysis.hpp"
#include "signal_chain.hpp"
#include "tone_source.hpp"

namespace {

constexpr uint32_t kRate = 2400000;
constexpr double kMpxRate = 240000;
constexpr double kAudioRate = 48000;
constexpr size_t kBlock = kRate / 100;  // 10 ms, as the stack reads a source
// The seek's centred test (sdr_session.cpp) and when it first judges a channel.
constexpr int32_t kSeekCentredHz = 25000;
constexpr int kSeekJudgeBlocks = 2;

std::vector<sdr::RdsGroup> groups() {
    return sdr::test::captureGroups(FM_CAPTURE_DIR, "DE_D314_BR-KLASSIK_2017-04-04_23-05-24.rds",
                                    400);
}

// A station with RDS and a 1 kHz tone on both channels at 90 % deviation, on the air at a
// given C/N, stationHz from the I/Q centre.
class Air {
  public:
    Air(const std::vector<sdr::RdsGroup> &g, double stationHz, double cnDb)
        : rds_(g, kMpxRate),
          left_(kMpxRate, 1000, 1.0f),
          right_(kMpxRate, 1000, 1.0f),
          composer_({.rateHz = kMpxRate}, left_, right_, &rds_),
          modulator_({.mpxRateHz = kMpxRate, .iqRateHz = kRate, .offsetHz = stationHz}, composer_),
          channel_({.iqRateHz = kRate, .cnDb = cnDb, .seed = 11}) {}
    const std::vector<std::complex<float>> &next() {
        std::vector<std::complex<float>> iq(kBlock);
        modulator_.generate(iq);
        out_.clear();
        channel_.process(iq, out_);
        return out_;
    }

  private:
    sdr::RdsModulator rds_;
    sdr::ToneSource left_, right_;
    sdr::MpxComposer composer_;
    sdr::FmModulator modulator_;
    sdr::IqChannel channel_;
    std::vector<std::complex<float>> out_;
};

std::unique_ptr<fmsdr::SignalChain> chainAt(int32_t offsetHz) {
    auto chain = fmsdr::makeSignalChain();
    chain->configure(kRate);
    chain->setOffset(offsetHz);
    chain->reset();
    return chain;
}

// Groups decoded whole and free of errors that are groups the station sent.
struct RightGroups {
    std::set<sdr::RdsGroup> sent;
    size_t count = 0;
    template <typename Block>
    void add(const std::array<Block, 4> &g) {
        sdr::RdsGroup data{};
        for (size_t i = 0; i < 4; ++i) {
            if (g[i].status & FMS_RDS_BLOCK_ERROR) return;
            data[i] = g[i].data;
        }
        count += sent.count(data);
    }
};

// A station 50 kHz off the channel the chain is tuned to, 4 dB Eb/N0 above the RDS
// channel's threshold: once the chain has moved onto it, its RDS comes nearly whole and its
// tone clean; the receiver without carrier following, on the same air, loses most groups
// and distorts the tone.
TEST(DspSignalChain, FollowsAStationOffTheChannelAndDecodesIt) {
    const auto sent = groups();
    if (sent.size() < 100) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    const double cnDb = 13.5;
    const int settle = 250, listen = 800;  // blocks of 10 ms
    const double expected = listen * 0.01 / (104 / 1187.5);

    Air air(sent, 50000, cnDb);
    auto chain = chainAt(0);
    fmsdr::ChainOutput out;
    RightGroups chainRight{{sent.begin(), sent.end()}};
    std::vector<float> chainSound;
    for (int b = 0; b < settle + listen; ++b) {
        out.clear();
        chain->process(air.next(), out);
        if (b < settle) continue;
        for (const auto &g : out.groups) chainRight.add(g);
        chainSound.insert(chainSound.end(), out.sound.begin(), out.sound.end());
    }
    EXPECT_NEAR(chain->carrierOffsetHz(), 50000, 2000);
    EXPECT_TRUE(chain->rdsSynchronised());

    Air same(sent, 50000, cnDb);
    sdr::FmReceiver plain({.iqRateHz = kRate});
    sdr::RdsDemodulator demod(plain.mpxRate());
    RightGroups plainRight{{sent.begin(), sent.end()}};
    std::vector<float> mpx, plainSound, sound;
    std::vector<std::array<sdr::RdsBlock, 4>> decoded;
    for (int b = 0; b < settle + listen; ++b) {
        mpx.clear();
        sound.clear();
        plain.process(same.next(), mpx, sound);
        decoded.clear();
        demod.process(mpx, decoded);
        if (b < settle) continue;
        for (const auto &g : decoded) plainRight.add(g);
        plainSound.insert(plainSound.end(), sound.begin(), sound.end());
    }

    EXPECT_GT(double(chainRight.count), 0.85 * expected);
    EXPECT_LT(double(plainRight.count), double(chainRight.count) - 0.3 * expected);
    const auto tone = [](const std::vector<float> &s) {
        return fmtest::fitTone(fmtest::channel(s, 2, 0), kAudioRate, 1000).snrDb();
    };
    EXPECT_GT(tone(chainSound), 35);
    EXPECT_LT(tone(plainSound), tone(chainSound) - 20);
}

// The reading the seek judges, from its first judgement to well past its dwell (300 ms), for
// the channels around a station: its own and one a crystal's error off are centred; the
// channels 100 kHz either side are not, although the chain moves towards the station; a
// station right between two channels is centred on neither (and a seek passes it).
TEST(DspSignalChain, TheSeeksReadingTellsAStationsChannelFromItsNeighbours) {
    const auto sent = groups();
    if (sent.size() < 100) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    const struct {
        double stationHz;
        int32_t tunedHz;
        bool centred;
    } cases[] = {
        {0, 0, true},        {8000, 0, true},   {0, 100000, false},
        {0, -100000, false}, {50000, 0, false}, {50000, 100000, false},
    };
    for (const auto &c : cases) {
        Air air(sent, c.stationHz, 30);
        auto chain = chainAt(c.tunedHz);
        fmsdr::ChainOutput out;
        int32_t nearest = INT32_MAX, farthest = 0;
        for (int b = 0; b < 60; ++b) {
            out.clear();
            chain->process(air.next(), out);
            if (b + 1 < kSeekJudgeBlocks) continue;
            nearest = std::min(nearest, std::abs(chain->carrierOffsetHz()));
            farthest = std::max(farthest, std::abs(chain->carrierOffsetHz()));
        }
        if (c.centred) {
            EXPECT_LE(farthest, kSeekCentredHz)
                << "station at " << c.stationHz << ", tuned to " << c.tunedHz;
        } else {
            EXPECT_GT(nearest, kSeekCentredHz + 10000)
                << "station at " << c.stationHz << ", tuned to " << c.tunedHz;
        }
        EXPECT_TRUE(chain->pilotLocked() || c.stationHz - c.tunedHz != 0);
    }
}

}  // namespace
