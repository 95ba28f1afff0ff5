// Arbitrary RDS byte streams, in chunks of any length up to 64 KiB delivered as the stack's RDS
// events, with retunes and failed allocations between them, keep the synchroniser's
// invariants after every chunk: the buffer holds at most one search window and grows for a
// chunk larger than itself, each batch has no more groups than the bytes allow, and every
// group it hands out is, in stream order, twelve bytes of the stream with an accepted status
// and the error flags those status bytes give.
#include <fms_api.h>
#include <selvor.h>

#include <allocation.hpp>
#include <cstddef>
#include <cstdint>
#include <stack_events.hpp>
#include <test_hooks.hpp>
#include <vector>

#include "byte_reader.hpp"
#include "fuzz_session.hpp"
#include "input_formats.hpp"
#include "record_checks.hpp"
#include "stack_records.hpp"

namespace {

using namespace fuzz;
using namespace fuzz::sync_input;

constexpr size_t kGroupBytes = FMS_RDS_BYTES_PER_GROUP;
constexpr size_t kBlockBytes = 3;
constexpr int32_t kMaxHeldBytes = 26;
// Status bytes A to D of a clean group, and the bit that marks a block errored.
constexpr uint8_t kCleanStatus[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C,
                                     FMS_RDS_BLOCK_D};
constexpr uint8_t kErroredBit = FMS_RDS_BLOCK_ERROR;
constexpr uint32_t kErrorFlag[4] = {RDS_BLOCK_A_ERRORED, RDS_BLOCK_B_ERRORED, RDS_BLOCK_C_ERRORED,
                                    RDS_BLOCK_D_ERRORED};

void *clientEvent() {
    static platform::Event event;
    return event.get();
}

// The group record that the twelve bytes at `at` stand for, if their status is accepted.
bool groupAt(const uint8_t *at, RdsGroupRecord *out) {
    uint32_t flags = 0;
    for (size_t k = 0; k < 4; ++k) {
        const uint8_t status = at[k * kBlockBytes + 2];
        if ((status & ~kErroredBit) != kCleanStatus[k]) return false;
        if ((status & kErroredBit) != 0) flags |= kErrorFlag[k];
    }
    auto block = [&](size_t k) {
        return static_cast<uint16_t>((at[k * kBlockBytes] << 8) | at[k * kBlockBytes + 1]);
    };
    *out = RdsGroupRecord{sizeof(RdsGroupRecord), block(0), block(1), block(2), block(3), flags};
    return true;
}

bool sameGroup(const RdsGroupRecord &a, const RdsGroupRecord &b) {
    return a.blockA == b.blockA && a.blockB == b.blockB && a.blockC == b.blockC &&
           a.blockD == b.blockD && a.errorFlags == b.errorFlags;
}

// Each group, in order, matches a later window of the stream than the one before it. Taking
// the earliest match each time finds a placement whenever one exists.
void checkGroupsInStream(const std::vector<uint8_t> &stream, const FmNotification &record) {
    size_t from = 0;
    for (uint32_t g = 0; g < record.groupCount; ++g) {
        bool found = false;
        for (size_t q = from; q + kGroupBytes <= stream.size(); ++q) {
            RdsGroupRecord candidate;
            if (groupAt(stream.data() + q, &candidate) && sameGroup(candidate, record.groups[g])) {
                from = q + kGroupBytes;
                found = true;
                break;
            }
        }
        if (!found) __builtin_trap();
    }
}

class Run {
  public:
    Run() {
        if (FMRegisterEvent(fs_.handle(), clientEvent()) != FM_ERROR_SUCCESS) __builtin_trap();
    }

