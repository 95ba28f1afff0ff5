// Any sequence of stack events on an open session (any type, command, status and value, RDS
// chunks of any length up to 64 KiB), with the client's registration, fetching, properties,
// band changes, seeks and power calls between them, keeps the session's promises: every record
// it hands out or posts is well formed and readable for as long as selvor.h says, the results
// of the calls are the documented ones, and the session still works at the end.
#include <fm_platform.h>
#include <fms_api.h>
#include <selvor.h>

#include <allocation.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stack_events.hpp>
#include <test_hooks.hpp>
#include <vector>

#include "byte_reader.hpp"
#include "fuzz_session.hpp"
#include "fuzz_stack.hpp"
#include "input_formats.hpp"
#include "record_checks.hpp"
#include "stack_records.hpp"

namespace {

using namespace fuzz;
using namespace fuzz::stack_input;

constexpr size_t kRawPayloadBytes = 20;
// The operand is a word, so one clock step moves at most 65535 x 16 = 1,048,560 ms.
constexpr uint32_t kClockStepMs = 16;
// The clock never runs further than this within one input, so that "made no later than now"
// can be told by the signed tick difference.
constexpr uint32_t kMaxClockAdvanceMs = 1u << 30;
constexpr uint8_t kPropertyIds = 14;  // 0 to 12 and one beyond
// Types 0 to 3 are drawn; seek() expects those above FM_SEEK_STOP to be turned down as not
// supported.
constexpr uint8_t kSeekTypes = 4;
// What a fruitless search keeps of a chunk, at most: one byte short of two groups and a block.
constexpr int32_t kMaxHeldBytes = 26;
// The longest chunk plus the most bytes held before it: (65535 + 26) / 12 gives 5463 whole groups.
constexpr uint32_t kMaxGroupsPerChunk = (UINT16_MAX + kMaxHeldBytes) / FMS_RDS_BYTES_PER_GROUP;
// Preset in the output variable of FMGetProp, so that a failed call that still writes a value is
// noticed.
constexpr uint32_t kUntouched = 0xDEADBEEF;
constexpr size_t kDebugLineUnits = 256;

// Registered as the debug function when the input's flag asks for it. It reads up to the
// terminator and traps if none comes within 256 units.
void checkDebugLine(const FmChar *text) {
    for (size_t i = 0; i < kDebugLineUnits; ++i)
        if (text[i] == 0) return;
    __builtin_trap();
}

// The client's event and window, made once: they are the client's, not the session's.
struct ClientObjects {
    void *event = PlatformCreateEvent();
    void *window = PlatformCreateWindow();
};
// Made at first use and shared by all inputs of the process, so messages left in the window would
// reach the next input's collectPosted; finish() empties it for that reason.
ClientObjects &client() {
    static ClientObjects objects;
    return objects;
}

// Points into the live settings of the session. Null means that the settings keep no such
// property, which setProperty and getProperty take as not supported once they have dealt with
// volume, status, audio path and RSSI.
std::atomic<uint32_t> *recordedField(selvor::FmSettings &s, uint32_t property) {
    switch (property) {
        case FM_PROP_AF:
            return &s.af;
        case FM_PROP_BAND:
            return &s.band;
        case FM_PROP_DEEMPHASIS:
            return &s.deemphasis;
        case FM_PROP_FREQUENCY:
            return &s.frequency;
        case FM_PROP_SEARCH_LEVEL:
            return &s.searchLevel;
        case FM_PROP_MONO_STEREO:
            return &s.monoStereo;
        case FM_PROP_MUTE:
            return &s.mute;
        case FM_PROP_STEREO_BLEND:
            return &s.stereoBlend;
        default:
            return nullptr;
    }
}

// Properties whose value FMGetProp must fetch from the stack, so that the script decides the
// result. AF, band and frequency have a field too but are left out: reading them succeeds whatever
// the script says.
bool isQueried(uint32_t property) {
    return property == FM_PROP_DEEMPHASIS || property == FM_PROP_SEARCH_LEVEL ||
           property == FM_PROP_MONO_STEREO || property == FM_PROP_MUTE ||
           property == FM_PROP_STEREO_BLEND;
}

// Pending counts as taken just like an immediate success; of the script's results only failed and
// invalid are refusals.
bool accepted(uint32_t result) {
    return result == FMS_SUCCESSED || result == FMS_PENDING;
}

// One input's session beside the fuzzer's own model of it: clock, registrations, message number
// and posted records. Each operation predicts the outcome from the model and the script, and traps
// on a difference. The order is any number of steps, then checkStillUsable, then finish, then
// destruction.
class Run {
  public:
    // startTick must be the tick count already set in the platform hooks; advanceClock later moves
    // both together, and every age check relies on their being equal.
    Run(ByteReader &in, uint32_t startTick) : in_(in), now_(startTick) {}

