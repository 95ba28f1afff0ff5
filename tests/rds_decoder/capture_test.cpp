// Real receptions (RDS Spy and RDS Surveyor logs) through the decoder, checked against what
// their recorders' own reports state about the stations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <group_log.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "decoder_fixture.hpp"
#include "station_events.hpp"

namespace rdstest {
namespace {

namespace fs = std::filesystem;

// Replays logged groups through the decoder and compares what it reports over a whole reception
// with known values for the station. CaptureTest::decodeFile feeds the complete groups in log
// order, and the callback and getters fill a Reception with counts and sets. The tests then look
// up the station's row by file name prefix and mostly compare majority values, so a few stray
// readings don't decide the result. The callback gets a bare code and no context, so it writes
// through the file-level pointer current, which has to be set before the callback is registered.
struct StationFacts {
    const char *filePrefix;
    uint16_t pi;
    const char16_t *ps = nullptr;  // null where no report states it
    const char16_t *text = nullptr;
    // -1 stands for a value no report states. A row that gives pty must give tp and ta too,
    // because the test compares all three once pty is 0 or more; ms has its own check.
    int pty = -1, tp = -1, ta = -1, ms = -1;
    // An hour of 0 or more switches on the clock-time check, which then needs the whole date and
    // the minute as well.
    int hour = -1, minute = -1;  // local time of a clock-time group, where stated
    int year = 0, month = 0, day = 0;
};

// From the capture collection's description and the RDS Spy reports of the Czech sessions.
const StationFacts kStations[] = {
    {"CZ_232D_", 0x232D, u"R-VLTAVA", u"ArtCafe - Jak vnimat les a jeho budoucnost?", 14, 0, 1, 1,
     17, 29, 2020, 8, 21},
    {"CZ_2205_", 0x2205, u"RADIO F1", u"KRYSTOF - Zustan tu se mnou (Za sny)", 10, 1, 0, -1, 17, 37,
     2020, 8, 21},
    {"CZ_210E_", 0x210E, u"Radio Z ",
     u"Informace ze sveta penez, politiky a spolecnosti  -  radiozet.cz", 1, 1, 0},
    {"US_4569_", 0x4569},
    {"CA_C954_", 0xC954},
    {"DE_D42A_", 0xD42A},
    {"DE_D314_", 0xD314},
    {"AT_A540_", 0xA540},
    {"AT_A959_", 0xA959},
    {"PL_3ABC_", 0x3ABC},
    {"FI_6403_", 0x6403},
    {"SE_EC02_", 0xEC02},
    {"UK_C202_", 0xC202},
    {"IT_5218_", 0x5218},
    {"NL_8201_", 0x8201},
    {"FR_FE37_", 0xFE37},
    {"AU_3101_", 0x3101},
};

std::vector<fs::path> captureFiles() {
    std::vector<fs::path> files;
    std::error_code error;
    // With the error code passed in, a directory that can't be opened gives an empty range instead
    // of an exception, so the result is an empty list.
    for (const fs::directory_entry &e : fs::directory_iterator(FM_CAPTURE_DIR, error)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".spy" || ext == ".rds")) files.push_back(e.path());
    }
    // Directory order is unspecified; sorting makes the tests visit the files in the same order on
    // each run.
    std::sort(files.begin(), files.end());
    return files;
}

const StationFacts *factsFor(const fs::path &file) {
    const std::string name = file.filename().string();
    // rfind with position 0 can match at the start of the name alone, so it works as a starts-with
    // test.
    for (const StationFacts &f : kStations)
        if (name.rfind(f.filePrefix, 0) == 0) return &f;
    return nullptr;
}

// Takes the key with the highest count. The map must not be empty, since the result of max_element
// is dereferenced unchecked. On a tie the smallest key wins: counts {0x232D: 5, 0x232F: 5} give
// 0x232D.
template <typename T>
T mostCommon(const std::map<T, int> &counts) {
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->first;
}

// What a client would have seen over a whole reception.
struct Reception {
    size_t decoded = 0;
    std::map<uint16_t, int> pis;              // PI read after each 0A group
    std::map<std::u16string, int> psNames;    // names announced with code 2
    std::map<std::array<int, 4>, int> flags;  // PTY, TP, TA, M/S after each 0A group
    std::vector<DateInfo> clockTimes;         // dates announced with code 4
    std::set<std::u16string> texts;           // radiotexts read after each 2A group
};

Reception *current = nullptr;

// The code says what changed but carries no value, so the value is read through the getter while
// the callback runs. A name announced three times therefore counts three times.
void receptionCallback(int32_t code) {
    if (code == RdsCbPsName) ++current->psNames[psName()];
    if (code == RdsCbClockTime) current->clockTimes.push_back(dateInfo());
}

class CaptureTest : public DecoderTest {
  protected:
    void SetUp() override {
        // The skip returns before the base class is set up, and the test body doesn't run.
        if (!fs::is_directory(FM_CAPTURE_DIR)) GTEST_SKIP() << "no captures at " FM_CAPTURE_DIR;
        DecoderTest::SetUp();
        platform::hooks::setDebugSink(nullptr);  // tens of thousands of lines
    }

