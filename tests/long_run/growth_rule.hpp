// The verdict of a long run over its samples of memory and open file descriptors.
//
// The first part of a run is warm-up: caches, allocator arenas, thread stacks and the queues
// of both libraries reach their working size there. A sample belongs to it while the run is
// younger than warmupSimSeconds of simulated time or warmupWallSeconds of wall time, the
// later of the two: some memory is held for a wall-clock time whatever the RDS speed (selvor
// keeps a record posted to a window for 120 s after it leaves the queue).
//
// After warm-up the run fails when
//   - the last sample's RSS exceeds the warm-up maximum by more than the margin, or
//   - the least-squares slope of RSS over the samples after warm-up, times their time span,
//     exceeds the margin (a steady leak that has not yet climbed past the warm-up peak), or
//   - any sample has more open file descriptors than the warm-up maximum (no growth at all).
// The margin is marginKiB or marginPercent of the warm-up maximum, whichever is larger.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace long_run {

struct Sample {
    double simSeconds = 0;
    double wallSeconds = 0;
    uint64_t rssKiB = 0;
    uint32_t fds = 0;
};

struct GrowthLimits {
    double warmupSimSeconds = 3600;
    double warmupWallSeconds = 0;
    uint64_t marginKiB = 2048;
    double marginPercent = 2.0;
    // Fewer samples after warm-up than this cannot show a trend: the run is too short.
    size_t minJudgedSamples = 10;
    bool checkRss = true;
};

enum class Verdict { Pass, Grew, TooShort };

struct GrowthReport {
    Verdict verdict = Verdict::TooShort;
    size_t warmupSamples = 0;
    uint64_t warmupMaxRssKiB = 0;
    uint32_t warmupMaxFds = 0;
    uint64_t marginKiB = 0;
    uint64_t lastRssKiB = 0;
    // RSS change that the slope over the judged samples projects across their span.
    double trendKiB = 0;
    // One line per broken rule, or why nothing could be judged.
    std::vector<std::string> findings;
};

GrowthReport judgeGrowth(const std::vector<Sample> &samples, const GrowthLimits &limits);

}  // namespace long_run
