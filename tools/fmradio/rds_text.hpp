// Turning what tavrin decodes into text for people and scripts.
#pragma once

#include <cstdint>
#include <string>

namespace fmradio {

// RDS characters (bytes widened to 16 bits, as tavrin gives them) as UTF-8, up to the first
// zero or carriage return; trailing spaces dropped. Bytes above 0x7F are read as Latin-1,
// which is how the simulated stations write them.
std::string rdsToUtf8(const char16_t *text, size_t maxUnits);

// Debug text (UTF-16) as UTF-8, without its line end.
std::string utf16ToUtf8(const char16_t *text);

// The programme type's name (European RDS table), "" for numbers out of range.
const char *ptyName(int pty);

// 99500 -> "99.5", 88300 -> "88.3", 99550 -> "99.55".
std::string formatMHz(uint32_t kHz);

// "0x5A34".
std::string formatPi(uint32_t pi);

// Local clock time as ISO 8601 with the offset: "2024-03-10T13:34:00+05:30".
std::string formatClockTime(int year, int month, int day, int hour, int minute,
                            int offsetHalfHours);

}  // namespace fmradio