    // Any byte is a valid operation: with 15 of them, 16 gives 16 % 15 = 1, kOpCommandStatus.
    // Whatever the operation, the posted messages are collected and the synchroniser checked
    // before the next one.
    void step(uint8_t op) {
        switch (op % kStackOpCount) {
            case kOpEvent:
                rawEvent();
                break;
            case kOpCommandStatus: {
                StackRecord r;
                auto *e = reinterpret_cast<FmStackCommandStatusEvent *>(r.bytes);
                e->type = FMS_EVENT_COMMAND_STATUS;
                e->command = in_.byte();
                e->status = in_.byte();
                e->value = in_.dword();
                deliver(r);
                break;
            }
            case kOpRds:
                rdsEvent();
                break;
            case kOpFrequency: {
                // Read in a statement of its own, because the evaluation order of call arguments
                // is not fixed and both reads move the input on.
                const uint8_t type =
                    (in_.byte() & 1) != 0 ? FMS_EVENT_FREQUENCY_REPORT : FMS_EVENT_FREQUENCY;
                frequencyEvent(type, in_.dword());
                break;
            }
            case kOpRegisterEvent:
                if (FMRegisterEvent(h(), (in_.byte() & 1) != 0 ? client().event : nullptr) !=
                    FM_ERROR_SUCCESS)
                    __builtin_trap();
                // Read back from the notifier instead of taken from the operand, so the model
                // follows what the session holds.
                eventRegistered_ = fs_.session().notifier().event() != nullptr;
                break;
            case kOpRegisterWindow: {
                const bool on = (in_.byte() & 1) != 0;
                // May change freely: collectPosted has emptied the window after the step before,
                // so no message with the old number is waiting.
                message_ = in_.dword();
                if (FMRegisterNotification(h(), on ? client().window : nullptr, message_) !=
                    FM_ERROR_SUCCESS)
                    __builtin_trap();
                windowRegistered_ = on;
                break;
            }
            case kOpFetch:
                fetch(in_.byte() % 8 + 1);
                break;
            case kOpPower:
                power();
                break;
            case kOpSetProperty:
                setProperty();
                break;
            case kOpGetProperty:
                getProperty();
                break;
            case kOpSeek:
                seek();
                break;
            case kOpDeliver:
                deliverPendingAnswers();
                break;
            case kOpClock:
                advanceClock(static_cast<uint32_t>(in_.word()) * kClockStepMs);
                break;
            case kOpFailAllocations: {
                const uint8_t b = in_.byte();
                // For example 0x1A: 0x1A & 7 = 2 allocations succeed, then 1 + (3 & 3) = 4 fail.
                selvor::allocation_hooks::failAfter(b & 7u, 1u + ((b >> 3) & 3u));
                // Stays set for the following steps, since the armed failure may strike in any of
                // them; checks that need an allocation are relaxed meanwhile.
                allocationsMayFail_ = true;
                break;
            }
            case kOpReadPosted:
                readPosted();
                break;
            default:
                break;
        }
        // Collected within the step that posted them, so the tick noted for each message is that
        // of its post.
        collectPosted();
        checkSynchroniser();
    }

