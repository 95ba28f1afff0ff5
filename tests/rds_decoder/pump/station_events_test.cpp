/*
 * Drives the decoder through the pump's hooks and checks what the exports return and what the
 * recording callback saw. The first tests send single frequency changes and batches of group
 * records. The retune table then decodes one station, changes the frequency and decodes another,
 * with a snapshot after each new group. The last test covers the session handle and wake event and
 * needs no decoder fixture.
 */
#include "station_events.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "decoder_fixture.hpp"
#include "station_memory.hpp"

namespace rdstest {
namespace {

using ::testing::ElementsAre;

using StationEventsTest = DecoderTest;

RdsGroupRecord record(const Group &g, uint32_t errorFlags = 0) {
    return {sizeof(RdsGroupRecord), g[0], g[1], g[2], g[3], errorFlags};
}

// The callback's record is read while the callback runs, so a frequency in it that already equals
// the new one shows that the store came before the announcement.
TEST_F(StationEventsTest, FrequencyChangeIsStoredBeforeItIsAnnounced) {
    RdsRegisterCallback(recordingCallback);
    const uint32_t reasons[] = {FM_REASON_TUNED, FM_REASON_SEEK_ENDED, FM_REASON_SEEK_BAND_LIMIT,
                                FM_REASON_STACK_REPORT};
    uint32_t frequency = 87500;
    for (uint32_t reason : reasons) {
        SCOPED_TRACE(reason);
        callbackRecords().clear();
        tavrin::onFrequencyChange(frequency, reason);
        ASSERT_EQ(callbackRecords().size(), 1u);
        EXPECT_EQ(callbackRecords()[0].code, RdsCbFrequencyBase + static_cast<int32_t>(reason));
        EXPECT_EQ(callbackRecords()[0].seen.frequency, static_cast<int32_t>(frequency));
        EXPECT_EQ(RdsGetFrequency(), static_cast<int32_t>(frequency));
        frequency += 100;
    }
}

TEST_F(StationEventsTest, FrequencyChangeKeepsTheDecodedStationUntilNewGroupsArrive) {
    for (int s = 0; s < 4; ++s) decode(group0A(s, chars2('S' + s, 'a' + s), {.pty = 3}, 0x1234));
    decode(textSegment("Hello, world!   ", 0, 0));
    decode(anyGroup(8, 0, 0, 0, 0));
    decode(anyGroup(14, 0, 0, 0, 0));
    decode(group4A(45218, 14, 30, 0));
    const Snapshot before = snapshot();

    tavrin::onFrequencyChange(101300, FM_REASON_SEEK_ENDED);
    // The expectation starts from the snapshot before the change, so a field not overwritten here
    // must come through untouched, whatever the groups above put in it.
    Snapshot expected = before;
    expected.seen = {0, 0, 0};
    expected.frequency = 101300;
    EXPECT_EQ(snapshot(), expected);
}

TEST_F(StationEventsTest, BatchDecodesEveryGroupInOrderWithItsErrorFlags) {
    // Segment 1 first comes with block D errored and segment 2 with block B errored, the block
    // that holds the segment number, so neither CD nor EF may reach the name. GH and IJ come later
    // for the same two places and do. Segment 3 is missing, which keeps the name empty after both
    // batches.
    const RdsGroupRecord batch[] = {
        record(group0A(0, chars2('A', 'B'))),
        record(group0A(1, chars2('C', 'D')), RDS_BLOCK_D_ERRORED),  // its characters are lost
        record(group0A(2, chars2('E', 'F')), RDS_BLOCK_A_ERRORED | RDS_BLOCK_B_ERRORED),
        record(anyGroup(8, 0, 0, 0, 0), RDS_BLOCK_C_ERRORED),
        record(group0A(1, chars2('G', 'H'))),
        record(group0A(2, chars2('I', 'J')), RDS_BLOCK_C_ERRORED),  // 0A has no use for C
    };
    tavrin::onGroupBatch(batch, 6);
    tavrin::onGroupBatch(batch, 6);  // the name is confirmed the second time round
    EXPECT_EQ(psName(), u"");
    const RdsGroupRecord last = record(group0A(3, chars2('K', 'L')));
    for (int i = 0; i < 2; ++i) tavrin::onGroupBatch(&last, 1);
    EXPECT_EQ(psName(), u"ABGHIJKL");
    EXPECT_EQ(groupInfo()[0], 1);
    // Two batches of six and two single records make 14 lines, so a group with errored blocks is
    // logged too.
    EXPECT_EQ(lines.size(), 14u);
    EXPECT_THAT(std::vector<std::u16string>(lines.begin(), lines.begin() + 6),
                ElementsAre(u"GroupType=0A\r\n", u"GroupType=0A\r\n", u"GroupType=0A\r\n",
                            u"GroupType=8A\r\n", u"GroupType=0A\r\n", u"GroupType=0A\r\n"));
}

// The same first record is sent twice, and only the second time does the reference become 0x14,
// the low byte of PI 0xD314. A count of zero, and a null pointer with a count of three, must
// decode nothing: the total stays at two lines.
TEST_F(StationEventsTest, BatchReadsOnlyTheGivenCount) {
    const RdsGroupRecord batch[] = {record(group0A(0, chars2('A', 'B'))),
                                    record(group0A(1, chars2('C', 'D')))};
    tavrin::onGroupBatch(batch, 1);
    EXPECT_EQ(programmeInfo().reference, 0);  // the second group, which confirms the PI, stays out
    tavrin::onGroupBatch(batch, 1);
    EXPECT_EQ(programmeInfo().reference, 0x14);
    tavrin::onGroupBatch(batch, 0);
    tavrin::onGroupBatch(nullptr, 3);
    EXPECT_EQ(lines.size(), 2u);
}

// A retune between two stations: the old station writes lower-case letters, the new one
// upper case, so any value that mixes them or shows the old one's text on the new frequency
// has a lower-case letter in it.

struct NewGroup {
    Group group;
    uint32_t errorFlags = 0;
};

struct Announced {
    int32_t code;
    std::u16string value;  // the name or text read inside the callback
    bool operator==(const Announced &) const = default;
};

// One row of the table. Members a row leaves out keep their defaults and are checked as such: the
// clock row gives no date, so the old station's date must be gone after one group of the new one.
struct RetuneCase {
    const char *name;
    std::vector<Group> oldStation;
    std::vector<NewGroup> newStation;
    std::vector<Announced> announced;  // codes 2 and 3 after the retune
    std::u16string ps, text;           // at the end
    std::array<int32_t, 4> di{};
    ProgrammeInfo pi{};
    DateInfo date{};
};

// The order may start in the middle of the name and repeat segments. Segment s takes name[2s] and
// name[2s + 1], so the name needs eight characters: segment 2 of "NEW NAME" is "NA".
std::vector<Group> psCycles(const char *name, std::initializer_list<int> order, BasicFlags f = {},
                            uint16_t pi = kTestPi) {
    std::vector<Group> groups;
    for (int s : order) groups.push_back(group0A(s, chars2(name[2 * s], name[2 * s + 1]), f, pi));
    return groups;
}

std::vector<Group> textCycles(const char *text, int abFlag, std::initializer_list<int> order) {
    std::vector<Group> groups;
    for (int s : order) groups.push_back(textSegment(text, s, abFlag));
    return groups;
}

std::vector<NewGroup> clean(const std::vector<Group> &groups) {
    std::vector<NewGroup> out;
    for (const Group &g : groups) out.push_back({g});
    return out;
}

template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr char kOldText[] = "older text here\r";
// The carriage return ends the text: the rows expect the space before it and not the one after it.
constexpr char kNewText[] = "NEW TEXT HERE \r ";
constexpr char kNewLongText[] = "NEW TEXT OF SIX SEGMENTS";
const ProgrammeInfo kTestPiParts{13, 3, 0x14, 0, 0, 0};  // D314

// In the first row the old station stops after segments 0 and 1, "oldn", and the new one starts
// with 2 and 3, "NAME", so segments kept over the retune would make "oldnNAME". The fourth row
// sends only segment 5, at one A/B flag and then the other: the flag change must not bring out the
// old text, nor may an incomplete new one be announced.
const RetuneCase kRetuneCases[] = {
    {"names of two stations never mix",
     psCycles("oldnames", {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}),
     clean(psCycles("NEW NAME", {2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0})),
     {{RdsCbPsName, u"NEW NAME"}},
     u"NEW NAME",
     u"",
     {},
     kTestPiParts},
    {"texts of two stations never mix",
     textCycles(kOldText, 0, {0, 1, 2, 3, 0, 1}),
     clean(textCycles(kNewText, 0, {2, 3, 0, 1, 2, 3, 0})),
     {{RdsCbRadioText, u"NEW TEXT HERE "}},
     u"",
     u"NEW TEXT HERE ",
     {},
     kTestPiParts},
    {"the old text is not announced at the new station's A/B flag",
     textCycles(kOldText, 1, {0, 1, 2, 3}),
     clean(textCycles(kNewText, 0, {0, 1, 2, 3, 0, 1, 2, 3, 0})),
     {{RdsCbRadioText, u"NEW TEXT HERE "}},
     u"",
     u"NEW TEXT HERE ",
     {},
     kTestPiParts},
    {"nothing whole on the new frequency announces nothing",
     textCycles(kOldText, 0, {0, 1, 2, 3}),
     clean(textCycles(kNewLongText, 1, {5}) + textCycles(kNewLongText, 0, {5})),
     {},
     u"",
     u"",
     {},
     kTestPiParts},
    {"the old station's DI flags do not leak into the new one's",
     psCycles("oldnames", {0}, {.di = 1}),
     clean(psCycles("NEW NAME", {1, 2, 3, 0})),
     {},
     u"",
     u"",
     {0, 0, 0, 0},
     kTestPiParts},
    {"a PI behind an errored block A stays unknown",
     psCycles("oldnames", {0, 1}, {}, 0x1234),
     {{group0A(0, chars2('N', 'E'), {.tp = 1, .pty = 7}, 0x5218), RDS_BLOCK_A_ERRORED}},
     {},
     u"",
     u"",
     {},
     {}},
    {"the old clock time goes with the old station",
     {group4A(45218, 12, 30, 4)},
     clean({anyGroup(3, 0, 0, 0, 0)}),
     {},
     u"",
     u""},
};

TEST_F(StationEventsTest, NoValueMixesTwoStationsAndNothingOldIsAnnouncedOnTheNewFrequency) {
    const auto oldStationIn = [](const std::u16string &s) {
        return s.find_first_of(u"abcdefghijklmnopqrstuvwxyz") != std::u16string::npos;
    };
    for (const RetuneCase &c : kRetuneCases) {
        SCOPED_TRACE(c.name);
        // The fixture sets up once for the whole table, so each row resets the decoder itself and
        // registers the callback after that.
        tavrin::clearState();
        callbackRecords().clear();
        RdsRegisterCallback(recordingCallback);
        for (const Group &g : c.oldStation) decode(g);
        Snapshot kept = snapshot();

        // The table's two stations share a PI; the memory of names by PI has tests of its own.
        tavrin::stationMemory().clear();
        tavrin::onFrequencyChange(101300, FM_REASON_TUNED);
        kept.seen = {0, 0, 0};
        kept.frequency = 101300;
        EXPECT_EQ(snapshot(), kept);  // the old values until the new station's first group
        // Drops the announcement of the frequency itself, so that what is left comes from the new
        // station's groups.
        callbackRecords().clear();

        // The check runs after each group because a mixed value could show for one group and be
        // overwritten by the next.
        for (const NewGroup &g : c.newStation) {
            decode(g.group, g.errorFlags);
            const Snapshot now = snapshot();
            EXPECT_FALSE(oldStationIn(now.ps)) << platform::toUtf8(now.ps.c_str());
            EXPECT_FALSE(oldStationIn(now.text)) << platform::toUtf8(now.text.c_str());
        }
        std::vector<Announced> announced;
        for (const CallbackRecord &r : callbackRecords()) {
            if (r.code == RdsCbPsName) announced.push_back({r.code, r.seen.ps});
            if (r.code == RdsCbRadioText) announced.push_back({r.code, r.seen.text});
        }
        EXPECT_EQ(announced, c.announced);
        EXPECT_EQ(psName(), c.ps);
        EXPECT_EQ(radioText(), c.text);
        EXPECT_EQ(decoderInfo(), c.di);
        EXPECT_EQ(programmeInfo(), c.pi);
        EXPECT_EQ(dateInfo(), c.date);
    }
}

// takeWakeEvent hands the event out and leaves null, so a second take gets nothing. The handle
// points to a local and is therefore cleared before the test returns; the event is already gone by
// then.
TEST(SessionFields, HandleAndWakeEventAreStoredAndTakenOnce) {
    int session = 0, event = 0;
    tavrin::setSessionHandle(&session);
    tavrin::setWakeEvent(&event);
    EXPECT_EQ(tavrin::sessionHandle(), &session);
    EXPECT_EQ(tavrin::wakeEvent(), &event);
    EXPECT_EQ(tavrin::takeWakeEvent(), &event);
    EXPECT_EQ(tavrin::wakeEvent(), nullptr);
    EXPECT_EQ(tavrin::takeWakeEvent(), nullptr);
    tavrin::setSessionHandle(nullptr);
    EXPECT_EQ(tavrin::sessionHandle(), nullptr);
}

}  // namespace
}  // namespace rdstest
