// The full view group by group, through its exports: what each group type leaves readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "full_view_fixture.hpp"

namespace rdstest {
namespace {

// One group as the tests send it. A brace list holding just the Group leaves errorFlags at 0, so a
// table row names flags only where a block is to count as errored.
struct Fed {
    Group group;
    uint32_t errorFlags = 0;
};

// The groups go in strictly in list order, because what the decoder shows depends on what came
// before: a repeat confirms, a gap leaves spaces, and a new flag starts over.
void feedAll(const std::vector<Fed> &groups) {
    for (const Fed &f : groups) feed(f.group, f.errorFlags);
}

// Segment s carries characters 2s and 2s + 1, so for "ABCDEFGH" segment 2 is "EF". The name must
// have eight characters and s must stay within 0 to 3. The order may repeat or skip segments,
// which is how the cases model repetition and loss.
std::vector<Fed> nameSegments(const char *name, std::vector<int> order) {
    std::vector<Fed> groups;
    for (int s : order) groups.push_back({group0A(s, chars2(name[2 * s], name[2 * s + 1]))});
    return groups;
}

// Joins two receptions into one, so a case can read as "this name, then that one". The left list
// is taken by value and extended, which leaves both operands of the caller as they were.
std::vector<Fed> operator+(std::vector<Fed> a, const std::vector<Fed> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using FullViewStartTest = FullViewTest;

// Most out-structs and buffers start with a value that differs from the expected one (99, 'x', 1,
// or 0 where -1 is expected), so a getter that returns 0 without writing its result fails here.
TEST_F(FullViewStartTest, EveryGetterReadsNothingYet) {
    // Two reads with no group between them must agree. Only equality is checked, so the test does
    // not depend on where the counter starts.
    EXPECT_EQ(RdsExGetChangeCount(), RdsExGetChangeCount());
    const RdsExStation s = exStation();
    EXPECT_EQ(s.pi, -1);
    EXPECT_EQ(s.programType, -1);
    EXPECT_EQ(s.tp, -1);
    EXPECT_EQ(s.ta, -1);
    EXPECT_EQ(s.musicSpeech, -1);
    EXPECT_EQ(s.decoderInfo, -1);
    EXPECT_EQ(s.groups, 0u);
    // The five text exports share one signature, so a single loop holds them all to the same empty
    // state: no text, no version, and an A/B flag of -1, since 0 would be a real flag value.
    for (TextGetter getter : {RdsExGetProgramServiceName, RdsExGetCompleteProgramServiceName,
                              RdsExGetRadioText, RdsExGetCompleteRadioText, RdsExGetPtyn}) {
        RdsExTextInfo info{};
        EXPECT_EQ(exText(getter, &info), u"");
        EXPECT_EQ(info.abFlag, -1);
        EXPECT_EQ(info.version, RDSEX_TEXT_NONE);
        EXPECT_EQ(info.length, 0);
        EXPECT_EQ(info.complete, 0);
    }
    const RdsExAfList af = exAfList();
    EXPECT_EQ(af.method, RDSEX_AF_METHOD_NONE);
    EXPECT_EQ(af.count, 0);
    RdsExCountry country{};
    ASSERT_EQ(RdsExGetCountry(&country), 0);
    EXPECT_EQ(country.ecc, -1);
    EXPECT_EQ(country.piCountry, -1);
    EXPECT_STREQ(country.iso, "");
    RdsExLanguage language{};
    ASSERT_EQ(RdsExGetLanguage(&language), 0);
    EXPECT_EQ(language.code, -1);
    // The leading 'x' makes the empty string below proof that the terminator was written.
    char letters[RDSEX_CALL_LETTERS_SIZE] = {'x'};
    ASSERT_EQ(RdsExGetCallLetters(letters, sizeof letters), 0);
    EXPECT_STREQ(letters, "");
    RdsExBlockErrorRate rate{-1, -1};
    ASSERT_EQ(RdsExGetBlockErrorRate(&rate), 0);
    EXPECT_EQ(rate.erroredBlocks, 0);
    EXPECT_EQ(rate.countedBlocks, 0);
    RdsExClockTime clock{1, 1, 1};
    ASSERT_EQ(RdsExGetClockTime(&clock), 0);
    EXPECT_EQ(clock.valid, 0);
    uint32_t count = 99;
    // A null array with room for 0 entries is a legal way to ask for the number held. Null with
    // room for 1 is misuse and fails in the next test.
    EXPECT_EQ(RdsExGetOtherNetworks(nullptr, 0, &count), 0);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(RdsExGetOpenDataApplications(nullptr, 0, &count), 0);
    EXPECT_EQ(count, 0u);
    RdsExRtPlus rtPlus{};
    ASSERT_EQ(RdsExGetRtPlus(&rtPlus), 0);
    EXPECT_EQ(rtPlus.announced, 0);
    // Here -1 means that no running state has been received yet, as distinct from 0, a state in
    // which nothing runs.
    EXPECT_EQ(rtPlus.running, -1);
    EXPECT_EQ(rtPlus.itemCount, 0);
}

// Each call breaks one precondition: a null pointer, a buffer one unit too small, or a value just
// outside its range. The two buffers are shared by all the calls, so one check at the end shows
// whether any of them wrote.
TEST_F(FullViewStartTest, MisusedArgumentsFailAndWriteNothing) {
    RdsChar text[RDSEX_TEXT_UNITS];
    char ascii[RDSEX_COUNTRY_NAME_SIZE];
    struct Case {
        const char *call;
        int32_t result;
    };
    // The fill has to come before the table, because the calls run while the table is being
    // initialised. Filling later would wipe out the traces of a wrong write.
    std::memset(text, 0x55, sizeof text);
    std::memset(ascii, 0x55, sizeof ascii);
    // Sizes are given as the required minimum less one. "PTY 16 into 16" fails for the same
    // reason: a 16-character name needs 17 units with its terminator.
    const Case cases[] = {
        {"station NULL", RdsExGetStation(nullptr)},
        {"country NULL", RdsExGetCountry(nullptr)},
        {"language NULL", RdsExGetLanguage(nullptr)},
        {"call letters NULL", RdsExGetCallLetters(nullptr, RDSEX_CALL_LETTERS_SIZE)},
        {"call letters short", RdsExGetCallLetters(ascii, RDSEX_CALL_LETTERS_SIZE - 1)},
        {"call letters for -1", RdsExCallLettersForPi(-1, ascii, RDSEX_CALL_LETTERS_SIZE)},
        {"call letters for 0x10000",
         RdsExCallLettersForPi(0x10000, ascii, RDSEX_CALL_LETTERS_SIZE)},
        {"PTY 32", RdsExGetProgramTypeName(32, RDSEX_PTY_TABLE_RDS, 8, text, RDSEX_PTY_NAME_UNITS)},
        {"PTY -1", RdsExGetProgramTypeName(-1, RDSEX_PTY_TABLE_RDS, 8, text, RDSEX_PTY_NAME_UNITS)},
        {"PTY table 2", RdsExGetProgramTypeName(1, 2, 8, text, RDSEX_PTY_NAME_UNITS)},
        {"PTY length 12",
         RdsExGetProgramTypeName(1, RDSEX_PTY_TABLE_RDS, 12, text, RDSEX_PTY_NAME_UNITS)},
        {"PTY 16 into 16", RdsExGetProgramTypeName(1, RDSEX_PTY_TABLE_RDS, 16, text, 16)},
        {"PTY NULL", RdsExGetProgramTypeName(1, RDSEX_PTY_TABLE_RDS, 8, nullptr, 9)},
        {"PS short", RdsExGetProgramServiceName(text, RDSEX_PS_UNITS - 1, nullptr)},
        {"PS NULL", RdsExGetProgramServiceName(nullptr, RDSEX_PS_UNITS, nullptr)},
        {"complete PS short",
         RdsExGetCompleteProgramServiceName(text, RDSEX_PS_UNITS - 1, nullptr)},
        {"RT short", RdsExGetRadioText(text, RDSEX_TEXT_UNITS - 1, nullptr)},
        {"RT NULL", RdsExGetRadioText(nullptr, RDSEX_TEXT_UNITS, nullptr)},
        {"complete RT short", RdsExGetCompleteRadioText(text, RDSEX_TEXT_UNITS - 1, nullptr)},
        {"PTYN short", RdsExGetPtyn(text, RDSEX_PTYN_UNITS - 1, nullptr)},
        {"AF NULL", RdsExGetAlternativeFrequencies(nullptr)},
        {"EON NULL with room", RdsExGetOtherNetworks(nullptr, 1, nullptr)},
        {"ODA NULL with room", RdsExGetOpenDataApplications(nullptr, 1, nullptr)},
        {"RT+ NULL", RdsExGetRtPlus(nullptr)},
        {"RT+ item 0", RdsExGetRtPlusItem(0, text, RDSEX_TEXT_UNITS)},
        {"RT+ item 64", RdsExGetRtPlusItem(64, text, RDSEX_TEXT_UNITS)},
        {"RT+ item short", RdsExGetRtPlusItem(1, text, RDSEX_TEXT_UNITS - 1)},
        {"RT+ type name 64", RdsExGetRtPlusContentTypeName(64, ascii, sizeof ascii)},
        {"RT+ type name short",
         RdsExGetRtPlusContentTypeName(1, ascii, RDSEX_RTPLUS_TYPE_NAME_SIZE - 1)},
        {"BLER NULL", RdsExGetBlockErrorRate(nullptr)},
        {"clock NULL", RdsExGetClockTime(nullptr)},
    };
    for (const Case &c : cases) EXPECT_EQ(c.result, -1) << c.call;
    // Two fill bytes of 0x55 make one untouched text unit of 0x5555.
    for (uint16_t unit : text) EXPECT_EQ(unit, 0x5555);
    for (char c : ascii) EXPECT_EQ(c, 0x55);
}

// Groups 0A and 0B: the segments confirmed so far, and the confirmed name (every segment
// received, two of them the same twice for a station's first name, all four for a later one).
struct NameCase {
    const char *what;
    std::vector<Fed> groups;
    // In current, a segment not yet confirmed stands as two spaces, so "  CDEF  " means that
    // segments 1 and 2 are confirmed. The complete name is either empty or whole.
    std::u16string current, complete;
    // Derived from current unless a case sets it: "ABCDEFGH" gives true, "ABCD    " gives false. A
    // name with real spaces, such as "SR P2   ", looks unfinished to this rule and must pass true
    // itself. It has to stay below current, since members are initialised in the order they are
    // declared.
    bool allReceived = !current.empty() && current.find(u' ') == current.npos;
};

class ProgramNameTest : public FullViewTest, public ::testing::WithParamInterface<NameCase> {};

// Both views are read after the last group only. They differ on purpose: after segments 0, 1, 2,
// 3, 0, 1 the current name is "ABCD    " while the complete one is already "ABCDEFGH", because the
// segments received once lie between the two receptions of the repeated ones.
TEST_P(ProgramNameTest, CurrentAndCompleteName) {
    const NameCase &c = GetParam();
    feedAll(c.groups);
    RdsExTextInfo info{};
    EXPECT_EQ(exText(RdsExGetProgramServiceName, &info), c.current);
    // For the current name this flag means that all four segments are confirmed, whatever the
    // complete name holds.
    EXPECT_EQ(info.complete, c.allReceived ? 1 : 0);
    RdsExTextInfo completeInfo{};
    EXPECT_EQ(exText(RdsExGetCompleteProgramServiceName, &completeInfo), c.complete);
    // A complete name is never shown in part, so its flag and its length follow from whether it is
    // empty.
    EXPECT_EQ(completeInfo.complete, c.complete.empty() ? 0 : 1);
    EXPECT_EQ(completeInfo.length, static_cast<int32_t>(c.complete.size()));
}

// Order decides the two "waits" cases. In 3, 0, 1, 2, 0, 1 all segments arrive and two repeat, yet
// segment 3 came before the first 0, so nothing is complete. In the corrupted case only segment 2
// differs, "XK" for "OK", and as it comes once it never shows. The generated names use the index
// because gtest allows no spaces in a test name.
INSTANTIATE_TEST_SUITE_P(
    Groups0, ProgramNameTest,
    ::testing::Values(
        NameCase{"one cycle confirms nothing", nameSegments("ABCDEFGH", {0, 1, 2, 3}), u"", u""},
        NameCase{"two segments repeated", nameSegments("ABCDEFGH", {0, 1, 2, 3, 0, 1}), u"ABCD    ",
                 u"ABCDEFGH"},
        NameCase{"any order", nameSegments("ABCDEFGH", {0, 2, 3, 1, 0, 2}), u"AB  EF  ",
                 u"ABCDEFGH"},
        NameCase{"a segment received once after the repeated ones waits",
                 nameSegments("ABCDEFGH", {1, 2, 3, 1, 2, 0}), u"  CDEF  ", u""},
        NameCase{"a segment received once before the repeated ones waits",
                 nameSegments("ABCDEFGH", {3, 0, 1, 2, 0, 1}), u"ABCD    ", u""},
        NameCase{"two cycles", nameSegments("ABCDEFGH", {2, 3, 0, 1, 2, 3, 0, 1}), u"ABCDEFGH",
                 u"ABCDEFGH"},
        NameCase{"one segment repeated", nameSegments("ABCDEFGH", {1, 1}), u"  CD    ", u""},
        NameCase{"errored block D",
                 {{group0A(0, chars2('A', 'B'))},
                  {group0A(1, chars2('C', 'D'))},
                  {group0A(2, chars2('E', 'F')), RDS_BLOCK_D_ERRORED},
                  {group0A(3, chars2('G', 'H'))},
                  {group0A(0, chars2('A', 'B'))},
                  {group0A(1, chars2('C', 'D'))}},
                 u"ABCD    ",
                 u""},
        NameCase{
            "errored block B", {{group0A(0, chars2('A', 'B')), RDS_BLOCK_B_ERRORED}}, u"", u""},
        NameCase{"a new name once all its segments repeated",
                 nameSegments("ABCDEFGH", {0, 1, 2, 3, 0, 1, 2, 3}) +
                     nameSegments("12345678", {0, 1, 2, 3, 0, 1, 2, 3}),
                 u"12345678", u"12345678"},
        NameCase{"a new name not yet confirmed",
                 nameSegments("ABCDEFGH", {0, 1, 2, 3, 0, 1, 2, 3}) +
                     nameSegments("12345678", {0, 1, 2, 3, 0, 1}),
                 u"1234EFGH", u"ABCDEFGH"},
        NameCase{"a one-off corrupted segment",
                 nameSegments("RADIOKAT", {0, 1, 2, 3, 0, 1, 2, 3}) +
                     nameSegments("RADIXKAT", {0, 1, 2, 3}) +
                     nameSegments("RADIOKAT", {0, 1, 2, 3}),
                 u"RADIOKAT", u"RADIOKAT"},
        NameCase{"0B",
                 {{group0B(0, chars2('S', 'R'))},
                  {group0B(1, chars2(' ', 'P'))},
                  {group0B(2, chars2('2', ' '))},
                  {group0B(3, chars2(' ', ' '))},
                  {group0B(0, chars2('S', 'R'))},
                  {group0B(1, chars2(' ', 'P'))},
                  {group0B(2, chars2('2', ' '))},
                  {group0B(3, chars2(' ', ' '))}},
                 u"SR P2   ",
                 u"SR P2   ",
                 true}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

// Groups 2A and 2B: the text being received and the last complete one.
struct TextCase {
    const char *what;
    std::vector<Fed> groups;
    // The text at the positions received so far, with spaces for the gaps and without the 0x0D
    // that ends it.
    std::u16string current;
    // Says whether the current text has reached its end, and is independent of the field below: a
    // text without an end mark stays at 0 here even when its repetition has already made it the
    // complete one.
    int currentComplete;
    std::u16string complete;
    int version;  // of the current text
};

// A 2A segment carries four characters, so for kHello the segments are "Hell", "o wo", "rld" with
// 0x0D, and four spaces. The string must be long enough for each segment in the order.
std::vector<Fed> textSegments(const char *text, std::vector<int> order, int abFlag = 0) {
    std::vector<Fed> groups;
    for (int s : order) groups.push_back({textSegment(text, s, abFlag)});
    return groups;
}

// A 2B segment carries two characters, so the same kHello needs segments 0 to 5 to reach its 0x0D,
// where 2A needs 0 to 2.
std::vector<Fed> textSegments2B(const char *text, std::vector<int> order, int abFlag = 0) {
    std::vector<Fed> groups;
    for (int s : order) groups.push_back({textSegment2B(text, s, abFlag)});
    return groups;
}

// Gives 0 to count - 1, a full cycle in sending order: range(16) covers 64 positions in 2A but 32
// in 2B.
std::vector<int> range(int count) {
    std::vector<int> r;
    for (int i = 0; i < count; ++i) r.push_back(i);
    return r;
}

// Eleven characters, then the end mark at position 11, padded to 16 so that every segment built
// from it is whole.
constexpr const char *kHello = "Hello world\r    ";
// Holds no end mark, so the text can be complete only because all 64 positions are filled.
constexpr const char *kFull64 = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF";
// Exactly 32 characters and no end mark: half the positions of 2A, where a single cycle can't show
// that the text is over, but all the positions of 2B, where it can.
constexpr const char *kThirtyTwo = "Thirty-two characters, no ending";

class RadioTextTest : public FullViewTest, public ::testing::WithParamInterface<TextCase> {};

// The current and the complete text are read after the last group. A new text replaces the current
// one at once, while the complete one stays until another is complete.
TEST_P(RadioTextTest, CurrentAndCompleteText) {
    const TextCase &c = GetParam();
    feedAll(c.groups);
    RdsExTextInfo info{};
    EXPECT_EQ(exText(RdsExGetRadioText, &info), c.current) << c.what;
    EXPECT_EQ(info.complete, c.currentComplete) << c.what;
    EXPECT_EQ(info.version, c.version) << c.what;
    // The length leaves out the end mark: "Hello world" with its 0x0D counts 11.
    EXPECT_EQ(info.length, static_cast<int32_t>(c.current.size()));
    RdsExTextInfo completeInfo{};
    EXPECT_EQ(exText(RdsExGetCompleteRadioText, &completeInfo), c.complete) << c.what;
    EXPECT_EQ(completeInfo.complete, c.complete.empty() ? 0 : 1) << c.what;
}

// In the errored block C case, segment 1 is "o wo": block C holds "o " and block D "wo". Only "wo"
// gets in, so positions 4 and 5 stay blank, and the gap keeps the text incomplete although its end
// mark arrived. "Two cycles alike" sends eight segments twice and then segment 0 once more, after
// which the text is held as complete while the current one still reads 0.
INSTANTIATE_TEST_SUITE_P(
    Groups2, RadioTextTest,
    ::testing::Values(
        TextCase{"ended by 0x0D", textSegments(kHello, {0, 1, 2}), u"Hello world", 1,
                 u"Hello world", RDSEX_TEXT_FROM_2A},
        TextCase{"a gap", textSegments(kHello, {0, 2}), u"Hell    rld", 0, u"", RDSEX_TEXT_FROM_2A},
        TextCase{"all 64 positions", textSegments(kFull64, range(16)),
                 u"0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF", 1,
                 u"0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF",
                 RDSEX_TEXT_FROM_2A},
        TextCase{"one cycle of a short text", textSegments(kThirtyTwo, range(8)),
                 u"Thirty-two characters, no ending", 0, u"", RDSEX_TEXT_FROM_2A},
        TextCase{"two cycles alike",
                 textSegments(kThirtyTwo, range(8)) + textSegments(kThirtyTwo, range(8)) +
                     textSegments(kThirtyTwo, {0}),
                 u"Thirty-two characters, no ending", 0, u"Thirty-two characters, no ending",
                 RDSEX_TEXT_FROM_2A},
        TextCase{"an A/B change starts a new text and keeps the complete one",
                 textSegments(kHello, {0, 1, 2}) + textSegments("Nice", {0}, 1), u"Nice", 0,
                 u"Hello world", RDSEX_TEXT_FROM_2A},
        TextCase{"errored block C",
                 {{textSegment(kHello, 0, 0)},
                  {textSegment(kHello, 1, 0), RDS_BLOCK_C_ERRORED},
                  {textSegment(kHello, 2, 0)}},
                 u"Hell  wo"
                 u"rld",
                 0,
                 u"",
                 RDSEX_TEXT_FROM_2A},
        TextCase{"2B: all 32 positions", textSegments2B(kThirtyTwo, range(16)),
                 u"Thirty-two characters, no ending", 1, u"Thirty-two characters, no ending",
                 RDSEX_TEXT_FROM_2B},
        TextCase{"2B: ended by 0x0D", textSegments2B(kHello, range(6)), u"Hello world", 1,
                 u"Hello world", RDSEX_TEXT_FROM_2B},
        TextCase{"2B after 2A starts a new text",
                 textSegments(kHello, {0, 1, 2}) + textSegments2B("Hi\r ", {0, 1}), u"Hi", 1, u"Hi",
                 RDSEX_TEXT_FROM_2B}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

// Group 10A: PTYN, two segments of four, each confirmed by its repetition; a new A/B flag
// starts a new name, and the old one shows until the new one is confirmed.
TEST_F(FullViewTest, PtynIsConfirmedByRepetitionAndItsFlagStartsANewName) {
    // The name, completeness and flag expected right after this group, so each row is a state and
    // not only an input.
    struct Step {
        Group group;
        std::u16string name;
        int complete, abFlag;
    };
    // After the third group segment 1 is confirmed but segment 0 is not, and a half name is not
    // shown, so the name stays empty until the fourth. The reported flag belongs to the name
    // shown: it stays 0 through three groups of flag 1 and turns to 1 together with "Jazz    ".
    const Step steps[] = {
        {ptynSegment("Football", 1, 0), u"", 0, -1},
        {ptynSegment("Football", 0, 0), u"", 0, -1},
        {ptynSegment("Football", 1, 0), u"", 0, -1},
        {ptynSegment("Football", 0, 0), u"Football", 1, 0},
        {ptynSegment("Fo\x91tball", 0, 0), u"Football", 1, 0},  // a one-off corrupted segment
        {ptynSegment("Jazz    ", 0, 1), u"Football", 1, 0},
        {ptynSegment("Jazz    ", 1, 1), u"Football", 1, 0},
        {ptynSegment("Jazz    ", 0, 1), u"Football", 1, 0},
        {ptynSegment("Jazz    ", 1, 1), u"Jazz    ", 1, 1},
    };
    // Checking after every group, not only at the end, catches a name that appears one group too
    // early.
    for (const Step &s : steps) {
        feed(s.group);
        RdsExTextInfo info{};
        EXPECT_EQ(exText(RdsExGetPtyn, &info), s.name);
        EXPECT_EQ(info.complete, s.complete);
        EXPECT_EQ(info.abFlag, s.abFlag);
    }
}

// Group 0A block C: alternative frequencies (the worked examples of the AF code reference,
// the two ways stations count method B lists, and the edges of how a list ends and restarts).
struct AfCase {
    const char *what;
    // 0 means that no tuned frequency is reported to the decoder at all.
    uint32_t tunedKHz;
    // The two codes in block C of each group. Codes 1 to 204 mean 87.5 MHz plus 0.1 MHz each, 224
    // + N announces N, 205 is a filler, and 250 says that the next code is an LF/MF one.
    std::vector<std::pair<int, int>> pairs;
    int method, announced, complete;
    // The frequency that a method B list belongs to, and 0 for method A.
    uint32_t tuningKHz;
    std::vector<uint32_t> kHz;
    // One entry per kHz value, matched by index.
    std::vector<uint8_t> flags;
};

class AlternativeFrequencyTest : public FullViewTest,
                                 public ::testing::WithParamInterface<AfCase> {};

// The pairs go in one group each and the list is read once at the end, so a case that is about
// closing a list must include the group that closes it.
TEST_P(AlternativeFrequencyTest, List) {
    const AfCase &c = GetParam();
    // This has to come before the pairs: method B picks its list by the tuned frequency, and the
    // first group after a change clears what was held.
    if (c.tunedKHz != 0) tavrin::onFrequencyChange(c.tunedKHz, FM_REASON_TUNED);
    for (const auto &[first, second] : c.pairs) feed(afPair(first, second));
    const RdsExAfList list = exAfList();
    EXPECT_EQ(list.method, c.method) << c.what;
    // For method A this is the count itself: {229, 12} announces 229 - 224 = 5. For method B, 235
    // counts 11 codes, which makes (11 - 1) / 2 = 5 frequencies. With 229 the first guess is 2,
    // and a third frequency under the same count raises it to 5.
    EXPECT_EQ(list.announced, c.announced) << c.what;
    // A finished list stays complete while the next one is collected. With {227, 1}, {2, 3}, {227,
    // 4}, {5, 205} the second round brings two of its three codes, so 87.6, 87.7 and 87.8 MHz
    // remain. With {5, 6} as the last pair it is full and takes over.
    EXPECT_EQ(list.complete, c.complete) << c.what;
    EXPECT_EQ(list.tuningKHz, c.tuningKHz) << c.what;
    // Order matters in this comparison: frequencies are expected as first received, and a list
    // repeated in another order must not shuffle them.
    EXPECT_EQ(frequencies(list), c.kHz) << c.what;
    EXPECT_EQ(flags(list), c.flags) << c.what;
    // The announced number agrees with what is held: never fewer, and a complete method B
    // set holds exactly as many (a method A list may name a frequency twice).
    EXPECT_LE(list.count, std::max(list.announced, 0)) << c.what;
    // Method A is left out because a repeated code is held once: {226, 115}, {115, 205} announces
    // 2 and holds just 99.0 MHz, yet counts as complete when the next count code ends the list.
    if (list.method == RDSEX_AF_METHOD_B && list.complete == 1) {
        EXPECT_EQ(list.count, list.announced) << c.what;
    }
}

// In method B the order of a pair carries this flag: {18, 75} ascends and means the same
// programme, while {151, 18} descends and marks 102.6 MHz as a regional variant.
constexpr uint8_t kRegional = RDSEX_AF_REGIONAL;
constexpr uint8_t kLfMf = RDSEX_AF_LF_MF;
using Pairs = std::vector<std::pair<int, int>>;
// The standard's counting: N = the codes of the list, 2 x AFs + 1.
const Pairs kMethodBExample = {{235, 18}, {18, 75}, {18, 142}, {13, 18}, {151, 18}, {18, 15}};
// 231 announces 7 codes for code 120, 99.5 MHz: three pairs and the tuning code. 30 and 40 come
// after 120 and so are regional, while 50 comes before it and is not.
const Pairs kMethodBSecondList = {{231, 120}, {120, 30}, {120, 40}, {50, 120}};
// SR P2 counts the AFs instead: #5/96.2 then five pairs, one sent higher code first.
const Pairs kCountingAfs = {{229, 87}, {65, 87}, {81, 87}, {87, 53}, {87, 58}, {87, 61}};
// BR-KLASSIK on 102.3 (code 148): a list of its own and another one for the same frequency,
// sent apart, with a list of another transmitter between.
const Pairs kOwnList = {{229, 148}, {148, 154}, {102, 148}};
// Belongs to code 81, 95.6 MHz. With the tuner on 102.3 MHz it adds nothing to the result, but it
// marks where the list before it ended.
const Pairs kOtherTransmitter = {{227, 81}, {81, 134}};
// Again for code 148, with the single frequency 87.6 MHz. Together with the two of kOwnList this
// makes the three that the case expects.
const Pairs kReusedList = {{227, 148}, {1, 148}};

// The right side of + can't be a bare brace list, which is why the cases write Pairs{...} there.
Pairs operator+(Pairs a, const Pairs &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Split lists show the summing: {229, 18} promises 2 frequencies and {227, 18} one more, so 3 are
// announced. With {13, 18} received the set is complete, and without it 2 of 3 are held and
// complete is 0. Many method B cases end with a list for another frequency, because that is what
// closes the one being tested. Repeated pairs within a list count once, so a lost count pair does
// not fill a list with duplicates.
INSTANTIATE_TEST_SUITE_P(
    Group0A, AlternativeFrequencyTest,
    ::testing::Values(
        AfCase{"worked example A",
               0,
               {{229, 12}, {95, 140}, {201, 250}, {24, 205}},
               RDSEX_AF_METHOD_A,
               5,
               1,
               0,
               {88700, 97000, 101500, 107600, 603},
               {0, 0, 0, 0, kLfMf}},
        AfCase{"worked example B, tuned to 89.3 MHz",
               89300,
               kMethodBExample + kMethodBSecondList,
               RDSEX_AF_METHOD_B,
               5,
               1,
               89300,
               {95000, 101700, 88800, 102600, 89000},
               {0, 0, 0, kRegional, kRegional}},
        AfCase{"worked example B, tuned to 99.5 MHz",
               99500,
               kMethodBExample + kMethodBSecondList + kMethodBExample,
               RDSEX_AF_METHOD_B,
               3,
               1,
               99500,
               {90500, 91500, 92500},
               {kRegional, kRegional, 0}},
        AfCase{"method B with no frequency known: the first list",
               0,
               kMethodBSecondList + kMethodBExample,
               RDSEX_AF_METHOD_B,
               3,
               1,
               99500,
               {90500, 91500, 92500},
               {kRegional, kRegional, 0}},
        AfCase{"a list split in two (#5 then #3) merged: announced as held, complete",
               89300,
               Pairs{{229, 18}, {18, 75}, {18, 142}, {227, 18}, {13, 18}} + kMethodBSecondList,
               RDSEX_AF_METHOD_B,
               3,
               1,
               89300,
               {95000, 101700, 88800},
               {0, 0, 0}},
        AfCase{"the second part of a split list missing: incomplete, shown",
               89300,
               Pairs{{229, 18}, {18, 75}, {18, 142}, {227, 18}} + kMethodBSecondList,
               RDSEX_AF_METHOD_B,
               3,
               0,
               89300,
               {95000, 101700},
               {0, 0}},
        AfCase{"method B counting AFs (SR P2)",
               96200,
               kCountingAfs + kMethodBSecondList,
               RDSEX_AF_METHOD_B,
               5,
               1,
               96200,
               {94000, 95600, 92800, 93300, 93600},
               {0, 0, kRegional, kRegional, kRegional}},
        AfCase{"an odd count with (N - 1) / 2 AFs stays open until the list ends",
               96200,
               Pairs{{229, 87}, {65, 87}, {81, 87}},
               RDSEX_AF_METHOD_B,
               2,
               0,
               96200,
               {94000, 95600},
               {0, 0}},
        AfCase{"an odd count with more AFs than (N - 1) / 2 announces N",
               96200,
               Pairs{{229, 87}, {65, 87}, {81, 87}, {87, 53}} + kMethodBSecondList,
               RDSEX_AF_METHOD_B,
               5,
               0,
               96200,
               {94000, 95600, 92800},
               {0, 0, kRegional}},
        AfCase{"lists of one frequency sent apart add up (BR-KLASSIK)",
               102300,
               kOwnList + kOtherTransmitter + kReusedList + kOtherTransmitter + kOwnList +
                   kOtherTransmitter,
               RDSEX_AF_METHOD_B,
               3,
               1,
               102300,
               {102900, 97700, 87600},
               {0, 0, 0}},
        AfCase{"one list saying same programme is enough",
               102300,
               Pairs{{227, 148}, {160, 148}} + kOtherTransmitter + Pairs{{227, 148}, {148, 160}} +
                   kOtherTransmitter,
               RDSEX_AF_METHOD_B,
               1,
               1,
               102300,
               {103500},
               {0}},
        AfCase{"a method B station: a list with its count pair lost is no method A list",
               102300,
               kOwnList + Pairs{{227, 90}, {134, 148}, {84, 148}, {135, 148}},
               RDSEX_AF_METHOD_B,
               2,
               1,
               102300,
               {102900, 97700},
               {0, 0}},
        AfCase{"method B counting codes: #13 before six pairs (Antenne Kaernten)",
               104300,
               {{237, 168},
                {168, 174},
                {168, 199},
                {146, 168},
                {136, 168},
                {86, 168},
                {82, 168},
                {237, 146},
                {146, 168},
                {146, 199},
                {237, 168},
                {168, 174}},
               RDSEX_AF_METHOD_B,
               6,
               1,
               104300,
               {104900, 107400, 102100, 101100, 96100, 95700},
               {0, 0, 0, 0, 0, 0}},  // every pair sent lower code first
        AfCase{"a list being collected",
               0,
               {{229, 12}, {95, 140}},
               RDSEX_AF_METHOD_A,
               5,
               0,
               0,
               {88700, 97000, 101500},
               {0, 0, 0}},
        AfCase{"a restart keeps the complete list",
               0,
               {{227, 1}, {2, 3}, {227, 4}, {5, 205}},
               RDSEX_AF_METHOD_A,
               3,
               1,
               0,
               {87600, 87700, 87800},
               {0, 0, 0}},
        AfCase{"the next complete list replaces it",
               0,
               {{227, 1}, {2, 3}, {227, 4}, {5, 6}},
               RDSEX_AF_METHOD_A,
               3,
               1,
               0,
               {87900, 88000, 88100},
               {0, 0, 0}},
        AfCase{"the same list in another order changes nothing",
               0,
               {{227, 1}, {2, 3}, {227, 3}, {2, 1}},
               RDSEX_AF_METHOD_A,
               3,
               1,
               0,
               {87600, 87700, 87800},
               {0, 0, 0}},
        AfCase{"an even count ends with a filler",
               0,
               {{228, 1}, {2, 3}, {4, 205}},
               RDSEX_AF_METHOD_A,
               4,
               1,
               0,
               {87600, 87700, 87800, 87900},
               {0, 0, 0, 0}},
        AfCase{"one AF", 0, {{225, 100}}, RDSEX_AF_METHOD_A, 1, 1, 0, {97500}, {0}},
        AfCase{"no AF exists", 0, {{224, 205}}, RDSEX_AF_METHOD_A, 0, 1, 0, {}, {}},
        AfCase{"codes before the first count code",
               0,
               {{12, 95}, {140, 201}},
               RDSEX_AF_METHOD_NONE,
               0,
               0,
               0,
               {},
               {}},
        AfCase{"a group received twice counts once (CRo Vltava's list)",
               0,
               {{229, 29}, {86, 117}, {86, 117}, {152, 184}},
               RDSEX_AF_METHOD_A,
               5,
               1,
               0,
               {90400, 96100, 99200, 102700, 105900},
               {0, 0, 0, 0, 0}},
        AfCase{"a count pair lost: the next cycle's repeats count once (RTL 102.5)",
               0,
               {{231, 1}, {2, 3}, {4, 5}, {2, 3}, {4, 5}, {6, 7}},
               RDSEX_AF_METHOD_A,
               7,
               1,
               0,
               {87600, 87700, 87800, 87900, 88000, 88100, 88200},
               {0, 0, 0, 0, 0, 0, 0}},
        AfCase{"a short cycle after a lost count pair does not replace the list",
               0,
               {{229, 1}, {2, 3}, {4, 5}, {229, 1}, {2, 3}, {2, 3}, {229, 1}},
               RDSEX_AF_METHOD_A,
               5,
               1,
               0,
               {87600, 87700, 87800, 87900, 88000},
               {0, 0, 0, 0, 0}},
        AfCase{"an LF/MF entry sent twice counts once",
               0,
               {{227, 250}, {24, 1}, {250, 24}, {2, 205}},
               RDSEX_AF_METHOD_A,
               3,
               1,
               0,
               {603, 87600, 87700},
               {kLfMf, 0, 0}},
        AfCase{"a frequency listed twice: complete when the list ends (FR FE37)",
               0,
               {{226, 115}, {115, 205}, {226, 115}},
               RDSEX_AF_METHOD_A,
               2,
               1,
               0,
               {99000},
               {0}},
        AfCase{"a frequency listed twice: not complete before the list ends",
               0,
               {{226, 115}, {115, 205}},
               RDSEX_AF_METHOD_A,
               2,
               0,
               0,
               {99000},
               {0}},
        AfCase{"not assigned codes add nothing",
               0,
               {{227, 210}, {1, 255}, {2, 3}},
               RDSEX_AF_METHOD_A,
               3,
               1,
               0,
               {87600, 87700, 87800},
               {0, 0, 0}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

// 225 announces one frequency and code 12 is 88.7 MHz, so this one pair is a whole list. Sending
// it again without the error shows that the flag, and not the content, kept it out the first time.
TEST_F(FullViewTest, AnErroredBlockCCarriesNoAf) {
    feed(afPair(225, 12), RDS_BLOCK_C_ERRORED);
    EXPECT_EQ(exAfList().method, RDSEX_AF_METHOD_NONE);
    feed(afPair(225, 12));
    EXPECT_EQ(frequencies(exAfList()), std::vector<uint32_t>{88700});
}

// Group 14A through the exports: the other network's PS converted as the station's own, and
// its mapped frequencies, those for the tuned frequency first in the record's eight.
TEST_F(FullViewTest, OtherNetworkRecordAndItsMappedFrequencies) {
    // The PI of the other network, sent in block D. It is also the key by which its mapped
    // frequencies are asked for below.
    constexpr uint16_t kOther = 0x2301;
    tavrin::onFrequencyChange(102300, FM_REASON_TUNED);  // code 148
    // 0x0D, 0x00 and 0xFF have no visible character and must come out as spaces.
    const uint8_t ps[8] = {'R', 'M', 'F', 0x0D, 'F', 'M', 0x00, 0xFF};
    // Variants 0 to 3 carry two characters each, the first in the high byte: variant 1 is 'F' and
    // 0x0D.
    for (int v = 0; v < 4; ++v)
        feed(anyGroup(14, 0, static_cast<uint16_t>(v),
                      static_cast<uint16_t>(ps[2 * v] << 8 | ps[2 * v + 1]), kOther));
    // In a mapping the high byte is the tuned code and the low byte the other network's. These ten
    // all map 87.6 MHz, to 87.6 up to 88.5 MHz.
    for (int code = 1; code <= 10; ++code)
        feed(anyGroup(14, 0, 5, static_cast<uint16_t>(1 << 8 | code), kOther));
    // 148 is the tuned 102.3 MHz, and 70 and 71 are 94.5 and 94.6 MHz. Sent after the ten others,
    // these two can reach the front only by being put first.
    feed(anyGroup(14, 0, 6, 148 << 8 | 70, kOther));
    feed(anyGroup(14, 0, 7, 148 << 8 | 71, kOther));
    RdsExOtherNetwork n{};
    uint32_t count = 0;
    ASSERT_EQ(RdsExGetOtherNetworks(&n, 1, &count), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(std::u16string(n.ps), u"RMF FM  ");
    // All eight positions count as received, including the three whose bytes show as spaces.
    EXPECT_EQ(n.psReceived, 0xFFu);
    // Twelve mappings are held, but the record has room for eight: the two for the tuned
    // frequency, then codes 1 to 6 of the others.
    ASSERT_EQ(n.mappedCount, RDSEX_EON_MAPPED_CAPACITY);
    EXPECT_EQ(n.mapped[0].tunedKHz, 102300u);
    EXPECT_EQ(n.mapped[0].otherKHz, 94500u);
    EXPECT_EQ(n.mapped[1].otherKHz, 94600u);
    EXPECT_EQ(n.mapped[2].tunedKHz, 87600u);
    EXPECT_EQ(n.mapped[7].otherKHz, 88100u);  // code 6: the first six for 87.6 fill the rest
    // Sixteen places are more than the twelve held, so the whole list comes back. Codes 1 to 10
    // follow the two tuned ones, which puts code 10 at index 11.
    RdsExMappedFrequency all[16] = {};
    ASSERT_EQ(RdsExGetMappedFrequencies(kOther, all, 16, &count), 0);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(all[11].otherKHz, 88500u);  // code 10, the last received
    RdsExMappedFrequency few[2] = {};
    ASSERT_EQ(RdsExGetMappedFrequencies(kOther, few, 2, &count), 0);
    EXPECT_EQ(count, 12u);  // the number held, beyond the room given
    EXPECT_EQ(few[1].otherKHz, 94600u);
}

// Group 1A: ECC (variant 0) and language (variant 3); other variants change neither.
TEST_F(FullViewTest, Group1AVariantsGiveEccAndLanguage) {
    // The expected values are the state after this block C has been sent twice, so -1 means
    // nothing received yet and a repeated value means that the step left it alone.
    struct Step {
        uint16_t blockC;
        int32_t ecc, language;
    };
    // The top digit of block C is the variant here and the low byte the value. 0x20E3 would read
    // as ECC 0xE3 if the variant were ignored, and 0x00E0 shows that a new ECC replaces the old
    // one while the language stays.
    const Step steps[] = {
        {0x1044, -1, -1},                                                  // variant 1 (TMC)
        {0x00E2, 0xE2, -1},   {0x300B, 0xE2, 0x0B}, {0x20E3, 0xE2, 0x0B},  // variant 2 (paging)
        {0x00E0, 0xE0, 0x0B},
    };
    for (const Step &s : steps) {
        feed(anyGroup(1, 0, 0, s.blockC, 0));
        feed(anyGroup(1, 0, 0, s.blockC, 0));
        RdsExCountry country{};
        RdsExLanguage language{};
        ASSERT_EQ(RdsExGetCountry(&country), 0);
        ASSERT_EQ(RdsExGetLanguage(&language), 0);
        EXPECT_EQ(country.ecc, s.ecc) << std::hex << s.blockC;
        // The country digit is the top four bits of the PI and needs no group 1A.
        EXPECT_EQ(country.piCountry, kTestPi >> 12);
        EXPECT_EQ(language.code, s.language) << std::hex << s.blockC;
    }
    // The same variant 0 with another value, but in an errored block, so 0xE0 has to survive.
    feed(anyGroup(1, 0, 0, 0x00E1, 0), RDS_BLOCK_C_ERRORED);
    RdsExCountry country{};
    ASSERT_EQ(RdsExGetCountry(&country), 0);
    EXPECT_EQ(country.ecc, 0xE0);
}

// The country needs two inputs: digit 2 from PI 0x2205 and ECC 0xE2 from variant 0 give CZ
// together.
TEST_F(FullViewTest, CountryAndLanguageComeFromTheTables) {
    feed(withPi(anyGroup(1, 0, 0, 0x00E2, 0), 0x2205));
    feed(withPi(anyGroup(1, 0, 0, 0x00E2, 0), 0x2205));
    RdsExCountry country{};
    ASSERT_EQ(RdsExGetCountry(&country), 0);
    EXPECT_EQ(country.piCountry, 2);
    EXPECT_STREQ(country.iso, "CZ");
    EXPECT_STREQ(country.name, "Czechia");
    feed(withPi(anyGroup(1, 0, 0, 0x300B, 0), 0x2205));
    feed(withPi(anyGroup(1, 0, 0, 0x300B, 0), 0x2205));
    // Reused for all the later reads, so the empty name expected for code 0x2D must really replace
    // the "Esperanto" left by the read before.
    RdsExLanguage language{};
    ASSERT_EQ(RdsExGetLanguage(&language), 0);
    EXPECT_EQ(language.code, 0x0B);
    EXPECT_STREQ(language.name, "Esperanto");
    feed(withPi(anyGroup(1, 0, 0, 0x302D, 0), 0x2205));  // an unassigned code
    ASSERT_EQ(RdsExGetLanguage(&language), 0);
    EXPECT_EQ(language.code, 0x2D);
    EXPECT_STREQ(language.name, "");
    feed(withPi(anyGroup(1, 0, 0, 0x3080, 0), 0x2205));  // above 0x7F: no language at all,
    ASSERT_EQ(RdsExGetLanguage(&language), 0);           // the station's stays
    EXPECT_EQ(language.code, 0x2D);
}

// Without an ECC the digit 2 is known but ambiguous, since countries share digits. The name and
// ISO code therefore stay empty instead of being guessed.
TEST_F(FullViewTest, NoCountryWithoutEcc) {
    feed(group0A(0, chars2('A', 'B'), {}, 0x2205));
    feed(group0A(0, chars2('A', 'B'), {}, 0x2205));
    RdsExCountry country{};
    ASSERT_EQ(RdsExGetCountry(&country), 0);
    EXPECT_EQ(country.piCountry, 2);
    EXPECT_EQ(country.ecc, -1);
    EXPECT_STREQ(country.iso, "");
    EXPECT_STREQ(country.name, "");
}

// These lookups depend on their arguments alone, so no group is fed. PTY 10 is "Pop M" in one
// table and "Country" in the other. PTY 27 has no RBDS name and still returns 0 with an empty
// string, unlike PTY 32, which fails with -1.
TEST(FullViewTables, ProgramTypeNames) {
    struct Case {
        int32_t pty, table, length;
        std::u16string name;
    };
    const Case cases[] = {
        {10, RDSEX_PTY_TABLE_RDS, 8, u"Pop M"},
        {10, RDSEX_PTY_TABLE_RDS, 16, u"Pop Music"},
        {14, RDSEX_PTY_TABLE_RDS, 16, u"Serious Classics"},
        {10, RDSEX_PTY_TABLE_RBDS, 8, u"Country"},
        {31, RDSEX_PTY_TABLE_RBDS, 8, u"ALERT !"},
        {27, RDSEX_PTY_TABLE_RBDS, 16, u""},
        {0, RDSEX_PTY_TABLE_RDS, 8, u"None"},
    };
    for (const Case &c : cases) {
        char16_t name[RDSEX_PTY_NAME_UNITS] = {u'x'};
        ASSERT_EQ(RdsExGetProgramTypeName(c.pty, c.table, c.length, name,
                                          static_cast<uint32_t>(c.length) + 1),
                  0);
        EXPECT_EQ(std::u16string(name), c.name) << c.pty << "/" << c.table << "/" << c.length;
    }
}

// The letters are base 26 above 0x1000 for K and above 0x54A8 for W. 0x4569 - 0x1000 = 13673 = 20
// x 676 + 5 x 26 + 23, which is U, F, X. 0xAFA5 is unfolded twice, to 0xA500 and then 0x5000,
// which gives KYGE. WHO is a three-letter call from a separate table. A PI in range but without
// letters returns 0 and an empty string.
TEST(FullViewTables, CallLettersForAnyPi) {
    struct Case {
        int32_t pi;
        const char *letters;
    };
    const Case cases[] = {
        {0x4569, "KUFX"}, {0x1528, "KBYU"}, {0x5528, "WAEY"}, {0x9978, "WHO"},
        {0xAFA5, "KYGE"}, {0xC954, ""},     {0xB001, ""},     {0x0123, ""},
    };
    for (const Case &c : cases) {
        char letters[RDSEX_CALL_LETTERS_SIZE] = {'x'};
        ASSERT_EQ(RdsExCallLettersForPi(c.pi, letters, sizeof letters), 0);
        EXPECT_STREQ(letters, c.letters) << std::hex << c.pi;
    }
}

// The lookup is by content type number and needs no RT+ data received.
TEST(FullViewTables, RtPlusContentTypeNames) {
    char name[RDSEX_RTPLUS_TYPE_NAME_SIZE] = {};
    ASSERT_EQ(RdsExGetRtPlusContentTypeName(RDSEX_RTPLUS_ITEM_TITLE, name, sizeof name), 0);
    EXPECT_STREQ(name, "ITEM.TITLE");
    ASSERT_EQ(RdsExGetRtPlusContentTypeName(RDSEX_RTPLUS_ITEM_ARTIST, name, sizeof name), 0);
    EXPECT_STREQ(name, "ITEM.ARTIST");
}

// Same PI as in the table test, but taken from the received groups, so the two ways to ask must
// give the same letters.
TEST_F(FullViewTest, CallLettersOfTheCurrentStation) {
    feed(group0A(0, chars2('K', 'F'), {}, 0x4569));
    feed(group0A(0, chars2('K', 'F'), {}, 0x4569));
    char letters[RDSEX_CALL_LETTERS_SIZE] = {};
    ASSERT_EQ(RdsExGetCallLetters(letters, sizeof letters), 0);
    EXPECT_STREQ(letters, "KUFX");
}

// Text through the RDS character table, with the code-table switching pairs.
TEST_F(FullViewTest, TextIsUnicodeThroughTheCharacterTable) {
    struct Case {
        const char *what;
        // The eight bytes of a name as sent, not necessarily eight characters: a switching pair
        // uses two bytes and shows nothing.
        uint8_t bytes[8];
        std::u16string ps;
    };
    const Case cases[] = {
        {"G0 letters", {'G', 'r', 0x99, 'n', '-', 'W', 'e', 0x8D}, u"Gr\u00FCn-We\u00DF"},
        {"the currency sign and the dollar",
         {0x24, 0xAB, ' ', ' ', ' ', ' ', ' ', ' '},
         u"\u00A4$      "},
        // A byte with no character shows as a space (G1's upper half is not transcribed).
        {"a switch to G1 and back", {0x0E, 0x0E, 'A', 0x91, 0x0F, 0x0F, 0x91, ' '}, u"A \u00E4 "},
        {"0x00 and unassigned bytes", {'R', 'M', 'F', ' ', 'F', 'M', 0x00, 0xFF}, u"RMF FM  "},
        {"0x0D is no end mark in a name", {'A', 'B', 0x0D, 'D', 'E', 'F', 'G', 'H'}, u"AB DEFGH"},
    };
    for (const Case &c : cases) {
        // Each case has to begin as a new station, or it would start from the previous case's name
        // and its confirmed segments.
        tavrin::clearState();
        // Two whole cycles repeat every segment, so the current and the complete name must both
        // show the full text.
        for (int cycle = 0; cycle < 2; ++cycle)
            for (int s = 0; s < 4; ++s)
                feed(group0A(s, static_cast<uint16_t>(c.bytes[2 * s] << 8 | c.bytes[2 * s + 1])));
        EXPECT_EQ(exText(RdsExGetProgramServiceName), c.ps) << c.what;
        EXPECT_EQ(exText(RdsExGetCompleteProgramServiceName), c.ps) << c.what;
    }
}

// Group 4A: the clock as one UTC value, only when plausible.
struct ClockCase {
    const char *what;
    int32_t mjd;
    // The offset is in half hours and may be negative: 4 is two hours ahead of UTC.
    int hour, minute, offset;
    // Whether this case's group is accepted, not the valid field of the clock, which is 1 either
    // way because a good value comes first.
    int valid;
    // Days since MJD 40587 times 86400 plus the time of day: (59082 - 40587) x 86400 + 15 x 3600 +
    // 29 x 60 = 1598023740. The offset does not enter into it. For rejected cases the 0 is not
    // compared.
    int64_t utcSeconds;
};

class ClockValueTest : public FullViewTest, public ::testing::WithParamInterface<ClockCase> {};

// A good value goes in before the case's own, so a rejected group has something to leave alone:
// both the time and its offset must still be those of the first.
TEST_P(ClockValueTest, PlausibleOrLeftAlone) {
    const ClockCase &c = GetParam();
    feed(group4A(59082, 15, 29, 4));  // 2020-08-21 15:29 UTC, a valid value first
    feed(group4A(c.mjd, c.hour, c.minute, c.offset));
    RdsExClockTime clock{};
    ASSERT_EQ(RdsExGetClockTime(&clock), 0);
    EXPECT_EQ(clock.valid, 1);
    if (c.valid) {
        EXPECT_EQ(clock.utcSeconds, c.utcSeconds) << c.what;
        EXPECT_EQ(clock.localOffset, c.offset) << c.what;
    } else {
        EXPECT_EQ(clock.utcSeconds, 1598023740) << c.what;  // the first value stays
        EXPECT_EQ(clock.localOffset, 4) << c.what;
    }
}

// The time fields are wider than the clock, so hours 24 and 28 and minute 60 can arrive and must
// be refused. The dates test both sides of each limit, 15079 and 88127 accepted, 15078 and 88128
// refused. An offset of 31 half hours at midnight leaves utcSeconds at exactly 18495 x 86400 =
// 1597968000.
INSTANTIATE_TEST_SUITE_P(
    Group4A, ClockValueTest,
    ::testing::Values(ClockCase{"a summer evening", 59082, 15, 29, 4, 1, 1598023740},
                      ClockCase{"first day of the range", 15079, 0, 0, 0, 1, -2203891200},
                      ClockCase{"last minute of the range", 88127, 23, 59, -31, 1, 4107542340},
                      ClockCase{"offset +15.5 h", 59082, 0, 0, 31, 1, 1597968000},
                      ClockCase{"hour 24", 59082, 24, 0, 0, 0, 0},
                      ClockCase{"hour 28", 59082, 28, 10, 2, 0, 0},
                      ClockCase{"minute 60", 59082, 12, 60, 0, 0, 0},
                      ClockCase{"day before the range", 15078, 12, 0, 0, 0, 0},
                      ClockCase{"day after the range", 88128, 12, 0, 0, 0, 0}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

// Block D carries part of the time, so an error there discards the whole group, and with no
// earlier value the clock stays invalid.
TEST_F(FullViewTest, ClockNeedsCleanBlocks) {
    feed(group4A(59082, 15, 29, 4), RDS_BLOCK_D_ERRORED);
    RdsExClockTime clock{};
    ASSERT_EQ(RdsExGetClockTime(&clock), 0);
    EXPECT_EQ(clock.valid, 0);
}

// The block error rate over the last 100 blocks.
TEST_F(FullViewTest, BlockErrorRateCountsTheLastHundredBlocks) {
    // The groups are sent and then the rate is read. Steps build on each other, so their order
    // can't be changed.
    struct Step {
        int groups;
        uint32_t errorFlags;
        int32_t errored, counted;
    };
    // A group has four blocks, so the window spans 25 groups. Steps one to three fill it with 5
    // errors. The fourth adds 5 x 2 errors and pushes out five error-free groups, which gives 15.
    // After 20 more groups only those last 10 errors remain inside.
    const Step steps[] = {
        {10, 0, 0, 40},
        {5, RDS_BLOCK_A_ERRORED, 5, 60},
        {10, 0, 5, 100},
        {5, RDS_BLOCK_C_ERRORED | RDS_BLOCK_D_ERRORED, 15, 100},
        {20, 0, 10, 100},  // the A errors have left the window
        {25, 0, 0, 100},
        {25, RDS_BLOCK_A_ERRORED | RDS_BLOCK_B_ERRORED | RDS_BLOCK_C_ERRORED | RDS_BLOCK_D_ERRORED,
         100, 100},
    };
    for (const Step &s : steps) {
        for (int i = 0; i < s.groups; ++i) feed(group0A(0, chars2('A', 'B')), s.errorFlags);
        RdsExBlockErrorRate rate{};
        ASSERT_EQ(RdsExGetBlockErrorRate(&rate), 0);
        EXPECT_EQ(rate.erroredBlocks, s.errored);
        EXPECT_EQ(rate.countedBlocks, s.counted);
    }
}

// The station section: PI, flags, and the clearing at a new station's first group.
TEST_F(FullViewTest, StationFlagsFromBlockB) {
    const BasicFlags flags{.tp = 1, .pty = 10, .ta = 1, .ms = 1, .di = 0};
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int s = 0; s < 4; ++s) {
            BasicFlags f = flags;
            // Each segment carries one decoder bit, the highest first: segment 0 gives d3 and
            // segment 3 gives d0, so setting these two reads as binary 1001.
            f.di = (s == 0 || s == 3) ? 1 : 0;
            feed(group0A(s, chars2('A', 'B'), f));
        }
    const RdsExStation s = exStation();
    EXPECT_EQ(s.pi, kTestPi);
    EXPECT_EQ(s.programType, 10);
    EXPECT_EQ(s.tp, 1);
    EXPECT_EQ(s.ta, 1);
    EXPECT_EQ(s.musicSpeech, 1);
    EXPECT_EQ(s.decoderInfo, 0x9);  // d0 from segment 3, d3 from segment 0
    EXPECT_EQ(s.groups, 8u);
    // One bit per group type and version: bit 0 is 0A, and bit 1, seen in the next test as 2, is
    // 0B.
    EXPECT_EQ(s.groupTypesSeen, 1u);
}

// A version B group repeats the PI in block C, which can stand in for a lost block A once the
// station is known.
TEST_F(FullViewTest, VersionBGroupsGiveThePiWhenBlockAIsLost) {
    feed(group0B(0, chars2('S', 'R'), 0xEC02), RDS_BLOCK_A_ERRORED);
    EXPECT_EQ(exStation().pi, -1);  // block C alone, with nothing to check it against
    feed(group0B(0, chars2('S', 'R'), 0xEC02));
    // Now the PI has been received in full, so the copy in block C is enough to go on with.
    feed(group0B(1, chars2('S', 'R'), 0xEC02), RDS_BLOCK_A_ERRORED);
    EXPECT_EQ(exStation().pi, 0xEC02);
    Group corrupted = group0B(0, chars2('S', 'R'), 0xEC02);
    corrupted[2] = 0x1234;  // the two copies of the PI disagree: the group is not taken
    // Sent twice, so it can't be mere lack of repetition that keeps the PI unchanged.
    feed(corrupted);
    feed(corrupted);
    EXPECT_EQ(exStation().pi, 0xEC02);
    EXPECT_EQ(exStation().groupTypesSeen, 2u);
}

// Every kind of data is filled first, so that the clearing has something to remove. Tuning alone
// must change nothing that can be read, and the clearing waits for the first group that follows.
TEST_F(FullViewTest, ANewStationsFirstGroupClearsEverything) {
    feedAll(nameSegments("ABCDEFGH", {0, 1, 2, 3, 0, 1, 2, 3}));
    feed(afPair(225, 12));
    feed(group4A(59082, 15, 29, 4));
    // Both PTYN segments go in twice because a name is shown only after its repetition.
    for (int i = 0; i < 2; ++i) {
        feed(ptynSegment("Football", 0, 0));
        feed(ptynSegment("Football", 1, 0));
    }
    feed(textSegment(kHello, 0, 0));
    const uint32_t before = RdsExGetChangeCount();
    tavrin::onFrequencyChange(95000, FM_REASON_TUNED);
    EXPECT_EQ(exText(RdsExGetCompleteProgramServiceName), u"ABCDEFGH");  // until the next group
    // The counter moves with what is readable, so it must not announce the new station before the
    // old data is gone.
    EXPECT_EQ(RdsExGetChangeCount(), before);
    // Block A is errored and group type 8A gives none of the data read below, so the group clears
    // without filling anything in again, not even the PI.
    feed(anyGroup(8, 0, 0, 0, 0), RDS_BLOCK_A_ERRORED);
    EXPECT_GT(RdsExGetChangeCount(), before);
    for (TextGetter getter : {RdsExGetProgramServiceName, RdsExGetCompleteProgramServiceName,
                              RdsExGetRadioText, RdsExGetCompleteRadioText, RdsExGetPtyn})
        EXPECT_EQ(exText(getter), u"");
    EXPECT_EQ(exAfList().count, 0);
    EXPECT_EQ(exStation().pi, -1);
    EXPECT_EQ(exStation().groups, 1u);
    RdsExClockTime clock{};
    ASSERT_EQ(RdsExGetClockTime(&clock), 0);
    EXPECT_EQ(clock.valid, 0);
    RdsExBlockErrorRate rate{};
    ASSERT_EQ(RdsExGetBlockErrorRate(&rate), 0);
    // The group that triggers the clearing already counts for the new station: its four blocks,
    // one of them errored, are the first in the window.
    EXPECT_EQ(rate.countedBlocks, 4);
    EXPECT_EQ(rate.erroredBlocks, 1);
}

}  // namespace
}  // namespace rdstest
