// The modulator's signal through the demodulator: real groups from a capture come back equal
// and in order, from the first groups of the signal on, at the multiplex rates the radio uses,
// with and without a pilot, with a transmitter off frequency and off its symbol rate, and in
// noise.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fms_api.h"
#include "rds_demodulator.hpp"
#include "rds_test_signal.hpp"

namespace sdr {
namespace {

struct RoundTripCase {
    const char *name;
    double rate;
    bool pilot;
    double carrierOffsetHz;
    double symbolRatePpm;
    double ebN0Db;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

constexpr size_t kGroups = 40;     // 3.5 s of RDS
constexpr size_t kSyncWithin = 2;  // the first group out is at most the third sent

TEST_P(RoundTrip, GroupsComeBackEqualAndInOrder) {
    const RoundTripCase &c = GetParam();
    const auto sent =
        test::captureGroups(FM_CAPTURE_DIR, "CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy", kGroups);
    if (sent.size() < kGroups) GTEST_SKIP() << "the capture is not there";

    test::MpxSignal s;
    s.rate = c.rate;
    s.pilot = c.pilot;
    s.ebN0Db = c.ebN0Db;
    s.modulator.carrierOffsetHz = c.carrierOffsetHz;
    s.modulator.symbolRatePpm = c.symbolRatePpm;
    test::MpxComposer composer(sent, s);
    RdsDemodulator demod(c.rate);

    std::vector<std::array<RdsBlock, 4>> got;
    std::vector<float> chunk(4096);
    const size_t total = static_cast<size_t>(composer.samplesPerGroup() * kGroups);
    for (size_t done = 0; done < total; done += chunk.size()) {
        composer.generate(chunk);
        demod.process(chunk, got);
    }
    EXPECT_EQ(demod.pilotLocked(), c.pilot);
    ASSERT_GE(got.size(), kGroups - kSyncWithin - 1);
    // Where the received groups start among the sent ones: the first place where every
    // block that came through matches. Only the group in which synchronisation was found may
    // carry blocks received before the receiver had settled, flagged as errors.
    const auto matchesFrom = [&](size_t start) {
        for (size_t i = 0; i < got.size(); ++i) {
            for (int b = 0; b < 4; ++b) {
                const bool error = got[i][b].status & FMS_RDS_BLOCK_ERROR;
                if (error && i == 0) continue;
                if (error || got[i][b].data != sent[(start + i) % sent.size()][b]) return false;
            }
        }
        return true;
    };
    size_t start = 0;
    while (start <= kSyncWithin && !matchesFrom(start)) ++start;
    ASSERT_LE(start, kSyncWithin) << "groups differ from those sent or came late";
    const unsigned names[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C, FMS_RDS_BLOCK_D};
    for (const auto &g : got) {
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(g[b].status & ~FMS_RDS_BLOCK_ERROR, names[b]) << "block " << b;
        }
    }
    EXPECT_TRUE(demod.synchronised());
    EXPECT_EQ(demod.counters().syncLosses, 0u);
    EXPECT_LE(demod.counters().uncorrectable, 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, RoundTrip,
    ::testing::Values(RoundTripCase{"Pilot228k", 228000, true, 0, 0, INFINITY},
                      RoundTripCase{"Pilot240kNoise", 240000, true, 0, 0, 9},
                      RoundTripCase{"Pilot171kNoise", 171000, true, 0, 0, 9},
                      RoundTripCase{"NoPilot240kOffFrequency", 240000, false, 4, 0, 9},
                      RoundTripCase{"NoPilot171kOffRates", 171000, false, -3, 150, 9},
                      RoundTripCase{"Pilot228kOffSymbolRate", 228000, true, 0, -150, 9},
                      RoundTripCase{"NoPilot250k", 250000, false, 2, 50, 9}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sdr
