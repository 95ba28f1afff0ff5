// fmradio's group logs as a user handles them: decode of each log format, decode beside
// listen on the same capture, listen --groups and --log read back by decode, and a replay's
// loop point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <group_log.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell_process.hpp"

namespace {

namespace fs = std::filesystem;
using fmtest::ProcessResult;

fs::path scratch(const std::string &name) {
    return fs::temp_directory_path() / ("fmradio_files_" + std::to_string(getpid()) + "_" + name);
}

ProcessResult fmradio(const std::string &args, const std::string &env = "") {
    return fmtest::runShell(env + " " + FMRADIO_BIN + " " + args, scratch("stderr"));
}

fs::path capture(const char *name) {
    return fs::path(FM_CAPTURE_DIR) / name;
}

#define NEED_CAPTURE(path)                                   \
    do {                                                     \
        if (!fs::exists(path)) {                             \
            GTEST_SKIP() << (path).string() << " is absent"; \
        }                                                    \
    } while (false)

constexpr const char *kVltava = "CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy";
constexpr uint32_t kVltavaKHz = 100000;  // the log names none: decode plays it at 100.0 MHz

// A station file replaying log once (or looping) at kHz.
fs::path replayStation(const fs::path &log, uint32_t kHz, bool loop) {
    const fs::path file = scratch(std::string("station_") + (loop ? "loop" : "once") + ".json");
    nlohmann::json station = {{"frequency_khz", kHz}, {"replay", log.string()}};
    if (!loop) station["replay_loop"] = false;
    std::ofstream(file) << nlohmann::json{{"mode", "replace"}, {"stations", {station}}}.dump();
    return file;
}

// The events of a human listing, without their times: (event, value) in order.
using Events = std::vector<std::pair<std::string, std::string>>;
Events eventsOf(const std::string &out) {
    Events events;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t close = line.find("] ");
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string event, value;
        rest >> event;
        std::getline(rest >> std::ws, value);
        if (event != "tuned" && event != "group") events.emplace_back(event, value);
    }
    return events;
}

// Two runs show the same events: every PS, radiotext and clock time in the same order (the
// decoder announces each, so both see each at its own group), and the same last value of
// every other kind (those are read when polled, which may skip a value in between).
void expectSameEvents(const Events &a, const Events &b) {
    auto exact = [](const Events &e) {
        Events out;
        for (const auto &ev : e)
            if (ev.first == "ps" || ev.first == "rt" || ev.first == "clock") out.push_back(ev);
        return out;
    };
    auto last = [](const Events &e) {
        std::map<std::string, std::string> out;
        for (const auto &ev : e) out[ev.first] = ev.second;
        return out;
    };
    EXPECT_EQ(exact(a), exact(b));
    EXPECT_EQ(last(a), last(b));
}

std::string valueOf(const Events &events, const std::string &event) {
    for (const auto &e : events)
        if (e.first == event) return e.second;
    return "";
}

TEST(FmradioFiles, DecodeReadsEachLogFormat) {
    struct Case {
        const char *capture;
        const char *pi;
        const char *ps;  // "" where no source states it
    };
    // RDS Spy's report of the Vltava session states its PS; the others' PI is in their names.
    const Case cases[] = {
        {kVltava, "0x232D", "R-VLTAVA"},
        {"UK_C202_BBC-R2_2015-09-27_23-54-01.rds", "0xC202", ""},
        {"FI_6403_YLE-Suomi_2018-09-05_15-15-59.rds", "0x6403", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.capture);
        const fs::path log = capture(c.capture);
        NEED_CAPTURE(log);
        const ProcessResult r = fmradio("decode " + log.string());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Events events = eventsOf(r.out);
        EXPECT_EQ(valueOf(events, "pi"), c.pi) << r.out;
        if (*c.ps != '\0') {
            EXPECT_EQ(valueOf(events, "ps"), c.ps) << r.out;
        }
        EXPECT_FALSE(valueOf(events, "rt").empty()) << r.out;
    }
    // The plain format: the same groups without header or time stamps, from standard input,
    // decode alike.
    const fs::path spy = capture(kVltava);
    NEED_CAPTURE(spy);
    std::string error;
    const auto parsed = rdslog::readGroupLog(spy.string(), &error);
    ASSERT_TRUE(parsed) << error;
    const fs::path plain = scratch("plain.txt");
    {
        std::ofstream out(plain);
        for (const auto &g : parsed->groups) {
            char line[32];
            std::snprintf(line, sizeof line, "%04x %04x %04x %04x\n", g.blocks[0], g.blocks[1],
                          g.blocks[2], g.blocks[3]);
            out << line;
        }
    }
    const ProcessResult fromSpy = fmradio("decode " + spy.string());
    const ProcessResult fromPlain = fmradio("decode - < " + plain.string());
    ASSERT_EQ(fromPlain.exitCode, 0) << fromPlain.err;
    EXPECT_EQ(fromPlain.out, fromSpy.out);  // the times too: they count the log's lines
    fs::remove(plain);
}

