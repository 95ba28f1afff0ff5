// What fmradio's listen costs on top of the chain while a station is received at the real
// RDS rate: the listen loop (listen.hpp) on the test stack, one group an RDS-data event,
// beside the chain with no client and bare event hops at the same rate (each run measures
// its own hops alongside, in the same seconds), and beside the loop as it was (a poll every
// 100 ms with a full snapshot each time).
#include <benchmark/benchmark.h>
#include <fm_platform.h>
#include <fms_api.h>
#include <selvor.h>
#include <sys/syscall.h>
#include <tavrin.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <listen.hpp>
#include <output.hpp>
#include <platform.hpp>
#include <radio.hpp>
#include <string>
#include <test_hooks.hpp>
#include <test_stack.hpp>
#include <thread>
#include <vector>

#include "thread_cpu.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kPi = 0xD314;
constexpr uint32_t kStationKHz = 95000;
constexpr double kGroupsPerSecond = 1187.5 / 104.0;  // 26 bits per block, 4 blocks a group

std::vector<uint8_t> groupBytes(const uint16_t (&blocks)[4]) {
    const uint8_t status[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C, FMS_RDS_BLOCK_D};
    std::vector<uint8_t> out;
    for (int k = 0; k < 4; ++k) {
        out.push_back(static_cast<uint8_t>(blocks[k] >> 8));
        out.push_back(static_cast<uint8_t>(blocks[k]));
        out.push_back(status[k]);
    }
    return out;
}

// A station as stations send: 0A with its PS and 2A with a 64-character radiotext in turn,
// PTY 10, TP, music; each group one RDS-data event of its own.
std::vector<fm_test_stack::EventRecord> stationGroups() {
    const std::string ps = "BENCH FM";
    const std::string text = "Bench FM - the same text over and over, sixty-four characters..";
    constexpr uint16_t kFlags = (1u << 10) | (10u << 5);  // TP, PTY 10
    std::vector<fm_test_stack::EventRecord> events;
    for (uint16_t seg = 0; seg < 16; ++seg) {
        const uint16_t p = seg % 4;
        const uint16_t zeroA[4] = {kPi, static_cast<uint16_t>(0x0000 | kFlags | (1u << 3) | p),
                                   0xE0CD,
                                   static_cast<uint16_t>(static_cast<uint8_t>(ps[p * 2]) << 8 |
                                                         static_cast<uint8_t>(ps[p * 2 + 1]))};
        const auto c = [&](size_t i) { return static_cast<uint8_t>(text[seg * 4 + i]); };
        const uint16_t twoA[4] = {kPi, static_cast<uint16_t>(0x2000 | kFlags | seg),
                                  static_cast<uint16_t>(c(0) << 8 | c(1)),
                                  static_cast<uint16_t>(c(2) << 8 | c(3))};
        events.push_back(fm_test_stack::rdsData(groupBytes(zeroA)));
        events.push_back(fm_test_stack::rdsData(groupBytes(twoA)));
    }
    return events;
}

using bench::otherThreadsCpuSeconds;
using bench::taskCpuSeconds;
using bench::threadCpuSeconds;

