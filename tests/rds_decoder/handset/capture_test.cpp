// Real receptions (RDS Spy and RDS Surveyor logs) through the decoder, checked against what
// their recorders' own reports state about the stations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <capture_facts.hpp>
#include <filesystem>
#include <group_log.hpp>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <spy_report.hpp>
#include <string>
#include <vector>

#include "decoder_fixture.hpp"
#include "station_events.hpp"

namespace rdstest {
namespace {

namespace fs = std::filesystem;

using captures::factsFor;
using captures::StationFacts;

std::vector<fs::path> captureFiles() {
    return captures::captureFiles(FM_CAPTURE_DIR);
}

// Returns the key with the highest count. On a tie max_element keeps the first one found, which in
// a map is the smallest key. The map must hold at least one entry, because the result is
// dereferenced without a check.
template <typename T>
T mostCommon(const std::map<T, int> &counts) {
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->first;
}

// The RDS Spy report of a capture's session, where there is one.
std::optional<rdslog::SpyReport> reportFor(const fs::path &capture) {
    std::string error;
    std::optional<rdslog::SpyReport> report = captures::reportFor(capture, &error);
    // A capture without a report is fine and gives an empty optional; only an error text fails the
    // test, and the caller still carries on.
    EXPECT_TRUE(error.empty()) << error;
    return report;
}

// What a client would have seen over a whole reception.
struct Reception {
    // Counts the groups handed to the decoder, so groups logged with a block missing are left out.
    size_t decoded = 0;
    std::map<uint16_t, int> pis;                   // PI read after each 0A group
    std::map<std::u16string, int> psNames;         // names announced with code 2
    std::map<std::array<int, 4>, int> flags;       // PTY, TP, TA, M/S after each 0A group
    std::vector<DateInfo> clockTimes;              // dates announced with code 4
    std::set<std::u16string> texts;                // radiotexts read after each 2A group
    std::map<std::u16string, int> announcedTexts;  // radiotexts announced with code 3
};

// The registered callback receives nothing but a code, so it finds the Reception to fill through
// this pointer, which decodeFile aims at its local result.
Reception *current = nullptr;

// Reads the decoder's state when the code arrives and tallies it, so a name announced twice counts
// 2. It dereferences current unchecked, hence current must be set before this is registered.
void receptionCallback(int32_t code) {
    if (code == RdsCbPsName) ++current->psNames[psName()];
    if (code == RdsCbRadioText) ++current->announcedTexts[radioText()];
    if (code == RdsCbClockTime) current->clockTimes.push_back(dateInfo());
}

// Damage as a receiver's: a block it could not correct arrives with some bits wrong and its
// error flag set.
struct Damage {
    // Chance from 0 to 1 that a block is damaged, drawn for each block separately; 0 leaves the
    // reception as logged.
    double blockErrorRate = 0.0;
    // The same seed over the same log damages the same blocks in the same way, so a failure can be
    // repeated.
    uint32_t seed = 0;
};

class CaptureTest : public DecoderTest {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp here, so the base fixture is not set up and the test body
        // does not run.
        if (!fs::is_directory(FM_CAPTURE_DIR)) GTEST_SKIP() << "no captures at " FM_CAPTURE_DIR;
        DecoderTest::SetUp();
        platform::hooks::setDebugSink(nullptr);  // tens of thousands of lines
    }

