#include "group_decoder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bit_field.hpp"
#include "decoder_fixture.hpp"
#include "station_events.hpp"

namespace rdstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::u16string groupTypeLine(int type, int version) {
    std::u16string line = u"GroupType=";
    if (type >= 10) line += static_cast<char16_t>(u'0' + type / 10);
    line += static_cast<char16_t>(u'0' + type % 10);
    return line + (version ? u"B" : u"A") + u"\r\n";
}

// --- programme service name ----------------------------------------------------------------

struct PsStep {
    int segment;
    const char *chars;          // the two characters of block D
    const char16_t *visible;    // RdsGetPSname afterwards
    const char16_t *announced;  // the name read inside a code-2 callback, or null for none
    uint32_t errorFlags = 0;
};

constexpr uint32_t kD = RDS_BLOCK_D_ERRORED;

// A segment 0 announces the cycle it ends when that cycle brought all four segments with
// clean characters, in any order, and repeats the name of the whole cycle before it (a name
// that changes at every cycle is the next test's). Outside
// the callback the name ends at the terminator of the latest segment, even where older
// characters lie behind it.
const PsStep kPsCycles[] = {
    // Two whole cycles in order: the first whole cycle has nothing to repeat.
    {0, "AB", u"AB", nullptr},
    {1, "CD", u"ABCD", nullptr},
    {2, "EF", u"ABCDEF", nullptr},
    {3, "GH", u"ABCDEFGH", nullptr},
    {0, "AB", u"AB", nullptr},
    {1, "CD", u"ABCD", nullptr},
    {2, "EF", u"ABCDEF", nullptr},
    {3, "GH", u"ABCDEFGH", nullptr},
    {0, "AB", u"AB", u"ABCDEFGH"},
    // Out of order: the visible name stops at segment 1's terminator, the announced is whole.
    {2, "EF", u"AB", nullptr},
    {1, "CD", u"ABCD", nullptr},
    {3, "GH", u"ABCD", nullptr},
    {0, "AB", u"AB", u"ABCDEFGH"},
    // Segment 2 lost, then segment 2 with an errored block D: no whole cycle either time.
    {1, "CD", u"ABCD", nullptr},
    {3, "GH", u"ABCD", nullptr},
    {0, "AB", u"AB", nullptr},
    {1, "CD", u"ABCD", nullptr},
    {2, "xx", u"ABCD", nullptr, kD},
    {3, "GH", u"ABCD", nullptr},
    {0, "AB", u"AB", nullptr},
    // Whole again, and the same name as the last whole cycle.
    {1, "CD", u"ABCD", nullptr},
    {2, "EF", u"ABCDEF", nullptr},
    {3, "GH", u"ABCDEFGH", nullptr},
    {0, "AB", u"AB", u"ABCDEFGH"},
    // The station changes its name in mid-cycle: the mixed cycle is whole but repeats
    // nothing, and the new name needs a second whole cycle.
    {1, "CD", u"ABCD", nullptr},
    {2, "MN", u"ABCDMN", nullptr},
    {3, "OP", u"ABCDMNOP", nullptr},
    {0, "IJ", u"IJ", nullptr},
    {1, "KL", u"IJKL", nullptr},
    {2, "MN", u"IJKLMN", nullptr},
    {3, "OP", u"IJKLMNOP", nullptr},
    {0, "IJ", u"IJ", nullptr},
    {3, "OP", u"IJ", nullptr},
    {2, "MN", u"IJ", nullptr},
    {1, "KL", u"IJKL", nullptr},
    {0, "QR", u"QR", u"IJKLMNOP"},
    // A repeated segment 0 ends a cycle of one segment.
    {0, "QR", u"QR", nullptr},
};

