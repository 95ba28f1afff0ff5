/*
 * selvor.h - FM radio control library.
 *
 * selvor drives the handset's vendor FM stack (FMS_API, loaded when a session opens) behind
 * a handle-based interface: open the one FM session of the process, power the receiver,
 * seek, set and read numbered properties, and fetch notifications: frequency changes and
 * batches of RDS groups. Everything declared here is the library's interface; selvor
 * exports nothing else.
 *
 * Order of calls:
 *     FMSetDebugFunction (optional, any time)
 *     FMOpen -> FMRegisterEvent and/or FMRegisterNotification -> FMPowerOn(h, 1, band)
 *       -> FMSetProp / FMGetProp / FMSeek, FMGetNotification for each wake-up
 *       -> FMPowerOn(h, 0, 0) -> FMClose.
 * tavrin's RdsInit (tavrin.h) does the open and the event registration for its client; the
 * client then uses the handle that RdsInit returns with the control exports here.
 *
 * Results: every export but FMOpen, FMGetNumDevs and FMSetDebugFunction returns an error
 * number below, FM_ERROR_SUCCESS (0) on success; each function's comment names every number
 * it can give. FMOpen returns a handle, or NULL with the calling thread's last-error value
 * set (read it with PlatformGetLastError, fm_platform.h). An unexpected failure inside the
 * library (a lock or an allocation of the C++ runtime failing) gives FM_ERROR_GEN_FAILURE;
 * no exception leaves an export.
 *
 * Handles and lifetimes: FMOpen creates the session; FMClose destroys it, and with it every
 * record the session handed out or posted. A handle is valid only while it is the open
 * session's: NULL, a closed session's handle or any other pointer gives
 * FM_ERROR_INVALID_PARAMETER and changes nothing. Records are the library's: a client reads
 * them and never writes or frees them. The client's window, event and debug function stay
 * the client's; selvor never closes them.
 *
 * Threads: call the session exports from one thread at a time, and none of them while
 * FMClose runs. FMGetNotification, FMRegisterEvent and FMRegisterNotification are the
 * exceptions: any thread at any time, also while the stack delivers and while FMClose runs on
 * another (a call then either completes before the session goes or gives
 * FM_ERROR_INVALID_PARAMETER); FMSetDebugFunction, FMGetNumDevs and FMGetDevInfo from any
 * thread at any time. The stack
 * reports on a thread of its own: there selvor makes the notification records, posts the
 * window message, sets the event and may call the debug function. Only FMPowerOn, FMGetProp
 * and FMClose wait for the stack, each at most 5000 ms; every wait is named at its function.
 * No export may be called from the debug function.
 *
 * Nothing is notified while neither a window nor an event is registered: RDS data is then
 * dropped and frequency changes queue no record.
 */
#ifndef SELVOR_H
#define SELVOR_H

#include <stdint.h>

/* Exported while the library itself is built (SELVOR_BUILD, set by its build), imported by
 * everyone else; ELF marks both sides default so that a hidden-by-default client still binds. */
