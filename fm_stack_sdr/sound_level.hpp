// What the session's settings do to the sound before it reaches the sink: mono, volume and
// mute.
#pragma once

#include <cstdint>
#include <span>

namespace fmsdr {

struct SoundLevel {
    uint16_t volume = 0xFFFF;  // FM_SetVolume's 0 to 65535, as a linear gain of 0 to 1
    bool muted = false;
    bool mono = false;  // both channels carry their mean
};

// Applies level to interleaved stereo frames in place.
void applyLevel(const SoundLevel &level, std::span<float> interleaved);

}  // namespace fmsdr
