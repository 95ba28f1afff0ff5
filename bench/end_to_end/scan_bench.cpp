// fmradio's scan on the simulated stack at the real RDS rate, beside its bound measured in the
// same run: the seeks through the band alone, plus each station's first name after a tune.
// A scan cannot cost less: it must reach every station, and stay until its name is confirmed.
#include <benchmark/benchmark.h>
#include <selvor.h>
#include <tavrin_extended.h>

#include <chrono>
#include <memory>
#include <radio.hpp>
#include <scan.hpp>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using fmradio::Radio;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::unique_ptr<Radio> openRadio(benchmark::State &state) {
    std::string error;
    auto radio = Radio::open(fmradio::Options{}, &error);  // the simulator, the real rate
    if (!radio) state.SkipWithError(("cannot open the radio: " + error).c_str());
    return radio;
}

// The seeks alone: from the bottom of the band up to its top, staying nowhere.
double seekSeconds(Radio &radio, std::string *error) {
    const auto start = Clock::now();
    uint32_t bottom = 0;
    if (!radio.tuneBottom(&bottom, error)) return -1;
    uint32_t last = bottom;
    while (true) {
        const auto change = radio.seek(true, error);
        if (!change) return -1;
        if (change->reason == FM_REASON_SEEK_BAND_LIMIT || change->frequencyKHz <= last) break;
        last = change->frequencyKHz;
    }
    return secondsSince(start);
}

// The time from a tune's report to the station's first confirmed name; 0 for a station that
// sends no RDS (nothing to wait for), as the stack's status tells at once.
double firstNameSeconds(Radio &radio, uint32_t kHz, std::string *error) {
    RdsExForgetStations();  // a name remembered would come two groups after the tune
    if (!radio.tune(kHz, error)) return -1;
    const auto start = Clock::now();
    return radio.waitForPs(std::chrono::milliseconds(8000)) ? secondsSince(start) : 0.0;
}

void scanBeside(benchmark::State &state, bool wholeRadioText) {
    auto radio = openRadio(state);
    if (!radio) return;
    const fmradio::ScanWaits waits = fmradio::scanWaits(radio->rdsSpeed(), wholeRadioText);
    for (auto _ : state) {
        std::string error;
        std::vector<fmradio::ScannedStation> found;
        RdsExForgetStations();  // every name from the air, as on a first scan
        const auto start = Clock::now();
        if (!fmradio::scanBand(*radio, {}, &found, &error, nullptr, waits)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double scan = secondsSince(start);
        state.SetIterationTime(scan);

        const double seeks = seekSeconds(*radio, &error);
        double names = 0;
        size_t partial = 0;
        for (const auto &s : found) {
            const double name = firstNameSeconds(*radio, s.data.frequencyKHz, &error);
            if (seeks < 0 || name < 0) {
                state.SkipWithError(error.c_str());
                return;
            }
            names += name;
            partial += s.data.radioTextPartial ? 1 : 0;
        }
        state.counters["scan_s"] = scan;
        state.counters["bound_s"] = seeks + names;
        state.counters["seeks_s"] = seeks;
        state.counters["names_s"] = names;
        state.counters["ratio"] = scan / (seeks + names);
        state.counters["stations"] = static_cast<double>(found.size());
        state.counters["partial_rt"] = static_cast<double>(partial);
    }
}

// fmradio scan as it runs: a grace of a few groups after each name.
void BM_ScanAtRealRate(benchmark::State &state) {
    scanBeside(state, false);
}
BENCHMARK(BM_ScanAtRealRate)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// fmradio scan --whole-rt: up to 10 s more on each station for a whole radiotext.
void BM_ScanWholeRadiotextAtRealRate(benchmark::State &state) {
    scanBeside(state, true);
}
BENCHMARK(BM_ScanWholeRadiotextAtRealRate)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
