// The scriptable stack: the FM_ entries record and answer, the control interface steers them.
#include "test_stack.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace fm_test_stack {
namespace {

constexpr uint8_t kRdsDataType = FMS_EVENT_RDS_DATA;

// What enter() sends once a call of the entry is accepted: the events in order, all by the same
// route. A default Answer has no events, so an entry without one sends nothing.
struct Answer {
    std::vector<EventRecord> events;
    Delivery how = Delivery::StackThread;
};

// Everything the entries and the control interface share. It lives for the whole process
// (never destroyed) so that a session closed at exit still finds a working stack.
struct State {
    std::mutex lock;  // guards every field below except callback, floodStop and floodCount
    std::vector<Call> calls;
    std::map<std::string, uint32_t> results;
    std::map<std::string, Answer> answers;
    std::set<std::string> answeredWhenRefused;
    std::string throwing;  // the entry that throws, or empty
    uint32_t createResult = 0;
    // Zero makes FM_Create leave the caller's handle as it was.
    FmStackHandle createHandle = kDefaultHandle;
    uint32_t statusWords[3] = {0, 0, 0};

    // The stack's own thread: records queued for it, and whether it is delivering one.
    std::condition_variable queueChanged;
    std::deque<EventRecord> queue;
    // Set under the lock together with taking the record off the queue, so waitStackIdle() can't
    // find an empty queue while a callback still runs.
    bool delivering = false;

    // Records waiting in timer messages, by the id the message carries.
    std::map<uintptr_t, EventRecord> timerRecords;
    // reset() doesn't rewind this: a message posted before the reset then finds no record, instead
    // of one stored later under the same id.
    uintptr_t nextTimerId = 1;

    std::thread flood;
    std::atomic<bool> floodStop{false};
    std::atomic<uint64_t> floodCount{0};

    // Atomic because deliver() reads it without the lock, on whichever thread delivers. Only
    // FM_Create sets it; reset() keeps it.
    std::atomic<FmStackCallback> callback{nullptr};
};

// The new State has no answers: the default ones exist only after the first reset().
State &state() {
    static State *s = new State;
    return *s;
}

// Runs the callback with a copy of the record whose RDS pointer points at the copy's bytes.
void deliver(const EventRecord &event) {
    // Loaded once, so the pointer tested is the pointer called even if FM_Create stores another in
    // between.
    FmStackCallback cb = state().callback.load();
    if (cb == nullptr) return;
    // The header is patched in a copy of its own; the bytes stay the record's, which every
    // caller keeps for the call (no allocation per event, as a stack makes none).
    alignas(8) uint8_t header[sizeof event.bytes];
    std::memcpy(header, event.bytes, sizeof header);
    if (header[0] == kRdsDataType) {
        auto *rds = reinterpret_cast<FmStackRdsEvent *>(header);
        // selvor reads as many bytes as the count says and cannot check it: a record whose
        // count was set by hand never claims more than it carries.
        rds->count = static_cast<uint16_t>(std::min<size_t>(rds->count, event.rdsBytes.size()));
        // Set at delivery and not when the record is built, since copying a record gives its bytes
        // a new address. The pointer holds only as long as the event does, which is for this call.
        rds->data = event.rdsBytes.data();
    }
    cb(header);
}

// The body of the stack thread, which never returns. It lets go of the lock around the callback,
// because the callback may call entries and enter() takes the same non-recursive mutex.
void workerLoop() {
    State &s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    for (;;) {
        s.queueChanged.wait(guard, [&] { return !s.queue.empty(); });
        EventRecord event = std::move(s.queue.front());
        s.queue.pop_front();
        s.delivering = true;
        guard.unlock();
        deliver(event);
        guard.lock();
        s.delivering = false;
        // Wakes waitStackIdle(), which waits on the same condition variable as this loop.
        s.queueChanged.notify_all();
    }
}

// The thread starts with the first queued record and is detached; it can run until the process
// ends because State is never destroyed.
std::once_flag workerStarted;

void enqueue(const EventRecord &event) {
    State &s = state();
    std::call_once(workerStarted, [] { std::thread(workerLoop).detach(); });
    std::lock_guard<std::mutex> guard(s.lock);
    s.queue.push_back(event);
    // With notify_one the single wake-up could go to a thread in waitStackIdle() and leave the
    // worker asleep.
    s.queueChanged.notify_all();
}

// The context is an id into timerRecords, not a pointer. The record is taken out under the lock
// and delivered after its release, so the callback may call entries.
void timerProc(void *context) {
    State &s = state();
    EventRecord event;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.timerRecords.find(reinterpret_cast<uintptr_t>(context));
        if (it == s.timerRecords.end()) return;  // dropped by a reset
        event = std::move(it->second);
        s.timerRecords.erase(it);
    }
    deliver(event);
}

