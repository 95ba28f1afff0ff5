// Group 4A: clock time and date, from the broadcast UTC and offset to the local date.
#pragma once

#include <cstdint>

#include "rds_state.hpp"

namespace tavrin {

// The calendar fields of a Modified Julian Day.
struct CalendarDate {
    int32_t year = 0;
    int32_t month = 0;    // 1..12
    int32_t day = 0;      // 1..31
    int32_t weekday = 0;  // 1 = Monday .. 7 = Sunday
    int32_t weekNumber = 0;
    int32_t weekYear = 0;  // the year the week belongs to
};

// The RDS standard's conversion (EN 50067 annex G), in double precision. It gives the
// Gregorian date and the ISO 8601 week from 1 March 1900 to 28 February 2100; outside that
// range the same formulas apply unchanged (and never overflow).
CalendarDate mjdToDate(int32_t mjd);

// Local time of day and the local day number.
struct LocalTime {
    int32_t mjd = 0;
    int32_t hour = 0;    // 0..23
    int32_t minute = 0;  // 0..59
};

// Applies a signed offset in half hours to a UTC time as broadcast (hour 0..31, minute 0..63:
// out-of-range values are carried, not rejected), moving the day when midnight is crossed.
LocalTime toLocalTime(int32_t mjd, int32_t utcHour, int32_t utcMinute, int32_t offsetHalfHours);

// Two-letter weekday abbreviation of weekday 1..7 ("Mo" .. "Su") into out, zero-terminated;
// other values give an empty text.
inline constexpr int kWeekdayTextUnits = 10;
void weekdayAbbreviation(int32_t weekday, char16_t (&out)[kWeekdayTextUnits]);

// Decodes blocks B, C and D of a group 4A into the state, writes the date line and announces
// code 4 once everything is stored. `section` is the caller's open write section.
void decodeClockTime(WriteSection &section, uint16_t blockB, uint16_t blockC, uint16_t blockD);

// The same within a write section of its own. The pump thread only.
void decodeClockTime(uint16_t blockB, uint16_t blockC, uint16_t blockD);

}  // namespace tavrin