class PsNameTest : public DecoderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PsNameTest, OnlyWholeRepeatedCyclesAreAnnouncedAndTheCallbackReadsThemWhole) {
    const bool withCallback = GetParam();
    if (withCallback) RdsRegisterCallback(recordingCallback);
    for (size_t i = 0; i < std::size(kPsCycles); ++i) {
        const PsStep &step = kPsCycles[i];
        SCOPED_TRACE(testing::Message() << "step " << i << " segment " << step.segment);
        callbackRecords().clear();
        decode(group0A(step.segment, chars2(step.chars[0], step.chars[1])), step.errorFlags);
        EXPECT_EQ(psName(), step.visible);
        if (withCallback && step.announced != nullptr) {
            ASSERT_EQ(callbackRecords().size(), 1u);
            EXPECT_EQ(callbackRecords()[0].code, RdsCbPsName);
            EXPECT_EQ(callbackRecords()[0].seen.ps, step.announced);
        } else {
            EXPECT_THAT(callbackRecords(), IsEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCallback, PsNameTest, ::testing::Bool());

// A name that changes at every cycle, as a scrolling PS does, repeats no cycle: a whole cycle
// between two other whole cycles is announced one cycle late when it has no segment in
// common with one of them; the cycle a change in mid-cycle leaves shares segments with both.
TEST_F(DecoderTest, NamesThatChangeAtEveryCycleAreAnnouncedFrameByFrame) {
    RdsRegisterCallback(recordingCallback);
    const char *const cycles[] = {
        "ABCDEFGH", "IJKLMNOP", "QRSTUVWX",
        "QRST5678",  // changed to the next frame after segment 1
        "12345678", "12345678",
    };
    for (const char *name : cycles)
        for (int s = 0; s < 4; ++s) decode(group0A(s, chars2(name[2 * s], name[2 * s + 1])));
    decode(group0A(0, chars2('A', 'B')));

    std::vector<std::u16string> announced;
    for (const auto &r : callbackRecords()) {
        EXPECT_EQ(r.code, RdsCbPsName);
        announced.push_back(r.seen.ps);
    }
    // The first frame has no whole cycle before it; the mixed cycle is none; the last frame
    // repeats and is announced at once.
    EXPECT_THAT(announced, ElementsAre(u"IJKLMNOP", u"QRSTUVWX", u"12345678"));
}

TEST_F(DecoderTest, FrequencyChangeRestartsThePsCyclesAndKeepsTheNameUntilTheNextGroup) {
    RdsRegisterCallback(recordingCallback);
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int s = 0; s < 4; ++s) decode(group0A(s, chars2('A' + 2 * s, 'B' + 2 * s)));
    decode(group0A(0, chars2('A', 'B')));
    ASSERT_THAT(callbackCodes(), ElementsAre(RdsCbPsName));

    tavrin::onFrequencyChange(94000, 0);
    EXPECT_EQ(psName(), u"AB");  // the old station's name until the new one's first group
    callbackRecords().clear();

    decode(group0A(1, chars2('Z', 'W')));  // the new station, in mid-cycle
    EXPECT_EQ(psName(), u"");
    for (int s = 2; s < 4; ++s) decode(group0A(s, chars2('Z', 'W')));
    decode(group0A(0, chars2('X', 'Y')));  // ends a cycle that began before the retune
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int s = 1; s < 4; ++s) decode(group0A(s, chars2('Z', 'W')));
        decode(group0A(0, chars2('X', 'Y')));
    }
    ASSERT_THAT(callbackCodes(), ElementsAre(RdsCbPsName));  // the second whole cycle
    EXPECT_EQ(callbackRecords()[0].seen.ps, u"XYZWZWZW");
}

TEST_F(DecoderTest, SegmentBeforeSegmentZeroStaysHiddenBehindTheTerminator) {
    decode(group0A(2, chars2('E', 'F')));
    EXPECT_EQ(psName(), u"");
    decode(group0A(0, chars2('A', 'B')));
    decode(group0A(1, chars2('C', 'D')));
    EXPECT_EQ(psName(), u"ABCD");  // segment 1 ends the name again
}

// --- radiotext ----------------------------------------------------------------------------

