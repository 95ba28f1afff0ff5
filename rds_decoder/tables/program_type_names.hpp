// Display names of the programme type codes: RDS (EN 50067 Annex F) and RBDS (NRSC-4-B).
// Pure functions, no state; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin::rds {

enum class PtyNameTable : uint8_t { Rds, Rbds };

// The display name of PTY 0..31 in the given table: the 8-character form, or with longForm
// the 16-character form. ASCII, at most 8 or 16 characters, without padding. Empty for a code
// the table leaves unassigned (RBDS 27 and 28) and for pty outside 0..31. The view, empty ones
// included, points at a static NUL-terminated string that lives as long as the program.
std::string_view programTypeName(int32_t pty, PtyNameTable table, bool longForm);

}  // namespace tavrin::rds
