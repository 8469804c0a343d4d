// The English edition's texts and values.
#include "Edition.h"
#include "EnglishTexts.h"
#include "HeaderTexts.h"
#include "YYMMDD.h"

#include <gtest/gtest.h>

#include <string>

TEST(EditionEn, LiveLineIsTheClockTextWithoutNewline)
{
    // A one-digit day is padded with a blank, as in "May  5", and both blanks must survive into
    // the header line.
    const char* const cases[] = {
        "Sun May  5 12:03:09 2024",
        "Tue Dec 31 23:59:59 2024",
        "Wed Jan  1 00:00:00 2025",
    };
    for (const char* clock : cases) {
        SCOPED_TRACE(clock);
        // The newline is added here because the C library's clock text ends in one; the expected
        // line is the same text without it.
        EXPECT_EQ(LiveLine((std::string(clock) + "\n").c_str()), clock);
    }
}

TEST(EditionEn, TitleNameFollowsColumnWidth)
{
    // The full month name needs a column of at least 54, the width from which the grid may take
    // full headings: 54 gives "June", 53.9 gives "Jun". Width 0 still gets the short name, and
    // year 1 is printed without padding.
    const struct
    {
        int32 month;
        int32 year;
        float cellWidth;
        const char* title;
    } cases[] = {
        {6, 2024, 54, "June -  2024"},
        {6, 2024, 53.9f, "Jun -  2024"},
        {9, 1999, 200, "September -  1999"},
        {1, 2000, 0, "Jan -  2000"},
        {12, 1, 54, "December -  1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Title(c.month, c.year, c.cellWidth), c.title);
    }
}

// Months 0 and 13 lie just outside 1 to 12. Width 60 would take the full name and 10 the short
// one, so both forms are checked; the separator and year remain.
TEST(EditionEn, MonthOutsideTheTablesGetsNoName)
{
    EXPECT_EQ(Title(0, 2024, 60), " -  2024");
    EXPECT_EQ(Title(13, 2024, 10), " -  2024");
}

TEST(EditionEn, HeadingAndMonthTables)
{
    const char* const full[]
        = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(shortHeadings[i], dowList[i]);
        EXPECT_STREQ(Daynames[i], full[i]);
    }
    // Entry 0 is empty so that a month number indexes the tables directly, 9 giving "September".
    EXPECT_STREQ(Monthnames[0], "");
    EXPECT_STREQ(Shortmonthnames[0], "");
    EXPECT_STREQ(Monthnames[9], "September");
    EXPECT_STREQ(Shortmonthnames[12], "Dec");
}

TEST(EditionEn, Values)
{
    EXPECT_FALSE(newViewShowsHolidays);
    // ClockTest compares this name with "CalendarViewJ" to choose the line it expects, so the
    // editions need different names.
    EXPECT_STREQ(archiveClassName, "CalendarView");
    EXPECT_STREQ(app_signature, "application/x-vnd.Vantuk-Calendar203x86R4");
    EXPECT_STREQ(aboutFirstLine, "Calendar");
}

TEST(EditionEn, SpokenDatesAreWholeAndBadMonthsNameNothing)
{
    // Weekdays count from 0 for Sunday, so 5 is Friday. The values 7 and -1 fall just past either
    // end and, like months 13 and 0, leave an empty name between blanks that stay.
    const struct
    {
        int32 day, month, year, weekday;
        const char* expect;
    } cases[] = {
        {31, 12, 1999, 5, "Friday 31 December 1999"},
        {1, 1, 2000, 6, "Saturday 1 January 2000"},
        {29, 2, 2000, 2, "Tuesday 29 February 2000"},
        {1, 13, 2000, 7, " 1  2000"},
        {1, 0, 2000, -1, " 1  2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expect);
        char buffer[kHeaderTextSize] = {};
        FormatSpokenDay(buffer, c.day, c.month, c.year, c.weekday);
        EXPECT_STREQ(buffer, c.expect);
    }
    char buffer[kHeaderTextSize] = {};
    FormatSpokenMonth(buffer, 12, 1999);
    EXPECT_STREQ(buffer, "December 1999");
    FormatSpokenMonth(buffer, 99, 1999);
    EXPECT_STREQ(buffer, " 1999");
}