TEST(FmradioFiles, DecodeTimestampsAreTheLogsOwn) {
    const fs::path log = capture(kVltava);
    NEED_CAPTURE(log);
    std::string error;
    const auto parsed = rdslog::readGroupLog(log.string(), &error);
    ASSERT_TRUE(parsed) << error;
    std::set<std::string> stamps;
    for (const auto &g : parsed->groups) stamps.insert(g.time);
    const ProcessResult r = fmradio("decode --json --timestamp " + log.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = fmtest::jsonLines(r.out);
    ASSERT_FALSE(lines.empty());
    std::string psStamp;
    for (const auto &j : lines) {
        ASSERT_TRUE(j.contains("log_time")) << j.dump();
        EXPECT_EQ(stamps.count(j["log_time"].get<std::string>()), 1u) << j.dump();
        if (j["event"] == "ps") psStamp = j["log_time"];
    }
    // The human form puts the stamp where listen puts the seconds.
    const ProcessResult text = fmradio("decode --timestamp " + log.string());
    EXPECT_NE(text.out.find("[" + psStamp + "] ps        R-VLTAVA"), std::string::npos) << text.out;
}

TEST(FmradioFiles, DecodeShowsTheEventsOfListenOnTheSameCapture) {
    const fs::path log = capture(kVltava);
    NEED_CAPTURE(log);
    const ProcessResult decoded = fmradio("decode " + log.string());
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    // 807 groups at 1000 times the rate take well under a second: listen sees them all.
    const fs::path station = replayStation(log, kVltavaKHz, false);
    const ProcessResult listened =
        fmradio("listen 100.0 --speed 1000 --seconds 3 --stations " + station.string(),
                "FM_SIM_GARBAGE_RATE=0");
    ASSERT_EQ(listened.exitCode, 0) << listened.err;
    const Events a = eventsOf(decoded.out), b = eventsOf(listened.out);
    EXPECT_EQ(valueOf(a, "rt"), "ArtCafe - Jak vnimat les a jeho budoucnost? Les je oblibena c...");
    expectSameEvents(a, b);
    fs::remove(station);
}

TEST(FmradioFiles, ListenLogIsReadBackGroupForGroup) {
    const fs::path log = capture(kVltava);
    NEED_CAPTURE(log);
    const fs::path station = replayStation(log, kVltavaKHz, false);
    const fs::path recorded = scratch("recorded.spy");
    const ProcessResult listened =
        fmradio("listen 100.0 --speed 1000 --seconds 3 --json --groups --log " + recorded.string() +
                    " --stations " + station.string(),
                "FM_SIM_GARBAGE_RATE=0");
    ASSERT_EQ(listened.exitCode, 0) << listened.err;
    std::vector<std::vector<std::string>> printed;
    for (const auto &j : fmtest::jsonLines(listened.out)) {
        if (j["event"] != "group") continue;
        EXPECT_EQ(j["errored"], nlohmann::json({false, false, false, false})) << j.dump();
        printed.push_back(j["blocks"].get<std::vector<std::string>>());
    }
    std::string error;
    const auto original = rdslog::readGroupLog(log.string(), &error);
    const auto back = rdslog::readGroupLog(recorded.string(), &error);
    ASSERT_TRUE(original && back) << error;
    EXPECT_EQ(back->format, rdslog::GroupLogFormat::RdsSpy);
    EXPECT_EQ(back->headerFrequencyKHz, kVltavaKHz);
    // Every group the station sent, once, in order: as printed, as logged, as captured.
    ASSERT_EQ(back->groups.size(), original->completeCount());
    ASSERT_EQ(printed.size(), back->groups.size());
    size_t i = 0;
    for (const auto &g : original->groups) {
        if (!g.complete()) continue;
        const auto &r = back->groups[i];
        EXPECT_TRUE(r.complete());
        EXPECT_FALSE(r.time.empty());
        for (int k = 0; k < 4; ++k) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", g.blocks[k]);
            EXPECT_EQ(r.blocks[k], g.blocks[k]) << "group " << i;
            EXPECT_EQ(printed[i][static_cast<size_t>(k)], hex) << "group " << i;
        }
        ++i;
    }
    // And decode reads the recording as it reads the capture.
    expectSameEvents(eventsOf(fmradio("decode " + recorded.string()).out),
                     eventsOf(fmradio("decode " + log.string()).out));
    fs::remove(recorded);
    fs::remove(station);
}

TEST(FmradioFiles, AReplayStartsANewRadiotextWhereItLoops) {
    // A log that ends inside one text and starts inside another, both under flag A: the end
    // and the start together make "END OF THE TEXT", which the station never sent. In between
    // a whole text under flag B, twice.
    auto rt = [](int ab, int segment, const char *chars) {
        char line[40];
        std::snprintf(line, sizeof line, "1234 %04X %02X%02X %02X%02X\n",
                      0x2000 | (ab << 4) | segment, chars[0] & 0xFF, chars[1] & 0xFF,
                      chars[2] & 0xFF, chars[3] & 0xFF);
        return std::string(line);
    };
    std::string text = rt(0, 2, "HE T") + rt(0, 3, "EXT\r");  // the start: a text's end
    for (int cycle = 0; cycle < 2; ++cycle) text += rt(1, 0, "BETW") + rt(1, 1, "EEN\r");
    text += rt(0, 0, "END ") + rt(0, 1, "OF T");  // the end: a text not finished
    const fs::path log = scratch("loop.txt");
    std::ofstream(log) << text;
    const fs::path station = replayStation(log, 95000, true);
    const ProcessResult r =
        fmradio("listen 95.0 --speed 1000 --seconds 2 --stations " + station.string(),
                "FM_SIM_GARBAGE_RATE=0");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> texts;
    for (const auto &e : eventsOf(r.out))
        if (e.first == "rt") texts.insert(e.second);
    // Without a new text at the loop, "END OF T" ran on into "HE TEXT" under flag A.
    EXPECT_EQ(texts, std::set<std::string>({"BETWEEN"})) << r.out;
    fs::remove(log);
    fs::remove(station);
}

}  // namespace
