// Any bytes given as a station file are accepted or refused with a reason that names the file
// and a line; what is accepted keeps the schema's limits, and merging it with the built-in
// stations leaves one station per frequency, in order. Replayed logs are looked up beside the
// seed station files that the build writes.
#include <builtin_stations.hpp>
#include <cstddef>
#include <cstdint>
#include <set>
#include <station_file.hpp>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t kLowestKHz = 76000;
constexpr uint32_t kHighestKHz = 108000;
constexpr uint32_t kStepKHz = 100;
constexpr size_t kPsChars = 8;
constexpr size_t kRadioTextChars = 64;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Characters of UTF-8 text: its bytes but the continuation bytes.
size_t characters(const std::string &text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

void checkStation(const fmsim::Station &s) {
    check(s.frequencyKHz >= kLowestKHz && s.frequencyKHz <= kHighestKHz);
    check(s.frequencyKHz % kStepKHz == 0);
    check(s.signal <= 100 && s.pty <= 31 && s.di <= 15);
    check(s.clockOffsetHalfHours >= -24 && s.clockOffsetHalfHours <= 24);
    for (const std::string &frame : s.psFrames) check(characters(frame) == kPsChars);
    for (const std::string &text : s.radioTexts) check(characters(text) <= kRadioTextChars);
    check(s.eonPs.empty() || characters(s.eonPs) == kPsChars);
    check(s.psFrameSeconds > 0.0 && s.radioTextSeconds > 0.0);
    if (s.replayGroups)
        check(!s.replayGroups->empty() && s.pi == s.replayGroups->front().blocks[0]);
    if (s.taEverySeconds > 0.0) check(s.tp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string fileName = "stations.json";
    fmsim::StationFile file;
    std::string error;
    if (!fmsim::parseStationFile(text, fileName, FM_FUZZ_STATION_DIR, &file, &error)) {
        // "stations.json:LINE: ...", the line a number of the text's lines.
        check(error.compare(0, fileName.size() + 1, fileName + ":") == 0);
        const size_t colon = error.find(':', fileName.size() + 1);
        check(colon != std::string::npos && colon > fileName.size() + 1);
        const unsigned long line =
            std::stoul(error.substr(fileName.size() + 1, colon - fileName.size() - 1));
        size_t lines = 1;
        for (char c : text) lines += c == '\n' ? 1 : 0;
        check(line >= 1 && line <= lines);
        return 0;
    }
    check(error.empty());
    std::set<uint32_t> frequencies;
    for (const fmsim::Station &s : file.stations) {
        checkStation(s);
        check(frequencies.insert(s.frequencyKHz).second);
    }
    const fmsim::StationList merged = fmsim::mergeStations(fmsim::builtinStations(), file);
    for (size_t i = 1; i < merged.size(); ++i)
        check(merged[i - 1].frequencyKHz < merged[i].frequencyKHz);
    for (const fmsim::Station &s : file.stations) {
        bool found = false;
        for (const fmsim::Station &m : merged)
            found = found || (m.frequencyKHz == s.frequencyKHz && m.pi == s.pi);
        check(found);
    }
    if (file.replaceBuiltin) check(merged.size() == file.stations.size());
    return 0;
}
