/*
 * Works out a month's holidays in two steps. getHolidays copies the month's fixed row and
 * overwrites the slots that depend on the year; isHoliday then matches a day against those three
 * entries. The shared table is only read, so the caller's array carries all the state between the
 * calls.
 */
#include "Holidays.h"

#include "YYMMDD.h"

#include <cmath>

const std::int32_t holidays[12][3] = {
    {0, 14, kNoHoliday},                  // 1 and 15 January
    {10, kNoHoliday, kNoHoliday},         // 11 February
    {kNoHoliday, kNoHoliday, kNoHoliday}, // the vernal equinox, by rule
    {28, kNoHoliday, kNoHoliday},         // 29 April
    {2, 3, 4},                            // 3, 4 and 5 May
    {kNoHoliday, kNoHoliday, kNoHoliday}, {19, kNoHoliday, kNoHoliday}, // 20 July
    {kNoHoliday, kNoHoliday, kNoHoliday},
    {14, kNoHoliday, kNoHoliday}, // 15 September; the equinox by rule
    {9, kNoHoliday, kNoHoliday},  // 10 October, until 1999
    {2, 22, kNoHoliday},          // 3 and 23 November
    {22, kNoHoliday, kNoHoliday}, // 23 December
};

namespace {

int equinox(int year, double constant)
{
    // The outer floor follows a yearly drift less the leap days since 1980. For 2024, t is 44 and
    // the March sum is 10.6565 + 19.8431 - 11 = 19.4996, so 19, or 20 March.
    const double t = static_cast<double>(year) - 1980;
    return static_cast<int>(std::floor(0.242194 * t + constant - std::floor(0.25 * t)));
}

// 0-based index of the month's second Monday.
std::int32_t secondMonday(std::int32_t year, std::int32_t month)
{
    // If the 1st is a Tuesday (2), 15 - 2 = 13 is the 14th; if it is a Monday, 8 - 1 = 7 is the
    // 8th.
    const std::int32_t first = getDayOfWeek(year, month, 1);
    return (first == 0 || first == 1) ? 8 - first : 15 - first;
}

} // namespace

int getVernalEquinox(int year)
{
    return equinox(year, 19.8431);
}

int getAutumnalEquinox(int year)
{
    return equinox(year, 22.2488);
}

void getHolidays(std::int32_t year, std::int32_t month, std::int32_t entries[3])
{
    if (!isValidMonth(month)) {
        entries[0] = entries[1] = entries[2] = kNoHoliday;
        return;
    }
    for (int i = 0; i < 3; i++)
        entries[i] = holidays[month - 1][i];

    if (year > 1999) {
        if (month == 1)
            entries[1] = secondMonday(year, month);
        else if (month == 10)
            entries[0] = secondMonday(year, month);
    }
    if (month == 3)
        entries[0] = getVernalEquinox(year);
    if (month == 9)
        entries[1] = getAutumnalEquinox(year);
}

bool isHoliday(const std::int32_t entries[3], std::int32_t dayIndex, std::int32_t weekday)
{
    for (int i = 0; i < 3; i++) {
        if (dayIndex == entries[i])
            return true;
    }
    // A holiday on a Sunday makes the following Monday one too.
    if (weekday == 1) {
        for (int i = 0; i < 3; i++) {
            // Monday 4 November 2024 has index 3, and 3 - 1 matches the entry 2 of the 3rd. On the
            // 1st this looks for -1, which an empty entry (-2) does not match. The 64-bit cast
            // keeps the subtraction from overflowing.
            if (static_cast<std::int64_t>(dayIndex) - 1 == entries[i])
                return true;
        }
    }
    return false;
}
