// Throughput of the RDS demodulator: nanoseconds per multiplex sample at 240 kHz, over a
// multiplex of real groups with pilot, tone and noise; beside it the cost of making that
// signal, and of the demodulator's bare mixing floor: one pass over the samples.
#include <benchmark/benchmark.h>

#include <vector>

#include "rds_demodulator.hpp"
#include "rds_test_signal.hpp"

namespace {

using namespace sdr;

std::vector<float> multiplex(double seconds) {
    auto groups =
        test::captureGroups(FM_CAPTURE_DIR, "CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy", 200);
    if (groups.empty()) groups.push_back({0x232D, 0x0408, 0xE0CD, 0x5220});
    test::MpxSignal s;
    s.rate = 240000;
    s.ebN0Db = 10;
    test::MpxComposer composer(groups, s);
    std::vector<float> out(static_cast<size_t>(seconds * s.rate));
    composer.generate(out);
    return out;
}

void BM_Demodulate240k(benchmark::State &state) {
    static const std::vector<float> mpx = multiplex(2.0);
    RdsDemodulator demod(240000);
    std::vector<std::array<RdsBlock, 4>> groups;
    const size_t chunk = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        for (size_t i = 0; i + chunk <= mpx.size(); i += chunk) {
            demod.process(std::span<const float>(mpx.data() + i, chunk), groups);
        }
        groups.clear();
    }
    const double samples = static_cast<double>(mpx.size() / chunk * chunk);
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples * static_cast<double>(state.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(samples) * state.iterations());
}
BENCHMARK(BM_Demodulate240k)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_Modulate240k(benchmark::State &state) {
    RdsModulator modulator({{0x232D, 0x0408, 0xE0CD, 0x5220}}, 240000);
    std::vector<float> out(4096);
    for (auto _ : state) {
        modulator.generate(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(out.size()) * state.iterations() * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Modulate240k);

}  // namespace

BENCHMARK_MAIN();
