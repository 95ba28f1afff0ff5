/*
 * Converts a percentage into the stack's volume and the wave-output word, then applies both; the
 * word is also stored in the registry and can be mapped back to a percentage.
 */
#include "volume.hpp"

#include <algorithm>
#include <platform.hpp>

#include "session.hpp"

namespace selvor {
namespace {

constexpr uint32_t kPercentScale = 100;
constexpr uint32_t kLevelSteps = 16;
// 1/107 as the nearest double; level = percent * 16 / 107, rounded.
constexpr double kLevelFactor = 1.0 / 107.0;
constexpr uint32_t kReadBackScale = 107;
constexpr uint32_t kLevelMask = 0xF;
constexpr uint32_t kLevelBits = 4;
constexpr uint32_t kChannelShift = 16;

uint32_t clampPercent(uint32_t percent) {
    return std::min(percent, kMaxVolumePercent);
}

}  // namespace

// 50 gives 3276750 / 100 = 32767; 100 gives 65535, which the signed return type holds as -1.
int16_t stackVolumeFor(uint32_t percent) {
    const int32_t scaled = static_cast<int32_t>(clampPercent(percent) * kMaxStackVolume) /
                           static_cast<int32_t>(kPercentScale);
    return static_cast<int16_t>(static_cast<uint16_t>(scaled));
}

// 50 gives 7.48, hence 7; 100 gives 14.95, hence 15, the most a group can hold.
uint32_t volumeLevelFor(uint32_t percent) {
    const double level = static_cast<double>(clampPercent(percent)) * kLevelSteps * kLevelFactor;
    // The handset's rounding, kept bit for bit: the integer part of level + 0.5.
    return static_cast<uint32_t>(level + 0.5);  // NOLINT(bugprone-incorrect-roundings)
}

// Level 7 grows from 0x00070007 to 0x00770077 to 0x77777777; a level above 15 would spill into
// neighbouring groups.
uint32_t volumeWordFor(uint32_t level) {
    uint32_t word = level + (level << kChannelShift);
    word |= word << kLevelBits;
    word |= word << (2 * kLevelBits);
    return word;
}

// Level 15 gives 1605 >> 4 = 100, but 7 gives 46, so a set 50 reads back as 46.
uint32_t percentFromVolumeWord(uint32_t word) {
    return ((word & kLevelMask) * kReadBackScale) >> kLevelBits;
}

uint32_t readVolumeWord() {
    uint32_t word = 0;
    if (!platform::waveOutGetVolume(&word)) return 0;
    return word;
}

bool writeRegistryDword(const char16_t *keyPath, const char16_t *valueName, uint32_t value) {
    return platform::registryWriteDword(keyPath, valueName, value);
}

void publishVolumeWord(uint32_t word) {
    platform::waveOutSetVolume(word);
    writeRegistryDword(kVolumeKey, kVolumeValue, word);
    writeRegistryDword(kSavedVolumeKey, kSavedVolumeValue, word);
    // Comes last so that the reload finds both new values.
    platform::audioReloadSettings();
}

void setVolume(FmSession &session, uint32_t percent) {
    session.entries().FM_SetVolume(session.stackHandle(), stackVolumeFor(percent), 0);
    publishVolumeWord(volumeWordFor(volumeLevelFor(percent)));
}

}  // namespace selvor
