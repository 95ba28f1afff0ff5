// What the platform library's parts provide one another: each system's backend (posix/,
// win32/) implements the system services, common/ the emulations and plumbing that are the
// same everywhere. The C API (common/c_api.cpp) and the internal table
// (common/internal_api.cpp) are built on these. Private to the library.
#pragma once

#include <fm_platform.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform_internal.h"

namespace platform::backend {

using EventHandle = void *;
using WindowHandle = void *;
using ModuleHandle = void *;

// --- the system's backend ---------------------------------------------------------------

// Auto-reset events (event.cpp).
EventHandle createEvent();
bool setEvent(EventHandle event);
bool resetEvent(EventHandle event);
uint32_t waitEvent(EventHandle event, uint32_t timeoutMs);
void closeEvent(EventHandle event);
// A descriptor a client can poll, or -1 where the system has none.
int eventDescriptor(EventHandle event);

// The system clock in milliseconds, wrapping modulo 2^32, and sleeping (time.cpp).
uint32_t systemTickCount();
void systemSleepMs(uint32_t ms);

// The calling thread's last-error value (last_error.cpp).
uint32_t lastError();
void setLastError(uint32_t error);

// Libraries by handset file name, honouring the module overrides below (module.cpp).
ModuleHandle loadLibrary(const char16_t *fileName);
void *findSymbol(ModuleHandle module, const char16_t *name);
void freeLibrary(ModuleHandle module);

// Windows that a client reads, and the timer messages of each thread (messages.cpp).
WindowHandle createWindow();
bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool getMessage(WindowHandle window, PlatformMessage *out, uint32_t timeoutMs);
uint32_t pendingMessages(WindowHandle window);
void destroyWindow(WindowHandle window);
uint32_t currentThreadId();
bool postTimerMessage(uint32_t thread, void (*proc)(void *context), void *context);
bool peekRemoveTimerMessage(PlatformThreadMessage *out);
void translateMessage(const PlatformThreadMessage &message);
void dispatchMessage(const PlatformThreadMessage &message);
// Timer messages posted and not yet taken; those of threads that have ended are dropped first.
uint32_t liveTimerRecords();

// The current user's registry root (registry.cpp).
bool registryWriteDword(const char16_t *keyPath, const char16_t *valueName, uint32_t value);
void registryReset();
void registryRemoveKey(const char16_t *keyPath);
bool registryReadDword(const char16_t *keyPath, const char16_t *valueName, uint32_t *value);

// The wave-output volume word (wave_out.cpp).
bool waveOutGetVolume(uint32_t *word);
bool waveOutSetVolume(uint32_t word);
uint32_t waveOutVolume();
void setWaveOutVolume(uint32_t word);
void setWaveOutReadFails(bool fails);

// Debugger output: the system's debugger and the attached sink (debug_output.cpp).
bool debuggerAttached();
void debugOutput(const char16_t *text);

// --- common ------------------------------------------------------------------------------

// The tick source: the system clock unless a fixed value is set; sleeping, unless told to
// return at once (time_source.cpp).
uint32_t tickCount();
void setTickCount(uint32_t ticks);
void useRealTickCount();
void sleepMs(uint32_t ms);
void setInstantSleep(bool instant);

// Test overrides of the loader (module_overrides.cpp): a forced path per file name ("" for
// none), another directory for the loader's own search, entry names reported missing.
std::optional<std::string> modulePathOverride(const char16_t *fileName);
std::optional<std::string> moduleSearchBase();
bool symbolHidden(const char16_t *name);
void setModulePath(const char16_t *fileName, const char *path);
void setModuleSearchBase(const char *directory);
void clearModulePaths();
void setHiddenSymbols(const char16_t *const *names, size_t count);

// The audio system's reload from the registry, which neither system has (audio_reload.cpp).
void audioReloadSettings();
uint32_t audioReloadCount();

// The OEM information text, which neither system has (oem_info.cpp).
bool oemInfo(char16_t *buffer, size_t units);
void setOemInfo(const char16_t *text);
void setOemInfoUnavailable();

// The attached debugger sink (debug_sink.cpp): one load to see whether one is attached.
bool debugSinkAttached();
void debugSinkWrite(const char16_t *text);
void attachDebugSink(PlatformDebugSink sink, void *context);

}  // namespace platform::backend
