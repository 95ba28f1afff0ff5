// Session benchmarks:
// - the latency from an RDS-data event on the stack's thread to a client thread that waits on
//   its registered event and holds the fetched record, measured beside a bare two-thread
//   event ping-pong in the same iterations (goal: the 99th percentile within 2x the
//   ping-pong's);
// - FMSetProp / FMGetProp round trips against a stack that answers at once.
#include <benchmark/benchmark.h>
#include <fm_platform.h>
#include <fms_api.h>
#include <selvor.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <platform.hpp>
#include <test_hooks.hpp>
#include <test_stack.hpp>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// One RDS group of a station in the stack's format (block A 0x1234).
std::vector<uint8_t> group(uint16_t blockB) {
    const uint16_t blocks[] = {0x1234, blockB, 0xABCD, 0x4142};
    const uint8_t status[] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C, FMS_RDS_BLOCK_D};
    std::vector<uint8_t> bytes;
    for (int b = 0; b < 4; ++b) {
        bytes.push_back(static_cast<uint8_t>(blocks[b] >> 8));
        bytes.push_back(static_cast<uint8_t>(blocks[b]));
        bytes.push_back(status[b]);
    }
    return bytes;
}

// An open, powered session on the scriptable stack; closed at the end.
class Session {
  public:
    Session() {
        fm_test_stack::reset();
        platform::hooks::setModulePath(u"FMS_API.dll",
                                       std::string(FM_LIB_DIR) + "/libfm_test_stack.so");
        handle = FMOpen(0);
        if (handle != nullptr) FMPowerOn(handle, 1, 0);
        fm_test_stack::waitStackIdle();
        fm_test_stack::clearCalls();
    }
    ~Session() {
        if (handle != nullptr) FMClose(handle);
        fm_test_stack::reset();
    }
    FmHandle handle = nullptr;
};

struct Percentiles {
    double medianUs;
    double p99Us;
};

Percentiles percentiles(std::vector<int64_t> ns) {
    if (ns.empty()) return {0, 0};
    std::sort(ns.begin(), ns.end());
    auto at = [&](double q) {
        return static_cast<double>(
                   ns[std::min(ns.size() - 1, static_cast<size_t>(q * ns.size()))]) /
               1000.0;
    };
    return {at(0.5), at(0.99)};
}

void BM_RdsEventToClientVsPingPong(benchmark::State &state) {
    Session session;
    if (session.handle == nullptr) {
        state.SkipWithError("open failed");
        return;
    }
    void *rdsEvent = PlatformCreateEvent();
    void *pingEvent = PlatformCreateEvent();
    void *ackEvent = PlatformCreateEvent();
    FMRegisterEvent(session.handle, rdsEvent);

    // Lock the synchroniser onto the station, then drop what that produced.
    std::vector<uint8_t> prime;
    for (uint16_t b = 0; b < 3; ++b) {
        auto g = group(b);
        prime.insert(prime.end(), g.begin(), g.end());
    }
    fm_test_stack::deliverNow(fm_test_stack::rdsData(prime));
    FmNotification *record = nullptr;
    do {
        FMGetNotification(session.handle, &record);
    } while (record != nullptr);
    PlatformWaitEvent(rdsEvent, 0);
    const fm_test_stack::EventRecord chunk = fm_test_stack::rdsData(group(7));

    std::atomic<bool> stop{false};
    std::atomic<int64_t> heldAt{0};
    std::atomic<uint32_t> groupsHeld{0};
    std::thread client([&] {
        for (;;) {
            // RDS phase: woken by selvor, fetch the record and hold it.
            PlatformWaitEvent(rdsEvent, PLATFORM_INFINITE);
            if (stop.load()) return;
            FmNotification *r = nullptr;
            FMGetNotification(session.handle, &r);
            heldAt.store(nowNs());
            if (r != nullptr) groupsHeld.store(r->groupCount);
            PlatformSetEvent(ackEvent);
            // Ping-pong phase: woken by a bare event.
            PlatformWaitEvent(pingEvent, PLATFORM_INFINITE);
            heldAt.store(nowNs());
            PlatformSetEvent(ackEvent);
            if (stop.load()) return;
        }
    });

    std::vector<int64_t> rdsNs, pingNs;
    for (auto _ : state) {
        int64_t start = nowNs();
        fm_test_stack::deliverNow(chunk);  // this thread plays the stack's thread
        PlatformWaitEvent(ackEvent, PLATFORM_INFINITE);
        rdsNs.push_back(heldAt.load() - start);

        start = nowNs();
        PlatformSetEvent(pingEvent);
        PlatformWaitEvent(ackEvent, PLATFORM_INFINITE);
        pingNs.push_back(heldAt.load() - start);
    }
    stop.store(true);
    PlatformSetEvent(rdsEvent);
    PlatformSetEvent(pingEvent);
    client.join();

    const Percentiles rds = percentiles(rdsNs);
    const Percentiles ping = percentiles(pingNs);
    state.counters["rds_p50_us"] = rds.medianUs;
    state.counters["rds_p99_us"] = rds.p99Us;
    state.counters["ping_p50_us"] = ping.medianUs;
    state.counters["ping_p99_us"] = ping.p99Us;
    state.counters["p99_ratio"] = ping.p99Us > 0 ? rds.p99Us / ping.p99Us : 0;
    state.counters["groups"] = groupsHeld.load();
    FMRegisterEvent(session.handle, nullptr);
    PlatformCloseEvent(rdsEvent);
    PlatformCloseEvent(pingEvent);
    PlatformCloseEvent(ackEvent);
}
BENCHMARK(BM_RdsEventToClientVsPingPong)->Iterations(20000)->UseRealTime();

constexpr uint32_t kClearEvery = 1024;

void BM_SetProp(benchmark::State &state) {
    Session session;
    const auto property = static_cast<uint32_t>(state.range(0));
    uint32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FMSetProp(session.handle, property, 1));
        if (++n % kClearEvery == 0) fm_test_stack::clearCalls();
    }
}
BENCHMARK(BM_SetProp)
    ->Arg(FM_PROP_MONO_STEREO)
    ->Arg(FM_PROP_FREQUENCY)
    ->Arg(FM_PROP_VOLUME)
    ->ArgName("property");

void BM_GetProp(benchmark::State &state) {
    Session session;
    const auto property = static_cast<uint32_t>(state.range(0));
    // The queried properties are answered from inside the query, before the wait starts.
    const struct {
        const char *entry;
        uint8_t command;
    } queries[] = {{"FM_GetMoSt", FMS_CMD_GET_MOST}, {"FM_RssiGet", FMS_CMD_GET_RSSI}};
    for (const auto &q : queries) {
        fm_test_stack::setAnswer(q.entry, {fm_test_stack::commandStatus(q.command, 0, 1)},
                                 fm_test_stack::Delivery::InsideEntry);
    }
    uint32_t value = 0;
    uint32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FMGetProp(session.handle, property, &value));
        if (++n % kClearEvery == 0) fm_test_stack::clearCalls();
    }
}
BENCHMARK(BM_GetProp)
    ->Arg(FM_PROP_FREQUENCY)
    ->Arg(FM_PROP_VOLUME)
    ->Arg(FM_PROP_STATUS)
    ->Arg(FM_PROP_MONO_STEREO)
    ->Arg(FM_PROP_RSSI)
    ->ArgName("property")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
