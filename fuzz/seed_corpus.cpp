// Writes the fuzzers' seed corpora into the build tree: stack byte streams, event sequences,
// decoder groups and log excerpts cut from the real captures (when they are present), and a
// few hand-written station files with the small log they replay.
//   fuzz_seeds CAPTURE_DIR OUTPUT_DIR
#include <fms_api.h>
#include <selvor.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <group_log.hpp>
#include <iostream>
#include <random>
#include <rds_stream.hpp>
#include <string>
#include <vector>

#include "input_formats.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Seeds stay below the smallest -max_len that scripts/fuzz-smoke gives their target.
constexpr size_t kMaxLogSeedBytes = 8000;
constexpr size_t kStreamGroups = 300;
constexpr size_t kEventGroups = 200;
constexpr size_t kDecoderGroups = 400;
constexpr size_t kLargeChunkBytes = 4096;  // beyond the buffer's first 2048 bytes: it grows

// Collects one seed in memory, low byte first: dword(0x8001) appends 01 80 00 00. Nothing
// separates the steps of a seed, so each operation's operands must be complete and in order, or
// the fuzzer takes the next operation for an operand.
class Writer {
  public:
    void byte(uint8_t b) { bytes_.push_back(b); }
    void word(uint16_t w) {
        byte(static_cast<uint8_t>(w));
        byte(static_cast<uint8_t>(w >> 8));
    }
    void dword(uint32_t d) {
        word(static_cast<uint16_t>(d));
        word(static_cast<uint16_t>(d >> 16));
    }
    void raw(const uint8_t *data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }
    const Bytes &bytes() const { return bytes_; }

  private:
    Bytes bytes_;
};

// Ends the program with status 1 on failure. A failed open makes the write fail too, so the one
// test after it covers both.
void writeFile(const fs::path &path, const void *data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::cerr << "fuzz_seeds: cannot write " << path << "\n";
        std::exit(1);
    }
}

void writeSeed(const fs::path &dir, const std::string &name, const Bytes &bytes) {
    writeFile(dir / name, bytes.data(), bytes.size());
}

void writeText(const fs::path &path, const std::string &text) {
    writeFile(path, text.data(), text.size());
}

// The stack's byte stream of the complete groups, with the chip's occasional faults.
Bytes encode(const std::vector<rdslog::LoggedGroup> &groups, size_t first, size_t count,
             double errorRate, uint32_t seed) {
    fmsim::RdsEncoder encoder(fmsim::StreamFaults{errorRate, 0.01}, seed);
    Bytes out;
    // The range counts positions in the log, not groups encoded: 300 positions with 20 incomplete
    // groups give 280 groups of stream.
    for (size_t i = first; i < groups.size() && i < first + count; ++i) {
        // Only the block values go to the encoder, not the missing bits, so an incomplete group
        // would pass its empty blocks off as received data.
        if (!groups[i].complete()) continue;
        fmsim::RdsGroup g;
        std::copy(std::begin(groups[i].blocks), std::end(groups[i].blocks), g.blocks);
        encoder.encode(g, &out);
    }
    return out;
}

// Chunks of 7 to 61 bytes, as the simulated stack hands them over.
template <typename EachChunk>
void cutIntoChunks(const Bytes &stream, uint32_t seed, EachChunk each) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> length(7, 61);
    for (size_t at = 0; at < stream.size();) {
        // The last chunk takes what is left and may be shorter than 7 bytes: lengths of 61 and 50
        // cut 100 bytes into 61 and 39. An empty stream makes no call.
        const size_t n = std::min(length(rng), stream.size() - at);
        each(stream.data() + at, n);
        at += n;
    }
}

