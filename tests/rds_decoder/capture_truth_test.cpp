// Every real reception, clean and with 5% of its blocks flagged errored: whatever either view
// publishes (announced with codes 2, 3, 4 or read after any group) is a value the station sent,
// by the truth its whole clean log gives (station_truth.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <capture_facts.hpp>
#include <filesystem>
#include <group_log.hpp>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utf16_format.hpp>
#include <vector>

#include "published_views.hpp"
#include "station_truth.hpp"

namespace rdstest {
namespace {

namespace fs = std::filesystem;
using namespace views;

// Checks in one direction that the decoder publishes no value the station didn't send; a value
// that is missing or late is no failure here. deriveTruth builds the sets of sent values from the
// undamaged log, replay feeds the same log group by group, with random block damage if asked, and
// looks up what both views give after each group. Mismatches gather in an Offences map, which
// expectOnlySentValues turns into test failures. The codes announced during a group pass through a
// file-level vector that is emptied before each feed. A separate test compares the derived sets
// with the reports and the listed names.
std::string utf8(const std::u16string &s) {
    return platform::toUtf8(s.c_str());
}

// Widens character by character, which is right for ASCII alone; here it gets digits, signs and
// short labels.
std::u16string wide(const std::string &ascii) {
    return {ascii.begin(), ascii.end()};
}

// One entry stands for one wrong value from one getter, so a wrong name that stays on show for
// many groups gives one failure with a count instead of hundreds.
struct Offence {
    size_t firstGroup = 0;  // 1-based, among the log's group lines
    size_t groups = 0;
};

// What a reception published that its station did not send, by getter and value.
using Offences = std::map<std::pair<std::string, std::u16string>, Offence>;

std::vector<int32_t> codes;
// Notes the code and leaves reading the values to replay, which does so after the group has been
// fed.
void recordCode(int32_t code) {
    codes.push_back(code);
}

// The defaults mean a clean reception: at rate 0 no block is damaged, whatever the seed.
struct Damage {
    double blockErrorRate = 0.0;
    uint32_t seed = 0;
};

class CaptureTruthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::is_directory(FM_CAPTURE_DIR)) GTEST_SKIP() << "no captures at " FM_CAPTURE_DIR;
        files = captures::captureFiles(FM_CAPTURE_DIR);
        // An exact count makes a capture that has gone missing a failure, where a loop over the
        // files would just check less.
        ASSERT_EQ(files.size(), 17u);
    }
    // Runs after a failed assertion too, so neither the callback nor decoder state reaches the
    // next test.
    void TearDown() override {
        RdsRegisterCallback(nullptr);
        tavrin::clearState();
    }

    static std::optional<rdslog::GroupLog> read(const fs::path &file) {
        std::string error;
        std::optional<rdslog::GroupLog> log = rdslog::readGroupLog(file.string(), &error);
        EXPECT_TRUE(log.has_value()) << error;
        return log;
    }

    // Replays a log (a lost block arrives flagged, as does a damaged one, its bits changed),
    // checking after each group what both views publish.
    static Offences replay(const rdslog::GroupLog &log, const StationTruth &truth, Damage damage) {
        // The sent values are converted to the form the getters are read in, so that each check
        // below is a plain set lookup.
        std::set<std::u16string> names, texts, ptyns;
        // In a name 0x0D is a character like any other, shown as a space; it ends only texts.
        const auto nameOf = [](std::string bytes) {
            std::replace(bytes.begin(), bytes.end(), '\r', ' ');
            return unicodeOf(bytes);
        };
        for (const std::string &n : truth.names) names.insert(nameOf(n));
        // Trailing spaces are dropped here and from the texts read back, so padding makes no
        // difference.
        for (const std::string &t : truth.texts) texts.insert(withoutTrailingSpaces(unicodeOf(t)));
        for (const std::string &p : truth.ptyns) ptyns.insert(nameOf(p));
        std::set<LocalDate> dates;
        // The handset view gives local time alone, so each UTC time and offset is turned into a
        // local date for it. The full view is checked against the original pairs.
        for (const auto &[utc, offset] : truth.clocks) dates.insert(localDateOf(utc, offset));

        Offences offences;
        // One seeded generator drives both the choice of blocks and the changed bits, so a run
        // with the same seed and standard library repeats the same damage.
        std::mt19937 random(damage.seed);
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        // The range starts at 1 because XOR with 0 would leave the block as it was. A flip of
        // 0x0001 turns 0x232D into 0x232C.
        std::uniform_int_distribution<int> flip(1, 0xFFFF);
        constexpr uint32_t kErrored[4] = {RDS_BLOCK_A_ERRORED, RDS_BLOCK_B_ERRORED,
                                          RDS_BLOCK_C_ERRORED, RDS_BLOCK_D_ERRORED};
        uint32_t frequency = log.groups.empty() ? 0 : log.groups.front().frequencyKHz;
        // Starting on the log's own first frequency keeps the first group from counting as a
        // retune. If that group has none, 100000 kHz is tuned and the first logged frequency then
        // does count as one.
        tuneFresh(frequency != 0 ? frequency : 100000);
        RdsRegisterCallback(recordCode);
        for (size_t i = 0; i < log.groups.size(); ++i) {
            const rdslog::LoggedGroup &g = log.groups[i];
            if (g.frequencyKHz != 0 && g.frequencyKHz != frequency) {
                frequency = g.frequencyKHz;  // the receiver was retuned
                tavrin::onFrequencyChange(frequency, FM_REASON_TUNED);
            }
            // A copy, so the damage stays out of the log the truth was derived from.
            Group blocks{g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]};
            uint32_t errorFlags = 0;
            for (size_t k = 0; k < 4; ++k) {
                const bool lost = (g.missing & (1u << k)) != 0;
                // A lost block is flagged at any rate and draws no chance. For the rest, rate 0
                // passes all blocks, as the draw is at least 0, and rate 0.05 damages about one in
                // twenty.
                if (!lost && chance(random) >= damage.blockErrorRate) continue;
                blocks[k] = static_cast<uint16_t>(blocks[k] ^ flip(random));
                errorFlags |= kErrored[k];
            }
            // Without this, codes from earlier groups would be checked again against the present
            // values.
            codes.clear();
            feed(blocks, errorFlags);
            auto offend = [&](bool sent, const char *what, const std::u16string &value) {
                if (sent) return;
                Offence &o = offences[{what, value}];
                // The counter is 0 just at the first offence, so firstGroup is stored once; i + 1
                // turns the index into a 1-based number.
                if (o.groups++ == 0) o.firstGroup = i + 1;
            };
            const std::u16string hName = unicodeOf(handsetName());
            const std::u16string hText = withoutTrailingSpaces(unicodeOf(handsetText()));
            const LocalDate hDate = handsetDate();
            // An announcement promises a value, so an empty one is an offence here unless the
            // station sent it, while the plain reads further down accept empty as nothing known
            // yet.
            for (const int32_t code : codes) {
                if (code == RdsCbPsName)
                    offend(names.contains(hName), "code 2, RdsGetPSname", hName);
                if (code == RdsCbRadioText)
                    offend(texts.contains(hText), "code 3, RdsGetTxt", hText);
                if (code == RdsCbClockTime)
                    offend(dates.contains(hDate), "code 4, RdsGetDate",
                           wide(std::to_string(hDate.hour) + ":" + std::to_string(hDate.minute)));
            }
            offend(hName.empty() || names.contains(hName), "RdsGetPSname", hName);
            offend(hText.empty() || texts.contains(hText), "RdsGetTxt", hText);
            // A default LocalDate means no clock time has been published and is let through.
            offend(hDate == LocalDate{} || dates.contains(hDate), "RdsGetDate",
                   wide(std::to_string(hDate.year) + "-" + std::to_string(hDate.month) + "-" +
                        std::to_string(hDate.day) + " " + std::to_string(hDate.hour) + ":" +
                        std::to_string(hDate.minute)));
            const std::u16string fName = fullName(), fText = withoutTrailingSpaces(fullText());
            offend(fName.empty() || names.contains(fName), "RdsExGetCompleteProgramServiceName",
                   fName);
            offend(fText.empty() || texts.contains(fText), "RdsExGetCompleteRadioText", fText);
            const std::u16string ptyn = fullPtyn();
            offend(ptyn.empty() || ptyns.contains(ptyn), "RdsExGetPtyn", ptyn);
            // UTC and offset are looked up as a pair, so a right time with a wrong offset is still
            // an offence.
            if (const std::optional<RdsExClockTime> clock = fullClock())
                offend(truth.clocks.contains({clock->utcSeconds, clock->localOffset}),
                       "RdsExGetClockTime",
                       wide(std::to_string(clock->utcSeconds) + " offset " +
                            std::to_string(clock->localOffset)));
        }
        RdsRegisterCallback(nullptr);
        return offences;
    }

    void expectOnlySentValues(Damage damage) {
        for (const fs::path &file : files) {
            SCOPED_TRACE(file.filename().string());
            const std::optional<rdslog::GroupLog> log = read(file);
            if (!log) continue;
            const StationTruth truth = deriveTruth(*log, file);
            // With no names in the truth, any name read would be reported as wrong, so the test
            // stops here instead.
            ASSERT_FALSE(truth.names.empty());
            const Offences offences = replay(*log, truth, damage);
            int shown = 0;
            for (const auto &[key, o] : offences) {
                // Keeps a bad run readable: eight values are listed, then one summary line. With
                // 11 offences the ninth pass reports 3 more and leaves the loop.
                if (++shown > 8) {
                    ADD_FAILURE() << offences.size() - 8 << " more values not sent";
                    break;
                }
                ADD_FAILURE() << key.first << " read \"" << utf8(key.second)
                              << "\", which the station did not send, first after group #"
                              << o.firstGroup << " of the log, after " << o.groups << " groups";
            }
        }
    }

    std::vector<fs::path> files;
};

