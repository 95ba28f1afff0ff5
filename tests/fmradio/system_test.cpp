// The whole system in one process: the simulated stack under selvor, tavrin decoding, the
// radio of fmradio on top; driven only through the public exports.
#include <gtest/gtest.h>
#include <tavrin_extended.h>

#include <ctime>
#include <environment.hpp>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "builtin_stations.hpp"
#include "listen.hpp"
#include "radio.hpp"
#include "rds_text.hpp"
#include "scan.hpp"
#include "sim_constants.hpp"
#include "station_text.hpp"

namespace fmradio {
namespace {

constexpr auto kPsTimeout = std::chrono::milliseconds(8000);

// Drops trailing spaces only: "KAT  " gives "KAT", and a string of nothing but spaces ends up
// empty.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class SystemTest : public ::testing::Test {
  protected:
    // The radio goes first, while the variables still hold. Clearing them keeps a station list or
    // speed from reaching the next test in the process.
    void TearDown() override {
        radio_.reset();
        fmtest::unsetEnv("FM_SIM_STATIONS");
        fmtest::unsetEnv("FM_SIM_SPEED");
    }
    // A speed the caller leaves unset becomes 20; the partial radiotext test sets 1 and keeps it.
    void open(Options o = {}) {
        if (!o.speed) o.speed = 20;
        std::string error;
        radio_ = Radio::open(o, &error);
        ASSERT_TRUE(radio_) << error;
    }
    std::unique_ptr<Radio> radio_;
};

TEST_F(SystemTest, ScanFindsExactlyTheStationsAboveTheSearchLevelInBothBands) {
    open();
    ASSERT_EQ(radio_->searchLevel(), fmsim::kDefaultSearchLevel);
    std::vector<ScannedStation> found;
    std::string error;
    ASSERT_TRUE(scanBand(*radio_, {}, &found, &error)) << error;

    std::vector<fmsim::Station> expected;
    for (const auto &s : fmsim::builtinStations())
        if (s.signal >= fmsim::kDefaultSearchLevel) expected.push_back(s);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        const fmsim::Station &want = expected[i];
        const StationSnapshot &got = found[i].data;
        SCOPED_TRACE(want.frequencyKHz);
        EXPECT_EQ(got.frequencyKHz, want.frequencyKHz);
        EXPECT_EQ(found[i].signal, want.signal);
        EXPECT_EQ(got.hasRds, want.hasRds);
        if (!want.hasRds) continue;
        EXPECT_EQ(got.pi, want.pi);
        EXPECT_EQ(got.pty, want.pty);
        EXPECT_EQ(got.tp, want.tp);
        bool known = false;
        for (const auto &frame : want.psFrames) known |= trimmed(frame) == got.ps;
        EXPECT_TRUE(known) << "PS \"" << got.ps << "\"";
        // A whole radiotext of this station, never the one before it.
        bool ownText = false;
        for (const auto &text : want.radioTexts)
            ownText |= fmtest::showsStationText(text, got.radioText);
        EXPECT_TRUE(ownText) << "radiotext \"" << got.radioText << "\"";
        EXPECT_FALSE(got.radioTextPartial);
    }
    EXPECT_LT(found.front().data.frequencyKHz, fmsim::kBand0Low);  // band 1 only
    EXPECT_GT(found.back().data.frequencyKHz, fmsim::kBand1High);  // band 0 only
}

// At the real rate a radiotext takes seconds, a PS a fraction of one: a visit that does not
// wait for the text shows what has come of it, marked partial; one that waits shows it whole.
TEST_F(SystemTest, RadiotextIsWholeOrMarkedPartial) {
    Options o;
    o.speed = 1;
    open(o);
    // A name remembered from an earlier test of this process would come at once, before any
    // radiotext: the hurried visit must wait for the station's own name.
    ASSERT_EQ(RdsExForgetStations(), 0);
    std::string error;
    ASSERT_TRUE(radio_->tune(99500, &error)) << error;  // RADIOKAT
    const std::string whole = "Radio Kat - Verkehr und Wetter zuerst";

    const ScannedStation hurried =
        visitStation(*radio_, {kPsTimeout, std::chrono::milliseconds(0)});
    ASSERT_TRUE(hurried.data.hasRds);
    EXPECT_TRUE(hurried.data.radioTextPartial);
    EXPECT_FALSE(hurried.data.radioText.empty());
    EXPECT_LT(hurried.data.radioText.size(), whole.size());
    EXPECT_EQ(whole.rfind(hurried.data.radioText, 0), 0u) << hurried.data.radioText;

    const ScannedStation patient = visitStation(*radio_);
    EXPECT_FALSE(patient.data.radioTextPartial);
    EXPECT_EQ(patient.data.radioText, whole);
}

