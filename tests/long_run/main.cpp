// long_run: the whole chain on the simulated stack for a simulated duration, with its memory
// and open file descriptors sampled and judged (growth_rule.hpp, options.cpp for the rule).
//
// Simulated time is wall time since the receiver was powered on times the RDS speed: the
// stack sends RDS that much faster, while its answers to commands keep their wall-clock
// delays (a tune takes some 20 ms), so at high speeds a frequency change costs simulated
// seconds of its own.
#include <fm_platform.h>
#include <selvor.h>
#include <tavrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "environment.hpp"
#include "getter_reader.hpp"
#include "growth_rule.hpp"
#include "options.hpp"
#include "process_usage.hpp"
#include "radio_steps.hpp"
#include "stop_signal.hpp"
#include "tavrin_client.hpp"
#include "window_client.hpp"

namespace long_run {
namespace {

using Clock = std::chrono::steady_clock;

// Used when no sample count is given: 24 hours make 97 samples.
constexpr double kSampleEverySimSeconds = 15 * 60;
// Every 40th callback takes 3 ms of wall time.
constexpr uint32_t kSlowEvery = 40;
constexpr uint32_t kSlowMs = 3;
// The longest a frequency change may take to be announced, beyond a stall of the pump; a
// seek across the whole band takes some 1.3 s.
constexpr auto kChangeTimeout = std::chrono::milliseconds(10000);
// Beyond a stall and the window's lateness, this much wall time without news is a stall.
constexpr uint32_t kQuietSlackMs = 5000;

// Atomic because the libraries may log from threads of their own.
std::atomic<uint64_t> gDebugLines{0};

void countDebugLine(const FmChar *) {
    gDebugLines.fetch_add(1, std::memory_order_relaxed);
}

// One line of the printed table. Only usage is handed to the growth rule.
struct Row {
    Sample usage;
    uint64_t groups = 0;
    uint64_t callbacks = 0;
    uint64_t changes = 0;
    uint32_t windowPending = 0;
};

// Filled by the control loop and the sampler thread at the same time, hence the lock. The run
// passes only if the list is still empty at its end.
struct Failures {
    std::mutex lock;
    std::vector<std::string> lines;  // guarded by lock
    void add(std::string line) {
        std::lock_guard<std::mutex> guard(lock);
        // The earliest 20 lines are kept and later ones dropped; the run fails either way.
        if (lines.size() < 20) lines.push_back(std::move(line));
    }
};

void setSimulatorEnvironment(const RunOptions &o) {
    // The stack reads them when it initialises, inside RdsInit.
    fmtest::setEnv("FM_SIM_SPEED", std::to_string(o.speed).c_str());
    fmtest::setEnv("FM_SIM_ERROR_RATE", std::to_string(o.errorRate).c_str());
    fmtest::setEnv("FM_SIM_GARBAGE_RATE", std::to_string(o.garbageRate).c_str());
    fmtest::setEnv("FM_SIM_SEED", std::to_string(o.seed).c_str());
    // A value inherited from the caller's environment would otherwise reach the stack, so both
    // variables are cleared.
    fmtest::unsetEnv("FM_SIM_STATIONS");
    fmtest::unsetEnv("FM_SIM_FAULTS");
}

void printRow(const Row &r) {
    std::printf("%9.2f %9.1f %10" PRIu64 " %4u %12" PRIu64 " %10" PRIu64 " %7" PRIu64 " %7u\n",
                r.usage.simSeconds / 3600.0, r.usage.wallSeconds, r.usage.rssKiB, r.usage.fds,
                r.groups, r.callbacks, r.changes, r.windowPending);
    // Flushed per row, so that a long run can be followed when the output goes to a pipe or a
    // file.
    std::fflush(stdout);
}

// Changes frequency until the simulated end, one step after another: each waits for its
// announcement through tavrin's callback, then dwells.
void controlLoop(FmHandle h, const RunOptions &o, TavrinClient &client, Clock::time_point start,
                 StopSignal &done, Failures &failures, std::atomic<uint64_t> &changes) {
    // Divides by the speed, which must not be zero: 3600 simulated seconds at x1000 are 3.6 s of
    // wall time.
    const auto simToWall = [&](double simSeconds) {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(simSeconds / o.speed));
    };
    const Clock::time_point end = start + simToWall(o.hours * 3600);
    const auto stallEvery = simToWall(o.stallEveryHours * 3600);
    Clock::time_point nextStall = start + stallEvery;
    // A requested stall may hold back the announcement, so its length is added to the wait.
    const auto timeout = kChangeTimeout + std::chrono::milliseconds(o.stallMs);
    for (uint64_t index = 0; Clock::now() < end; ++index) {
        if (o.stallEveryHours > 0 && Clock::now() >= nextStall) {
            client.requestStall(o.stallMs);
            // The next stall is counted from the planned time, not from now, so late steps do not
            // shift the schedule. At most one stall is requested per step.
            nextStall += stallEvery;
        }
        const RadioStep step = radioStep(index);
        // Read before the command goes out: an announcement that arrives before the wait begins
        // then still counts as new.
        const uint64_t seen = client.frequencyChanges();
        uint32_t result = FM_ERROR_SUCCESS;
        const char *what = "tune";
        // The band goes first and the frequency second; the frequency is not sent when the band
        // was refused.
        if (step.kind == RadioStep::Band) {
            what = "band change";
            result = FMSetProp(h, FM_PROP_BAND, step.band);
            if (result == FM_ERROR_SUCCESS) result = FMSetProp(h, FM_PROP_FREQUENCY, step.kHz);
        } else if (step.kind == RadioStep::Seek) {
            what = "seek";
            result = FMSeek(h, step.seekType);
        } else {
            result = FMSetProp(h, FM_PROP_FREQUENCY, step.kHz);
        }
        // A refused command or a missing announcement ends the loop, and with it the run, ahead of
        // time.
        if (result != FM_ERROR_SUCCESS) {
            failures.add(std::string(what) + " refused: error " + std::to_string(result));
            break;
        }
        if (!client.waitFrequencyChange(seen, timeout)) {
            const std::string target =
                step.kind == RadioStep::Seek ? "" : " to " + std::to_string(step.kHz) + " kHz";
            failures.add(std::string(what) + target + ": no frequency change announced in time");
            break;
        }
        changes.fetch_add(1, std::memory_order_relaxed);
        // Steps 0, 16, 32 and so on. A failed query or a reading above 100 is recorded, and the
        // loop goes on.
        if (index % 16 == 0) {
            // A query that waits for the stack's report, between the RDS and the answers.
            uint32_t rssi = 0;
            const uint32_t query = FMGetProp(h, FM_PROP_RSSI, &rssi);
            if (query != FM_ERROR_SUCCESS || rssi > 100)
                failures.add("signal strength query: error " + std::to_string(query));
        }
        const Clock::time_point dwellEnd = std::min(end, Clock::now() + simToWall(o.dwellSeconds));
        if (done.sleepUntil(dwellEnd)) break;
    }
}

// Brings the chain up, runs the control loop on this thread while the sampler, the getter reader
// and the optional window client work beside it, then takes everything down and judges the result.
// Returns 0 only when no failure was recorded, else 1. The environment has to be set before
// RdsInit, and the descriptor and RSS baselines are read before the libraries are called.
int run(const RunOptions &o) {
    setSimulatorEnvironment(o);
    const uint32_t fdsBefore = openFileDescriptors();
    const uint64_t rssBefore = residentKiB();

    FMSetDebugFunction(&countDebugLine);
    TavrinClient client(kSlowEvery, kSlowMs);
    // Attached before RdsInit, so that callbacks from the first moments are counted too.
    client.attach();
    FmHandle h = RdsInit();
    if (h == nullptr) {
        std::fprintf(stderr, "long_run: RdsInit failed: last error %u\n", PlatformGetLastError());
        return 1;
    }
    // The 1 turns the receiver on; 2 is the combined band, as in client.c.
    const uint32_t power = FMPowerOn(h, 1, 2);
    if (power != FM_ERROR_SUCCESS) {
        std::fprintf(stderr, "long_run: FMPowerOn failed: error %u\n", power);
        RdsExit();
        return 1;
    }
    // Zero point for the samples, the stalls and the end of the run; the time spent on starting up
    // is left out.
    const Clock::time_point start = Clock::now();
    WindowClient window(o.windowClient ? h : nullptr, o.lateMs);
    if (o.windowClient && !window.ok()) {
        std::fprintf(stderr, "long_run: the window client could not be registered\n");
        window.stop();
        RdsExit();
        return 1;
    }
    GetterReader getters;

    // For 24 hours, 96 intervals give 97 samples, the first at the start and the last due at the
    // end. For 0.1 hours, 360 / 900 gives 0, plus 1, raised to 2, which keeps the divisor below
    // from being zero.
    const uint32_t sampleCount =
        o.samples > 0
            ? o.samples
            : std::max(2u, static_cast<uint32_t>(o.hours * 3600 / kSampleEverySimSeconds) + 1);
    const double sampleEverySim = o.hours * 3600 / (sampleCount - 1);
    std::printf(
        "long_run: %.2f simulated hours at x%.0f (about %.0f s of wall time), seed %u, "
        "error rate %.3f, garbage rate %.3f, window client %s\n",
        o.hours, o.speed, o.hours * 3600 / o.speed, o.seed, o.errorRate, o.garbageRate,
        o.windowClient ? "on" : "off");
    std::printf("before RdsInit: RSS %" PRIu64 " KiB, %u fds\n", rssBefore, fdsBefore);
    std::printf("%9s %9s %10s %4s %12s %10s %7s %7s\n", "sim_h", "wall_s", "rss_kib", "fds",
                "groups", "callbacks", "changes", "queued");

    StopSignal done;
    Failures failures;
    std::atomic<uint64_t> changes{0};
    // Written by the sampler without a lock, so it is read only after the join.
    std::vector<Row> rows;
    // The chain must keep moving: callbacks (and the window's groups) arrive in bursts when
    // the pump stalls or the window is read late, so quiet is judged in wall time.
    const double quietLimit = (o.stallMs + o.lateMs + kQuietSlackMs) / 1000.0;
    std::thread sampler([&] {
        uint64_t lastGroups = 0;
        uint64_t lastCallbacks = 0;
        double groupsMovedAt = 0;
        double callbacksMovedAt = 0;
        bool reported = false;
        for (uint32_t i = 0; i < sampleCount; ++i) {
            const auto at =
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(i * sampleEverySim / o.speed));
            // The last sample is taken even when the control loop ended early.
            if (done.sleepUntil(at) && i + 1 < sampleCount) break;
            Row r;
            // The growth rule sees the real time of the sample, which may be later than planned.
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            r.usage = {wall * o.speed, wall, residentKiB(), openFileDescriptors()};
            r.groups = window.groups();
            r.callbacks = client.counts().total;
            r.changes = changes.load(std::memory_order_relaxed);
            r.windowPending = window.pending();
            printRow(r);
            if (r.callbacks != lastCallbacks) callbacksMovedAt = wall;
            // Without a window client no groups are expected, so they are treated as moving and
            // only callbacks are watched.
            if (r.groups != lastGroups || !o.windowClient) groupsMovedAt = wall;
            // The smaller of the two times belongs to the part that has been quiet for longer.
            // With a limit of 5 s, callbacks last seen moving at 12 s and a sample at 18 s report
            // a stall; the flag keeps it to one line a run.
            if (!reported && std::min(callbacksMovedAt, groupsMovedAt) + quietLimit < wall) {
                failures.add(
                    "the chain stalled: no new " +
                    std::string(callbacksMovedAt < groupsMovedAt ? "callbacks" : "window records") +
                    " for " + std::to_string(quietLimit) + " s of wall time before " +
                    std::to_string(r.usage.simSeconds / 3600) + " simulated hours");
                reported = true;
            }
            lastGroups = r.groups;
            lastCallbacks = r.callbacks;
            rows.push_back(r);
        }
    });
    controlLoop(h, o, client, start, done, failures, changes);
    // Wakes the sampler if it still sleeps, so that the join need not wait for the next planned
    // time.
    done.stop();
    sampler.join();
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    // Both work against the library, so they end before the receiver is powered off and RdsExit is
    // called.
    getters.stop();
    window.stop();
    const uint32_t off = FMPowerOn(h, 0, 0);
    const int32_t exited = RdsExit();
    client.detach();
    FMSetDebugFunction(nullptr);
    // Checked only now, so that a failed power off does not skip RdsExit and the detaching.
    if (off != FM_ERROR_SUCCESS) failures.add("power off: error " + std::to_string(off));
    if (exited != 0) failures.add("RdsExit returned " + std::to_string(exited));
    const uint32_t fdsAfter = openFileDescriptors();
    const uint64_t rssAfter = residentKiB();

