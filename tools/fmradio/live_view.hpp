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

// What follows the end of a seek of the live view that started at startKHz, on a receiver
// from bottomKHz to kTopKHz (Radio::tuneBottom). A radio's seek goes round the band: a seek
// that ran into the receiver's edge in its direction (stopped at the band limit, or failed
// there because the stack would not carry it on into a band the receiver lacks), or that
// did not move in its direction at all (a stack that carried it out of the receiver's band
// and back), starts again from the other edge, once (`wrapped` says it has). After that wrap
// the edge means no station in the whole band. A seek that failed elsewhere is a failure;
// any other end is done.
enum class SeekNext { Done, WrapAround, NoStation, Failed };
SeekNext afterSeek(const FrequencyChange &end, bool up, uint32_t startKHz, uint32_t bottomKHz,
                   bool wrapped);
// Where a seek that goes round starts: the bottom going up, the top going down.
uint32_t wrapStartKHz(bool up, uint32_t bottomKHz);

// The screen's lines, each at most width columns.
std::vector<std::string> renderScreen(const LiveState &state, size_t width);

int runLive(const Options &options);

}  // namespace fmradio
