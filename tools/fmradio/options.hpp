// The command line of fmradio.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fmradio {

// Exit status of fmradio.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the radio failed
inline constexpr int kExitUsage = 2;    // a bad command line

enum class Command { Scan, Listen, Live, Decode, Help, Version };

struct Options {
    Command command = Command::Help;
    std::optional<uint32_t> frequencyKHz;  // listen (required), live (optional)
    std::optional<double> seconds;         // listen: stop after this long
    bool json = false;
    bool debug = false;
    std::string stationsFile;
    std::optional<double> speed;
    // North American reading (RBDS): PTY names from its table, call letters from the PI.
    // Without it a station is read so when its ECC names the USA, Canada or Mexico.
    bool rbds = false;
    // scan --whole-rt: stay on each station up to 10 s for a whole radiotext.
    bool wholeRadioText = false;

    // Group logs in and out.
    bool groups = false;     // listen --groups: each group received, as it comes
    std::string logFile;     // listen --log FILE: the groups received, as an RDS Spy log
    std::string decodeFile;  // decode FILE: the log decoded; "-" for standard input
    bool timestamp = false;  // decode --timestamp: events at the log's time stamps
    // decode --mpx-rate HZ: the file is raw 16-bit FM multiplex at HZ samples a second.
    std::optional<double> mpxRateHz;
    // decode of an I/Q recording (FILE.sigmf-meta, or raw cu8): --freq MHZ the station in it,
    // and --iq-rate HZ with --centre MHZ a raw file's samples a second and centre in Hz.
    std::optional<uint32_t> iqStationKHz;
    std::optional<uint32_t> iqRateHz;
    std::optional<uint32_t> iqCentreHz;
    // The FM stack: "sim", "v4l2", "sdr" or the path of a libFMS_API.so ("" as selvor finds
    // it), and the V4L2 radio device (implies the V4L2 stack).
    std::string stack;
    std::string device;
    // The software radio's source (rtlsdr, rtl_tcp:HOST:PORT, a recording) and where its
    // sound goes (a WAV file, or off); either implies the software radio.
    std::string source;
    std::string audio;
};

// Parses argv (without the program name). An option's value follows it as the next word or
// after '=' (--stations=FILE). On failure returns nullopt with a one-line message in *error.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string *error);

// "99.5" and "99.50" are MHz, "99500" is kHz; 76.0 to 108.0 MHz on the 50 kHz raster.
std::optional<uint32_t> parseFrequency(const std::string &text);

// The text of --help.
std::string usageText();

// The line of --version: "fmradio 1.0.0".
std::string versionText();

}  // namespace fmradio
