/*
 * fm_platform.h - the few platform objects that a client of selvor and tavrin creates itself.
 *
 * On the handset these are operating-system objects; here the platform library provides
 * them. A client makes an event or a window, registers it with FMRegisterEvent or
 * FMRegisterNotification, waits on it, and reads FMOpen's failure reason with
 * PlatformGetLastError.
 *
 * Threads: every function may be called from any thread. Handles are owned by whoever
 * created them and stay valid until closed; closing a handle that another thread is waiting
 * on is not allowed.
 */
#ifndef FM_PLATFORM_H
#define FM_PLATFORM_H

#include <stdint.h>

#if defined(_WIN32)
#define PLATFORM_API __declspec(dllexport)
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
#define PLATFORM_WAIT_OBJECT_0 0u
#define PLATFORM_WAIT_TIMEOUT 258u
#define PLATFORM_WAIT_FAILED 0xFFFFFFFFu
#define PLATFORM_INFINITE 0xFFFFFFFFu

/* The message number of a timer message. */
#define PLATFORM_WM_TIMER 0x0113u

/* Creates an unnamed auto-reset event, not signalled. NULL when it cannot be made. */
PLATFORM_API void *PlatformCreateEvent(void);
/* Signals the event: one waiter (or the next wait) consumes the signal. */
PLATFORM_API void PlatformSetEvent(void *event);
/* Waits at most timeoutMs (PLATFORM_INFINITE: no limit). Returns PLATFORM_WAIT_OBJECT_0 when
 * the event was signalled (and consumes the signal), PLATFORM_WAIT_TIMEOUT or
 * PLATFORM_WAIT_FAILED. */
PLATFORM_API uint32_t PlatformWaitEvent(void *event, uint32_t timeoutMs);
/* A file descriptor that polls readable while the event is signalled, for a client's own
 * event loop; read it (8 bytes) to consume the signal. Owned by the event. */
PLATFORM_API int PlatformEventFd(void *event);
PLATFORM_API void PlatformCloseEvent(void *event);

/* A posted window message. */
typedef struct PlatformMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
} PlatformMessage;

/* Creates a window: a message queue that selvor can post to. NULL when it cannot be made. */
PLATFORM_API void *PlatformCreateWindow(void);
/* Takes the oldest message, waiting at most timeoutMs. Returns 1 with *out filled, 0 when
 * none arrived in time. */
PLATFORM_API int PlatformGetMessage(void *window, PlatformMessage *out, uint32_t timeoutMs);
/* Number of messages waiting in the window's queue. */
PLATFORM_API uint32_t PlatformPendingMessages(void *window);
PLATFORM_API void PlatformDestroyWindow(void *window);

/* The calling thread's last-error value (FMOpen's failure reason). */
PLATFORM_API uint32_t PlatformGetLastError(void);
PLATFORM_API void PlatformSetLastError(uint32_t error);

/* Debugger output: silent until a sink is attached. The sink runs on the thread that writes
 * the text and must not write debugger output itself. NULL detaches. */
typedef void (*PlatformDebugSink)(const PlatformChar *text, void *context);
PLATFORM_API void PlatformAttachDebugger(PlatformDebugSink sink, void *context);

#ifdef __cplusplus
}
#endif

#endif /* FM_PLATFORM_H */
