// The Japanese edition, Veldari.
#include "Edition.h"

#include "JapaneseTexts.h"
#include "YYMMDD.h"

#include <cstdio>
#include <cstdlib>

const char* const Singledaynames[7] = {"S", "M", "T", "W", "T", "F", "S"};
// One character per day, used both as a short column heading and in brackets in the live line.
const char* const Shortdaynames[7] = {"日", "月", "火", "水", "木", "金", "土"};
const char* const Daynames[7]
    = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
const char* const* const shortHeadings = Shortdaynames;

// Day and time are cut out of the clock text by position. From "Fri Dec 31 23:59:59 1999" offset 8
// gives 31 and offset 11 the time, so the line reads "1999年12月31日 (金) 23:59:59".
void FormatLiveLine(char* buffer, const TodaySnapshot& today)
{
    // The day comes from the clock text itself, as the time does.
    const int day = static_cast<int>(std::strtol(today.timebuf + 8, nullptr, 10));
    // A weekday out of range shows as Sunday instead of reading past the table.
    const int32 weekday = today.dayOfWeek >= 0 && today.dayOfWeek < 7 ? today.dayOfWeek : 0;
    // The precision in %8.8s stops after the time, leaving out the year and whatever follows it.
    std::snprintf(buffer, kHeaderTextSize, "%d年%d月%d日 (%s) %8.8s", today.year, today.month, day,
        Shortdaynames[weekday], today.timebuf + 11);
}

void FormatTitle(char* buffer, int32 month, int32 year, float /*cellWidth*/)
{
    // The month is a number with no long or short form, so the cell width plays no part.
    std::snprintf(buffer, kHeaderTextSize, "%d 年 -  %d 月", year, month);
}

void FormatSpokenMonth(char* buffer, int32 month, int32 year)
{
    std::snprintf(buffer, kHeaderTextSize, "%d年%d月", year, month);
}

void FormatSpokenDay(char* buffer, int32 day, int32 month, int32 year, int32 weekday)
{
    // A weekday out of range leaves the date alone, with a space at its end.
    std::snprintf(buffer, kHeaderTextSize, "%d年%d月%d日 %s", year, month, day,
        weekday >= 0 && weekday < 7 ? Daynames[weekday] : "");
}

const char* const spokenToday = "今日";
const char* const spokenWeekend = "週末";
const char* const spokenHoliday = "祝日";
const char* const markSeparator = "、";

const bool newViewShowsHolidays = true;
// Differs from the English edition's name, so an archive is rebuilt only by the edition that wrote
// it.
const char* const archiveClassName = "CalendarViewJ";
const char* const app_signature = "application/x-vnd.Vantuk-Veldari203x86R4";
const char* const aboutFirstLine = "Veldari";
const char* const aboutCredits = "Japanese holidays by the calendar's own rules.\n"
                                 "Rebuilt for Linux on a small kit of its own.";
