// Open data application announcements (3A): the list of AIDs, their groups and messages, and
// the AIDs real receptions announce.
#include "open_data_apps.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <selvor.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture_log.hpp"
#include "rds_groups.hpp"
#include "report_sections.hpp"

namespace rdstest {
namespace {

using tavrin::rds::kOdaDataFault;
using tavrin::rds::kOdaNoGroup;
using tavrin::rds::OdaAnnouncement;
using tavrin::rds::OpenDataApps;

// Tests the list that 3A groups build up: which announcements enter it, how a later one changes an
// entry, and what lookups by index, AID or group code return. Synthetic groups from group3A go
// through feed into OpenDataApps::decode, whose result tells whether the list changed. The capture
// tests decode whole logs into a fresh list and compare it with tables or report files. A group
// code is the type times two plus the version bit, so 8A is 16 and 11A is 22.
constexpr uint16_t kTmc = 0xCD46;
constexpr uint16_t kRtPlus = 0x4BD7;

// The application's group code sits in the low five bits of block B, below the type and version
// bits of the 3A group itself; the mask keeps a larger value from spilling into them. Block C
// carries the message and block D the AID. For TMC in 8A the low bits are 10000.
constexpr Group group3A(uint8_t groupCode, uint16_t message, uint16_t aid) {
    return {kTestPi, static_cast<uint16_t>(groupCodeBits(3, 0) | (groupCode & 0x1F)), message, aid};
}

bool feed(OpenDataApps &apps, const Group &g, uint32_t errorFlags = 0) {
    return apps.decode(g[0], g[1], g[2], g[3], errorFlags);
}

// Keeps the list's own order, so comparing the result also checks the order of arrival.
std::vector<std::pair<uint16_t, int>> listed(const OpenDataApps &apps) {
    std::vector<std::pair<uint16_t, int>> out;
    for (size_t i = 0; i < apps.count(); ++i)
        out.emplace_back(apps.at(i).aid, apps.at(i).groupCode);
    return out;
}

TEST(OpenDataAppsTest, AnnouncementsInArrivalOrderUpdatedInPlace) {
    OpenDataApps apps;
    EXPECT_TRUE(feed(apps, group3A(16, 0x40C0, kTmc)));     // TMC in 8A
    EXPECT_TRUE(feed(apps, group3A(22, 0x0000, kRtPlus)));  // RT+ in 11A
    EXPECT_TRUE(feed(apps, group3A(16, 0x0647, kTmc)));     // TMC's second message
    // Same AID, group code and message as just before, so decode reports no change.
    EXPECT_FALSE(feed(apps, group3A(16, 0x0647, kTmc)));    // nothing new
    EXPECT_TRUE(feed(apps, group3A(24, 0x0000, kRtPlus)));  // RT+ moves to 12A
    using P = std::pair<uint16_t, int>;
    // RT+ has moved from 11A to 12A but keeps second place: an entry is updated where it stands,
    // not added again.
    EXPECT_THAT(listed(apps), ::testing::ElementsAre(P{kTmc, 16}, P{kRtPlus, 24}));
    const OdaAnnouncement *tmc = apps.find(kTmc);
    ASSERT_NE(tmc, nullptr);
    EXPECT_EQ(tmc->hasMessage, 1);
    // An entry holds one message, so TMC's second has replaced 0x40C0.
    EXPECT_EQ(tmc->message, 0x0647);
    EXPECT_EQ(apps.find(0x1234), nullptr);
    EXPECT_EQ(apps.aidForGroup(16), kTmc);
    EXPECT_EQ(apps.aidForGroup(24), kRtPlus);
    EXPECT_EQ(apps.aidForGroup(22), -1);  // no longer announced
    EXPECT_EQ(apps.aidForGroup(18), -1);
}

TEST(OpenDataAppsTest, GroupCodesThatCarryNoData) {
    struct Case {
        uint8_t code;
        int32_t aidForGroup;
    };
    // 00000: the application lives in 3A alone; 11111: the RDS standard's "temporary data
    // fault"; 13A (26) an ordinary carrier.
    const Case cases[] = {{kOdaNoGroup, -1}, {kOdaDataFault, -1}, {26, 0x6552}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        OpenDataApps apps;
        EXPECT_TRUE(feed(apps, group3A(c.code, 0x1234, 0x6552)));
        ASSERT_EQ(apps.count(), 1u);
        EXPECT_EQ(apps.at(0).groupCode, c.code);
        // The entry is listed with its code in all three cases, but the two special codes give -1
        // on lookup because no group carries that application's data.
        EXPECT_EQ(apps.aidForGroup(c.code), c.aidForGroup);
    }
}

TEST(OpenDataAppsTest, LatestClaimOfAGroupWins) {
    OpenDataApps apps;
    feed(apps, group3A(16, 0, kTmc));
    feed(apps, group3A(16, 0, 0x1BC9));  // a corrupted AID that passed the checks
    EXPECT_EQ(apps.aidForGroup(16), 0x1BC9);
    // This announcement matches TMC's entry field by field and still has to take the group back.
    // Which claim is latest must therefore be tracked even when nothing in the entry changes.
    feed(apps, group3A(16, 0, kTmc));
    EXPECT_EQ(apps.aidForGroup(16), kTmc);
    EXPECT_EQ(apps.count(), 2u);
}

TEST(OpenDataAppsTest, ErroredBlocksGiveNothing) {
    struct Case {
        const char *what;
        Group g;
        uint32_t flags;
        // Serves as the expected result of decode as well, since each case starts from an empty
        // list.
        bool listed;
        int hasMessage;
    };
    const Group tmc = group3A(16, 0x40C0, kTmc);
    const Case cases[] = {
        {"block A is not used", tmc, RDS_BLOCK_A_ERRORED, true, 1},
        {"block B: no group code", tmc, RDS_BLOCK_B_ERRORED, false, 0},
        {"block C: the group code without a message", tmc, RDS_BLOCK_C_ERRORED, true, 0},
        {"block D: no AID", tmc, RDS_BLOCK_D_ERRORED, false, 0},
        {"AID 0 is not used", group3A(16, 0x40C0, 0), 0, false, 0},
        {"not a 3A group", {kTestPi, groupCodeBits(3, 1), kTestPi, kTmc}, 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenDataApps apps;
        EXPECT_EQ(feed(apps, c.g, c.flags), c.listed);
        ASSERT_EQ(apps.count(), c.listed ? 1u : 0u);
        if (!c.listed) continue;
        EXPECT_EQ(apps.at(0).groupCode, 16);
        EXPECT_EQ(apps.at(0).hasMessage, c.hasMessage);
    }
    OpenDataApps apps;
    feed(apps, tmc);
    // The AID and group are already known and the message can't be read, so there is nothing to
    // change and decode returns false.
    EXPECT_FALSE(feed(apps, group3A(16, 0x0647, kTmc), RDS_BLOCK_C_ERRORED));
    EXPECT_EQ(apps.at(0).message, 0x40C0);  // the last intact message stays
}

TEST(OpenDataAppsTest, FullListKeepsTheFirstAidsAndClearEmptiesIt) {
    OpenDataApps apps;
    // Counting starts at 1 because AID 0 isn't accepted. The loop offers three AIDs more than fit,
    // all for group code 10 (5A).
    for (uint16_t i = 1; i <= OpenDataApps::kCapacity + 3; ++i) feed(apps, group3A(10, i, i));
    ASSERT_EQ(apps.count(), OpenDataApps::kCapacity);
    EXPECT_EQ(apps.at(OpenDataApps::kCapacity - 1).aid, OpenDataApps::kCapacity);
    EXPECT_EQ(apps.find(OpenDataApps::kCapacity + 1), nullptr);
    // The AIDs that found no room came later but don't claim the group; the last one stored
    // answers.
    EXPECT_EQ(apps.aidForGroup(10), OpenDataApps::kCapacity);
    apps.clear();
    EXPECT_EQ(apps.count(), 0u);
    EXPECT_EQ(apps.aidForGroup(10), -1);
}

// The AIDs of every capture with 3A groups, in the order of their first announcement, read by
// hand from the logs (0x4BD7 RT+, 0xCD46 TMC, 0xC3B0 iTunes tagging, 0x0093 DAB
// cross-reference).
TEST(OpenDataAppsCaptureTest, AidsEachReceptionAnnounces) {
    using P = std::pair<uint16_t, int>;
    // The apps pair each AID with the group code left after the whole log. An empty list means the
    // reception must announce nothing.
    struct Case {
        const char *capture;
        std::vector<P> apps;
    };
    const Case cases[] = {
        {"AT_A959_", {{0x4BD7, 22}}},
        {"AU_3101_", {{0xCD46, 16}}},
        {"CZ_232D_", {{0xCD46, 16}}},  // its RDS Spy report: "AID = CD46", "App. Group = 8A"
        {"DE_D314_", {{0xCD46, 16}, {0x4BD7, 24}}},
        {"DE_D42A_", {{0xCD46, 16}, {0x4BD7, 24}}},
        {"FI_6403_", {{0xCD46, 16}}},
        {"FR_FE37_", {{0xCD46, 16}}},
        {"IT_5218_", {{0xCD46, 16}, {0x4BD7, 24}}},
        {"NL_8201_", {{0xCD46, 16}}},
        {"PL_3ABC_", {{0x4BD7, 24}}},
        // Two corrupted announcements (AIDs 1BC9, 1BCF) passed the receiver's checks.
        {"SE_EC02_", {{0xCD46, 16}, {0x1BC9, 16}, {0x1BCF, 16}}},
        {"UK_C202_", {{0x0093, 24}}},
        {"US_4569_", {{0xC3B0, 22}, {0xCD46, 16}, {0x4BD7, 26}}},
        // No 3A at all.
        {"CZ_2205_", {}},
        {"CZ_210E_", {}},
        {"CA_C954_", {}},
        {"AT_A540_", {}},
    };
    // Absent captures are passed over one by one; the test is skipped only when none could be
    // read.
    size_t decoded = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.capture);
        const std::optional<rdslog::GroupLog> log = captureLog(c.capture);
        if (!log) continue;
        ++decoded;
        OpenDataApps apps;
        for (const rdslog::LoggedGroup &g : log->groups) {
            // Incomplete groups are left out, so the error flags can be 0.
            if (g.complete()) apps.decode(g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3], 0);
        }
        EXPECT_EQ(listed(apps), c.apps);
        if (!c.apps.empty()) {
            // The first AID must own its group at the end. For SE_EC02_ this means TMC holds 8A
            // again after 1BC9 and 1BCF had claimed it.
            EXPECT_EQ(apps.aidForGroup(static_cast<uint8_t>(c.apps[0].second)), c.apps[0].first);
        }
    }
    if (decoded == 0) GTEST_SKIP() << "captures absent";
}