    Reception decodeFile(const fs::path &file) {
        Reception r;
        current = &r;
        RdsRegisterCallback(receptionCallback);
        std::string error;
        const std::optional<rdslog::GroupLog> log = rdslog::readGroupLog(file.string(), &error);
        // An ASSERT can't be used in a function that returns a value, so the failure is recorded
        // here and an empty Reception is returned by hand below.
        EXPECT_TRUE(log.has_value()) << error;
        if (!log) return r;
        uint32_t frequency = 0;
        for (const rdslog::LoggedGroup &g : log->groups) {
            // A logged frequency of 0 leaves the last one in force. As frequency starts at 0, the
            // first real one counts as a tune, and the check comes before the completeness test so
            // that an incomplete group can still retune.
            if (g.frequencyKHz != 0 && g.frequencyKHz != frequency) {
                frequency = g.frequencyKHz;  // the receiver was retuned
                tavrin::onFrequencyChange(frequency, FM_REASON_TUNED);
            }
            if (!g.complete()) continue;  // a stack delivers only whole groups
            tavrin::decodeGroup(g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]);
            ++r.decoded;
            // Shifting block B right by 11 leaves the group type times two plus the version bit: 4
            // is 2A, 5 would be 2B, and 0 is 0A.
            if ((g.blocks[1] >> 11) == 4) r.texts.insert(radioText());
            if ((g.blocks[1] >> 11) == 0) {
                const ProgrammeInfo p = programmeInfo();
                // The PI is put together again from its parts: country 2, area 3 and reference
                // 0x2D give 0x232D.
                ++r.pis[static_cast<uint16_t>(p.country << 12 | p.area << 8 | p.reference)];
                // TP is bit 1 and TA bit 0 of trafficFlags, so 2 splits into TP 1 and TA 0. The
                // four values are counted as one combination.
                ++r.flags[{p.programType, p.trafficFlags >> 1, p.trafficFlags & 1, p.musicSpeech}];
            }
        }
        EXPECT_EQ(r.decoded, log->completeCount());
        RdsRegisterCallback(nullptr);
        current = nullptr;
        return r;
    }
};

TEST_F(CaptureTest, EveryReceptionDecodesToItsStation) {
    const std::vector<fs::path> files = captureFiles();
    ASSERT_FALSE(files.empty());
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        // One test decodes all the files, so the state of the previous station has to go first.
        tavrin::clearState();
        const Reception r = decodeFile(file);
        EXPECT_GT(r.decoded, 0u);

        const StationFacts *facts = factsFor(file);
        ASSERT_NE(facts, nullptr) << "a capture nobody described";
        ASSERT_FALSE(r.pis.empty());
        EXPECT_EQ(mostCommon(r.pis), facts->pi);
        // Whatever else arrived, the strings stay terminated within their stores.
        EXPECT_LE(psName().size(), 8u);
        EXPECT_LE(radioText().size(), 64u);

        if (facts->ps != nullptr) {
            ASSERT_FALSE(r.psNames.empty());
            EXPECT_EQ(mostCommon(r.psNames), facts->ps);
        }
        if (facts->text != nullptr) {
            // Matched as a beginning, because a received text may run on after the part the report
            // states.
            const std::u16string start = facts->text;
            EXPECT_TRUE(
                std::any_of(r.texts.begin(), r.texts.end(),
                            [&](const std::u16string &t) { return t.rfind(start, 0) == 0; }))
                << "no radiotext beginning " << platform::toUtf8(facts->text);
        }
        if (facts->pty >= 0) {
            // The majority is taken over whole combinations, so the reported PTY and flags must
            // have occurred together and not just each on its own.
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

TEST_F(CaptureTest, CzechStationWithoutClockTimeSendsNone) {
    for (const fs::path &file : captureFiles()) {
        if (file.filename().string().rfind("CZ_210E_", 0) != 0) continue;
        const Reception r = decodeFile(file);
        EXPECT_TRUE(r.clockTimes.empty());
        EXPECT_EQ(groupInfo()[2], 0);
        return;
    }
    // Reached when the loop found no file with the prefix; otherwise the test has returned above.
    GTEST_SKIP() << "CZ_210E capture absent";
}

TEST_F(CaptureTest, DebugLinesNameEveryGroup) {
    const std::vector<fs::path> files = captureFiles();
    const auto vltava = std::find_if(files.begin(), files.end(), [](const fs::path &f) {
        return f.filename().string().rfind("CZ_232D_", 0) == 0;
    });
    if (vltava == files.end()) GTEST_SKIP() << "CZ_232D capture absent";
    // SetUp has switched the sink off, so it's set here, before decoding, to collect the lines.
    platform::hooks::setDebugSink([this](const char16_t *line) { lines.emplace_back(line); });
    const Reception r = decodeFile(*vltava);
    size_t groupLines = 0;
    std::vector<std::u16string> dates;
    for (const std::u16string &line : lines) {
        if (line.rfind(u"GroupType=", 0) == 0) ++groupLines;
        if (line.rfind(u"Date: ", 0) == 0) dates.push_back(line);
    }
    EXPECT_EQ(groupLines, r.decoded);
    EXPECT_EQ(dates.size(), r.clockTimes.size());
    // 21 August 2020 was a Friday in ISO week 34. The line is compared whole, with its line
    // ending.
    EXPECT_THAT(dates, ::testing::Contains(u"Date: Fr 21.08.2020 17:29, Week 34/2020\r\n"));
}

}  // namespace
}  // namespace rdstest
