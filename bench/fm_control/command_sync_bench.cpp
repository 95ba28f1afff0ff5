// The command synchroniser alone: a request answered from inside the stack's entry (the
// matching and its locks, beside the bare lock round trips it takes), the same with reports
// of other commands in between, and a request answered from the stack's thread (beside an
// event ping-pong between the same two threads).
#include <benchmark/benchmark.h>
#include <fms_api.h>

#include <atomic>
#include <command_sync.hpp>
#include <platform.hpp>
#include <thread>

namespace {

using selvor::CommandReport;
using selvor::CommandSync;
using selvor::CompletionForm;
using selvor::RequestOutcome;

constexpr uint8_t kQuery = FMS_CMD_GET_MOST;
constexpr uint8_t kOther = FMS_CMD_GET_MUTE_MODE;

// The floor of an answered request: the three lock round trips it makes (arm, report, end of
// the wait) with nothing inside.
void BM_LockRoundTrips(benchmark::State &state) {
    platform::CriticalSection lock;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            platform::ScopedLock guard(lock);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// range(0) reports of another command (nobody's) before the request's own, all from inside
// the request, as a stack that answers synchronously sends them.
void BM_RequestAnsweredInside(benchmark::State &state) {
    CommandSync sync;
    const auto others = static_cast<uint32_t>(state.range(0));
    uint32_t value = 0;
    for (auto _ : state) {
        CommandReport got;
        const RequestOutcome outcome = sync.request(
            CompletionForm::Polling, kQuery,
            [&] {
                for (uint32_t i = 0; i < others; ++i) {
                    sync.signal(CommandReport{kOther, FMS_SUCCESSED, i});
                }
                sync.signal(CommandReport{kQuery, FMS_SUCCESSED, ++value});
                return FMS_PENDING;
            },
            &got);
        if (outcome != RequestOutcome::Answered || got.value != value) {
            state.SkipWithError("wrong answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["reports/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * (others + 1)), benchmark::Counter::kIsRate);
}

// The stack's thread answers each request as soon as it sees it; the client waits on the
// completion event. One iteration: request, hop to the stack's thread, answer, hop back.
void BM_RequestAnsweredFromStackThread(benchmark::State &state) {
    CommandSync sync;
    platform::Event asked;
    std::atomic<bool> stop{false};
    std::thread stack([&] {
        uint32_t value = 0;
        while (platform::waitEvent(asked.get(), platform::kInfinite) == platform::kWaitObject0 &&
               !stop.load()) {
            sync.signal(CommandReport{FMS_CMD_POWER_ON, FMS_SUCCESSED, ++value});
        }
    });
    for (auto _ : state) {
        const RequestOutcome outcome = sync.request(CompletionForm::Event, FMS_CMD_POWER_ON, [&] {
            platform::setEvent(asked.get());
            return FMS_PENDING;
        });
        if (outcome != RequestOutcome::Answered) {
            state.SkipWithError("no answer");
            break;
        }
    }
    stop.store(true);
    platform::setEvent(asked.get());
    stack.join();
    state.SetItemsProcessed(state.iterations());
}

// The floor of the above: the same two hops as a bare event ping-pong.
void BM_EventPingPong(benchmark::State &state) {
    platform::Event ping;
    platform::Event pong;
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        while (platform::waitEvent(ping.get(), platform::kInfinite) == platform::kWaitObject0 &&
               !stop.load()) {
            platform::setEvent(pong.get());
        }
    });
    for (auto _ : state) {
        platform::setEvent(ping.get());
        platform::waitEvent(pong.get(), platform::kInfinite);
    }
    stop.store(true);
    platform::setEvent(ping.get());
    peer.join();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_LockRoundTrips);
BENCHMARK(BM_RequestAnsweredInside)->Arg(0)->Arg(8)->ArgName("other_reports");
BENCHMARK(BM_RequestAnsweredFromStackThread)->UseRealTime();
BENCHMARK(BM_EventPingPong)->UseRealTime();

BENCHMARK_MAIN();
