/*
 * Scales interleaved stereo in place, after averaging both channels when mono is set; mute or
 * volume 0 writes silence instead.
 */
#include "sound_level.hpp"

#include <algorithm>

namespace fmsdr {

void applyLevel(const SoundLevel &level, std::span<float> interleaved) {
    if (level.muted || level.volume == 0) {
        std::fill(interleaved.begin(), interleaved.end(), 0.0f);
        return;
    }
    const float gain = static_cast<float>(level.volume) / 65535.0f;
    // Steps by whole frames; an odd last sample is left as it was.
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        float left = interleaved[i];
        float right = interleaved[i + 1];
        if (level.mono) left = right = 0.5f * (left + right);
        interleaved[i] = left * gain;
        interleaved[i + 1] = right * gain;
    }
}

}  // namespace fmsdr
