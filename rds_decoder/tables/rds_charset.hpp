// RDS text bytes to UTF-16: the code tables of EN 50067 Annex E and the switching between them;
// and the other direction, Unicode to basic-set (G0) bytes, for encoders. Pure functions, no
// state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::rds {

enum class CodeTable : uint8_t { G0, G1, G2 };

// What a byte with no character in its table gives: U+FFFD REPLACEMENT CHARACTER, so that a
// display shows something was there instead of silently closing the gap.
inline constexpr char16_t kNoCharacter = 0xFFFD;

// One byte of RDS text in the given code table as a UTF-16 unit.
//   G0: 0x20..0xFE as the basic character set (IEC 62106-4 Table 5 code points; 0x24 is the
//   currency sign, 0xAB the dollar sign).
//   Control codes, in every table: 0x0A -> U+000A (line break), 0x0B -> U+000A (end of
//   headline, shown as a line break), 0x1F -> U+00AD (soft hyphen), 0x0D -> 0 (end of text).
//   Every other byte without a character gives kNoCharacter: 0x00..0x1F otherwise (the
//   switching codes 0x0E, 0x0F, 0x1B included when they stand alone), 0x7F and 0xFF.
//   G1, G2: their cells 0x20..0x7E are read as in G0; their upper halves are not transcribed,
//   so 0x7F..0xFF give kNoCharacter rather than a guessed letter.
char16_t toUnicode(uint8_t byte, CodeTable table = CodeTable::G0);

// Decodes `count` raw text bytes (a null `bytes` reads as none) into `out`, which has
// room for `outUnits` units including the terminating 0. Starts in G0; the pairs 0x0F 0x0F
// (G0), 0x0E 0x0E (G1) and 0x1B 0x6E (G2) switch the table from there on, anywhere in the
// text, and produce nothing themselves. Every other byte gives toUnicode()'s unit in the
// current table (kNoCharacter included). Stops at 0x0D, at the end of the bytes, or when
// `out` is full. The terminator is always written when outUnits > 0; with outUnits 0 (or a
// null `out`) nothing is written. Returns the number of units written, without the terminator.
size_t decodeText(const uint8_t *bytes, size_t count, char16_t *out, size_t outUnits);

// What a character gives that the table lacks and that has no stand-in (below): a question
// mark, so that a display shows something was there, as kNoCharacter does the other way.
inline constexpr uint8_t kSubstituteByte = '?';

// The G0 byte of exactly this character: the inverse of toUnicode() in G0 wherever a character
// has one byte (0x20..0xFE without 0x7F, 0x1F for U+00AD soft hyphen), U+000A -> 0x0A (0x0B
// also reads as U+000A; the line feed is the one written) and U+000D -> 0x0D (the end of a
// text). nullopt for every other code point: the table has no byte for it.
std::optional<uint8_t> g0Byte(char32_t codePoint);

// The byte to send for a character in G0 text, never nullopt:
//   - g0Byte() where the table has the character;
//   - else a stand-in that reads alike: a Latin letter of U+00C0..U+017F without its mark
//     (y for U+00FF, A for U+0100, L for U+0141, ...; U+0110 D with stroke as 0xCE, whose
//     glyph is the same), U+00A0 no-break space as a space, U+00AB, U+00BB and the double
//     quotation marks U+201C..U+201F, U+2033 as '"', the single ones U+2018..U+201B, U+2032,
//     U+0060 and U+00B4 as an apostrophe, the hyphens and dashes U+2010..U+2014 and U+2212 as
//     '-', U+00B7 middle dot as '.', U+00D7 as 'x', U+00A2 as 'c';
//   - else kSubstituteByte: '^' and '~' (0x5E and 0x7E are other characters in G0), other
//     control codes, every other character.
uint8_t toRdsByte(char32_t codePoint);

// UTF-8 text as G0 bytes, one byte per character (toRdsByte()), so that decodeText() of the
// result gives the text back wherever the table has its characters. Each byte of an ill-formed
// sequence (a stray continuation byte, a sequence cut short, an overlong form, a surrogate,
// beyond U+10FFFF) gives kSubstituteByte.
std::string encodeText(std::string_view utf8);

}  // namespace tavrin::rds
