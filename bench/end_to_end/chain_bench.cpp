// The whole chain, from the stack's RDS-data event to tavrin's decoded state and client
// callback: throughput, latency beside a bare two-thread event ping-pong, CPU time at the
// real RDS rate, and memory over an hour of RDS delivered at speed.
#include <benchmark/benchmark.h>
#include <fm_platform.h>
#include <fms_api.h>
#include <selvor.h>
#include <sys/syscall.h>
#include <tavrin.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <platform.hpp>
#include <string>
#include <test_hooks.hpp>
#include <test_stack.hpp>
#include <thread>
#include <vector>

#include "thread_cpu.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kPi = 0xD314;
constexpr double kGroupsPerSecond = 1187.5 / 104.0;  // 26 bits per block, 4 blocks a group

std::atomic<uint64_t> callbacks{0};
std::atomic<int64_t> lastCallbackNs{0};

void onCallback(int32_t) {
    lastCallbackNs.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
    callbacks.fetch_add(1, std::memory_order_release);
}

// A clean 4A group (clock time 12:mm UTC on MJD 60000): the decoder announces every one, so
// each group a benchmark sends fires the callback once. (A PS segment announces nothing by
// itself: the name needs two whole cycles of four groups.)
void appendClockTime(std::vector<uint8_t> &out, uint16_t minute) {
    constexpr uint32_t kMjd = 60000;
    constexpr uint16_t kHour = 12;
    const uint16_t blocks[4] = {
        kPi, static_cast<uint16_t>(0x4000 | (kMjd >> 15)),
        static_cast<uint16_t>(((kMjd & 0x7FFF) << 1) | (kHour >> 4)),
        static_cast<uint16_t>(((kHour & 0xF) << 12) | ((minute % 60) << 6))};
    const uint8_t status[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C, FMS_RDS_BLOCK_D};
    for (int k = 0; k < 4; ++k) {
        out.push_back(static_cast<uint8_t>(blocks[k] >> 8));
        out.push_back(static_cast<uint8_t>(blocks[k]));
        out.push_back(status[k]);
    }
}

struct Chain {
    Chain() {
        fm_test_stack::reset();
        platform::hooks::setModulePath(u"FMS_API.dll",
                                       std::string(FM_LIB_DIR) + "/libfm_test_stack.so");
        handle = RdsInit();
        RdsRegisterCallback(&onCallback);
        // Synchronise once: the search needs two groups and a bit.
        std::vector<uint8_t> start;
        for (uint16_t i = 0; i < 3; ++i) appendClockTime(start, i);
        deliver(start);
        waitForCallbacks(1);
    }
    ~Chain() {
        RdsExit();
        fm_test_stack::reset();
    }
    static void deliver(const std::vector<uint8_t> &bytes) {
        fm_test_stack::deliverNow(fm_test_stack::rdsData(bytes));
    }
    static void waitForCallbacks(uint64_t atLeast) {
        while (callbacks.load(std::memory_order_acquire) < atLeast) std::this_thread::yield();
    }
    FmHandle handle;
};

uint64_t percentile(std::vector<int64_t> v, double p) {
    std::sort(v.begin(), v.end());
    return static_cast<uint64_t>(v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))]);
}

// Groups per second from the stack's event to the decoded state, ten groups an event.
void BM_ChainThroughput(benchmark::State &state) {
    Chain chain;
    std::vector<uint8_t> chunk;
    for (uint16_t i = 0; i < 10; ++i) appendClockTime(chunk, i);
    uint64_t groups = 0;
    for (auto _ : state) {
        uint64_t target = callbacks.load() + 10;
        Chain::deliver(chunk);
        Chain::waitForCallbacks(target);
        groups += 10;
    }
    state.counters["groups/s"] =
        benchmark::Counter(static_cast<double>(groups), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChainThroughput)->UseRealTime();

// Latency from one RDS-data event (one group) on the stack's thread to the client callback.
void BM_ChainLatency(benchmark::State &state) {
    Chain chain;
    std::vector<uint8_t> one;
    appendClockTime(one, 58);
    std::vector<int64_t> samples;
    for (auto _ : state) {
        uint64_t target = callbacks.load() + 1;
        int64_t sent = Clock::now().time_since_epoch().count();
        Chain::deliver(one);
        Chain::waitForCallbacks(target);
        samples.push_back(lastCallbackNs.load(std::memory_order_acquire) - sent);
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // let the pump sleep again
        state.ResumeTiming();
    }
    state.counters["p50_us"] = static_cast<double>(percentile(samples, 0.5)) / 1000.0;
    state.counters["p99_us"] = static_cast<double>(percentile(samples, 0.99)) / 1000.0;
}
BENCHMARK(BM_ChainLatency)->Iterations(5000)->UseRealTime();

// The floor: one thread sets an event, another that waits on it wakes. Both sides are the
// chain's: the sender then spins with yield until the woken thread has taken its time stamp,
// as Chain::waitForCallbacks does, rather than sleeping on a reply event, since a sender that
// sleeps lets the scheduler run the woken thread on its core and changes what is measured.
void BM_EventPingPong(benchmark::State &state) {
    platform::Event ping;
    std::atomic<int64_t> wokeNs{0};
    std::atomic<uint64_t> wakes{0};
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (true) {
            platform::waitEvent(ping.get(), platform::kInfinite);
            if (stop.load()) return;
            wokeNs.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
            wakes.fetch_add(1, std::memory_order_release);
        }
    });
    std::vector<int64_t> samples;
    for (auto _ : state) {
        const uint64_t target = wakes.load() + 1;
        const int64_t sent = Clock::now().time_since_epoch().count();
        platform::setEvent(ping.get());
        while (wakes.load(std::memory_order_acquire) < target) std::this_thread::yield();
        samples.push_back(wokeNs.load(std::memory_order_acquire) - sent);
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // as in the chain's run
        state.ResumeTiming();
    }
    stop = true;
    platform::setEvent(ping.get());
    other.join();
    state.counters["p50_us"] = static_cast<double>(percentile(samples, 0.5)) / 1000.0;
    state.counters["p99_us"] = static_cast<double>(percentile(samples, 0.99)) / 1000.0;
}
BENCHMARK(BM_EventPingPong)->Iterations(5000)->UseRealTime();

