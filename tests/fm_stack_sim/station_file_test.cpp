// Station files: the schema, the merge with the built-in stations, and errors that name the
// file, the line and the field.
#include "station_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "builtin_stations.hpp"
#include "group_log.hpp"

namespace fmsim {
namespace {

// One document covers three forms of station: one with nearly every field set, one without RDS,
// and one with a scrolling name. The parsed result is then merged with the built-in list in both
// modes.
TEST(StationFile, ReadsEveryField) {
    const std::string text = R"({
  "mode": "extend",
  "stations": [
    {"frequency_khz": 95000, "signal": 63, "pi": "0x1A2B", "ps": ["ONE", "TWO"],
     "ps_seconds": 2, "radiotext": "Gr\u00fc\u00dfe", "radiotext_seconds": 9, "pty": 5,
     "tp": true, "ta_every_seconds": 30, "ta_seconds": 4, "ms": "speech", "di": 9,
     "clock_offset_half_hours": -7, "tmc_8a": true, "eon": {"pi": "0x1A2C", "ps": "OTHER"}},
    {"frequency_khz": 80100, "rds": false},
    {"frequency_khz": 99500, "pi": 4660, "ps_scroll": "HELLO WORLD"}
  ]
})";
    StationFile file;
    std::string error;
    // ASSERT and not EXPECT, here and on the count below, because the later lines index into
    // file.stations and must not run on an empty list.
    ASSERT_TRUE(parseStationFile(text, "s.json", ".", &file, &error)) << error;
    ASSERT_EQ(file.stations.size(), 3u);
    const Station &s = file.stations[0];
    EXPECT_EQ(s.frequencyKHz, 95000u);
    EXPECT_EQ(s.signal, 63u);
    EXPECT_EQ(s.pi, 0x1A2B);
    // Names come back padded with spaces to the full 8 characters: "ONE" gains five.
    EXPECT_EQ(s.psFrames, (std::vector<std::string>{"ONE     ", "TWO     "}));
    EXPECT_EQ(s.radioTexts, (std::vector<std::string>{"Grüße"}));  // UTF-8, as the file has it
    EXPECT_EQ(s.pty, 5);
    EXPECT_TRUE(s.tp);
    // The text field "ms" becomes a flag: "speech" reads as false.
    EXPECT_FALSE(s.music);
    EXPECT_EQ(s.di, 9);
    // The document has no separate switch for the clock; this station gives only its offset, -7
    // half hours, which is three and a half hours behind.
    EXPECT_TRUE(s.sendsClock);
    EXPECT_EQ(s.clockOffsetHalfHours, -7);
    EXPECT_TRUE(s.sends8A);
    // The nested "eon" object yields both this flag and the other station's code on the next line.
    EXPECT_TRUE(s.sends14A);
    EXPECT_EQ(s.eonPi, 0x1A2C);
    // This entry has no pi and still parses, because rds is false. The error table below shows
    // that a station without that setting is refused when pi is missing.
    EXPECT_FALSE(file.stations[1].hasRds);
    // A code may be a JSON number as well as a hex string: 4660 is 0x1234.
    EXPECT_EQ(file.stations[2].pi, 4660);
    // An 8-character window has only 4 positions inside the 11 characters of "HELLO WORLD", so
    // more than 5 frames means the scroll does not stop at those.
    EXPECT_GT(file.stations[2].psFrames.size(), 5u);

    // Extending: the file's 99.5 replaces the built-in one, the rest stays.
    const StationList merged = mergeStations(builtinStations(), file);
    // Three stations come in and one takes the place of a built-in entry, so the list grows by
    // two. This relies on no built-in station using 95000 or 80100 kHz.
    EXPECT_EQ(merged.size(), builtinStations().size() + 2);
    for (const auto &m : merged) {
        if (m.frequencyKHz == 99500) {
            EXPECT_EQ(m.pi, 4660);
        }
    }
    // Set by hand to reuse the parsed stations. Nothing built in survives a replacing merge, so
    // the count is just the file's three.
    file.replaceBuiltin = true;
    EXPECT_EQ(mergeStations(builtinStations(), file).size(), 3u);
}

