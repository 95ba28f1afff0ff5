// The stack's settings from the environment, read at FM_Init (README: settings).
#pragma once

#include <string>

#include "recording_source.hpp"

namespace fmsdr {

inline constexpr const char *kSourceSetting = "FM_SDR_SOURCE";
inline constexpr const char *kAudioSetting = "FM_SDR_AUDIO";
inline constexpr const char *kPaceSetting = "FM_SDR_PACE";
// The source without a setting: the first dongle, automatic gain.
inline constexpr const char *kDefaultSource = "rtlsdr";

// FM_SDR_SOURCE, or kDefaultSource when unset or empty.
std::string sourceSetting();
// FM_SDR_AUDIO: "" (unset: the default sound device), "off", or a WAV file's path.
std::string audioSetting();
// FM_SDR_PACE: "fast" reads a recording as fast as the stack takes it; anything else, and
// unset, at its own rate.
Pace recordingPace();

}  // namespace fmsdr
