/*
 * Checks day-number conversion against a second calendar made by stepping through the days, then
 * sends 4A groups through the decoder. The direct tests compare dates, ISO weeks and weekday
 * texts, including day numbers far outside the valid range. The decoder tests look at the same 4A
 * result in up to three places: the getters, the debug lines, and the snapshot recorded inside the
 * callback. They share the decoder's global state, which the fixture clears around each test, so
 * within a test the order of the decoded groups matters.
 */
#include "clock_time.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "decoder_fixture.hpp"
#include "station_events.hpp"

namespace rdstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- an independent calendar: walk the days one by one -------------------------------------

constexpr int32_t kFirstValidMjd = 15079;  // 1 March 1900
// 2000 is a leap year while 1900 and 2100 are not, so between these two limits every fourth year
// has a 29 February without exception.
constexpr int32_t kLastValidMjd = 88127;   // 28 February 2100
// Starting on a Monday lets the weekday be taken from the distance to this day modulo 7. January
// and February 1900 lie before the first valid day and serve as margin for week lookups.
constexpr int32_t kWalkStartMjd = 15020;   // 1 January 1900, a Monday
// expectedDate looks up the Thursday of a day's week, which can be up to three days later, so the
// walk must run past the last valid day.
constexpr int32_t kWalkEndMjd = kLastValidMjd + 7;

struct CivilDay {
    int year, month, day, dayOfYear;
};

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Index: MJD - kWalkStartMjd.
const std::vector<CivilDay> &calendar() {
    // Built once, on the first call, and kept for the whole run; the references civil() hands out
    // stay valid because the vector is const.
    static const std::vector<CivilDay> days = [] {
        std::vector<CivilDay> walk;
        CivilDay d{1900, 1, 1, 1};
        for (int32_t mjd = kWalkStartMjd; mjd <= kWalkEndMjd; ++mjd) {
            walk.push_back(d);
            // The comma steps both counters, but only the day of the month is compared. After 31
            // December dayOfYear has become 366 or 367, and the year branch sets it back to 1.
            if (++d.dayOfYear, ++d.day > daysInMonth(d.year, d.month)) {
                d.day = 1;
                if (++d.month > 12) {
                    d.month = 1;
                    ++d.year;
                    d.dayOfYear = 1;
                }
            }
        }
        return walk;
    }();
    return days;
}

const CivilDay &civil(int32_t mjd) {
    // A day before the walk start turns into a huge unsigned index, so at() throws for days on
    // either side of the walk instead of reading outside the vector.
    return calendar().at(mjd - kWalkStartMjd);
}

// ISO 8601: weeks start on Monday and belong to the year of their Thursday.
tavrin::CalendarDate expectedDate(int32_t mjd) {
    const CivilDay &d = civil(mjd);
    // 1 is Monday and 7 is Sunday. For MJD 45218 the distance is 30198, a multiple of 7, which
    // gives 1.
    const int weekday = (mjd - kWalkStartMjd) % 7 + 1;
    // Moving to the Thursday settles both week number and week year. For Monday 29 December 2008
    // (54829) it is 54832, 1 January 2009, so day of year 1 gives week 1 of 2009.
    const CivilDay &thursday = civil(mjd + 4 - weekday);
    return {d.year, d.month, d.day, weekday, (thursday.dayOfYear - 1) / 7 + 1, thursday.year};
}

TEST(MjdToDate, MatchesTheGregorianCalendarAndIsoWeeksOverTheWholeValidRange) {
    int mismatches = 0;
    // Stops after ten mismatches, so that a broken formula does not print a failure for each of
    // some 73,000 days.
    for (int32_t mjd = kFirstValidMjd; mjd <= kLastValidMjd && mismatches < 10; ++mjd) {
        const tavrin::CalendarDate got = tavrin::mjdToDate(mjd);
        const tavrin::CalendarDate want = expectedDate(mjd);
        const bool same = got.year == want.year && got.month == want.month && got.day == want.day &&
                          got.weekday == want.weekday && got.weekNumber == want.weekNumber &&
                          got.weekYear == want.weekYear;
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "MJD " << mjd << ": got " << got.year << "-" << got.month << "-"
                          << got.day << " wd " << got.weekday << " week " << got.weekNumber << "/"
                          << got.weekYear << ", want " << want.year << "-" << want.month << "-"
                          << want.day << " wd " << want.weekday << " week " << want.weekNumber
                          << "/" << want.weekYear;
        }
    }
}

