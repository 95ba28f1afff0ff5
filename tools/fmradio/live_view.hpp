// fmradio live: a full-screen radio for people. It redraws in place on the terminal's
// alternate screen and gives the terminal back as it found it.
#pragma once

#include <string>
#include <vector>

#include "options.hpp"
#include "radio.hpp"

namespace fmradio {

enum class KeyAction { None, SeekUp, SeekDown, VolumeUp, VolumeDown, Mute, Quit };

// Decodes the first key in bytes (arrow keys arrive as escape sequences); *used is how many
// bytes it took (at least 1 when bytes is not empty).
KeyAction decodeKey(const std::string &bytes, size_t *used);

struct LiveState {
    StationSnapshot station;
    uint32_t signal = 0;
    uint32_t volume = 0;
    bool muted = false;
    bool seeking = false;
    bool seekUp = true;
    std::string message;  // the last failure, shown until the next key
};

// The volume one key press of +/- gives: the next step of 10 percent up or down, within 0 to
// 100. The receiver reads a volume back a little off what was set (50 reads 46): the steps
// go from the volume set, rounded to a step, never from the value read back.
uint32_t steppedVolume(uint32_t current, bool up);
inline constexpr uint32_t kVolumeStep = 10;

// The screen's lines, each at most width columns.
std::vector<std::string> renderScreen(const LiveState &state, size_t width);

int runLive(const Options &options);

}  // namespace fmradio
