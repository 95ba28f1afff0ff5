// Groups per second of the decoder over the BR-KLASSIK reception, both views brought up: a
// group at a time with no debugger attached (the handset's usual case) and with a debugger
// that drops every line; in batches as the pump hands them over; and, for scale, Debian's
// libv4l2rds decoding the same groups block by block. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <group_log.hpp>
#include <map>
#include <memory>
#include <string>
#include <test_hooks.hpp>
#include <vector>

#include "station_events.hpp"

#ifdef FM_HAVE_LIBV4L2RDS
#include <libv4l2rds.h>
#include <linux/videodev2.h>
#endif

namespace {

// The directory macro and the file name are adjacent string literals joined at compile time, so
// FM_CAPTURE_DIR must expand to a quoted string.
constexpr const char *kCaptureFile = FM_CAPTURE_DIR "/DE_D314_BR-KLASSIK_2017-04-04_23-05-24.rds";

using Group = std::array<uint16_t, 4>;

// The capture is read on the first call and kept for the life of the process, so the benchmarks
// share one copy and call this before their timed loops. A failed read leaves the vector empty and
// the error text unused; callers must check for empty and skip. Groups that are not complete are
// dropped, so the size can be smaller than the log's.
const std::vector<Group> &captureGroups() {
    static const std::vector<Group> groups = [] {
        std::vector<Group> out;
        std::string error;
        const auto log = rdslog::readGroupLog(kCaptureFile, &error);
        if (!log) return out;
        for (const rdslog::LoggedGroup &g : log->groups)
            if (g.complete()) out.push_back({g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]});
        return out;
    }();
    return groups;
}

// Shared body of the two decodeGroup benchmarks, which differ only in the debug sink they set
// before calling it.
void decodeCapture(benchmark::State &state) {
    const std::vector<Group> &groups = captureGroups();
    if (groups.empty()) {
        state.SkipWithError("BR-KLASSIK capture not found");
        return;
    }
    // The decoder's state outlives a benchmark, so it is cleared to keep an earlier run from
    // influencing this one. It is not cleared between iterations: each later pass decodes over the
    // state the previous one left.
    tavrin::clearState();
    for (auto _ : state) {
        for (const Group &g : groups) tavrin::decodeGroup(g[0], g[1], g[2], g[3]);
        // Makes the compiler treat memory as read here, so the decoder's stores cannot be dropped
        // as dead.
        benchmark::ClobberMemory();
    }
    // One item is one group. The library derives items_per_second from this, and RatioReporter
    // reads that counter by name.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(groups.size()));
    state.counters["groups"] = static_cast<double>(groups.size());
}

void BM_DecodeGroupDetached(benchmark::State &state) {
    platform::hooks::setDebugSink(nullptr);
    decodeCapture(state);
}
BENCHMARK(BM_DecodeGroupDetached);

void BM_DecodeGroupNullSink(benchmark::State &state) {
    platform::hooks::setDebugSink([](const char16_t *) {});
    decodeCapture(state);
    // The sink stays set after the benchmark returns, so it is removed here for those that run
    // later.
    platform::hooks::setDebugSink(nullptr);
}
BENCHMARK(BM_DecodeGroupNullSink);

// What the pump does: batches of groups as selvor delivers them (the simulator's four a
// record), each group through the one decoder, both views brought up after each batch.
void BM_PumpBatches(benchmark::State &state) {
    const std::vector<Group> &groups = captureGroups();
    if (groups.empty()) {
        state.SkipWithError("BR-KLASSIK capture not found");
        return;
    }
    constexpr size_t kBatch = 4;
    std::vector<RdsGroupRecord> records;
    for (const Group &g : groups)
        records.push_back({sizeof(RdsGroupRecord), g[0], g[1], g[2], g[3], 0});
    platform::hooks::setDebugSink(nullptr);
    tavrin::clearState();
    for (auto _ : state) {
        for (size_t i = 0; i < records.size(); i += kBatch)
            tavrin::onGroupBatch(records.data() + i,
                                 static_cast<uint32_t>(std::min(kBatch, records.size() - i)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(groups.size()));
    state.counters["groups"] = static_cast<double>(groups.size());
}
BENCHMARK(BM_PumpBatches);

#ifdef FM_HAVE_LIBV4L2RDS
void BM_Libv4l2rds(benchmark::State &state) {
    const std::vector<Group> &groups = captureGroups();
    if (groups.empty()) {
        state.SkipWithError("BR-KLASSIK capture not found");
        return;
    }
    // The blocks as a V4L2 receiver delivers them: block C of a version-B group is C'.
    std::vector<v4l2_rds_data> blocks;
    blocks.reserve(groups.size() * 4);
    for (const Group &g : groups) {
        const bool versionB = (g[1] & 0x0800) != 0;
        const uint8_t ids[4] = {
            V4L2_RDS_BLOCK_A, V4L2_RDS_BLOCK_B,
            versionB ? uint8_t{V4L2_RDS_BLOCK_C_ALT} : uint8_t{V4L2_RDS_BLOCK_C}, V4L2_RDS_BLOCK_D};
        for (int b = 0; b < 4; ++b)
            blocks.push_back(
                {static_cast<uint8_t>(g[b] & 0xFF), static_cast<uint8_t>(g[b] >> 8), ids[b]});
    }
    v4l2_rds *handle = v4l2_rds_create(false);
    for (auto _ : state) {
        for (v4l2_rds_data &block : blocks) benchmark::DoNotOptimize(v4l2_rds_add(handle, &block));
        benchmark::ClobberMemory();
    }
    v4l2_rds_destroy(handle);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(groups.size()));
    state.counters["groups"] = static_cast<double>(groups.size());
}
BENCHMARK(BM_Libv4l2rds);
#endif

// The console output, plus the ratios of the decoder's rates to libv4l2rds's (per aggregate
// when the run is repeated).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // These two describe spread, not speed, so a ratio of them would mean nothing.
            if (run.aggregate_name == "stddev" || run.aggregate_name == "cv") continue;
            const auto rate = run.counters.find("items_per_second");
            // A skipped benchmark never sets its item count, so it has no such counter and stays
            // out of the table. Repetitions share the empty aggregate name, so the last one
            // overwrites those before it.
            if (rate != run.counters.end())
                rates_[run.aggregate_name][run.run_name.function_name] = rate->second.value;
        }
    }
    // The ratios wait until every benchmark has run, because the reference is registered last. For
    // example, 30 M groups/s against a reference of 10 M prints 3.00 x.
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto &[aggregate, rates] : rates_) {
            const auto reference = rates.find("BM_Libv4l2rds");
            // Without a reference rate, as when libv4l2rds is not built in or is filtered out,
            // nothing is printed; the zero check also guards the division.
            if (reference == rates.end() || reference->second <= 0) continue;
            for (const auto &[name, rate] : rates) {
                if (name == reference->first) continue;
                std::printf("%-24s %-7s %6.2f x libv4l2rds (%.1f M groups/s vs %.1f M groups/s)\n",
                            name.c_str(), aggregate.c_str(), rate / reference->second, rate / 1e6,
                            reference->second / 1e6);
            }
        }
    }

  private:
    // aggregate ("" for a single run, "mean", "median") -> benchmark -> groups per second
    std::map<std::string, std::map<std::string, double>> rates_;
};

}  // namespace

// Written out instead of using BENCHMARK_MAIN so that RatioReporter can be passed in. Initialize
// removes the flags it knows, and anything left over ends the run with status 1.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
