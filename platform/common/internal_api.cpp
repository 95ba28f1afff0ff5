// The table that the project's own libraries and their test hooks reach the platform
// through (platform_internal.h).
#include "backend.hpp"
#include "platform_internal.h"

namespace platform::backend {
namespace {

// The table's entries report success as int, so each bool result passes through here and comes out
// as exactly 1 or 0.
int flag(bool value) {
    return value ? 1 : 0;
}

// Each entry is a lambda without captures, which converts to the plain function pointer the table
// holds. Inside a body, a name such as setEvent finds the backend function of this namespace, not
// the table member, so an entry does not call itself. Designated initialisers must keep the order
// in which PlatformInternalApi declares its members, and a pointer member left out would be null
// without an error. Being constexpr, the table is ready before any dynamic initialiser runs.
constexpr PlatformInternalApi kTable = {
    .createEvent = [] { return createEvent(); },
    .setEvent = [](void *event) { return flag(setEvent(event)); },
    .resetEvent = [](void *event) { return flag(resetEvent(event)); },
    .waitEvent = [](void *event, uint32_t timeoutMs) { return waitEvent(event, timeoutMs); },
    .closeEvent = [](void *event) { closeEvent(event); },

    .tickCount = [] { return tickCount(); },
    .sleepMs = [](uint32_t ms) { sleepMs(ms); },

    .lastError = [] { return lastError(); },
    .setLastError = [](uint32_t error) { setLastError(error); },

    .loadLibrary = [](const PlatformChar *fileName) { return loadLibrary(fileName); },
    .findSymbol = [](void *module, const PlatformChar *name) { return findSymbol(module, name); },
    .freeLibrary = [](void *module) { freeLibrary(module); },

    .postMessage =
        [](void *window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
            return flag(postMessage(window, message, wParam, lParam));
        },

    .currentThreadId = [] { return currentThreadId(); },
    .postTimerMessage = [](uint32_t thread, void (*proc)(void *),
                           void *context) { return flag(postTimerMessage(thread, proc, context)); },
    .peekRemoveTimerMessage =
        [](PlatformThreadMessage *out) {
            // The null test comes first and short-circuits: with no place to put the message the
            // backend is not called, so nothing is taken from the queue and the result is 0.
            return flag(out != nullptr && peekRemoveTimerMessage(out));
        },
    .translateMessage =
        [](const PlatformThreadMessage *message) {
            // The backend takes a reference, which must not be formed from a null pointer, so a
            // null message is ignored here.
            if (message != nullptr) translateMessage(*message);
        },
    .dispatchMessage =
        [](const PlatformThreadMessage *message) {
            if (message != nullptr) dispatchMessage(*message);
        },

    .registryWriteDword =
        [](const PlatformChar *keyPath, const PlatformChar *valueName, uint32_t value) {
            return flag(registryWriteDword(keyPath, valueName, value));
        },

    .waveOutGetVolume = [](uint32_t *word) { return flag(waveOutGetVolume(word)); },
    .waveOutSetVolume = [](uint32_t word) { return flag(waveOutSetVolume(word)); },
    .audioReloadSettings = [] { audioReloadSettings(); },

    .oemInfo = [](PlatformChar *buffer, size_t units) { return flag(oemInfo(buffer, units)); },

    .debuggerAttached = [] { return flag(debuggerAttached()); },
    .debugOutput = [](const PlatformChar *text) { debugOutput(text); },

    .setTickCount = [](uint32_t ticks) { setTickCount(ticks); },
    .useRealTickCount = [] { useRealTickCount(); },
    .setInstantSleep = [](int instant) { setInstantSleep(instant != 0); },

    .setModulePath = [](const PlatformChar *fileName,
                        const char *path) { setModulePath(fileName, path); },
    .setModuleSearchBase = [](const char *directory) { setModuleSearchBase(directory); },
    .clearModulePaths = [] { clearModulePaths(); },
    .setHiddenSymbols = [](const PlatformChar *const *names,
                           size_t count) { setHiddenSymbols(names, count); },

    .registryReset = [] { registryReset(); },
    .registryRemoveKey = [](const PlatformChar *keyPath) { registryRemoveKey(keyPath); },
    .registryReadDword =
        [](const PlatformChar *keyPath, const PlatformChar *valueName, uint32_t *value) {
            return flag(registryReadDword(keyPath, valueName, value));
        },

    .waveOutVolume = [] { return waveOutVolume(); },
    .setWaveOutVolume = [](uint32_t word) { setWaveOutVolume(word); },
    .setWaveOutReadFails = [](int fails) { setWaveOutReadFails(fails != 0); },
    .audioReloadCount = [] { return audioReloadCount(); },

    .setOemInfo = [](const PlatformChar *text) { setOemInfo(text); },
    .setOemInfoUnavailable = [] { setOemInfoUnavailable(); },

    .liveTimerRecords = [] { return liveTimerRecords(); },
};

}  // namespace
}  // namespace platform::backend

// The version must match exactly, as callers reach entries by their position in the struct and
// another layout would send them to the wrong function. One above or below
// PLATFORM_INTERNAL_VERSION gives null, so test the result before use. The table has static
// storage: callers share the one read-only copy and do not free it.
extern "C" PLATFORM_API const PlatformInternalApi *PlatformInternal(uint32_t version) {
    return version == PLATFORM_INTERNAL_VERSION ? &platform::backend::kTable : nullptr;
}
