/*
 * Turns the blocks of a clock group into local date and time. The broadcast offset is applied to
 * the UTC time first, and only the resulting local day number goes through the calendar formulas,
 * so date, weekday and week all follow local midnight. The results are stored inside one write
 * section, which is paused while the debug line and the callback run and then resumed for its
 * owner.
 */
#include "clock_time.hpp"

#include <rds_group_layout.hpp>

#include "debug_print.hpp"

namespace tavrin {
namespace {

constexpr int32_t kMinutesPerHour = 60;
constexpr int32_t kHoursPerDay = 24;
constexpr int32_t kMinutesPerHalfHour = 30;
constexpr int32_t kDaysPerWeek = 7;

constexpr char16_t kWeekdayNames[] = u"MoTuWeThFrSaSu";

// int() of the conversion formulas: truncation toward zero, wide enough for any day number.
int64_t truncated(double value) {
    return static_cast<int64_t>(value);
}

}  // namespace

CalendarDate mjdToDate(int32_t mjd) {
    const double day = mjd;
    const int64_t yPrime = truncated((day - 15078.2) / 365.25);
    const int64_t yearDays = truncated(static_cast<double>(yPrime) * 365.25);
    const int64_t mPrime = truncated((day - 14956.1 - static_cast<double>(yearDays)) / 30.6001);
    const int64_t monthDays = truncated(static_cast<double>(mPrime) * 30.6001);
    // January and February count as months 14 and 15 of the year before, and k moves them back.
    // Day 51544 gives yPrime 99, yearDays 36159, mPrime 14 and monthDays 428, hence 1 January
    // 2000.
    const int64_t k = (mPrime == 14 || mPrime == 15) ? 1 : 0;
    const int64_t wPrime = truncated(day / 7.0 - 2144.64);
    const int64_t wy = truncated(static_cast<double>(wPrime) * 28.0 / 1461.0 - 0.0079);

    CalendarDate date;
    date.day = static_cast<int32_t>(int64_t{mjd} - 14956 - yearDays - monthDays);
    date.year = static_cast<int32_t>(yPrime + k + 1900);
    date.month = static_cast<int32_t>(mPrime - 1 - 12 * k);
    date.weekday = static_cast<int32_t>((int64_t{mjd} + 2) % kDaysPerWeek + 1);
    // The week has its own year: for day 51544 wPrime is 5218 and wy is 99, so the result is week
    // 5218 - 5166 = 52 of 1999, although the date is in 2000.
    date.weekNumber =
        static_cast<int32_t>(wPrime - truncated(static_cast<double>(wy) * 1461.0 / 28.0 + 0.41));
    date.weekYear = static_cast<int32_t>(wy + 1900);
    return date;
}

LocalTime toLocalTime(int32_t mjd, int32_t utcHour, int32_t utcMinute, int32_t offsetHalfHours) {
    // Division truncates toward zero, so the remainder keeps the offset's sign: -7 splits into -3
    // hours and -1 half hour, and 02:15 becomes 22:45 of the day before.
    const int32_t wholeHours = offsetHalfHours / 2;
    const int32_t halfHour = offsetHalfHours - 2 * wholeHours;  // -1, 0 or +1
    LocalTime local{mjd, utcHour + wholeHours, utcMinute + kMinutesPerHalfHour * halfHour};
    // One step each way is enough for anything a group can carry.
    if (local.minute >= kMinutesPerHour) {
        local.minute -= kMinutesPerHour;
        local.hour += 1;
    } else if (local.minute < 0) {
        local.minute += kMinutesPerHour;
        local.hour -= 1;
    }
    // The minutes must be settled first, because their carry can itself push the hour across
    // midnight.
    if (local.hour >= kHoursPerDay) {
        local.hour -= kHoursPerDay;
        local.mjd += 1;
    } else if (local.hour < 0) {
        local.hour += kHoursPerDay;
        local.mjd -= 1;
    }
    return local;
}

void weekdayAbbreviation(int32_t weekday, char16_t (&out)[kWeekdayTextUnits]) {
    for (char16_t &c : out) c = 0;
    // The text is already all zeros here, so leaving early gives the empty string and keeps the
    // index inside the name table.
    if (weekday < 1 || weekday > kDaysPerWeek) return;
    const int32_t at = 2 * (weekday - 1);
    out[0] = kWeekdayNames[at];
    out[1] = kWeekdayNames[at + 1];
}

void decodeClockTime(WriteSection &section, uint16_t blockB, uint16_t blockC, uint16_t blockD) {
    const auto [mjd, utcHour, utcMinute, offset] =
        ::rds::layout::clockFields(blockB, blockC, blockD);

    const LocalTime local = toLocalTime(mjd, utcHour, utcMinute, offset);
    const CalendarDate date = mjdToDate(local.mjd);

    RdsState &s = rdsState();
    s.localOffset.set(offset);
    s.hour.set(local.hour);
    s.minute.set(local.minute);
    s.year.set(date.year);
    s.month.set(date.month);
    s.day.set(date.day);
    s.weekday.set(date.weekday);
    s.weekNumber.set(date.weekNumber);
    s.weekYear.set(date.weekYear);

    // Everything is stored: readers need not wait for the debugger or the client.
    section.pause();
    char16_t weekdayText[kWeekdayTextUnits];
    weekdayAbbreviation(date.weekday, weekdayText);
    debugPrint(u"Date: %s %02d.%02d.%04d %02d:%02d, Week %02d/%04d\r\n",
               static_cast<const char16_t *>(weekdayText), date.day, date.month, date.year,
               local.hour, local.minute, date.weekNumber, date.weekYear);
    // The section is already paused by hand, so the form without a section argument is used.
    fireCallback(RdsCbClockTime);
    section.resume();
}

void decodeClockTime(uint16_t blockB, uint16_t blockC, uint16_t blockD) {
    WriteSection section(rdsState());
    decodeClockTime(section, blockB, blockC, blockD);
}

}  // namespace tavrin