TEST(StationFile, ErrorsNameTheFileLineAndField) {
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"{\n \"stations\": [\n  {\"frequency_khz\": 95000,\n   \"pi\": \"D3A1\"}]}",
         "bad.json:4: stations[0].pi: expected a 16-bit code"},
        {"{\"stations\": [\n {\"frequency_khz\": 95000, \"pi\": 1},\n {\"frequency_khz\": "
         "120000}]}",
         "bad.json:3: stations[1].frequency_khz: expected a whole number from 76000 to 108000"},
        {"{\"stations\": [\n {\"frequency_khz\": 95050, \"pi\": 1}]}",
         "bad.json:2: stations[0].frequency_khz: must be a multiple of 100 kHz"},
        {"{\"stations\": [\n\n {\"frequency_khz\": 95000,\n \"pi\": 1,\n \"ps\": \"TOO LONG "
         "NAME\"}]}",
         "bad.json:5: stations[0].ps: longer than 8 characters"},
        {"{\"stations\": [{\"frequency_khz\": 95000, \"pi\": 1,\n \"colour\": \"red\"}]}",
         "bad.json:2: stations[0].colour: unknown field"},
        {"{\"stations\": [\n {\"frequency_khz\": 95000}]}",
         "bad.json:2: stations[0]: pi is missing"},
        // Limits count characters, not the bytes of their UTF-8.
        {"{\"stations\": [{\"frequency_khz\": 95000, \"pi\": 1,\n \"ps\": \"ÄÖÜäöüßéX\"}]}",
         "bad.json:2: stations[0].ps: longer than 8 characters"},
        {"{\"stations\": [{\"frequency_khz\": 95000, \"pi\": 1,\n\"radiotext\": [\"ok\", "
         "\"bell \\u0007\"]}]}",
         "bad.json:2: stations[0].radiotext[1]: control codes (U+0000..U+001F, U+007F..U+009F) "
         "are not text"},
        {"{\"stations\": [{\"frequency_khz\": 95000, \"pi\": 1,\n\"ps_scroll\": \"NEXT "
         "\\u0085LINE\"}]}",
         "bad.json:2: stations[0].ps_scroll: control codes"},
        {"{\"stations\": [{\"frequency_khz\": 95000, \"pi\": 1, \"ms\": \"noise\"}]}",
         "bad.json:1: stations[0].ms: expected \"music\" or \"speech\""},
        {"{\"stations\": [{\"frequency_khz\": 95000, \"pi\": 1,\n \"ta_every_seconds\": 5}]}",
         "bad.json:2: stations[0].ta_every_seconds: traffic announcements need"},
        {"{\"stations\": [\n{\"frequency_khz\": 95000, \"pi\": 1},\n{\"frequency_khz\": 95000, "
         "\"pi\": 2}]}",
         "bad.json:3: stations[1].frequency_khz: two stations on 95000 kHz"},
        {"{\"stations\": [{\"frequency_khz\": 95000, \"pi\": 1,\n \"replay\": \"missing.spy\"}]}",
         "bad.json:2: stations[0].replay: "},
        {"{\"mode\": \"merge\", \"stations\": []}", "bad.json:1: mode: expected"},
        {"{\"station\": []}", "bad.json:1: station: unknown field"},
        {"{\"stations\": [\n {\"frequency_khz\": 95000,,}]}",
         "bad.json:2: stations[0]: not valid JSON"},
        {"[1, 2]", "bad.json:1: expected an object"},
    };
    // The checks inside are EXPECTs, so one failing case does not hide the others, and the trace
    // prints the text that caused it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        StationFile file;
        std::string error;
        // The folder does not exist, so the case that replays missing.spy fails on every machine.
        // Its expected text stops after the field name and leaves the reason open.
        EXPECT_FALSE(parseStationFile(c.text, "bad.json", "/nonexistent", &file, &error));
        // rfind with position 0 can match only at the very start, which makes this a prefix test:
        // cases may leave out the end of a long message.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
}

