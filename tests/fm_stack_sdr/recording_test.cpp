// I/Q recordings as sources: SigMF in each datatype and raw cu8 read back as the samples they
// hold, looping at the end; the band a recording covers; the reasons a recording is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recording_source.hpp"
#include "scratch_files.hpp"
#include "source_choice.hpp"

namespace {

using fmsdr::IqSource;
using fmsdr_test::ScratchDir;
using Samples = std::vector<std::complex<float>>;

// How long readAll lets one read wait. A read that brings nothing in that time ends the
// collecting, so a source that has gone quiet fails the test on its count instead of hanging it.
constexpr auto kWait = std::chrono::milliseconds(100);

// Builds metadata that is right in all but what a test varies. The text in extra lands inside the
// global object straight after the version, so it has to begin with a comma to keep the JSON
// valid. The rate and the frequency here are the ones the tests compare with.
std::string meta(const std::string &datatype, const std::string &extra = "") {
    return R"({"global": {"core:datatype": ")" + datatype +
           R"(", "core:sample_rate": 2400000, "core:version": "1.0.0")" + extra +
           R"(}, "captures": [{"core:sample_start": 0, "core:frequency": 98000000}],
             "annotations": []})";
}

// Opens unpaced, so a test need not wait for the samples to come at their recorded rate.
std::unique_ptr<IqSource> open(const std::string &setting, std::string *error) {
    return fmsdr::openSource(setting, fmsdr::Pace::AsFastAsPossible, error);
}

// Fills one buffer over as many reads as it takes, since a read may return fewer samples than
// there is room for. The result is shorter than count when a read brings nothing, so callers check
// its size before they index it.
Samples readAll(IqSource &source, size_t count) {
    Samples out(count);
    std::string error;
    size_t got = 0;
    while (got < count) {
        const size_t n = source.read(std::span(out).subspan(got), kWait, &error);
        EXPECT_TRUE(error.empty()) << error;
        if (n == 0) break;
        got += n;
    }
    out.resize(got);
    return out;
}

// Copies the bit patterns as they lie in memory: six floats, which are three I/Q pairs, become 24
// bytes.
std::vector<uint8_t> floatBytes(const std::vector<float> &values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());  // the machine is little-endian
    return bytes;
}

// One encoding of the three samples that all the cases share, so a single expected list serves
// them all.
struct Datatype {
    const char *name;
    std::vector<uint8_t> bytes;  // three samples
};

// The ci16 bytes are low byte first: FF 7F is 32767, which reads as 0.99997, 00 80 is -32768,
// which reads as -1, and 00 40 is 16384, which reads as 0.5.
TEST(Recording, ReadsEachSigmfDatatypeAndLoops) {
    const std::vector<Datatype> cases = {
        {"cu8", {255, 0, 127, 128, 191, 64}},
        {"ci16_le", {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0xC0}},
        {"cf32_le", floatBytes({1.0f, -1.0f, 0.0f, 0.0f, 0.5f, -0.5f})},
    };
    // As each format scales: cu8 about 127.5, ci16 of 32768.
    const Samples expected = {{1.0f, -1.0f}, {0.0f, 0.0f}, {0.5f, -0.5f}};
    // One step of cu8. No byte stands for exactly zero: 127 reads as -0.0039 and 128 as +0.0039,
    // and 191 gives 0.498 where 0.5 is expected, so an exact comparison would fail.
    const float tolerance = 1.0f / 127.5f;
    for (const Datatype &c : cases) {
        ScratchDir dir;
        dir.write("band.sigmf-data", c.bytes);
        // Only the metadata path is passed to open. The samples have to lie beside it under the
        // same stem, which is why both files are called band.
        const std::string setting = dir.write("band.sigmf-meta", meta(c.name));
        std::string error;
        auto source = open(setting, &error);
        ASSERT_TRUE(source) << c.name << ": " << error;
        EXPECT_EQ(source->sampleRate(), 2400000u);
        EXPECT_EQ(source->centreHz(), 98000000u);
        EXPECT_FALSE(source->retunable());
        const Samples got = readAll(*source, 7);  // two rounds and one more
        ASSERT_EQ(got.size(), 7u) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            // The index wraps with the recording: samples 3 and 6 must equal sample 0 again, which
            // shows that the loop neither drops nor repeats a sample at the join.
            EXPECT_NEAR(got[i].real(), expected[i % 3].real(), tolerance) << c.name << " " << i;
            EXPECT_NEAR(got[i].imag(), expected[i % 3].imag(), tolerance) << c.name << " " << i;
        }
    }
}