using bench::otherThreadsCpuSeconds;
using bench::threadCpuSeconds;

// Share of one core that `event()` and what it sets off on other threads cost when it runs
// at the real RDS group rate: the calling thread's time inside event() (the stack's thread in
// its callback) plus every other thread's (the waiting side). The caller's sleeping between
// events is the stack's, not the chain's.
struct CpuShare {
    double total = 0;          // percent of one core
    double callingThread = 0;  // of which inside event()
};

template <typename Event>
CpuShare cpuShareAtRealRate(benchmark::State &state, Event event) {
    const auto period = std::chrono::nanoseconds(static_cast<int64_t>(1e9 / kGroupsPerSecond));
    const auto span = std::chrono::seconds(state.range(0));
    double others = 0, wall = 0, calling = 0;
    for (auto _ : state) {
        double othersStart = otherThreadsCpuSeconds();
        auto start = Clock::now();
        auto next = start;
        while (Clock::now() - start < span) {
            double before = threadCpuSeconds();
            event();
            calling += threadCpuSeconds() - before;
            next += period;
            std::this_thread::sleep_until(next);
        }
        others += otherThreadsCpuSeconds() - othersStart;
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return {100.0 * (others + calling) / wall, 100.0 * calling / wall};
}

// The whole chain, one group an RDS-data event.
void BM_ChainCpuAtRealRate(benchmark::State &state) {
    Chain chain;
    std::vector<uint8_t> one;
    appendClockTime(one, 59);
    CpuShare share = cpuShareAtRealRate(state, [&] { Chain::deliver(one); });
    state.counters["chain_cpu_percent_of_core"] = share.total;
    state.counters["stack_thread_part_percent"] = share.callingThread;
}
BENCHMARK(BM_ChainCpuAtRealRate)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The floor of the figure above: bare event hops to a waiting thread, nothing decoded.
void BM_EventHopCpuAtRealRate(benchmark::State &state) {
    platform::Event event;
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        while (!stop.load()) platform::waitEvent(event.get(), platform::kInfinite);
    });
    CpuShare share = cpuShareAtRealRate(state, [&] { platform::setEvent(event.get()); });
    stop = true;
    platform::setEvent(event.get());
    waiter.join();
    state.counters["hop_cpu_percent_of_core"] = share.total;
}
BENCHMARK(BM_EventHopCpuAtRealRate)
    ->Arg(60)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

long residentKiB() {
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Hours of RDS (41,000 groups an hour) at speed: resident memory after the first minute,
// after the first hour and at the end.
void BM_ChainMemoryOverHours(benchmark::State &state) {
    Chain chain;
    std::vector<uint8_t> chunk;
    for (uint16_t i = 0; i < 4; ++i) appendClockTime(chunk, 44);
    const uint64_t groupsPerMinute = static_cast<uint64_t>(kGroupsPerSecond * 60);
    const uint64_t groupsPerHour = groupsPerMinute * 60;
    const uint64_t total = groupsPerHour * static_cast<uint64_t>(state.range(0));
    long afterMinute = 0, afterHour = 0, atEnd = 0;
    for (auto _ : state) {
        for (uint64_t sent = 0; sent < total; sent += 4) {
            uint64_t target = callbacks.load() + 4;
            Chain::deliver(chunk);
            Chain::waitForCallbacks(target);
            if (sent < groupsPerMinute && sent + 4 >= groupsPerMinute) afterMinute = residentKiB();
            if (sent < groupsPerHour && sent + 4 >= groupsPerHour) afterHour = residentKiB();
        }
        atEnd = residentKiB();
    }
    state.counters["rss_after_minute_KiB"] = static_cast<double>(afterMinute);
    state.counters["rss_after_hour_KiB"] = static_cast<double>(afterHour);
    state.counters["rss_at_end_KiB"] = static_cast<double>(atEnd);
}
BENCHMARK(BM_ChainMemoryOverHours)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