// Stores the record before posting, since the message may be handled before the post returns. If
// the post fails, the record is taken back and the result is false.
bool postTimer(platform::ThreadId thread, const EventRecord &event) {
    State &s = state();
    uintptr_t id;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        id = s.nextTimerId++;
        s.timerRecords[id] = event;
    }
    if (platform::postTimerMessage(thread, timerProc, reinterpret_cast<void *>(id))) return true;
    std::lock_guard<std::mutex> guard(s.lock);
    s.timerRecords.erase(id);
    return false;
}

bool accepted(uint32_t result) {
    return result == FMS_SUCCESSED || result == FMS_PENDING;
}

// Records the call and returns the programmed result; answers an accepted call.
uint32_t enter(const char *entry, std::vector<uint32_t> args) {
    State &s = state();
    uint32_t result = 0;
    Answer answer;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Recorded before the throw below, so a call that throws still shows up in calls(). It
        // sends no events.
        s.calls.push_back(Call{entry, std::move(args)});
        if (s.throwing == entry) throw std::runtime_error(std::string(entry) + " throws");
        auto r = s.results.find(entry);
        if (r != s.results.end()) result = r->second;
        auto a = s.answers.find(entry);
        const bool answers = accepted(result) || s.answeredWhenRefused.count(entry) != 0;
        // Copied under the lock and delivered without it, so a callback run from inside the entry
        // can call further entries or change the answers.
        if (a != s.answers.end() && answers) answer = a->second;
    }
    for (const EventRecord &event : answer.events) {
        switch (answer.how) {
            case Delivery::StackThread:
                enqueue(event);
                break;
            case Delivery::InsideEntry:
                // The callback runs on the caller's thread, before the entry has returned its
                // result.
                deliver(event);
                break;
            case Delivery::CallerTimer:
                postTimer(platform::currentThreadId(), event);
                break;
        }
    }
    return result;
}

// The type of value decides how many bytes are written, so it must be the field's own type:
// rdsData() casts its size to uint16_t to write two bytes and leave the neighbours alone. memcpy
// needs no alignment.
template <typename T>
void put(EventRecord &record, size_t offset, T value) {
    std::memcpy(record.bytes + offset, &value, sizeof value);
}

// The caller holds the lock. Answers set by a test are dropped first, then each entry listed gets
// a successful command status with value 0 from the stack thread.
void setDefaultAnswers(State &s) {
    s.answers.clear();
    const struct {
        const char *entry;
        uint8_t command;
    } defaults[] = {
        {"FM_Enable", FMS_CMD_POWER_ON},
        {"FM_Disable", FMS_CMD_POWER_OFF},
        {"FM_GetDemphMode", FMS_CMD_GET_DEEMPHASIS_MODE},
        {"FM_GetRSSISearchLevel", FMS_CMD_GET_RSSI_SEARCH_LEVEL},
        {"FM_GetMoSt", FMS_CMD_GET_MOST},
        {"FM_GetMuteMode", FMS_CMD_GET_MUTE_MODE},
        {"FM_RssiGet", FMS_CMD_GET_RSSI},
        {"FM_GetMostBlend", FMS_CMD_GET_MOST_BLEND},
    };
    for (const auto &d : defaults) {
        s.answers[d.entry] =
            Answer{{commandStatus(d.command, FMS_SUCCESSED, 0)}, Delivery::StackThread};
    }
}

}  // namespace

// Prints a call as FM_Tune(1, 99500), or FM_Init() when it has no arguments.
std::ostream &operator<<(std::ostream &out, const Call &call) {
    out << call.entry << '(';
    for (size_t i = 0; i < call.args.size(); ++i) out << (i == 0 ? "" : ", ") << call.args[i];
    return out << ')';
}

EventRecord commandStatus(uint8_t command, uint8_t status, uint32_t value) {
    EventRecord r;
    r.bytes[0] = FMS_EVENT_COMMAND_STATUS;
    r.bytes[FMS_EVENT_PAYLOAD_OFFSET] = command;
    r.bytes[FMS_EVENT_PAYLOAD_OFFSET + 1] = status;
    put(r, offsetof(FmStackCommandStatusEvent, value), value);
    return r;
}

EventRecord frequencyEvent(uint32_t kHz) {
    EventRecord r;
    r.bytes[0] = FMS_EVENT_FREQUENCY;
    put(r, offsetof(FmStackFrequencyEvent, frequency), kHz);
    return r;
}

