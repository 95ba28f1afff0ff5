// One station's groups as the stack's raw bytes, in chunks of awkward sizes on the stack's
// thread: what the getters and the callback show at the end.
#include <gmock/gmock.h>

#include <thread>

#include "rds_stream.hpp"

namespace end_to_end {
namespace {

using ::testing::ElementsAre;

constexpr uint16_t kPi = 0x5218;  // country 5, area 2, reference 0x18
// TP, PTY 10, TA, music, DI set in segment 3 only.
constexpr uint16_t kFlags = 0x0400 | (10 << 5) | 0x0010 | 0x0008;
constexpr uint16_t kDiBit = 0x0004;
constexpr uint16_t kEveryGroupFlags = 0x0400 | (0x1F << 5);

std::vector<Group> stationCycle(const char *ps, const char *text, bool abFlag) {
    std::vector<Group> groups;
    for (unsigned s = 0; s < 4; ++s)
        groups.push_back(psGroup(kPi, s, ps + 2 * s, s == 3 ? kFlags | kDiBit : kFlags));
    for (unsigned s = 0; s < 4; ++s) groups.push_back(radiotextGroup(kPi, s, abFlag, text + 4 * s));
    groups.push_back(typeOnlyGroup(kPi, 8, false));
    groups.push_back(typeOnlyGroup(kPi, 14, false));
    // A station sends its TP and PTY in every group.
    for (Group &g : groups) g[1] |= kFlags & kEveryGroupFlags;
    return groups;
}

TEST_F(ChainTest, StationGroupsThroughTheWholeChain) {
    open();
    std::vector<Group> groups;
    for (int cycle = 0; cycle < 3; ++cycle) {
        auto more = stationCycle("RTL102.5", "Hits and News\r  ", false);
        groups.insert(groups.end(), more.begin(), more.end());
    }
    // 1982-09-06 12:30 UTC, local offset +2 hours.
    groups.push_back(clockGroup(kPi, 45218, 12, 30, 4));
    groups.back()[1] |= kFlags & kEveryGroupFlags;
    // A text without end mark is complete once two cycles brought it alike.
    for (int cycle = 0; cycle < 2; ++cycle) {
        auto more = stationCycle("RTL102.5", "Next song \xe4\xff    ", true);
        groups.insert(groups.end(), more.begin(), more.end());
    }
    groups.push_back(radiotextGroup(kPi, 0, true, "Next"));  // closes the second cycle
    groups.back()[1] |= kFlags & kEveryGroupFlags;

    deliver(chunk(encode(groups), {1, 7, 13, 2, 25, 11, 40}));
    // The name, the first text, the clock, the second text.
    ASSERT_TRUE(waitFor([] { return Callbacks::codes().size() >= 4; }));
    EXPECT_THAT(Callbacks::codes(),
                ElementsAre(RdsCbRadioText, RdsCbPsName, RdsCbClockTime, RdsCbRadioText));
    EXPECT_EQ(psName(), u"RTL102.5");

    int32_t country, area, reference, traffic, pty, ms;
    RdsGetPI(&country, &area, &reference, &traffic, &pty, &ms);
    EXPECT_EQ(country, 5);
    EXPECT_EQ(area, 2);
    EXPECT_EQ(reference, 0x18);
    EXPECT_EQ(traffic, 3);
    EXPECT_EQ(pty, 10);
    EXPECT_EQ(ms, 1);
    int32_t d0, d1, d2, d3;
    RdsGetDI(&d0, &d1, &d2, &d3);
    EXPECT_EQ(d0, 1);  // segment 3 carries d0
    EXPECT_EQ(d1 + d2 + d3, 0);
    int32_t seen8A, seen14A, seen4A;
    RdsGetGroupInfo(&seen8A, &seen14A, &seen4A);
    EXPECT_EQ(seen8A, 1);
    EXPECT_EQ(seen14A, 1);
    EXPECT_EQ(seen4A, 1);
    int32_t offset, hour, minute, year, month, day, weekday, week, weekYear;
    RdsGetDate(&offset, &hour, &minute, &year, &month, &day, &weekday, &week, &weekYear);
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(hour, 14);
    EXPECT_EQ(minute, 30);
    EXPECT_EQ(year, 1982);
    EXPECT_EQ(month, 9);
    EXPECT_EQ(day, 6);
    EXPECT_EQ(weekday, 1);
    EXPECT_EQ(week, 36);
    EXPECT_EQ(weekYear, 1982);
    EXPECT_EQ(radioText(), u"Next song \u00e4\u00ff    ");

    // The callback saw each new name and text, and the clock, in stream order, reading it.
    std::vector<std::u16string> texts;
    for (const auto &r : Callbacks::taken()) {
        if (r.code == RdsCbPsName) {
            EXPECT_EQ(r.ps, u"RTL102.5");
        }
        if (r.code == RdsCbRadioText) texts.push_back(r.text);
    }
    EXPECT_THAT(texts, ElementsAre(u"Hits and News", u"Next song \u00e4\u00ff    "));
}

TEST_F(ChainTest, ErroredBlocksAreNotDecoded) {
    open();
    constexpr unsigned kBlockB = 1u << 1, kBlockD = 1u << 3;
    std::vector<uint8_t> stream;
    for (const Group &g : psCycles(kPi, "GOODNAME", 2)) appendGroup(stream, g);
    // A third cycle whose segment 1 came in damaged and flagged: not whole, not announced.
    appendGroup(stream, psGroup(kPi, 0, "GO"));
    appendGroup(stream, psGroup(kPi, 1, "XX"), kBlockD);
    appendGroup(stream, psGroup(kPi, 2, "NA"));
    appendGroup(stream, psGroup(kPi, 3, "ME"));
    appendGroup(stream, psGroup(kPi, 0, "GO"));
    appendGroup(stream, psGroup(kPi, 1, "YY"), kBlockB | kBlockD);
    deliver(chunk(stream, {5, 17}));
    ASSERT_TRUE(waitFor([] { return Callbacks::codes().size() == 1; }));
    ASSERT_TRUE(waitFor([] { return RdsDebug() == static_cast<int32_t>(FmNotifyRdsGroups); }));
    fm_test_stack::waitStackIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_THAT(Callbacks::codes(), ElementsAre(RdsCbPsName));
    EXPECT_EQ(Callbacks::taken()[0].ps, u"GOODNAME");
    EXPECT_EQ(psName(), u"GOODNAME");  // nothing damaged was taken
}

}  // namespace
}  // namespace end_to_end
