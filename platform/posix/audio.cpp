// The wave-output volume word and the audio system's reload, emulated in-process.
#include "platform.hpp"
#include "test_hooks.hpp"

namespace platform {
namespace {
// Shared by the calls above the hooks and the hooks themselves, so a level set through either side
// is read back by both.
std::atomic<uint32_t> volumeWord{0xFFFFFFFFu};
std::atomic<bool> readFails{false};
std::atomic<uint32_t> reloads{0};
}  // namespace

bool waveOutGetVolume(uint32_t *word) {
    // On failure *word stays untouched. readFails affects this call only; setting the volume still
    // works.
    if (word == nullptr || readFails.load()) return false;
    *word = volumeWord.load();
    return true;
}

bool waveOutSetVolume(uint32_t word) {
    volumeWord.store(word);
    return true;
}

void audioReloadSettings() {
    // Counts the request and leaves volumeWord alone.
    reloads.fetch_add(1);
}

namespace hooks {
uint32_t waveOutVolume() {
    return volumeWord.load();
}
void setWaveOutVolume(uint32_t word) {
    volumeWord.store(word);
}
void setWaveOutReadFails(bool fails) {
    readFails.store(fails);
}
uint32_t audioReloadCount() {
    return reloads.load();
}
}  // namespace hooks

}  // namespace platform
