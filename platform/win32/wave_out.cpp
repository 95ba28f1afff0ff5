// The wave-output volume word is the system's: waveOutGetVolume / waveOutSetVolume on the
// wave mapper.
#include <windows.h>
// mmsystem.h needs the types of windows.h.
#include <mmsystem.h>

#include <atomic>

#include "backend.hpp"
#include "last_error_keeper.hpp"

namespace platform::backend {
namespace {
// The device every wave-output call addresses: the wave mapper, all bits set. The calls take
// a device number in place of an open handle.
// NOLINTNEXTLINE(performance-no-int-to-ptr): the documented form of the argument
const auto kDevice = reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER));
std::atomic<uint32_t> lastWritten{0xFFFFFFFFu};
std::atomic<bool> readFails{false};
}  // namespace

bool waveOutGetVolume(uint32_t *word) {
    if (word == nullptr || readFails.load()) return false;
    const LastErrorKeeper keeper;
    DWORD value = 0;
    if (::waveOutGetVolume(kDevice, &value) != MMSYSERR_NOERROR) return false;
    *word = value;
    return true;
}

bool waveOutSetVolume(uint32_t word) {
    lastWritten.store(word);
    const LastErrorKeeper keeper;
    return ::waveOutSetVolume(kDevice, word) == MMSYSERR_NOERROR;
}

// The word last given to the device: what the library asked for, even where the device
// (none under Wine) cannot keep it.
uint32_t waveOutVolume() {
    return lastWritten.load();
}

void setWaveOutVolume(uint32_t word) {
    waveOutSetVolume(word);
}

void setWaveOutReadFails(bool fails) {
    readFails.store(fails);
}

}  // namespace platform::backend
