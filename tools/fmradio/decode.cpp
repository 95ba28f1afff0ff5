/*
 * Plays a log or recording through the simulated stack and prints the station's changes at the
 * log's own times. readDecodeSource turns the input into a GroupLog; runDecode writes its groups
 * and a one-station file to a scratch folder, opens the radio on them and passes each snapshot to
 * a ChangeTracker. The tracker's callback asks LogPosition which line of the log a group count
 * stands for, and takes the event's time from that line. LogPosition keeps state between calls, so
 * snapshots must reach it in the order they were taken.
 */
#include "decode.hpp"

#include <tavrin_extended.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

#include "interrupt.hpp"
#include "iq_input.hpp"
#include "listen.hpp"
#include "mpx_input.hpp"
#include "output.hpp"
#include "radio.hpp"

#if !defined(_WIN32)
#include <unistd.h>
#else
#include <process.h>
#endif

namespace fmradio {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kDefaultKHz = 100000;
constexpr uint32_t kLowestKHz = 87500;
constexpr uint32_t kHighestKHz = 108000;
constexpr uint32_t kRasterKHz = 100;
constexpr double kFullSpeed = 1000.0;             // the stack's highest
constexpr double kGroupSeconds = 104.0 / 1187.5;  // 104 bits at 1187.5 bit/s
constexpr auto kPoll = std::chrono::milliseconds(10);
// The stack sends nothing more once the log is through: a view that stops changing for this
// long has decoded all of it (a PI that took over mid-log counts its groups anew).
constexpr auto kQuietEnd = std::chrono::seconds(2);

void setEnvironment(const char *name, const std::string &value) {
#if defined(_WIN32)
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

int processId() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

// A folder of the system's temporary files, removed with what it holds.
class ScratchFolder {
  public:
    ScratchFolder() {
        // The process id keeps parallel runs apart, the counter several folders within one
        // process.
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("fmradio-decode-" + std::to_string(processId()) + "-" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still names it.
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    const fs::path &path() const { return path_; }

  private:
    fs::path path_;
};

// A frequency of 0 fails the lower bound, so "not given" counts as not tunable.
bool tunable(uint32_t kHz) {
    return kHz >= kLowestKHz && kHz <= kHighestKHz && kHz % kRasterKHz == 0;
}

// The log again as the stack reads it: the lines of its groups, complete or not.
std::string plainText(const rdslog::GroupLog &log) {
    std::string out;
    char block[8];
    for (const rdslog::LoggedGroup &g : log.groups) {
        for (int k = 0; k < 4; ++k) {
            if (k > 0) out += ' ';
            // Bit k of missing stands for block k: with missing = 4 the third block is written as
            // dashes, as in "1234 5678 ---- 9ABC".
            if ((g.missing >> k) & 1u) {
                out += "----";
            } else {
                std::snprintf(block, sizeof block, "%04X", g.blocks[k]);
                out += block;
            }
        }
        out += '\n';
    }
    return out;
}

// Enough of a file's start to tell a WAV header, or bytes no text log holds.
constexpr size_t kSniffBytes = 4096;

// A file shorter than kSniffBytes gives just the bytes it has, and one that cannot be opened gives
// an empty string, which looksBinary does not take for binary.
std::string headOf(const std::string &path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return "";  // readGroupLog says what it is instead
    std::ifstream in(path, std::ios::binary);
    std::string head(kSniffBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

// Control characters other than the white space of text: a binary file.
bool looksBinary(std::string_view bytes) {
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would compare below 0x20; as
        // unsigned they pass, so UTF-8 text is not taken for binary.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v' &&
            u != 0x1A)  // DOS's end-of-file mark after old text files
            return true;
    }
    return false;
}

std::string notDecodable(const std::string &name) {
    return name +
           ": is neither a WAV recording of the FM multiplex nor a group log (raw 16-bit "
           "multiplex samples: give --mpx-rate HZ; raw cu8 I/Q: --iq-rate HZ --centre MHZ)";
}

std::string stampedLine(const std::string &event, const std::string &stamp,
                        const std::string &value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "[%s] %-9s %s", stamp.c_str(), event.c_str(), value.c_str());
    return buf;
}

}  // namespace

// The first complete group that has a frequency decides alone: if it says 87450, the result is
// 100000 even when the header holds a tunable 98000. The header counts only when no complete group
// has a frequency.
uint32_t replayFrequency(const rdslog::GroupLog &log) {
    for (const rdslog::LoggedGroup &g : log.groups)
        if (g.complete() && g.frequencyKHz != 0)
            return tunable(g.frequencyKHz) ? g.frequencyKHz : kDefaultKHz;
    if (tunable(log.headerFrequencyKHz)) return log.headerFrequencyKHz;
    return kDefaultKHz;
}

// Maps the n-th complete group (from 0) to its index in log.groups: complete, incomplete, complete
// gives {0, 2}.
LogPosition::LogPosition(const rdslog::GroupLog &log) {
    for (size_t i = 0; i < log.groups.size(); ++i)
        if (log.groups[i].complete()) completeAt_.push_back(i);
}

size_t LogPosition::lineOf(uint32_t groupsDecoded) {
    if (groupsDecoded < last_) base_ += last_;
    last_ = groupsDecoded;
    if (completeAt_.empty()) return 0;
    const size_t n = base_ + (groupsDecoded == 0 ? 0 : groupsDecoded - 1);
    // A count past the end stays on the last complete group; the empty case has returned above, so
    // size() - 1 cannot wrap.
    return completeAt_[std::min(n, completeAt_.size() - 1)];
}

double LogPosition::secondsOf(size_t line) {
    return static_cast<double>(line + 1) * kGroupSeconds;
}

std::optional<rdslog::GroupLog> readDecodeInput(const std::string &file, std::string *error) {
    if (file != "-") return rdslog::readGroupLog(file, error);
    std::string text;
    char buffer[64 * 1024];
    bool tooLarge = false;
    // The last, short chunk makes read fail but leaves gcount above 0, so it is still appended.
    // Reading stops at the first chunk that passes the limit, which bounds the memory an endless
    // stream can take.
    while (!tooLarge && (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0)) {
        text.append(buffer, static_cast<size_t>(std::cin.gcount()));
        tooLarge = text.size() > rdslog::kMaxGroupLogBytes;
    }
    // A recording piped in is far larger than any log: its kind first.
    if (isWavHeader(text)) {
        *error =
            "standard input: a WAV recording is read from a file; raw samples from "
            "standard input need --mpx-rate HZ";
        return std::nullopt;
    }
    if (looksBinary(std::string_view(text).substr(0, kSniffBytes))) {
        *error = notDecodable("standard input");
        return std::nullopt;
    }
    if (tooLarge) {
        *error = "standard input: is larger than 16 MiB";
        return std::nullopt;
    }
    std::string reason;
    auto log = rdslog::parseGroupLog(text, &reason);
    if (!log) *error = "standard input: " + reason;
    return log;
}

// Raw samples carry no header to recognise them by, so the options that declare them are looked at
// before the file's content. Standard input is not sniffed here, because the bytes could not be
// read again; readDecodeInput checks the text it has collected.
std::optional<rdslog::GroupLog> readDecodeSource(const Options &options, std::string *error) {
    const std::string &file = options.decodeFile;
    if (isIqInput(options)) return readIqRecording(options, error);
    if (options.mpxRateHz) return readMpxRecording(file, options.mpxRateHz, error);
    if (file != "-") {
        const std::string head = headOf(file);
        if (isWavHeader(head)) return readMpxRecording(file, std::nullopt, error);
        if (looksBinary(head)) {
            *error = notDecodable(file);
            return std::nullopt;
        }
    }
    return readDecodeInput(file, error);
}

// Returns kExitFailure when the input cannot be read, holds no complete group, cannot be written
// out again, or the radio does not open or tune. An interrupt counts as success, both while
// reading and during the replay.
int runDecode(const Options &options) {
    catchInterrupts();
    std::string error;
    const auto log = readDecodeSource(options, &error);
    // Ctrl-C while a recording is read (a stream on standard input) ends decode as it ends
    // listen: the radio would not open after it.
    if (interrupted()) return kExitSuccess;
    if (!log) {
        std::fprintf(stderr, "fmradio: %s\n", error.c_str());
        return kExitFailure;
    }
    LogPosition position(*log);
    // Past this check lineOf gives a valid index into log->groups, which the callback below relies
    // on.
    if (position.completeGroups() == 0) {
        std::fprintf(stderr, "fmradio: %s: no complete group to decode\n",
                     options.decodeFile == "-" ? "standard input" : options.decodeFile.c_str());
        return kExitFailure;
    }
    const uint32_t kHz = replayFrequency(*log);

    // The stack replays a file: the groups as plain lines, and a station that plays them once.
    const ScratchFolder scratch;
    const fs::path groupsFile = scratch.path() / "groups.txt";
    const fs::path stationFile = scratch.path() / "station.json";
    {
        // The enclosing block closes groups.txt, and the unnamed stream closes station.json at the
        // end of its statement, both before Radio::open is given the path.
        std::ofstream out(groupsFile, std::ios::binary);
        out << plainText(*log);
        nlohmann::json station = {{"frequency_khz", kHz},
                                  {"signal", 60},
                                  {"replay", groupsFile.string()},
                                  {"replay_loop", false}};
        std::ofstream(stationFile, std::ios::binary)
            << nlohmann::json{{"mode", "replace"}, {"stations", {station}}}.dump();
        if (!out) {
            std::fprintf(stderr, "fmradio: cannot write the groups to %s\n",
                         groupsFile.string().c_str());
            return kExitFailure;
        }
    }
    // Every group as logged: no stray bytes, no damage.
    setEnvironment("FM_SIM_GARBAGE_RATE", "0");
    setEnvironment("FM_SIM_ERROR_RATE", "0");
    // Only the stations file and the speed are replaced; the other options reach the radio as the
    // user gave them.
    Options radioOptions = options;
    radioOptions.stationsFile = stationFile.string();
    radioOptions.speed = kFullSpeed;
    auto radio = Radio::open(radioOptions, &error);
    if (!radio || !radio->tune(kHz, &error)) {
        std::fprintf(stderr, "fmradio: %s\n", error.c_str());
        return kExitFailure;
    }

    const bool json = options.json;
    const bool stamped = options.timestamp;
    // The tracker's own time is ignored, and onSnapshot is passed 0.0: at replay speed the clock
    // says nothing about the log, so the time comes from the group count in the snapshot.
    ChangeTracker tracker(
        [&](const std::string &event, double, const StationSnapshot &s, const std::string &text) {
            const size_t line = position.lineOf(s.groupsDecoded);
            const double seconds = LogPosition::secondsOf(line);
            const std::string &stamp = log->groups[line].time;
            if (json) {
                std::string out = eventJson(event, seconds, s);
                // A group logged without a time stamp gets no log_time, and in text output falls
                // back to the seconds from the log's start.
                if (stamped && !stamp.empty()) {
                    auto j = nlohmann::json::parse(out);
                    j["log_time"] = stamp;
                    // An indent of -1 keeps the object on one line; the replace handler
                    // substitutes bytes that are not valid UTF-8, where the default would throw.
                    out = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                }
                std::printf("%s\n", out.c_str());
            } else if (stamped && !stamp.empty()) {
                std::printf("%s\n", stampedLine(event, stamp, text).c_str());
            } else {
                std::printf("%s\n", eventLine(event, seconds, text).c_str());
            }
        });
    const uint32_t total = static_cast<uint32_t>(position.completeGroups());
    uint32_t lastChanges = RdsExGetChangeCount();
    auto quietSince = std::chrono::steady_clock::now();
    while (!interrupted()) {
        radio->waitForSnapshot(kPoll);
        for (const StationSnapshot &s : radio->takeSnapshots()) tracker.onSnapshot(s, 0.0);
        RdsExStation station{};
        RdsExGetStation(&station);
        // The usual end, without the quiet wait. If the PI changes after 600 of 1000 groups, the
        // new count reaches only 400, and the quiet check below ends the loop instead.
        if (station.groups >= total) break;
        const uint32_t changes = RdsExGetChangeCount();
        const auto now = std::chrono::steady_clock::now();
        // Any change restarts the quiet period, so a long log is not cut short while the view
        // keeps changing.
        if (changes != lastChanges) {
            lastChanges = changes;
            quietSince = now;
        } else if (now - quietSince >= kQuietEnd) {
            break;
        }
    }
    // The last groups' changes, which no callback may have brought yet.
    for (const StationSnapshot &s : radio->takeSnapshots()) tracker.onSnapshot(s, 0.0);
    std::fflush(stdout);
    return kExitSuccess;
}

}  // namespace fmradio