constexpr char kText[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!?";
static_assert(sizeof(kText) == 65);

TEST_F(DecoderTest, AbFlagChangeClearsAtOnceAndTheTextReadsEmptyUntilSegmentZero) {
    RdsRegisterCallback(recordingCallback);
    decode(textSegment(kText, 0, 0));
    decode(textSegment(kText, 1, 0));
    EXPECT_EQ(radioText(), u"01234567");
    EXPECT_THAT(callbackRecords(), IsEmpty());

    decode(textSegment(kText, 5, 1));  // the flag changes on segment 5
    ASSERT_THAT(callbackCodes(), ElementsAre(RdsCbRadioText));
    EXPECT_EQ(callbackRecords()[0].seen.text, u"01234567");
    EXPECT_EQ(radioText(), u"");
    decode(textSegment(kText, 6, 1));
    EXPECT_EQ(radioText(), u"");

    decode(textSegment(kText, 0, 1));
    EXPECT_EQ(radioText(), u"0123");
    EXPECT_THAT(callbackCodes(), ElementsAre(RdsCbRadioText));
}

TEST_F(DecoderTest, WithoutFlagChangeEverySecondSegmentZeroClearsTheText) {
    RdsRegisterCallback(recordingCallback);
    std::vector<int> clearedAt;
    std::vector<std::u16string> announced;
    for (int zero = 1; zero <= 6; ++zero) {
        callbackRecords().clear();
        decode(textSegment(kText, 0, 0));
        if (!callbackRecords().empty()) {
            clearedAt.push_back(zero);
            announced.push_back(callbackRecords()[0].seen.text);
        }
        EXPECT_EQ(radioText(), u"0123");  // the clearing group starts the new text
        decode(textSegment(kText, 1, 0));
    }
    EXPECT_THAT(clearedAt, ElementsAre(2, 4, 6));
    EXPECT_THAT(announced, ElementsAre(u"01234567", u"01234567", u"01234567"));
}

TEST_F(DecoderTest, FrequencyChangeRestartsTheTextCount) {
    RdsRegisterCallback(recordingCallback);
    decode(textSegment(kText, 0, 0));
    decode(textSegment(kText, 1, 0));
    tavrin::onFrequencyChange(100000, 0);
    callbackRecords().clear();
    decode(textSegment(kText, 0, 0));  // the first segment 0 again: no clearing
    EXPECT_THAT(callbackRecords(), IsEmpty());
    decode(textSegment(kText, 1, 0));
    decode(textSegment(kText, 0, 0));
    ASSERT_THAT(callbackCodes(), ElementsAre(RdsCbRadioText));
    EXPECT_EQ(callbackRecords()[0].seen.text, u"01234567");
}

TEST_F(DecoderTest, FirstFlagOneAfterLoadClearsNothingAndAnnouncesNothing) {
    RdsRegisterCallback(recordingCallback);
    decode(textSegment(kText, 3, 1));
    EXPECT_THAT(callbackRecords(), IsEmpty());
    EXPECT_EQ(radioText(), u"");
    // Nothing arrived on the new frequency either: its first flag is taken as it comes.
    tavrin::onFrequencyChange(100000, 0);
    callbackRecords().clear();
    decode(textSegment(kText, 0, 0));
    decode(textSegment(kText, 1, 0));
    EXPECT_EQ(radioText(), u"01234567");
    decode(textSegment(kText, 0, 1));  // a flag change with a text: that one is announced
    ASSERT_THAT(callbackCodes(), ElementsAre(RdsCbRadioText));
    EXPECT_EQ(callbackRecords()[0].seen.text, u"01234567");
}

TEST_F(DecoderTest, SixteenSegmentsFillSixtyFourCharactersAndNoMore) {
    for (int s = 0; s < 16; ++s) decode(textSegment(kText, s, 0));
    char16_t buffer[RDS_TEXT_UNITS + 1];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    RdsGetTxt(buffer);
    EXPECT_EQ(std::u16string(buffer, 64), std::u16string(kText, kText + 64));
    EXPECT_EQ(buffer[64], 0);
    EXPECT_EQ(buffer[65], u'#');  // the copy stops at the terminator
}

// Whole texts only: what code 3 announces over a run of 2A groups, and what is visible after.

struct TextStep {
    int segment;
    int abFlag;
    const char *text;  // the segment's characters are text[4 * segment ..]
    uint32_t errorFlags = 0;
};

std::vector<TextStep> segments(const char *text, int abFlag, std::initializer_list<int> order) {
    std::vector<TextStep> steps;
    for (int s : order) steps.push_back({s, abFlag, text});
    return steps;
}

std::vector<TextStep> operator+(std::vector<TextStep> a, const std::vector<TextStep> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr char kEnded[] = "Hits and News\r  ";               // four segments, the end mark in 3
constexpr char kSixSegments[] = "Robbie Williams - Feel  ";  // six segments, no end mark
constexpr char kNext[] = "Next";

struct TextCase {
    const char *name;
    std::vector<TextStep> steps;
    std::vector<std::u16string> announced;
    std::u16string visible;  // RdsGetTxt at the end
};

std::u16string u16(const char *text) {
    return std::u16string(text, text + std::strlen(text));
}

// Without an A/B change the text is cleared at the second segment 0 after load or a station
// start, then at every second one after each clearing: the clearing group's cycle and the
// next make up one text.
const TextCase kTextCases[] = {
    {"a repeated segment 0 begins no cycle",
     segments(kEnded, 0, {0, 0, 1, 2, 3, 0, 0, 1, 2, 3, 0, 0}),
     {u16(kEnded)},
     u"Hits"},
    {"the two cycles complete each other",
     segments(kEnded, 0, {0, 1, 3, 0, 1, 3, 0, 2, 3, 0}),
     {u16(kEnded)},
     u"Hits"},
    {"a gap in both cycles clears silently",
     segments(kEnded, 0, {0, 1, 2, 3, 0, 1, 3, 0, 1, 3, 0}),
     {u16(kEnded)},
     u"Hits"},
    {"an errored character block leaves a gap",
     segments(kEnded, 0, {0, 1}) + std::vector<TextStep>{{2, 0, kEnded, RDS_BLOCK_C_ERRORED}} +
         segments(kEnded, 0, {3, 0, 1}) +
         std::vector<TextStep>{{2, 0, kEnded, RDS_BLOCK_D_ERRORED}} +
         segments(kEnded, 0, {3, 0, 1}) +
         std::vector<TextStep>{{2, 0, kEnded, RDS_BLOCK_C_ERRORED | RDS_BLOCK_D_ERRORED}} +
         segments(kEnded, 0, {3, 0}),
     {},
     u"Hits"},
    {"without an end mark the highest segment used ends the text",
     segments(kSixSegments, 0, {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 0}),
     {u16(kSixSegments), u16(kSixSegments)},
     u"Robb"},
    {"the highest segment used stays known until the A/B change",
     segments(kSixSegments, 0, {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0}),
     {u16(kSixSegments)},
     u"Robb"},
    {"an end mark ends the text before the highest segment used",
     segments(kSixSegments, 0, {0, 1, 2, 3, 4, 5}) +
         segments(kEnded, 0, {0, 1, 2, 3, 0, 1, 2, 3, 0}),
     {u16(kSixSegments), u16(kEnded)},
     u"Hits"},
    {"an A/B change announces the whole old text",
     segments(kEnded, 0, {0, 1, 2, 3}) + segments(kNext, 1, {0}),
     {u16(kEnded)},
     u"Next"},
    {"an A/B change clears an incomplete text silently",
     segments(kSixSegments, 0, {0, 1, 3, 4, 5}) + segments(kNext, 1, {0}),
     {},
     u"Next"},
    {"the first flag after load is taken as it comes",
     segments(kEnded, 1, {3, 0, 1, 2, 3, 0}),
     {u16(kEnded)},
     u"Hits"},
    {"sixty-four characters without an end mark",
     segments(kText, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 0}),
     {u16(kText)},
     u"0123"},
};

TEST_F(DecoderTest, RadiotextIsAnnouncedOnlyWholeAndTheCallbackReadsItWhole) {
    for (const TextCase &c : kTextCases) {
        SCOPED_TRACE(c.name);
        tavrin::clearState();
        callbackRecords().clear();
        RdsRegisterCallback(recordingCallback);
        for (const TextStep &step : c.steps)
            decode(textSegment(step.text, step.segment, step.abFlag), step.errorFlags);
        std::vector<std::u16string> announced;
        for (const CallbackRecord &r : callbackRecords()) {
            EXPECT_EQ(r.code, RdsCbRadioText);
            announced.push_back(r.seen.text);
        }
        EXPECT_EQ(announced, c.announced);
        EXPECT_EQ(radioText(), c.visible);
    }
}

// --- bytes as they come -------------------------------------------------------------------

TEST_F(DecoderTest, ZeroByteCutsTheVisibleStrings) {
    decode(group0A(0, chars2('P', 'Q')));
    decode(group0A(1, chars2('R', 0x00)));
    EXPECT_EQ(psName(), u"PQR");
    decode(group2A(0, 0, chars2('a', 'b'), chars2(0x00, 'd')));
    EXPECT_EQ(radioText(), u"ab");
}

TEST_F(DecoderTest, HighBytesAndControlBytesArriveWidenedUnchanged) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        decode(group0A(0, chars2(static_cast<char16_t>(byte), 0x0D)));
        const std::u16string ps = psName();
        ASSERT_EQ(ps.size(), 2u);
        EXPECT_EQ(ps[0], static_cast<char16_t>(byte));
        EXPECT_EQ(ps[1], u'\r');

        decode(group2A(0, 0, chars2(0x0D, static_cast<char16_t>(byte)),
                       chars2(static_cast<char16_t>(0x17F - byte), 0x01)));
        const std::u16string text = radioText();
        ASSERT_EQ(text.size(), 4u);
        EXPECT_EQ(text, (std::u16string{u'\r', static_cast<char16_t>(byte),
                                        static_cast<char16_t>(0x17F - byte), 0x01}));
    }
}