    void chunk(ByteReader &in) {
        size_t count = 0;
        const uint8_t *bytes = in.bytes(in.word(), &count);
        // Their own allocation, so that a read past the count is caught.
        std::vector<uint8_t> data(bytes, bytes + count);
        selvor::FmSession &s = fs_.session();
        // What the synchroniser can cut from: the bytes it held and the new chunk.
        std::vector<uint8_t> stream(
            s.notifier().rdsSync().heldBytes(),
            s.notifier().rdsSync().heldBytes() + s.notifier().rdsSync().held());
        stream.insert(stream.end(), data.begin(), data.end());
        const int32_t heldBefore = s.notifier().rdsSync().held();
        const int32_t capacityBefore = s.notifier().rdsSync().capacity();

        const StackRecord r =
            rdsRecord(count == 0 ? nullptr : data.data(), static_cast<uint16_t>(count));
        selvor::onStackEvent(r.bytes);

        checkHeld();
        const bool needsGrowth =
            static_cast<size_t>(heldBefore) + count > static_cast<size_t>(capacityBefore);
        if (needsGrowth && !allocationsMayFail_ &&
            static_cast<size_t>(s.notifier().rdsSync().capacity()) <
                static_cast<size_t>(heldBefore) + count)
            __builtin_trap();

        FmNotification *record = nullptr;
        if (FMGetNotification(fs_.handle(), &record) != FM_ERROR_SUCCESS) __builtin_trap();
        if (record == nullptr) return;
        const uint32_t maxGroups = static_cast<uint32_t>(stream.size() / kGroupBytes);
        checkRecord(*record, platform::tickCount(), maxGroups);
        if (record->kind != FmNotifyRdsGroups) __builtin_trap();
        checkGroupsInStream(stream, *record);
        // Locked onto a PI, the synchroniser follows the last group's block A.
        if (s.notifier().rdsSync().pi() != selvor::kRdsNotSynchronised &&
            s.notifier().rdsSync().pi() != record->groups[record->groupCount - 1].blockA)
            __builtin_trap();
        // One chunk, one batch.
        FmNotification *next = nullptr;
        if (FMGetNotification(fs_.handle(), &next) != FM_ERROR_SUCCESS || next != nullptr)
            __builtin_trap();
    }

    void retune(uint32_t kHz) {
        const StackRecord r = frequencyRecord(FMS_EVENT_FREQUENCY, kHz);
        selvor::onStackEvent(r.bytes);
        const selvor::FmSession &s = fs_.session();
        if (s.notifier().rdsSync().held() != 0 ||
            s.notifier().rdsSync().pi() != selvor::kRdsNotSynchronised)
            __builtin_trap();
        FmNotification *record = nullptr;
        do {
            if (FMGetNotification(fs_.handle(), &record) != FM_ERROR_SUCCESS) __builtin_trap();
        } while (record != nullptr);
    }

    void failAllocations(uint8_t b) {
        selvor::allocation_hooks::failAfter(b & 3u, 1);
        allocationsMayFail_ = true;
    }

  private:
    void checkHeld() const {
        const selvor::FmSession &s = fs_.session();
        if (s.notifier().rdsSync().heldBytes() == nullptr || s.notifier().rdsSync().held() < 0 ||
            s.notifier().rdsSync().held() > kMaxHeldBytes ||
            s.notifier().rdsSync().held() > s.notifier().rdsSync().capacity() ||
            s.notifier().rdsSync().capacity() < selvor::kRdsInitialCapacity)
            __builtin_trap();
    }

    FuzzSession fs_;
    bool allocationsMayFail_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    platform::hooks::setTickCount(0);
    const int64_t liveBefore = selvor::allocation_hooks::liveAllocations();
    {
        Run run;
        ByteReader in(data, size);
        uint32_t retunes = 0;
        while (!in.empty()) {
            switch (in.byte() % kSyncOpCount) {
                case kOpChunk:
                    run.chunk(in);
                    break;
                case kOpRetune:
                    run.retune(87500 + 100 * (++retunes % 200));
                    break;
                case kOpFailAllocations:
                    run.failAllocations(in.byte());
                    break;
                default:
                    break;
            }
        }
        selvor::allocation_hooks::reset();
    }
    if (selvor::allocation_hooks::liveAllocations() != liveBefore) __builtin_trap();
    return 0;
}