TEST_F(SystemTest, TunedStationGivesItsRadiotextAndClockTime) {
    open();
    std::string error;
    ASSERT_TRUE(radio_->tune(102700, &error)) << error;  // BLUEWAVE, UTC-03:30
    const std::time_t before = std::time(nullptr);
    std::string rt, clock;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((rt.empty() || clock.empty()) && std::chrono::steady_clock::now() < deadline) {
        radio_->waitForSnapshot(std::chrono::milliseconds(100));
        for (const auto &s : radio_->takeSnapshots()) {
            if (!s.radioTextPartial && rt.empty()) rt = s.radioText;
            if (s.hasClock && clock.empty()) clock = s.clockTime;
        }
    }
    // The station's text through the RDS table both ways; the guillemets, which the table
    // lacks, as plain quotes.
    EXPECT_EQ(rt, "Café Bluewave: Señor Müller spielt \"Façade\"");
    ASSERT_TRUE(std::regex_match(clock, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:00-03:30)")))
        << clock;
    // Local time is UTC minus three and a half hours: the minute of the tune, give or take.
    bool near = false;
    for (int delta : {-60, 0, 60}) {
        const std::time_t local = before - 3 * 3600 - 1800 + delta;
        std::tm tm{};
#if defined(_WIN32)
        gmtime_s(&tm, &local);
#else
        gmtime_r(&local, &tm);
#endif
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M", &tm);
        near |= clock.rfind(buf, 0) == 0;
    }
    EXPECT_TRUE(near) << clock;
    const StationSnapshot s = radio_->snapshot();
    EXPECT_EQ(s.pi, 0xC4B9u);
    EXPECT_TRUE(s.hasClock);
}

TEST_F(SystemTest, ReplayedCaptureGivesThePsOfItsStation) {
    const auto capture =
        std::filesystem::path(FM_CAPTURE_DIR) / "CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy";
    if (!std::filesystem::exists(capture)) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    // The process id keeps test processes running side by side from writing the same file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("fmradio_replay_" + std::to_string(getpid()) + ".json");
    {
        std::ofstream out(file);
        out << R"({"stations": [{"frequency_khz": 95000, "signal": 60, "replay": ")"
            << capture.generic_string() << "\"}]}";
    }
    Options o;
    o.stationsFile = file.string();
    open(o);
    std::filesystem::remove(file);
    std::string error;
    ASSERT_TRUE(radio_->tune(95000, &error)) << error;
    ASSERT_TRUE(radio_->waitForPs(kPsTimeout));
    const StationSnapshot s = radio_->snapshot();
    EXPECT_EQ(s.ps, "R-VLTAVA");
    EXPECT_EQ(s.pi, 0x232Du);
    EXPECT_EQ(s.pty, 14);
}

// A station that sends its radiotext and never a whole PS (segment 3 never comes), listened
// to for ten minutes of RDS: listen shows its PI, flags and text at once and once only, and
// what it holds back for the main thread stays a handful of snapshots, however long it runs.
TEST_F(SystemTest, ListeningLongToAStationWithoutAWholeNameShowsTheRestOnce) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto log = dir / ("fmradio_no_name_" + std::to_string(getpid()) + ".rds");
    const auto file = dir / ("fmradio_no_name_" + std::to_string(getpid()) + ".json");
    {
        std::ofstream out(log);
        const std::string ps = "NONAME!!", text = "Radiotext without a whole name\r  ";
        char line[32];
        for (unsigned seg = 0; seg < 3; ++seg) {
            std::snprintf(line, sizeof line, "D3A1 %04X E0CD %02X%02X\n", 0x04A8u | seg,
                          unsigned(ps[seg * 2]), unsigned(ps[seg * 2 + 1]));
            out << line;
        }
        for (unsigned seg = 0; seg < 8; ++seg) {
            std::snprintf(line, sizeof line, "D3A1 %04X %02X%02X %02X%02X\n", 0x24A0u | seg,
                          unsigned(text[seg * 4]), unsigned(text[seg * 4 + 1]),
                          unsigned(text[seg * 4 + 2]), unsigned(text[seg * 4 + 3]));
            out << line;
        }
        std::ofstream(file) << R"({"mode": "replace", "stations": [{"frequency_khz": 95000, )"
                            << R"("signal": 60, "replay": ")" << log.generic_string() << "\"}]}";
    }
    Options o;
    o.stationsFile = file.string();
    o.speed = 200;  // ten minutes of RDS in three seconds
    open(o);
    std::filesystem::remove(file);
    std::filesystem::remove(log);
    std::string error;
    ASSERT_TRUE(radio_->tune(95000, &error)) << error;

    std::vector<std::pair<std::string, std::string>> events;
    std::vector<std::string> namesShown;
    ChangeTracker tracker(
        [&](const std::string &event, double, const StationSnapshot &s, const std::string &text) {
            events.emplace_back(event, text);
            namesShown.push_back(s.ps);
        });
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    size_t mostHeld = 0;
    followChanges(*radio_, tracker, elapsed, [&] {
        // Asked at every wake-up: what has queued up since the last one.
        const auto held = radio_->takeSnapshots(false);
        mostHeld = std::max(mostHeld, held.size());
        for (const StationSnapshot &s : held) tracker.onSnapshot(s, elapsed());
        return elapsed() >= 3.0;
    });
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"pi", "0xD3A1"}, {"pty", "5 Education"}, {"traffic", "TP: traffic programme"},
        {"ms", "music"},  {"groups", "0A 2A"},    {"rt", "Radiotext without a whole name"},
    };
    std::vector<std::pair<std::string, std::string>> sorted = events, want = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want);
    for (const std::string &name : namesShown) EXPECT_EQ(name, "");
    EXPECT_LE(mostHeld, 1u);
    // A client that stops reading for a while (its output blocked): the station sent its
    // text anew a few hundred times meanwhile, and nothing of it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LE(radio_->takeSnapshots(false).size(), 1u);
}

}  // namespace
}  // namespace fmradio