// --- programme identification and flags ---------------------------------------------------

struct BasicCase {
    const char *name;
    uint16_t pi;
    BasicFlags flags;
    ProgrammeInfo expected;  // country, area, reference, traffic flags, PTY, M/S
};

const BasicCase kBasicCases[] = {
    {"BR-KLASSIK", 0xD314, {.tp = 0, .pty = 14, .ta = 0, .ms = 1}, {13, 3, 0x14, 0, 14, 1}},
    {"TP and TA", 0x232D, {.tp = 1, .pty = 10, .ta = 1, .ms = 0}, {2, 3, 0x2D, 3, 10, 0}},
    {"TP only", 0x2205, {.tp = 1, .pty = 1, .ta = 0}, {2, 2, 0x05, 2, 1, 0}},
    {"TA only", 0x210E, {.tp = 0, .pty = 0, .ta = 1}, {2, 1, 0x0E, 1, 0, 0}},
    {"all ones", 0xFFFF, {.tp = 1, .pty = 31, .ta = 1, .ms = 1}, {15, 15, 0xFF, 3, 31, 1}},
    {"all zeros", 0x0000, {}, {0, 0, 0, 0, 0, 0}},
};

TEST_F(DecoderTest, BasicTuningGroupsStoreProgrammeIdentificationAndFlags) {
    for (const BasicCase &c : kBasicCases) {
        SCOPED_TRACE(c.name);
        for (int segment = 0; segment < 4; ++segment) {
            decode(group0A(segment, chars2('x', 'y'), c.flags, c.pi));
            EXPECT_EQ(programmeInfo(), c.expected);  // every 0A group overwrites them
        }
    }
}