    const CallbackCounts counts = client.counts();
    std::printf("after RdsExit: RSS %" PRIu64 " KiB, %u fds (%.1f s of wall time)\n", rssAfter,
                fdsAfter, wallSeconds);
    // Simulated seconds per change are wall time times speed over changes: 36 s at x1000 with 900
    // changes give 40.0. Without changes 0.0 is printed, which avoids the division.
    std::printf("frequency changes %" PRIu64 " (one every %.1f simulated s); callbacks %" PRIu64
                ": PS %" PRIu64 ", radiotext %" PRIu64 ", clock %" PRIu64 ", frequency %" PRIu64
                "; slow %" PRIu64 ", stalls %" PRIu64 "\n",
                changes.load(), changes.load() > 0 ? wallSeconds * o.speed / changes.load() : 0.0,
                counts.total, counts.psNames, counts.radioTexts, counts.clockTimes,
                counts.frequencies, counts.slow, counts.stalls);
    std::printf("window client: %" PRIu64 " records (%" PRIu64 " frequency), %" PRIu64
                " groups, %" PRIu64 " with an errored block, at most %u messages waiting, %" PRIu64
                " malformed\n",
                window.records(), window.frequencyRecords(), window.groups(),
                window.erroredGroups(), window.mostPending(), window.malformed());
    std::printf("getter reader: %" PRIu64 " rounds, %" PRIu64 " bad views; debug lines %" PRIu64
                "\n",
                getters.rounds(), getters.badViews(), gDebugLines.load());
    std::string names;
    for (const std::string &n : client.psNames()) names += (names.empty() ? "" : ", ") + n;
    std::printf("PS names announced: %s\n", names.c_str());

