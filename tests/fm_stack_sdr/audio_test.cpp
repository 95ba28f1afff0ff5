// The sound: a WAV file that libsndfile reads back, and the stack's volume, mono and mute
// applied to what the chain hands over.
#include <fms_api.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

#include "sdr_fixture.hpp"
#include "wav_sink.hpp"

namespace fmsdr_test {
namespace {

struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
};

Wav readWav(const std::string &path) {
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    Wav w;
    if (f == nullptr) return w;
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
}

TEST(WavSink, WritesAReadableStereoFile) {
    ScratchDir dir;
    std::string error;
    {
        auto sink = fmsdr::WavSink::create(dir.file("out.wav"), &error);
        ASSERT_TRUE(sink) << error;
        const std::vector<float> frames = {0.5f, -0.5f, 0.25f, 0.0f, 2.0f, -2.0f};
        sink->write(frames);
    }
    const Wav w = readWav(dir.file("out.wav"));
    EXPECT_EQ(w.rate, 48000);
    EXPECT_EQ(w.channels, 2);
    // 16-bit PCM; beyond full scale clipped.
    const std::vector<float> expected = {0.5f, -0.5f, 0.25f, 0.0f, 1.0f, -1.0f};
    ASSERT_EQ(w.samples.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(w.samples[i], expected[i], 1e-4) << i;

    EXPECT_FALSE(fmsdr::WavSink::create(dir.file("no/such/folder.wav"), &error));
    EXPECT_NE(error.find("no/such/folder.wav"), std::string::npos) << error;
}

// Runs of equal frames in a file, in order.
std::vector<std::pair<float, float>> runs(const Wav &w) {
    std::vector<std::pair<float, float>> out;
    for (size_t i = 0; i + 1 < w.samples.size(); i += 2) {
        const std::pair<float, float> f{w.samples[i], w.samples[i + 1]};
        if (out.empty() || out.back() != f) out.push_back(f);
    }
    return out;
}

TEST_F(SdrStackTest, TheSoundHonoursVolumeMonoAndMute) {
    const std::string wav = dir_.file("radio.wav");
    fmtest::setEnv("FM_SDR_AUDIO", wav.c_str());
    FakeAir air;  // left 0.5, right 0.25
    air.carriers = {carrierAt(98000, 60, true)};
    open(air);
    tuneTo(98000);
    ASSERT_EQ(FM_SetVolume(handle_, static_cast<int16_t>(32768u), 0), FMS_PENDING);
    ASSERT_EQ(FM_MuteRadio(handle_, 2), FMS_PENDING);  // sound on
    answer(FMS_CMD_SET_MUTE);
    ASSERT_TRUE(chainHears(240000));
    ASSERT_EQ(FM_SetMoSt(handle_, 1), FMS_PENDING);
    answer(FMS_CMD_SET_MOST);
    ASSERT_TRUE(chainHears(240000));
    EXPECT_TRUE(chainLog().forceMono);
    ASSERT_EQ(FM_MuteRadio(handle_, 0), FMS_PENDING);
    ASSERT_TRUE(chainHears(240000));
    close();

    const Wav w = readWav(wav);
    ASSERT_EQ(w.rate, 48000);
    ASSERT_EQ(w.channels, 2);
    // Half volume, then mono at half volume, then muted; 16-bit steps of 1/32768.
    const float half = 32768.0f / 65535.0f;
    const std::vector<std::pair<float, float>> got = runs(w);
    std::vector<std::pair<float, float>> expected = {
        {0.5f * half, 0.25f * half}, {0.375f * half, 0.375f * half}, {0.0f, 0.0f}};
    // Muted until the first unmute: a leading silence is the power-on's.
    std::vector<std::pair<float, float>> seen = got;
    if (!seen.empty() && seen.front() == std::pair<float, float>{0.0f, 0.0f})
        seen.erase(seen.begin());
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(seen[i].first, expected[i].first, 1.0 / 32768) << i;
        EXPECT_NEAR(seen[i].second, expected[i].second, 1.0 / 32768) << i;
    }
}

}  // namespace
}  // namespace fmsdr_test
