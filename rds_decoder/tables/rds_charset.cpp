#include "rds_charset.hpp"

#include <iterator>

namespace tavrin::rds {
namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kEndOfHeadline = 0x0B;
constexpr uint8_t kEndOfText = 0x0D;
constexpr uint8_t kWordBreak = 0x1F;
constexpr char16_t kSoftHyphen = 0x00AD;

// The table switching pairs of EN 50067 Annex E: SI SI, SO SO and ESC n.
constexpr uint8_t kShiftIn = 0x0F;
constexpr uint8_t kShiftOut = 0x0E;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kEscapeG2 = 0x6E;

constexpr uint8_t kFirstCharacter = 0x20;
constexpr uint8_t kLastLowerHalfCharacter = 0x7E;

// The basic character set G0 from 0x20 on (IEC 62106-4 Table 5; EN 50067 Figure E.1 shows the
// same glyphs). 0x7F and 0xFF have no character.
constexpr char16_t kG0[] = {
    0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x2015, 0x005F,  // 0x58
    0x2016, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x203E, 0xFFFD,  // 0x78
    0x00E1, 0x00E0, 0x00E9, 0x00E8, 0x00ED, 0x00EC, 0x00F3, 0x00F2,  // 0x80
    0x00FA, 0x00F9, 0x00D1, 0x00C7, 0x015E, 0x00DF, 0x00A1, 0x0132,  // 0x88
    0x00E2, 0x00E4, 0x00EA, 0x00EB, 0x00EE, 0x00EF, 0x00F4, 0x00F6,  // 0x90
    0x00FB, 0x00FC, 0x00F1, 0x00E7, 0x015F, 0x011F, 0x0131, 0x0133,  // 0x98
    0x00AA, 0x03B1, 0x00A9, 0x2030, 0x011E, 0x011B, 0x0148, 0x0151,  // 0xA0
    0x03C0, 0x20AC, 0x00A3, 0x0024, 0x2190, 0x2191, 0x2192, 0x2193,  // 0xA8
    0x00BA, 0x00B9, 0x00B2, 0x00B3, 0x00B1, 0x0130, 0x0144, 0x0171,  // 0xB0
    0x00B5, 0x00BF, 0x00F7, 0x00B0, 0x00BC, 0x00BD, 0x00BE, 0x00A7,  // 0xB8
    0x00C1, 0x00C0, 0x00C9, 0x00C8, 0x00CD, 0x00CC, 0x00D3, 0x00D2,  // 0xC0
    0x00DA, 0x00D9, 0x0158, 0x010C, 0x0160, 0x017D, 0x00D0, 0x013F,  // 0xC8
    0x00C2, 0x00C4, 0x00CA, 0x00CB, 0x00CE, 0x00CF, 0x00D4, 0x00D6,  // 0xD0
    0x00DB, 0x00DC, 0x0159, 0x010D, 0x0161, 0x017E, 0x0111, 0x0140,  // 0xD8
    0x00C3, 0x00C5, 0x00C6, 0x0152, 0x0177, 0x00DD, 0x00D5, 0x00D8,  // 0xE0
    0x00DE, 0x014A, 0x0154, 0x0106, 0x015A, 0x0179, 0x0166, 0x00F0,  // 0xE8
    0x00E3, 0x00E5, 0x00E6, 0x0153, 0x0175, 0x00FD, 0x00F5, 0x00F8,  // 0xF0
    0x00FE, 0x014B, 0x0155, 0x0107, 0x015B, 0x017A, 0x0167, 0xFFFD,  // 0xF8
};
static_assert(std::size(kG0) == 256 - kFirstCharacter);

char16_t controlCode(uint8_t byte) {
    switch (byte) {
        case kLineFeed:
        case kEndOfHeadline:  // the headline's end is shown as a line break
            return kLineFeed;
        case kEndOfText:
            return 0;
        case kWordBreak:
            return kSoftHyphen;
        default:
            return kNoCharacter;
    }
}

// The table that a pair of bytes switches to, when they are a switching pair.
std::optional<CodeTable> switchedTable(uint8_t first, uint8_t second) {
    if (first == kShiftIn && second == kShiftIn) return CodeTable::G0;
    if (first == kShiftOut && second == kShiftOut) return CodeTable::G1;
    if (first == kEscape && second == kEscapeG2) return CodeTable::G2;
    return std::nullopt;
}

// Where the table lacks a character, one that reads alike (toRdsByte()). U+0110, D with
// stroke, goes as 0xCE, eth: the two glyphs are the same.
struct StandIn {
    char32_t codePoint;
    uint8_t byte;
};
constexpr StandIn kStandIns[] = {
    {0x0060, '\''}, {0x00A0, ' '}, {0x00A2, 'c'}, {0x00AB, '"'},  {0x00B4, '\''}, {0x00B7, '.'},
    {0x00BB, '"'},  {0x00D7, 'x'}, {0x00FF, 'y'}, {0x0110, 0xCE}, {0x2010, '-'},  {0x2011, '-'},
    {0x2012, '-'},  {0x2013, '-'}, {0x2014, '-'}, {0x2018, '\''}, {0x2019, '\''}, {0x201A, '\''},
    {0x201B, '\''}, {0x201C, '"'}, {0x201D, '"'}, {0x201E, '"'},  {0x201F, '"'},  {0x2032, '\''},
    {0x2033, '"'},  {0x2212, '-'},
};

// The letters of Latin Extended-A, U+0100..U+017F, without their marks; only those the table
// lacks are looked up here.
constexpr char kExtendedABase[] =
    "AaAaAaCcCcCcCcDd"   // U+0100
    "DdEeEeEeEeEeGgGg"   // U+0110
    "GgGgHhHhIiIiIiIi"   // U+0120
    "IiIiJjKkkLlLlLlL"   // U+0130
    "lLlNnNnNnnNnOoOo"   // U+0140
    "OoOoRrRrRrSsSsSs"   // U+0150
    "SsTtTtTtUuUuUuUu"   // U+0160
    "UuUuWwYyYZzZzZzs";  // U+0170
constexpr char32_t kExtendedAFirst = 0x0100;
static_assert(std::size(kExtendedABase) == 128 + 1);

std::optional<uint8_t> standIn(char32_t codePoint) {
    for (const StandIn &s : kStandIns)
        if (s.codePoint == codePoint) return s.byte;
    if (codePoint >= kExtendedAFirst && codePoint - kExtendedAFirst < 128)
        return static_cast<uint8_t>(kExtendedABase[codePoint - kExtendedAFirst]);
    return std::nullopt;
}

// The code point of the UTF-8 sequence at text[at], and its length; nullopt when the sequence
// there is ill-formed (then one byte is skipped).
std::optional<char32_t> codePointAt(std::string_view text, size_t at, size_t *length) {
    *length = 1;
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x80) return lead;
    size_t count = 0;
    char32_t cp = 0;
    char32_t least = 0;  // the smallest code point of this length: anything below is overlong
    if ((lead & 0xE0) == 0xC0) {
        count = 2;
        cp = lead & 0x1Fu;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3;
        cp = lead & 0x0Fu;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4;
        cp = lead & 0x07u;
        least = 0x10000;
    } else {
        return std::nullopt;  // a continuation byte or 0xF8..0xFF
    }
    if (text.size() - at < count) return std::nullopt;
    for (size_t i = 1; i < count; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        cp = cp << 6 | (next & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    *length = count;
    return cp;
}

}  // namespace

char16_t toUnicode(uint8_t byte, CodeTable table) {
    if (byte < kFirstCharacter) return controlCode(byte);
    // The upper halves of G1 and G2 are not transcribed.
    if (table != CodeTable::G0 && byte > kLastLowerHalfCharacter) return kNoCharacter;
    return kG0[byte - kFirstCharacter];
}

size_t decodeText(const uint8_t *bytes, size_t count, char16_t *out, size_t outUnits) {
    if (out == nullptr || outUnits == 0) return 0;
    if (bytes == nullptr) count = 0;
    CodeTable table = CodeTable::G0;
    size_t written = 0;
    for (size_t i = 0; i < count && written + 1 < outUnits; ++i) {
        if (i + 1 < count) {
            if (const std::optional<CodeTable> next = switchedTable(bytes[i], bytes[i + 1])) {
                table = *next;
                ++i;
                continue;
            }
        }
        const char16_t unit = toUnicode(bytes[i], table);
        if (unit == 0) break;
        out[written++] = unit;
    }
    out[written] = 0;
    return written;
}

std::optional<uint8_t> g0Byte(char32_t codePoint) {
    switch (codePoint) {
        case kLineFeed:
            return kLineFeed;
        case kEndOfText:
            return kEndOfText;
        case kSoftHyphen:
            return kWordBreak;
        default:
            break;
    }
    if (codePoint == kNoCharacter) return std::nullopt;  // 0x7F and 0xFF are no characters
    // A plain scan: texts are encoded once, when a station is set up, not per group.
    for (size_t i = 0; i < std::size(kG0); ++i)
        if (kG0[i] == codePoint) return static_cast<uint8_t>(kFirstCharacter + i);
    return std::nullopt;
}

uint8_t toRdsByte(char32_t codePoint) {
    if (const std::optional<uint8_t> exact = g0Byte(codePoint)) return *exact;
    return standIn(codePoint).value_or(kSubstituteByte);
}

std::string encodeText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        size_t length = 1;
        const std::optional<char32_t> cp = codePointAt(utf8, at, &length);
        out.push_back(static_cast<char>(cp ? toRdsByte(*cp) : kSubstituteByte));
        at += length;
    }
    return out;
}

}  // namespace tavrin::rds