TEST(StationFile, ReplayPathsAreTakenFromTheFilesFolder) {
    const auto capture =
        std::filesystem::path(FM_CAPTURE_DIR) / "CZ_2205_Radio-F1_2020-08-21_17-36-12.spy";
    // The captures are not needed to build or to run the other tests, so a machine without them
    // skips this one.
    if (!std::filesystem::exists(capture)) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    StationFile file;
    std::string error;
    // Only the bare file name goes into the JSON, so the log can be found only through the folder
    // passed to the parser.
    const std::string text = R"({"stations": [{"frequency_khz": 94000, "replay": ")" +
                             capture.filename().string() + "\"}]}";
    ASSERT_TRUE(parseStationFile(text, "s.json", capture.parent_path().string(), &file, &error))
        << error;
    EXPECT_EQ(file.stations[0].pi, 0x2205);  // from the log itself
    // Stops here if no log was loaded, since the next line dereferences the pointer. The count of
    // 899 belongs to this one capture and changes with the file.
    ASSERT_TRUE(file.stations[0].replayGroups);
    EXPECT_EQ(file.stations[0].replayGroups->size(), 899u);
}

// A folder of its own for the files a test makes, removed with everything in it.
class ScratchDir {
  public:
    // The process id keeps test runs in parallel apart, and leftovers under the same id are
    // cleared first. Two objects alive in one process would share the folder, and the second would
    // empty it.
    ScratchDir()
        : path_(std::filesystem::temp_directory_path() /
                ("station_file_test_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directory(path_);
    }
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test program.
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still used it.
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string path(const std::string &name) const { return (path_ / name).string(); }
    // The temporary stream is destroyed at the end of its statement, so the file is flushed and
    // closed before the path is returned.
    std::string write(const std::string &name, const std::string &text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

  private:
    std::filesystem::path path_;
};

// Files a user can hand over by mistake or malice: each is turned down quickly, with a message
// that names the file (and, inside the file, the line and the field), never with a hang, a
// silent failure or memory running out.
TEST(StationFile, HostileFilesAreRejectedWithTheirOwnMessage) {
    const ScratchDir dir;
    const std::string fifo = dir.path("fifo.spy");
    const std::string stationsFifo = dir.path("stations.fifo");
#if !defined(_WIN32)  // Windows has no FIFOs in the file system
    // Nobody ever writes to these FIFOs. A plain blocking open for reading would wait forever, so
    // the file's type has to be checked first.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(stationsFifo.c_str(), 0600), 0);
#endif
    std::filesystem::create_directory(dir.path("logs"));
    std::ofstream(dir.path("huge.spy")).close();
    // One byte over the limit is the smallest size that must be refused. resize_file needs an
    // existing file, hence the empty one created before it.
    std::filesystem::resize_file(dir.path("huge.spy"), rdslog::kMaxGroupLogBytes + 1);
    std::ofstream(dir.path("huge.json")).close();
    std::filesystem::resize_file(dir.path("huge.json"), kMaxStationFileBytes + 1);

    // 100 000 lists inside each other in 200 kB: parsed in full it costs time and memory
    // that grow with the square of the depth.
    constexpr size_t kLevels = 100000;
    const std::string deep =
        "{\"stations\": [" + std::string(kLevels, '[') + std::string(kLevels, ']') + "]}";
    std::string deepPath = "stations";
    // The outer object is level 1 and the stations list level 2, so each "[0]" adds one and
    // fifteen of them reach 17.
    for (int i = 0; i < 15; ++i) deepPath += "[0]";  // the 17th level is one too many

    auto replaying = [](const std::string &path) {
        return "{\"stations\": [{\"frequency_khz\": 95000,\n \"replay\": \"" + path + "\"}]}";
    };
    // Starts with a colon to follow a path directly; the rows about the station file itself drop
    // it with substr(1).
    const std::string notRegular = ": is not a regular file (a FIFO or a device)";
    struct Row {
        std::string what;
        std::string file;  // the station file given to the stack
        std::string expected;
        bool posixDevice = false;  // a FIFO or /dev/zero, which Windows does not have
    };
    // The write calls run while this array is built, so every file exists before the loop starts.
    // A field given twice is reported at its second place, and an overlong number is quoted by its
    // first 32 digits.
    const Row rows[] = {
        {"nesting 100 000 levels deep", dir.write("deep.json", deep),
         dir.path("deep.json") + ":1: " + deepPath + ": nested deeper than 16 levels"},
        {"a number beyond a double",
         dir.write("big.json",
                   "{\"stations\": [{\"frequency_khz\": 95000, "
                   "\"pi\": 1,\n \"ps_seconds\": 1e400}]}"),
         dir.path("big.json") + ":2: stations[0].ps_seconds: the number 1e400 is out of range"},
        {"a number beyond a double, in a list",
         dir.write("big-list.json",
                   "{\"stations\": [{\"frequency_khz\": 95000, \"pi\": 1,\n "
                   "\"ps\": [\"ONE\",\n -2e308]}]}"),
         dir.path("big-list.json") + ":3: stations[0].ps[1]: the number -2e308 is out of range"},
        {"a whole number of a thousand digits",
         dir.write("digits.json",
                   "{\"stations\": [{\"frequency_khz\": " + std::string(1000, '9') + "}]}"),
         dir.path("digits.json") + ":1: stations[0].frequency_khz: the number " +
             std::string(32, '9') + "... is out of range"},
        {"a field given twice",
         dir.write("twice.json",
                   "{\"stations\": [{\"frequency_khz\": 95000,\n \"pi\": 1,\n \"pi\": 2}]}"),
         dir.path("twice.json") + ":3: stations[0].pi: duplicate field"},
        {"the mode given twice",
         dir.write("mode.json", "{\"mode\": \"extend\",\n\"mode\": \"replace\", \"stations\": []}"),
         dir.path("mode.json") + ":2: mode: duplicate field"},
        {"replaying /dev/zero", dir.write("zero.json", replaying("/dev/zero")),
         dir.path("zero.json") + ":2: stations[0].replay: /dev/zero" + notRegular, true},
        {"replaying a FIFO", dir.write("fifo.json", replaying("fifo.spy")),
         dir.path("fifo.json") + ":2: stations[0].replay: " + fifo + notRegular, true},
        {"replaying a directory", dir.write("dir.json", replaying("logs")),
         dir.path("dir.json") + ":2: stations[0].replay: " + dir.path("logs") + ": is a directory"},
        {"replaying a log beyond 16 MiB", dir.write("long.json", replaying("huge.spy")),
         dir.path("long.json") + ":2: stations[0].replay: " + dir.path("huge.spy") +
             ": is larger than 16 MiB"},
        {"a station file beyond 1 MiB", dir.path("huge.json"),
         dir.path("huge.json") + ": the station file is larger than 1 MiB"},
        {"/dev/zero as the station file", "/dev/zero",
         "/dev/zero: the station file" + notRegular.substr(1), true},
        {"a FIFO as the station file", stationsFifo,
         stationsFifo + ": the station file" + notRegular.substr(1), true},
        {"a directory as the station file", dir.path("logs"),
         dir.path("logs") + ": the station file is a directory"},
    };
    for (const Row &row : rows) {
#if defined(_WIN32)
        if (row.posixDevice) continue;
#endif
        SCOPED_TRACE(row.what);
        StationFile file;
        std::string error;
        EXPECT_FALSE(readStationFile(row.file, &file, &error));
        // Compares the whole message, unlike the prefix test above, so any change of wording must
        // be made here too.
        EXPECT_EQ(error, row.expected);
    }
}

TEST(StationFile, MissingFileIsNamed) {
    StationFile file;
    std::string error;
    // There is no text to point into, so the message carries the path alone, without line or
    // field.
    EXPECT_FALSE(readStationFile("/nonexistent/stations.json", &file, &error));
    EXPECT_EQ(error, "/nonexistent/stations.json: cannot open the station file");
}

}  // namespace
}  // namespace fmsim
