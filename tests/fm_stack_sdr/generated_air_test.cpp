// fmradio on the software radio, end to end on air made by fm_signal from four real captures:
// the scan across a 2.4 MHz recording, listen's sound and RDS on one of its stations, the
// same listen through a dongle served by rtl_tcp (the fake server streaming a recording made
// around the centre the stack tunes the dongle to), and decode of the recordings' stations. CTest's
// fixture writes the recordings once (tests/fm_stack_sdr/CMakeLists.txt, with the stations of
// kStations below).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "fake_rtl_tcp_server.hpp"
#include "scratch_files.hpp"
#include "shell_process.hpp"

namespace {

namespace fs = std::filesystem;

struct AirStation {
    const char *capture;
    uint32_t frequencyKHz;
    const char *pi;
    const char *ps;  // the confirmed PS as the capture sends it, as fmradio shows it
};

// The band of the fixture: 98.0 MHz plus and minus 1.2 MHz, C/N 25 to 35 dB.
const AirStation kStations[] = {
    {"CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy", 97100, "0x232D", "R-VLTAVA"},
    {"CZ_2205_Radio-F1_2020-08-21_17-36-12.spy", 97600, "0x2205", "RADIO F1"},
    {"CZ_210E_Radio-Z_2020-08-21_17-48-06.spy", 98400, "0x210E", "Radio Z"},
    {"UK_C202_BBC-R2_2015-09-27_23-54-01.rds", 98900, "0xC202", "BBC R2"},
};
// Radio F1 sends these tones, left and right.
constexpr double kLeftHz = 1000;
constexpr double kRightHz = 2500;

// The tone's power in a stretch of one channel of interleaved stereo frames (Goertzel).
double tonePower(const std::vector<float> &frames, int channel, size_t from, double hz, int rate) {
    const double w = 2 * std::numbers::pi * hz / rate;
    double s1 = 0, s2 = 0;
    for (size_t i = from * 2 + channel; i < frames.size(); i += 2) {
        const double s = frames[i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
}

class GeneratedAir : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const AirStation &s : kStations)
            if (!fs::exists(fs::path(FM_CAPTURE_DIR) / s.capture))
                GTEST_SKIP() << "no capture " << s.capture << " in " << FM_CAPTURE_DIR;
        if (!fs::exists(FM_AIR_BAND ".sigmf-meta") || !fs::exists(FM_AIR_DONGLE))
            GTEST_SKIP() << "the recordings of fm_signal are missing (ctest writes them)";
    }
    fmtest::ProcessResult fmradio(const std::string &args) {
        return fmtest::runShell("FM_SDR_PACE=fast " + std::string(FMRADIO_BIN) + " " + args,
                                dir_.file("stderr"));
    }
    fmsdr_test::ScratchDir dir_;
};

TEST_F(GeneratedAir, ScanListsEveryStationWithItsPiAndPs) {
    const fmtest::ProcessResult r =
        fmradio("--stack sdr --source " FM_AIR_BAND ".sigmf-meta --audio off scan --json");
    // The recording covers 96.9 to 99.1 MHz, neither 76.0 nor 87.5: the scan starts at its
    // bottom rather than failing to tune.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<uint32_t, std::pair<std::string, std::string>> named;
    size_t listed = 0;
    for (const nlohmann::json &j : fmtest::jsonLines(r.out)) {
        if (j.value("event", "") != "station") continue;
        ++listed;
        if (!j.contains("pi") || j["pi"].is_null()) continue;
        named[j["freq_khz"].get<uint32_t>()] = {j["pi"].get<std::string>(),
                                                j.value("ps", std::string())};
    }
    // The four and nothing else: neither the channels either side of a station, which hold
    // its edge and pilot, nor the band's empty edge.
    ASSERT_EQ(named.size(), std::size(kStations)) << r.out;
    EXPECT_EQ(listed, std::size(kStations)) << r.out;
    for (const AirStation &s : kStations) {
        ASSERT_EQ(named.count(s.frequencyKHz), 1u) << s.frequencyKHz << "\n" << r.out;
        EXPECT_EQ(named[s.frequencyKHz].first, s.pi) << s.frequencyKHz;
        EXPECT_EQ(named[s.frequencyKHz].second, s.ps) << s.frequencyKHz;
    }
}