// Writes one stream in two different cuts. The small chunks can end in the middle of a group, so
// the synchroniser has to join it from the bytes it held.
void syncSeeds(const fs::path &dir, const std::string &name,
               const std::vector<rdslog::LoggedGroup> &groups) {
    using namespace fuzz::sync_input;
    const Bytes stream = encode(groups, 0, kStreamGroups, 0.02, 1);
    Writer chunks;
    cutIntoChunks(stream, 2, [&](const uint8_t *data, size_t n) {
        chunks.byte(kOpChunk);
        chunks.word(static_cast<uint16_t>(n));
        chunks.raw(data, n);
    });
    writeSeed(dir, name + ".chunks", chunks.bytes());

    // One large chunk, a retune, and the rest of the stream in one more.
    Writer large;
    // A stream of at most 4096 bytes goes into this chunk whole, and the one after the retune then
    // has length 0. Both lengths must fit a 16-bit word, or leftover bytes would be read as
    // operations.
    const size_t first = std::min(kLargeChunkBytes, stream.size());
    large.byte(kOpChunk);
    large.word(static_cast<uint16_t>(first));
    large.raw(stream.data(), first);
    large.byte(kOpRetune);
    large.byte(kOpChunk);
    large.word(static_cast<uint16_t>(stream.size() - first));
    large.raw(stream.data() + first, stream.size() - first);
    writeSeed(dir, name + ".large", large.bytes());
}

// Plays one session: register, power on, tune, receive, seek, power off. The stack holds tune and
// seek answers until a kOpDeliver, so one follows each of them before the next steps.
void stackEventSeed(const fs::path &dir, const std::string &name,
                    const std::vector<rdslog::LoggedGroup> &groups, uint32_t startTick) {
    using namespace fuzz::stack_input;
    Writer w;
    w.byte(kFlagDebugFunction);
    w.dword(startTick);
    // The result is an index into kScriptResults, not the stack's own code: 0 picks success, while
    // 1 would pick pending, whose code is 2.
    auto script = [&](uint8_t result, uint8_t status, uint32_t value) {
        w.byte(result);
        w.byte(status);
        w.dword(value);
    };
    w.byte(kOpRegisterEvent);
    w.byte(1);
    w.byte(kOpRegisterWindow);
    w.byte(1);
    w.dword(0x8001);
    w.byte(kOpPower);
    w.byte(1);
    w.byte(static_cast<uint8_t>(startTick % 3));
    script(0, 0, 0);
    w.byte(kOpSetProperty);
    w.byte(FM_PROP_FREQUENCY);
    // Only the first group's frequency is tuned; an empty log or a frequency of 0 falls back to
    // 99500 kHz.
    w.dword(groups.empty() || groups.front().frequencyKHz == 0 ? 99500
                                                               : groups.front().frequencyKHz);
    script(0, 0, 0);
    w.byte(kOpDeliver);
    const Bytes stream = encode(groups, 0, kEventGroups, 0.02, 3);
    unsigned n = 0;
    cutIntoChunks(stream, 4, [&](const uint8_t *data, size_t count) {
        w.byte(kOpRds);
        w.word(static_cast<uint16_t>(count));
        w.raw(data, count);
        if (++n % 8 == 0) {
            w.byte(kOpFetch);
            w.byte(7);
        }
        // Every 32nd chunk is also an eighth one, so this follows a fetch. The clock moves before
        // the posted records are read, so those still waiting are at least 64 s old. From
        // 0xFFFF0000 the wrap is 65536 ms away, and the second move passes it at the latest.
        if (n % 32 == 0) {
            w.byte(kOpClock);
            w.word(4000);  // 64 s
            w.byte(kOpReadPosted);
        }
    });
    w.byte(kOpGetProperty);
    w.byte(FM_PROP_RSSI);
    script(0, 0, 42);
    w.byte(kOpSeek);
    w.byte(0);
    script(0, 9, 101100);
    w.byte(kOpDeliver);
    w.byte(kOpFetch);
    w.byte(7);
    w.byte(kOpPower);
    w.byte(0);
    // The band byte belongs to the operation even when it powers off; without it the script would
    // be read from the wrong byte.
    w.byte(0);
    script(0, 0, 0);
    writeSeed(dir, name, w.bytes());
}

