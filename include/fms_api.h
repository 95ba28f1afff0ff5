/*
 * fms_api.h - the C interface of the vendor FM stack FMS_API: what selvor calls, what it
 * expects back, and what a stack must guarantee. A stack written from this header alone runs
 * under selvor; the simulated stack (fm_stack_sim/) and the tests' scriptable stack are two.
 *
 * The library. selvor loads the stack at run time by the file name "FMS_API.dll", which maps
 * to the shared object libFMS_API.so (the platform library's search: the dynamic loader's own,
 * then beside libfmplatform.so, then in its fmradio-sim/ subdirectory; README, "Finding the
 * stack").
 * It looks up the 33 entries of fms_entries.h by name, in that list's order, and refuses a
 * stack that lacks any of them, even the eight it never calls (FMOpen fails with
 * FM_ERROR_DEVICE_NOT_FOUND). Nothing else is looked up. The library is loaded anew for each
 * session and unloaded after the session's FM_Deinit; it is never entered again after that.
 *
 * The order of calls. FM_Init, then FM_Create, which registers the event callback and hands
 * out the session handle; then the work: FM_Enable (power on), tuning, seeking, settings,
 * FM_Disable (power off). To close, selvor calls FM_SetRDS(h, 0), FM_MuteRadio, FM_Disable,
 * FM_Destroy and FM_Deinit, in that order, powering on first if the receiver is off; it does
 * not wait for the power-off answer when it closes. When FM_Init fails nothing follows; when
 * FM_Create fails, FM_Deinit follows. One session exists at a time.
 *
 * The handle. FM_Create writes an opaque 32-bit handle that must not be 0. Every entry but
 * FM_Init, FM_Create and FM_Deinit takes it first. A stack should refuse any other handle with
 * FMS_INVALID_PARAMETER.
 *
 * Results. Every entry returns a status code (below). FMS_SUCCESSED and FMS_PENDING count as
 * accepted, every other code as refused. An accepted request that fms_entries.h says is
 * answered is completed later by exactly one command-status event with that entry's command
 * code; FMS_SUCCESSED and FMS_PENDING are treated alike, so a query that returns FMS_SUCCESSED
 * must still send its answer. A refused request changes nothing and is never answered: selvor
 * does not wait after a refusal, and it would take a stray answer for the answer to a later
 * request. Typical refusals: FMS_INVALID_PARAMETER for an unknown handle or a value out of
 * range, FMS_FAILED_FM_NOT_ON for a request that needs the receiver on while it is off,
 * FMS_FAILED when the stack cannot serve it.
 *
 * The callback. FM_Create receives one FmStackCallback. The stack calls it with the address
 * of an event record (FmStack...Event below; byte 0 is the type), which stays the stack's and
 * needs to stay valid only during the call; the callback returns 0. It may be called on any
 * thread: a thread of the stack's own (the usual way), the thread of a client call from inside
 * the entry before it returns, or, on the handset, as a timer message of a thread that waits
 * in a polling wait. It may be called from several threads at once. The power-on answer must
 * not need the waiting thread's help: that wait dispatches no messages. Answers come in the
 * order of the requests: selvor takes the next tune answer after a tune of its own for the
 * answer to that tune, and counts the answers of each command it waits for against the
 * requests it made, so that the n-th answer is the n-th request's (an answer beyond the
 * requests, a duplicate say, is nobody's). Events delivered before FM_Create has returned are
 * ignored.
 *
 * Calls from inside the callback. selvor calls FM_SetBand, FM_Tune and FM_Seek from inside the
 * callback (a seek that reached a band edge goes on in the other band), on the thread that
 * delivers the event, while client threads may be calling other entries. Every entry must
 * therefore be safe to call from any thread, also concurrently, and the stack must hold no
 * lock of its own across a call of the callback that those entries need.
 *
 * After FM_Destroy and FM_Deinit. selvor calls FM_Deinit straight after FM_Destroy and then
 * unloads the library. Once FM_Deinit has returned, whatever it or FM_Destroy returned (selvor
 * examines neither result), no thread of the stack runs, nothing is pending and the callback
 * is never called again. Once FM_Destroy has returned successfully, no event of the session
 * is delivered any more, from any thread. Events delivered before, also from inside either
 * call, are still handled.
 *
 * Timing. selvor waits at most 5000 ms for the answers it waits for (power on and off, the
 * queries). An answer that comes later ends no wait, not even that of a later request of the
 * same command, which waits on for its own answer; selvor still records what it reports (the
 * power state, a queried value).
 *
 * The RDS byte stream. While the receiver is on, tuned and RDS is switched on (FM_SetRDS), the
 * stack hands over the received RDS data as raw bytes in FMS_EVENT_RDS_DATA events: three
 * bytes per block (FMS_RDS_BYTES_PER_BLOCK): data high byte, data low byte, status byte; four
 * blocks A, B, C, D per group in that order. The status byte names the block (FMS_RDS_BLOCK_A
 * to FMS_RDS_BLOCK_D) and has FMS_RDS_BLOCK_ERROR set when the block arrived with errors that
 * were not corrected. Chunks may have any length and need not be aligned to groups or blocks.
 * selvor finds the groups itself: it locks onto the stream after two consecutive groups with
 * the same block A and passes stray bytes between groups over; a group whose four status bytes
 * are not A, B, C, D in this order (error bits aside) is dropped.
 */
