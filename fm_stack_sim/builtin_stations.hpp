// The stations on air when no station file says otherwise.
#pragma once

#include "station.hpp"

namespace fmsim {

// Eleven fictional stations over both stack bands: nine with RDS, one without, and one too
// weak to stop a seek at the default search level.
StationList builtinStations();

// Frames of a PS that scrolls text (UTF-8) through the eight places, stepChars characters at a
// time, from the text's first eight characters on.
std::vector<std::string> scrollingPsFrames(const std::string &text, size_t stepChars);

}  // namespace fmsim
