/*
 * tavrin.h - RDS decoder library.
 *
 * tavrin opens the FM session of selvor for its client (RdsInit), fetches the session's
 * notifications on a thread of its own (the pump), decodes the RDS groups and offers the
 * station's data through the getters below and a client callback. Everything declared here
 * is the library's interface; tavrin exports nothing else.
 *
 * Order of calls:
 *     RdsRegisterCallback (optional, any time)
 *     RdsInit -> FMPowerOn and FMSetProp / FMSeek on its handle (selvor.h)
 *       -> the getters, at any time or from the callback -> RdsExit.
 * The pump owns the session's notifications: it registers its wake event with
 * FMRegisterEvent and fetches with FMGetNotification. A client that replaces that event or
 * fetches records itself takes them from the decoder; one that calls FMClose on the handle
 * stops the decoding (RdsExit still returns 0 then). Registering a window with
 * FMRegisterNotification in addition is fine.
 *
 * Threads: every export may be called from any thread at any time, also before RdsInit and
 * after RdsExit. The client callback runs on the pump thread (except for RdsTestCallback,
 * whose callback runs on the caller's thread); it may call the getters, RdsRegisterCallback,
 * RdsInit and RdsExit (see there). Each getter returns a consistent view: the state between
 * two decoded groups, or the state that a running callback is being told about. The getters
 * take no lock and do not block; one may retry briefly while the pump writes a group.
 * Only RdsInit and RdsExit wait (RdsExit for a running callback).
 *
 * Results: the exports return 0, -1 or a value, as each comment says. RdsInit returns the
 * session handle, or NULL with the calling thread's last-error value set (read it with
 * PlatformGetLastError, fm_platform.h): selvor's FM_ERROR_... numbers or the two RDS_ERROR_...
 * numbers below. No exception leaves an export: an unexpected failure inside the library
 * gives -1 (0 from RdsGetFrequency and RdsDebug, FM_ERROR_GEN_FAILURE from RdsInit).
 *
 * Debug output: tavrin writes a line per decoded group ("GroupType=%d%s\r\n") and one per
 * clock time to the platform's debugger output (PlatformAttachDebugger, fm_platform.h),
 * on the pump thread.
 *
 * Strings are UTF-16 code units; each RDS character is its byte value widened to 16 bits
 * (tavrin_extended.h gives the same texts through the RDS character table).
 * They are copied into the caller's buffers: tavrin hands out no memory of its own.
 */
#ifndef TAVRIN_H
#define TAVRIN_H

#include <stdint.h>

/* Exported while the library itself is built (TAVRIN_BUILD, set by its build), imported by
 * everyone else; ELF marks both sides default so that a hidden-by-default client still binds. */
