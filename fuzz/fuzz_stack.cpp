/*
 * Plays the vendor stack from one static state: a script, a callback and a bounded queue of
 * answers. Entries read the script as they run. Queries and power changes call back before they
 * return, while an accepted tune or seek leaves a record that goes out through
 * deliverPendingAnswers.
 */
#include "fuzz_stack.hpp"

#include <array>

namespace fuzz {
namespace {

// A stack's thread holds a few answers at most; more are dropped, as a full queue would.
constexpr size_t kMaxPendingAnswers = 16;

// Raw storage for one event, aligned for the cast in commandStatus. The event type must fit in 24
// bytes; whatever commandStatus leaves unset reads as zero.
struct EventRecord {
    alignas(8) uint8_t bytes[24] = {};
};

struct StackState {
    FmStackCallback callback = nullptr;
    StackScript script;
    std::array<EventRecord, kMaxPendingAnswers> pending{};
    size_t pendingCount = 0;
};

// Built on first use and shared by every entry without a lock, so calls and deliveries must not
// overlap across threads.
StackState &stack() {
    static StackState state;
    return state;
}

EventRecord commandStatus(uint8_t command, uint8_t status, uint32_t value) {
    EventRecord record;
    auto *event = reinterpret_cast<FmStackCommandStatusEvent *>(record.bytes);
    event->type = FMS_EVENT_COMMAND_STATUS;
    event->command = command;
    event->status = status;
    event->value = value;
    return record;
}

bool accepted(uint32_t result) {
    return result == FMS_SUCCESSED || result == FMS_PENDING;
}

// An answer from inside the entry, on the calling thread.
void answerNow(uint8_t command, uint32_t value) {
    StackState &s = stack();
    const EventRecord record = commandStatus(command, s.script.status, value);
    if (s.callback != nullptr) s.callback(record.bytes);
}

// With 16 records waiting, a further one is dropped, yet the entry that asked for it still returns
// its accepted result.
void answerLater(uint8_t command, uint32_t value) {
    StackState &s = stack();
    if (s.pendingCount == kMaxPendingAnswers) return;
    s.pending[s.pendingCount++] = commandStatus(command, s.script.status, value);
}

uint32_t result() {
    return stack().script.result;
}

// A query: answered at once when accepted, never when refused (selvor then does not wait).
uint32_t query(uint8_t command) {
    const uint32_t r = result();
    if (accepted(r)) answerNow(command, stack().script.value);
    return r;
}

// Fills three words, so the caller's array must hold that many. The shifts are not masked: a value
// of 0x030201 gives 0x030201, 0x0302 and 0x03.
uint32_t getCurrentStatus(FmStackHandle, uint32_t *status) {
    const uint32_t v = stack().script.value;
    status[0] = v;
    status[1] = v >> 8;
    status[2] = v >> 16;
    return result();
}
// Succeeds whatever the script says, as init and deinit do, so a session can be set up under any
// script.
uint32_t create(uint32_t *, FmStackCallback, FmStackHandle *handle) {
    *handle = 1;
    return FMS_SUCCESSED;
}
uint32_t init() {
    return FMS_SUCCESSED;
}
uint32_t deinit() {
    return FMS_SUCCESSED;
}
uint32_t handleOnly(FmStackHandle) {
    return result();
}
// Power changes are always answered, whatever the entry returns: selvor must not take the
// answer to a request the entry refused.
uint32_t enable(FmStackHandle) {
    answerNow(FMS_CMD_POWER_ON, stack().script.value);
    return result();
}
uint32_t disable(FmStackHandle) {
    answerNow(FMS_CMD_POWER_OFF, stack().script.value);
    return result();
}
uint32_t withWord(FmStackHandle, uint32_t) {
    return result();
}
uint32_t withByte(FmStackHandle, uint8_t) {
    return result();
}
uint32_t getDeemphasis(FmStackHandle) {
    return query(FMS_CMD_GET_DEEMPHASIS_MODE);
}
uint32_t getSearchLevel(FmStackHandle) {
    return query(FMS_CMD_GET_RSSI_SEARCH_LEVEL);
}
uint32_t getRssi(FmStackHandle) {
    return query(FMS_CMD_GET_RSSI);
}
uint32_t getMute(FmStackHandle) {
    return query(FMS_CMD_GET_MUTE_MODE);
}
uint32_t getMonoStereo(FmStackHandle) {
    return query(FMS_CMD_GET_MOST);
}
uint32_t getBlend(FmStackHandle) {
    return query(FMS_CMD_GET_MOST_BLEND);
}
uint32_t seek(FmStackHandle, uint32_t, uint32_t) {
    const uint32_t r = result();
    if (accepted(r)) answerLater(FMS_CMD_SEEK, stack().script.value);
    return r;
}
// The answer carries the requested frequency instead of the script's value: a tune to 98500
// reports 98500 even when the value is 0.
uint32_t tune(FmStackHandle, uint32_t kHz) {
    const uint32_t r = result();
    if (accepted(r)) answerLater(FMS_CMD_TUNE, kHz);
    return r;
}
uint32_t setVolume(FmStackHandle, int16_t, uint32_t) {
    return result();
}

}  // namespace

// Entries with the same signature and no answer of their own share one function, which ignores its
// arguments and returns the script's result.
selvor::FmStackEntries fuzzStackEntries() {
    selvor::FmStackEntries e;
    e.FM_GetCurrentStatus = getCurrentStatus;
    e.FM_Create = create;
    e.FM_Init = init;
    e.FM_Deinit = deinit;
    e.FM_Destroy = handleOnly;
    e.FM_Enable = enable;
    e.FM_Disable = disable;
    e.FM_MuteRadio = withWord;
    e.FM_SetBand = withByte;
    e.FM_GetDemphMode = getDeemphasis;
    e.FM_SetDeemphasisMode = withByte;
    e.FM_Seek = seek;
    e.FM_RssiSearchLevel = withWord;
    e.FM_GetRSSISearchLevel = getSearchLevel;
    e.FM_Tune = tune;
    e.FM_RssiGet = getRssi;
    e.FM_SetVolume = setVolume;
    e.FM_GetMuteMode = getMute;
    e.FM_GetMoSt = getMonoStereo;
    e.FM_SetMoSt = withWord;
    e.FM_SetAudioPath = withWord;
    e.FM_SetRDS = withWord;
    e.FM_GetMostBlend = getBlend;
    e.FM_SetStereoBlend = withWord;
    e.FM_SetAF = withWord;
    return e;
}

void setStackCallback(FmStackCallback callback) {
    stack().callback = callback;
}

// Answers already queued keep the status and value they were made with; only later calls see the
// new script.
void setStackScript(const StackScript &script) {
    stack().script = script;
}

size_t deliverPendingAnswers() {
    StackState &s = stack();
    // Answers queued while these go out (a seek that goes on in the other band) wait for the
    // next delivery.
    std::array<EventRecord, kMaxPendingAnswers> due = s.pending;
    const size_t count = s.pendingCount;
    // Emptied before the first callback runs. If the first of two due answers queues another seek,
    // that one takes slot 0 of the live queue, while the second is still read from the copy.
    s.pendingCount = 0;
    for (size_t i = 0; i < count; ++i)
        if (s.callback != nullptr) s.callback(due[i].bytes);
    return count;
}

// The callback stays set. Old records remain in the array, but a count of zero puts them out of
// reach until they are overwritten.
void resetStack() {
    StackState &s = stack();
    s.script = StackScript{};
    s.pendingCount = 0;
}

}  // namespace fuzz