TEST(MjdToDate, NamedDays) {
    struct Case {
        const char *name;
        int32_t mjd;
        tavrin::CalendarDate want;
    };
    // Days picked for their edges: Sunday against Monday, both directions in which week year and
    // calendar year differ, a leap day, and the two range limits. 3 January 2010 is a Sunday whose
    // Thursday is 31 December 2009, day 365, hence (365 - 1) / 7 + 1 = 53.
    const Case cases[] = {
        {"6 September 1982", 45218, {1982, 9, 6, 1, 36, 1982}},
        {"5 September 1982", 45217, {1982, 9, 5, 7, 35, 1982}},
        {"29 December 2008 is in week 1 of 2009", 54829, {2008, 12, 29, 1, 1, 2009}},
        {"3 January 2010 is in week 53 of 2009", 55199, {2010, 1, 3, 7, 53, 2009}},
        {"4 January 2010", 55200, {2010, 1, 4, 1, 1, 2010}},
        {"29 February 2000", 51603, {2000, 2, 29, 2, 9, 2000}},
        {"first valid day", kFirstValidMjd, {1900, 3, 1, 4, 9, 1900}},
        {"last valid day", kLastValidMjd, {2100, 2, 28, 7, 8, 2100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const tavrin::CalendarDate got = tavrin::mjdToDate(c.mjd);
        EXPECT_EQ(got.year, c.want.year);
        EXPECT_EQ(got.month, c.want.month);
        EXPECT_EQ(got.day, c.want.day);
        EXPECT_EQ(got.weekday, c.want.weekday);
        EXPECT_EQ(got.weekNumber, c.want.weekNumber);
        EXPECT_EQ(got.weekYear, c.want.weekYear);
    }
}

TEST(MjdToDate, AnyDayNumberGivesAnAnswerWithoutOverflow) {
    // Outside the formulas' range the results are whatever they give; they must not trap
    // the sanitizers, and the weekday must stay a valid index where decodeClockTime can go.
    for (int32_t mjd : {INT32_MIN, -1000000, -2, -1, 0, 131072, 1000000, INT32_MAX}) {
        SCOPED_TRACE(mjd);
        const tavrin::CalendarDate d = tavrin::mjdToDate(mjd);
        // Only the upper bound is asked for at these extremes; the lower bound is checked below,
        // for day numbers from -1 to 131072.
        EXPECT_LE(d.weekday, 7);
    }
    for (int32_t mjd = -1; mjd <= 131072; mjd += 131073 / 97)
        EXPECT_GE(tavrin::mjdToDate(mjd).weekday, 1) << mjd;
    // One day before MJD 0. The decoder's 17-bit day number cannot be negative itself, but a
    // negative local offset can carry midnight of day 0 back to it.
    EXPECT_EQ(tavrin::mjdToDate(-1).weekday, 2);  // 16 November 1858, a Tuesday
}

TEST(WeekdayAbbreviation, TwoLettersFromMondayAndNothingOutsideTheWeek) {
    const char16_t *names[] = {u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa", u"Su"};
    char16_t text[tavrin::kWeekdayTextUnits];
    for (int weekday = 1; weekday <= 7; ++weekday) {
        tavrin::weekdayAbbreviation(weekday, text);
        EXPECT_EQ(std::u16string(text), names[weekday - 1]);
        EXPECT_EQ(text[2], 0);
    }
    // The buffer still holds "Su" from the loop above, so an empty result shows that the function
    // itself wrote the terminator.
    for (int weekday : {0, -5, 8, INT_MAX}) {
        tavrin::weekdayAbbreviation(weekday, text);
        EXPECT_EQ(std::u16string(text), u"") << weekday;
    }
}

// --- group 4A through the decoder -----------------------------------------------------------

struct ClockCase {
    const char *name;
    Group group;
    DateInfo want;  // offset, hour, minute, year, month, day, weekday, week, week year
    const char16_t *line;
};

// The fourth argument of group4A counts half hours. In the second case 23:45 plus 11 * 30 minutes
// is 1755 minutes; less 1440 that leaves 315, or 05:15 on the next day. No row expects the same
// DateInfo as the row before it, so a value left over from the previous case would fail.
const ClockCase kClockCases[] = {
    {"example of the standard",
     group4A(45218, 14, 30, 0),
     {0, 14, 30, 1982, 9, 6, 1, 36, 1982},
     u"Date: Mo 06.09.1982 14:30, Week 36/1982\r\n"},
    {"+5.5 h across midnight forward",
     group4A(45218, 23, 45, 11),
     {11, 5, 15, 1982, 9, 7, 2, 36, 1982},
     u"Date: Tu 07.09.1982 05:15, Week 36/1982\r\n"},
    {"-3.5 h across midnight backward",
     group4A(45218, 0, 10, -7),
     {-7, 20, 40, 1982, 9, 5, 7, 35, 1982},
     u"Date: Su 05.09.1982 20:40, Week 35/1982\r\n"},
    {"-1 h the same day",
     group4A(45218, 12, 0, -2),
     {-2, 11, 0, 1982, 9, 6, 1, 36, 1982},
     u"Date: Mo 06.09.1982 11:00, Week 36/1982\r\n"},
    {"negative zero offset",
     group4A(45218, 12, 0, 0, true),
     {0, 12, 0, 1982, 9, 6, 1, 36, 1982},
     u"Date: Mo 06.09.1982 12:00, Week 36/1982\r\n"},
    {"+0.5 h carries into the hour",
     group4A(45218, 10, 40, 1),
     {1, 11, 10, 1982, 9, 6, 1, 36, 1982},
     u"Date: Mo 06.09.1982 11:10, Week 36/1982\r\n"},
    {"+0.5 h onto midnight",
     group4A(45218, 23, 30, 1),
     {1, 0, 0, 1982, 9, 7, 2, 36, 1982},
     u"Date: Tu 07.09.1982 00:00, Week 36/1982\r\n"},
    {"-0.5 h before midnight",
     group4A(45218, 0, 0, -1),
     {-1, 23, 30, 1982, 9, 5, 7, 35, 1982},
     u"Date: Su 05.09.1982 23:30, Week 35/1982\r\n"},
    {"into a new year and ISO week",
     group4A(54831, 23, 0, 2),
     {2, 0, 0, 2009, 1, 1, 4, 1, 2009},
     u"Date: Th 01.01.2009 00:00, Week 01/2009\r\n"},
    {"onto a leap day",
     group4A(51602, 23, 30, 2),
     {2, 0, 30, 2000, 2, 29, 2, 9, 2000},
     u"Date: Tu 29.02.2000 00:30, Week 09/2000\r\n"},
    {"largest negative offset",
     group4A(45218, 0, 0, -31),
     {-31, 8, 30, 1982, 9, 5, 7, 35, 1982},
     u"Date: Su 05.09.1982 08:30, Week 35/1982\r\n"},
};

TEST_F(DecoderTest, ClockTimeGroupsGiveLocalTimeDateAndTheDateLine) {
    RdsRegisterCallback(recordingCallback);
    for (const ClockCase &c : kClockCases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        callbackRecords().clear();
        decode(c.group);
        EXPECT_EQ(dateInfo(), c.want);
        // This must stop the test on failure, since lines[1] is read below.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], u"GroupType=4A\r\n");
        EXPECT_EQ(lines[1], c.line);
        // Code 4 comes once everything is stored.
        ASSERT_THAT(callbackCodes(), ElementsAre(RdsCbClockTime));
        // The record was taken inside the callback, so this fails if the decoder announces the
        // time before storing the date.
        EXPECT_EQ(callbackRecords()[0].seen.date, c.want);
        EXPECT_EQ(callbackRecords()[0].seen.seen[2], 1);
    }
}

// Groups a damaged reception gives: no clock is taken from them, and nothing announced.
TEST_F(DecoderTest, ImplausibleClockTimesAreNotDecoded) {
    RdsRegisterCallback(recordingCallback);
    const struct {
        const char *name;
        Group group;
    } rejected[] = {
        {"out-of-range hour and minute with the largest offset", group4A(45218, 31, 63, 31)},
        {"hour 28 from a damaged group", group4A(45218, 28, 5, 0)},
        {"hour 24", group4A(45218, 24, 0, 0)},
        {"minute 63", group4A(45218, 23, 63, 0)},
        {"MJD at the top of 17 bits, past 2100", group4A(131071, 12, 0, 0)},
        {"MJD 0, before 1900", group4A(0, 0, 0, -2)},
    };
    for (const auto &c : rejected) {
        SCOPED_TRACE(c.name);
        lines.clear();
        decode(c.group);
        // State is not cleared between the cases; it stays all zero because none of these groups
        // may store anything.
        EXPECT_EQ(dateInfo(), DateInfo{});
        EXPECT_THAT(lines, ElementsAre(u"GroupType=4A\r\n"));
        // A rejected 4A group does not count as seen either.
        EXPECT_EQ(groupInfo()[2], 0);
    }
    EXPECT_THAT(callbackRecords(), IsEmpty());
}

// Calls the conversion directly, because the decoder turns away a group with MJD 0, as the test
// above shows. Midnight less two half hours is 23:00 on day -1.
TEST(ClockConversion, FarOutsideTheRangeTheFormulasStaySafe) {
    // The day before MJD 0, a Tuesday: the formulas' own answer, with a valid weekday.
    const tavrin::LocalTime local = tavrin::toLocalTime(0, 0, 0, -2);
    EXPECT_EQ(local.mjd, -1);
    EXPECT_EQ(local.hour, 23);
    EXPECT_EQ(tavrin::mjdToDate(local.mjd).weekday, 2);
    EXPECT_EQ(tavrin::mjdToDate(131071).year, 2217);
}

TEST_F(DecoderTest, ClockFieldsStayUntilTheNextClockTimeGroupOrStation) {
    decode(group4A(45218, 14, 30, 0));
    const DateInfo first = dateInfo();
    decode(group0A(0, 0));
    decode(textSegment("text", 0, 0));
    EXPECT_EQ(dateInfo(), first);
    tavrin::onFrequencyChange(90000, 0);
    EXPECT_EQ(dateInfo(), first);  // until the new station's first group
    // The seen flags drop at the retune itself, whereas the date waits for the first group that
    // follows.
    EXPECT_EQ(groupInfo()[2], 0);
    decode(group0A(0, 0));
    EXPECT_EQ(dateInfo(), DateInfo{});
}

}  // namespace
}  // namespace rdstest
