/*
 * platform_internal.h - the platform library's one entry for the project's own libraries and
 * their tests; not installed, not for clients.
 *
 * The platform's state (last-error values, window and timer queues, registry, volume word,
 * module overrides, debugger sink) is one per process, so selvor, tavrin and the tests all
 * reach it in the one shared library. Exporting a single C function that hands out a table
 * keeps the library's export list to C names and its C++ internals private; platform.hpp and
 * the test hooks wrap the table for C++ callers.
 *
 * Threads: every function of the table may be called from any thread unless its comment says
 * otherwise. Text is zero-terminated UTF-16. The table and everything it points to stay valid
 * for as long as the library is loaded.
 */
#ifndef PLATFORM_INTERNAL_H
#define PLATFORM_INTERNAL_H

#include <fm_platform.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The table's layout; a caller built against another layout gets NULL. */
#define PLATFORM_INTERNAL_VERSION 2u

/* One timer message of a thread (PLATFORM_WM_TIMER): dispatching calls proc(context). */
typedef struct PlatformThreadMessage {
    uint32_t message;
    void (*proc)(void *context);
    void *context;
} PlatformThreadMessage;

typedef struct PlatformInternalApi {
    /* --- for selvor and tavrin ------------------------------------------------------------ */
    /* Auto-reset events: NULL when none can be made; 1 on success, 0 for a NULL event. */
    void *(*createEvent)(void);
    int (*setEvent)(void *event);
    int (*resetEvent)(void *event);
    /* PLATFORM_WAIT_OBJECT_0, PLATFORM_WAIT_TIMEOUT or PLATFORM_WAIT_FAILED. */
    uint32_t (*waitEvent)(void *event, uint32_t timeoutMs);
    void (*closeEvent)(void *event);

    /* Milliseconds since an arbitrary start, wrapping modulo 2^32; sleeping waits ms. */
    uint32_t (*tickCount)(void);
    void (*sleepMs)(uint32_t ms);

    /* The calling thread's last-error value. */
    uint32_t (*lastError)(void);
    void (*setLastError)(uint32_t error);

    /* Libraries by their handset file name ("NAME.dll"); NULL when not found. */
    void *(*loadLibrary)(const PlatformChar *fileName);
    void *(*findSymbol)(void *module, const PlatformChar *name);
    void (*freeLibrary)(void *module);

    /* Posts to a window (fm_platform.h); 0 for a NULL window. */
    int (*postMessage)(void *window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    /* Timer messages: the calling thread's id, posting to a thread (0 when that thread has
     * ended), taking the calling thread's first pending timer message (0 when none). */
    uint32_t (*currentThreadId)(void);
    int (*postTimerMessage)(uint32_t thread, void (*proc)(void *context), void *context);
    int (*peekRemoveTimerMessage)(PlatformThreadMessage *out);
    void (*translateMessage)(const PlatformThreadMessage *message);
    void (*dispatchMessage)(const PlatformThreadMessage *message);

    /* Writes a DWORD into an existing key of the current user's root; 0 when the key does not
     * exist. */
    int (*registryWriteDword)(const PlatformChar *keyPath, const PlatformChar *valueName,
                              uint32_t value);

    /* The wave-output volume word; reading gives 0 when it fails. */
    int (*waveOutGetVolume)(uint32_t *word);
    int (*waveOutSetVolume)(uint32_t word);
    /* Asks the audio system to reload its volume settings from the registry. */
    void (*audioReloadSettings)(void);

    /* Copies the OEM information text (at most units - 1 characters and a zero); 0 when it
     * is unavailable or buffer is NULL or units is 0. */
    int (*oemInfo)(PlatformChar *buffer, size_t units);

    /* Debugger output: whether anything listens (one load, so that writers can skip
     * formatting), and one line of output. */
    int (*debuggerAttached)(void);
    void (*debugOutput)(const PlatformChar *text);

    /* --- for the tests' hooks ------------------------------------------------------------- */
    /* Tick source: fixed at ticks while set, the real clock otherwise. */
    void (*setTickCount)(uint32_t ticks);
    void (*useRealTickCount)(void);
    /* Non-zero: sleepMs returns at once (a stack that answers before its entry returns). */
    void (*setInstantSleep)(int instant);

    /* Points a handset file name at a shared object path; "" makes loading it fail. */
    void (*setModulePath)(const PlatformChar *fileName, const char *path);
    /* The loader's own search starts from this directory until clearModulePaths. */
    void (*setModuleSearchBase)(const char *directory);
    /* Drops the paths, the search base and the hidden names. */
    void (*clearModulePaths)(void);
    /* findSymbol reports these count names as missing (replacing the earlier set). */
    void (*setHiddenSymbols)(const PlatformChar *const *names, size_t count);

    /* Registry inspection; after reset the two keys of a handset exist, empty. Reading gives
     * 1 and *value, or 0 when the key or value is absent. */
    void (*registryReset)(void);
    void (*registryRemoveKey)(const PlatformChar *keyPath);
    int (*registryReadDword)(const PlatformChar *keyPath, const PlatformChar *valueName,
                             uint32_t *value);

    /* Volume word and reload inspection. */
    uint32_t (*waveOutVolume)(void);
    void (*setWaveOutVolume)(uint32_t word);
    void (*setWaveOutReadFails)(int fails);
    uint32_t (*audioReloadCount)(void);

    /* The OEM text (default: $FM_OEM_INFO, else a neutral text), or none at all. */
    void (*setOemInfo)(const PlatformChar *text);
    void (*setOemInfoUnavailable)(void);

    /* Timer messages posted and not yet taken; those posted to threads that have ended since
     * are dropped first, so they never count. */
    uint32_t (*liveTimerRecords)(void);
} PlatformInternalApi;

/* The table for layout version (PLATFORM_INTERNAL_VERSION), or NULL for a layout this
 * library does not have. Does not wait; any thread. Debugger capture goes through
 * PlatformAttachDebugger (fm_platform.h). */
PLATFORM_API const PlatformInternalApi *PlatformInternal(uint32_t version);

#ifdef __cplusplus
}
#endif

#endif /* PLATFORM_INTERNAL_H */