#if defined(_WIN32)
#if defined(TAVRIN_BUILD)
#define TAVRIN_API __declspec(dllexport)
#else
#define TAVRIN_API __declspec(dllimport)
#endif
#else
#define TAVRIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
typedef char16_t RdsChar;
extern "C" {
#else
typedef uint16_t RdsChar;
#endif

/* Callback codes. The callback may read the getters; what they show during the call:
 *
 * tavrin decodes every group once, into one state that this handset view and the full view
 * (tavrin_extended.h, whose top comment gives the rules) both read: the getters here show
 * only confirmed values, the same ones as the full view, each RDS character as its byte.
 *
 * RdsCbPsName: a programme service name is newly confirmed (its segments repeated on air,
 * or the station was heard before and its name is remembered); RdsGetPSname reads it, during
 * the callback and after, until another is confirmed. A station that keeps its name
 * announces it once.
 *
 * RdsCbRadioText: a radiotext is newly complete: every position up to its end mark 0x0D, or
 * all 64 (32 from 2B), or the same shorter text in two cycles alike; under an unchanged A/B
 * flag, every segment it changes arrived the same twice. RdsGetTxt reads it, during the
 * callback and after, until the next complete text. A text cut short by an A/B change is
 * never announced.
 *
 * RdsCbClockTime: a plausible clock time (hour 0..23, minute 0..59, offset within 15.5 hours,
 * a date from 1900-03-01 to 2100-02-28) was decoded; RdsGetDate reads its local date.
 *
 * A frequency change keeps every decoded value readable until the new station's first group
 * arrives; that group clears them all (PS, radiotext, PI, PTY, traffic flags, M/S, DI, clock
 * time and date), so that no value ever mixes two stations and nothing of the old station is
 * announced on the new frequency.
 *
 * Only blocks received without error are decoded, and nothing from a group whose PI is not
 * the station's (tavrin_extended.h). PI, PTY, TP, TA, M/S and each DI bit change only when
 * two groups agree; version B groups (0B, 2B) count like version A ones. */
#define RdsCbPsName 2         /* a newly confirmed PS; the PS reads it */
#define RdsCbRadioText 3      /* a new complete radiotext; the text reads it */
#define RdsCbClockTime 4      /* a plausible clock time and date were decoded and stored */
#define RdsCbFrequencyBase 10 /* 10 + reason: the frequency changed (selvor.h reasons) */
/* Code 13 (10 + FM_REASON_SEEK_FAILED): a seek ended in failure, on the receiver's frequency. */

/* Buffer sizes, in 16-bit units, including the terminator. */
#define RDS_PS_UNITS 9
#define RDS_TEXT_UNITS 65

/* Last-error values of a failed RdsInit (read with PlatformGetLastError, fm_platform.h),
 * beside FMOpen's own (selvor.h), with the handset's numbers: the wake event could not be
 * made (ERROR_NO_SYSTEM_RESOURCES); the pump thread could not start (ERROR_MAX_THRDS_REACHED). */
#define RDS_ERROR_NO_WAKE_EVENT 1450u
#define RDS_ERROR_NO_PUMP_THREAD 164u

/* The client callback: code is one of the RdsCb... codes above. An exception thrown by a
 * C++ callback is caught and dropped; the decoder carries on. */
typedef void (*RdsCallback)(int32_t code);

/* Opens the FM session of selvor (FMOpen(0)), creates the pump's wake event, registers it
 * (FMRegisterEvent) and starts the pump. Waits for nothing of its own beyond FMOpen (which
 * runs the stack's initialisation on the calling thread); called while RdsExit runs on
 * another thread, it waits until that has finished.
 * Returns the session handle for selvor's control exports; it stays valid until RdsExit. On
 * failure it returns NULL with the calling thread's last-error value set, and leaves nothing
 * open (a later RdsExit returns -1):
 *   - FMOpen's value when the session could not be opened (selvor.h):
 *     FM_ERROR_ALREADY_ATTACHED (a session is open already, for example the client's own
 *     FMOpen), FM_ERROR_OPEN_FAILED, FM_ERROR_NOT_ENOUGH_MEMORY, FM_ERROR_DEVICE_NOT_FOUND,
 *     FM_ERROR_NOT_READY or FM_ERROR_GEN_FAILURE;
 *   - RDS_ERROR_NO_WAKE_EVENT when the wake event could not be made (the session is closed
 *     again);
 *   - RDS_ERROR_NO_PUMP_THREAD when the pump thread could not be started (the session is
 *     closed and the event destroyed again);
 *   - FM_ERROR_ALREADY_ATTACHED when called from inside the callback while the library is
 *     closing (RdsExit was called there, or runs on another thread);
 *   - FM_ERROR_GEN_FAILURE for any other failure of the system.
 * While open, a further call (from the callback too) returns the open handle and starts
 * nothing. On success the last-error value is left as it was. Any thread. */
TAVRIN_API void *RdsInit(void);

/* Forgets the callback, stops the pump and closes the session (FMClose, with its waits,
 * selvor.h), then destroys the wake event. From any thread but the pump, it waits for a
 * running callback to return and for the pump to end: a callback must not wait for a thread
 * that is in RdsExit. From inside the callback it returns at once; the pump closes the
 * session once the callback has returned, and the next RdsInit or RdsExit waits for that.
 * The decoded values stay readable after the close.
 * Returns 0, or -1 when the library was not open, or was already closing (the callback is
 * forgotten all the same). */
TAVRIN_API int32_t RdsExit(void);

/* Copies the confirmed programme service name with its terminator into name (RDS_PS_UNITS);
 * empty before the station's first. A byte 0x00 in the name ends the copy there; nothing after
 * the terminator is written. Returns 0, or -1 when name is NULL (nothing is written). */
TAVRIN_API int32_t RdsGetPSname(RdsChar *name);

/* Copies the last complete radiotext (without its end mark) with its terminator into text
 * (RDS_TEXT_UNITS); empty before the station's first. Nothing after the terminator is
 * written. Returns 0, or -1 when text is NULL (nothing is written). */
TAVRIN_API int32_t RdsGetTxt(RdsChar *text);

/* For the integer getters below, a NULL output is skipped and the others are still written,
 * so a caller may ask for only what it needs; they return 0 all the same. The values start
 * at 0; a new station's first group sets them back to 0 before it is decoded. */

/* Programme identification: country (0..15), area (0..15), reference (0..255), traffic flags
 * (TP x 2 + TA), programme type (0..31), music/speech (1 music), each as confirmed (0 before).
 * Returns 0. */
TAVRIN_API int32_t RdsGetPI(int32_t *country, int32_t *area, int32_t *reference,
                            int32_t *trafficFlags, int32_t *programType, int32_t *musicSpeech);

/* Decoder information flags d0..d3 (each 0 or 1), once all four are confirmed (0 before).
 * Returns 0. */
TAVRIN_API int32_t RdsGetDI(int32_t *d0, int32_t *d1, int32_t *d2, int32_t *d3);

/* Whether groups 8A, 14A and 4A arrived since the last frequency change (0 or 1); a 4A counts
 * once its clock time was decoded (blocks B to D clean), so that RdsGetDate then reads it.
 * Returns 0. */
TAVRIN_API int32_t RdsGetGroupInfo(int32_t *seen8A, int32_t *seen14A, int32_t *seen4A);

/* Local clock time and date of the last plausible clock-time group: offset in signed half
 * hours, hour,
 * minute, year, month, day, weekday (1 Monday .. 7 Sunday), ISO week number and week year.
 * Returns 0. */
TAVRIN_API int32_t RdsGetDate(int32_t *localOffset, int32_t *hour, int32_t *minute, int32_t *year,
                              int32_t *month, int32_t *day, int32_t *weekday, int32_t *weekNumber,
                              int32_t *weekYear);

/* The frequency (kHz) of the last frequency notification; 0 before the first. */
TAVRIN_API int32_t RdsGetFrequency(void);

/* Registers the client callback, replacing any earlier one; NULL stops callbacks. A callback
 * already running finishes; the next code goes to the new one. Returns 0. */
TAVRIN_API int32_t RdsRegisterCallback(RdsCallback callback);

/* The kind of the last notification the pump fetched (FmNotifyFrequency 0, FmNotifyRdsGroups
 * 1, selvor.h); 0 before the first. */
TAVRIN_API int32_t RdsDebug(void);

/* Calls the callback with code on the calling thread and returns when it has. Returns 0, or
 * -1 when none is registered. */
TAVRIN_API int32_t RdsTestCallback(int32_t code);

#ifdef __cplusplus
}
#endif

#endif /* TAVRIN_H */
