// The broadcast schedule of generated stations and the replay of captured logs.
#include "group_source.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "builtin_stations.hpp"

namespace fmsim {
namespace {

// Checks the order and content of the RDS groups that the sources produce, without a running
// stack. Time is counted in groups, so a test covers minutes of broadcast by calling next() often
// enough and does not wait. Most tests of generated stations pass a source through observe(),
// which decodes it as a simple receiver would, and then check what was gathered. The replay tests
// load a captured log and compare its groups directly.
constexpr double kGroupSeconds = 104.0 / 1187.5;
constexpr int64_t kNoonUtc = 1710072000;  // 2024-03-10 12:00:00

// The list is static, so the returned references stay valid for the whole run. An unknown
// frequency throws, which makes the calling test fail.
const Station &builtin(uint32_t kHz) {
    static const StationList list = builtinStations();
    for (const auto &s : list)
        if (s.frequencyKHz == kHz) return s;
    throw std::runtime_error("no such station");
}

// Gives the type number doubled plus the version bit, so 2A is 4 and 4A, the clock time, is 8.
unsigned typeOf(const RdsGroup &g) {
    return g.blocks[1] >> 11;
}

// Feeds groups to a tiny decoder and keeps what a receiver would have seen.
struct Observed {
    std::set<std::string> psNames;
    std::set<std::string> texts;
    std::set<unsigned> types;
    // Positions in the observed sequence; multiplied by kGroupSeconds they give the time since the
    // start.
    std::vector<size_t> clockGroups;
    std::set<bool> abFlags;
    std::set<bool> taValues;
    bool highBytes = false;
};

Observed observe(GroupSource &source, size_t count) {
    Observed o;
    // Both buffers persist from group to group, because one group brings only two characters of
    // the name or four of the text.
    std::string ps(8, ' '), rt(64, ' ');
    for (size_t i = 0; i < count; ++i) {
        const RdsGroup g = source.next();
        o.types.insert(typeOf(g));
        if (typeOf(g) == 0) {
            const unsigned seg = g.blocks[1] & 3u;
            ps[2 * seg] = static_cast<char>(g.blocks[3] >> 8);
            ps[2 * seg + 1] = static_cast<char>(g.blocks[3]);
            o.taValues.insert((g.blocks[1] & 0x10) != 0);
            // The name is recorded when its last segment arrives, which relies on segments coming
            // in order. A name caught during a change may be a mixture, so tests ask whether a
            // name is contained or how many there are.
            if (seg == 3) o.psNames.insert(ps);
        } else if (typeOf(g) == 4) {
            const unsigned seg = g.blocks[1] & 0xFu;
            o.abFlags.insert((g.blocks[1] & 0x10) != 0);
            const uint16_t c = g.blocks[2], d = g.blocks[3];
            for (int k = 0; k < 4; ++k) {
                // Characters 0 and 1 come from block C and 2 and 3 from block D, high byte first:
                // k = 2 takes the upper half of d.
                const uint8_t ch = static_cast<uint8_t>((k < 2 ? c : d) >> (k % 2 ? 0 : 8));
                rt[4 * seg + k] = static_cast<char>(ch);
                if (ch >= 0x80) o.highBytes = true;
            }
            // The carriage return ends the text, so what a longer earlier text left behind it is
            // cut off. Until one has been received, no text is recorded.
            const size_t end = rt.find('\r');
            if (end != std::string::npos) o.texts.insert(rt.substr(0, end));
        } else if (typeOf(g) == 8) {
            o.clockGroups.push_back(i);
        }
    }
    return o;
}

// A group is 4 blocks of 26 bits, 104 bits at 1187.5 bits per second, or about 0.0876 s. The
// result is rounded down: 35 s give 399 groups.
size_t groupsFor(double seconds) {
    return static_cast<size_t>(seconds / kGroupSeconds);
}

TEST(GeneratedGroups, SendsPsRadiotextAndTheGroupTypesOfTheStation) {
    struct Case {
        uint32_t kHz;
        std::set<unsigned> types;
    } cases[] = {
        {99500, {0, 4, 8, 16, 28}},  // RADIOKAT: 8A and 14A as well
        {76500, {0, 4, 8}},
        {107800, {0, 4}},  // no clock
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kHz);
        GeneratedGroups source(builtin(c.kHz), kNoonUtc);
        const Observed o = observe(source, groupsFor(30));
        EXPECT_EQ(o.types, c.types);
        EXPECT_EQ(o.psNames.count(builtin(c.kHz).psFrames.front()), 1u);
        EXPECT_EQ(o.texts.count(builtin(c.kHz).radioTexts.front()), 1u);
    }
}

TEST(GeneratedGroups, RadiotextChangesToggleTheAbFlag) {
    const Station &s = builtin(88300);  // three texts, ten seconds each
    GeneratedGroups source(s, kNoonUtc);
    // Three texts of ten seconds take 30 s, so 35 s show each of them at least once.
    const Observed o = observe(source, groupsFor(35));
    EXPECT_EQ(o.abFlags, (std::set<bool>{false, true}));
    for (const auto &t : s.radioTexts) EXPECT_EQ(o.texts.count(t), 1u) << t;
}

TEST(GeneratedGroups, RadiotextCarriesBytesAbove0x7F) {
    GeneratedGroups source(builtin(102700), kNoonUtc);
    EXPECT_TRUE(observe(source, groupsFor(10)).highBytes);
}

TEST(GeneratedGroups, ChangingAndScrollingPsShowSeveralNames) {
    for (uint32_t kHz : {96800u, 93400u}) {
        SCOPED_TRACE(kHz);
        GeneratedGroups source(builtin(kHz), kNoonUtc);
        EXPECT_GE(observe(source, groupsFor(12)).psNames.size(), 3u);
    }
}

TEST(GeneratedGroups, TrafficAnnouncementComesNowAndThen) {
    const Station &s = builtin(99500);  // 8 s every 60 s
    GeneratedGroups source(s, kNoonUtc);
    EXPECT_FALSE(source.trafficAnnouncementAt(1.0));
    // The announcement starts halfway through the cycle: with 8 s every 60 s it runs from 30 to 38
    // s, so 31 s is inside it, and 1 s and 39 s are outside.
    EXPECT_TRUE(source.trafficAnnouncementAt(s.taEverySeconds / 2 + 1.0));
    EXPECT_FALSE(source.trafficAnnouncementAt(s.taEverySeconds / 2 + s.taSeconds + 1.0));
    EXPECT_EQ(observe(source, groupsFor(61)).taValues, (std::set<bool>{false, true}));
    GeneratedGroups noTp(builtin(76500), kNoonUtc);
    EXPECT_FALSE(noTp.trafficAnnouncementAt(45.0));
}

TEST(GeneratedGroups, ClockTimeSoonAfterTuningThenEveryMinute) {
    GeneratedGroups source(builtin(76500), kNoonUtc + 50);  // ten seconds before 12:01
    // Starting at 12:00:50, clock groups are due soon after the start and then at 10, 70 and 130
    // s. The next would come at 190 s, after the 140 s observed, which makes four.
    const Observed o = observe(source, groupsFor(140));
    ASSERT_GE(o.clockGroups.size(), 3u);
    EXPECT_LT(o.clockGroups[0], 10u);
    // The tolerance of 0.2 s is a little more than two group lengths, as a clock group can start
    // only on a group boundary.
    EXPECT_NEAR(static_cast<double>(o.clockGroups[1]) * kGroupSeconds, 10.0, 0.2);
    EXPECT_NEAR(static_cast<double>(o.clockGroups[2] - o.clockGroups[1]) * kGroupSeconds, 60.0,
                0.2);
    EXPECT_EQ(o.clockGroups.size(), 4u);
}

TEST(ReplayedGroups, SendsTheCompleteGroupsOfALogInOrderAndLoops) {
    const auto path =
        std::filesystem::path(FM_CAPTURE_DIR) / "CA_C954_JACK969_2019-05-05_09-29-18.spy";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    std::vector<RdsGroup> groups;
    std::string error;
    ASSERT_TRUE(loadReplay(path.string(), &groups, &error)) << error;
    EXPECT_EQ(groups.size(), 373u);  // the complete groups of the README's table
    ReplayedGroups source(std::make_shared<const std::vector<RdsGroup>>(groups));
    // Uses up the log exactly once, so the next group has to be the first one again.
    for (size_t i = 0; i < groups.size(); ++i) source.next();
    EXPECT_EQ(source.next().blocks[1], groups[0].blocks[1]);
}

TEST(ReplayedGroups, UnreadableLogIsAnError) {
    std::vector<RdsGroup> groups;
    std::string error;
    EXPECT_FALSE(loadReplay("/nonexistent/log.spy", &groups, &error));
    // The message has to name the file, so that a wrong path in the settings can be found.
    EXPECT_NE(error.find("/nonexistent/log.spy"), std::string::npos) << error;
}

}  // namespace
}  // namespace fmsim
