// The handset view reads the decoder's confirmed values: names once real air repeated them,
// texts once complete, flags once two groups agree, plausible clocks; and it announces each
// new one with its code while the getters read it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder_fixture.hpp"
#include "station_events.hpp"

namespace rdstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kD = RDS_BLOCK_D_ERRORED;

std::u16string groupTypeLine(int type, int version) {
    std::u16string line = u"GroupType=";
    if (type >= 10) line += static_cast<char16_t>(u'0' + type / 10);
    line += static_cast<char16_t>(u'0' + type % 10);
    return line + (version ? u"B" : u"A") + u"\r\n";
}

Group psSegment(const char *name, int segment, BasicFlags flags = {}) {
    return group0A(segment, chars2(name[2 * segment], name[2 * segment + 1]), flags);
}

void sendCycle(const char *name, BasicFlags flags = {}) {
    for (int s = 0; s < 4; ++s) decode(psSegment(name, s, flags));
}

std::vector<std::u16string> announcedNames() {
    std::vector<std::u16string> names;
    for (const CallbackRecord &r : callbackRecords())
        if (r.code == RdsCbPsName) names.push_back(r.seen.ps);
    return names;
}

std::vector<std::u16string> announcedTexts() {
    std::vector<std::u16string> texts;
    for (const CallbackRecord &r : callbackRecords())
        if (r.code == RdsCbRadioText) texts.push_back(r.seen.text);
    return texts;
}

// --- programme service name ----------------------------------------------------------------

struct PsStep {
    int segment;
    const char *chars;        // the two characters of block D
    const char16_t *visible;  // RdsGetPSname afterwards
    bool announced;           // code 2 fired for this group, reading `visible`
    uint32_t errorFlags = 0;
};

// A station's first name is confirmed once every segment arrived and two of them arrived the
// same twice; a later name once every segment did. Nothing else shows.
const PsStep kPsSteps[] = {
    {0, "AB", u"", false},
    {1, "CD", u"", false},
    {2, "EF", u"", false},
    {3, "GH", u"", false},
    {0, "AB", u"", false},  // one segment repeated
    {1, "CD", u"ABCDEFGH", true},
    {2, "EF", u"ABCDEFGH", false},  // the same name again announces nothing
    {3, "GH", u"ABCDEFGH", false},
    // A block that passed the checks corrupted: one cycle with "XY", then the real one again.
    {0, "AB", u"ABCDEFGH", false},
    {1, "CD", u"ABCDEFGH", false},
    {2, "XY", u"ABCDEFGH", false},
    {3, "GH", u"ABCDEFGH", false},
    {0, "AB", u"ABCDEFGH", false},
    {1, "CD", u"ABCDEFGH", false},
    {2, "EF", u"ABCDEFGH", false},
    // The station changes its name in mid-cycle: the mixed name ABCDMNOP never shows, the
    // new one once all four segments repeated after the change.
    {3, "GH", u"ABCDEFGH", false},
    {0, "AB", u"ABCDEFGH", false},
    {1, "CD", u"ABCDEFGH", false},
    {2, "MN", u"ABCDEFGH", false},
    {3, "OP", u"ABCDEFGH", false},
    {0, "IJ", u"ABCDEFGH", false},
    {1, "KL", u"ABCDEFGH", false},
    {2, "MN", u"ABCDEFGH", false},
    {3, "OP", u"ABCDEFGH", false},
    {0, "IJ", u"ABCDEFGH", false},
    {1, "KL", u"IJKLMNOP", true},
    // An errored block D counts for nothing.
    {2, "zz", u"IJKLMNOP", false, kD},
    {3, "OP", u"IJKLMNOP", false},
};

