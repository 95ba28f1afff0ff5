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
 * numbers below.
 *
 * Debug output: tavrin writes a line per decoded group ("GroupType=%d%s\r\n") and one per
 * clock time to the platform's debugger output (PlatformAttachDebugger, fm_platform.h),
 * on the pump thread.
 *
 * Strings are UTF-16 code units; each RDS character is its byte value widened to 16 bits.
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
 * RdsCbPsName: a PS cycle (segment 0 to the next segment 0) brought all four segments, in
 * any order and with clean characters, on the current frequency, and its eight characters
 * repeat those of the previous such cycle (a corrupted block that passed the receiver's
 * checks, or a name changed in mid-cycle, makes one whole cycle that the next does not
 * repeat); RdsGetPSname reads those eight characters. A name that changes at every cycle
 * (a scrolling PS) is announced one cycle late: a whole cycle between two other whole
 * cycles, all three different, when it has no segment in common with one of them. Outside
 * callbacks the name grows as segments arrive: it ends after the latest segment (two
 * characters at segment 0, eight once segments 0 to 3 arrived in order).
 *
 * RdsCbRadioText: the radiotext is complete and about to be cleared (at every second start
 * of its cycle, or when the text A/B flag changes); RdsGetTxt reads the whole text: every
 * segment from 0 up to the one holding the end mark 0x0D, or without one, up to the highest
 * segment the station used for the text since its last A/B change. Segments of the two
 * cycles before a clearing complete each other; a repeated segment 0 starts no cycle. A text
 * with a gap is cleared without this code, and an empty text is never announced. Outside
 * callbacks the text ends after the latest segment, and reads empty after a clearing until
 * segment 0 arrives.
 *
 * A frequency change keeps every decoded value readable until the new station's first group
 * arrives; that group clears them all (PS, radiotext, PI, PTY, traffic flags, M/S, DI, clock
 * time and date), so that no value ever mixes two stations and nothing of the old station is
 * announced on the new frequency.
 *
 * Only blocks received without error are decoded: block A gives the PI, block B the group
 * type and its fields, blocks C and D the characters and the clock time. A group whose
 * block B is errored changes nothing, and a segment with an errored character block does not
 * count toward a whole name or text. */
#define RdsCbPsName 2         /* a whole, repeated PS cycle; the PS reads it */
#define RdsCbRadioText 3      /* a whole radiotext; the text reads it, then is cleared */
#define RdsCbClockTime 4      /* clock time and date were decoded and stored */
#define RdsCbFrequencyBase 10 /* 10 + reason: the frequency changed (selvor.h reasons) */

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

/* Copies the programme service name with its terminator into name (RDS_PS_UNITS); nothing
 * after the terminator is written. Returns 0, or -1 when name is NULL (nothing is written). */
TAVRIN_API int32_t RdsGetPSname(RdsChar *name);

/* Copies the radiotext with its terminator into text (RDS_TEXT_UNITS); nothing after the
 * terminator is written. Returns 0, or -1 when text is NULL (nothing is written). */
TAVRIN_API int32_t RdsGetTxt(RdsChar *text);

/* For the integer getters below, a NULL output is skipped and the others are still written,
 * so a caller may ask for only what it needs; they return 0 all the same. The values start
 * at 0; a new station's first group sets them back to 0 before it is decoded. */

/* Programme identification: country (0..15), area (0..15), reference (0..255), traffic flags
 * (TP x 2 + TA), programme type (0..31), music/speech (1 music). Returns 0. */
TAVRIN_API int32_t RdsGetPI(int32_t *country, int32_t *area, int32_t *reference,
                            int32_t *trafficFlags, int32_t *programType, int32_t *musicSpeech);

/* Decoder information flags d0..d3 (each 0 or 1) of the last PS cycle. Returns 0. */
TAVRIN_API int32_t RdsGetDI(int32_t *d0, int32_t *d1, int32_t *d2, int32_t *d3);

/* Whether groups 8A, 14A and 4A arrived since the last frequency change (0 or 1); a 4A counts
 * once its clock time was decoded (blocks B to D clean), so that RdsGetDate then reads it.
 * Returns 0. */
TAVRIN_API int32_t RdsGetGroupInfo(int32_t *seen8A, int32_t *seen14A, int32_t *seen4A);

/* Local clock time and date of the last clock-time group: offset in signed half hours, hour,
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