TEST_F(DecoderTest, ProgrammeTypeOfOtherGroupsIsNotStored) {
    decode(group0A(0, chars2('x', 'y'), {.pty = 5}));
    constexpr uint16_t kPty20 = 20 << 5;
    decode(anyGroup(2, 0, kPty20, 0x4142, 0x4344));
    decode(anyGroup(8, 0, kPty20, 0, 0));
    decode(anyGroup(0, 1, kPty20, 0, 0));
    EXPECT_EQ(programmeInfo().programType, 5);
}

struct DiCase {
    const char *name;
    int bits[4];                      // d sent on segments 0, 1, 2, 3
    std::array<int32_t, 4> expected;  // d0, d1, d2, d3 after the next segment 0
};

const DiCase kDiCases[] = {
    {"segment 3 carries d0", {0, 0, 0, 1}, {1, 0, 0, 0}},
    {"segment 2 carries d1", {0, 0, 1, 0}, {0, 1, 0, 0}},
    {"segment 1 carries d2", {0, 1, 0, 0}, {0, 0, 1, 0}},
    {"segment 0 carries d3", {1, 0, 0, 0}, {0, 0, 0, 1}},
    {"stereo and compressed", {0, 0, 1, 1}, {1, 1, 0, 0}},
    {"all", {1, 1, 1, 1}, {1, 1, 1, 1}},
};

