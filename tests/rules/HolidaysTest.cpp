#include "Holidays.h"
#include "YYMMDD.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The holiday days (1-based) of a month, as the grid finds them.
std::vector<int> HolidayDays(std::int32_t y, std::int32_t m)
{
    std::int32_t entries[3];
    getHolidays(y, m, entries);
    const std::int32_t first = getDayOfWeek(y, m, 1);
    std::vector<int> days;
    for (std::int32_t i = 0; i < daysInMonth(y, m); i++) {
        if (isHoliday(entries, i, (first + i) % 7))
            days.push_back(i + 1);
    }
    return days;
}

TEST(Holidays, MonthsOfTheRules)
{
    const struct
    {
        std::int32_t year, month;
        std::int32_t entries[3];
        std::vector<int> days;
    } cases[] = {
        {1999, 1, {0, 14, -2}, {1, 15}},
        {2000, 1, {0, 9, -2}, {1, 10}},
        {2001, 1, {0, 7, -2}, {1, 8}},
        {1999, 10, {9, -2, -2}, {10, 11}},
        {2000, 10, {8, -2, -2}, {9}},
        {1999, 3, {20, -2, -2}, {21, 22}},
        {2000, 3, {19, -2, -2}, {20}},
        {2000, 9, {14, 22, -2}, {15, 23}},
        {2002, 9, {14, 22, -2}, {15, 16, 23}},
        {2001, 4, {28, -2, -2}, {29, 30}},
        {1998, 5, {2, 3, 4}, {3, 4, 5}},
        {2000, 2, {10, -2, -2}, {11}},
        {2000, 6, {-2, -2, -2}, {}},
        // Sunday 3 May 2009: the Monday after is a holiday, the Tuesday
        // after a Sunday-and-Monday pair is not made one.
        {2009, 5, {2, 3, 4}, {3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month);
        std::int32_t entries[3];
        getHolidays(c.year, c.month, entries);
        EXPECT_EQ(entries[0], c.entries[0]);
        EXPECT_EQ(entries[1], c.entries[1]);
        EXPECT_EQ(entries[2], c.entries[2]);
        EXPECT_EQ(HolidayDays(c.year, c.month), c.days);
    }
}

TEST(Holidays, EquinoxIndices)
{
    const struct
    {
        int year, vernal, autumnal;
    } cases[] = {
        {1900, 20, 22},
        {1950, 20, -1},
        {1979, 20, 23},
        {1980, 19, 22},
        {1999, 20, -1},
        {2000, 19, 22},
        {2099, 19, 22},
        {2100, 18, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(getVernalEquinox(c.year), c.vernal);
        if (c.autumnal >= 0) {
            EXPECT_EQ(getAutumnalEquinox(c.year), c.autumnal);
        }
    }
}

TEST(Holidays, SundayRuleOnlyMovesToMonday)
{
    const std::int32_t entries[3] = {5, -2, -2};
    EXPECT_TRUE(isHoliday(entries, 5, 6));  // a Saturday holiday stays a holiday
    EXPECT_TRUE(isHoliday(entries, 6, 1));  // the Monday after
    EXPECT_FALSE(isHoliday(entries, 6, 2)); // not any other weekday
    EXPECT_FALSE(isHoliday(entries, 0, 1)); // day -1 matches nothing
    const std::int32_t none[3] = {-2, -2, -2};
    EXPECT_FALSE(isHoliday(none, 0, 1)); // empty entries never match a day
}

TEST(Holidays, FarYearsAndBadMonthsMatchNothing)
{
    std::int32_t entries[3];
    getHolidays(2023, 13, entries);
    EXPECT_EQ(entries[0], kNoHoliday);
    EXPECT_EQ(entries[2], kNoHoliday);
    // Far from the present the equinox drifts out of the month; no crash, and
    // only real days can match.
    getHolidays(-100000, 3, entries);
    getHolidays(2000000000, 9, entries);
    EXPECT_TRUE(HolidayDays(2000000000, 9).size() <= 3u);
}

} // namespace
