// fmradio decode on recordings of the FM multiplex: a capture's groups through the RDS
// modulator into a multiplex with pilot, programme tone and noise, written as WAV and as raw
// rtl_fm samples; decoding either tells the same events as decoding the groups as a log. And
// what decode says of files it cannot read as a recording.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <group_log.hpp>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "rds_test_signal.hpp"
#include "shell_process.hpp"

namespace {

namespace fs = std::filesystem;
using fmtest::ProcessResult;

constexpr const char *kVltava = "CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy";
constexpr double kRtlFmRate = 171000;
constexpr double kGroupSeconds = 104.0 / 1187.5;

fs::path scratch(const std::string &name) {
    return fs::temp_directory_path() / ("fmradio_mpx_" + std::to_string(getpid()) + "_" + name);
}

ProcessResult fmradio(const std::string &args) {
    return fmtest::runShell(std::string(FMRADIO_BIN) + " " + args, scratch("stderr"));
}

// The multiplex of the first `count` complete groups of the capture at `rate`: RDS at 5 %
// injection, the pilot sin(2 pi 19000 n / rate) at 9 %, a 1 kHz tone at 30 % and mild noise
// (Eb/N0 20 dB in the RDS channel), with half a group more so that the last one gets through
// the receiver's filters. Empty when the capture is absent.
std::vector<float> multiplexOf(const std::vector<sdr::RdsGroup> &groups, double rate) {
    sdr::test::MpxSignal s;
    s.rate = rate;
    s.rdsLevel = 0.05f;
    s.pilotLevel = 0.09f;
    s.ebN0Db = 20;
    sdr::test::MpxComposer composer(groups, s);
    std::vector<float> mpx(static_cast<size_t>(
        std::ceil((static_cast<double>(groups.size()) + 0.5) * composer.samplesPerGroup())));
    composer.generate(mpx);
    return mpx;
}

// A 16-bit WAV file; channels past the first carry the multiplex negated, which cancels it
// in any mix of the channels.
void writeWav(const fs::path &path, const std::vector<float> &mpx, double rate, int channels) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> frames(mpx.size() * static_cast<size_t>(channels));
    for (size_t i = 0; i < mpx.size(); ++i)
        for (int c = 0; c < channels; ++c)
            frames[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                c == 0 ? mpx[i] : -mpx[i];
    EXPECT_EQ(sf_writef_float(f, frames.data(), static_cast<sf_count_t>(mpx.size())),
              static_cast<sf_count_t>(mpx.size()));
    sf_close(f);
}

// Raw samples as rtl_fm -M fm writes them: a phase step of pi per sample is 1 << 14, so that
// 75 kHz deviation (1.0) is 75000 * 32768 / rate; little-endian whatever the host.
void writeRaw(const fs::path &path, const std::vector<float> &mpx, double rate) {
    const double scale = 75000.0 * 32768.0 / rate;
    std::string bytes;
    bytes.reserve(mpx.size() * 2);
    for (float v : mpx) {
        const auto s = static_cast<int16_t>(std::clamp(std::lround(v * scale), -32768L, 32767L));
        const auto u = static_cast<uint16_t>(s);
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// The same groups as a plain group log.
void writeLog(const fs::path &path, const std::vector<sdr::RdsGroup> &groups) {
    std::ofstream out(path);
    for (const auto &g : groups) {
        char line[32];
        std::snprintf(line, sizeof line, "%04X %04X %04X %04X\n", g[0], g[1], g[2], g[3]);
        out << line;
    }
}

// The events of a human listing without their times, (event, value) in order.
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
        events.emplace_back(event, value);
    }
    return events;
}

std::string valueOf(const Events &events, const std::string &event) {
    for (const auto &e : events)
        if (e.first == event) return e.second;
    return "";
}

// Every PS, radiotext and clock time in the same order, and the same last value of each kind
// (the others are read when polled, which may skip one in between).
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

// The lines, times included, of the events that the decoder announces at the group that
// brought them: PS, radiotext, clock time.
std::vector<std::string> linesAtTheirGroup(const std::string &out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const Events e = eventsOf(line);
        if (e.size() == 1 && (e[0].first == "ps" || e[0].first == "rt" || e[0].first == "clock"))
            lines.push_back(line);
    }
    return lines;
}