TEST_F(DecoderTest, DecoderInformationIsPublishedAtTheNextSegmentZero) {
    for (const DiCase &c : kDiCases) {
        SCOPED_TRACE(c.name);
        tavrin::clearState();
        for (int segment = 0; segment < 4; ++segment) {
            decode(group0A(segment, chars2('x', 'y'), {.di = c.bits[segment]}));
            EXPECT_EQ(decoderInfo(), (std::array<int32_t, 4>{0, 0, 0, 0}));
        }
        decode(group0A(0, chars2('x', 'y')));
        EXPECT_EQ(decoderInfo(), c.expected);
        // A cycle with no flag at all clears them again at its end.
        for (int segment = 1; segment < 4; ++segment) decode(group0A(segment, 0));
        EXPECT_EQ(decoderInfo(), c.expected);
        decode(group0A(0, 0));
        EXPECT_EQ(decoderInfo(), (std::array<int32_t, 4>{0, 0, 0, 0}));
    }
}

TEST_F(DecoderTest, MissingSegmentLeavesItsFlagClear) {
    decode(group0A(0, 0, {.di = 1}));
    decode(group0A(3, 0, {.di = 1}));  // segments 1 and 2 lost
    decode(group0A(0, 0));
    EXPECT_EQ(decoderInfo(), (std::array<int32_t, 4>{1, 0, 0, 1}));
}

// --- errored blocks -------------------------------------------------------------------------

constexpr uint32_t kA = RDS_BLOCK_A_ERRORED, kB = RDS_BLOCK_B_ERRORED, kC = RDS_BLOCK_C_ERRORED;
constexpr uint16_t kOtherPi = 0x5218;
constexpr int32_t kMjd = 45218;  // 6 September 1982

struct ErroredCase {
    const char *name;
    Group group;
    uint32_t errorFlags;
    void (*expect)(Snapshot &);  // what the group changes in the state it is decoded into
    bool announcesClock = false;
};

