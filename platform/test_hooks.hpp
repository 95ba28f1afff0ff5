// Hooks through which tests observe and steer the emulated handset services: a static
// library of their own (fmplatform_test_hooks) that reaches the one platform state through
// the platform library's internal table. Not used by selvor or tavrin themselves.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform.hpp"

namespace platform::hooks {

// Tick source: a fixed value while set, the real clock otherwise.
void setTickCount(uint32_t ticks);
void useRealTickCount();
// Makes sleeping return at once while set.
void setInstantSleep(bool instant);

// Points a handset file name at a shared object path; an empty path makes loading fail.
void setModulePath(const std::u16string &fileName, const std::string &path);
// Makes the loader's own search (after dlopen's) start from this directory instead of the
// platform library's; cleared by clearModulePaths.
void setModuleSearchBase(const std::string &directory);
void clearModulePaths();
// Makes findSymbol report these entry names as missing (a stack that lacks entries).
void setHiddenSymbols(const std::vector<std::u16string> &names);

// Registry inspection; the two keys of a handset exist after reset.
void registryReset();
void registryRemoveKey(const std::u16string &keyPath);
std::optional<uint32_t> registryReadDword(const std::u16string &keyPath,
                                          const std::u16string &valueName);

// Audio inspection.
uint32_t waveOutVolume();
void setWaveOutVolume(uint32_t word);
void setWaveOutReadFails(bool fails);
uint32_t audioReloadCount();

// The OEM information text (default: $FM_OEM_INFO, else a neutral text).
void setOemInfo(const std::u16string &text);
void setOemInfoUnavailable();

// Timer messages posted and not yet taken, by any thread to any thread; those of threads that
// have ended are dropped first.
uint32_t liveTimerRecords();

// Debugger output capture; an empty function detaches.
void setDebugSink(std::function<void(const char16_t *)> sink);

}  // namespace platform::hooks
