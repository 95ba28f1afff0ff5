// Turning what tavrin decodes into text for people and scripts.
#pragma once

#include <cstdint>
#include <string>

namespace fmradio {

// Unicode text (UTF-16, as the full decoder gives it through the RDS character table) as
// UTF-8, up to the first zero; control codes shown as spaces, trailing spaces dropped.
std::string unicodeToUtf8(const char16_t *text, size_t maxUnits);

// Debug text (UTF-16) as UTF-8, without its line end.
std::string utf16ToUtf8(const char16_t *text);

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

// The local time of a UTC instant and its offset, ISO 8601 with the offset:
// (1598023740, 4) -> "2020-08-21T17:29:00+02:00".
std::string formatLocalTime(int64_t utcSecondsSince1970, int offsetHalfHours);

}  // namespace fmradio
