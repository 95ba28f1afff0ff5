// The growth verdict over hand-made curves: flat, noisy, a warm-up climb, a late leak, a
// slow leak still under the warm-up peak, descriptors that grow, runs too short to judge.
#include "growth_rule.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace long_run {
namespace {

constexpr double kQuarterHour = 900;

// 97 samples, one every simulated quarter hour (24 h), at x1000 wall time.
std::vector<Sample> curve(
    const std::function<uint64_t(int)> &rss,
    const std::function<uint32_t(int)> &fds = [](int) { return 12u; }, int count = 97) {
    std::vector<Sample> out;
    for (int i = 0; i < count; ++i) {
        // Wall time is simulated time over 1000, so the default curve ends at 86400 simulated and
        // 86.4 wall seconds.
        const double sim = i * kQuarterHour;
        out.push_back({sim, sim / 1000, rss(i), fds(i)});
    }
    return out;
}

struct Case {
    const char *name;
    std::vector<Sample> samples;
    Verdict expected;
    const char *finding;  // a part of the first finding, or empty
};

TEST(GrowthRule, JudgesEachCurve) {
    // With the default limits the warm-up is samples 0 to 3, since sample 4 is at 3600 s, and the
    // margin is 2048 KiB in each case. The leak past the peak ends at 29600 KiB, above 20300 +
    // 2048. The slow leak ends at 23840, far below its peak of 40000, but gains 40 KiB a sample
    // over 92 intervals, 3680 KiB. The short curve leaves 8 samples of 12, fewer than the 10
    // needed.
    const std::vector<Case> cases = {
        {"flat", curve([](int) { return 20000u; }), Verdict::Pass, ""},
        {"noise within the margin",
         curve([](int i) { return 20000u + static_cast<uint64_t>((i * 7919) % 900); }),
         Verdict::Pass, ""},
        {"climb during warm-up, then flat",
         curve([](int i) { return i < 4 ? 10000u + 5000u * i : 25000u; }), Verdict::Pass, ""},
        {"a leak that passes the warm-up peak",
         curve([](int i) { return 20000u + 100u * static_cast<uint64_t>(i); }), Verdict::Grew,
         "RSS grew"},
        {"a slow leak under a high warm-up peak",
         curve([](int i) { return i == 2 ? 40000u : 20000u + 40u * static_cast<uint64_t>(i); }),
         Verdict::Grew, "RSS trend"},
        {"one descriptor more after warm-up",
         curve([](int) { return 20000u; }, [](int i) { return i == 60 ? 13u : 12u; }),
         Verdict::Grew, "file descriptors grew"},
        {"too few samples after warm-up",
         curve([](int) { return 20000u; }, [](int) { return 12u; }, 12), Verdict::TooShort,
         "too short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GrowthReport report = judgeGrowth(c.samples, GrowthLimits{});
        EXPECT_EQ(report.verdict, c.expected);
        if (*c.finding == '\0') {
            EXPECT_TRUE(report.findings.empty());
        } else {
            ASSERT_FALSE(report.findings.empty());
            // Only the first finding is compared: the leak past the peak breaks the trend rule as
            // well, which is reported second.
            EXPECT_NE(report.findings.front().find(c.finding), std::string::npos)
                << report.findings.front();
        }
    }
}

TEST(GrowthRule, WarmupLastsUntilTheWallClockPartHasPassed) {
    // Memory held for 120 s of wall time: it climbs for 120 s whatever the RDS speed.
    std::vector<Sample> samples;
    for (int i = 0; i < 200; ++i) {
        const double wall = i;
        samples.push_back({wall * 1000, wall, 20000u + 100u * std::min(i, 120), 12});
    }
    GrowthLimits limits;
    limits.warmupWallSeconds = 0;
    // Only samples 0 to 3 are warm-up here, with a maximum of 20300 KiB; the last sample, 32000,
    // is above 20300 + 2048.
    EXPECT_EQ(judgeGrowth(samples, limits).verdict, Verdict::Grew);
    // Samples 0 to 124 have a wall time under 125 s. The climb stops at sample 120, so the peak is
    // already 32000 KiB and the judged part is flat.
    limits.warmupWallSeconds = 125;
    const GrowthReport report = judgeGrowth(samples, limits);
    EXPECT_EQ(report.verdict, Verdict::Pass);
    EXPECT_EQ(report.warmupSamples, 125u);
    EXPECT_EQ(report.warmupMaxRssKiB, 32000u);
}

TEST(GrowthRule, MarginIsAShareOfALargePeak) {
    GrowthLimits limits;
    limits.marginKiB = 1000;
    limits.marginPercent = 5;
    // 5% of 100000 KiB: 5000 KiB may come and stay.
    const auto within = curve([](int i) { return i < 8 ? 100000u : 104900u; });
    // The step comes at sample 8, after the four warm-up samples. The ceiling is 105000 KiB, so
    // 104900 stays below it and 105100 goes over.
    EXPECT_EQ(judgeGrowth(within, limits).verdict, Verdict::Pass);
    EXPECT_EQ(judgeGrowth(within, limits).marginKiB, 5000u);
    const auto beyond = curve([](int i) { return i < 8 ? 100000u : 105100u; });
    EXPECT_EQ(judgeGrowth(beyond, limits).verdict, Verdict::Grew);
}

TEST(GrowthRule, DescriptorsAloneWhenRssIsNotJudged) {
    GrowthLimits limits;
    limits.checkRss = false;
    const auto leaking = curve([](int i) { return 20000u + 1000u * static_cast<uint64_t>(i); });
    // RSS rises by 96000 KiB and is still entered in the report, but only descriptors can fail the
    // run.
    EXPECT_EQ(judgeGrowth(leaking, limits).verdict, Verdict::Pass);
    const auto fds = curve([](int) { return 20000u; }, [](int i) { return 12u + (i > 50); });
    EXPECT_EQ(judgeGrowth(fds, limits).verdict, Verdict::Grew);
}

}  // namespace
}  // namespace long_run
