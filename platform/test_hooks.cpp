// The test hooks over the platform library's internal table.
#include "test_hooks.hpp"

#include <memory>
#include <mutex>
#include <utility>

namespace platform::hooks {
namespace {

using Sink = std::function<void(const char16_t *)>;

// Turns the plain function and context pair that setDebugSink attaches back into a call of the
// Sink. The context is dereferenced unchecked, so that Sink must stay alive while attached.
void callSink(const PlatformChar *text, void *context) {
    (*static_cast<Sink *>(context))(text);
}

// The sink that the platform holds a pointer to; replaced only after the platform has let
// go of it (PlatformAttachDebugger waits for a call under way).
std::mutex sinkLock;
std::unique_ptr<Sink> currentSink;  // guarded by sinkLock

}  // namespace

void setTickCount(uint32_t ticks) {
    internal().setTickCount(ticks);
}

void useRealTickCount() {
    internal().useRealTickCount();
}

void setInstantSleep(bool instant) {
    internal().setInstantSleep(instant ? 1 : 0);
}

void setModulePath(const std::u16string &fileName, const std::string &path) {
    // An empty path is passed on as a pointer to an empty string, not as null.
    internal().setModulePath(fileName.c_str(), path.c_str());
}

void setModuleSearchBase(const std::string &directory) {
    internal().setModuleSearchBase(directory.c_str());
}

void clearModulePaths() {
    internal().clearModulePaths();
}

void setHiddenSymbols(const std::vector<std::u16string> &names) {
    // These pointers borrow the characters of names, and the array itself ends with this call.
    std::vector<const PlatformChar *> pointers;
    pointers.reserve(names.size());
    for (const std::u16string &name : names) pointers.push_back(name.c_str());
    internal().setHiddenSymbols(pointers.data(), pointers.size());
}

void registryReset() {
    internal().registryReset();
}

void registryRemoveKey(const std::u16string &keyPath) {
    internal().registryRemoveKey(keyPath.c_str());
}

std::optional<uint32_t> registryReadDword(const std::u16string &keyPath,
                                          const std::u16string &valueName) {
    uint32_t value = 0;
    // A result of 0 means the read failed. A stored value of 0 is still a success and comes back
    // as an optional holding 0, not as nullopt.
    if (internal().registryReadDword(keyPath.c_str(), valueName.c_str(), &value) == 0)
        return std::nullopt;
    return value;
}

uint32_t waveOutVolume() {
    return internal().waveOutVolume();
}

void setWaveOutVolume(uint32_t word) {
    internal().setWaveOutVolume(word);
}

void setWaveOutReadFails(bool fails) {
    internal().setWaveOutReadFails(fails ? 1 : 0);
}

uint32_t audioReloadCount() {
    return internal().audioReloadCount();
}

void setOemInfo(const std::u16string &text) {
    internal().setOemInfo(text.c_str());
}

void setOemInfoUnavailable() {
    internal().setOemInfoUnavailable();
}

uint32_t liveTimerRecords() {
    return internal().liveTimerRecords();
}

void setDebugSink(std::function<void(const char16_t *)> sink) {
    // Held over both the attach and the swap, so that concurrent callers cannot leave currentSink
    // owning a different Sink from the attached one.
    std::lock_guard<std::mutex> guard(sinkLock);
    // An empty function gives a null next, which detaches below. Otherwise the Sink lives on the
    // heap, so its address stays valid when ownership moves to currentSink.
    std::unique_ptr<Sink> next = sink ? std::make_unique<Sink>(std::move(sink)) : nullptr;
    PlatformAttachDebugger(next ? callSink : nullptr, next.get());
    currentSink = std::move(next);  // the platform no longer calls the earlier one
}

}  // namespace platform::hooks