#ifndef FMS_API_H
#define FMS_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A stack exports its entries: its build defines FMS_API_BUILD. selvor never links a stack (it
 * loads one at run time), so elsewhere these declarations only describe the entries. */
#if defined(_WIN32)
#if defined(FMS_API_BUILD)
#define FMS_API_EXPORT __declspec(dllexport)
#else
#define FMS_API_EXPORT __declspec(dllimport)
#endif
#else
#define FMS_API_EXPORT __attribute__((visibility("default")))
#endif

typedef uint32_t FmStackHandle;                         /* opaque, non-zero once created */
typedef uint32_t (*FmStackCallback)(const void *event); /* an FmStackEvent; returns 0 */

/* Status codes (FmStatus): the result of every entry and the status of a command-status
 * event. selvor's debug line names codes 0 to FMS_STATUS_LAST. */
#define FMS_SUCCESSED 0u                  /* done; accepted */
#define FMS_FAILED 1u                     /* refused, or the request failed */
#define FMS_PENDING 2u                    /* accepted; the answer follows as an event */
#define FMS_INVALID_PARAMETER 3u          /* a handle or a value the stack does not take */
#define FMS_BT_NOT_INITIALIZED 4u         /* refused: the chip's Bluetooth side is not up */
#define FMS_FAILED_FM_NOT_ON 5u           /* needs the receiver on */
#define FMS_FM_ALREADY_ON 6u              /* power-on answer: it was on; counts as on */
#define FMS_SEEK_REACHED_BAND_LIMIT 7u    /* seek answer: stopped at the band's edge */
#define FMS_SEEK_STOPPED 8u               /* seek answer: stopped on request */
#define FMS_SEEK_SUCCESSED 9u             /* seek answer: a station found */
#define FMS_STOP_SEEK 10u                 /* seek answer: taken as the seek's end */
#define FMS_PENDING_UPDATE_CMD_PARAMS 11u /* refused: parameters are being updated */
#define FMS_FAILED_ALREADY_PENDING 12u    /* refused: such a request is still pending */
#define FMS_STATUS_LAST 13u               /* the highest code of the set; it has no name */

/* Command codes (FmCommand) of a command-status event: which request it answers, or for the
 * "handle ..." and "read rds" codes what the stack reports of its own accord (selvor only
 * writes them to its debug output). fms_entries.h names the code that answers each entry.
 * selvor's debug line names codes 0 to FMS_CMD_LAST. */