class PsNameTest : public DecoderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PsNameTest, OnlyConfirmedNamesShowAndEachNewOneIsAnnounced) {
    const bool withCallback = GetParam();
    if (withCallback) RdsRegisterCallback(recordingCallback);
    int step = 0;
    for (const PsStep &s : kPsSteps) {
        SCOPED_TRACE(testing::Message()
                     << "step " << step++ << " segment " << s.segment << " " << s.chars);
        const size_t before = callbackRecords().size();
        decode(group0A(s.segment, chars2(s.chars[0], s.chars[1])), s.errorFlags);
        EXPECT_EQ(psName(), s.visible);
        if (!withCallback) continue;
        ASSERT_EQ(callbackRecords().size(), before + (s.announced ? 1 : 0));
        if (s.announced) {
            EXPECT_EQ(callbackRecords().back().code, RdsCbPsName);
            EXPECT_EQ(callbackRecords().back().seen.ps, s.visible);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(WithAndWithoutCallback, PsNameTest, ::testing::Bool());

TEST_F(DecoderTest, ScrollingNameShowsEachFrameThatRepeats) {
    RdsRegisterCallback(recordingCallback);
    // Frames held for two cycles each are confirmed one by one; a frame sent once is not.
    for (const char *frame :
         {"NEWS AT ", "NEWS AT ", "TEN     ", "ONCE    ", "SPORT   ", "SPORT   "})
        sendCycle(frame);
    sendCycle("SPORT   ");
    EXPECT_THAT(announcedNames(), ElementsAre(u"NEWS AT ", u"SPORT   "));
}

TEST_F(DecoderTest, FrequencyChangeKeepsTheNameUntilTheNewStationsFirstGroup) {
    RdsRegisterCallback(recordingCallback);
    sendCycle("RADIO 1 ");
    sendCycle("RADIO 1 ");
    tavrin::onFrequencyChange(101100, 1);
    EXPECT_EQ(psName(), u"RADIO 1 ");  // until the next group
    constexpr uint16_t kOtherPi = 0xD315;
    const auto segment = [](int s) {
        return group0A(s, chars2("KLASSIK "[2 * s], "KLASSIK "[2 * s + 1]), {}, kOtherPi);
    };
    decode(segment(0));
    EXPECT_EQ(psName(), u"");
    EXPECT_EQ(programmeInfo(), ProgrammeInfo{});
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int s = cycle == 0 ? 1 : 0; s < 4; ++s) decode(segment(s));
    EXPECT_EQ(psName(), u"KLASSIK ");
    EXPECT_THAT(callbackCodes(), ElementsAre(RdsCbPsName, RdsCbFrequencyBase + 1, RdsCbPsName));
}

// --- radiotext -----------------------------------------------------------------------------

constexpr char kText[] = "Now: Mozart, Symphony 41\r   ";  // the end mark in segment 6

TEST_F(DecoderTest, TextEndedByItsMarkIsAnnouncedOnceAndStaysReadable) {
    RdsRegisterCallback(recordingCallback);
    for (int s = 0; s <= 6; ++s) {
        EXPECT_EQ(radioText(), u"") << "before the whole text, segment " << s;
        decode(textSegment(kText, s, 0));
    }
    EXPECT_THAT(announcedTexts(), ElementsAre(u"Now: Mozart, Symphony 41"));
    EXPECT_EQ(radioText(), u"Now: Mozart, Symphony 41");
    for (int s = 0; s <= 6; ++s) decode(textSegment(kText, s, 0));  // the next cycle
    EXPECT_EQ(announcedTexts().size(), 1u);
    EXPECT_EQ(radioText(), u"Now: Mozart, Symphony 41");
}

TEST_F(DecoderTest, TextCutByAnAbChangeIsNeverAnnounced) {
    RdsRegisterCallback(recordingCallback);
    constexpr char kLong[] = "104.6 RTL :: GLEICH GEHT ES WEITER MIT DEN HITS                 ";
    for (int s = 0; s < 6; ++s) decode(textSegment(kLong, s, 0));
    constexpr char kNext[] = "Up next\r";
    decode(textSegment(kNext, 0, 1));
    decode(textSegment(kNext, 1, 1));
    EXPECT_THAT(announcedTexts(), ElementsAre(u"Up next"));
}

TEST_F(DecoderTest, TextWithoutEndMarkNeedsTwoCyclesAlike) {
    RdsRegisterCallback(recordingCallback);
    constexpr char kShort[] = "Classic FM  ";  // three segments, no end mark
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int s = 0; s < 3; ++s) decode(textSegment(kShort, s, 0));
    EXPECT_EQ(radioText(), u"");
    decode(textSegment(kShort, 0, 0));  // closes the second cycle
    EXPECT_EQ(radioText(), u"Classic FM  ");
    EXPECT_THAT(announcedTexts(), ElementsAre(u"Classic FM  "));
}

TEST_F(DecoderTest, ZeroByteCutsTheVisibleStringsAndHighBytesArriveWidened) {
    const char name[] = {'A', '\x99', 'C', '\0', 'E', 'F', 'G', 'H'};
    sendCycle(name);
    sendCycle(name);
    EXPECT_EQ(psName(), (std::u16string{u'A', 0x99, u'C'}));
    const char text[] = {'\xE4', 'b', '\0', 'd', '\r', ' ', ' ', ' '};
    decode(textSegment(text, 0, 0));
    decode(textSegment(text, 1, 0));
    EXPECT_EQ(radioText(), (std::u16string{0xE4, u'b'}));
}

// --- identification and flags --------------------------------------------------------------

TEST_F(DecoderTest, IdentificationAndFlagsChangeOnlyWhenTwoGroupsAgree) {
    const BasicFlags news{.tp = 1, .pty = 1, .ta = 1, .ms = 0};
    const BasicFlags oneOff{.tp = 0, .pty = 6, .ta = 0, .ms = 1};
    decode(psSegment("ABCDEFGH", 0, news));
    EXPECT_EQ(programmeInfo(), ProgrammeInfo{});  // one group proves nothing
    decode(psSegment("ABCDEFGH", 1, news));
    EXPECT_EQ(programmeInfo(), (ProgrammeInfo{0xD, 0x3, 0x14, 3, 1, 0}));
    decode(psSegment("ABCDEFGH", 2, oneOff));  // a single corrupted group
    EXPECT_EQ(programmeInfo(), (ProgrammeInfo{0xD, 0x3, 0x14, 3, 1, 0}));
    decode(psSegment("ABCDEFGH", 3, news));
    decode(psSegment("ABCDEFGH", 0, oneOff));
    decode(psSegment("ABCDEFGH", 1, oneOff));  // two in a row: the station changed them
    EXPECT_EQ(programmeInfo(), (ProgrammeInfo{0xD, 0x3, 0x14, 0, 6, 1}));
}

TEST_F(DecoderTest, DecoderInformationBitsNeedTwoAgreeingSegments) {
    // d0 (segment 3) and d3 (segment 0) set.
    const auto cycle = [] {
        for (int s = 0; s < 4; ++s)
            decode(group0A(s, chars2('a', 'b'), {.di = (s == 0 || s == 3) ? 1 : 0}));
    };
    cycle();
    EXPECT_EQ(decoderInfo(), (std::array<int32_t, 4>{0, 0, 0, 0}));
    cycle();
    EXPECT_EQ(decoderInfo(), (std::array<int32_t, 4>{1, 0, 0, 1}));
}

TEST_F(DecoderTest, NothingIsTakenFromAGroupOfAnotherPiOrAnErroredBlock) {
    sendCycle("ABCDEFGH");
    // Block A of another PI: a corrupted group, or another station's.
    decode(group0A(0, chars2('X', 'X'), {}, 0x1234));
    decode(group0A(0, chars2('X', 'X'), {}, 0x4321));
    sendCycle("ABCDEFGH");
    EXPECT_EQ(psName(), u"ABCDEFGH");
    // A version B group whose block C is not the station's PI gives nothing.
    const Group wrongC = {kTestPi, static_cast<uint16_t>(groupCodeBits(0, 1) | 1), 0x1111,
                          chars2('Q', 'Q')};
    for (int i = 0; i < 4; ++i) decode(wrongC);
    sendCycle("ABCDEFGH");
    EXPECT_EQ(psName(), u"ABCDEFGH");
    // An errored block B hides the whole group.
    for (int i = 0; i < 4; ++i) decode(psSegment("ZZZZZZZZ", i), RDS_BLOCK_B_ERRORED);
    EXPECT_EQ(psName(), u"ABCDEFGH");
}

TEST_F(DecoderTest, VersionBStationIsDecoded) {
    RdsRegisterCallback(recordingCallback);
    const char name[] = "P2 MUSIK";
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int s = 0; s < 4; ++s)
            decode({kTestPi, static_cast<uint16_t>(groupCodeBits(0, 1) | s), kTestPi,
                    chars2(name[2 * s], name[2 * s + 1])});
    EXPECT_EQ(psName(), u"P2 MUSIK");
    EXPECT_THAT(announcedNames(), ElementsAre(u"P2 MUSIK"));
    EXPECT_EQ(programmeInfo().reference, 0x14);
}

