// Real receptions played through the whole chain: each capture's complete groups become the
// stack's raw byte stream, with some blocks flagged as errored, a little garbage between
// groups and random chunk boundaries; what tavrin decodes and announces must match the
// station.
#include <gmock/gmock.h>

#include <atomic>
#include <capture_facts.hpp>
#include <filesystem>
#include <group_log.hpp>
#include <map>
#include <set>
#include <thread>
#include <utf16_format.hpp>

#include "rds_stream.hpp"

namespace end_to_end {
namespace {

namespace fs = std::filesystem;

using ::testing::Contains;

// What the stack makes of the reception. flaggedIntact: blocks B to D flagged as errored with
// their data intact, and stray bytes between groups; damaged: any block flagged with some of
// its bits flipped, as a receiver delivers what it could not correct.
struct Reception {
    int flaggedIntactPercent = 0;
    bool strayBytes = false;
    double damagedRate = 0.0;
};

std::vector<uint8_t> rawStream(const rdslog::GroupLog &log, const Reception &reception,
                               std::mt19937 &random) {
    std::vector<uint8_t> stream;
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> flip(1, 0xFFFF);
    for (const auto &g : log.groups) {
        if (!g.complete()) continue;
        Group blocks = {g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]};
        unsigned errored = 0;
        for (unsigned k = 1; k < 4; ++k)
            if (percent(random) < reception.flaggedIntactPercent) errored |= 1u << k;
        for (unsigned k = 0; k < 4; ++k) {
            if (chance(random) >= reception.damagedRate) continue;
            blocks[k] = static_cast<uint16_t>(blocks[k] ^ flip(random));
            errored |= 1u << k;
        }
        appendGroup(stream, blocks, errored);
        if (reception.strayBytes && percent(random) == 0)
            stream.push_back(static_cast<uint8_t>(random()));
    }
    return stream;
}

std::vector<size_t> randomChunkSizes(std::mt19937 &random) {
    std::uniform_int_distribution<size_t> size(1, 97);
    std::vector<size_t> sizes(64);
    for (auto &s : sizes) s = size(random);
    return sizes;
}

// Names and texts the client callback was told of over one reception.
struct Announced {
    std::map<std::u16string, int> names;
    std::map<std::u16string, int> texts;
};

class CaptureChainTest : public ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        files_ = captures::captureFiles(FM_CAPTURE_DIR);
        if (files_.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
        platform::hooks::setDebugSink([this](const char16_t *text) {
            if (std::u16string_view(text).substr(0, 10) == u"GroupType=") ++decodedGroups_;
        });
        open();
    }

    // Tunes to a new frequency (selvor forgets the old stream, tavrin the old station) and
    // plays the capture; returns once the pump has decoded all of it.
    Announced play(const fs::path &file, const Reception &reception, std::mt19937 &random) {
        std::string error;
        auto log = rdslog::readGroupLog(file.string(), &error);
        EXPECT_TRUE(log) << error;
        if (!log) return {};
        frequency_ += 100;
        deliverFrequency(frequency_);
        Callbacks::clear();
        RdsRegisterCallback(&Callbacks::record);

        deliver(chunk(rawStream(*log, reception, random), randomChunkSizes(random)));
        // The pump has finished once the count of decoded groups stops moving.
        size_t seen = decodedGroups_.load();
        for (int quiet = 0; quiet < 30;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            size_t now = decodedGroups_.load();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
        Announced announced;
        for (const auto &r : Callbacks::taken()) {
            if (r.code == RdsCbPsName) ++announced.names[r.ps];
            if (r.code == RdsCbRadioText) ++announced.texts[r.text];
        }
        return announced;
    }

    std::vector<fs::path> files_;
    std::atomic<size_t> decodedGroups_{0};
    uint32_t frequency_ = 87500;
};

// Whole names of the station only; where RDS Spy reported the session, its name.
void expectWholeNames(const fs::path &file, const Announced &announced) {
    const std::vector<std::u16string> names = captures::stationNames(file);
    ASSERT_FALSE(names.empty()) << "a station whose names nobody listed";
    EXPECT_FALSE(announced.names.empty());
    for (const auto &[ps, count] : announced.names)
        EXPECT_THAT(names, Contains(ps)) << platform::toUtf8(ps.c_str()) << " x" << count;
}

TEST_F(CaptureChainTest, CapturesDecodeToTheirStations) {
    std::mt19937 random(20261222);
    const Reception flaggedAndStray{.flaggedIntactPercent = 3, .strayBytes = true};
    for (const auto &file : files_) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const Announced announced = play(file, flaggedAndStray, random);

        const uint16_t pi = static_cast<uint16_t>(std::stoul(name.substr(3, 4), nullptr, 16));
        int32_t country, area, reference, traffic, pty, ms;
        RdsGetPI(&country, &area, &reference, &traffic, &pty, &ms);
        EXPECT_EQ((country << 12) | (area << 8) | reference, pi);
        expectWholeNames(file, announced);
    }
}

TEST_F(CaptureChainTest, ReceptionsAnnounceWholeNamesAndTheReportedSessionsWholeTexts) {
    std::mt19937 random(20261224);
    int reports = 0;
    for (const auto &file : files_) {
        SCOPED_TRACE(file.filename().string());
        const Announced announced = play(file, {}, random);
        expectWholeNames(file, announced);

        std::string error;
        const auto report = captures::reportFor(file, &error);
        EXPECT_TRUE(error.empty()) << error;
        if (!report) continue;
        ++reports;
        EXPECT_FALSE(announced.texts.empty());
        for (const auto &[text, count] : announced.texts)
            EXPECT_THAT(report->history, Contains(text))
                << platform::toUtf8(text.c_str()) << " x" << count;
    }
    EXPECT_EQ(reports, 3);
}

TEST_F(CaptureChainTest, DamagedBlocksAnnounceOnlyNamesTheUndamagedReceptionAnnounces) {
    std::mt19937 random(20261223);
    const Reception damaged{.damagedRate = 0.05};
    for (const auto &file : files_) {
        SCOPED_TRACE(file.filename().string());
        const Announced clean = play(file, {}, random);
        const Announced withErrors = play(file, damaged, random);
        EXPECT_FALSE(withErrors.names.empty());
        for (const auto &[ps, count] : withErrors.names)
            EXPECT_TRUE(clean.names.contains(ps)) << platform::toUtf8(ps.c_str()) << " x" << count;
    }
}

}  // namespace
}  // namespace end_to_end
