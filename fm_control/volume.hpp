// The volume: the stack's 16-bit volume, the handset's wave-output volume word (one 4-bit
// level repeated in all eight groups) and the two registry values that keep it.
#pragma once

#include <cstdint>

namespace selvor {

class FmSession;

// Percent values above this are treated as it: larger ones would run one channel's level
// bits into the next group of the volume word.
inline constexpr uint32_t kMaxVolumePercent = 100;
inline constexpr uint32_t kMaxStackVolume = 65535;
inline constexpr uint32_t kMaxVolumeLevel = 15;

inline constexpr const char16_t *kVolumeKey = u"ControlPanel\\Volume";
inline constexpr const char16_t *kVolumeValue = u"Volume";
inline constexpr const char16_t *kSavedVolumeKey = u"ControlPanel\\Notifications\\ShellOverrides";
inline constexpr const char16_t *kSavedVolumeValue = u"SavedVolume";

// percent * 65535 / 100, cut to 16 bits (65535 arrives as the bit pattern 0xFFFF).
int16_t stackVolumeFor(uint32_t percent);
// percent * 16 / 107 rounded: 0 to 15.
uint32_t volumeLevelFor(uint32_t percent);
// The level in all eight 4-bit groups.
uint32_t volumeWordFor(uint32_t level);
// The level of the lowest 4-bit group mapped back onto 0 to 100.
uint32_t percentFromVolumeWord(uint32_t word);

// The current wave-output volume word; 0 when it cannot be read.
uint32_t readVolumeWord();
// Sets the wave-output volume, stores it in both registry values and has the audio system
// reload them. Nothing is checked or reported.
void publishVolumeWord(uint32_t word);
// Sets a DWORD value in an existing key of the current user's root; false when the key is
// missing or the write fails. Keys are never created.
bool writeRegistryDword(const char16_t *keyPath, const char16_t *valueName, uint32_t value);

// The volume property: stack volume, then the volume word published.
void setVolume(FmSession &session, uint32_t percent);

}  // namespace selvor