// Seeks across the combined band: the wrap at its top and the seek that goes on in the other
// stack band after stopping at the edge of one.
void combinedBandSeed(const fs::path &dir) {
    using namespace fuzz::stack_input;
    Writer w;
    w.byte(0);
    w.dword(0);
    auto script = [&](uint8_t result, uint8_t status, uint32_t value) {
        w.byte(result);
        w.byte(status);
        w.dword(value);
    };
    w.byte(kOpRegisterEvent);
    w.byte(1);
    w.byte(kOpPower);
    w.byte(1);
    w.byte(2);
    script(0, 0, 0);
    w.byte(kOpSetProperty);
    w.byte(FM_PROP_FREQUENCY);
    w.dword(108000);
    script(0, 0, 0);
    w.byte(kOpDeliver);
    w.byte(kOpSeek);
    w.byte(FM_SEEK_UP);
    script(0, FMS_SEEK_REACHED_BAND_LIMIT, 88000);
    // Two deliveries for one seek: the first brings the stop at the band limit, the second is for
    // the seek that goes on in the other stack band.
    w.byte(kOpDeliver);
    w.byte(kOpDeliver);
    w.byte(kOpSeek);
    w.byte(FM_SEEK_DOWN);
    script(0, FMS_SEEK_SUCCESSED, 76000);
    w.byte(kOpDeliver);
    w.byte(kOpFetch);
    w.byte(7);
    writeSeed(dir, "combined_band_seeks", w.bytes());
}

void decoderSeed(const fs::path &dir, const std::string &name,
                 const std::vector<rdslog::LoggedGroup> &groups) {
    using namespace fuzz::decoder_input;
    Writer w;
    w.byte(kFlagCallback);
    const size_t count = std::min(groups.size(), kDecoderGroups);
    for (size_t i = 0; i < count; ++i) {
        const rdslog::LoggedGroup &g = groups[i];
        // High byte first, unlike Writer::word: 0x232D is written as 23 2D.
        for (uint16_t block : g.blocks) {
            w.byte(static_cast<uint8_t>(block >> 8));
            w.byte(static_cast<uint8_t>(block));
        }
        // A block not received counts as errored; the first group and the middle one retune.
        uint8_t extra = g.missing & 0x0F;
        // Block B missing from the first group gives 0x02 | 0x80 = 0x82. The reason bits stay 0,
        // and a log of one group retunes once, as both positions are then 0.
        if (i == 0 || i == count / 2) extra |= kRetune;
        w.byte(extra);
    }
    writeSeed(dir, name, w.bytes());
}

void logSeed(const fs::path &dir, const fs::path &capture) {
    std::ifstream in(capture, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > kMaxLogSeedBytes) {
        text.resize(kMaxLogSeedBytes);
        // Drops the line that the limit cut in two. With no line end in the text, rfind gives
        // npos, npos + 1 wraps to 0 and the seed is empty.
        text.resize(text.rfind('\n') + 1);
    }
    writeText(dir / capture.filename(), text);
}

