// The Japanese edition's texts and values.
#include "Edition.h"
#include "HeaderTexts.h"
#include "JapaneseTexts.h"
#include "YYMMDD.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(EditionJa, LiveLineOfTheHeader)
{
    // The line is rebuilt from the clock text: "May" becomes 5 and the padding before the day is
    // dropped, while the time keeps its leading zeros, as in 07:08:09.
    const struct
    {
        const char* clock;
        const char* line;
    } cases[] = {
        {"Sun May  5 12:03:09 2024\n", "2024年5月5日 (日) 12:03:09"},
        {"Tue Dec 31 23:59:59 2024\n", "2024年12月31日 (火) 23:59:59"},
        {"Wed Jan  1 00:00:00 2025\n", "2025年1月1日 (水) 00:00:00"},
        {"Sat Jun 19 07:08:09 1999\n", "1999年6月19日 (土) 07:08:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        EXPECT_EQ(LiveLine(c.clock), c.line);
    }
}

// The month is written as a number, so there is no longer or shorter form to choose. Widths 54 and
// 53.9, which part "June" from "Jun" in the English title, give the same text here.
TEST(EditionJa, TitleIgnoresColumnWidth)
{
    EXPECT_EQ(Title(6, 2024, 54), "2024 年 -  6 月");
    EXPECT_EQ(Title(6, 2024, 53.9f), "2024 年 -  6 月");
    EXPECT_EQ(Title(12, 1, 10), "1 年 -  12 月");
}

TEST(EditionJa, HeadingTables)
{
    // The narrowest headings are Latin letters even in this edition, and S and T each stand for
    // two days, so a column is known by its position.
    const char* const singles[] = {"S", "M", "T", "W", "T", "F", "S"};
    const char* const shorts[] = {"日", "月", "火", "水", "木", "金", "土"};
    const char* const full[]
        = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(Singledaynames[i], singles[i]);
        EXPECT_STREQ(Shortdaynames[i], shorts[i]);
        EXPECT_STREQ(shortHeadings[i], shorts[i]);
        EXPECT_STREQ(Daynames[i], full[i]);
    }
}

TEST(EditionJa, Values)
{
    EXPECT_TRUE(newViewShowsHolidays);
    // This name differs from the English edition's "CalendarView"; ClockTest tells the editions
    // apart by it.
    EXPECT_STREQ(archiveClassName, "CalendarViewJ");
    EXPECT_STREQ(app_signature, "application/x-vnd.Vantuk-Veldari203x86R4");
    EXPECT_STREQ(aboutFirstLine, "Veldari");
}

TEST(EditionJa, SpokenDatesAreWhole)
{
    char buffer[kHeaderTextSize] = {};
    // Weekday 5 counts from 0 for Sunday and gives the full name, 金曜日, not the short heading 金.
    FormatSpokenDay(buffer, 31, 12, 1999, 5);
    EXPECT_STREQ(buffer, "1999年12月31日 金曜日");
    FormatSpokenDay(buffer, 23, 12, 1999, 4);
    EXPECT_STREQ(buffer, "1999年12月23日 木曜日");
    // The month's text is shorter than the day's text left in the buffer, so the comparison also
    // shows that each call ends its own string.
    FormatSpokenMonth(buffer, 1, 2000);
    EXPECT_STREQ(buffer, "2000年1月");
    // A weekday out of range names none rather than reading past the table.
    FormatSpokenDay(buffer, 1, 1, 2000, 9);
    // The blank before the weekday is written even when no name follows, hence the trailing one.
    EXPECT_STREQ(buffer, "2000年1月1日 ");
}