// The three receptions with an RDS Spy report: its ODA section, AID and application group.
TEST(OpenDataAppsCaptureTest, AppsAsTheReportsStateThem) {
    size_t compared = 0;
    for (const char *prefix : {"CZ_232D_", "CZ_2205_", "CZ_210E_"}) {
        SCOPED_TRACE(prefix);
        std::filesystem::path file;
        const std::optional<rdslog::GroupLog> log = captureLog(prefix, &file);
        if (!log) continue;
        const std::filesystem::path report = reportBeside(file);
        if (report.empty()) continue;
        ++compared;
        OpenDataApps apps;
        for (const rdslog::LoggedGroup &g : log->groups) {
            if (g.complete()) apps.decode(g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3], 0);
        }
        const std::vector<ReportedApp> reported = readReportSections(report).apps;
        // An assertion, because the loop below indexes both lists up to the same count.
        ASSERT_EQ(apps.count(), reported.size());
        for (size_t i = 0; i < reported.size(); ++i) {
            // Four hex digits and the terminator.
            char aid[5];
            std::snprintf(aid, sizeof aid, "%04X", apps.at(i).aid);
            const int code = apps.at(i).groupCode;
            EXPECT_EQ(aid, reported[i].aid);
            // Turns the code back into the report's notation: 16 / 2 is 8 and even, so 8A; 23
            // would give 11B.
            EXPECT_EQ(std::to_string(code / 2) + (code % 2 == 0 ? "A" : "B"), reported[i].group);
        }
    }
    if (compared == 0) GTEST_SKIP() << "captures or reports absent";
}

}  // namespace
}  // namespace rdstest
