// fmradio as a user runs it on the V4L2 stack, with the fake device preloaded and playing a
// capture, against the simulated stack replaying the same capture: the same stations, PS and
// radiotext.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell_process.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char *kCapture = "CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy";

using fmtest::jsonLines;
using fmtest::ProcessResult;

fs::path scratch(const std::string &name) {
    return fs::temp_directory_path() / ("fm_v4l2_test_" + std::to_string(getpid()) + "_" + name);
}

ProcessResult runShell(const std::string &command) {
    return fmtest::runShell(command, scratch("stderr"));
}

class FmradioOnV4l2 : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path log = fs::path(FM_CAPTURE_DIR) / kCapture;
        if (!fs::exists(log)) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
        // 95.0 MHz at 60 % on both: 39321 of the device's 65535, 60 of the simulator's 100.
        config_ = scratch("fake.conf");
        std::ofstream(config_) << "rds_speed 20\nstation 95000 39321 stereo " << log.string()
                               << "\n";
        stations_ = scratch("stations.json");
        std::ofstream(stations_)
            << R"({"mode": "replace", "stations": [{"frequency_khz": 95000, "signal": 60, )"
            << R"("replay": ")" << log.string() << "\"}]}";
    }
    void TearDown() override {
        fs::remove(config_);
        fs::remove(stations_);
    }

    // The stack found through the library path, the device through the default search.
    ProcessResult onV4l2(const std::string &args) {
        return runShell(
            std::string("LD_PRELOAD=") + FAKE_RADIO_PRELOAD +
            " FM_FAKE_RADIO_DEVICE=/dev/radio0 FM_FAKE_RADIO_CONFIG=" + config_.string() +
            " LD_LIBRARY_PATH=" + FM_V4L2_STACK_DIR + " " + FMRADIO_BIN + " " + args);
    }
    ProcessResult onSimulator(const std::string &args) {
        return runShell(std::string(FMRADIO_BIN) + " --speed 20 --stations " + stations_.string() +
                        " " + args);
    }

    fs::path config_;
    fs::path stations_;
};

TEST_F(FmradioOnV4l2, ScanShowsWhatTheSimulatorShows) {
    if (fs::exists("/dev/radio0")) GTEST_SKIP() << "this machine has /dev/radio0";
    const ProcessResult v4l2 = onV4l2("scan --json");
    ASSERT_EQ(v4l2.exitCode, 0) << v4l2.err;
    const ProcessResult sim = onSimulator("scan --json");
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
    const auto a = jsonLines(v4l2.out), b = jsonLines(sim.out);
    ASSERT_EQ(a.size(), 1u) << v4l2.out;
    ASSERT_EQ(b.size(), 1u) << sim.out;
    for (const char *field :
         {"freq_khz", "signal", "pi", "ps", "rt", "rt_partial", "pty", "tp", "ta", "traffic"})
        EXPECT_EQ(a[0][field], b[0][field]) << field;
    EXPECT_EQ(a[0]["ps"], "R-VLTAVA");

    // The table too, line for line.
    const ProcessResult table = onV4l2("scan");
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const ProcessResult simTable = onSimulator("scan");
    EXPECT_EQ(table.out, simTable.out);
}

TEST_F(FmradioOnV4l2, ListenShowsWhatTheSimulatorShows) {
    if (fs::exists("/dev/radio0")) GTEST_SKIP() << "this machine has /dev/radio0";
    const ProcessResult v4l2 = onV4l2("listen 95.0 --seconds 3 --json");
    ASSERT_EQ(v4l2.exitCode, 0) << v4l2.err;
    const ProcessResult sim = onSimulator("listen 95.0 --seconds 3 --json");
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
    // The first name and the first whole radiotext of each.
    auto first = [](const std::string &out, const char *event, const char *field) {
        for (const auto &j : jsonLines(out))
            if (j["event"] == event) return j[field].get<std::string>();
        return std::string("(none)");
    };
    EXPECT_EQ(first(v4l2.out, "ps", "ps"), "R-VLTAVA");
    EXPECT_EQ(first(v4l2.out, "ps", "ps"), first(sim.out, "ps", "ps"));
    EXPECT_EQ(first(v4l2.out, "rt", "rt"), first(sim.out, "rt", "rt"));
    EXPECT_NE(first(v4l2.out, "rt", "rt"), "(none)") << v4l2.out;
    EXPECT_EQ(first(v4l2.out, "tuned", "event"), "tuned");
}

// No device, or one the user may not open: the open fails with the stack's line naming it.
TEST_F(FmradioOnV4l2, ARefusedDeviceEndsTheRadioWithTheReason) {
    std::ofstream(config_) << "open_error EACCES\n";
    const ProcessResult r = onV4l2("scan");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("FMS_API (V4L2): cannot use /dev/radio0: Permission denied"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("fmradio: cannot open the FM session: 21 FM_ERROR_NOT_READY"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