TEST(Recording, ReadsRawCu8AndCoversTheBandAroundItsCentre) {
    ScratchDir dir;
    const std::string path = dir.write("cap.cu8", std::vector<uint8_t>{0, 255, 255, 0});
    std::string error;
    auto source = open("raw:" + path + ",rate=2400000,centre=98000000", &error);
    ASSERT_TRUE(source) << error;
    const Samples got = readAll(*source, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[0].real(), -1.0f);
    EXPECT_FLOAT_EQ(got[0].imag(), 1.0f);
    EXPECT_FLOAT_EQ(got[1].real(), 1.0f);
    // 1.2 MHz either side, less half a channel, on the 100 kHz raster.
    EXPECT_EQ(source->coverage().lowKHz, 96900u);
    // The bare edges of the band are 96800 and 99200 kHz. Each end moves in by 100 kHz, so a
    // station at the limit still has its whole channel inside the recording.
    EXPECT_EQ(source->coverage().highKHz, 99100u);
}

// The interrupt comes before the read starts, so it has to last as a state until resume. If it
// only woke a read already waiting, the first read here would return samples.
TEST(Recording, AnInterruptedReadReturnsNothingUntilResumed) {
    ScratchDir dir;
    const std::string path = dir.write("cap.cu8", std::vector<uint8_t>(2048, 128));
    std::string error;
    // Too narrow a band for a station, but paced: the source alone.
    auto source = fmsdr::RecordingSource::open({path, fmsdr::SampleFormat::Cu8, 1000, 98000000},
                                               fmsdr::Pace::RealTime, &error);
    ASSERT_TRUE(source) << error;
    source->interrupt();
    Samples out(10);
    // The buffer of ten could be filled in 10 ms at this rate, so a result of 0 comes from the
    // interrupt and not from the wait running out.
    EXPECT_EQ(source->read(out, std::chrono::seconds(5), &error), 0u);
    source->resume();
    // At 1000 samples a second, ten come within the wait.
    EXPECT_EQ(source->read(out, std::chrono::seconds(5), &error), 10u);
}

// A recording with one thing wrong. The reason is matched as a substring, so the wording around it
// may change without breaking the case.
struct BadRecording {
    const char *what;
    std::string meta;  // "" writes no meta file
    bool withData;
    const char *reason;  // a part of the message
};

TEST(Recording, RefusesABadMetaOrAMissingDataFile) {
    const std::vector<BadRecording> cases = {
        {"no meta file", "", true, "band.sigmf-meta: No such file or directory"},
        {"not JSON", "{\"global\": ", true, "not SigMF metadata"},
        {"an unread datatype", meta("ri8"), true, "core:datatype \"ri8\" is not one"},
        {"no datatype", R"({"global": {"core:sample_rate": 1}, "captures": []})", true,
         "no global core:datatype"},
        {"no rate",
         R"({"global": {"core:datatype": "cu8"}, "captures": [{"core:frequency": 98000000}]})",
         true, "no global core:sample_rate"},
        {"no captures", R"({"global": {"core:datatype": "cu8", "core:sample_rate": 2400000}})",
         true, "no captures[0] core:frequency"},
        {"no data file", meta("cu8"), false, "band.sigmf-data: No such file or directory"},
        {"a band beside FM",
         R"({"global": {"core:datatype": "cu8", "core:sample_rate": 2400000},
             "captures": [{"core:frequency": 433920000}]})",
         true, "covers no FM channel"},
    };
    // Each case gets a fresh folder. In a shared one, the case without a data file would find the
    // band.sigmf-data of the case before it and open.
    for (const BadRecording &c : cases) {
        ScratchDir dir;
        // These 32 samples are good in themselves, so a refusal can come only from the fault the
        // case describes.
        if (c.withData) dir.write("band.sigmf-data", std::vector<uint8_t>(64, 128));
        if (!c.meta.empty()) dir.write("band.sigmf-meta", c.meta);
        std::string error;
        EXPECT_FALSE(open(dir.file("band.sigmf-meta"), &error)) << c.what;
        // A search backwards from position 0 can match only at the start, so this checks that the
        // message begins with the setting the user gave.
        EXPECT_EQ(error.rfind("cannot use " + dir.file("band.sigmf-meta") + ": ", 0), 0u)
            << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// A missing file and an empty one fail at different points: the empty one can be opened, but a
// source that loops would have nothing to repeat. The rate and the centre are good in both
// settings, so the file alone is to blame.
TEST(Recording, RefusesAMissingOrEmptyRawFile) {
    ScratchDir dir;
    std::string error;
    EXPECT_FALSE(open("raw:" + dir.file("none.cu8") + ",rate=2400000,centre=98000000", &error));
    EXPECT_NE(error.find("none.cu8: No such file or directory"), std::string::npos) << error;
    const std::string empty = dir.write("empty.cu8", std::vector<uint8_t>{});
    EXPECT_FALSE(open("raw:" + empty + ",rate=2400000,centre=98000000", &error));
    EXPECT_NE(error.find("holds no samples"), std::string::npos) << error;
}

}  // namespace
