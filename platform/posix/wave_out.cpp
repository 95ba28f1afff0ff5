// The wave-output volume word, emulated in-process: the system has no such word.
#include <atomic>

#include "backend.hpp"

namespace platform::backend {
namespace {
std::atomic<uint32_t> volumeWord{0xFFFFFFFFu};
std::atomic<bool> readFails{false};
}  // namespace

bool waveOutGetVolume(uint32_t *word) {
    if (word == nullptr || readFails.load()) return false;
    *word = volumeWord.load();
    return true;
}

bool waveOutSetVolume(uint32_t word) {
    volumeWord.store(word);
    return true;
}

uint32_t waveOutVolume() {
    return volumeWord.load();
}

void setWaveOutVolume(uint32_t word) {
    volumeWord.store(word);
}

void setWaveOutReadFails(bool fails) {
    readFails.store(fails);
}

}  // namespace platform::backend
