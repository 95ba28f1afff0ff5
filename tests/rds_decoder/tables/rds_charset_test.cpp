#include "rds_charset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "reference_files.hpp"

namespace rdstest {
namespace {

using tavrin::rds::CodeTable;
using tavrin::rds::decodeText;
using tavrin::rds::encodeText;
using tavrin::rds::g0Byte;
using tavrin::rds::kNoCharacter;
using tavrin::rds::kSubstituteByte;
using tavrin::rds::toRdsByte;
using tavrin::rds::toUnicode;

std::string hexByte(int byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string codePoint(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

// The control codes that carry a meaning in text, as the decoder shows them.
const std::map<int, char16_t> kControls = {
    {0x0A, u'\n'},    // line feed
    {0x0B, u'\n'},    // end of headline, shown as a line break
    {0x0D, 0},        // end of text
    {0x1F, u'\xAD'},  // word break: soft hyphen
};

// Every byte: the table's code point where the reference lists one, the control codes'
// meaning, and U+FFFD for the rest (0x00..0x1F otherwise, 0x7F, 0xFF).
TEST(ToUnicode, GivesEveryCellOfTheBasicSetAndTheDocumentedValueForTheOtherBytes) {
    const std::optional<TsvTable> table = readReferenceTable("g0-charset.tsv");
    if (!table) GTEST_SKIP() << "no " << referencePath("g0-charset.tsv");
    const size_t byteColumn = table->column("byte");
    const size_t unicodeColumn = table->column("unicode");
    const size_t nameColumn = table->column("name");
    std::map<int, char16_t> listed;
    for (const std::vector<std::string> &row : table->rows) {
        const uint32_t byte = parseHex(row[byteColumn]);
        const uint32_t unicode = parseHex(row[unicodeColumn]);
        ASSERT_LE(byte, 0xFFu) << row[byteColumn];
        ASSERT_LE(unicode, 0xFFFFu) << row[unicodeColumn];
        listed[static_cast<int>(byte)] = static_cast<char16_t>(unicode);
        EXPECT_EQ(int{toUnicode(static_cast<uint8_t>(byte))}, int{static_cast<char16_t>(unicode)})
            << "byte " << row[byteColumn] << " (" << row[nameColumn] << ")";
    }
    EXPECT_EQ(listed.size(), 222u);  // 0x20..0xFE without 0x7F

    for (int byte = 0; byte <= 0xFF; ++byte) {
        if (listed.count(byte) != 0) continue;
        const auto control = kControls.find(byte);
        const char16_t want = control != kControls.end() ? control->second : kNoCharacter;
        EXPECT_EQ(int{toUnicode(static_cast<uint8_t>(byte))}, int{want})
            << "byte " << hexByte(byte);
    }
}

// Cells where sources disagree; the reference settles them by the standard's code points.
TEST(ToUnicode, SettlesTheDisputedCellsAsTheStandardNumbersThem) {
    const struct {
        uint8_t byte;
        char16_t unicode;
    } cases[] = {
        {0x24, u'\u00A4'},  // currency sign, not the dollar
        {0xAB, u'$'},      {0x60, u'\u2016'}, {0x7E, u'\u203E'}, {0x8D, u'\u00DF'},
        {0x9D, u'\u011F'}, {0xA4, u'\u011E'}, {0xCE, u'\u00D0'}, {0xA9, u'\u20AC'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(int{toUnicode(c.byte)}, int{c.unicode}) << "byte " << hexByte(c.byte);
}

// G1 and G2 are not transcribed: the part they share with G0 and the control codes decode,
// every other byte is U+FFFD rather than a guessed letter.
TEST(ToUnicode, AlternativeTablesDecodeOnlyTheSharedPart) {
    for (const CodeTable table : {CodeTable::G1, CodeTable::G2}) {
        for (int byte = 0; byte <= 0xFF; ++byte) {
            const auto b = static_cast<uint8_t>(byte);
            const char16_t want = byte <= 0x7E ? toUnicode(b, CodeTable::G0) : kNoCharacter;
            EXPECT_EQ(int{toUnicode(b, table)}, int{want})
                << "byte " << hexByte(byte) << " in G" << (table == CodeTable::G1 ? 1 : 2);
        }
    }
}

struct TextCase {
    const char *what;
    std::vector<uint8_t> bytes;
    size_t outUnits;
    std::u16string want;
};

constexpr size_t kRoom = 80;
constexpr char16_t kUntouched = u'\x7777';

const TextCase kTextCases[] = {
    {"plain text", {'R', 'a', 'd', 'i', 'o', ' ', 'Z'}, kRoom, u"Radio Z"},
    {"the table's own letters",
     {0x8D, 0x9D, 0x24, 0xAB, 0xA9},
     kRoom,
     u"\u00DF\u011F\u00A4$\u20AC"},
    {"ends at 0x0D", {'A', 'B', 0x0D, 'C', 'D'}, kRoom, u"AB"},
    {"0x0D first", {0x0D, 'A'}, kRoom, u""},
    {"line feed, end of headline, word break",
     {'A', 0x0A, 'B', 0x0B, 'C', 0x1F, 'D'},
     kRoom,
     u"A\nB\nC\u00ADD"},
    {"unassigned bytes", {'A', 0x00, 'B', 0x7F, 0xFF, 0x1E}, kRoom, u"A\uFFFDB\uFFFD\uFFFD\uFFFD"},
    {"G1 from the start", {0x0E, 0x0E, 'A', 0x82}, kRoom, u"A\uFFFD"},
    {"G2 in the middle", {'A', 0x82, 0x1B, 0x6E, 'B', 0x82}, kRoom, u"A\u00E9B\uFFFD"},
    {"back to G0", {0x0E, 0x0E, 0x82, 0x0F, 0x0F, 0x82}, kRoom, u"\uFFFD\u00E9"},
    {"G0 pair at the start", {0x0F, 0x0F, 0x82}, kRoom, u"\u00E9"},
    {"only a pair", {0x1B, 0x6E}, kRoom, u""},
    {"three shift-ins: a pair and a lone one", {0x0F, 0x0F, 0x0F, 'A'}, kRoom, u"\uFFFDA"},
    {"lone shift-in", {0x0F, 'A'}, kRoom, u"\uFFFDA"},
    {"escape without n", {0x1B, 0x6F}, kRoom, u"\uFFFDo"},
    {"half a pair at the end", {'A', 0x0E}, kRoom, u"A\uFFFD"},
    {"mixed halves are no pair", {0x0E, 0x0F, 0x82}, kRoom, u"\uFFFD\uFFFD\u00E9"},
    {"end of text after a switch", {0x1B, 0x6E, 0x0D, 'A'}, kRoom, u""},
    {"no bytes", {}, kRoom, u""},
    {"short buffer keeps the terminator", {'A', 'B', 'C', 'D', 'E', 'F'}, 4, u"ABC"},
    {"exact fit", {'A', 'B', 'C'}, 4, u"ABC"},
    {"room for the terminator only", {'A', 'B'}, 1, u""},
};

TEST(DecodeText, FollowsTheSwitchingPairsTheEndMarkAndTheBufferSize) {
    for (const TextCase &c : kTextCases) {
        char16_t out[kRoom + 1];
        std::fill(std::begin(out), std::end(out), kUntouched);
        const size_t written = decodeText(c.bytes.data(), c.bytes.size(), out, c.outUnits);
        EXPECT_EQ(written, c.want.size()) << c.what;
        ASSERT_LT(written, c.outUnits) << c.what;
        EXPECT_EQ(std::u16string(out, written), c.want) << c.what;
        EXPECT_EQ(int{out[written]}, 0) << c.what << ": terminator";
        EXPECT_EQ(int{out[written + 1]}, int{kUntouched}) << c.what << ": past the terminator";
    }
}

TEST(DecodeText, WritesNothingWithoutRoomOrBytes) {
    const uint8_t bytes[] = {'A', 'B'};
    char16_t out[2] = {kUntouched, kUntouched};
    EXPECT_EQ(decodeText(bytes, sizeof bytes, out, 0), 0u);
    EXPECT_EQ(int{out[0]}, int{kUntouched});
    EXPECT_EQ(decodeText(bytes, sizeof bytes, nullptr, 5), 0u);
    EXPECT_EQ(decodeText(nullptr, 0, out, 2), 0u);
    EXPECT_EQ(int{out[0]}, 0);
    EXPECT_EQ(int{out[1]}, int{kUntouched});
}

// The encoder's direction: every byte whose character no other byte gives is what that
// character encodes to, and no character encodes to a byte that reads as another one.
TEST(G0Byte, IsTheExactInverseOfTheDecoderWhereItsMappingIsOneToOne) {
    std::map<char16_t, std::vector<int>> bytesOf;
    for (int byte = 0; byte <= 0xFF; ++byte)
        bytesOf[toUnicode(static_cast<uint8_t>(byte))].push_back(byte);
    size_t oneToOne = 0;
    for (const auto &[unit, bytes] : bytesOf) {
        // U+FFFD is no character, and 0 the end of a text.
        if (unit == kNoCharacter || unit == 0 || bytes.size() != 1) continue;
        ++oneToOne;
        EXPECT_EQ(g0Byte(unit), std::optional<uint8_t>(bytes.front()))
            << codePoint(unit) << " from " << hexByte(bytes.front());
        EXPECT_EQ(int{toRdsByte(unit)}, bytes.front()) << hexByte(bytes.front());
    }
    EXPECT_EQ(oneToOne, 223u);  // the 222 cells of the basic set and the word break
    // The one character two bytes give: the line feed, which 0x0B (end of headline) shows too.
    EXPECT_EQ(bytesOf[u'\n'], (std::vector<int>{0x0A, 0x0B}));
    EXPECT_EQ(g0Byte(u'\n'), std::optional<uint8_t>(0x0A));
    EXPECT_EQ(g0Byte(u'\r'), std::optional<uint8_t>(0x0D));  // the end of a text

    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        const std::optional<uint8_t> byte = g0Byte(cp);
        if (!byte || cp == u'\r') continue;
        EXPECT_EQ(int{toUnicode(*byte)}, static_cast<int>(cp)) << codePoint(cp);
    }
    EXPECT_EQ(g0Byte(kNoCharacter), std::nullopt);
    EXPECT_EQ(g0Byte(0x1F600), std::nullopt);
}

// The characters the table lacks: their documented stand-ins, else the substitute.
TEST(ToRdsByte, GivesTheTablesByteOrAStandInOrTheSubstitute) {
    const struct {
        char32_t cp;
        uint8_t byte;
    } cases[] = {
        // in the table
        {U'\u00E9', 0x82},
        {U'\u00F1', 0x9A},
        {U'\u00FC', 0x99},
        {U'\u00E4', 0x91},
        {U'\u00DF', 0x8D},
        {U'\u00F8', 0xF7},
        {U'\u20AC', 0xA9},
        {U'$', 0xAB},
        {U'\u00A4', 0x24},
        {U'\u00AD', 0x1F},
        // letters without their marks
        {U'\u00FF', 'y'},
        {U'\u0100', 'A'},
        {U'\u0105', 'a'},
        {U'\u0141', 'L'},
        {U'\u0142', 'l'},
        {U'\u016F', 'u'},
        {U'\u017F', 's'},
        {U'\u0110', 0xCE},  // D with stroke as eth, the same glyph
        // punctuation that reads alike
        {U'\u00AB', '"'},
        {U'\u00BB', '"'},
        {U'\u201C', '"'},
        {U'\u201E', '"'},
        {U'\u2019', '\''},
        {U'`', '\''},
        {U'\u2013', '-'},
        {U'\u2014', '-'},
        {U'\u00A0', ' '},
        {U'\u00B7', '.'},
        {U'\u00D7', 'x'},
        // nothing close: 0x5E and 0x7E are other characters in G0
        {U'^', kSubstituteByte},
        {U'~', kSubstituteByte},
        {U'\u0007', kSubstituteByte},
        {U'\u4E2D', kSubstituteByte},
        {U'\U0001F600', kSubstituteByte},
        {kNoCharacter, kSubstituteByte},
    };
    for (const auto &c : cases) EXPECT_EQ(int{toRdsByte(c.cp)}, int{c.byte}) << codePoint(c.cp);
}

// No letter of Latin-1 or Latin Extended-A is lost: each has its byte or an ASCII stand-in.
TEST(ToRdsByte, KeepsEveryLatinLetterReadable) {
    for (char32_t cp = 0xC0; cp <= 0x17F; ++cp) {
        if (cp == 0xD7 || cp == 0xF7) continue;  // multiplication and division signs
        const uint8_t byte = toRdsByte(cp);
        const bool ascii = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        EXPECT_TRUE(g0Byte(cp) || ascii || cp == 0x0110) << codePoint(cp);
        EXPECT_NE(byte, kSubstituteByte) << codePoint(cp);
    }
}

TEST(EncodeText, GivesOneByteACharacterAndTheSubstituteForIllFormedUtf8) {
    const struct {
        const char *what;
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"empty", "", ""},
        {"ASCII", "Radio 1", "Radio 1"},
        {"two-byte letters", "Café Grüße",
         "Caf\x82 Gr\x99\x8D"
         "e"},
        {"three-byte euro sign", "5 €", "5 \xA9"},
        {"four-byte character", "a\xF0\x9F\x98\x80z", "a?z"},
        {"stray continuation byte",
         "\x80"
         "A",
         "?A"},
        {"cut short at the end", "A\xC3", "A?"},
        {"cut short by a character",
         "\xE2\x82"
         "A",
         "??A"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"no UTF-8 lead byte", "\xFF", "?"},
    };
    for (const auto &c : cases) EXPECT_EQ(encodeText(c.utf8), c.bytes) << c.what;

    // And back through the decoder.
    const std::string bytes = encodeText("Bjørn på Ærø: 5 € – Łódź");
    char16_t out[kRoom];
    const size_t n =
        decodeText(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), out, kRoom);
    EXPECT_EQ(std::u16string(out, n), u"Bjørn på Ærø: 5 € - Lódź");
}

}  // namespace
}  // namespace rdstest
