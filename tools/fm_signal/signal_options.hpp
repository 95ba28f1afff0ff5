// The command line of fm_signal: the stations of a test band, the recording that carries them
// and what the air and the dongle do to it.
#pragma once

#include <cstdint>
#include <iq_channel.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fmsignal {

struct StationSetting {
    std::string groupLog;       // its complete groups are sent in a loop
    uint32_t frequencyKHz = 0;  // 0: not given (--mpx needs none)
    double cnDb = 30;           // carrier to noise in 200 kHz
    double leftHz = 1000;       // the programme: a tone on each side, 0 for silence
    double rightHz = 3000;
    double preemphasisUs = 50;  // 50 or 75
};

enum class IqFormat { Cu8, Ci16Le, Cf32Le, RawCu8 };

struct SignalOptions {
    std::vector<StationSetting> stations;
    uint32_t centreKHz = 0;  // 0: the middle of the stations
    uint32_t rateHz = 2400000;
    double seconds = 10;
    IqFormat format = IqFormat::Cu8;
    double offsetHz = 0;
    double ppm = 0;
    std::optional<sdr::TwoPathFading> fading;
    uint32_t seed = 1;
    std::string output;  // the recording: PATH.sigmf-meta and PATH.sigmf-data, or the raw file
    std::string mpxWav;  // --mpx: the one station's multiplex instead
    bool help = false;
};

// Parses and checks the arguments after the program's name: every station inside the
// recording's band, the values in their ranges, either an output or --mpx. nullopt with a
// one-line reason in *error. With --help, the options are returned unchecked.
std::optional<SignalOptions> parseSignalOptions(const std::vector<std::string> &args,
                                                std::string *error);

std::string usageText();

// The extension-less base of an output path (a trailing .sigmf-meta or .sigmf-data removed).
std::string sigmfBase(const std::string &output);

}  // namespace fmsignal
