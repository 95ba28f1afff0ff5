// A station the simulated receiver can pick up: where it is, how strong, what it sends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rds_groups.hpp"

namespace fmsim {

// Texts are UTF-8, as the station file and the built-in list give them; the generator encodes
// them through the RDS character table when it sends them.
struct Station {
    uint32_t frequencyKHz = 0;
    uint32_t signal = 50;  // 0..100, the stack's signal-strength scale
    bool hasRds = true;
    uint16_t pi = 0;
    std::vector<std::string> psFrames;    // 8 characters; several: a changing or scrolling PS
    double psFrameSeconds = 4.0;          // how long each frame stays on air
    std::vector<std::string> radioTexts;  // each change toggles the A/B flag
    double radioTextSeconds = 15.0;
    uint8_t pty = 0;
    bool tp = false;
    // A traffic announcement (TA set) of taSeconds every taEverySeconds; 0: never.
    double taEverySeconds = 0.0;
    double taSeconds = 0.0;
    bool music = true;  // M/S flag
    uint8_t di = 0;     // bit k is DI flag dk (d0: stereo)
    bool sendsClock = false;
    int32_t clockOffsetHalfHours = 0;
    bool sends8A = false;
    bool sends14A = false;
    uint16_t eonPi = 0;  // the other network named in 14A
    std::string eonPs;
    std::string replayPath;  // a captured group log sent instead of generated groups
    std::shared_ptr<const std::vector<RdsGroup>> replayGroups;  // its complete groups
    bool replayLoops = true;  // false: the log is sent once, then the station's RDS ends
};

using StationList = std::vector<Station>;

}  // namespace fmsim
