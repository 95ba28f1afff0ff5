// fmradio choosing the software radio and its source: --version and listen's first line
// name the stack, the source and the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "scratch_files.hpp"
#include "shell_process.hpp"

namespace {

namespace fs = std::filesystem;

class FmradioOnSdr : public ::testing::Test {
  protected:
    void SetUp() override {
        // Noise alone, as an empty band brings it: no carrier anywhere.
        std::mt19937 random(7);
        std::normal_distribution<float> noise(127.5f, 8.0f);
        std::vector<uint8_t> air(96000);
        for (uint8_t &b : air) b = uint8_t(std::clamp(noise(random), 0.0f, 255.0f));
        source_ = "raw:" + dir_.write("band.cu8", air) + ",rate=2400000,centre=98000000";
    }
    fmtest::ProcessResult run(const std::string &args) {
        return fmtest::runShell(std::string(FMRADIO_BIN) + " " + args, dir_.file("stderr"));
    }
    fmsdr_test::ScratchDir dir_;
    std::string source_;
};

TEST_F(FmradioOnSdr, VersionNamesTheStackAndItsSource) {
    const fmtest::ProcessResult r = run("--stack sdr --source " + source_ + " --version");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string expected =
        "stack: the software radio on " + source_ + " (" + fs::path(FM_SDR_STACK).string() + ")";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    // --source alone chooses the stack too.
    EXPECT_NE(run("--source " + source_ + " --version").out.find(expected), std::string::npos);
}

TEST_F(FmradioOnSdr, ListenNamesTheStackInItsFirstLine) {
    const fmtest::ProcessResult r =
        run("--stack sdr --source " + source_ + " --audio off listen 98.0 --seconds 0.3");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string firstLine = r.out.substr(0, r.out.find('\n'));
    // The strength is whatever the recording's level gives; the stack is named after it.
    EXPECT_EQ(firstLine.find("tuned     98.0 MHz, signal "), 10u) << r.out;
    EXPECT_NE(firstLine.find(", on the software radio on " + source_), std::string::npos) << r.out;
    // Silence on air: no station, said once.
    EXPECT_NE(r.err.find("no station at 98.0 MHz"), std::string::npos) << r.err;
}

TEST_F(FmradioOnSdr, TheSourceGoesWithTheSoftwareRadio) {
    const fmtest::ProcessResult r = run("--stack v4l2 --source " + source_ + " scan");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--source goes with the software radio (--stack sdr)"), std::string::npos)
        << r.err;
}

}  // namespace
