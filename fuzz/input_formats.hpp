// How the session fuzzers read their input, shared with the seed generator so that the seeds
// it writes from the captures mean what they should.
#pragma once

#include <cstdint>

namespace fuzz {

// stack_event_fuzzer: a header (flags byte, start tick as a little-endian dword), then steps,
// each an operation byte (taken modulo kStackOpCount) and its operands.
namespace stack_input {
inline constexpr uint8_t kFlagDebugFunction = 0x01;  // a debug function is registered
inline constexpr uint8_t kFlagOtherModel = 0x02;     // the model with the other mute codes
enum Op : uint8_t {
    kOpEvent,            // type byte, 20 payload bytes; type 8 reads as kOpRds's operands
    kOpCommandStatus,    // command, status, value dword
    kOpRds,              // length word, then that many bytes (fewer at the end of the input)
    kOpFrequency,        // type byte (even: 2, odd: 5), frequency dword
    kOpRegisterEvent,    // byte: odd registers the fuzzer's event, even stops it
    kOpRegisterWindow,   // byte as above for the window, message dword
    kOpFetch,            // byte: fetches (byte % 8) + 1 records
    kOpPower,            // on byte, band byte, script
    kOpSetProperty,      // property byte, value dword, script
    kOpGetProperty,      // property byte, script
    kOpSeek,             // seek type byte, script
    kOpDeliver,          // the stack delivers the tune and seek answers it holds
    kOpClock,            // word: the clock moves on by word x 16 ms
    kOpFailAllocations,  // byte: after (byte & 7) allocations, the next 1 + (byte >> 3 & 3) fail
    kOpReadPosted,       // reads every record posted to the window within its grace time
    kStackOpCount
};
// A script: result index (kScriptResults), answer status byte, answer value dword.
inline constexpr uint32_t kScriptResults[] = {0, 2, 1, 3};  // successed, pending, failed, invalid
}  // namespace stack_input

// rds_sync_fuzzer: steps, each an operation byte (modulo kSyncOpCount) and its operands.
namespace sync_input {
enum Op : uint8_t {
    kOpChunk,            // length word, then that many bytes (fewer at the end of the input)
    kOpRetune,           // the stack reports a new frequency: the synchroniser starts again
    kOpFailAllocations,  // byte: after (byte & 3) allocations, the next one fails
    kSyncOpCount
};
}  // namespace sync_input

// group_decoder_fuzzer and full_decoder_fuzzer: a flags byte, then nine bytes per group: blocks A
// to D (big-endian), then a byte whose bits 0 to 3 mark blocks A to D errored, bits 4 and 5 pick
// the reason of a retune and bit 7 retunes before the group.
namespace decoder_input {
inline constexpr uint8_t kFlagCallback = 0x01;  // a client callback is registered
inline constexpr uint8_t kFlagDebugger = 0x02;  // a debugger listens
inline constexpr uint8_t kRetune = 0x80;
inline constexpr unsigned kReasonShift = 4;
}  // namespace decoder_input

}  // namespace fuzz
