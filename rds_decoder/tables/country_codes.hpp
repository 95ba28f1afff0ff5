// Countries from the Extended Country Code and the PI's country nibble (EN 50067 Annex D and
// Annex N, with the later allocations), and the language codes of group 1A variant 3 (EN 50067
// Annex J). Pure functions, no state; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin::rds {

// The ISO 3166-1 alpha-2 code of the country that an ECC and a PI's country nibble (PI >> 12)
// name together, e.g. ECC 0xE2 with nibble 2 -> "CZ". Current codes (RS, CD); "XK" (Kosovo) is
// user-assigned and "AN" (Netherlands Antilles) withdrawn, both as the RDS tables give them.
// Several cells name the same country. Covered: ECC A0..A6, D0..D4, E0..E5, F0..F4. Empty when
// the cell is unallocated or not known, when the nibble is 0 or above 15, and for any other ECC.
// The view, empty ones included, points at a static NUL-terminated string.
std::string_view countryCode(uint8_t ecc, uint8_t piCountryNibble);

// The English name of the same cell's country, e.g. "Czechia" (ASCII; a few cells name a part,
// e.g. "Australia - Victoria", "Tanzania - Zanzibar"). Empty exactly where countryCode() is.
std::string_view countryName(uint8_t ecc, uint8_t piCountryNibble);

// The language of a group 1A variant 3 code 0x00..0x7F, spelled as EN 50067 Table J.1 prints
// it (e.g. 0x09 "English", 0x74 "Churash"); 0x00 is "Unknown/not applicable" and 0x40
// "Background sound/Clean feed". Empty for an unassigned or nationally reserved code and for
// codes above 0x7F. The view points at a static NUL-terminated string.
std::string_view languageName(uint8_t code);

}  // namespace tavrin::rds