EventRecord frequencyReport(uint32_t kHz) {
    EventRecord r;
    r.bytes[0] = FMS_EVENT_FREQUENCY_REPORT;
    put(r, offsetof(FmStackFrequencyReportEvent, frequency), kHz);
    return r;
}

EventRecord byteEvent(uint8_t value) {
    EventRecord r;
    r.bytes[0] = FMS_EVENT_TYPE7;
    r.bytes[offsetof(FmStackByteEvent, value)] = value;
    return r;
}

EventRecord rdsData(std::vector<uint8_t> bytes) {
    // 65535 bytes still fit; 65536 would wrap to a count of 0.
    if (bytes.size() > UINT16_MAX)
        throw std::length_error("rdsData: " + std::to_string(bytes.size()) +
                                " bytes do not fit the 16-bit count of an RDS-data event");
    EventRecord r;
    r.bytes[0] = kRdsDataType;
    // The size is read before the bytes are moved away below. The data pointer is left to
    // deliver().
    put(r, offsetof(FmStackRdsEvent, count), static_cast<uint16_t>(bytes.size()));
    r.rdsBytes = std::move(bytes);
    return r;
}

EventRecord bareEvent(uint8_t type) {
    EventRecord r;
    r.bytes[0] = type;
    return r;
}

// Stops the flood and drains the queue before taking the lock, as both steps lock it themselves.
// Not to be called from a callback on the stack or flood thread, which would wait for itself.
void reset() {
    stopFlood();
    waitStackIdle();
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.queue.clear();
    s.calls.clear();
    s.results.clear();
    setDefaultAnswers(s);
    s.answeredWhenRefused.clear();
    s.throwing.clear();
    s.createResult = 0;
    s.createHandle = kDefaultHandle;
    s.statusWords[0] = s.statusWords[1] = s.statusWords[2] = 0;
    s.timerRecords.clear();
}

std::vector<Call> calls() {
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.calls;
}

void clearCalls() {
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.calls.clear();
}

// Holds until the next reset(); an entry without a result returns 0. A result that accepted()
// turns down also holds back the entry's answer, unless answerEvenWhenRefused() names it.
void setResult(const std::string &entry, uint32_t result) {
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.results[entry] = result;
}

void setCreate(uint32_t result, FmStackHandle handle) {
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.createResult = result;
    s.createHandle = handle;
}

void setStatusRecord(uint32_t word0, uint32_t word1, uint32_t word2) {
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.statusWords[0] = word0;
    s.statusWords[1] = word1;
    s.statusWords[2] = word2;
}

// Replaces the entry's whole answer, a default one included.
void setAnswer(const std::string &entry, std::vector<EventRecord> events, Delivery how) {
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.answers[entry] = Answer{std::move(events), how};
}

void clearAnswer(const std::string &entry) {
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.answers.erase(entry);
}

void answerEvenWhenRefused(const std::string &entry) {
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.answeredWhenRefused.insert(entry);
}

void throwFrom(const std::string &entry) {
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.throwing = entry;
}

FmStackCallback callback() {
    return state().callback.load();
}

// Runs the callback on the calling thread before returning; false means that none is registered.
bool deliverNow(const EventRecord &event) {
    if (callback() == nullptr) return false;
    deliver(event);
    return true;
}

void deliverOnStackThread(const EventRecord &event) {
    enqueue(event);
}

bool deliverByTimerMessage(platform::ThreadId thread, const EventRecord &event) {
    return postTimer(thread, event);
}

// Covers queued records and the one being delivered, with any that its callback queues, but not
// timer messages or a flood. On the stack thread it would wait for its own delivery to end.
void waitStackIdle() {
    State &s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    s.queueChanged.wait(guard, [&] { return s.queue.empty() && !s.delivering; });
}

void startFlood(std::vector<EventRecord> events) {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier flood is
    // joined first. That leaves floodStop true, hence the reset below.
    stopFlood();
    State &s = state();
    s.floodStop = false;
    s.floodCount = 0;
    std::lock_guard<std::mutex> guard(s.lock);
    s.flood = std::thread([&s, events = std::move(events)] {
        while (!s.floodStop.load()) {
            for (const EventRecord &event : events) {
                deliver(event);
                // Counts records handed to deliver(), even while no callback is registered.
                s.floodCount.fetch_add(1);
            }
        }
    });
}

void stopFlood() {
    State &s = state();
    std::thread flood;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Moved out under the lock but joined without it: the flood's callback may be waiting for
        // the lock inside an entry, and the join would then never end. Without a flood there is
        // nothing to join.
        flood = std::move(s.flood);
    }
    s.floodStop = true;
    if (flood.joinable()) flood.join();
}

