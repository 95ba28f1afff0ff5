// The values a stack session reports through FM_Get... entries, alike in both stacks: each
// accepted query is answered by one command-status event carrying the value.
#pragma once

namespace fmstack {

enum class Query {
    Deemphasis,
    SearchLevel,
    Rssi,
    MuteMode,
    MonoStereo,
    StereoBlend,
    BandMode,
    Frequency,
    Volume,
    AfFrequency
};

}  // namespace fmstack