// --- clock time ----------------------------------------------------------------------------

TEST_F(DecoderTest, OnlyPlausibleClockTimesAreDecoded) {
    RdsRegisterCallback(recordingCallback);
    decode(group4A(59000, 28, 10, 6));   // hour 28
    decode(group4A(59000, 10, 61, 6));   // minute 61
    decode(group4A(59000, 10, 10, 31));  // offset 15.5 h is the last plausible one...
    EXPECT_EQ(dateInfo().hour, 1);       // 10:10 UTC + 15:30 = 01:40 the next day
    decode(group4A(59000, 10, 20, 0), RDS_BLOCK_D_ERRORED);
    EXPECT_EQ(dateInfo().minute, 40);
    EXPECT_THAT(callbackCodes(), ElementsAre(RdsCbClockTime));
    EXPECT_EQ(groupInfo()[2], 1);
}

TEST_F(DecoderTest, ClockTimeGivesLocalDateAndTheDateLine) {
    decode(group4A(45218, 14, 30, 2));
    EXPECT_EQ(dateInfo(), (DateInfo{2, 15, 30, 1982, 9, 6, 1, 36, 1982}));
    EXPECT_THAT(lines,
                ElementsAre(u"GroupType=4A\r\n", u"Date: Mo 06.09.1982 15:30, Week 36/1982\r\n"));
}