    if (window.malformed() > 0) failures.add("the window client read malformed records");
    if (getters.badViews() > 0) failures.add("a getter returned a value out of its range");
    // Equality is asked for, so fewer descriptors than before fail as well. RSS after RdsExit is
    // printed but not judged.
    if (fdsAfter != fdsBefore)
        failures.add("open file descriptors after RdsExit: " + std::to_string(fdsAfter) +
                     ", before RdsInit: " + std::to_string(fdsBefore));

    std::vector<Sample> samples;
    for (const Row &r : rows) samples.push_back(r.usage);
    // marginPercent and minJudgedSamples keep their defaults of 2 percent and 10, so a run with
    // fewer than 10 samples after warm-up brings a finding and fails.
    GrowthLimits limits;
    limits.warmupSimSeconds = o.warmupMinutes * 60;
    limits.warmupWallSeconds = o.warmupWallSeconds;
    limits.marginKiB = o.marginKiB;
    limits.checkRss = o.checkRss;
    const GrowthReport report = judgeGrowth(samples, limits);
    std::printf("growth rule: warm-up %zu samples (RSS max %" PRIu64
                " KiB, fds max %u), margin %" PRIu64 " KiB; after warm-up: last RSS %" PRIu64
                " KiB, trend %+.0f KiB%s\n",
                report.warmupSamples, report.warmupMaxRssKiB, report.warmupMaxFds, report.marginKiB,
                report.lastRssKiB, report.trendKiB, o.checkRss ? "" : " (RSS not judged)");
    for (const std::string &f : report.findings) failures.add(f);

    std::lock_guard<std::mutex> guard(failures.lock);
    if (failures.lines.empty()) {
        std::printf("long_run: PASS\n");
        return 0;
    }
    for (const std::string &line : failures.lines)
        std::printf("long_run: FAIL: %s\n", line.c_str());
    return 1;
}

}  // namespace
}  // namespace long_run

// Exit status 2 means bad options, 1 a failed run or an exception out of it, 0 a passed run or the
// help text.
int main(int argc, char **argv) {
    std::string error;
    const auto options = long_run::parseOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "long_run: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(long_run::usageText(), stdout);
        return 0;
    }
    try {
        return long_run::run(*options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "long_run: %s\n", e.what());
        return 1;
    }
}
