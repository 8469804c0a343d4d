/*
 * Checks the calendar arithmetic and the parsing of today's date from clock text. Weekday and
 * month length functions are compared with small tables of edge cases and then with the calendar
 * of <chrono>. The clock tests feed a text to setTodayFromClockText, or read the real clock, and
 * look at the results in the global variables and in a snapshot. Those globals outlive a test, so
 * tests that depend on earlier values set them first.
 */
#include "YYMMDD.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace {

struct DateCase
{
    std::int32_t year, month, day, weekday;
};

// Weekdays run from 0 for Sunday to 6 for Saturday. The 1 March rows catch a wrong century rule:
// counting a leap day in 1900 would give 5 instead of 4.
TEST(YYMMDD, DayOfWeekEdgeCases)
{
    const DateCase cases[] = {
        {2000, 1, 1, 6},
        {1999, 12, 1, 3},
        {1, 1, 1, 1},
        {2000, 3, 1, 3}, // leap day of 2000 counted
        {1900, 3, 1, 4}, // 1900 is not a leap year
        {1999, 6, 1, 2},
        {2024, 12, 31, 2},
        {2025, 1, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(getDayOfWeek(c.year, c.month, c.day), c.weekday);
    }
}

TEST(YYMMDD, DaysInMonthEdgeCases)
{
    // Years below 100 have 1900 added, while 100 is taken as it stands and is no leap year. A
    // month outside 1 to 12 gives 0 days.
    const struct
    {
        std::int32_t year, month, days;
    } cases[] = {
        {2000, 2, 29}, {1900, 2, 28}, {1996, 2, 29}, {100, 2, 28}, {96, 2, 29}, // tested as 1996
        {99, 2, 28},                                                            // tested as 1999
        {0, 2, 28},                                                             // tested as 1900
        {2023, 4, 30}, {2023, 12, 31}, {2023, 0, 0}, {2023, 13, 0},             // no such month
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month);
        EXPECT_EQ(daysInMonth(c.year, c.month), c.days);
    }
}

// The formulas against the proleptic Gregorian calendar of <chrono>.
TEST(YYMMDD, AgreesWithChronoForYears1To9999)
{
    using namespace std::chrono;
    for (int y = 1; y <= 9999; y++) {
        for (unsigned m = 1; m <= 12; m++) {
            const year_month_day first{std::chrono::year(y), std::chrono::month(m), 1d};
            // c_encoding also numbers Sunday as 0, so the values compare directly.
            const int expected = static_cast<int>(weekday(sys_days(first)).c_encoding());
            ASSERT_EQ(getDayOfWeek(y, static_cast<std::int32_t>(m), 1), expected) << y << "-" << m;
            // Below 100 daysInMonth works on a year of the 1900s, not the one <chrono> is given.
            if (y >= 100) {
                const auto last = year_month_day_last(
                    std::chrono::year(y), month_day_last(std::chrono::month(m)));
                ASSERT_EQ(daysInMonth(y, static_cast<std::int32_t>(m)),
                    static_cast<int>(unsigned(last.day())))
                    << y << "-" << m;
            }
        }
    }
}

TEST(YYMMDD, ExtremeYearsDoNotOverflow)
{
    // The formula stays defined at the ends of the 32-bit range.
    for (std::int32_t y : {INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX}) {
        SCOPED_TRACE(y);
        const std::int32_t w = getDayOfWeek(y, 12, 31);
        // A C++ remainder takes the sign of its dividend, so a negative year can give a negative
        // weekday.
        EXPECT_GE(w, -6);
        EXPECT_LE(w, 6);
    }
    EXPECT_LE(getDayOfWeek(0, 1, 1), 0); // years below 1 give -6..0
}

struct ClockCase
{
    const char* text;
    std::int32_t year, month, day, weekday;
};

// The texts have ctime's layout, with a one-digit day padded by a space. The year 10000 makes the
// text one character longer, and the snapshot must still hold it whole.
TEST(YYMMDD, ParsesClockText)
{
    const ClockCase cases[] = {
        {"Tue Jun  1 12:00:00 1999\n", 1999, 6, 1, 2},
        {"Sun May  5 12:03:09 2024\n", 2024, 5, 5, 0},
        {"Tue Dec 31 23:59:59 2024\n", 2024, 12, 31, 2},
        {"Sat Jan 22 00:00:00 10000\n", 10000, 1, 22, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ::year = 1234; // as main may have set it from the command line
        ::month = 7;
        setTodayFromClockText(c.text);
        EXPECT_EQ(thisYear, c.year);
        EXPECT_EQ(thisMonth, c.month);
        EXPECT_EQ(thisDay, c.day);
        EXPECT_EQ(::day, c.day);
        EXPECT_EQ(dayOfWeek, c.weekday);
        EXPECT_EQ(::year, thisYear.load());
        EXPECT_EQ(::month, thisMonth.load());
        const TodaySnapshot s = lastTodaySnapshot();
        EXPECT_EQ(s.year, c.year);
        EXPECT_EQ(s.month, c.month);
        EXPECT_STREQ(s.timebuf, c.text);
    }
}

TEST(YYMMDD, UnknownNamesKeepThePreviousRefresh)
{
    setTodayFromClockText("Wed Mar 15 10:00:00 2023\n");
    // Each field stands alone: the unknown weekday and month keep 3 and 3 from the line before,
    // while the day moves on to 16.
    setTodayFromClockText("Xyz Foo 16 10:00:00 2023\n");
    EXPECT_EQ(thisMonth, 3);
    EXPECT_EQ(dayOfWeek, 3);
    EXPECT_EQ(thisDay, 16);
    EXPECT_EQ(::month, 3);

    // A short or empty text reads as blanks and still leaves values in range.
    setTodayFromClockText("");
    EXPECT_EQ(thisMonth, 3);
    EXPECT_EQ(dayOfWeek, 3);
}

TEST(YYMMDD, GetTodayReadsTheClock)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const TodaySnapshot s = getTodaySnapshot();
    // The clock may cross midnight between the two readings: accept either day.
    if (s.day == local.tm_mday) {
        EXPECT_EQ(s.year, local.tm_year + 1900);
        EXPECT_EQ(s.month, local.tm_mon + 1);
        EXPECT_EQ(s.dayOfWeek, local.tm_wday);
    }
    // With a four-digit year the text is 24 characters and a newline, which therefore sits at
    // index 24.
    EXPECT_EQ(std::strlen(s.timebuf), 25u);
    EXPECT_EQ(s.timebuf[24], '\n');
}

} // namespace
