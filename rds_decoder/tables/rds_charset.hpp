// RDS text bytes to UTF-16: the code tables of EN 50067 Annex E and the switching between them.
// Pure functions, no state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace tavrin::rds
