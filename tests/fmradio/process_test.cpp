// fmradio as a user runs it: its output, its JSON, its errors, and the live view in tmux.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "builtin_stations.hpp"
#include "shell_process.hpp"
#include "sim_constants.hpp"
#include "station_text.hpp"

namespace {

namespace fs = std::filesystem;

using fmtest::jsonLines;
using fmtest::ProcessResult;
using fmtest::readFile;

fs::path scratch(const std::string &name) {
    return fs::temp_directory_path() / ("fmradio_test_" + std::to_string(getpid()) + "_" + name);
}

// Runs a shell command line, capturing stdout and stderr.
ProcessResult runShell(const std::string &command) {
    return fmtest::runShell(command, scratch("stderr"));
}

ProcessResult fmradio(const std::string &args) {
    return runShell(std::string(FMRADIO_BIN) + " " + args);
}

std::string mhz(uint32_t kHz) {
    return std::to_string(kHz / 1000) + "." + std::to_string((kHz % 1000) / 100);
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The table's radiotext column, after MHz, signal, PI, PS, PTY and TP/TA (ASCII names).
constexpr size_t kTableTextColumn = 59;

bool endsWithOneOf(const std::string &line, const std::vector<std::string> &texts) {
    if (line.size() < kTableTextColumn) return false;
    for (const auto &t : texts)
        if (fmtest::showsStationText(t, line.substr(kTableTextColumn))) return true;
    return false;
}

bool isOneOf(const std::string &text, const std::vector<std::string> &texts) {
    for (const auto &t : texts)
        if (fmtest::showsStationText(t, text)) return true;
    return false;
}

// A station file naming one station that replays a log (a capture's name, or a path), at
// kHz; empty when the log is absent.
fs::path replayStationFile(const std::string &capture, uint32_t kHz = 95000) {
    const fs::path log =
        fs::path(capture).is_absolute() ? fs::path(capture) : fs::path(FM_CAPTURE_DIR) / capture;
    if (!fs::exists(log)) return {};
    const fs::path file = scratch("replay.json");
    std::ofstream out(file);
    out << R"({"mode": "replace", "stations": [{"frequency_khz": )" << kHz
        << R"(, "signal": 60, "replay": ")" << log.string() << "\"}]}";
    return file;
}

// ČRo Vltava: TP 0, TA 1 throughout (RDS Spy's report agrees), and a 64-character radiotext.
constexpr const char *kVltavaCapture = "CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy";
constexpr const char *kVltavaText =
    "ArtCafe - Jak vnimat les a jeho budoucnost? Les je oblibena c...";

TEST(FmradioProcess, ScanListsEveryBuiltinStationAboveTheSearchLevel) {
    const ProcessResult r = fmradio("scan --speed 20");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto &s : fmsim::builtinStations()) {
        SCOPED_TRACE(s.frequencyKHz);
        const std::string freq = mhz(s.frequencyKHz) + " ";
        const size_t at = r.out.find("\n" + freq);
        if (s.signal < fmsim::kDefaultSearchLevel) {
            EXPECT_EQ(at, std::string::npos);
            continue;
        }
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string line = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
        if (!s.hasRds) {
            EXPECT_NE(line.find("(no RDS)"), std::string::npos) << line;
            continue;
        }
        bool named = false;
        for (const auto &frame : s.psFrames)
            named |= line.find(trimmed(frame)) != std::string::npos;
        EXPECT_TRUE(named) << line;
        // The whole radiotext, and this station's own: it ends the line.
        EXPECT_TRUE(endsWithOneOf(line, s.radioTexts)) << line;
        EXPECT_EQ(line.find("(partial)"), std::string::npos) << line;
    }
    EXPECT_NE(r.out.find("\n10 stations\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("scan: station at 99.5 MHz"), std::string::npos) << r.err;  // progress
}

TEST(FmradioProcess, ListenJsonLinesParseAndCarryTheFields) {
    const ProcessResult r = fmradio("listen 99.5 --seconds 4 --speed 20 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::set<std::string> events;
    size_t count = 0;
    while (std::getline(lines, line)) {
        ++count;
        nlohmann::json j;
        ASSERT_NO_THROW(j = nlohmann::json::parse(line)) << line;
        const std::string event = j.at("event");
        events.insert(event);
        EXPECT_EQ(j["freq_khz"], 99500);
        if (event == "tuned") {
            EXPECT_EQ(j["signal"], 72) << line;
            continue;
        }
        EXPECT_EQ(j["pi"], "0x5A34") << line;
        for (const char *field : {"ps", "rt", "pty", "tp", "ta", "ms", "groups"})
            EXPECT_TRUE(j.contains(field)) << field << " in " << line;
        if (event == "ps") {
            EXPECT_EQ(j["ps"], "RADIOKAT");
        }
        if (event == "clock") {
            EXPECT_TRUE(std::regex_match(j["clock_time"].get<std::string>(),
                                         std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:00\+01:00)")))
                << line;
        }
    }
    EXPECT_GT(count, 4u);
    for (const char *e : {"tuned", "ps", "rt", "clock", "pi", "pty"})
        EXPECT_EQ(events.count(e), 1u) << e << "\n" << r.out;
}

TEST(FmradioProcess, ScanJsonHasOneObjectPerStation) {
    const ProcessResult r = fmradio("--json --speed 20 scan");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<uint32_t> freqs;
    const auto stations = fmsim::builtinStations();
    for (const auto &j : jsonLines(r.out)) {
        EXPECT_EQ(j["event"], "station");
        freqs.push_back(j["freq_khz"]);
        if (j["rds"] != true) continue;
        EXPECT_EQ(j["pi"].get<std::string>().rfind("0x", 0), 0u);
        // The whole radiotext of this very station.
        const auto s = std::find_if(stations.begin(), stations.end(), [&](const auto &st) {
            return st.frequencyKHz == freqs.back();
        });
        ASSERT_NE(s, stations.end());
        EXPECT_TRUE(isOneOf(j["rt"], s->radioTexts)) << j.dump();
        EXPECT_EQ(j["rt_partial"], false) << j.dump();
        EXPECT_EQ(j["traffic"], s->tp ? "tp" : "none") << j.dump();
    }
    EXPECT_EQ(freqs.size(), 10u);
    EXPECT_TRUE(std::is_sorted(freqs.begin(), freqs.end()));
}

// A scrolling PS (CANAL 93 moves one place a second, 20 times faster here) gives many names
// between two reads: each ps event carries the name that fired it, one place on from the one
// before, never a repeat of a later name.
TEST(FmradioProcess, ListenPsEventsCarryTheNameThatFiredThem) {
    // Stray bytes could cost a group and with it a frame, which would be a true skip.
    const ProcessResult r = runShell("FM_SIM_GARBAGE_RATE=0 " + std::string(FMRADIO_BIN) +
                                     " listen 93.4 --seconds 4 --speed 20 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto stations = fmsim::builtinStations();
    const auto canal = std::find_if(stations.begin(), stations.end(),
                                    [](const auto &s) { return s.frequencyKHz == 93400; });
    ASSERT_NE(canal, stations.end());
    std::vector<std::string> frames;
    for (const auto &f : canal->psFrames) frames.push_back(trimmed(f));
    std::vector<std::string> names;
    for (const auto &j : jsonLines(r.out))
        if (j["event"] == "ps") names.push_back(j["ps"]);
    ASSERT_GT(names.size(), 20u) << r.out;
    size_t wrong = 0;
    for (size_t i = 1; i < names.size(); ++i) {
        bool follows = false;
        for (size_t k = 0; k < frames.size(); ++k)
            follows |= frames[k] == names[i - 1] && frames[(k + 1) % frames.size()] == names[i];
        if (!follows) {
            ++wrong;
            ADD_FAILURE() << "\"" << names[i - 1] << "\" then \"" << names[i] << "\"";
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// Real air: ČRo Vltava sends TP 0 with TA 1, which is EON information, not an announcement.
TEST(FmradioProcess, ReplayedStationWithEonTrafficAndItsWholeRadiotext) {
    const fs::path file = replayStationFile(kVltavaCapture);
    if (file.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    const ProcessResult table = fmradio("scan --speed 20 --stations=" + file.string());
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("95.0    60     0x232D R-VLTAVA 14 Serious Classics   EON   " +
                             std::string(kVltavaText) + "\n1 station\n"),
              std::string::npos)
        << table.out;

    const ProcessResult json = fmradio("scan --json --speed 20 --stations " + file.string());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto stations = jsonLines(json.out);
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_EQ(stations[0]["tp"], false);
    EXPECT_EQ(stations[0]["ta"], true);
    EXPECT_EQ(stations[0]["traffic"], "eon");
    EXPECT_EQ(stations[0]["rt"], kVltavaText);
    EXPECT_EQ(stations[0]["rt_partial"], false);

    const ProcessResult listen =
        fmradio("listen 95.0 --seconds 2 --speed 20 --stations=" + file.string());
    ASSERT_EQ(listen.exitCode, 0) << listen.err;
    EXPECT_NE(listen.out.find(
                  "traffic   no TP, TA: EON, carries another station's traffic announcements\n"),
              std::string::npos)
        << listen.out;
    EXPECT_EQ(listen.out.find("announcement now"), std::string::npos) << listen.out;
    fs::remove(file);
}

// The full decoder's fields as real stations send them (the RDS Spy report of ČRo Vltava
// gives its method-A list). KUFX sends ECC A0, which names the USA: it is read the North
// American way by itself, with call letters from its PI and PTY 6 as Classic Rock; JACK 96.9
// sends no ECC, so only --rbds makes its PTY 7 Adult Hits instead of the European Cultures.
TEST(FmradioProcess, ScanOfRealAirCarriesTheFullDecodersFields) {
    struct Case {
        const char *capture, *args;
        const char *ptyTable, *ptyName, *ptyColumn;
        const char *callLetters, *countryIso;  // "" when the field is absent
        std::vector<uint32_t> af;
    } cases[] = {
        {kVltavaCapture,
         "",
         "rds",
         "Serious Classics",
         " 14 Serious Classics ",
         "",
         "",
         {90400, 96100, 99200, 102700, 105900}},
        {"US_4569_KUFX_2020-08-19_20-45-06.spy",
         "",
         "rbds",
         "Classic Rock",
         " 6 Classic Rock ",
         "KUFX",
         "US",
         {}},
        {"CA_C954_JACK969_2019-05-05_09-29-18.spy",
         "",
         "rds",
         "Cultures",
         " 7 Cultures ",
         "",
         "",
         {94100}},
        {"CA_C954_JACK969_2019-05-05_09-29-18.spy",
         "--rbds",
         "rbds",
         "Adult Hits",
         " 7 Adult Hits ",
         "",
         "",
         {94100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.capture) + " " + c.args);
        const fs::path file = replayStationFile(c.capture);
        if (file.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
        const std::string args =
            std::string(" --speed 20 --stations ") + file.string() + " " + c.args;
        const ProcessResult json = fmradio("scan --json" + args);
        ASSERT_EQ(json.exitCode, 0) << json.err;
        const auto stations = jsonLines(json.out);
        ASSERT_EQ(stations.size(), 1u);
        const nlohmann::json &j = stations[0];
        EXPECT_EQ(j["pty_table"], c.ptyTable) << j.dump();
        EXPECT_EQ(j["pty_name"], c.ptyName) << j.dump();
        EXPECT_EQ(j.value("call_letters", ""), c.callLetters) << j.dump();
        EXPECT_EQ(j.contains("country") ? j["country"].value("iso", "?") : "", c.countryIso)
            << j.dump();
        EXPECT_EQ(j["af"], nlohmann::json(c.af)) << j.dump();
        EXPECT_EQ(j["af_complete"], !c.af.empty()) << j.dump();
        EXPECT_EQ(j.contains("af_method"), !c.af.empty()) << j.dump();
        EXPECT_FALSE(j.contains("prog_type")) << j.dump();

        const ProcessResult table = fmradio("scan" + args);
        ASSERT_EQ(table.exitCode, 0) << table.err;
        EXPECT_NE(table.out.find(c.ptyColumn), std::string::npos) << table.out;
        fs::remove(file);
    }
}

// The lines of listen --json on a replayed capture; none when the captures are absent.
std::vector<nlohmann::json> listenToReplay(const std::string &capture, const std::string &args) {
    const fs::path file = replayStationFile(capture);
    if (file.empty()) return {};
    const ProcessResult r = fmradio("listen 95.0 --json --stations " + file.string() + " " + args);
    fs::remove(file);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return jsonLines(r.out);
}

// ČRo Vltava tells of ČRo Radiožurnál (232F) in its 14A groups, sends its clock and no ECC.
TEST(FmradioProcess, ListenOfRealAirReportsOtherNetworksAndTheClockInUtc) {
    const auto events = listenToReplay(kVltavaCapture, "--seconds 3 --speed 50");
    if (events.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    std::set<std::string> names;
    for (const auto &e : events) names.insert(e["event"].get<std::string>());
    for (const char *e : {"af", "eon"}) EXPECT_EQ(names.count(e), 1u) << e;
    EXPECT_EQ(names.count("country"), 0u);  // never guessed from the PI alone

    const nlohmann::json &last = events.back();
    ASSERT_TRUE(last.contains("other_networks")) << last.dump();
    const auto &others = last["other_networks"];
    const auto zurnal = std::find_if(others.begin(), others.end(),
                                     [](const auto &on) { return on["pi"] == "0x232F"; });
    ASSERT_NE(zurnal, others.end()) << others.dump();
    EXPECT_EQ((*zurnal)["ps"], "R-ZURNAL");
    EXPECT_EQ((*zurnal)["pty"], 3);
    EXPECT_EQ((*zurnal)["tp"], true);
    EXPECT_EQ(last["ps"], "R-VLTAVA");
    EXPECT_EQ(last["rt"], kVltavaText);
    EXPECT_FALSE(last.contains("country"));
    // Local 17:29 in the report, UTC 15:29; the capture starts a minute before.
    EXPECT_TRUE(
        std::regex_match(last.value("clock_utc", ""), std::regex(R"(2020-08-21T15:2[89]:00Z)")))
        << last.dump();
    EXPECT_EQ(last["clock_offset"], "+02:00");
}

// BR-KLASSIK and YLE Suomi write their umlauts in the RDS character table (0x99 is ü, 0x91
// ä): every output shows them, and JSON has one field for each text, in UTF-8.
TEST(FmradioProcess, ListenGivesTextThroughTheRdsCharacterTable) {
    struct Case {
        const char *capture, *ps, *text;
    } cases[] = {
        {"DE_D314_BR-KLASSIK_2017-04-04_23-05-24.rds", "BR-KLASS",
         "BR-KLASSIK - Zeit f\u00fcr Musik"},
        {"FI_6403_YLE-Suomi_2018-09-05_15-15-59.rds", "YLE HKI",
         "Radio Suomen Iltap\u00e4iv\u00e4: Helsinki"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.capture);
        const auto events = listenToReplay(c.capture, "--seconds 3 --speed 50");
        if (events.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
        bool text = false, name = false;
        for (const auto &e : events) {
            if (e["event"] == "rt") text |= e["rt"] == c.text;
            if (e["event"] == "ps") name |= e["ps"] == c.ps;
            EXPECT_FALSE(e.contains("rt_unicode") || e.contains("ps_unicode")) << e.dump();
        }
        EXPECT_TRUE(text);
        EXPECT_TRUE(name);

        const fs::path file = replayStationFile(c.capture);
        const ProcessResult lines =
            fmradio("listen 95.0 --seconds 3 --speed 50 --stations " + file.string());
        fs::remove(file);
        ASSERT_EQ(lines.exitCode, 0) << lines.err;
        EXPECT_NE(lines.out.find(std::string(" rt        ") + c.text + "\n"), std::string::npos)
            << lines.out;
    }
}

// Radio F1 as a version B station: its capture with each 0A group sent as 0B (block C the
// PI) and the first 32 characters of each 2A text as 2B groups, nothing else.
fs::path versionBCapture() {
    std::ifstream in(fs::path(FM_CAPTURE_DIR) / "CZ_2205_Radio-F1_2020-08-21_17-36-12.spy");
    if (!in) return {};
    const fs::path log = scratch("version_b.spy");
    std::ofstream out(log);
    const std::regex group(
        R"(^([0-9A-F]{4}) ([0-9A-F]{4}) ([0-9A-F]{4}) ([0-9A-F]{4}) (@.*?)\r?$)");
    constexpr unsigned kVersionB = 0x0800, kAddress = 0x000F, kFirst2BText = 8;
    auto hex = [](unsigned v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFu);
        return std::string(buf);
    };
    std::string line;
    std::getline(in, line);
    out << line << "\n";  // the recorder's header
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, group)) continue;
        const unsigned b = std::stoul(m[2], nullptr, 16);
        const unsigned groupCode = b >> 11;
        const std::string pi = m[1], stamp = m[5];
        if (groupCode == 0) {  // 0A: its PS characters stay in block D
            out << pi << " " << hex(b | kVersionB) << " " << pi << " " << m[4] << " " << stamp
                << "\n";
        } else if (groupCode == 4 && (b & kAddress) < kFirst2BText) {  // 2A: C then D as 2B
            const unsigned address = (b & kAddress) * 2;
            const unsigned head = (b & ~kAddress) | kVersionB;
            out << pi << " " << hex(head | address) << " " << pi << " " << m[3] << " " << stamp
                << "\n";
            out << pi << " " << hex(head | (address + 1)) << " " << pi << " " << m[4] << " "
                << stamp << "\n";
        }
    }
    return log;
}

// A station that sends version B groups only is followed as any other: its name, text and
// flags come from the full view, which the handset's callback codes never announce.
TEST(FmradioProcess, VersionBStationIsListenedToAndScanned) {
    const fs::path log = versionBCapture();
    if (log.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    const fs::path file = replayStationFile(log.string());
    const ProcessResult listen =
        fmradio("listen 95.0 --seconds 3 --speed 20 --stations " + file.string());
    ASSERT_EQ(listen.exitCode, 0) << listen.err;
    for (const char *line :
         {" pi        0x2205\n", " ps        RADIO F1\n", " traffic   TP: traffic programme\n",
          " groups    0B 2B\n", " rt        KRYSTOF - Zustan tu se mnou (Za\n"})
        EXPECT_NE(listen.out.find(line), std::string::npos) << line << listen.out;

    const ProcessResult scan = fmradio("scan --json --speed 20 --stations " + file.string());
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const auto stations = jsonLines(scan.out);
    ASSERT_EQ(stations.size(), 1u);
    const nlohmann::json &j = stations[0];
    EXPECT_EQ(j["rds"], true) << j.dump();
    EXPECT_EQ(j["pi"], "0x2205");
    EXPECT_EQ(j["ps"], "RADIO F1");
    EXPECT_EQ(j["pty"], 10);
    EXPECT_EQ(j["groups"], nlohmann::json::array({"0B", "2B"}));
    EXPECT_EQ(j["rt"], "KRYSTOF - Zustan tu se mnou (Za") << j.dump();
    fs::remove(file);
    fs::remove(log);
}

// KUFX sends eight group types; BR-KLASSIK's AF list (method B, replayed on its own 102.3 MHz)
// is still being collected after a few seconds, and its EON groups map 87.6 MHz to the other
// networks' frequencies.
TEST(FmradioProcess, ListenShowsEveryGroupTypeIncompleteAfAndMappedFrequencies) {
    const auto kufx =
        listenToReplay("US_4569_KUFX_2020-08-19_20-45-06.spy", "--seconds 3 --speed 20");
    if (kufx.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    EXPECT_EQ(kufx.back()["groups"],
              nlohmann::json::array({"0A", "1A", "2A", "3A", "4A", "8A", "11A", "13A"}))
        << kufx.back().dump();

    const char *br = "DE_D314_BR-KLASSIK_2017-04-04_23-05-24.rds";
    fs::path file = replayStationFile(br, 102300);
    ProcessResult r =
        fmradio("listen 102.3 --seconds 3 --speed 20 --json --stations " + file.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    size_t incomplete = 0;
    for (const auto &j : jsonLines(r.out))
        if (j["event"] == "af" && j["af_complete"] == false && !j["af"].empty()) ++incomplete;
    EXPECT_GT(incomplete, 0u) << r.out;
    r = fmradio("listen 102.3 --seconds 3 --speed 20 --stations " + file.string());
    EXPECT_TRUE(
        std::regex_search(r.out, std::regex(R"( af        102\.9 [0-9. ]+ \(incomplete\)\n)")))
        << r.out;
    fs::remove(file);

    file = replayStationFile(br, 87600);
    r = fmradio("listen 87.6 --seconds 3 --speed 20 --stations " + file.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(0xD311 Bayern 1 \(mapped [0-9. ]*88\.9)")))
        << r.out;
    fs::remove(file);
}

// RadioText Plus, announced in 3A with AID 4BD7: Radio Grün-Weiß tags its one song, KUFX
// three items in turn (one of them the station's slogan, sent with the running bit off).
TEST(FmradioProcess, ListenReportsRadioTextPlusTitleAndArtist) {
    using Pair = std::pair<std::string, std::string>;
    struct Case {
        const char *capture;
        std::set<Pair> items;
    } cases[] = {
        {"AT_A959_Radio-Gruen-Weiss_2021-07-18_16-09-06.spy", {{"Bolero", "FANCY"}}},
        {"US_4569_KUFX_2020-08-19_20-45-06.spy",
         {{"Another One Bites The Dust", "Queen"},
          {"South Bay's Classic Rock KFOX", "985KFOX"},
          {"Blurry", "Puddle Of Mudd"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.capture);
        // 60 s of the capture, less than it holds: where the replay starts over, the old text
        // would be continued by the start of another under the same A/B flag.
        const auto events = listenToReplay(c.capture, "--seconds 3 --speed 20");
        if (events.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
        std::set<Pair> seen;
        for (const auto &e : events) {
            if (e["event"] != "rt_plus") continue;
            const auto &r = e["rt_plus"];
            if (r.contains("title") && r.contains("artist"))
                seen.insert(Pair(r["title"].get<std::string>(), r["artist"].get<std::string>()));
        }
        EXPECT_FALSE(seen.empty());
        for (const Pair &p : seen) EXPECT_EQ(c.items.count(p), 1u) << p.first << " / " << p.second;
    }
}

// The rate counts the blocks that arrived errored: none on a clean stream, about the chance
// the simulated stack is given (of the last 100 blocks) on a noisy one.
TEST(FmradioProcess, BlockErrorRateFollowsTheErroredBlocks) {
    struct Case {
        const char *chance;
        double low, high;
    } cases[] = {{"0", 0.0, 0.0}, {"0.25", 0.1, 0.4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chance);
        const ProcessResult r =
            runShell(std::string("FM_SIM_GARBAGE_RATE=0 FM_SIM_ERROR_RATE=") + c.chance + " " +
                     FMRADIO_BIN + " listen 99.5 --seconds 3 --speed 20 --json");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        size_t rated = 0;
        for (const auto &j : jsonLines(r.out)) {
            if (!j.contains("block_error_rate")) continue;
            ++rated;
            EXPECT_GE(j["block_error_rate"].get<double>(), c.low) << j.dump();
            EXPECT_LE(j["block_error_rate"].get<double>(), c.high) << j.dump();
        }
        EXPECT_GT(rated, 3u) << r.out;
    }
}

// What the stack does wrong reaches the user as a failure with its meaning, exit status 1,
// and nothing on stdout that reads like success.
// A seek the stack accepts and then answers as failed ends the scan with exit 1, said so.
TEST(FmradioProcess, ASeekAnsweredAsFailedEndsTheScanWithOne) {
    const ProcessResult r =
        runShell("FM_SIM_FAULTS=fail:FM_Seek " + std::string(FMRADIO_BIN) + " scan");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("fmradio: the seek up failed at 76.0 MHz"), std::string::npos) << r.err;
}

TEST(FmradioProcess, StackFailuresExitOneWithTheirMeaning) {
    // Only the platform library in a folder of its own: the stack is found nowhere.
    const fs::path noStack = scratch("nostack");
    fs::create_directories(noStack);
    fs::copy_file(FMPLATFORM_LIB, noStack / fs::path(FMPLATFORM_LIB).filename(),
                  fs::copy_options::overwrite_existing);
    const fs::path brokenStack = scratch("brokenstack");
    fs::create_directories(brokenStack);
    std::ofstream(brokenStack / "libFMS_API.so") << "not a shared object\n";
    struct Case {
        std::string environment, args, message;
    } cases[] = {
        {"LD_LIBRARY_PATH=" + noStack.string(), "scan",
         "fmradio: cannot open the FM session: 110 FM_ERROR_OPEN_FAILED (no FM stack: "
         "libFMS_API.so was not found on the library path)\n"},
        {"FM_SIM_FAULTS=refuse:FM_Init", "scan",
         "fmradio: cannot open the FM session: 21 FM_ERROR_NOT_READY (the FM stack failed to "
         "initialise or to create its session)\n"},
        {"FM_SIM_FAULTS=fail:FM_Enable", "listen 99.5",
         "fmradio: cannot power the receiver on: 110 FM_ERROR_OPEN_FAILED (the stack reported "
         "that the receiver did not power on)\n"},
        {"FM_SIM_FAULTS=refuse:FM_Tune", "listen 99.5 --json",
         "fmradio: cannot tune to 99.5 MHz: 87 FM_ERROR_INVALID_PARAMETER (the stack refused the "
         "tune, or the frequency is outside the band)\n"},
        // A stack that is found but does not load is named, never passed over for the
        // simulator beside the libraries.
        {"LD_LIBRARY_PATH=" + brokenStack.string(), "listen 99.5",
         "fmradio: cannot load the FM stack " + (brokenStack / "libFMS_API.so").string() + ": "},
        {"", "--stack " + (brokenStack / "libFMS_API.so").string() + " scan",
         "fmradio: cannot load the FM stack " + (brokenStack / "libFMS_API.so").string() + ": "},
        {"", "--stack /nonexistent/libFMS_API.so scan",
         "fmradio: no FM stack at /nonexistent/libFMS_API.so\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.environment + " " + c.args);
        const ProcessResult r = runShell(c.environment + " " + FMRADIO_BIN + " " + c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    fs::remove_all(noStack);
    fs::remove_all(brokenStack);
}

// A tune the stack answers as failed is not a tune, and a refused seek ends the scan at once
// with the reason instead of a long wait. Both rest on selvor: a failed tune status is not
// published as a frequency change, and FMSeek returns FM_ERROR_GEN_FAILURE when the stack
// refuses FM_Seek.
TEST(FmradioProcess, FailedTuneAndRefusedSeekExitOne) {
    const ProcessResult tune = runShell(std::string("FM_SIM_FAULTS=fail:FM_Tune ") + FMRADIO_BIN +
                                        " listen 99.5 --seconds 1");
    EXPECT_EQ(tune.exitCode, 1);
    EXPECT_NE(tune.err.find("fmradio: the tune to 99.5 MHz failed"), std::string::npos) << tune.err;
    EXPECT_EQ(tune.out.find("tuned"), std::string::npos) << tune.out;

    const ProcessResult seek =
        runShell(std::string("FM_SIM_FAULTS=refuse:FM_Seek ") + FMRADIO_BIN + " scan");
    EXPECT_EQ(seek.exitCode, 1);
    EXPECT_NE(seek.err.find(
                  "fmradio: cannot seek up: 31 FM_ERROR_GEN_FAILURE (the stack refused to seek)\n"),
              std::string::npos)
        << seek.err;
    EXPECT_EQ(seek.out, "");
}

// fmradio started in the background with its output in files, and ended by the test.
class Background {
  public:
    explicit Background(const std::vector<std::string> &args)
        : out_(scratch("bg_stdout")), err_(scratch("bg_stderr")) {
        std::vector<std::string> argv = {FMRADIO_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
                _exit(127);
            std::vector<char *> raw;
            for (auto &a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            execv(raw[0], raw.data());
            _exit(127);
        }
    }
    ~Background() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        fs::remove(out_);
        fs::remove(err_);
    }
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;

    bool started() const { return pid_ > 0; }
    const fs::path &stdoutPath() const { return out_; }
    // True once the process has loaded the stack, or has ended.
    bool hasLoadedTheStack() {
        if (exited()) return true;
        return readFile("/proc/" + std::to_string(pid_) + "/maps").find("libFMS_API") !=
               std::string::npos;
    }
    void signal(int sig) { kill(pid_, sig); }
    // Waits for the end; a process still there after a minute has hung, and is killed.
    ProcessResult wait() {
        for (int i = 0; i < 6000 && !exited(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ProcessResult r;
        if (!exited()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            ended_ = true;
            r.exitCode = -2;
        } else if (WIFEXITED(status_)) {
            r.exitCode = WEXITSTATUS(status_);
        }
        r.out = readFile(out_);
        r.err = readFile(err_);
        return r;
    }

  private:
    bool exited() {
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }
    fs::path out_, err_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// Loading the stations happens inside FM_Init on fmradio's main thread, which polls nothing:
// an interrupt there used to wait for the whole load (tens of seconds for a big file) and
// then let listen tune and report. Now it ends fmradio at once, as an interrupt does later.
TEST(FmradioProcess, AnInterruptWhileTheStationsLoadEndsItAtOnce) {
    // A legal file that loads slowly: 20 stations that each replay a 15 MiB log of which one
    // group is complete.
    const fs::path log = scratch("slow.rds");
    {
        std::ofstream out(log);
        out << "2205 0408 E0CD 5246\n";
        const std::string missing = "---- ---- ---- ----\n";
        for (size_t n = 0; n < 15 * 1024 * 1024 / missing.size(); ++n) out << missing;
    }
    const fs::path stations = scratch("slow.json");
    {
        std::ofstream out(stations);
        out << R"({"mode": "replace", "stations": [)";
        for (uint32_t i = 0; i < 20; ++i)
            out << (i == 0 ? "" : ", ") << R"({"frequency_khz": )" << 76000 + 100 * i
                << R"(, "replay": ")" << log.string() << "\"}";
        out << "]}";
    }
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        Background radio({"listen", "76.0", "--stations", stations.string()});
        ASSERT_TRUE(radio.started());
        while (!radio.hasLoadedTheStack())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        radio.signal(sig);
        const ProcessResult r = radio.wait();
        EXPECT_EQ(r.exitCode, 0) << r.err;  // the usual end of an interrupted listen
        EXPECT_EQ(r.out, "");               // it never went on to tune
        EXPECT_EQ(r.err, "");
    }
    fs::remove(stations);
    fs::remove(log);
}

TEST(FmradioProcess, BadArgumentsGiveAMessageAndANonZeroExit) {
    const fs::path badFile = scratch("bad.json");
    {
        std::ofstream out(badFile);
        out << "{\"stations\": [\n  {\"frequency_khz\": 95000,\n   \"pi\": \"nope\"}]}";
    }
    struct Case {
        std::string args;
        int exitCode;
        std::string message;
    } cases[] = {
        {"", 2, "no command given"},
        {"listen abc", 2, "bad frequency \"abc\""},
        {"listen 120", 2, "bad frequency \"120\""},
        {"--volume 3 scan", 2, "unknown option --volume"},
        {"sing", 2, "unknown command \"sing\""},
        {"scan --speed fast", 2, "bad speed"},
        {"scan --stations /nonexistent/stations.json", 1, "not found"},
        {"scan --stations=/nonexistent/stations.json", 1, "not found"},
        {"scan --stations=" + fs::temp_directory_path().string(), 1,
         "station file \"" + fs::temp_directory_path().string() +
             "\" is a directory: give a JSON file of stations"},
        {"scan --json=yes", 2, "option --json takes no value"},
        {"scan --stations " + badFile.string(), 1, badFile.string() + ":3: stations[0].pi"},
        {"scan --stations /dev/zero", 1,
         "station file \"/dev/zero\" is not a regular file: give a JSON file of stations"},
        {"--stack sim --device /dev/radio1 scan", 2, "--device goes with the V4L2 stack"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const ProcessResult r = fmradio(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // The reason once: no second line about the session that the file kept from opening.
        EXPECT_EQ(r.err.find("cannot open the FM session"), std::string::npos) << r.err;
    }
    fs::remove(badFile);
}

TEST(FmradioProcess, HelpAndDebugOutput) {
    const ProcessResult help = fmradio("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char *word :
         {"scan", "listen", "live", "--json", "--stations", "--speed", "--seconds", "--debug",
          "--version", "(partial)", "EON", "--stack", "--device"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const ProcessResult version = fmradio("--version");
    EXPECT_EQ(version.exitCode, 0);
    // The version, then the stack a scan or listen would run on.
    EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1),
              std::string("fmradio ") + FMRADIO_VERSION + "\n");
    EXPECT_NE(version.out.find("\nstack: the simulator (/"), std::string::npos) << version.out;
    EXPECT_NE(help.out.find("\nstack: the simulator (/"), std::string::npos) << help.out;
    const ProcessResult debug = fmradio("listen 88.3 --seconds 1 --speed 20 --debug");
    EXPECT_EQ(debug.exitCode, 0) << debug.err;
    EXPECT_NE(debug.err.find("selvor: Status: cmd: tune"), std::string::npos) << debug.err;
    EXPECT_NE(debug.err.find("tavrin: GroupType=0A"), std::string::npos) << debug.err;
}

// Output nobody can read is a failure, not a success: a full disk, > /dev/full.
TEST(FmradioProcess, OutputThatCannotBeWrittenExitsOne) {
    for (const char *args :
         {"listen 99.5 --seconds 2 --speed 20", "scan --speed 20 --json", "--version"}) {
        SCOPED_TRACE(args);
        const ProcessResult r = fmradio(std::string(args) + " > /dev/full");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("fmradio: cannot write to standard output"), std::string::npos)
            << r.err;
    }
}

// Where no station is, listen says so instead of showing "tuned" alone.
TEST(FmradioProcess, ListenGivesAHintWhereNoStationIs) {
    struct Case {
        const char *frequency, *hint;
    } cases[] = {
        {"99.7", "fmradio: no station at 99.7 MHz (signal 12, below the search level 30)"},
        {"99.55",
         "fmradio: 99.55 MHz is off the 100 kHz raster that stations use: try 99.5 or "
         "99.6 MHz\n"},
        {"99.5", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frequency);
        const ProcessResult r =
            fmradio(std::string("listen ") + c.frequency + " --seconds 1 --speed 20");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        if (c.hint == nullptr) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.hint), std::string::npos) << r.err;
        }
    }
}

// scan and listen name the stack they run on in their first line, JSON in the tuned event.
TEST(FmradioProcess, ScanAndListenNameTheStack) {
    const ProcessResult scan = fmradio("scan --speed 20");
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_EQ(scan.err.rfind("scan: 76.0 to 108.0 MHz on the simulator (/", 0), 0u) << scan.err;
    const ProcessResult listen = fmradio("listen 99.5 --seconds 1 --speed 20");
    ASSERT_EQ(listen.exitCode, 0) << listen.err;
    EXPECT_TRUE(std::regex_search(
        listen.out,
        std::regex(
            R"(^\[   0\.0s\] tuned     99\.5 MHz, signal 72, on the simulator \(/[^\n]*libFMS_API\.so\)\n)")))
        << listen.out;
    const ProcessResult json = fmradio("listen 99.5 --seconds 1 --speed 20 --json");
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto first = jsonLines(json.out).at(0);
    EXPECT_EQ(first["event"], "tuned");
    EXPECT_EQ(first["stack"]["kind"], "simulator") << first.dump();
    EXPECT_TRUE(fs::exists(first["stack"]["path"].get<std::string>())) << first.dump();
}

// A station that sends its radiotext and never a whole PS (segment 3 never comes): listen and
// scan show its PI and its text.
TEST(FmradioProcess, AStationWithoutAWholeNameShowsWhatItSends) {
    const fs::path log = scratch("no_name.rds");
    {
        std::ofstream out(log);
        const std::string ps = "NONAME!!", text = "Radiotext without a whole name\r  ";
        char line[32];
        for (int cycle = 0; cycle < 4; ++cycle) {
            for (unsigned seg = 0; seg < 3; ++seg) {
                std::snprintf(line, sizeof line, "D3A1 %04X E0CD %02X%02X\n", 0x00A8u | seg,
                              unsigned(ps[seg * 2]), unsigned(ps[seg * 2 + 1]));
                out << line;
            }
            for (unsigned seg = 0; seg < 8; ++seg) {
                std::snprintf(line, sizeof line, "D3A1 %04X %02X%02X %02X%02X\n", 0x20A0u | seg,
                              unsigned(text[seg * 4]), unsigned(text[seg * 4 + 1]),
                              unsigned(text[seg * 4 + 2]), unsigned(text[seg * 4 + 3]));
                out << line;
            }
        }
    }
    const fs::path file = replayStationFile(log.string());
    const ProcessResult listen =
        fmradio("listen 95.0 --seconds 2 --speed 20 --stations " + file.string());
    ASSERT_EQ(listen.exitCode, 0) << listen.err;
    for (const char *line : {" pi        0xD3A1\n", " rt        Radiotext without a whole name\n"})
        EXPECT_NE(listen.out.find(line), std::string::npos) << line << listen.out;
    EXPECT_EQ(listen.out.find(" ps "), std::string::npos) << listen.out;
    const ProcessResult scan = fmradio("scan --json --speed 20 --stations " + file.string());
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const auto stations = jsonLines(scan.out);
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_EQ(stations[0]["pi"], "0xD3A1");
    EXPECT_EQ(stations[0]["ps"], "");
    EXPECT_EQ(stations[0]["rt"], "Radiotext without a whole name");
    fs::remove(file);
    fs::remove(log);
}

// Ctrl-C during a scan ends it with the stations found so far: each was listed as soon as it
// had been visited, and the count says the scan was cut short.
TEST(FmradioProcess, AnInterruptedScanKeepsTheStationsFoundSoFar) {
    Background scan({"scan"});  // the real rate: the whole band takes many seconds
    ASSERT_TRUE(scan.started());
    const fs::path out = scan.stdoutPath();
    for (int i = 0; i < 6000 && readFile(out).find("\n76.5 ") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    scan.signal(SIGINT);
    const ProcessResult r = scan.wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_NE(r.out.find("\n76.5    58     0xE1A5 KITE FM "), std::string::npos) << r.out;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(r.out, m, std::regex(R"(\n(\d+) stations? \(scan interrupted\)\n$)")))
        << r.out;
    const size_t rows = static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')) - 2;
    EXPECT_EQ(std::stoul(m[1]), rows) << r.out;
    EXPECT_LT(rows, 10u) << r.out;
}

#if defined(FAKE_RADIO_PRELOAD)
// A receiver whose tuner covers 87.5 to 108 MHz only (the fake V4L2 device): the scan covers
// what it has instead of failing on 76.0 MHz.
TEST(FmradioProcess, ScanCoversTheBandsTheReceiverHas) {
    const fs::path log = fs::path(FM_CAPTURE_DIR) / kVltavaCapture;
    if (!fs::exists(log)) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    if (fs::exists("/dev/radio0")) GTEST_SKIP() << "this machine has /dev/radio0";
    const fs::path config = scratch("fake.conf");
    std::ofstream(config) << "range 87500 108000\nrds_speed 20\nstation 95000 39321 stereo "
                          << log.string() << "\n";
    const ProcessResult r =
        runShell(std::string("LD_PRELOAD=") + FAKE_RADIO_PRELOAD +
                 " FM_FAKE_RADIO_DEVICE=/dev/radio0 FM_FAKE_RADIO_CONFIG=" + config.string() + " " +
                 FMRADIO_BIN + " --stack v4l2 scan");
    fs::remove(config);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Under an emulator the host's shell may say first that it cannot preload the fake.
    EXPECT_NE(r.err.find("scan: 87.5 to 108.0 MHz on the V4L2 stack on the first /dev/radioN ("),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("\n95.0    60     0x232D R-VLTAVA "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n1 station\n"), std::string::npos) << r.out;
}
#endif

// --- the live view under tmux ---------------------------------------------------------------

class LiveView : public ::testing::Test {
  protected:
    void SetUp() override {
        if (runShell("tmux -V").exitCode != 0) GTEST_SKIP() << "tmux is not installed";
        socket_ = "fmradio-test-" + std::to_string(getpid());
    }
    void TearDown() override {
        if (!socket_.empty()) runShell(tmux("kill-server"));
    }
    std::string tmux(const std::string &args) const { return "tmux -L " + socket_ + " " + args; }
    std::string screen() const { return runShell(tmux("capture-pane -p -t live")).out; }
    // Waits (bounded) until the screen shows text.
    bool waitForScreen(const std::string &text) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::string socket_;
};

TEST_F(LiveView, ShowsTheStationSeeksOnAKeyAndQuitsCleanly) {
    const std::string command =
        std::string(FMRADIO_BIN) + " live --speed 20; echo fmradio-exit=$?; sleep 30";
    ASSERT_EQ(runShell(tmux("new-session -d -s live -x 100 -y 30 '" + command + "'")).exitCode, 0);
    ASSERT_TRUE(waitForScreen("LUMEN FM")) << screen();
    EXPECT_NE(screen().find("88.3 MHz"), std::string::npos);
    runShell(tmux("send-keys -t live Up"));
    ASSERT_TRUE(waitForScreen("90.1 MHz")) << screen();
    runShell(tmux("send-keys -t live k"));
    ASSERT_TRUE(waitForScreen("CANAL 93")) << screen();
    runShell(tmux("send-keys -t live q"));
    ASSERT_TRUE(waitForScreen("fmradio-exit=0")) << screen();
    // Back on the normal screen: nothing of the live view is left.
    EXPECT_EQ(screen().find("q quit"), std::string::npos) << screen();
}

#if defined(FAKE_RADIO_PRELOAD)
// A tuner of 87.5 to 108 MHz only (the fake V4L2 device), two stations: a seek goes round the
// band the receiver has, up past 108.0 MHz and down past 87.5 MHz, instead of stopping at an
// edge or failing on a band it lacks.
TEST_F(LiveView, SeeksGoRoundTheBandTheReceiverHas) {
    if (fs::exists("/dev/radio0")) GTEST_SKIP() << "this machine has /dev/radio0";
    const fs::path config = scratch("fake_live.conf");
    std::ofstream(config) << "range 87500 108000\nstation 90000 39321 stereo -\n"
                          << "station 100000 39321 stereo -\n";
    const std::string command =
        std::string("LD_PRELOAD=") + FAKE_RADIO_PRELOAD +
        " FM_FAKE_RADIO_DEVICE=/dev/radio0 FM_FAKE_RADIO_CONFIG=" + config.string() + " " +
        FMRADIO_BIN + " --stack v4l2 live; echo fmradio-exit=$?; sleep 30";
    ASSERT_EQ(runShell(tmux("new-session -d -s live -x 100 -y 30 '" + command + "'")).exitCode, 0);
    ASSERT_TRUE(waitForScreen("  90.0 MHz")) << screen();  // the first station up from 87.5
    // Each seek lands on the other station: up, up past the top, down, down past the bottom.
    const char *keys[] = {"Up", "Up", "Down", "Down"};
    const char *lands[] = {"  100.0 MHz", "  90.0 MHz", "  100.0 MHz", "  90.0 MHz"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + keys[i]);
        runShell(tmux(std::string("send-keys -t live ") + keys[i]));
        ASSERT_TRUE(waitForScreen(lands[i])) << screen();
        EXPECT_EQ(screen().find("seeking"), std::string::npos) << screen();
        EXPECT_EQ(screen().find("failed"), std::string::npos) << screen();
    }
    runShell(tmux("send-keys -t live q"));
    EXPECT_TRUE(waitForScreen("fmradio-exit=0")) << screen();
    fs::remove(config);
}
#endif

// The full decoder's lines on a real station: the report's AF list, the other network.
TEST_F(LiveView, ShowsTheFullDecodersLinesOfARealStation) {
    const fs::path file = replayStationFile(kVltavaCapture);
    if (file.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    const std::string command = std::string(FMRADIO_BIN) + " live 95.0 --speed 20 --stations " +
                                file.string() + "; echo fmradio-exit=$?; sleep 30";
    ASSERT_EQ(runShell(tmux("new-session -d -s live -x 100 -y 30 '" + command + "'")).exitCode, 0);
    for (const char *line : {"  PTY    14 Serious Classics    music", "  ECC    -",
                             "  AF     90.4 96.1 99.2 102.7 105.9", "  EON    0x232F R-ZURNAL",
                             "  RT+    -", "UTC 2020-08-21T15:2"})
        EXPECT_TRUE(waitForScreen(line)) << line << "\n" << screen();
    EXPECT_TRUE(std::regex_search(screen(), std::regex(R"(  Errors \d+\.\d% of blocks)")))
        << screen();
    runShell(tmux("send-keys -t live q"));
    EXPECT_TRUE(waitForScreen("fmradio-exit=0")) << screen();
    fs::remove(file);
}

}  // namespace
