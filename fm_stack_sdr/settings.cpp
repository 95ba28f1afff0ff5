/*
 * Looks the stack's environment variables up on each call and caches nothing.
 */
#include "settings.hpp"

#include <cstdlib>

namespace fmsdr {
namespace {

std::string variable(const char *name) {
    const char *text = std::getenv(name);
    // An unset variable gives null, from which no std::string may be built; callers see unset and
    // empty alike.
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

std::string sourceSetting() {
    const std::string s = variable(kSourceSetting);
    return s.empty() ? kDefaultSource : s;
}

std::string audioSetting() {
    return variable(kAudioSetting);
}

Pace recordingPace() {
    return variable(kPaceSetting) == "fast" ? Pace::AsFastAsPossible : Pace::RealTime;
}

}  // namespace fmsdr