uint64_t floodDelivered() {
    return state().floodCount.load();
}

}  // namespace fm_test_stack

// ---- the stack's entries ---------------------------------------------------------------------
// Declared by fms_api.h from the entry list, so a definition that strays from its row does not
// compile; each records itself under its own name.

using fm_test_stack::enter;
using fm_test_stack::state;

extern "C" {

// __func__ is the key for results, answers and throwing, so a test must spell the entry's name
// exactly like this.
uint32_t FM_Init(void) {
    return enter(__func__, {});
}

uint32_t FM_Create(uint32_t *createWord, FmStackCallback callback, FmStackHandle *handle) {
    auto &s = state();
    // Stored before enter(), so that an answer delivered inside the entry reaches the new
    // callback.
    s.callback = callback;
    uint32_t result;
    FmStackHandle written;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        result = s.createResult;
        written = s.createHandle;
    }
    // Written whatever the result is, so a test can pair a failure with a handle, or a success
    // with none.
    if (written != 0 && handle != nullptr) *handle = written;
    uint32_t r = enter(__func__, {createWord != nullptr ? *createWord : 0xFFFFFFFFu});
    // A non-zero result from setResult() wins over setCreate(): 7 and 3 give 7, while 3 alone
    // gives 3.
    return r != 0 ? r : result;
}

uint32_t FM_Deinit(void) {
    return enter(__func__, {});
}
// Only recorded: the callback stays registered, so events can still be delivered after this call.
uint32_t FM_Destroy(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_Enable(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_Disable(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_MuteRadio(FmStackHandle h, uint32_t mode) {
    return enter(__func__, {h, mode});
}
uint32_t FM_SetBand(FmStackHandle h, uint8_t band) {
    return enter(__func__, {h, band});
}
uint32_t FM_GetDemphMode(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_SetDeemphasisMode(FmStackHandle h, uint8_t mode) {
    return enter(__func__, {h, mode});
}
uint32_t FM_Seek(FmStackHandle h, uint32_t stop, uint32_t upward) {
    return enter(__func__, {h, stop, upward});
}
uint32_t FM_RssiSearchLevel(FmStackHandle h, uint32_t level) {
    return enter(__func__, {h, level});
}
uint32_t FM_GetRSSISearchLevel(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_Tune(FmStackHandle h, uint32_t kHz) {
    return enter(__func__, {h, kHz});
}
uint32_t FM_RssiGet(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_SetVolume(FmStackHandle h, int16_t level, uint32_t reserved) {
    // Goes through uint16_t so that a negative level is recorded in 16 bits: -1 as 65535, not
    // 4294967295.
    return enter(__func__, {h, static_cast<uint16_t>(level), reserved});
}
uint32_t FM_GetMuteMode(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_GetMoSt(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_SetMoSt(FmStackHandle h, uint32_t mode) {
    return enter(__func__, {h, mode});
}
uint32_t FM_SetAudioPath(FmStackHandle h, uint32_t path) {
    return enter(__func__, {h, path});
}
uint32_t FM_SetRDS(FmStackHandle h, uint32_t on) {
    return enter(__func__, {h, on});
}
uint32_t FM_GetMostBlend(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_SetStereoBlend(FmStackHandle h, uint32_t blend) {
    return enter(__func__, {h, blend});
}
uint32_t FM_SetAF(FmStackHandle h, uint32_t af) {
    return enter(__func__, {h, af});
}

uint32_t FM_GetCurrentStatus(FmStackHandle h, uint32_t status[3]) {
    uint32_t result = enter(__func__, {h});
    // A refused call leaves the caller's array untouched. The three words are copied under one
    // lock, so they come from the same setStatusRecord().
    if (fm_test_stack::accepted(result) && status != nullptr) {
        auto &s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        for (int i = 0; i < 3; ++i) status[i] = s.statusWords[i];
    }
    return result;
}

// This entry and those after it have no default answer; they send events only after setAnswer().
uint32_t FM_GetBandMode(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_GetCurrentFreq(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_GetVolume(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_SetRdsRbds(FmStackHandle h, uint32_t mode) {
    return enter(__func__, {h, mode});
}
uint32_t FM_SetPauseDuration(FmStackHandle h, uint32_t duration) {
    return enter(__func__, {h, duration});
}
uint32_t FM_SetPauseLevel(FmStackHandle h, uint32_t level) {
    return enter(__func__, {h, level});
}
uint32_t FM_GetAFFreq(FmStackHandle h) {
    return enter(__func__, {h});
}
uint32_t FM_AudioEnable(FmStackHandle h) {
    return enter(__func__, {h});
}

}  // extern "C"
