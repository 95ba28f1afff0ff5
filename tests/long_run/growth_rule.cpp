/*
 * Decides from a series of samples whether a process has grown. judgeGrowth splits the series into
 * a warm-up part, which supplies the peaks, and a judged part, which is measured against those
 * peaks and a margin. Broken rules add findings, and the verdict follows from whether there are
 * any; a series too short to judge returns early with a verdict of its own. The samples must be in
 * time order.
 */
#include "growth_rule.hpp"

#include <algorithm>
#include <cstdio>

namespace long_run {
namespace {

// Both limits must have passed: with 3600 simulated and 125 wall seconds, a sample at 5000 and 5
// is still in warm-up.
bool inWarmup(const Sample &s, const GrowthLimits &limits) {
    return s.simSeconds < limits.warmupSimSeconds || s.wallSeconds < limits.warmupWallSeconds;
}

// Least-squares slope of RSS (KiB) over simulated seconds.
double rssSlope(const std::vector<Sample> &judged) {
    // judged must not be empty, since its size is a divisor.
    double meanT = 0;
    double meanR = 0;
    for (const Sample &s : judged) {
        meanT += s.simSeconds;
        meanR += static_cast<double>(s.rssKiB);
    }
    meanT /= static_cast<double>(judged.size());
    meanR /= static_cast<double>(judged.size());
    double num = 0;
    double den = 0;
    for (const Sample &s : judged) {
        const double dt = s.simSeconds - meanT;
        num += dt * (static_cast<double>(s.rssKiB) - meanR);
        den += dt * dt;
    }
    // Samples that all share one instant have no spread in time, and their slope counts as flat.
    return den > 0 ? num / den : 0;
}

std::string format(const char *pattern, double a, double b = 0, double c = 0) {
    char line[256];
    std::snprintf(line, sizeof line, pattern, a, b, c);
    return line;
}

}  // namespace

GrowthReport judgeGrowth(const std::vector<Sample> &samples, const GrowthLimits &limits) {
    GrowthReport report;
    std::vector<Sample> judged;
    for (const Sample &s : samples) {
        // Once a sample has been judged, none after it returns to warm-up.
        if (judged.empty() && inWarmup(s, limits)) {
            ++report.warmupSamples;
            report.warmupMaxRssKiB = std::max(report.warmupMaxRssKiB, s.rssKiB);
            report.warmupMaxFds = std::max(report.warmupMaxFds, s.fds);
        } else {
            judged.push_back(s);
        }
    }
    // With a warm-up maximum of 20000 KiB and 2 percent this is 400 KiB, so a marginKiB of 2048
    // wins; at 200000 KiB the share, 4000, does.
    const auto percent = static_cast<uint64_t>(static_cast<double>(report.warmupMaxRssKiB) *
                                               limits.marginPercent / 100.0);
    report.marginKiB = std::max(limits.marginKiB, percent);
    if (report.warmupSamples == 0 || judged.size() < limits.minJudgedSamples) {
        report.verdict = Verdict::TooShort;
        report.findings.push_back(
            format("too short to judge: %.0f samples after warm-up, at least %.0f needed "
                   "(warm-up: %.0f samples)",
                   static_cast<double>(judged.size()), static_cast<double>(limits.minJudgedSamples),
                   static_cast<double>(report.warmupSamples)));
        return report;
    }
    report.lastRssKiB = judged.back().rssKiB;
    const double span = judged.back().simSeconds - judged.front().simSeconds;
    report.trendKiB = rssSlope(judged) * span;

    if (limits.checkRss) {
        const uint64_t ceiling = report.warmupMaxRssKiB + report.marginKiB;
        if (report.lastRssKiB > ceiling)
            report.findings.push_back(format(
                "RSS grew: %.0f KiB at the end, above the warm-up maximum %.0f KiB plus "
                "the margin %.0f KiB",
                static_cast<double>(report.lastRssKiB), static_cast<double>(report.warmupMaxRssKiB),
                static_cast<double>(report.marginKiB)));
        if (report.trendKiB > static_cast<double>(report.marginKiB))
            report.findings.push_back(
                format("RSS trend: +%.0f KiB over %.1f simulated hours after warm-up, more than "
                       "the margin %.0f KiB",
                       report.trendKiB, span / 3600.0, static_cast<double>(report.marginKiB)));
    }
    for (const Sample &s : judged) {
        if (s.fds > report.warmupMaxFds) {
            report.findings.push_back(format(
                "open file descriptors grew: %.0f at %.2f simulated hours, warm-up maximum %.0f",
                s.fds, s.simSeconds / 3600.0, report.warmupMaxFds));
            // The first sample over the limit is enough; the rest would repeat the finding.
            break;
        }
    }
    report.verdict = report.findings.empty() ? Verdict::Pass : Verdict::Grew;
    return report;
}

}  // namespace long_run