// Each errored block keeps out exactly what it carries; the rest of the group is decoded.
const ErroredCase kErroredCases[] = {
    {"0A clean", group0A(1, chars2('x', 'y'), {.tp = 1, .pty = 7}, kOtherPi), 0,
     [](Snapshot &e) {
         e.ps = u"ABxy";
         e.pi = {5, 2, 0x18, 2, 7, 0};
     }},
    {"0A, A errored: no PI", group0A(1, chars2('x', 'y'), {.tp = 1, .pty = 7}, kOtherPi), kA,
     [](Snapshot &e) {
         e.ps = u"ABxy";
         e.pi = {13, 3, 0x14, 2, 7, 0};
     }},
    {"0A, B errored: nothing", group0A(1, chars2('x', 'y'), {.tp = 1, .pty = 7}, kOtherPi), kB,
     [](Snapshot &) {}},
    {"0A, C errored: unused", group0A(1, chars2('x', 'y'), {.tp = 1, .pty = 7}, kOtherPi), kC,
     [](Snapshot &e) {
         e.ps = u"ABxy";
         e.pi = {5, 2, 0x18, 2, 7, 0};
     }},
    {"0A, D errored: no characters", group0A(1, chars2('x', 'y'), {.tp = 1, .pty = 7}, kOtherPi),
     kD, [](Snapshot &e) { e.pi = {5, 2, 0x18, 2, 7, 0}; }},
    {"2A, A errored: unused", textSegment("Textmore", 1, 0), kA,
     [](Snapshot &e) { e.text = u"0123more"; }},
    {"2A, B errored: nothing", textSegment("Textmore", 1, 0), kB, [](Snapshot &) {}},
    {"2A, C errored: no characters", textSegment("Textmore", 1, 0), kC, [](Snapshot &) {}},
    {"2A, D errored: no characters", textSegment("Textmore", 1, 0), kD, [](Snapshot &) {}},
    {"4A clean", group4A(kMjd, 12, 30, 4), 0,
     [](Snapshot &e) {
         e.seen[2] = 1;
         e.date = {4, 14, 30, 1982, 9, 6, 1, 36, 1982};
     },
     true},
    {"4A, A errored: unused", group4A(kMjd, 12, 30, 4), kA,
     [](Snapshot &e) {
         e.seen[2] = 1;
         e.date = {4, 14, 30, 1982, 9, 6, 1, 36, 1982};
     },
     true},
    {"4A, B errored: not even seen", group4A(kMjd, 12, 30, 4), kB, [](Snapshot &) {}},
    {"4A, C errored: no time, so not seen", group4A(kMjd, 12, 30, 4), kC, [](Snapshot &) {}},
    {"4A, D errored: no time, so not seen", group4A(kMjd, 12, 30, 4), kD, [](Snapshot &) {}},
    {"8A, C and D errored: seen", anyGroup(8, 0, 0, 0, 0), kC | kD,
     [](Snapshot &e) { e.seen[0] = 1; }},
    {"8A, B errored: not seen", anyGroup(8, 0, 0, 0, 0), kB, [](Snapshot &) {}},
    {"14A, A errored: seen", anyGroup(14, 0, 0, 0, 0), kA, [](Snapshot &e) { e.seen[1] = 1; }},
    {"14A, B errored: not seen", anyGroup(14, 0, 0, 0, 0), kB, [](Snapshot &) {}},
};

TEST_F(DecoderTest, NothingIsTakenFromAnErroredBlock) {
    for (const ErroredCase &c : kErroredCases) {
        SCOPED_TRACE(c.name);
        tavrin::clearState();
        callbackRecords().clear();
        decode(group0A(0, chars2('A', 'B'), {.pty = 14, .ms = 0}));  // PI D314
        decode(textSegment(kText, 0, 0));
        Snapshot expected = snapshot();
        c.expect(expected);
        RdsRegisterCallback(recordingCallback);
        lines.clear();

        decode(c.group, c.errorFlags);
        EXPECT_EQ(snapshot(), expected);
        EXPECT_EQ(callbackCodes(),
                  c.announcesClock ? std::vector<int32_t>{RdsCbClockTime} : std::vector<int32_t>{});
        ASSERT_FALSE(lines.empty());  // the group's line, from block B as it came
        EXPECT_EQ(lines[0], groupTypeLine(tavrin::bitField(c.group[1], 12, 4),
                                          tavrin::bitField(c.group[1], 11, 1)));
    }
}

// --- other group types ----------------------------------------------------------------------

TEST_F(DecoderTest, SeenGroupTypesAreFlaggedAndClearedByAFrequencyChange) {
    decode(anyGroup(8, 0, 0x123, 0x4567, 0x89AB));
    EXPECT_EQ(groupInfo(), (std::array<int32_t, 3>{1, 0, 0}));
    decode(anyGroup(14, 0, 0x1F, 0xFFFF, 0));
    EXPECT_EQ(groupInfo(), (std::array<int32_t, 3>{1, 1, 0}));
    decode(group4A(45218, 14, 30, 0));
    EXPECT_EQ(groupInfo(), (std::array<int32_t, 3>{1, 1, 1}));
    tavrin::onFrequencyChange(87600, 0);
    EXPECT_EQ(groupInfo(), (std::array<int32_t, 3>{0, 0, 0}));
}

