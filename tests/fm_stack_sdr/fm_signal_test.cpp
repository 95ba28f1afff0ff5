// fm_signal's command line: what it refuses and why, and the recordings it writes as the
// software radio's reader takes them.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <string>

#include "scratch_files.hpp"
#include "shell_process.hpp"
#include "sigmf_meta.hpp"

namespace {

namespace fs = std::filesystem;

// Only the test that writes recordings needs this capture and skips without it; the refusals run
// on any machine.
const std::string kCapture =
    std::string(FM_CAPTURE_DIR) + "/CZ_2205_Radio-F1_2020-08-21_17-36-12.spy";

class FmSignal : public ::testing::Test {
  protected:
    // The arguments are pasted into one command line, so a blank inside a path would split it.
    fmtest::ProcessResult run(const std::string &args) {
        return fmtest::runShell(std::string(FM_SIGNAL_BIN) + " " + args, dir_.file("stderr"));
    }
    fmsdr_test::ScratchDir dir_;
};

// The exit code tells two kinds of failure apart: 2 for a command line that makes no sense, with a
// pointer to the help, and 1 for a file that cannot be read. The log a.spy is never created, yet
// these cases expect 2, so the settings have to be checked before a log is opened.
TEST_F(FmSignal, RefusesWhatItCannotMake) {
    // The texts are matched as parts of the error output. In the case with centre 98 the room is
    // 1.1 MHz to either side, 96.9 to 99.1, which leaves 90 outside.
    const struct {
        const char *args;
        const char *says;
    } cases[] = {
        {"out", "no station: give at least one --station LOG,freq=MHZ"},
        {"--station a.spy out", "--station a.spy: no frequency (freq=MHZ)"},
        {"--station a.spy,freq=120 out", "freq=120 is not a frequency in 76.0-108.0 MHz"},
        {"--station a.spy,freq=97,cn=x out", "cn=x is not dB from -10 to 100"},
        {"--station a.spy,freq=97,left=5 out", "left=5 is not 0 (silence) or 20 to 15000 Hz"},
        {"--station a.spy,freq=97,preemphasis=60 out", "preemphasis=60 is not 50 or 75"},
        {"--station a.spy,freq=97,gain=3 out", "unknown setting \"gain\""},
        {"--station a.spy,freq=90 --centre 98 out",
         "the station at 90.0 MHz lies outside the recording, which has room for stations from "
         "96.9 to 99.1 MHz"},
        {"--station a.spy,freq=97 --format ri8 out", "--format: ri8 is not cu8, ci16_le"},
        {"--station a.spy,freq=97 --fading 5,3,1 out", "is not DELAY_US,GAIN_DB,DOPPLER_HZ"},
        {"--station a.spy,freq=97 --ppm 2000 out", "--ppm: 2000 is not -1000 to 1000 ppm"},
        {"--station a.spy,freq=97", "no output: give the recording's path"},
        {"--station a.spy,freq=97 out other", "one output only: out and other"},
        {"--mpx m.wav --station a.spy --station b.spy", "--mpx writes the multiplex of one"},
        {"--seconds", "--seconds: needs a value"},
        {"--colour red", "unknown option --colour"},
    };
    // The arguments are printed with each failure, as the loop goes on through the remaining
    // cases.
    for (const auto &c : cases) {
        const fmtest::ProcessResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find("Try fm_signal --help."), std::string::npos) << c.args;
    }
    // A log it cannot read is named; no recording is left behind.
    const fmtest::ProcessResult r =
        run("--station " + dir_.file("none.spy") + ",freq=97 " + dir_.file("band"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(dir_.file("none.spy")), std::string::npos) << r.err;
    // The metadata must not exist after a failure, or a reader would take it for a finished
    // recording.
    EXPECT_FALSE(fs::exists(dir_.file("band.sigmf-meta")));
    // rfind() from position 0 can match only at the start, so the help has to begin with the usage
    // line.
    EXPECT_EQ(run("--help").out.rfind("Usage: fm_signal", 0), 0u);
}

TEST_F(FmSignal, WritesWhatTheRadioReads) {
    if (!fs::exists(kCapture)) GTEST_SKIP() << "no capture " << kCapture;
    // The bytes are those of one I/Q pair: two parts of 1, 2 or 4 bytes.
    const struct {
        const char *format;
        fmsdr::SampleFormat expected;
        size_t bytes;
    } formats[] = {{"cu8", fmsdr::SampleFormat::Cu8, 2},
                   {"ci16_le", fmsdr::SampleFormat::Ci16Le, 4},
                   {"cf32_le", fmsdr::SampleFormat::Cf32Le, 8}};
    for (const auto &f : formats) {
        const std::string base = dir_.file(std::string("band_") + f.format);
        const fmtest::ProcessResult r =
            run(std::string("--format ") + f.format + " --rate 1024000 --seconds 0.25 --ppm 50" +
                " --station " + kCapture + ",freq=97.6 " + base + ".sigmf-meta");
        // Stops here on a failure, since the checks below read the files this run should have
        // written.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string error;
        const auto meta = fmsdr::readSigmfMeta(base + ".sigmf-meta", &error);
        ASSERT_TRUE(meta) << error;
        EXPECT_EQ(meta->format, f.expected) << f.format;
        EXPECT_EQ(meta->rateHz, 1024000u);
        // No centre is given, so the recording is centred on its one station, 97.6 MHz. Its length
        // is 0.25 s of 1024000 pairs, 256000 in all, or 512000 bytes as cu8; the 50 ppm would
        // otherwise shift that by about 13 pairs.
        EXPECT_EQ(meta->centreHz, 97600000u);
        // The length asked for, whatever the clock error.
        EXPECT_EQ(fs::file_size(meta->dataPath), 256000 * f.bytes) << f.format;
    }
    // raw: the samples alone.
    ASSERT_EQ(run("--format raw --seconds 0.1 --station " + kCapture + ",freq=97.6 " +
                  dir_.file("band.cu8"))
                  .exitCode,
              0);
    // Without a rate setting 0.1 s comes to 240000 pairs of two bytes, which is 2.4 million pairs
    // a second.
    EXPECT_EQ(fs::file_size(dir_.file("band.cu8")), 480000u);
    EXPECT_FALSE(fs::exists(dir_.file("band.cu8.sigmf-meta")));

    // The multiplex alone: 240 kHz, one channel of floats.
    ASSERT_EQ(
        run("--mpx " + dir_.file("mpx.wav") + " --seconds 0.5 --station " + kCapture).exitCode, 0);
    // libsndfile wants the format field zero when it opens a file for reading, and fills in the
    // rest.
    SF_INFO info{};
    SNDFILE *wav = sf_open(dir_.file("mpx.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(wav, nullptr);
    // The header's values are already copied into info, so the file can be closed before they are
    // checked.
    sf_close(wav);
    EXPECT_EQ(info.samplerate, 240000);
    EXPECT_EQ(info.channels, 1);
    // Half a second at 240000 frames a second.
    EXPECT_EQ(info.frames, 120000);
    // The format field also holds the container type; the mask leaves just the sample type.
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
}

}  // namespace