// One recording of the capture's first groups at 171 kHz in each form decode reads, and the
// decode of the same groups as a log; made once for the suite.
class MpxDecode : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        groups_ = sdr::test::captureGroups(FM_CAPTURE_DIR, kVltava, 300);
        if (groups_.empty()) return;
        const std::vector<float> mpx = multiplexOf(groups_, kRtlFmRate);
        writeWav(scratch("stereo.wav"), mpx, kRtlFmRate, 2);
        writeRaw(scratch("rtl_fm.raw"), mpx, kRtlFmRate);
        writeLog(scratch("groups.txt"), groups_);
        fromLog_ = new ProcessResult(fmradio("decode " + scratch("groups.txt").string()));
    }
    static void TearDownTestSuite() {
        if (std::getenv("KEEP") == nullptr)
            for (const char *f : {"stereo.wav", "rtl_fm.raw", "groups.txt"}) fs::remove(scratch(f));
        delete fromLog_;
        fromLog_ = nullptr;
    }
    void SetUp() override {
        if (groups_.empty()) GTEST_SKIP() << kVltava << " is absent from " << FM_CAPTURE_DIR;
        ASSERT_EQ(fromLog_->exitCode, 0) << fromLog_->err;
    }

    static std::vector<sdr::RdsGroup> groups_;
    static ProcessResult *fromLog_;
};

std::vector<sdr::RdsGroup> MpxDecode::groups_;
ProcessResult *MpxDecode::fromLog_ = nullptr;

