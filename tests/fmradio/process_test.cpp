// fmradio as a user runs it: its output, its JSON, its errors, and the live view in tmux.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "builtin_stations.hpp"
#include "sim_constants.hpp"

namespace {

namespace fs = std::filesystem;

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

fs::path scratch(const std::string &name) {
    return fs::temp_directory_path() / ("fmradio_test_" + std::to_string(getpid()) + "_" + name);
}

std::string readFile(const fs::path &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command line, capturing stdout and stderr.
ProcessResult runShell(const std::string &command) {
    const fs::path err = scratch("stderr");
    ProcessResult r;
    std::FILE *p = popen((command + " 2>" + err.string()).c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readFile(err);
    fs::remove(err);
    return r;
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
    }
    EXPECT_NE(r.out.find("10 stations"), std::string::npos) << r.out;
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
        if (event == "tuned") continue;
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
    std::istringstream lines(r.out);
    std::string line;
    std::vector<uint32_t> freqs;
    while (std::getline(lines, line)) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["event"], "station");
        freqs.push_back(j["freq_khz"]);
        if (j["rds"] == true) {
            EXPECT_EQ(j["pi"].get<std::string>().rfind("0x", 0), 0u);
        }
    }
    EXPECT_EQ(freqs.size(), 10u);
    EXPECT_TRUE(std::is_sorted(freqs.begin(), freqs.end()));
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
        {"scan --stations " + badFile.string(), 1, badFile.string() + ":3: stations[0].pi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const ProcessResult r = fmradio(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    fs::remove(badFile);
}

TEST(FmradioProcess, HelpAndDebugOutput) {
    const ProcessResult help = fmradio("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char *word :
         {"scan", "listen", "live", "--json", "--stations", "--speed", "--seconds", "--debug"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const ProcessResult debug = fmradio("listen 88.3 --seconds 1 --speed 20 --debug");
    EXPECT_EQ(debug.exitCode, 0) << debug.err;
    EXPECT_NE(debug.err.find("selvor: Status: cmd: tune"), std::string::npos) << debug.err;
    EXPECT_NE(debug.err.find("tavrin: GroupType=0A"), std::string::npos) << debug.err;
}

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

}  // namespace