#define FMS_CMD_POWER_ON 0u
#define FMS_CMD_POWER_OFF 1u
#define FMS_CMD_SET_MOST 2u
#define FMS_CMD_SET_BAND 3u
#define FMS_CMD_SET_MUTE 4u
#define FMS_CMD_SET_VOLUME 5u
#define FMS_CMD_SET_RDS 6u
#define FMS_CMD_TUNE 7u
#define FMS_CMD_GET_RSSI 8u
#define FMS_CMD_SEEK 9u
#define FMS_CMD_SET_AF 10u
#define FMS_CMD_SET_STEREO_BLEND 11u
#define FMS_CMD_SET_DEEMPHASIS_MODE 12u
#define FMS_CMD_SET_RSSI_SEARCH_LEVEL 13u
#define FMS_CMD_SET_PAUSE_LEVEL 14u
#define FMS_CMD_SET_PAUSE_DURATION 15u
#define FMS_CMD_SET_RDS_RBDS_MODE 16u
#define FMS_CMD_GET_MOST 17u
#define FMS_CMD_AUDIO_ENABLE 18u
#define FMS_CMD_HANDLE_GET_INT 19u
#define FMS_CMD_READ_RDS 20u
#define FMS_CMD_HANDLE_AF_JUMP 21u
#define FMS_CMD_HANDLE_STEREO_CHANGE 22u
#define FMS_CMD_GET_CURRENT_STATUS 23u
#define FMS_CMD_GET_DEEMPHASIS_MODE 24u
#define FMS_CMD_GET_MUTE_MODE 25u
#define FMS_CMD_GET_BAND_MODE 26u
#define FMS_CMD_GET_VOLUME 27u
#define FMS_CMD_GET_RSSI_SEARCH_LEVEL 28u
#define FMS_CMD_GET_MOST_BLEND 29u
#define FMS_CMD_GET_AF_FREQ 30u
#define FMS_CMD_HANDLE_HW_MAL 31u /* a hardware malfunction */
#define FMS_CMD_LAST 32u          /* the highest code of the set; it has no name */

/* Event types: byte 0 of an event record. Types 3, 4 and 6 are ignored without a word; 0 and
 * types above 8 are written to selvor's debug output as invalid and ignored. */
#define FMS_EVENT_COMMAND_STATUS 1u   /* the answer to a request: FmStackCommandStatusEvent */
#define FMS_EVENT_FREQUENCY 2u        /* tuned to a frequency: FmStackFrequencyEvent */
#define FMS_EVENT_FREQUENCY_REPORT 5u /* the frequency, reported: FmStackFrequencyReportEvent */
#define FMS_EVENT_TYPE7 7u            /* one byte, not used by selvor: FmStackByteEvent */
#define FMS_EVENT_RDS_DATA 8u         /* raw RDS bytes: FmStackRdsEvent */

/* The event records. Byte 0: the type; bytes 1-3 unused; the payload from byte 4, laid out by
 * type. Multi-byte values are in the machine's own byte order, as the structures below hold
 * them: a stack fills a record by assigning its fields (or copying each value's bytes as
 * they lie in memory); the handset's CPU is little-endian. The pointer of an RDS-data event
 * sits at payload byte 4 (record byte 8, naturally aligned on 64-bit Linux as well). */
#define FMS_EVENT_PAYLOAD_OFFSET 4u

/* Type 1, the answer to a request (the entries name which): command is the FMS_CMD_ code,
 * status an FMS_ status code, value what the answer carries (a frequency in kHz for tune and
 * seek, the value asked for by a query; 0 where the entry names none). selvor acts on the
 * codes that fms_entries.h names and writes every command status to its debug output. */
typedef struct FmStackCommandStatusEvent {
    uint8_t type;
    uint8_t unused[3];
    uint8_t command;
    uint8_t status;
    uint8_t unused2[2];
    uint32_t value;
} FmStackCommandStatusEvent;

