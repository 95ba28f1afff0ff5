// The codes of FM_MuteRadio and of the stack's "get mute mode" answer, by handset model. One
// table serves both directions, so that a stack that reports the code it was given reads back
// the state that was set.
#pragma once

#include <cstdint>

#include "library_state.hpp"

namespace selvor {

struct MuteCodes {
    uint32_t soundOn;
    uint32_t muted;
};
// Most handsets, and the model that reads the codes the other way (modelFlag set).
inline constexpr MuteCodes kMuteCodes[] = {{2, 0}, {1, 2}};

inline const MuteCodes &muteCodes() {
    return kMuteCodes[library().modelFlag.load() != 0 ? 1 : 0];
}

// The code for a mute setting: 0 sound on, any other value muted.
inline uint32_t muteCodeFor(uint32_t value) {
    return value == 0 ? muteCodes().soundOn : muteCodes().muted;
}

// The mute state, 0 or 1, of a reported code: muted only for the model's code for muted.
inline uint32_t mutedFromCode(uint32_t code) {
    return code == muteCodes().muted ? 1 : 0;
}

}  // namespace selvor