// --- group types, debug lines, the callback --------------------------------------------------

TEST_F(DecoderTest, SeenGroupTypesAreFlaggedAndClearedByAFrequencyChange) {
    decode(anyGroup(8, 0, 0x123, 0x4567, 0x89AB));
    EXPECT_EQ(groupInfo(), (std::array<int32_t, 3>{1, 0, 0}));
    decode(anyGroup(14, 0, 0x1F, 0xFFFF, 0));
    EXPECT_EQ(groupInfo(), (std::array<int32_t, 3>{1, 1, 0}));
    decode(group4A(45218, 14, 30, 0));
    EXPECT_EQ(groupInfo(), (std::array<int32_t, 3>{1, 1, 1}));
    tavrin::onFrequencyChange(87600, 0);
    EXPECT_EQ(groupInfo(), (std::array<int32_t, 3>{0, 0, 0}));
    decode(anyGroup(14, 0, 0x1F, 0xFFFF, 0));
    EXPECT_EQ(groupInfo(), (std::array<int32_t, 3>{0, 1, 0}));
}

TEST_F(DecoderTest, EveryGroupWritesItsLineFirst) {
    for (int code = 0; code < 32; ++code) {
        const int type = code / 2, version = code % 2;
        lines.clear();
        decode(anyGroup(type, version, 0, kTestPi, 0));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], groupTypeLine(type, version));
    }
    lines.clear();
    decode(anyGroup(2, 0, 0, 0, 0), RDS_BLOCK_B_ERRORED | RDS_BLOCK_C_ERRORED);
    EXPECT_THAT(lines, ElementsAre(u"GroupType=2A\r\n"));
}

TEST_F(DecoderTest, NothingIsFormattedWhileNoDebuggerIsAttached) {
    platform::hooks::setDebugSink(nullptr);
    EXPECT_FALSE(platform::debuggerAttached());
    sendCycle("ABCDEFGH");
    sendCycle("ABCDEFGH");
    decode(group4A(45218, 14, 30, 0));
    EXPECT_THAT(lines, IsEmpty());
    EXPECT_EQ(psName(), u"ABCDEFGH");  // decoding goes on all the same
}

TEST_F(DecoderTest, CallbackMayReadEverythingAndReplaceItselfFromInside) {
    static int calls = 0;
    calls = 0;
    RdsRegisterCallback([](int32_t code) {
        ++calls;
        callbackRecords().push_back({code, snapshot()});
        RdsRegisterCallback(nullptr);  // no lock is held: this returns at once
        EXPECT_EQ(RdsTestCallback(99), -1);
    });
    for (int cycle = 0; cycle < 3; ++cycle) sendCycle("ABCDEFGH");
    sendCycle("IJKLMNOP");
    sendCycle("IJKLMNOP");
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(callbackRecords().size(), 1u);
    EXPECT_EQ(callbackRecords()[0].seen.ps, u"ABCDEFGH");
    EXPECT_EQ(psName(), u"IJKLMNOP");
}

// --- station memory ------------------------------------------------------------------------

TEST_F(DecoderTest, StationHeardBeforeIsNamedAsSoonAsItsPiIsConfirmed) {
    RdsRegisterCallback(recordingCallback);
    sendCycle("KLASSIK ");
    sendCycle("KLASSIK ");
    tavrin::onFrequencyChange(99400, 1);
    for (int i = 0; i < 8; ++i) decode(anyGroup(8, 0, 0, 0, 0), 0);  // another station
    decode(group0A(0, chars2('B', '3'), {}, 0xD313));
    decode(group0A(1, chars2('B', '3'), {}, 0xD313));
    tavrin::onFrequencyChange(102300, 1);
    decode(anyGroup(8, 0, 0, 0, 0));
    EXPECT_EQ(psName(), u"");
    decode(anyGroup(8, 0, 0, 0, 0));  // the second group confirms the PI
    EXPECT_EQ(psName(), u"KLASSIK ");
    // The station confirms another name: it replaces the remembered one.
    sendCycle("BR KLASS");
    sendCycle("BR KLASS");
    EXPECT_EQ(psName(), u"BR KLASS");
    EXPECT_EQ(announcedNames().back(), u"BR KLASS");
}

}  // namespace
}  // namespace rdstest