TEST_F(DecoderTest, VersionBAndUndecodedTypesOnlyWriteTheirLine) {
    RdsRegisterCallback(recordingCallback);
    // A state with something in every field (a station tuned to, whose first group starts it).
    tavrin::onFrequencyChange(99900, 1);
    decode(group0A(0, chars2('A', 'B'), {.tp = 1, .pty = 9, .ta = 1, .ms = 1, .di = 1}));
    decode(group0A(0, chars2('C', 'D'), {.tp = 1, .pty = 9, .ta = 1, .ms = 1}));
    decode(textSegment(kText, 0, 0));
    decode(group4A(45218, 14, 30, 2));
    decode(anyGroup(8, 0, 0, 0, 0));
    decode(anyGroup(14, 0, 0, 0, 0));
    const Snapshot before = snapshot();
    callbackRecords().clear();

    for (int code = 0; code < 32; ++code) {
        const int type = code / 2, version = code % 2;
        if (version == 0 && (type == 0 || type == 2 || type == 4 || type == 8 || type == 14))
            continue;
        SCOPED_TRACE(testing::Message() << "group " << type << (version ? 'B' : 'A'));
        lines.clear();
        // Block contents that would change every field if they were decoded as 0A/2A/4A.
        decode(anyGroup(type, version, 0x7FF, 0xFFFF, 0xFFFF));
        decode(anyGroup(type, version, 0x000, 0x0000, 0x0000));
        EXPECT_EQ(snapshot(), before);
        const std::u16string line = groupTypeLine(type, version);
        EXPECT_THAT(lines, ElementsAre(line, line));
    }
    EXPECT_THAT(callbackRecords(), IsEmpty());
}

TEST_F(DecoderTest, DecodedTypesWriteTheirLineFirst) {
    struct LineCase {
        Group group;
        std::vector<std::u16string> expected;
    };
    const LineCase cases[] = {
        {group0A(1, chars2('a', 'b')), {u"GroupType=0A\r\n"}},
        {textSegment(kText, 2, 0), {u"GroupType=2A\r\n"}},
        {group4A(45218, 14, 30, 0),
         {u"GroupType=4A\r\n", u"Date: Mo 06.09.1982 14:30, Week 36/1982\r\n"}},
        {anyGroup(8, 0, 0, 0, 0), {u"GroupType=8A\r\n"}},
        {anyGroup(14, 0, 0, 0, 0), {u"GroupType=14A\r\n"}},
        {anyGroup(15, 1, 0, 0, 0), {u"GroupType=15B\r\n"}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(platform::toUtf8(c.expected[0].c_str()));
        lines.clear();
        decode(c.group);
        EXPECT_EQ(lines, c.expected);
    }
}

TEST_F(DecoderTest, NothingIsFormattedWhileNoDebuggerIsAttached) {
    platform::hooks::setDebugSink(nullptr);
    EXPECT_FALSE(platform::debuggerAttached());
    decode(group0A(0, chars2('a', 'b')));
    decode(group4A(45218, 14, 30, 0));
    EXPECT_THAT(lines, IsEmpty());
    EXPECT_EQ(psName(), u"ab");  // decoding goes on all the same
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
    for (int cycle = 0; cycle < 3; ++cycle)
        for (int s = 0; s < 4; ++s) decode(group0A(s, chars2('A' + 2 * s, 'B' + 2 * s)));
    decode(group0A(0, chars2('G', 'H')));  // announced at the second whole cycle, then no more
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(callbackRecords().size(), 1u);
    EXPECT_EQ(callbackRecords()[0].seen.ps, u"ABCDEFGH");
    EXPECT_EQ(psName(), u"GH");
}

}  // namespace
}  // namespace rdstest
