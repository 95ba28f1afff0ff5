// What the pump makes of selvor's notifications: frequency changes reach the callback with
// their reason after the frequency is readable, RdsDebug follows the kinds, and a backlog
// that piles up behind a slow callback is worked off at once, in order.
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "rds_stream.hpp"

namespace end_to_end {
namespace {

using ::testing::ElementsAre;

constexpr uint16_t kPi = 0xD314;

TEST_F(ChainTest, FrequencyChangeReachesTheCallbackWithItsReason) {
    open();
    struct Case {
        fm_test_stack::EventRecord event;
        int32_t code;
        int32_t frequency;
    } cases[] = {
        {fm_test_stack::frequencyEvent(88100), RdsCbFrequencyBase + 0, 88100},
        {fm_test_stack::commandStatus(FMS_CMD_SEEK, FMS_SEEK_SUCCESSED, 95000), 11, 95000},
        {fm_test_stack::commandStatus(FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, 108000), 12,
         108000},
        {fm_test_stack::frequencyReport(101700), 14, 101700},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Callbacks::clear();
        RdsRegisterCallback(&Callbacks::record);
        fm_test_stack::deliverOnStackThread(c.event);
        ASSERT_TRUE(waitFor([] { return !Callbacks::taken().empty(); }));
        auto records = Callbacks::taken();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].code, c.code);
        EXPECT_EQ(records[0].frequency, c.frequency);  // already readable in the callback
        EXPECT_EQ(RdsDebug(), 0);
    }
}

TEST_F(ChainTest, RdsDebugFollowsTheKindOfTheLastRecord) {
    open();
    EXPECT_EQ(RdsDebug(), 0);
    deliver({encode({psGroup(kPi, 0, "AB"), psGroup(kPi, 1, "CD"), psGroup(kPi, 2, "EF")})});
    ASSERT_TRUE(waitFor([] { return RdsDebug() == 1; }));
    deliverFrequency(90000);
    ASSERT_TRUE(waitFor([] { return RdsDebug() == 0; }));
}

TEST_F(ChainTest, FrequencyChangeKeepsTheNameAndForgetsTheSeenGroups) {
    open();
    std::vector<Group> groups = psCycles(kPi, "OLD NAME", 2);
    for (const Group &g : {typeOnlyGroup(kPi, 8, false), typeOnlyGroup(kPi, 14, false),
                           clockGroup(kPi, 45218, 12, 0, 0)})
        groups.push_back(g);
    deliver({encode(groups)});
    ASSERT_TRUE(waitFor([] { return psName() == u"OLD NAME"; }));
    ASSERT_TRUE(waitFor([] {
        int32_t seen4A = 0;
        RdsGetGroupInfo(nullptr, nullptr, &seen4A);
        return seen4A == 1;
    }));
    int32_t seen8A = 0, seen14A = 0, seen4A = 0;
    RdsGetGroupInfo(&seen8A, &seen14A, &seen4A);
    EXPECT_EQ(seen8A + seen14A + seen4A, 3);

    deliverFrequency(99900);
    ASSERT_TRUE(waitFor([] { return RdsGetFrequency() == 99900; }));
    RdsGetGroupInfo(&seen8A, &seen14A, &seen4A);
    EXPECT_EQ(seen8A, 0);
    EXPECT_EQ(seen14A, 0);
    EXPECT_EQ(seen4A, 0);
    EXPECT_EQ(psName(), u"OLD NAME");
}

TEST_F(ChainTest, BacklogBehindASlowCallbackIsDecodedInOrderWithoutLoss) {
    std::vector<std::u16string> lines;
    std::mutex linesLock;
    platform::hooks::setDebugSink([&](const char16_t *text) {
        std::u16string line(text);
        if (line.rfind(u"GroupType=", 0) == 0) {
            std::lock_guard<std::mutex> guard(linesLock);
            lines.push_back(line);
        }
    });
    open();
    {
        std::lock_guard<std::mutex> guard(linesLock);
        lines.clear();
    }
    // The first batch fires code 2 (its last group ends the second whole cycle); the callback
    // then holds the pump while the stack queues one record per further group.
    std::atomic<bool> release{false};
    std::atomic<bool> inside{false};
    Callbacks::setHook([&](int32_t code) {
        if (code != RdsCbPsName || inside.exchange(true)) return;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::vector<Group> first = psCycles(kPi, "AABBCCDD", 2);
    first.push_back(psGroup(kPi, 0, "AA"));
    deliver({encode(first)});
    ASSERT_TRUE(waitFor([&] { return inside.load(); }));

    // Types 1..15 (A), one group per RDS-data event, so one record each.
    std::vector<std::u16string> expected(first.size(), u"GroupType=0A\r\n");
    for (unsigned type = 1; type <= 15; ++type) {
        std::vector<uint8_t> bytes;
        appendGroup(bytes, typeOnlyGroup(kPi, type, false));
        fm_test_stack::deliverOnStackThread(fm_test_stack::rdsData(bytes));
        std::string line = "GroupType=" + std::to_string(type) + "A\r\n";
        expected.emplace_back(line.begin(), line.end());
    }
    fm_test_stack::waitStackIdle();
    release.store(true);

    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(linesLock);
        return lines.size() >= expected.size();
    }));
    std::lock_guard<std::mutex> guard(linesLock);
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace end_to_end
