/*
 * tavrin.h - RDS decoder library.
 *
 * tavrin opens the FM session of selvor for its client (RdsInit), fetches the session's
 * notifications on a thread of its own (the pump), decodes the RDS groups and offers the
 * station's data through the getters below and a client callback.
 *
 * Threads: every export may be called from any thread at any time, also before RdsInit and
 * after RdsExit. The client callback runs on the pump thread (except for RdsTestCallback,
 * whose callback runs on the caller's thread); it may call the getters. Each getter returns
 * a consistent view: the state between two decoded groups, or the state that a running
 * callback is being told about.
 *
 * Strings are UTF-16 code units; each RDS character is its byte value widened to 16 bits.
 */
#ifndef TAVRIN_H
#define TAVRIN_H

#include <stdint.h>

#if defined(_WIN32)
#define TAVRIN_API __declspec(dllexport)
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

typedef void (*RdsCallback)(int32_t code);

/* Opens the FM session of selvor (device 0), creates the pump's wake event and starts the
 * pump. Returns the session handle for selvor's control exports, or NULL with the calling
 * thread's last-error value set; RdsInit then leaves nothing open (a later RdsExit returns
 * -1):
 *   - FMOpen's value (FM_ERROR_OPEN_FAILED, FM_ERROR_NOT_READY, FM_ERROR_DEVICE_NOT_FOUND,
 *     FM_ERROR_ALREADY_ATTACHED, ... of selvor.h) when the session could not be opened;
 *   - RDS_ERROR_NO_WAKE_EVENT when the wake event could not be made (the session is closed
 *     again);
 *   - RDS_ERROR_NO_PUMP_THREAD when the pump thread could not be started (the session is
 *     closed and the event destroyed again);
 *   - FM_ERROR_ALREADY_ATTACHED when called from inside the callback while RdsExit is closing
 *     the library;
 *   - FM_ERROR_GEN_FAILURE for any other failure of the system.
 * While open, a second call returns the open handle and starts nothing. Any thread. */
TAVRIN_API void *RdsInit(void);

/* Forgets the callback, stops the pump (waiting for a running callback to finish) and closes
 * the session. Returns 0, or -1 when the library was not open (the callback is forgotten all
 * the same). */
TAVRIN_API int32_t RdsExit(void);

/* Copies the programme service name with its terminator into name (RDS_PS_UNITS); nothing
 * after the terminator is written. Returns 0, or -1 when name is NULL (nothing is written). */
TAVRIN_API int32_t RdsGetPSname(RdsChar *name);

/* Copies the radiotext with its terminator into text (RDS_TEXT_UNITS); nothing after the
 * terminator is written. Returns 0, or -1 when text is NULL (nothing is written). */
TAVRIN_API int32_t RdsGetTxt(RdsChar *text);

/* For the integer getters below, a NULL output is skipped and the others are still written,
 * so a caller may ask for only what it needs; they return 0 all the same. */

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

/* Registers the client callback, replacing any earlier one; NULL stops callbacks. Returns 0. */
TAVRIN_API int32_t RdsRegisterCallback(RdsCallback callback);

/* The kind of the last notification the pump fetched (0 frequency, 1 RDS groups). */
TAVRIN_API int32_t RdsDebug(void);

/* Calls the callback with code on the calling thread. Returns 0, or -1 when none is
 * registered. */
TAVRIN_API int32_t RdsTestCallback(int32_t code);

#ifdef __cplusplus
}
#endif

#endif /* TAVRIN_H */
