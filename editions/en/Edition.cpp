// The English edition, Calendar.
#include "Edition.h"

#include "EnglishTexts.h"
#include "YYMMDD.h"

#include <cstdio>
#include <cstring>

// Letters repeat, so only the position tells Tuesday from Thursday or Sunday from Saturday.
const char* const Singledaynames[7] = {"S", "M", "T", "W", "T", "F", "S"};
const char* const Daynames[7]
    = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const* const shortHeadings = dowList;

const char* const Monthnames[13] = {"", "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};
const char* const Shortmonthnames[13]
    = {"", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {
// Columns at least this wide take the full month name.
constexpr float kFullNameCellWidth = 54;
// The clock text without its newline.
constexpr size_t kClockTextLength = 24;
} // namespace

// Shows the clock text unchanged, for example "Fri Dec 31 23:59:59 1999". The copy takes 24
// characters without a terminator, so one is added behind them, using 25 of the buffer's 64 bytes.
void FormatLiveLine(char* buffer, const TodaySnapshot& today)
{
    std::memcpy(buffer, today.timebuf, kClockTextLength);
    buffer[kClockTextLength] = '\0';
}

void FormatTitle(char* buffer, int32 month, int32 year, float cellWidth)
{
    // The view keeps month in 1..12; anything else gets no name rather than
    // a read past the tables.
    const char* name = !isValidMonth(month) ? ""
        : cellWidth >= kFullNameCellWidth   ? Monthnames[month]
                                            : Shortmonthnames[month];
    // With a cell width of 54 December 1999 reads "December -  1999", with 53 "Dec -  1999". A
    // width of 0 also takes the short name.
    std::snprintf(buffer, kHeaderTextSize, "%s -  %d", name, year);
}

void FormatSpokenMonth(char* buffer, int32 month, int32 year)
{
    // A month out of range leaves its name empty, and the year still follows the space.
    std::snprintf(
        buffer, kHeaderTextSize, "%s %d", isValidMonth(month) ? Monthnames[month] : "", year);
}

void FormatSpokenDay(char* buffer, int32 day, int32 month, int32 year, int32 weekday)
{
    // Weekday and month are checked separately, so a bad value drops its own name and keeps the
    // rest. Longer text would be cut to fit the buffer.
    std::snprintf(buffer, kHeaderTextSize, "%s %d %s %d",
        weekday >= 0 && weekday < 7 ? Daynames[weekday] : "", day,
        isValidMonth(month) ? Monthnames[month] : "", year);
}

const char* const spokenToday = "today";
const char* const spokenWeekend = "weekend";
const char* const spokenHoliday = "holiday";
const char* const markSeparator = ", ";

const bool newViewShowsHolidays = false;
// Archive writes this name and Instantiate compares it, so changing it makes archives stored
// earlier unreadable.
const char* const archiveClassName = "CalendarView";
const char* const app_signature = "application/x-vnd.Vantuk-Calendar203x86R4";
const char* const aboutFirstLine = "Calendar";
const char* const aboutCredits = "Japanese holidays by the calendar's own rules.\n"
                                 "Rebuilt for Linux on a small kit of its own.";
