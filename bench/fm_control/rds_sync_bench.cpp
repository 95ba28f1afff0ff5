// RdsBlockSync::feed on clean, partly errored and garbage streams in chunks of several sizes;
// the notifier's onRdsData per chunk with its record and signal; memcpy of the same chunks as
// the floor.
#include <benchmark/benchmark.h>
#include <fms_api.h>

#include <allocation.hpp>
#include <cstring>
#include <library_state.hpp>
#include <notifier.hpp>
#include <random>
#include <rds_sync.hpp>
#include <test_hooks.hpp>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kStreamBytes = FMS_RDS_BYTES_PER_GROUP * 16384;  // 192 KiB of groups
constexpr uint8_t kBlockIds[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C,
                                  FMS_RDS_BLOCK_D};
constexpr uint8_t kErroredBit = FMS_RDS_BLOCK_ERROR;

enum class Kind { Clean, TenPercentErrored, Garbage };

Bytes makeStream(Kind kind) {
    std::mt19937 random(42);
    Bytes stream;
    stream.reserve(kStreamBytes);
    if (kind == Kind::Garbage) {
        while (stream.size() < kStreamBytes) stream.push_back(static_cast<uint8_t>(random()));
        return stream;
    }
    std::uniform_int_distribution<int> percent(0, 99);
    while (stream.size() < kStreamBytes) {
        for (int k = 0; k < 4; ++k) {
            uint16_t value = k == 0 ? 0xD314 : static_cast<uint16_t>(random());
            uint8_t status = kBlockIds[k];
            if (kind == Kind::TenPercentErrored && percent(random) < 10) {
                // An errored block: flagged, and its data damaged.
                status |= kErroredBit;
                value ^= static_cast<uint16_t>(random() | 1);
            }
            stream.push_back(static_cast<uint8_t>(value >> 8));
            stream.push_back(static_cast<uint8_t>(value));
            stream.push_back(status);
        }
    }
    return stream;
}

const Bytes &stream(Kind kind) {
    static const Bytes streams[3] = {makeStream(Kind::Clean), makeStream(Kind::TenPercentErrored),
                                     makeStream(Kind::Garbage)};
    return streams[static_cast<int>(kind)];
}

void feedBench(benchmark::State &state, Kind kind) {
    const Bytes &bytes = stream(kind);
    const size_t chunk = static_cast<size_t>(state.range(0));
    selvor::RdsBlockSync sync;
    // Room for the most that one call can yield, as the RDS-data handler sizes it.
    std::vector<RdsGroupRecord> out((chunk + 64) / FMS_RDS_BYTES_PER_GROUP + 1);
    int64_t groups = 0;
    const int64_t allocationsBefore = selvor::allocation_hooks::liveAllocations();
    for (auto _ : state) {
        for (size_t at = 0; at + chunk <= bytes.size(); at += chunk) {
            groups += sync.feed(bytes.data() + at, static_cast<int>(chunk), out.data());
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(bytes.size() / chunk * chunk));
    state.counters["groups/s"] =
        benchmark::Counter(static_cast<double>(groups), benchmark::Counter::kIsRate);
    // Only the one growth for chunks above the initial buffer: the buffer is replaced, not
    // added to, so the count of live allocations stays where it was.
    state.counters["extra_allocations"] =
        static_cast<double>(selvor::allocation_hooks::liveAllocations() - allocationsBefore);
}

void BM_FeedClean(benchmark::State &state) {
    feedBench(state, Kind::Clean);
}
void BM_FeedTenPercentErrored(benchmark::State &state) {
    feedBench(state, Kind::TenPercentErrored);
}
void BM_FeedGarbage(benchmark::State &state) {
    feedBench(state, Kind::Garbage);
}

// The floor: the same chunks copied into one buffer.
void BM_Memcpy(benchmark::State &state) {
    const Bytes &bytes = stream(Kind::Clean);
    const size_t chunk = static_cast<size_t>(state.range(0));
    Bytes buffer(chunk + 16);
    for (auto _ : state) {
        for (size_t at = 0; at + chunk <= bytes.size(); at += chunk) {
            std::memcpy(buffer.data(), bytes.data() + at, chunk);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(bytes.size() / chunk * chunk));
}

// One RDS-data event per iteration: synchroniser, group array, record, age-out of the
// previous record (the tick moves past the age limit each time), queueing and the event.
void BM_OnRdsData(benchmark::State &state) {
    const Bytes &bytes = stream(Kind::Clean);
    const size_t chunk = static_cast<size_t>(state.range(0));
    selvor::Notifier notifier(nullptr, &selvor::library().settings.frequency);
    platform::Event event;
    notifier.registerEvent(event.get());
    FmStackRdsEvent record{};
    record.type = FMS_EVENT_RDS_DATA;
    record.count = static_cast<uint16_t>(chunk);
    const auto *payload = reinterpret_cast<const uint8_t *>(&record) + FMS_EVENT_PAYLOAD_OFFSET;
    size_t at = 0;
    uint32_t tick = 0;
    for (auto _ : state) {
        if (at + chunk > bytes.size()) at = 0;
        record.data = bytes.data() + at;
        at += chunk;
        tick += selvor::kNotificationMaxAgeMs + 1;
        platform::hooks::setTickCount(tick);
        notifier.onRdsData(payload);
    }
    platform::hooks::useRealTickCount();
    platform::waitEvent(event.get(), 0);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk));
}

}  // namespace

// 60 as well: the floor of BM_OnRdsData/60.
BENCHMARK(BM_Memcpy)->Arg(1)->Arg(13)->Arg(60)->Arg(4096);
BENCHMARK(BM_FeedClean)->Arg(1)->Arg(13)->Arg(4096);
BENCHMARK(BM_FeedTenPercentErrored)->Arg(1)->Arg(13)->Arg(4096);
BENCHMARK(BM_FeedGarbage)->Arg(1)->Arg(13)->Arg(4096);
BENCHMARK(BM_OnRdsData)->Arg(13)->Arg(60)->Arg(4096);

BENCHMARK_MAIN();
