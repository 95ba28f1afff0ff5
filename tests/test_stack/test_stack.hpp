// A scriptable vendor FM stack for the tests of selvor. The library exports the 33 FM_ entries
// of fms_api.h and this control interface; a test links it directly and points selvor's
// "FMS_API.dll" at the same file, so both see one loaded object.
//
// What it does: records every entry call with its arguments in order, returns a programmed
// result per entry (0 "successed" unless told otherwise), and answers chosen entries with
// event records through the callback that FM_Create received: on the stack's own thread,
// from inside the entry before it returns, or as a timer message of the calling thread.
// Entries whose programmed result is refused (not 0 or 2) send no answer, unless told to
// misbehave. Multi-byte fields of the records are written in the machine's byte order.
//
// Threads: every function may be called from any thread.
#pragma once

#include <fms_api.h>

#include <cstdint>
#include <ostream>
#include <platform.hpp>
#include <string>
#include <vector>

namespace fm_test_stack {

// The handle FM_Create writes unless told otherwise.
constexpr FmStackHandle kDefaultHandle = 0x5EC0;

// One call the stack received: the entry's name and its arguments as 32-bit values. FM_SetVolume
// records its level as the 16-bit pattern (65535 for 0xFFFF); FM_Create records the value of
// *createWord on entry; FM_GetCurrentStatus records the handle only.
struct Call {
    std::string entry;
    std::vector<uint32_t> args;
    bool operator==(const Call &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Call &call);

// An event record as the stack hands it to its callback. For an RDS-data record the pointer
// is set to rdsBytes when the record is delivered, and its count is cut to the size of
// rdsBytes if it claims more (a record whose count was written by hand): the count of a
// delivered record never exceeds the bytes it points at.
struct EventRecord {
    alignas(8) uint8_t bytes[24] = {};
    std::vector<uint8_t> rdsBytes;
};
EventRecord commandStatus(uint8_t command, uint8_t status, uint32_t value);
EventRecord frequencyEvent(uint32_t kHz);   // type 2
EventRecord frequencyReport(uint32_t kHz);  // type 5
EventRecord byteEvent(uint8_t value);       // type 7
EventRecord bareEvent(uint8_t type);        // any type byte, zero payload
// Type 8 with count = bytes.size(); throws std::length_error beyond 65535 bytes, which the
// 16-bit count cannot say.
EventRecord rdsData(std::vector<uint8_t> bytes);

enum class Delivery {
    StackThread,  // queued for the stack's thread; delivered after (or while) the entry returns
    InsideEntry,  // delivered on the calling thread before the entry returns
    CallerTimer,  // posted as a timer message of the calling thread
};

// Back to the start: no calls, every result 0, FM_Create writes kDefaultHandle, status record
// zero, the default answers below, nothing queued, no flood, no entry throws. The callback
// that FM_Create received stays: it is the library's, and a session may still be open.
// Default answers (on the stack's thread, status 0 "successed", value 0): FM_Enable "power on",
// FM_Disable "power off", FM_GetDemphMode, FM_GetRSSISearchLevel, FM_GetMoSt, FM_GetMuteMode,
// FM_RssiGet and FM_GetMostBlend their "get ..." statuses.
void reset();

std::vector<Call> calls();
void clearCalls();

void setResult(const std::string &entry, uint32_t result);
// FM_Create's result and the handle it writes (0: the handle is left as it is).
void setCreate(uint32_t result, FmStackHandle handle);
// The three words FM_GetCurrentStatus fills when its result is accepted.
void setStatusRecord(uint32_t word0, uint32_t word1, uint32_t word2);

// Replaces the answer of an entry; an empty list means the entry is never answered.
void setAnswer(const std::string &entry, std::vector<EventRecord> events, Delivery how);
void clearAnswer(const std::string &entry);
// A faulty stack: the entry sends its answer even when its programmed result refuses the
// request. Off for every entry after reset().
void answerEvenWhenRefused(const std::string &entry);
// A stack that breaks the C contract: the entry throws std::runtime_error once it has recorded
// its call, without answering. For the tests that check no exception leaves selvor. Off for
// every entry after reset(); an empty name switches it off.
void throwFrom(const std::string &entry);

// The callback FM_Create received last; null before.
FmStackCallback callback();

// Direct deliveries. deliverNow runs the callback on the calling thread and returns false
// when no callback is registered.
bool deliverNow(const EventRecord &event);
void deliverOnStackThread(const EventRecord &event);
bool deliverByTimerMessage(platform::ThreadId thread, const EventRecord &event);
// Returns once everything queued for the stack's thread has been delivered.
void waitStackIdle();

// A thread of the stack that delivers the records in turn, as fast as it can, until stopped.
void startFlood(std::vector<EventRecord> events);
void stopFlood();
uint64_t floodDelivered();

}  // namespace fm_test_stack