    // The session still serves a client: a frequency change, a clean stream and a power-on.
    void checkStillUsable() {
        // Failures still armed from the input would make the records expected below go missing.
        selvor::allocation_hooks::reset();
        allocationsMayFail_ = false;
        fetch(UINT8_MAX);  // frees the record handed out last
        if (FMRegisterEvent(h(), client().event) != FM_ERROR_SUCCESS) __builtin_trap();
        eventRegistered_ = true;
        // A new frequency clears the queue and the synchroniser's bytes and PI, so whatever the
        // input left behind, the next fetch must give this record and the stream below starts
        // unsynchronised.
        frequencyEvent(FMS_EVENT_FREQUENCY, 99500);
        FmNotification *record = nullptr;
        if (FMGetNotification(h(), &record) != FM_ERROR_SUCCESS || record == nullptr ||
            record->kind != FmNotifyFrequency || record->frequency != 99500)
            __builtin_trap();

        constexpr uint16_t kPi = 0x1234;
        constexpr int kGroups = 4;
        std::vector<uint8_t> stream;
        // Block B carries the group's number, so the checks below notice a swapped group as well
        // as a lost one. Group 2 is 12 34, 00 02, 20 20, 41 42, each pair followed by its status
        // byte.
        for (int g = 0; g < kGroups; ++g) {
            const uint16_t blocks[FMS_RDS_BLOCKS_PER_GROUP] = {kPi, static_cast<uint16_t>(g),
                                                               0x2020, 0x4142};
            const uint8_t status[FMS_RDS_BLOCKS_PER_GROUP] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B,
                                                              FMS_RDS_BLOCK_C, FMS_RDS_BLOCK_D};
            for (size_t k = 0; k < FMS_RDS_BLOCKS_PER_GROUP; ++k) {
                stream.push_back(static_cast<uint8_t>(blocks[k] >> 8));
                stream.push_back(static_cast<uint8_t>(blocks[k]));
                stream.push_back(status[k]);
            }
        }
        // All 48 bytes go in one chunk and must come back as one batch of four groups.
        deliver(rdsRecord(stream.data(), static_cast<uint16_t>(stream.size())));
        if (FMGetNotification(h(), &record) != FM_ERROR_SUCCESS || record == nullptr ||
            record->kind != FmNotifyRdsGroups || record->groupCount != kGroups)
            __builtin_trap();
        for (int g = 0; g < kGroups; ++g)
            if (record->groups[g].blockA != kPi || record->groups[g].blockB != g ||
                record->groups[g].errorFlags != 0)
                __builtin_trap();

        // Replaces the script of the last step, which may be a refusal that would make FMPowerOn
        // fail.
        setStackScript(StackScript{});
        if (FMPowerOn(h(), 1, 0) != FM_ERROR_SUCCESS) __builtin_trap();
        uint32_t value = 0;
        // Reading the frequency is refused with FM_ERROR_NOT_READY while the receiver is off, so
        // success here also confirms the power-on.
        if (FMGetProp(h(), FM_PROP_FREQUENCY, &value) != FM_ERROR_SUCCESS) __builtin_trap();
    }

    // Nothing of the session reaches a window or the client once the input is done.
    void finish() {
        // Registrations end before the window is emptied, so that nothing new is posted behind the
        // loop.
        FMRegisterNotification(h(), nullptr, 0);
        FMRegisterEvent(h(), nullptr);
        PlatformMessage m;
        while (PlatformGetMessage(client().window, &m, 0) != 0) {
        }
        // The records belong to the session and go with it; the pointers must not be read after
        // this.
        posted_.clear();
    }

  private:
    // Borrowed pointer and the tick at which its message was collected, from which readPosted
    // counts the grace time.
    struct Posted {
        const FmNotification *record;
        uint32_t at;
    };