// The truth itself: the names the log proves are ones a listener recorded or RDS Spy settled
// on, and the texts of the RDS Spy reports are among the derived ones.
TEST_F(CaptureTruthTest, DerivedTruthAgreesWithTheReportsAndTheListedNames) {
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::optional<rdslog::GroupLog> log = read(file);
        if (!log) continue;
        const StationTruth truth = deriveTruth(*log, file);
        EXPECT_FALSE(truth.derivedNames.empty());
        std::set<std::string> listed;
        for (const std::u16string &n : captures::stationNames(file)) listed.insert(bytesOf(n));
        for (const std::string &name : truth.derivedNames)
            EXPECT_TRUE(listed.contains(name)) << "\"" << name << "\" is not a listed name";
        std::string error;
        if (const std::optional<rdslog::SpyReport> report = captures::reportFor(file, &error)) {
            EXPECT_TRUE(truth.derivedNames.contains(bytesOf(report->ps)));
            ASSERT_FALSE(report->history.empty());
            // The report's first text is normalized before it's compared as a beginning, since a
            // sent text may be longer than the part the report shows.
            const std::string first = normalizedText(bytesOf(report->history.front()));
            bool found = false;
            for (const std::string &t : truth.texts) found = found || t.rfind(first, 0) == 0;
            EXPECT_TRUE(found) << "no derived text begins \"" << first << "\"";
        }
        // Checked whether or not a report came back, so a failure to read one isn't mistaken for a
        // capture without a report.
        EXPECT_TRUE(error.empty()) << error;
    }
}

TEST_F(CaptureTruthTest, CleanReceptionsPublishOnlyWhatTheStationSent) {
    // No added damage, but blocks the log lacks still arrive flagged as errored.
    expectOnlySentValues({});
}

TEST_F(CaptureTruthTest, FivePercentErroredBlocksPublishOnlyWhatTheStationSent) {
    // The fixed seed lets a failure be reproduced with the same blocks damaged.
    expectOnlySentValues({0.05, 20270101});
}

}  // namespace
}  // namespace rdstest