/* Type 2, frequency at payload bytes 4-7: the receiver is now tuned to frequency (kHz) on
 * the stack's own account (an alternative-frequency jump, say). selvor publishes it to the
 * client as a frequency change, as it does the answer to a tune, and restarts its RDS
 * synchronisation. */
typedef struct FmStackFrequencyEvent {
    uint8_t type;
    uint8_t unused[3];
    uint32_t unused2;
    uint32_t frequency;
} FmStackFrequencyEvent;

/* Type 5, frequency at payload bytes 8-11: the stack reports the frequency it is tuned to;
 * selvor publishes it as a frequency change of its own reason (FM_REASON_STACK_REPORT) and
 * restarts its RDS synchronisation. */
typedef struct FmStackFrequencyReportEvent {
    uint8_t type;
    uint8_t unused[3];
    uint32_t unused2[2];
    uint32_t frequency;
} FmStackFrequencyReportEvent;

/* Type 7: one byte; selvor accepts it and does nothing with it. */
typedef struct FmStackByteEvent {
    uint8_t type;
    uint8_t unused[3];
    uint8_t value;
    uint8_t unused2[3];
} FmStackByteEvent;

/* The RDS byte stream: the layout of one block, and one group. */
#define FMS_RDS_BYTES_PER_BLOCK 3u
#define FMS_RDS_BLOCKS_PER_GROUP 4u
#define FMS_RDS_BYTES_PER_GROUP 12u /* FMS_RDS_BLOCKS_PER_GROUP * FMS_RDS_BYTES_PER_BLOCK */
#define FMS_RDS_DATA_HIGH 0u        /* byte offsets within a block: the block's 16 bits, */
#define FMS_RDS_DATA_LOW 1u         /* high byte first, */
#define FMS_RDS_STATUS 2u           /* then its status byte */

/* Status bytes: the block's name, plus FMS_RDS_BLOCK_ERROR when the block arrived with errors
 * that were not corrected (its data bytes are then as received). Each name is accepted only at
 * its own place in the group. The third block of a version-B group, whose offset word the
 * RDS standard calls C', is sent as FMS_RDS_BLOCK_C all the same: a group with
 * FMS_RDS_BLOCK_C_PRIME (or any other byte) in a status place is not accepted. The version is
 * in block B, where the decoder reads it. */
#define FMS_RDS_BLOCK_A 0x20u
#define FMS_RDS_BLOCK_B 0x21u
#define FMS_RDS_BLOCK_C 0x22u
#define FMS_RDS_BLOCK_C_PRIME 0x23u
#define FMS_RDS_BLOCK_D 0x24u
#define FMS_RDS_BLOCK_ERROR 0x08u

/* Type 8: raw RDS bytes in the stream format above, in chunks that need not be aligned to
 * groups or blocks. count is the number of bytes at data, and it must not exceed the buffer
 * that data points at: selvor reads exactly count bytes from it and has no way to check (a
 * larger count makes it read memory that is not the stack's chunk). data may be NULL only when
 * count is 0. The bytes stay owned by the stack and need to stay valid only until the callback
 * returns; selvor copies what it keeps. */
typedef struct FmStackRdsEvent {
    uint8_t type;
    uint8_t unused[3];
    uint16_t count;
    uint8_t unused2[2];
    const uint8_t *data;
} FmStackRdsEvent;

/* The entries, declared from their list; each is documented at its row in fms_entries.h. */
#define FMS_ENTRY(ret, name, params) FMS_API_EXPORT ret name params;
#include "fms_entries.h"
#undef FMS_ENTRY

/* Each entry's place in the list, FMS_ENTRY_INDEX_FM_GetCurrentStatus (0) and on, and the
 * number of entries. */
enum FmsEntryIndex {
#define FMS_ENTRY(ret, name, params) FMS_ENTRY_INDEX_##name,
#include "fms_entries.h"
#undef FMS_ENTRY
    FMS_ENTRY_COUNT
};

#ifdef __cplusplus
}
#endif

#endif /* FMS_API_H */
