/*
 * fm_platform.h - the few platform objects that a client of selvor and tavrin creates itself.
 *
 * On the handset these are operating-system objects; on Linux the platform library provides
 * them. On Windows they are the system's own: an event is an event HANDLE (wait on it with
 * WaitForSingleObject as well) and a window a message-only HWND. A client makes an event or a
 * window, registers it with FMRegisterEvent or FMRegisterNotification (selvor.h), waits on it,
 * and reads the failure reason of FMOpen or RdsInit with PlatformGetLastError. Everything
 * declared here is the library's interface; its one other export, PlatformInternal, serves
 * selvor, tavrin and their tests and is not for clients.
 *
 * Order of calls: PlatformCreateEvent / PlatformCreateWindow -> register with the session ->
 * PlatformWaitEvent / PlatformGetMessage, then FMGetNotification -> unregister (or close the
 * session) -> PlatformCloseEvent / PlatformDestroyWindow.
 *
 * Threads: every function may be called from any thread. Handles are owned by whoever
 * created them and stay valid until closed; closing a handle that another thread is waiting
 * on, or that is still registered with a session, is not allowed. Only PlatformWaitEvent and
 * PlatformGetMessage wait, for at most the time they are given (and PlatformAttachDebugger,
 * for a sink call under way to return).
 */
#ifndef FM_PLATFORM_H
#define FM_PLATFORM_H

#include <stdint.h>

/* Exported while the library itself is built (PLATFORM_BUILD, set by its build), imported by
 * everyone else; ELF marks both sides default so that a hidden-by-default client still binds. */
#if defined(_WIN32)
#if defined(PLATFORM_BUILD)
#define PLATFORM_API __declspec(dllexport)
#else
#define PLATFORM_API __declspec(dllimport)
#endif
#else
#define PLATFORM_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#include <cstddef>
typedef char16_t PlatformChar;
extern "C" {
#else
typedef uint16_t PlatformChar;
#endif

/* Wait results, as the handset reports them. */
#define PLATFORM_WAIT_OBJECT_0 0u        /* the event was signalled */
#define PLATFORM_WAIT_TIMEOUT 258u       /* the time ran out first */
#define PLATFORM_WAIT_FAILED 0xFFFFFFFFu /* no event, or the wait itself failed */
#define PLATFORM_INFINITE 0xFFFFFFFFu    /* a time limit meaning no limit */

/* The message number of a timer message. Timer messages belong to a thread, not to a window:
 * each carries a procedure that dispatching the message calls on that thread. selvor's
 * polling waits (FMPowerOn powering off, FMGetProp's queries, selvor.h) dispatch the calling
 * thread's pending timer messages while they wait, one per 5 ms step. */
#define PLATFORM_WM_TIMER 0x0113u

/* Creates an unnamed auto-reset event, not signalled. Returns the event, owned by the caller
 * until PlatformCloseEvent, or NULL when it cannot be made. */
PLATFORM_API void *PlatformCreateEvent(void);

/* Signals the event: one waiter (or the next wait) consumes the signal. Signals that come
 * before a wait consumes them count once. NULL is ignored. Does not wait. */
PLATFORM_API void PlatformSetEvent(void *event);

/* Waits at most timeoutMs (PLATFORM_INFINITE: no limit) for the event. Returns
 * PLATFORM_WAIT_OBJECT_0 when the event was signalled (and consumes the signal),
 * PLATFORM_WAIT_TIMEOUT when the time ran out first, PLATFORM_WAIT_FAILED for a NULL event or
 * a failed wait. */
PLATFORM_API uint32_t PlatformWaitEvent(void *event, uint32_t timeoutMs);

/* A file descriptor that polls readable while the event is signalled, for a client's own
 * event loop; read it (8 bytes) to consume the signal. Owned by the event and closed with it:
 * never close it yourself. -1 for a NULL event, and always -1 on Windows, where the event
 * handle itself is the waitable object. */
PLATFORM_API int PlatformEventFd(void *event);

/* Destroys the event and closes its descriptor. NULL is ignored. Not while another thread
 * waits on it, nor while it is registered with a session (FMRegisterEvent(h, NULL) or FMClose
 * first); the handle is invalid afterwards. */
PLATFORM_API void PlatformCloseEvent(void *event);

/* A posted window message. selvor's notification messages carry the session handle in wParam
 * and the record's address in lParam (FMRegisterNotification, selvor.h). */
typedef struct PlatformMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
} PlatformMessage;

/* Creates a window: a message queue that selvor can post to. Returns the window, owned by the
 * caller until PlatformDestroyWindow, or NULL when it cannot be made. On Windows the window
 * belongs to the calling thread, as every window does there: only that thread reads its
 * messages (PlatformGetMessage, PlatformPendingMessages, or its own message loop) and
 * destroys it. */
PLATFORM_API void *PlatformCreateWindow(void);

/* Takes the oldest message, waiting at most timeoutMs (PLATFORM_INFINITE: no limit). Returns 1
 * with *out filled, 0 when none arrived in time; 0 at once for a NULL window or out. */
PLATFORM_API int PlatformGetMessage(void *window, PlatformMessage *out, uint32_t timeoutMs);

/* Number of messages waiting in the window's queue; 0 for a NULL window. Does not wait. */
PLATFORM_API uint32_t PlatformPendingMessages(void *window);

/* Destroys the window; the messages still queued are dropped (the records they name stay
 * selvor's, which frees them). NULL is ignored. Not while another thread is in
 * PlatformGetMessage on it, nor while it is registered with a session
 * (FMRegisterNotification(h, NULL, 0) or FMClose first); the handle is invalid afterwards. */
PLATFORM_API void PlatformDestroyWindow(void *window);

/* The calling thread's last-error value: 0 until something sets it. FMOpen and RdsInit set it
 * when they fail and leave it as it was when they succeed; the numbers are selvor's
 * FM_ERROR_... (selvor.h) and tavrin's RDS_ERROR_... (tavrin.h). */
PLATFORM_API uint32_t PlatformGetLastError(void);

/* Sets the calling thread's last-error value; other threads keep theirs. A client may set 0
 * before a call to see whether that call set it. On Windows it is set as the thread's Win32
 * last-error value too, so GetLastError right after a failed FMOpen or RdsInit shows it. */
PLATFORM_API void PlatformSetLastError(uint32_t error);

/* Debugger output: silent until a sink is attached; tavrin writes its debug lines there.
 * PlatformAttachDebugger replaces any earlier sink; NULL detaches. The sink gets each
 * zero-terminated UTF-16 line, valid during the call only, and the context given here. It runs
 * on the thread that writes the text, one line at a time, under the platform's lock: it must
 * not write debugger output or call PlatformAttachDebugger itself. PlatformAttachDebugger waits
 * for a sink call under way; once it has returned, the earlier sink is not called again. */
typedef void (*PlatformDebugSink)(const PlatformChar *text, void *context);
PLATFORM_API void PlatformAttachDebugger(PlatformDebugSink sink, void *context);

#ifdef __cplusplus
}
#endif

#endif /* FM_PLATFORM_H */