// Hand-written station files, and the small log they replay beside them.
void stationSeeds(const fs::path &seeds, const fs::path &stationDir) {
    // Goes to a folder of its own, so the corpus folder holds station files only. The third group
    // lacks block B, which gives the replay an incomplete group.
    writeText(stationDir / "replay.spy",
              "<recorder=\"RDS Spy\" date=\"2020-08-21\">\n"
              "232D 0548 E20D 4352 @2020/08/21 17:28:18.10\n"
              "232D 0549 E20D 6F20 @2020/08/21 17:28:18.19\n"
              "232D ---- 4150 5641 @2020/08/21 17:28:18.27\n"
              "232D 054B E20D 4154 @2020/08/21 17:28:18.36\n");
    // Between them the files give a PI as a hex string and as a number (57765 is 0xE1A5).
    // errors.json has a PI without 0x, a PS of 13 characters and an unknown key; duplicate.json
    // names one frequency twice.
    const std::pair<const char *, const char *> files[] = {
        {"extend.json",
         R"({
  "mode": "extend",
  "stations": [
    {
      "frequency_khz": 95000,
      "signal": 60,
      "pi": "0xD3A1",
      "ps": ["MY RADIO", "HITS"],
      "ps_seconds": 4,
      "radiotext": ["Now playing: something", "Next: something else"],
      "radiotext_seconds": 15,
      "pty": 10,
      "tp": true,
      "ta_every_seconds": 120,
      "ta_seconds": 15,
      "ms": "music",
      "di": 1,
      "clock_offset_half_hours": 2,
      "tmc_8a": true,
      "eon": {"pi": "0xD3A2", "ps": "OTHER"}
    },
    {"frequency_khz": 101100, "signal": 50, "replay": "replay.spy"}
  ]
}
)"},
        {"replace.json",
         R"({"mode": "replace", "stations": [
  {"frequency_khz": 76500, "pi": 57765, "ps_scroll": "SCROLLING ÄÖÜ NAME", "ms": "speech"},
  {"frequency_khz": 90100, "rds": false, "signal": 0}
]}
)"},
        {"errors.json",
         R"({"stations": [
  {"frequency_khz": 95050, "pi": "0xD3A1"},
  {"frequency_khz": 95000, "pi": "D3A1", "ps": "MUCH TOO LONG", "radiotext": []},
  {"frequency_khz": 96000, "pi": "0x1234", "ta_every_seconds": 60, "unknown": 1}
]}
)"},
        {"duplicate.json",
         R"({"stations": [{"frequency_khz": 88300, "pi": "0x0001"},
                 {"frequency_khz": 88300, "pi": "0x0002", "replay": "missing.rds"}]}
)"},
    };
    for (const auto &[name, text] : files) writeText(seeds / name, text);
}

}  // namespace

// The hand-written seeds come first and need no captures, so a run without any still writes them
// and returns 0.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: fuzz_seeds CAPTURE_DIR OUTPUT_DIR\n";
        return 2;
    }
    const fs::path captures = argv[1];
    const fs::path out = argv[2];
    const char *targets[] = {"rds_sync_fuzzer",     "stack_event_fuzzer", "group_decoder_fuzzer",
                             "full_decoder_fuzzer", "group_log_fuzzer",   "station_file_fuzzer"};
    for (const char *t : targets) fs::create_directories(out / t);
    fs::create_directories(out / "stations");
    stationSeeds(out / "station_file_fuzzer", out / "stations");
    combinedBandSeed(out / "stack_event_fuzzer");

    std::error_code missing;
    std::vector<fs::path> files;
    // With an error code passed in, a capture folder that cannot be opened gives an empty loop
    // instead of an exception.
    for (const auto &entry : fs::directory_iterator(captures, missing))
        files.push_back(entry.path());
    // Directory order is unspecified; sorting gives each capture the same start tick on every run
    // over the same files.
    std::sort(files.begin(), files.end());
    // Steps of 0x2000 start the first eight logs at 0xFFFF0000 to 0xFFFFE000 and the ninth at 0.
    uint32_t tick = 0xFFFF0000u;  // some runs start just before the tick counter wraps
    for (const fs::path &file : files) {
        const std::string ext = file.extension().string();
        // Tested before the extension, so a report is not read as a group log whatever its ending;
        // group_log_fuzzer gives each input to both parsers.
        if (file.filename().string().find("rdsspy-report") != std::string::npos) {
            logSeed(out / "group_log_fuzzer", file);
            continue;
        }
        if (ext != ".spy" && ext != ".rds") continue;
        std::string error;
        const auto log = rdslog::readGroupLog(file.string(), &error);
        if (!log) {
            std::cerr << "fuzz_seeds: " << error << "\n";
            return 1;
        }
        // The stem alone names these seeds, so two captures that differ only in extension would
        // share them and the later would overwrite the earlier.
        const std::string name = file.stem().string();
        logSeed(out / "group_log_fuzzer", file);
        syncSeeds(out / "rds_sync_fuzzer", name, log->groups);
        stackEventSeed(out / "stack_event_fuzzer", name, log->groups, tick);
        tick += 0x2000u;
        decoderSeed(out / "group_decoder_fuzzer", name, log->groups);
        decoderSeed(out / "full_decoder_fuzzer", name, log->groups);  // the same input format
    }
    return 0;
}