TEST_F(MpxDecode, EachFormTellsTheEventsOfTheGroupLog) {
    const Events expected = eventsOf(fromLog_->out);
    // RDS Spy's report of the session states its PS.
    ASSERT_EQ(valueOf(expected, "pi"), "0x232D") << fromLog_->out;
    ASSERT_EQ(valueOf(expected, "ps"), "R-VLTAVA") << fromLog_->out;
    struct Case {
        const char *form;
        std::string args;
    };
    const Case cases[] = {
        {"WAV, first of two channels", "decode " + scratch("stereo.wav").string()},
        {"raw file", "decode --mpx-rate 171k " + scratch("rtl_fm.raw").string()},
        {"raw on standard input", "decode --mpx-rate=171000 - < " + scratch("rtl_fm.raw").string()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        const ProcessResult r = fmradio(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Events events = eventsOf(r.out);
        EXPECT_EQ(valueOf(events, "pi"), "0x232D") << r.out;
        EXPECT_EQ(valueOf(events, "ps"), "R-VLTAVA") << r.out;
        expectSameEvents(events, expected);
        // Every group came through: the times of the events at their groups, which count
        // the groups, are the log's too.
        EXPECT_EQ(linesAtTheirGroup(r.out), linesAtTheirGroup(fromLog_->out));
    }
}

TEST_F(MpxDecode, TimestampsAreTheSecondsIntoTheRecording) {
    const ProcessResult r = fmradio("decode --json --timestamp " + scratch("stereo.wav").string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = fmtest::jsonLines(r.out);
    ASSERT_FALSE(lines.empty());
    const double length = (static_cast<double>(groups_.size()) + 0.5) * kGroupSeconds;
    std::string psStamp;
    for (const auto &j : lines) {
        ASSERT_TRUE(j.contains("log_time")) << j.dump();
        const std::string stamp = j["log_time"];
        // The group's end in the signal is its count of groups from the start; the stamp is
        // where the receiver had it, a few milliseconds later.
        const double seconds = std::stod(stamp);
        EXPECT_GE(seconds, j["time"].get<double>()) << j.dump();
        EXPECT_LT(seconds, j["time"].get<double>() + 0.03) << j.dump();
        EXPECT_LE(seconds, length) << j.dump();
        if (j["event"] == "ps") psStamp = stamp;
    }
    ASSERT_FALSE(psStamp.empty()) << r.out;
    const ProcessResult text = fmradio("decode --timestamp " + scratch("stereo.wav").string());
    EXPECT_NE(text.out.find("[" + psStamp + "] ps        R-VLTAVA"), std::string::npos) << text.out;
}

TEST(MpxDecodeRates, ARecordingAboveTheReceiversRateIsDecimatedFirst) {
    const auto groups = sdr::test::captureGroups(FM_CAPTURE_DIR, kVltava, 40);
    if (groups.empty()) GTEST_SKIP() << kVltava << " is absent from " << FM_CAPTURE_DIR;
    const fs::path wav = scratch("fast.wav");
    // The group on air when a recording starts is the demodulator's to lose (it may find the
    // block synchronisation only in the next): two groups lead in, repeats of the first two,
    // so that every group of the log is heard whichever way the first goes.
    std::vector<sdr::RdsGroup> onAir(groups.begin(), groups.begin() + 2);
    onAir.insert(onAir.end(), groups.begin(), groups.end());
    writeWav(wav, multiplexOf(onAir, 1.2e6), 1.2e6, 1);
    const fs::path log = scratch("fast.txt");
    writeLog(log, groups);
    const ProcessResult r = fmradio("decode " + wav.string());
    const ProcessResult expected = fmradio("decode " + log.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(valueOf(eventsOf(r.out), "pi"), "0x232D") << r.out;
    EXPECT_EQ(valueOf(eventsOf(r.out), "ps"), "R-VLTAVA") << r.out;
    expectSameEvents(eventsOf(r.out), eventsOf(expected.out));
    fs::remove(wav);
    fs::remove(log);
}

TEST(MpxDecodeErrors, WhatIsNoRecordingIsSaidSo) {
    const fs::path binary = scratch("binary.bin");
    {
        std::string bytes;
        for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7) & 0xFF);
        std::ofstream(binary, std::ios::binary) << bytes;
    }
    const fs::path riff = scratch("broken.wav");
    std::ofstream(riff, std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEjunkjunkjunk", 24);
    const fs::path slow = scratch("slow.wav");
    writeWav(slow, std::vector<float>(4800, 0.1f), 48000, 1);
    const fs::path silence = scratch("silence.raw");
    std::ofstream(silence, std::ios::binary) << std::string(2 * 171000, '\0');

    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"decode " + binary.string(), 1,
         binary.string() + ": is neither a WAV recording of the FM multiplex nor a group log"},
        {"decode " + riff.string(), 1, riff.string() + ": is not a WAV file libsndfile reads"},
        {"decode " + slow.string(), 1,
         slow.string() + ": its rate of 48000 Hz is outside the 128 kHz to 10 MHz"},
        {"decode - < " + slow.string(), 1, "standard input: a WAV recording is read from a file"},
        {"decode --mpx-rate 171k " + slow.string(), 1,
         slow.string() + ": is a WAV file: decode reads its rate from its header"},
        {"decode --mpx-rate 171k " + silence.string(), 1,
         silence.string() +
             ": no RDS group in its 1.0 s of multiplex at 171000 Hz (and no 19 kHz pilot)"},
        {"decode --mpx-rate 44100 " + silence.string(), 2, "bad MPX rate \"44100\""},
        {"decode --mpx-rate 171kHz " + silence.string(), 2, "bad MPX rate \"171kHz\""},
        {"decode --mpx-rate 20M " + silence.string(), 2, "bad MPX rate \"20M\""},
        {"listen 99.5 --mpx-rate 171k", 2, "--mpx-rate goes with decode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const ProcessResult r = fmradio(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        EXPECT_NE(r.err.find("fmradio: " + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    for (const fs::path &p : {binary, riff, slow, silence}) fs::remove(p);
}

}  // namespace