// Percent of one core that event() and what it sets off on other threads cost at the real
// RDS group rate (as chain_bench measures it), over range(0) seconds; and beside it, in the
// same seconds, a bare event hop to a waiting thread at the same rate, half a period apart:
// on a shared machine whose load changes from minute to minute, a floor measured in another
// minute can be off by a factor of two.
struct CpuShares {
    double figure = 0, hop = 0;
};
template <typename Event>
CpuShares cpuPercentAtRealRate(benchmark::State &state, Event event) {
    const auto period = std::chrono::nanoseconds(static_cast<int64_t>(1e9 / kGroupsPerSecond));
    const auto span = std::chrono::seconds(state.range(0));
    platform::Event hop;
    std::atomic<bool> stop{false};
    std::atomic<pid_t> waiterTid{0};
    std::thread waiter([&] {
        waiterTid = static_cast<pid_t>(syscall(SYS_gettid));
        while (!stop.load()) platform::waitEvent(hop.get(), platform::kInfinite);
    });
    while (waiterTid.load() == 0) std::this_thread::yield();
    double cpu = 0, hopCpu = 0, wall = 0;
    for (auto _ : state) {
        const double othersStart = otherThreadsCpuSeconds();
        const double waiterStart = taskCpuSeconds(waiterTid);
        const auto start = Clock::now();
        auto next = start;
        while (Clock::now() - start < span) {
            const double before = threadCpuSeconds();
            event();
            const double after = threadCpuSeconds();
            cpu += after - before;
            std::this_thread::sleep_until(next + period / 2);
            const double beforeHop = threadCpuSeconds();
            platform::setEvent(hop.get());
            hopCpu += threadCpuSeconds() - beforeHop;
            next += period;
            std::this_thread::sleep_until(next);
        }
        const double waiterCpu = taskCpuSeconds(waiterTid) - waiterStart;
        cpu += otherThreadsCpuSeconds() - othersStart - waiterCpu;
        hopCpu += waiterCpu;
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    stop = true;
    platform::setEvent(hop.get());
    waiter.join();
    return {100.0 * cpu / wall, 100.0 * hopCpu / wall};
}

void reportShares(benchmark::State &state, const CpuShares &shares) {
    state.counters["cpu_percent_of_core"] = shares.figure;
    state.counters["hop_cpu_percent_of_core"] = shares.hop;
}

void pointAtTestStack() {
    fm_test_stack::reset();
    platform::hooks::setModulePath(u"FMS_API.dll",
                                   std::string(FM_LIB_DIR) + "/libfm_test_stack.so");
    fm_test_stack::setAnswer(
        "FM_Tune", {fm_test_stack::commandStatus(FMS_CMD_TUNE, FMS_SUCCESSED, kStationKHz)},
        fm_test_stack::Delivery::StackThread);
}

// The station's groups in turn, one an event, on the calling thread (the stack's).
struct Station {
    std::vector<fm_test_stack::EventRecord> groups = stationGroups();
    size_t next = 0;
    void deliverOne() {
        fm_test_stack::deliverNow(groups[next]);
        next = (next + 1) % groups.size();
    }
};

// fmradio's radio tuned to the station, and a listen loop on a thread of its own that
// writes every event line to /dev/null, as `fmradio listen > /dev/null` does.
class Listener {
  public:
    explicit Listener(bool polled) {
        pointAtTestStack();
        std::string error;
        radio_ = fmradio::Radio::open(fmradio::Options{}, &error);
        if (!radio_ || !radio_->tune(kStationKHz, &error)) {
            error_ = error.empty() ? "the radio did not open" : error;
            return;
        }
        sink_ = std::fopen("/dev/null", "w");
        thread_ = std::thread([this, polled] { run(polled); });
    }
    ~Listener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        radio_.reset();
        if (sink_ != nullptr) std::fclose(sink_);
        fm_test_stack::reset();
    }
    const std::string &error() const { return error_; }
    uint64_t events() const { return events_.load(); }

  private:
    void run(bool polled) {
        const auto start = Clock::now();
        auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        fmradio::ChangeTracker tracker([this](const std::string &event, double t,
                                              const fmradio::StationSnapshot &,
                                              const std::string &text) {
            std::fprintf(sink_, "%s\n", fmradio::eventLine(event, t, text).c_str());
            std::fflush(sink_);
            ++events_;
        });
        if (!polled) {
            fmradio::followChanges(*radio_, tracker, elapsed, [this] { return stop_.load(); });
            return;
        }
        // The loop as it was: a wake-up every 100 ms and a full snapshot whenever the
        // change counter moved, which at the real rate is at every wake-up.
        while (!stop_) {
            radio_->waitForSnapshot(std::chrono::milliseconds(100));
            const double t = elapsed();
            for (const auto &s : radio_->takeSnapshots(true)) tracker.onSnapshot(s, t);
        }
    }

    std::unique_ptr<fmradio::Radio> radio_;
    std::FILE *sink_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> events_{0};
    std::string error_;
};

void listenAtRealRate(benchmark::State &state, bool polled) {
    Listener listener(polled);
    if (!listener.error().empty()) {
        state.SkipWithError(listener.error().c_str());
        return;
    }
    Station station;
    reportShares(state, cpuPercentAtRealRate(state, [&] { station.deliverOne(); }));
    state.counters["events"] = static_cast<double>(listener.events());
}

// fmradio listen: the chain, tavrin's callback into the radio, and the listen loop.
void BM_ListenCpuAtRealRate(benchmark::State &state) {
    listenAtRealRate(state, false);
}
BENCHMARK(BM_ListenCpuAtRealRate)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same with the loop as it was, polling.
void BM_ListenPolledCpuAtRealRate(benchmark::State &state) {
    listenAtRealRate(state, true);
}
BENCHMARK(BM_ListenPolledCpuAtRealRate)
    ->Arg(60)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The chain with no client: the same groups decoded, no callback.
void BM_ChainAloneCpuAtRealRate(benchmark::State &state) {
    pointAtTestStack();
    if (RdsInit() == nullptr) {
        state.SkipWithError("RdsInit failed");
        return;
    }
    Station station;
    reportShares(state, cpuPercentAtRealRate(state, [&] { station.deliverOne(); }));
    RdsExit();
    fm_test_stack::reset();
}
BENCHMARK(BM_ChainAloneCpuAtRealRate)
    ->Arg(60)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The floor on its own: a bare event hop to a waiting thread at the same rate, nothing
// decoded, beside the same hop measured alongside (the two agree on a quiet machine).
void BM_EventHopCpuAtRealRate(benchmark::State &state) {
    platform::Event event;
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        while (!stop.load()) platform::waitEvent(event.get(), platform::kInfinite);
    });
    reportShares(state, cpuPercentAtRealRate(state, [&] { platform::setEvent(event.get()); }));
    stop = true;
    platform::setEvent(event.get());
    waiter.join();
}
BENCHMARK(BM_EventHopCpuAtRealRate)
    ->Arg(60)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
