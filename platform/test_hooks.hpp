// Hooks through which tests (and the command-line radio) observe and steer the emulated
// handset services. Not used by selvor or tavrin themselves.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform.hpp"

namespace platform::hooks {

// Tick source: a fixed value while set, the real clock otherwise.
PLATFORM_API void setTickCount(uint32_t ticks);
PLATFORM_API void useRealTickCount();

// Points a handset file name at a shared object path; an empty path makes loading fail.
PLATFORM_API void setModulePath(const std::u16string &fileName, const std::string &path);
// Makes the loader's own search (after dlopen's) start from this directory instead of the
// platform library's; cleared by clearModulePaths.
PLATFORM_API void setModuleSearchBase(const std::string &directory);
PLATFORM_API void clearModulePaths();
// Makes findSymbol report these entry names as missing (a stack that lacks entries).
PLATFORM_API void setHiddenSymbols(const std::vector<std::u16string> &names);

// Registry inspection; the two keys of a handset exist after reset.
PLATFORM_API void registryReset();
PLATFORM_API void registryRemoveKey(const std::u16string &keyPath);
PLATFORM_API std::optional<uint32_t> registryReadDword(const std::u16string &keyPath,
                                                       const std::u16string &valueName);

// Audio inspection.
PLATFORM_API uint32_t waveOutVolume();
PLATFORM_API void setWaveOutVolume(uint32_t word);
PLATFORM_API void setWaveOutReadFails(bool fails);
PLATFORM_API uint32_t audioReloadCount();

// The OEM information text (default: $FM_OEM_INFO, else a neutral text).
PLATFORM_API void setOemInfo(const std::u16string &text);
PLATFORM_API void setOemInfoUnavailable();

// Debugger output capture; an empty function detaches.
PLATFORM_API void setDebugSink(std::function<void(const char16_t *)> sink);

}  // namespace platform::hooks