    FmHandle h() { return fs_.handle(); }
    // Either registration is enough for the session to make records; with neither, an RDS chunk
    // must leave no trace.
    bool clientRegistered() const { return eventRegistered_ || windowRegistered_; }

    void deliver(const StackRecord &record) { selvor::onStackEvent(record.bytes); }

    // Reads six bytes and installs the answer the stack will give, so it must run before the FM
    // call under test. The copy returned lets the caller predict the result. An index byte of 6
    // gives 6 % 4 = 2, the failed result.
    StackScript script() {
        StackScript s;
        s.result = kScriptResults[in_.byte() % std::size(kScriptResults)];
        s.status = in_.byte();
        s.value = in_.dword();
        setStackScript(s);
        return s;
    }

    void rawEvent() {
        const uint8_t type = in_.byte();
        // An RDS record carries a pointer to its bytes; one made from raw payload would point
        // anywhere, so the operands are read as a length and bytes instead.
        if (type == FMS_EVENT_RDS_DATA) {
            rdsEvent();
            return;
        }
        StackRecord r;
        r.bytes[0] = type;
        for (size_t i = 0; i < kRawPayloadBytes; ++i)
            r.bytes[FMS_EVENT_PAYLOAD_OFFSET + i] = in_.byte();
        // Only the frequency is taken from the payload, at the offset its event type uses, and the
        // record is built anew, so that raw frequency events pass the same checks as kOpFrequency.
        if (type == FMS_EVENT_FREQUENCY || type == FMS_EVENT_FREQUENCY_REPORT) {
            uint32_t kHz = 0;
            const size_t at = type == FMS_EVENT_FREQUENCY_REPORT
                                  ? offsetof(FmStackFrequencyReportEvent, frequency)
                                  : offsetof(FmStackFrequencyEvent, frequency);
            std::memcpy(&kHz, r.bytes + at, sizeof kHz);
            frequencyEvent(type, kHz);
            return;
        }
        deliver(r);
    }

    // The chunk's bytes in an allocation of their own size, so that reading past the count
    // is caught.
    void rdsEvent() {
        size_t count = 0;
        const uint8_t *bytes = in_.bytes(in_.word(), &count);
        std::vector<uint8_t> chunk(bytes, bytes + count);
        selvor::FmSession &s = fs_.session();
        // Taken before delivery, for comparison with the state after it.
        const size_t queuedBefore = s.notifier().queued();
        const int32_t heldBefore = s.notifier().rdsSync().held();
        deliver(rdsRecord(count == 0 ? nullptr : chunk.data(), static_cast<uint16_t>(count)));
        if (!clientRegistered()) {
            // Dropped before the synchroniser sees it.
            if (s.notifier().queued() != queuedBefore ||
                s.notifier().rdsSync().held() != heldBefore)
                __builtin_trap();
        } else if (s.notifier().queued() > queuedBefore + 1) {
            // One chunk gives at most one batch, however many groups it completes.
            __builtin_trap();
        }
    }

    // Checks the whole effect at once, before another step can alter it: synchroniser cleared,
    // setting updated, and with a client listening, older records replaced by this one.
    void frequencyEvent(uint8_t type, uint32_t kHz) {
        StackRecord r = frequencyRecord(type, kHz);
        deliver(r);
        selvor::FmSession &s = fs_.session();
        // The station's RDS bytes go, and the frequency is kept whether or not a client listens.
        if (s.notifier().rdsSync().held() != 0 ||
            s.notifier().rdsSync().pi() != selvor::kRdsNotSynchronised)
            __builtin_trap();
        if (fs_.settings().frequency.load() != kHz) __builtin_trap();
        if (!clientRegistered()) return;
        // The queue holds the new frequency alone (nothing when its record could not be made).
        const size_t queued = s.notifier().queued();
        // An empty queue is excused only when an allocation may have failed; two or more records
        // never are.
        if (queued > 1 || (queued == 0 && !allocationsMayFail_)) __builtin_trap();
        if (queued == 1) {
            // Looks at the record without taking it, so a later fetch still receives it.
            const FmNotification *front = s.notifier().front();
            const uint32_t reason =
                type == FMS_EVENT_FREQUENCY ? FM_REASON_TUNED : FM_REASON_STACK_REPORT;
            if (front->kind != FmNotifyFrequency || front->frequency != kHz ||
                front->reason != reason)
                __builtin_trap();
        }
    }

