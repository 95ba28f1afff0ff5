// Throughput of the FM receiver: I/Q at 2.4 MS/s (and 1.024 MS/s) to multiplex and 48 kHz
// stereo, and the multiplex decoder alone at rtl_fm's 171 kHz. core_share is the CPU time
// that one second of signal costs: the share of one core needed for real time.
#include <benchmark/benchmark.h>

#include "fm_chain.hpp"
#include "mpx_composer.hpp"
#include "mpx_decoder.hpp"

namespace {

// Half a second of a stereo station, made once; the receiver goes round it.
std::vector<std::complex<float>> band(double rate, double offsetHz) {
    fmtest::StationOptions o;
    o.left = {1000, 0.7f};
    o.right = {3000, 0.5f};
    o.offsetHz = offsetHz;
    fmtest::Station station(o, rate);
    std::vector<std::complex<float>> iq(std::size_t(rate / 2));
    station.modulator().generate(iq);
    return iq;
}

void BM_FmReceiver(benchmark::State &state) {
    const double rate = double(state.range(0));
    const double offset = 300000 * (rate >= 1000000);
    const auto iq = band(rate, offset);
    sdr::FmReceiver receiver({.iqRateHz = rate});
    receiver.setOffset(offset);
    // What a dongle hands over at a time: 64 Ki samples (128 KiB of bytes).
    const std::size_t block = 65536;
    std::vector<float> mpx, audio;
    std::size_t at = 0, samples = 0;
    for (auto _ : state) {
        if (at + block > iq.size()) at = 0;
        mpx.clear();
        audio.clear();
        receiver.process(std::span(iq).subspan(at, block), mpx, audio);
        benchmark::DoNotOptimize(audio.data());
        at += block;
        samples += block;
    }
    state.SetItemsProcessed(std::int64_t(samples));
    state.counters["core_share"] = benchmark::Counter(
        double(samples) / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FmReceiver)->Arg(2400000)->Arg(1024000)->Unit(benchmark::kMillisecond);

void BM_MpxDecoder(benchmark::State &state) {
    const double rate = double(state.range(0));
    sdr::ToneSource left(rate, 1000, 0.7f), right(rate, 3000, 0.5f);
    sdr::MpxComposer composer({.rateHz = rate}, left, right);
    std::vector<float> mpx(std::size_t(rate / 2));
    composer.generate(mpx);
    sdr::MpxDecoder decoder({.mpxRateHz = rate});
    const std::size_t block = 8192;
    std::vector<float> audio;
    std::size_t at = 0, samples = 0;
    for (auto _ : state) {
        if (at + block > mpx.size()) at = 0;
        audio.clear();
        decoder.process(std::span(mpx).subspan(at, block), audio);
        benchmark::DoNotOptimize(audio.data());
        at += block;
        samples += block;
    }
    state.SetItemsProcessed(std::int64_t(samples));
    state.counters["core_share"] = benchmark::Counter(
        double(samples) / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MpxDecoder)->Arg(171000)->Arg(240000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
