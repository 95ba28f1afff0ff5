/*
 * selvor.h - FM radio control library.
 *
 * selvor drives the handset's vendor FM stack (FMS_API, loaded when a session opens) behind
 * a handle-based interface: open the one FM session of the process, power the receiver,
 * seek, set and read numbered properties, and fetch notifications: frequency changes and
 * batches of RDS groups.
 *
 * Results: every export but FMOpen returns an error number, FM_ERROR_SUCCESS (0) on
 * success. FMOpen returns a handle, or NULL with the calling thread's last-error value set
 * (read it with PlatformGetLastError, fm_platform.h).
 *
 * Handles: FMOpen creates the session; FMClose destroys it. A handle is valid only while it
 * is the open session's: NULL or the handle of a closed session gives FM_ERROR_INVALID_PARAMETER.
 *
 * Threads: call the exports from one thread at a time (FMGetNotification and
 * FMSetDebugFunction may be called from any thread at any time, FMGetNotification also while
 * FMClose runs on another). The stack reports on a thread of its own; the debug function may
 * be called on that thread.
 */
#ifndef SELVOR_H
#define SELVOR_H

#include <stdint.h>

#if defined(_WIN32)
#define SELVOR_API __declspec(dllexport)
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

/* Error numbers. */
#define FM_ERROR_SUCCESS 0u
#define FM_ERROR_NOT_ENOUGH_MEMORY 8u  /* the session could not be allocated */
#define FM_ERROR_DEVICE_NOT_FOUND 20u  /* a stack entry is missing */
#define FM_ERROR_NOT_READY 21u         /* stack init/create failed; receiver not powered on */
#define FM_ERROR_GEN_FAILURE 31u       /* the stack refused a query or did not report in time */
#define FM_ERROR_NOT_SUPPORTED 50u     /* unknown property or seek type */
#define FM_ERROR_INVALID_PARAMETER 87u /* bad handle or argument; a setter the stack refused */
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
    FM_PROP_MUTE = 7,         /* 0 sound on, other values muted (powered) */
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

/* Number of FM receivers: always 1 (device index 0). Any thread. */
SELVOR_API uint32_t FMGetNumDevs(void);

/* Fills *info for device 0. info->size must be 56. Returns 0, or 87 (index not 0, info NULL,
 * size not 56; the record is then unchanged). No session needed. */
SELVOR_API uint32_t FMGetDevInfo(uint32_t deviceIndex, FmDeviceInfo *info);

/* Registers the function that receives debug text (zero-terminated UTF-16, valid during the
 * call only); NULL switches debug output off. Any time, any thread. The function may be
 * called on the stack's thread. */
SELVOR_API void FMSetDebugFunction(FmDebugFunction function);

/* Opens the FM session: loads FMS_API, resolves its entries, initialises and creates the
 * stack session. Returns the handle, or NULL with the last-error value 87 (index not 0), 548
 * (a session is open), 110 (FMS_API not found), 8 (the session could not be allocated), 20
 * (an entry is missing) or 21 (the stack failed to initialise or create). The new session sees the
 * receiver as off, whatever an earlier session left: FMSeek and the powered properties return 21
 * until FMPowerOn. */
SELVOR_API FmHandle FMOpen(uint32_t deviceIndex);

/* Powers the receiver on (on != 0, with band 0, 1 or 2) or off. Waits for the stack's report
 * of the power change for at most 5000 ms; reports of other commands do not end the wait.
 * Returns 0; 87 bad handle; 110 the stack reported that power-on failed; 31 no report in
 * time. */
SELVOR_API uint32_t FMPowerOn(FmHandle h, uint32_t on, uint32_t band);

/* Starts a seek (FM_SEEK_UP, FM_SEEK_DOWN) or stops one (FM_SEEK_STOP); the outcome arrives
 * later as a frequency notification. Returns 0 once the stack accepted the request; 87 bad
 * handle; 21 not powered on; 50 other seek types; 31 the stack refused the seek (no
 * notification follows). Does not wait. */
SELVOR_API uint32_t FMSeek(FmHandle h, uint32_t seekType);

/* Closes the session: RDS off, mute, receiver off, stack destroyed; every notification
 * record is freed. Powers the receiver on first when it is off (waits up to 5000 ms). Before
 * the session goes, waits for FMGetNotification calls under way on other threads; later ones
 * return 87. Returns 0, or 87 bad handle. */
SELVOR_API uint32_t FMClose(FmHandle h);

/* Sets a property (FmProperty) and hands it to the stack; does not wait for a report. Returns
 * 0 once the stack accepted it; 87 bad handle, read-only property or refused by the stack (the
 * band too); 21 not powered on; 50 unknown property. A refused setting leaves what FMGetProp
 * reports as it was. The volume (10) is never refused. */
SELVOR_API uint32_t FMSetProp(FmHandle h, uint32_t property, uint32_t value);

/* Reads a property into *value. Properties 3, 5, 6, 7, 8 and 9 ask the stack and wait, at
 * most 5000 ms, for its report of that query; reports of other commands do not end the wait.
 * Returns 0 with a value the stack reported for the query in this call (property 7: the mute
 * state, 0 or 1, that the reported code stands for; property 8: whatever the report's
 * status); 87 bad handle, value NULL or the signal-strength query refused; 21 not powered on;
 * 31 a query refused, reported with a status other than "successed" (3, 5, 6, 7, 9) or not
 * reported in time, or the status record refused (1, 12); 50 unknown property. On any result
 * but 0, *value is not written. */
SELVOR_API uint32_t FMGetProp(FmHandle h, uint32_t property, uint32_t *value);

/* Registers a window (fm_platform.h) to which message is posted for every new notification,
 * with the handle as wParam and the record's address as lParam; window NULL stops it. The
 * window stays the client's. Returns 0, or 87 bad handle.
 * The record at lParam may be read (never written or freed) when the message arrives, on any
 * thread: it stays valid while it is queued or handed out, and 120000 ms beyond the moment it
 * leaves (dropped by a frequency change or by the age-out, or freed by the FMGetNotification
 * after the one that handed it out, whichever client made them), so for at least 120000 ms
 * after the post. FMClose frees it. FMGetNotification still hands out every record, with
 * its own lifetime rule. */
SELVOR_API uint32_t FMRegisterNotification(FmHandle h, void *window, uint32_t message);

/* Registers an event (fm_platform.h) that is set for every new notification; NULL stops it.
 * The event stays the client's. Returns 0, or 87 bad handle. */
SELVOR_API uint32_t FMRegisterEvent(FmHandle h, void *event);

/* Frees the record handed out by the previous call, then hands out the oldest queued record
 * in *record (NULL when none is queued). The record stays valid until the next call (by any
 * client) or FMClose. Any thread; waits only for the producer of a record being made. Racing
 * FMClose on another thread, it either completes before the session goes or returns 87.
 * Returns 0, or 87 (bad handle or record NULL; *record is then not written). */
SELVOR_API uint32_t FMGetNotification(FmHandle h, FmNotification **record);

#ifdef __cplusplus
}
#endif

#endif /* SELVOR_H */