    // Plays one log through the decoder and collects what a client would see. It does not clear
    // the decoder first, so a caller that needs a fresh start calls tavrin::clearState()
    // beforehand.
    Reception decodeFile(const fs::path &file, Damage damage = {}) {
        Reception r;
        current = &r;
        RdsRegisterCallback(receptionCallback);
        std::string error;
        const std::optional<rdslog::GroupLog> log = rdslog::readGroupLog(file.string(), &error);
        EXPECT_TRUE(log.has_value()) << error;
        if (!log) return r;
        std::mt19937 random(damage.seed);
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        // Starts at 1 because XOR with 0 would flag a block as damaged yet leave its bits
        // unchanged.
        std::uniform_int_distribution<int> flip(1, 0xFFFF);
        // Indexed by block position, so the order must stay A, B, C, D.
        constexpr uint32_t kErrored[4] = {RDS_BLOCK_A_ERRORED, RDS_BLOCK_B_ERRORED,
                                          RDS_BLOCK_C_ERRORED, RDS_BLOCK_D_ERRORED};
        uint32_t frequency = 0;
        for (const rdslog::LoggedGroup &g : log->groups) {
            // A frequency of 0 leaves the tuning alone, and a repeated one is not reported again:
            // 0, 98100, 98100, 101500 gives two changes. This comes before the completeness check,
            // so a retune logged on an incomplete group still counts.
            if (g.frequencyKHz != 0 && g.frequencyKHz != frequency) {
                frequency = g.frequencyKHz;  // the receiver was retuned
                tavrin::onFrequencyChange(frequency, FM_REASON_TUNED);
            }
            if (!g.complete()) continue;  // a stack delivers only whole groups
            Group blocks{g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]};
            uint32_t errorFlags = 0;
            for (size_t k = 0; k < 4; ++k) {
                // At a rate of 0.05 a draw of 0.03 damages the block and 0.05 does not. Draws are
                // never below 0, so a rate of 0 skips every block.
                if (chance(random) >= damage.blockErrorRate) continue;
                blocks[k] = static_cast<uint16_t>(blocks[k] ^ flip(random));
                errorFlags |= kErrored[k];
            }
            decode(blocks, errorFlags);
            ++r.decoded;
            // The top five bits of block B are the group type and its version bit, so 2A is 4:
            // 0x2400 >> 11 is 4, while 0x2C00 gives 5, which is 2B. The logged block is tested,
            // not the damaged copy, so both kinds of run take readings after the same groups.
            if ((g.blocks[1] >> 11) == 4) r.texts.insert(radioText());
            if ((g.blocks[1] >> 11) == 0) {
                const ProgrammeInfo p = programmeInfo();
                // Puts the PI back together from its parts: country 2, area 3 and reference 0x2D
                // give 0x232D.
                ++r.pis[static_cast<uint16_t>(p.country << 12 | p.area << 8 | p.reference)];
                // TP is bit 1 of the traffic flags and TA bit 0, so a value of 2 is stored as TP
                // 1, TA 0.
                ++r.flags[{p.programType, p.trafficFlags >> 1, p.trafficFlags & 1, p.musicSpeech}];
            }
        }
        EXPECT_EQ(r.decoded, log->completeCount());
        RdsRegisterCallback(nullptr);
        current = nullptr;
        return r;
    }
};

// Checks each capture against its listed facts. A null string or a negative number in the facts
// means that item is not known, and its check is left out.
TEST_F(CaptureTest, EveryReceptionDecodesToItsStation) {
    const std::vector<fs::path> files = captureFiles();
    ASSERT_FALSE(files.empty());
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        // Keeps the previous station's name and text from being read as this one's.
        tavrin::clearState();
        const Reception r = decodeFile(file);
        EXPECT_GT(r.decoded, 0u);

        const StationFacts *facts = factsFor(file);
        ASSERT_NE(facts, nullptr) << "a capture nobody described";
        ASSERT_FALSE(r.pis.empty());
        // The majority is compared, so a few odd readings do not fail the capture.
        EXPECT_EQ(mostCommon(r.pis), facts->pi);
        // Whatever else arrived, the strings stay terminated within their stores.
        EXPECT_LE(psName().size(), 8u);
        EXPECT_LE(radioText().size(), 64u);

        if (facts->ps != nullptr) {
            ASSERT_FALSE(r.psNames.empty());
            EXPECT_EQ(mostCommon(r.psNames), facts->ps);
        }
        if (facts->text != nullptr) {
            const std::u16string start = facts->text;
            // rfind from position 0 can match only at the start, which makes this a prefix test;
            // one matching text is enough.
            EXPECT_TRUE(
                std::any_of(r.texts.begin(), r.texts.end(),
                            [&](const std::u16string &t) { return t.rfind(start, 0) == 0; }))
                << "no radiotext beginning " << platform::toUtf8(facts->text);
        }
        if (facts->pty >= 0) {
            // Filled alongside r.pis, which was found not empty above, so mostCommon has an entry
            // to return.
            const std::array<int, 4> f = mostCommon(r.flags);
            EXPECT_EQ(f[0], facts->pty);
            EXPECT_EQ(f[1], facts->tp);
            EXPECT_EQ(f[2], facts->ta);
            if (facts->ms >= 0) {
                EXPECT_EQ(f[3], facts->ms);
            }
        }
        if (facts->hour >= 0) {
            const bool found =
                std::any_of(r.clockTimes.begin(), r.clockTimes.end(), [&](const DateInfo &d) {
                    return d.year == facts->year && d.month == facts->month &&
                           d.day == facts->day && d.hour == facts->hour &&
                           d.minute == facts->minute;
                });
            EXPECT_TRUE(found) << "no clock time " << facts->hour << ":" << facts->minute;
        }
    }
}

