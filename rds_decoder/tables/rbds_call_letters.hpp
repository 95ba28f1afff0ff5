// North-American call letters from a PI code (NRSC-4-B Annex D), for receivers in RBDS mode.
// Pure function, no state; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin::rds {

// The call letters that an RBDS PI encodes. The special forms are undone first, the first
// that matches only: 0xAFA1..0xAFA9 (A F A P1) is P1 0 0 0, any other 0xAFxx (A F P1 P2) is
// P1 P2 0 0, any other 0xAxxx (A P1 P3 P4) is P1 0 P3 P4. Then 0x1000..0x54A7 are K + three
// letters (0x1000 "KAAA" .. 0x54A7 "KZZZ"), 0x54A8..0x994F W + three letters, and 0x9950..0x99B9
// the fixed three-letter calls (0x9978 "WHO"). Empty for everything else: 0x0000..0x0FFF, the
// free codes of 0x9950..0x99B9, 0x99BA..0x9FFF, the network codes with first nibble B, D or E,
// and Canada's and Mexico's own codes (first nibble C or F). A PI that decodes is no proof that
// such a station is licensed.
// Always writes the result into `storage` as a NUL-terminated string (an empty one when there
// are no letters). The view points into `storage` for four letters or none, valid while
// `storage` holds this result, and at a static table entry for three letters.
std::string_view rbdsCallLetters(uint16_t pi, char (&storage)[5]);

}  // namespace tavrin::rds
