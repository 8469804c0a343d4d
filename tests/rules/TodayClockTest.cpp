// getToday under a clock set from outside: ctest runs this binary under
// libfaketime with KIT_EXPECT_TODAY="year month day weekday".
#include "YYMMDD.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(TodayClock, MatchesTheFakedDate)
{
    const char* expected = std::getenv("KIT_EXPECT_TODAY");
    if (expected == nullptr)
        GTEST_SKIP() << "run by ctest under libfaketime";
    int y = 0, m = 0, d = 0, w = 0;
    ASSERT_EQ(std::sscanf(expected, "%d %d %d %d", &y, &m, &d, &w), 4);
    ::year = 1;
    ::month = 1;
    getToday();
    EXPECT_EQ(thisYear, y);
    EXPECT_EQ(thisMonth, m);
    EXPECT_EQ(thisDay, d);
    EXPECT_EQ(::day, d);
    EXPECT_EQ(dayOfWeek, w);
    EXPECT_EQ(::year, y);
    EXPECT_EQ(::month, m);
}