#if defined(_WIN32)
#if defined(SELVOR_BUILD)
#define SELVOR_API __declspec(dllexport)
#else
#define SELVOR_API __declspec(dllimport)
#endif
#else
#define SELVOR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#include <cstddef>
typedef char16_t FmChar;
extern "C" {
#else
typedef uint16_t FmChar;
#endif

/* Error numbers, with the handset's system error numbers. The results of selvor's exports,
 * FMOpen's last-error values, and (with tavrin's own two, tavrin.h) RdsInit's. */
#define FM_ERROR_SUCCESS 0u            /* success */
#define FM_ERROR_NOT_ENOUGH_MEMORY 8u  /* FMOpen: the session could not be allocated */
#define FM_ERROR_DEVICE_NOT_FOUND 20u  /* FMOpen: FMS_API lacks an entry that selvor needs */
#define FM_ERROR_NOT_READY 21u         /* stack init/create failed; receiver not powered on */
#define FM_ERROR_GEN_FAILURE 31u       /* the stack refused or did not report in time */
#define FM_ERROR_NOT_SUPPORTED 50u     /* unknown property or seek type */
#define FM_ERROR_INVALID_PARAMETER 87u /* bad handle or argument; a setting the stack refused */
#define FM_ERROR_OPEN_FAILED 110u      /* FMS_API could not be loaded; power-on failed */
#define FM_ERROR_ALREADY_ATTACHED 548u /* a session is already open */

/* Property identifiers of FMSetProp / FMGetProp. */
typedef enum FmProperty {
    FM_PROP_AF = 0,           /* alternative-frequency setting (powered) */
    FM_PROP_AUDIO_PATH = 1,   /* audio path (no power needed) */
    FM_PROP_BAND = 2,         /* 0, 1: stack bands; 2: 76000..108000 kHz combined (powered) */
    FM_PROP_DEEMPHASIS = 3,   /* de-emphasis mode (powered) */
    FM_PROP_FREQUENCY = 4,    /* tuned frequency in kHz (powered) */
    FM_PROP_SEARCH_LEVEL = 5, /* signal strength at which a seek stops (powered) */
    FM_PROP_MONO_STEREO = 6,  /* mono/stereo mode (powered) */
    FM_PROP_MUTE = 7,         /* 0 sound on, other values muted; reads 0 or 1 (powered) */
    FM_PROP_RSSI = 8,         /* received signal strength, read-only (powered) */
    FM_PROP_STEREO_BLEND = 9, /* stereo blend (powered) */
    FM_PROP_VOLUME = 10,      /* volume in percent 0..100 (no power needed) */
    FM_PROP_STATUS = 12       /* stack status word, read-only (no power needed) */
} FmProperty;

/* Seek types of FMSeek. */
#define FM_SEEK_UP 0u
#define FM_SEEK_DOWN 1u
#define FM_SEEK_STOP 2u

/* Notification kinds. */
#define FmNotifyFrequency 0u
#define FmNotifyRdsGroups 1u

/* Reasons of a frequency notification. */
#define FM_REASON_TUNED 0u           /* a tune completed, or the stack reported the frequency */
#define FM_REASON_SEEK_ENDED 1u      /* a seek ended */
#define FM_REASON_SEEK_BAND_LIMIT 2u /* a seek stopped at the band limit */
#define FM_REASON_SEEK_FAILED 3u     /* a seek ended in failure: the stack refused or failed it */
#define FM_REASON_STACK_REPORT 4u    /* the stack reported a frequency (its event type 5) */

/* Error flags of an RDS group: one bit per errored block. */
#define RDS_BLOCK_A_ERRORED 0x02000000u
#define RDS_BLOCK_B_ERRORED 0x00020000u
#define RDS_BLOCK_C_ERRORED 0x00000200u
#define RDS_BLOCK_D_ERRORED 0x00000002u

/* One RDS group: four blocks as broadcast, and which of them arrived with errors. */
typedef struct RdsGroupRecord {
    uint32_t size; /* always 16 */
    uint16_t blockA;
    uint16_t blockB;
    uint16_t blockC;
    uint16_t blockD;
    uint32_t errorFlags; /* 0, or an OR of the RDS_BLOCK_x_ERRORED flags */
} RdsGroupRecord;

/* One notification. Kind FmNotifyFrequency: frequency (kHz) and reason. Kind
 * FmNotifyRdsGroups: groupCount (at least 1) groups at groups. */
typedef struct FmNotification {
    uint32_t kind;
    uint32_t tickCount; /* milliseconds, when the record was made */
#ifdef __cplusplus
    union {
#else
    __extension__ union {
#endif
        uint32_t frequency;
        uint32_t groupCount;
    };
#ifdef __cplusplus
    union {
#else
    __extension__ union {
#endif
        uint32_t reason;
        RdsGroupRecord *groups;
    };
} FmNotification;

/* The device record of FMGetDevInfo. */
typedef struct FmDeviceInfo {
    uint32_t size; /* set by the caller to 56 */
    uint32_t info1;
    uint32_t info2;
    uint32_t info3;
    FmChar deviceName[20];
} FmDeviceInfo;

typedef void *FmHandle;
typedef void (*FmDebugFunction)(const FmChar *text);

#if defined(__cplusplus)
/* The handset's layout: every field at its fixed offset; the pointer widens on 64-bit. */
static_assert(sizeof(RdsGroupRecord) == 16, "RdsGroupRecord is 16 bytes");
static_assert(offsetof(RdsGroupRecord, blockA) == 4 && offsetof(RdsGroupRecord, blockD) == 10 &&
                  offsetof(RdsGroupRecord, errorFlags) == 12,
              "RdsGroupRecord field offsets");
static_assert(sizeof(FmDeviceInfo) == 56, "FmDeviceInfo is 56 bytes");
static_assert(offsetof(FmDeviceInfo, info3) == 12 && offsetof(FmDeviceInfo, deviceName) == 16,
              "FmDeviceInfo field offsets");
static_assert(offsetof(FmNotification, tickCount) == 4 && offsetof(FmNotification, frequency) == 8,
              "FmNotification field offsets");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(FmNotification) == 16 && offsetof(FmNotification, groups) == 12,
              "FmNotification is 16 bytes on the handset");
#endif
#endif

/* Number of FM receivers: always 1 (device index 0). No session needed; any thread. */
SELVOR_API uint32_t FMGetNumDevs(void);

/* Fills *info for device 0: info1 0x00040001, info2 0x00020001, info3 0xFFFEFFFF and
 * deviceName "NVQ_BRF6350_1" with its zero (the units after it are left as they were). The
 * caller sets info->size to 56 first. No session needed; any thread; does not wait.
 * Results:
 *   FM_ERROR_SUCCESS
 *   FM_ERROR_INVALID_PARAMETER  deviceIndex not 0, info NULL or info->size not 56; the record
 *                               is then unchanged. */
SELVOR_API uint32_t FMGetDevInfo(uint32_t deviceIndex, FmDeviceInfo *info);

/* Registers the function that receives selvor's debug text, replacing any earlier one; NULL
 * switches debug output off. Any time, any thread; nothing needs a session.
 * The function gets zero-terminated UTF-16 lines (at most 256 units with the zero), valid
 * during the call only. It is called on the thread of the export that writes the line
 * (FMOpen's failure reasons, for example "Failed to load FMS_API.dll\r\n") and on the
 * stack's thread (each command status the stack reports, invalid events), so possibly on
 * two threads at once. It must return promptly and must not call selvor's exports: on the
 * stack's thread it runs inside the event handler that FMClose waits for. A call that was
 * already under way on another thread may still run after FMSetDebugFunction returns: keep
 * the old function callable until FMClose has returned. */
SELVOR_API void FMSetDebugFunction(FmDebugFunction function);

/* Opens the FM session: loads FMS_API, resolves its entries, then runs FM_Init and
 * FM_Create on the calling thread (they take as long as the stack takes; selvor adds no
 * wait). Returns the handle, or NULL with the calling thread's last-error value set to:
 *   FM_ERROR_INVALID_PARAMETER  deviceIndex not 0;
 *   FM_ERROR_ALREADY_ATTACHED   a session is open already (FMOpen's or RdsInit's);
 *   FM_ERROR_OPEN_FAILED        FMS_API could not be loaded (debug line
 *                               "Failed to load FMS_API.dll");
 *   FM_ERROR_NOT_ENOUGH_MEMORY  the session, its RDS buffer or its completion event could
 *                               not be made;
 *   FM_ERROR_DEVICE_NOT_FOUND   an entry is missing (debug line "Failed to load '<name>'");
 *   FM_ERROR_NOT_READY          FM_Init gave anything but 0, or FM_Create refused or gave no
 *                               stack handle (debug line "Failed to init FM radio" or
 *                               "Failed to create FM session");
 *   FM_ERROR_GEN_FAILURE        an unexpected failure inside the library.
 * A failed open leaves nothing open (FMS_API released, a created stack de-initialised). On
 * success the last-error value is left as it was. The new session sees the receiver as off,
 * whatever an earlier session left: FMSeek and the powered properties give
 * FM_ERROR_NOT_READY until FMPowerOn. Not from two threads at once, nor from the debug
 * function. */
SELVOR_API FmHandle FMOpen(uint32_t deviceIndex);

/* Powers the receiver on (on != 0) or off (on == 0; band is then not used).
 * On: FM_Enable, then a wait of at most 5000 ms on the session's completion event for the
 * stack's "power on" report of this request (reports of other commands, and a late report of
 * an earlier power-on, do not end the wait; no messages are dispatched). A refused FM_Enable
 * is never reported: the call then fails at once, without a wait. Then the band is set as
 * FMSetProp(h, FM_PROP_BAND, band) sets it (0, 1 or 2), RDS on, sound on (FM_PROP_MUTE 0),
 * and the volume published again to the wave-output volume and the registry; a band the
 * stack refuses does not stop these steps.
 * Off: mute, a 100 ms pause, FM_Disable, then a wait of at most 5000 ms for the "power off"
 * report of this request, looked for first and then every 5 ms; a refused FM_Disable fails
 * at once, without a wait. While it polls, the wait dispatches the calling thread's pending
 * timer messages (PLATFORM_WM_TIMER, fm_platform.h), at most one per step: their procedures
 * run on the calling thread, inside this call, and must not call selvor's session exports.
 * The receiver counts as off afterwards whatever the result; an off receiver is asked again.
 * Results:
 *   FM_ERROR_SUCCESS            the stack reported the power change (on: as done or as
 *                               "already on", and the band was taken; off: with any status);
 *   FM_ERROR_INVALID_PARAMETER  bad handle; on: the stack refused the band: the receiver is
 *                               on, in the band it had (FMGetProp of FM_PROP_BAND reads that),
 *                               with RDS and sound on;
 *   FM_ERROR_OPEN_FAILED        on: the stack reported that this power-on failed, also while
 *                               the receiver was on already; the receiver counts as on or off
 *                               as it did before the call;
 *   FM_ERROR_GEN_FAILURE        the stack refused FM_Enable or FM_Disable (at once), or did
 *                               not report within 5000 ms; the receiver then counts as off;
 *                               or an unexpected failure. */
SELVOR_API uint32_t FMPowerOn(FmHandle h, uint32_t on, uint32_t band);

/* Starts a seek (FM_SEEK_UP, FM_SEEK_DOWN) or stops one (FM_SEEK_STOP). Does not wait: the
 * outcome of an accepted seek arrives later as one frequency notification (made only while a
 * window or an event is registered), with the reason
 *   FM_REASON_SEEK_ENDED        the seek stopped on a station or on request, at frequency;
 *   FM_REASON_SEEK_BAND_LIMIT   it stopped at the edge of the band, at frequency;
 *   FM_REASON_SEEK_FAILED       the stack answered it with a failure (frequency: the one the
 *                               receiver was last known to be on, as FMGetProp of
 *                               FM_PROP_FREQUENCY reads it), or refused a step of the seek's
 *                               carrying over into the other stack band (frequency: the
 *                               band edge where it stopped).
 * In band 2 a seek up from 108000 kHz starts again at 76000 kHz, a seek down from 76000 kHz
 * at 108000 kHz, and a seek that reaches the edge of one stack band inside the range goes on
 * in the other without a notification in between.
 * Results:
 *   FM_ERROR_SUCCESS            the stack accepted the request;
 *   FM_ERROR_INVALID_PARAMETER  bad handle;
 *   FM_ERROR_NOT_READY          the receiver is not powered on;
 *   FM_ERROR_NOT_SUPPORTED      another seek type (checked after the power);
 *   FM_ERROR_GEN_FAILURE        the stack refused the seek (no notification follows), or an
 *                               unexpected failure. */
SELVOR_API uint32_t FMSeek(FmHandle h, uint32_t seekType);

/* Closes the session: RDS off, mute, a 50 ms pause, receiver off (FM_Disable, not waited
 * for), stack destroyed and de-initialised, FMS_API released. A receiver that is off is
 * powered on first in band 0, with FMPowerOn's wait of at most 5000 ms on the completion
 * event (the close goes on whatever that gives). Then the handle stops being valid: the close
 * waits for FMGetNotification, FMRegisterEvent and FMRegisterNotification calls under way on
 * other threads (later ones give FM_ERROR_INVALID_PARAMETER) and for a stack event still
 * being handled, and frees every record: the one handed out, the queued ones and those posted
 * to a window. The registered window and event are forgotten, not closed. Not from the debug
 * function, nor while another export but FMGetNotification, FMRegisterEvent or
 * FMRegisterNotification runs on the session.
 * Results:
 *   FM_ERROR_SUCCESS            the session is closed; a new FMOpen may follow;
 *   FM_ERROR_INVALID_PARAMETER  bad handle (also a second FMClose);
 *   FM_ERROR_GEN_FAILURE        an unexpected failure. */
SELVOR_API uint32_t FMClose(FmHandle h);

/* Sets a property (FmProperty) and hands it to the stack; does not wait for a report. The
 * value is recorded first (FMGetProp of 0, 2 and 4 reads it) and goes back to what it was
 * when the stack refuses it. Without power only the audio path (1) and the volume (10) can be
 * set. The volume takes 0..100 percent (more counts as 100), is handed to the stack and
 * published to the wave-output volume and two registry values, and is never refused. The
 * frequency (4) switches the stack band at 91000 kHz when needed and tunes; the stack's report
 * of the tune becomes a frequency notification with FM_REASON_TUNED. A band (2) the stack
 * refuses leaves the stack band as it was, and the next frequency switches from that one. The
 * mute (7) goes to the stack as the handset's code for sound on or muted (FMGetProp reads it
 * back through the same codes). Values are not checked by selvor: the stack decides.
 * Results:
 *   FM_ERROR_SUCCESS            the stack accepted the setting;
 *   FM_ERROR_INVALID_PARAMETER  bad handle; a read-only property (12; 8 while powered on);
 *                               the stack refused the setting;
 *   FM_ERROR_NOT_READY          the receiver is not powered on, for every property but 1, 10
 *                               and 12, unknown ones included;
 *   FM_ERROR_NOT_SUPPORTED      an unknown property (11, above 12) while powered on;
 *   FM_ERROR_GEN_FAILURE        an unexpected failure. */
SELVOR_API uint32_t FMSetProp(FmHandle h, uint32_t property, uint32_t value);

/* Reads a property into *value.
 * Without power: the audio path (1) and the stack status (12) come from the stack's status
 * record (FM_GetCurrentStatus, no wait); the volume (10) is read back from the wave-output
 * volume word (50 percent set reads 46).
 * Powered: the band (2), the frequency (4) and the AF setting (0) are the recorded values
 * (the frequency as last set or reported by the stack). Properties 3, 5, 6, 7, 8 and 9 ask
 * the stack and wait, at most 5000 ms, for its report of the query made in this call: looked
 * for first, then every 5 ms. Reports of other commands do not end the wait, nor does the
 * late report of an earlier query of the same property that ended without it (the stack
 * answers in the order of the queries: that report is passed over, and the wait goes on for
 * its own). While it polls, the wait dispatches the calling thread's pending timer messages
 * (PLATFORM_WM_TIMER, fm_platform.h), at most one per step, on the calling thread inside this
 * call. The value is the one the stack reported for the query in this call (property 8:
 * whatever the report's status). Property 7 reads 1 (muted) when the reported code is the one
 * FMSetProp sends for muted: 0 on most handsets, 2 on the model that reads the codes the other
 * way; any other code reads 0 (sound on). A stack that reports the code it was given thus
 * reads back the state that was set.
 * Results (on any result but FM_ERROR_SUCCESS, *value is not written):
 *   FM_ERROR_SUCCESS
 *   FM_ERROR_INVALID_PARAMETER  bad handle; value NULL; the stack refused the signal-strength
 *                               query (8);
 *   FM_ERROR_NOT_READY          the receiver is not powered on, for every property but 1, 10
 *                               and 12, unknown ones included;
 *   FM_ERROR_NOT_SUPPORTED      an unknown property (11, above 12) while powered on;
 *   FM_ERROR_GEN_FAILURE        a query the stack refused (3, 5, 6, 7, 9), reported with a
 *                               status other than "successed" (3, 5, 6, 7, 9) or did not report
 *                               within 5000 ms (3, 5, 6, 7, 8, 9); the status record refused
 *                               (1, 12); an unexpected failure. */
SELVOR_API uint32_t FMGetProp(FmHandle h, uint32_t property, uint32_t *value);

/* Registers a window (PlatformCreateWindow, fm_platform.h) to which message is posted for
 * every new notification, without waiting, from the stack's thread: wParam the handle, lParam
 * the record's address. window NULL stops it. A later call replaces the earlier values. The
 * window stays the client's: keep it alive while it is registered (register NULL, or close
 * the session, before PlatformDestroyWindow). Any thread at any time (see below); does not
 * wait. With an event registered too, the message is posted first, then the event set.
 * The record at lParam may be read (never written or freed) when the message arrives, on any
 * thread: it stays valid while it is queued or handed out, and 120000 ms beyond the moment it
 * leaves (dropped by a frequency change or by the age-out, or freed by the FMGetNotification
 * after the one that handed it out, whichever client made them), so for at least 120000 ms
 * after the post. FMClose frees it. FMGetNotification still hands out every record, with
 * its own lifetime rule. Any thread, also while FMClose runs on another: the call then either
 * completes before the session goes or gives FM_ERROR_INVALID_PARAMETER.
 * Results:
 *   FM_ERROR_SUCCESS
 *   FM_ERROR_INVALID_PARAMETER  bad handle (also once FMClose has begun to retire it);
 *                               nothing is registered. */
SELVOR_API uint32_t FMRegisterNotification(FmHandle h, void *window, uint32_t message);

/* Registers an event (PlatformCreateEvent, fm_platform.h) that is set, from the stack's
 * thread, for every new notification; NULL stops it. A later call replaces the earlier
 * event. The event stays the client's: keep it alive while it is registered (register NULL,
 * or close the session, before PlatformCloseEvent). Several records may be queued by the
 * time the client wakes, as the signals of an auto-reset event do not add up: fetch until
 * FMGetNotification hands out NULL. Does not wait. On RdsInit's handle the event is tavrin's
 * pump's: do not replace it. Any thread, also while FMClose runs on another: the call then
 * either completes before the session goes or gives FM_ERROR_INVALID_PARAMETER.
 * Results:
 *   FM_ERROR_SUCCESS
 *   FM_ERROR_INVALID_PARAMETER  bad handle (also once FMClose has begun to retire it);
 *                               nothing is registered. */
SELVOR_API uint32_t FMRegisterEvent(FmHandle h, void *event);

/* Frees the record handed out by the previous call, then hands out the oldest queued record
 * in *record (NULL when none is queued), removing it from the queue. The record, and for kind
 * FmNotifyRdsGroups its group array, stays valid until the next FMGetNotification call on
 * the session (by any thread or client) or FMClose; the client never frees it. Records
 * nobody fetches leave the queue when a frequency change drops them or a newer RDS batch
 * finds them older than 120000 ms.
 * Any thread, also while the stack delivers and while FMClose runs on another thread: it then
 * either completes before the session goes or gives FM_ERROR_INVALID_PARAMETER. Does not
 * wait for a record; it waits only, briefly, for a record being made on the stack's thread.
 * On RdsInit's handle the records are tavrin's pump's: a client that fetches them takes them
 * from the decoder.
 * Results:
 *   FM_ERROR_SUCCESS            *record holds the oldest record or NULL;
 *   FM_ERROR_INVALID_PARAMETER  bad handle or record NULL; *record is not written;
 *   FM_ERROR_GEN_FAILURE        an unexpected failure; nothing was handed out or freed. */
SELVOR_API uint32_t FMGetNotification(FmHandle h, FmNotification **record);

#ifdef __cplusplus
}
#endif

#endif /* SELVOR_H */