// Decodes the first matching capture and returns, so the skip at the end is reached only when none
// matches.
TEST_F(CaptureTest, CzechStationWithoutClockTimeSendsNone) {
    for (const fs::path &file : captureFiles()) {
        if (file.filename().string().rfind("CZ_210E_", 0) != 0) continue;
        const Reception r = decodeFile(file);
        EXPECT_TRUE(r.clockTimes.empty());
        EXPECT_EQ(groupInfo()[2], 0);
        return;
    }
    GTEST_SKIP() << "CZ_210E capture absent";
}

TEST_F(CaptureTest, DebugLinesNameEveryGroup) {
    const std::vector<fs::path> files = captureFiles();
    const auto vltava = std::find_if(files.begin(), files.end(), [](const fs::path &f) {
        return f.filename().string().rfind("CZ_232D_", 0) == 0;
    });
    if (vltava == files.end()) GTEST_SKIP() << "CZ_232D capture absent";
    // Replaces the null sink from SetUp, and must do so before decoding starts or the lines would
    // be lost.
    platform::hooks::setDebugSink([this](const char16_t *line) { lines.emplace_back(line); });
    const Reception r = decodeFile(*vltava);
    size_t groupLines = 0;
    std::vector<std::u16string> dates;
    for (const std::u16string &line : lines) {
        if (line.rfind(u"GroupType=", 0) == 0) ++groupLines;
        if (line.rfind(u"Date: ", 0) == 0) dates.push_back(line);
    }
    EXPECT_EQ(groupLines, r.decoded);
    // Each announced clock time must have exactly one date line.
    EXPECT_EQ(dates.size(), r.clockTimes.size());
    EXPECT_THAT(dates, ::testing::Contains(u"Date: Fr 21.08.2020 17:29, Week 34/2020\r\n"));
}

TEST_F(CaptureTest, EveryAnnouncedNameIsAWholeNameOfItsStation) {
    const std::vector<fs::path> files = captureFiles();
    ASSERT_FALSE(files.empty());
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        tavrin::clearState();
        const std::vector<std::u16string> names = captures::stationNames(file);
        ASSERT_FALSE(names.empty()) << "a station whose names nobody listed";

        const Reception r = decodeFile(file);
        EXPECT_FALSE(r.psNames.empty());
        // Works one way only: each announced name must be listed, but a listed name need not have
        // been announced.
        for (const auto &[name, count] : r.psNames)
            EXPECT_THAT(names, ::testing::Contains(name))
                << platform::toUtf8(name.c_str()) << " announced " << count << " times";
    }
}

TEST_F(CaptureTest, CzechStationsAnnounceOnlyTheirWholeRadiotext) {
    int reports = 0;
    for (const fs::path &file : captureFiles()) {
        const std::optional<rdslog::SpyReport> report = reportFor(file);
        if (!report) continue;
        SCOPED_TRACE(file.filename().string());
        ++reports;
        ASSERT_FALSE(report->history.empty());
        tavrin::clearState();
        const Reception r = decodeFile(file);
        EXPECT_FALSE(r.announcedTexts.empty());
        for (const auto &[text, count] : r.announcedTexts)
            EXPECT_THAT(report->history, ::testing::Contains(text))
                << platform::toUtf8(text.c_str()) << " announced " << count << " times";
    }
    if (reports == 0) GTEST_SKIP() << "no RDS Spy reports";
    // Fixes how many captures come with a report, so a report that stops being found fails the
    // test instead of passing unnoticed.
    EXPECT_EQ(reports, 3);
}

// Bits flipped in 5% of the blocks, each flagged: what is announced is still only what the
// undamaged reception announces.
TEST_F(CaptureTest, DamagedBlocksAnnounceNothingTheUndamagedReceptionDoesNot) {
    constexpr Damage kFivePercent{0.05, 20261223};
    for (const fs::path &file : captureFiles()) {
        SCOPED_TRACE(file.filename().string());
        tavrin::clearState();
        const Reception clean = decodeFile(file);
        // Without this second clearing, the damaged run would start with the names and texts of
        // the undamaged one.
        tavrin::clearState();
        const Reception damaged = decodeFile(file, kFivePercent);
        // With no names at all the loop below would pass without checking anything.
        EXPECT_FALSE(damaged.psNames.empty());
        for (const auto &[name, count] : damaged.psNames)
            EXPECT_TRUE(clean.psNames.contains(name)) << platform::toUtf8(name.c_str());
        EXPECT_EQ(mostCommon(damaged.pis), mostCommon(clean.pis));
    }
}

}  // namespace
}  // namespace rdstest
