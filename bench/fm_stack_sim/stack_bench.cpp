// The cost of the simulated stack: generating and encoding RDS, and the CPU share of a
// session streaming RDS at the real rate (the budget of the whole radio while listening is
// 0.1% of one core).
#include <benchmark/benchmark.h>
#include <fms_api.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "builtin_stations.hpp"
#include "group_source.hpp"
#include "rds_stream.hpp"

namespace {

const fmsim::Station &radioKat() {
    static const fmsim::StationList list = fmsim::builtinStations();
    for (const auto &s : list)
        if (s.frequencyKHz == 99500) return s;
    return list.front();
}

void BM_GenerateGroups(benchmark::State &state) {
    fmsim::GeneratedGroups source(radioKat(), 1710072000);
    for (auto _ : state) benchmark::DoNotOptimize(source.next());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateGroups);

void BM_StreamBytes(benchmark::State &state) {
    fmsim::RdsStream stream(std::make_unique<fmsim::GeneratedGroups>(radioKat(), 1710072000),
                            {0.01, 0.01}, 1);
    std::vector<uint8_t> chunk;
    const size_t n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        stream.take(n, &chunk);
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_StreamBytes)->Arg(7)->Arg(61);

std::atomic<uint64_t> gEvents{0};
uint32_t countEvent(const void *) {
    gEvents.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A stack session tuned to a station with RDS on, at the real rate, for the given seconds;
// reports the CPU used per second of streaming.
void BM_StackStreamingAtRealRate(benchmark::State &state) {
    const auto seconds = std::chrono::seconds(state.range(0));
    for (auto _ : state) {
        FmStackHandle h = 0;
        FM_Init();
        FM_Create(nullptr, &countEvent, &h);
        FM_Enable(h);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        FM_Tune(h, 99500);
        FM_SetRDS(h, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double cpu0 = processCpuSeconds();
        gEvents = 0;
        std::this_thread::sleep_for(seconds);
        const double cpu = processCpuSeconds() - cpu0;
        state.counters["cpu_share_percent"] = 100.0 * cpu / static_cast<double>(seconds.count());
        state.counters["events_per_s"] =
            static_cast<double>(gEvents.load()) / static_cast<double>(seconds.count());
        FM_Destroy(h);
        FM_Deinit();
    }
}
BENCHMARK(BM_StackStreamingAtRealRate)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
