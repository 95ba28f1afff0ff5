// Turning what tavrin decodes into text for people and scripts.
#pragma once

#include <cstdint>
#include <string>

namespace fmradio {

// RDS characters (bytes widened to 16 bits, as tavrin gives them) as UTF-8, up to the first
// zero or carriage return; trailing spaces dropped. Bytes above 0x7F are read as Latin-1,
// which is how the simulated stations write them.
std::string rdsToUtf8(const char16_t *text, size_t maxUnits);

// Unicode text (UTF-16, as the full decoder gives it through the RDS character table) as
// UTF-8, up to the first zero; control codes shown as spaces, trailing spaces dropped.
std::string unicodeToUtf8(const char16_t *text, size_t maxUnits);

// Debug text (UTF-16) as UTF-8, without its line end.
std::string utf16ToUtf8(const char16_t *text);

// The programme type's name (European RDS table), "" for numbers out of range.
const char *ptyName(int pty);

// TP and TA read together, as the RDS standard gives them: TP=1 TA=0 a traffic programme,
// TP=1 TA=1 a traffic announcement on air now, TP=0 TA=1 a programme that carries EON
// information about another station that has traffic announcements (not an announcement).
enum class Traffic { None, Programme, Announcement, OtherStation };
Traffic trafficOf(bool tp, bool ta);
// For the station table's TP/TA column: "--/--", "TP/--", "TP/TA", "EON".
const char *trafficColumn(Traffic t);
// For people: "no TP", "TP: traffic programme", ...
const char *trafficText(Traffic t);
// For JSON: "none", "tp", "announcement", "eon".
const char *trafficName(Traffic t);

// 99500 -> "99.5", 88300 -> "88.3", 99550 -> "99.55".
std::string formatMHz(uint32_t kHz);

// "0x5A34".
std::string formatPi(uint32_t pi);

// UTC as ISO 8601: 1598023740 -> "2020-08-21T15:29:00Z".
std::string formatUtc(int64_t secondsSince1970);

// A local time offset in half hours as ISO 8601: 11 -> "+05:30", -7 -> "-03:30".
std::string formatOffset(int offsetHalfHours);

// Local clock time as ISO 8601 with the offset: "2024-03-10T13:34:00+05:30".
std::string formatClockTime(int year, int month, int day, int hour, int minute,
                            int offsetHalfHours);

}  // namespace fmradio