TEST_F(GeneratedAir, ListenWritesStereoSoundAndDecodesTheRds) {
    const std::string wav = dir_.file("radio-f1.wav");
    const fmtest::ProcessResult r =
        fmradio("--stack sdr --source " FM_AIR_BAND ".sigmf-meta --audio " + wav +
                " listen 97.6 --seconds 2 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    bool named = false;
    for (const nlohmann::json &j : fmtest::jsonLines(r.out))
        if (j.value("event", "") == "ps")
            named = named || (j["ps"] == "RADIO F1" && j["pi"] == "0x2205");
    EXPECT_TRUE(named) << r.out;

    SF_INFO info{};
    SNDFILE *f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    EXPECT_EQ(info.samplerate, 48000);
    ASSERT_EQ(info.channels, 2);
    // A second of sound past the first half second, in which the pilot locks.
    const size_t from = 24000;
    ASSERT_GE(info.frames, static_cast<sf_count_t>(from + 48000));
    frames.resize((from + 48000) * 2);
    for (int channel = 0; channel < 2; ++channel) {
        const double own =
            tonePower(frames, channel, from, channel == 0 ? kLeftHz : kRightHz, info.samplerate);
        const double other =
            tonePower(frames, channel, from, channel == 0 ? kRightHz : kLeftHz, info.samplerate);
        // Each tone on its own side, the other's at least 20 dB below it.
        EXPECT_GT(own, 100 * other) << "channel " << channel;
        EXPECT_GT(own, 0) << "channel " << channel;
    }
}

TEST_F(GeneratedAir, ListenThroughADongleServedByRtlTcp) {
    std::ifstream in(FM_AIR_DONGLE, std::ios::binary);
    std::vector<uint8_t> iq((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(iq.empty());
    // The dongle's rate and pace, 1.024 MS/s of two bytes.
    fmsdr_test::FakeRtlTcpServer server(std::move(iq), 2 * 1024000);
    const fmtest::ProcessResult r =
        fmradio("--source " + server.setting() + " --audio off listen 97.6 --seconds 3 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The stack tuned the dongle 250 kHz above the station, where the recording is centred.
    EXPECT_TRUE(server.waitForCommandWith(0x01, 97850000));
    bool named = false;
    for (const nlohmann::json &j : fmtest::jsonLines(r.out))
        if (j.value("event", "") == "ps")
            named = named || (j["ps"] == "RADIO F1" && j["pi"] == "0x2205");
    EXPECT_TRUE(named) << r.out;
}

// The PI and PS of decode's ps events, and their frequencies and times.
struct DecodedNames {
    std::vector<std::pair<std::string, std::string>> names;  // PI, PS
    std::vector<uint32_t> frequenciesKHz;
    std::vector<double> times;
};

DecodedNames decodedNames(const std::string &out) {
    DecodedNames d;
    for (const nlohmann::json &j : fmtest::jsonLines(out)) {
        if (j.value("event", "") != "ps") continue;
        d.names.emplace_back(j.value("pi", ""), j.value("ps", ""));
        d.frequenciesKHz.push_back(j.value("freq_khz", 0u));
        d.times.push_back(j.value("time", -1.0));
    }
    return d;
}

TEST_F(GeneratedAir, DecodeTakesEachStationOfTheBandByItsFrequency) {
    // Vltava at the band's low side, BBC Radio 2 at its high side.
    for (const AirStation &s : {kStations[0], kStations[3]}) {
        SCOPED_TRACE(s.capture);
        const std::string freq = std::to_string(s.frequencyKHz / 1000) + "." +
                                 std::to_string(s.frequencyKHz % 1000 / 100);
        const fmtest::ProcessResult r =
            fmradio("decode " FM_AIR_BAND ".sigmf-meta --freq " + freq + " --json");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const DecodedNames d = decodedNames(r.out);
        ASSERT_FALSE(d.names.empty()) << r.out;
        // Its own name, and no other station's, at its frequency and within the 3 s.
        for (size_t i = 0; i < d.names.size(); ++i) {
            EXPECT_EQ(d.names[i].first, s.pi) << r.out;
            EXPECT_EQ(d.frequenciesKHz[i], s.frequencyKHz);
            EXPECT_GT(d.times[i], 0.0);
            EXPECT_LE(d.times[i], 3.0);
        }
        EXPECT_EQ(d.names.back().second, s.ps) << r.out;
    }
}

TEST_F(GeneratedAir, DecodeTakesARawDongleRecording) {
    // rtl_sdr's cu8 at 1.024 MS/s around 97.85 MHz, off by 20 ppm and 1.5 kHz.
    const fmtest::ProcessResult r = fmradio("decode " FM_AIR_DONGLE
                                            " --iq-rate 1.024M --centre 97.85 --freq 97.6 "
                                            "--json --timestamp");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const DecodedNames d = decodedNames(r.out);
    ASSERT_FALSE(d.names.empty()) << r.out;
    EXPECT_EQ(d.names.back(), std::make_pair(std::string("0x2205"), std::string("RADIO F1")));
    // The stamps are seconds into the recording.
    for (const nlohmann::json &j : fmtest::jsonLines(r.out)) {
        ASSERT_TRUE(j.contains("log_time")) << j.dump();
        const double stamp = std::stod(j["log_time"].get<std::string>());
        EXPECT_GT(stamp, 0.0);
        EXPECT_LE(stamp, 3.0);
    }
}

TEST_F(GeneratedAir, DecodeRefusesAStationTheRecordingLacks) {
    // The band's metadata without its samples.
    const std::string lonely = dir_.file("lonely.sigmf-meta");
    fs::copy_file(FM_AIR_BAND ".sigmf-meta", lonely);
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"decode " FM_AIR_BAND ".sigmf-meta --freq 95.0",
         FM_AIR_BAND ".sigmf-meta: 95.0 MHz is outside the 96.9 to 99.1 MHz it covers"},
        {"decode " FM_AIR_BAND ".sigmf-meta",
         FM_AIR_BAND ".sigmf-meta: covers 96.9 to 99.1 MHz: give the station with --freq MHZ"},
        {"decode " FM_AIR_DONGLE " --iq-rate 1024000 --centre 97.85 --freq 98.4",
         FM_AIR_DONGLE ": 98.4 MHz is outside the 97.5 to 98.2 MHz it covers"},
        {"decode " + lonely + " --freq 97.6", dir_.file("lonely.sigmf-data") + ": No such file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const fmtest::ProcessResult r = fmradio(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("fmradio: " + c.message), std::string::npos) << r.err;
    }
}

}  // namespace