    // Ends early at a null record, the sign of an empty queue. Each record is checked before the
    // next call, since that call frees the one handed out before.
    void fetch(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            // A success always writes the record pointer, null or not.
            static FmNotification unwritten;
            FmNotification *record = &unwritten;
            if (FMGetNotification(h(), &record) != FM_ERROR_SUCCESS) __builtin_trap();
            if (record == &unwritten) __builtin_trap();
            if (record == nullptr) return;
            checkRecord(*record, now_, kMaxGroupsPerChunk);
        }
    }

    void power() {
        const uint8_t on = in_.byte();
        const uint8_t band = in_.byte() % 3;
        const StackScript s = script();
        // Must be read before the call, which may change it; it decides below whether a missing
        // report is an error.
        const bool wasOn = selvor::library().poweredOn.load() != 0;
        const uint32_t r = FMPowerOn(h(), on, band);
        // A refused power change fails at once, whatever the stack sends; the receiver is off.
        if (!accepted(s.result)) {
            if (r != FM_ERROR_GEN_FAILURE || selvor::library().poweredOn.load() != 0)
                __builtin_trap();
            return;
        }
        // Switching off depends on the accepted result alone; the scripted status plays no part.
        if (on == 0) {
            if (r != FM_ERROR_SUCCESS || selvor::library().poweredOn.load() != 0) __builtin_trap();
            return;
        }
        const bool reportedOn = s.status == FMS_SUCCESSED || s.status == FMS_FM_ALREADY_ON;
        if (reportedOn && r != FM_ERROR_SUCCESS) __builtin_trap();
        // Without a report of being on, a receiver that was off must fail to open. If it was on
        // already, either result is allowed, as long as success leaves it on.
        if (!reportedOn && !wasOn && r != FM_ERROR_OPEN_FAILED) __builtin_trap();
        if (r == FM_ERROR_SUCCESS && selvor::library().poweredOn.load() == 0) __builtin_trap();
    }

    void setProperty() {
        const uint32_t property = in_.byte() % kPropertyIds;
        const uint32_t value = in_.dword();
        const StackScript s = script();
        const bool powered = selvor::library().poweredOn.load() != 0;
        std::atomic<uint32_t> *field = recordedField(fs_.session().settings(), property);
        // Kept to show that a refused setting leaves the recorded value as it was.
        const uint32_t before = field != nullptr ? field->load() : 0;
        const uint32_t r = FMSetProp(h(), property, value);
        // The order follows the precedence of the results: volume, status and audio path do not
        // depend on power, then comes the power check, and only then RSSI and unsupported ids.
        // Moving the power check up would expect FM_ERROR_NOT_READY from calls that work with the
        // receiver off.
        switch (property) {
            case FM_PROP_VOLUME:
                if (r != FM_ERROR_SUCCESS) __builtin_trap();
                return;
            case FM_PROP_STATUS:
                if (r != FM_ERROR_INVALID_PARAMETER) __builtin_trap();
                return;
            case FM_PROP_AUDIO_PATH:
                if (r != (accepted(s.result) ? FM_ERROR_SUCCESS : FM_ERROR_INVALID_PARAMETER))
                    __builtin_trap();
                return;
            default:
                break;
        }
        if (!powered) {
            if (r != FM_ERROR_NOT_READY) __builtin_trap();
            return;
        }
        if (property == FM_PROP_RSSI) {
            if (r != FM_ERROR_INVALID_PARAMETER) __builtin_trap();
            return;
        }
        if (field == nullptr) {
            if (r != FM_ERROR_NOT_SUPPORTED) __builtin_trap();
            return;
        }
        // A refused setting never took effect; no report can have replaced it, for this stack
        // answers tunes only when told to deliver.
        if (accepted(s.result)) {
            // No range is assumed: whatever value the stack accepts must be recorded unchanged.
            if (r != FM_ERROR_SUCCESS || field->load() != value) __builtin_trap();
        } else if (r != FM_ERROR_INVALID_PARAMETER || field->load() != before) {
            __builtin_trap();
        }
    }

    void getProperty() {
        const uint32_t property = in_.byte() % kPropertyIds;
        const StackScript s = script();
        const bool powered = selvor::library().poweredOn.load() != 0;
        uint32_t value = kUntouched;
        const uint32_t r = FMGetProp(h(), property, &value);
        // A failed call must leave the caller's variable alone.
        if (r != FM_ERROR_SUCCESS && value != kUntouched) __builtin_trap();
        // A null output pointer is refused for every property, with the receiver on or off and
        // whatever the script.
        if (FMGetProp(h(), property, nullptr) != FM_ERROR_INVALID_PARAMETER) __builtin_trap();
        if (property == FM_PROP_VOLUME) {
            if (r != FM_ERROR_SUCCESS || value > 100) __builtin_trap();
            return;
        }
        // Both are asked of the stack even with the receiver off, so only the scripted result
        // matters.
        if (property == FM_PROP_AUDIO_PATH || property == FM_PROP_STATUS) {
            if (r != (accepted(s.result) ? FM_ERROR_SUCCESS : FM_ERROR_GEN_FAILURE))
                __builtin_trap();
            return;
        }
        if (!powered) {
            if (r != FM_ERROR_NOT_READY) __builtin_trap();
            return;
        }
        if (isQueried(property)) {
            // Two conditions: the request was taken, and the answer that followed reports success.
            // A pending result with a failing status is therefore a failure.
            const bool answered = accepted(s.result) && s.status == FMS_SUCCESSED;
            if (r != (answered ? FM_ERROR_SUCCESS : FM_ERROR_GEN_FAILURE)) __builtin_trap();
            // Mute codes differ between models, so the stack's value is not compared; the client
            // must see 0 or 1. The other queried values pass through unchanged.
            if (answered && property == FM_PROP_MUTE && value > 1) __builtin_trap();
            if (answered && property != FM_PROP_MUTE && value != s.value) __builtin_trap();
        } else if (property == FM_PROP_RSSI) {
            // Unlike the queried properties, RSSI ignores the answer's status and reports a
            // refusal as an invalid parameter.
            if (r != (accepted(s.result) ? FM_ERROR_SUCCESS : FM_ERROR_INVALID_PARAMETER))
                __builtin_trap();
            if (r == FM_ERROR_SUCCESS && value != s.value) __builtin_trap();
        } else if (recordedField(fs_.session().settings(), property) == nullptr) {
            if (r != FM_ERROR_NOT_SUPPORTED) __builtin_trap();
        } else if (r != FM_ERROR_SUCCESS) {
            // AF, band and frequency are left here and must succeed even when the script refuses.
            __builtin_trap();
        }
    }

    void seek() {
        const uint32_t type = in_.byte() % kSeekTypes;
        const StackScript s = script();
        const bool powered = selvor::library().poweredOn.load() != 0;
        const uint32_t r = FMSeek(h(), type);
        // Power is judged first, then the type, then the stack's answer: a type above FM_SEEK_STOP
        // is not supported even when the script would refuse the request.
        uint32_t expected = FM_ERROR_NOT_READY;
        if (powered)
            expected = type > FM_SEEK_STOP  ? FM_ERROR_NOT_SUPPORTED
                       : accepted(s.result) ? FM_ERROR_SUCCESS
                                            : FM_ERROR_GEN_FAILURE;
        if (r != expected) __builtin_trap();
    }

    void advanceClock(uint32_t ms) {
        // A step that would pass the limit is skipped whole. The sum cannot overflow, being at
        // most 2^30 + 1,048,560. now_ itself may wrap, which the unsigned differences allow for.
        if (advanced_ + ms > kMaxClockAdvanceMs) return;
        advanced_ += ms;
        now_ += ms;
        platform::hooks::setTickCount(now_);
    }

    // Every message the window received: for this session, with the registered message.
    void collectPosted() {
        PlatformMessage m;
        // Asks for pending messages first, so that the read is made only when one is there.
        while (PlatformPendingMessages(client().window) != 0 &&
               PlatformGetMessage(client().window, &m, 0) != 0) {
            if (m.message != message_ || m.wParam != reinterpret_cast<uintptr_t>(h()))
                __builtin_trap();
            // The message carries the record's address, as selvor.h promises.
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            const auto *record = reinterpret_cast<const FmNotification *>(m.lParam);
            checkRecord(*record, now_, kMaxGroupsPerChunk);
            posted_.push_back(Posted{record, now_});
        }
    }

    // A posted record stays readable for the grace time after it leaves, and it leaves no
    // earlier than its post: reading it within that time must be safe.
    void readPosted() {
        std::vector<Posted> kept;
        for (const Posted &p : posted_) {
            // Past the grace time the record may be gone, so it is dropped unread; at exactly the
            // grace time it must still be readable.
            if (now_ - p.at > selvor::kPostedRecordGraceMs) continue;
            checkRecord(*p.record, now_, kMaxGroupsPerChunk);
            kept.push_back(p);
        }
        posted_.swap(kept);
    }

    // Runs after every step, also those without RDS data, so a failed allocation or a retune that
    // spoils the buffer shows at the step that caused it.
    void checkSynchroniser() {
        const selvor::FmSession &s = fs_.session();
        if (s.notifier().rdsSync().heldBytes() == nullptr ||
            s.notifier().rdsSync().capacity() < selvor::kRdsInitialCapacity)
            __builtin_trap();
        if (s.notifier().rdsSync().held() < 0 || s.notifier().rdsSync().held() > kMaxHeldBytes ||
            s.notifier().rdsSync().held() > s.notifier().rdsSync().capacity())
            __builtin_trap();
    }

    ByteReader &in_;
    FuzzSession fs_;
    uint32_t now_;
    // Total of all clock steps, kept apart from now_ because the start tick can be any value.
    uint32_t advanced_ = 0;
    uint32_t message_ = 0;
    bool eventRegistered_ = false;
    bool windowRegistered_ = false;
    bool allocationsMayFail_ = false;
    std::vector<Posted> posted_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ByteReader in(data, size);
    // The header is read in this fixed order, flags then start tick, and all that follows is
    // steps.
    const uint8_t flags = in.byte();
    const uint32_t startTick = in.dword();
    // Set before the session opens, so that the session and Run start from the same tick.
    platform::hooks::setTickCount(startTick);
    FMSetDebugFunction((flags & kFlagDebugFunction) != 0 ? &checkDebugLine : nullptr);
    selvor::library().modelFlag.store((flags & kFlagOtherModel) != 0 ? 1 : 0);
    // Counted before the session exists; the inner scope destroys Run, and the session with it,
    // before the count is compared.
    const int64_t liveBefore = selvor::allocation_hooks::liveAllocations();
    {
        Run run(in, startTick);
        while (!in.empty()) run.step(in.byte());
        run.checkStillUsable();
        run.finish();
    }
    // Clears armed failures, which would otherwise carry over into the next input.
    selvor::allocation_hooks::reset();
    // The session's end frees every record, posted or not.
    if (selvor::allocation_hooks::liveAllocations() != liveBefore) __builtin_trap();
    // The debug function and the model flag outlive the session, so both are put back for the next
    // input.
    FMSetDebugFunction(nullptr);
    selvor::library().modelFlag.store(0);
    return 0;
}
