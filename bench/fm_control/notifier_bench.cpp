// The notifier alone: an RDS chunk delivered and its record fetched, a frequency change
// likewise (beside copying the chunk and setting the event, the least a delivery does), and
// the hop of a batch to a client thread that waits on its event (beside a bare event
// ping-pong between the same two threads).
#include <benchmark/benchmark.h>
#include <fms_api.h>

#include <atomic>
#include <cstring>
#include <notifier.hpp>
#include <platform.hpp>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kPi = 0x2210;
constexpr uint8_t kBlockIds[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C,
                                  FMS_RDS_BLOCK_D};

// Whole groups of one station, block B numbered.
Bytes stationChunk(size_t groups) {
    Bytes chunk;
    for (size_t n = 0; n < groups; ++n) {
        const uint16_t blocks[4] = {kPi, static_cast<uint16_t>(n), 0x2020, 0x4142};
        for (int k = 0; k < 4; ++k) {
            chunk.push_back(static_cast<uint8_t>(blocks[k] >> 8));
            chunk.push_back(static_cast<uint8_t>(blocks[k] & 0xFF));
            chunk.push_back(kBlockIds[k]);
        }
    }
    return chunk;
}

struct RdsPayload {
    FmStackRdsEvent record{};
    explicit RdsPayload(const Bytes &chunk) {
        record.type = FMS_EVENT_RDS_DATA;
        record.count = static_cast<uint16_t>(chunk.size());
        record.data = chunk.data();
    }
    const uint8_t *get() const {
        return reinterpret_cast<const uint8_t *>(&record) + FMS_EVENT_PAYLOAD_OFFSET;
    }
};

// A notifier locked onto the station, with an event registered.
struct Delivery {
    std::atomic<uint32_t> frequency{87500};
    selvor::Notifier notifier{nullptr, &frequency};
    platform::Event event;
    Delivery() {
        notifier.registerEvent(event.get());
        notifier.lockRdsTo(kPi);
    }
    FmNotification *fetch() {
        FmNotification *record = nullptr;
        notifier.takeNotification(&record);
        return record;
    }
};

// range(0) groups a chunk: delivered, then fetched.
void BM_RdsChunkToFetchedRecord(benchmark::State &state) {
    Delivery d;
    const Bytes chunk = stationChunk(static_cast<size_t>(state.range(0)));
    const RdsPayload payload(chunk);
    for (auto _ : state) {
        d.notifier.onRdsData(payload.get());
        if (d.fetch() == nullptr) {
            state.SkipWithError("no record");
            break;
        }
    }
    platform::waitEvent(d.event.get(), 0);
    state.SetItemsProcessed(state.iterations());
}

void BM_FrequencyChangeToFetchedRecord(benchmark::State &state) {
    Delivery d;
    uint32_t kHz = 87500;
    for (auto _ : state) {
        d.notifier.publishFrequencyChange(kHz += 100, FM_REASON_TUNED);
        if (d.fetch() == nullptr) {
            state.SkipWithError("no record");
            break;
        }
    }
    platform::waitEvent(d.event.get(), 0);
    state.SetItemsProcessed(state.iterations());
}

// The floor of a delivery: the chunk copied and the event set.
void BM_CopyAndSignal(benchmark::State &state) {
    const Bytes chunk = stationChunk(static_cast<size_t>(state.range(0)));
    Bytes copy(chunk.size());
    platform::Event event;
    for (auto _ : state) {
        std::memcpy(copy.data(), chunk.data(), chunk.size());
        benchmark::ClobberMemory();
        platform::setEvent(event.get());
    }
    platform::waitEvent(event.get(), 0);
    state.SetItemsProcessed(state.iterations());
}

// One iteration: a one-group chunk delivered on this thread (the stack's), the client thread
// woken by its event fetches the record, holds it and answers on a second event.
void BM_BatchToWaitingClient(benchmark::State &state) {
    Delivery d;
    const Bytes chunk = stationChunk(1);
    const RdsPayload payload(chunk);
    platform::Event held;
    std::atomic<bool> stop{false};
    std::thread client([&] {
        while (platform::waitEvent(d.event.get(), platform::kInfinite) == platform::kWaitObject0 &&
               !stop.load()) {
            if (d.fetch() != nullptr) platform::setEvent(held.get());
        }
    });
    for (auto _ : state) {
        d.notifier.onRdsData(payload.get());
        platform::waitEvent(held.get(), platform::kInfinite);
    }
    stop.store(true);
    platform::setEvent(d.event.get());
    client.join();
    state.SetItemsProcessed(state.iterations());
}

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

BENCHMARK(BM_RdsChunkToFetchedRecord)->Arg(1)->Arg(5)->ArgName("groups");
BENCHMARK(BM_FrequencyChangeToFetchedRecord);
BENCHMARK(BM_CopyAndSignal)->Arg(1)->Arg(5)->ArgName("groups");
BENCHMARK(BM_BatchToWaitingClient)->UseRealTime();
BENCHMARK(BM_EventPingPong)->UseRealTime();

BENCHMARK_MAIN();
