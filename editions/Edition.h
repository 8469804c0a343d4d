// What differs between the Japanese edition (Veldari) and the English
// edition (Calendar). editions/ja and editions/en each define every name
// declared here, so the shared code never asks which edition it is built as.
#pragma once

#include "support/SupportDefs.h"

#include <cstddef>

struct TodaySnapshot;

// Weekday headings of the day grid, entry = weekday, Sunday first.
extern const char* const Singledaynames[7];
extern const char* const Daynames[7];
// The short headings: Shortdaynames in the Japanese edition, the rules'
// dowList in the English one.
extern const char* const* const shortHeadings;

// Size of the buffers the header composes its texts in.
constexpr size_t kHeaderTextSize = 64;

// The header's live line for one refresh of today's date. buffer holds
// kHeaderTextSize bytes, cleared by the caller.
void FormatLiveLine(char* buffer, const TodaySnapshot& today);

// The header's title for a month (1 to 12) and year; cellWidth picks the
// English month name's length. buffer as above.
void FormatTitle(char* buffer, int32 month, int32 year, float cellWidth);

// What assistive technology reads for a month ("December 1999") and for a
// day of it ("Friday 31 December 1999"), weekday 0 = Sunday; and the words
// for a day's marks, joined by markSeparator. buffer as above.
void FormatSpokenMonth(char* buffer, int32 month, int32 year);
void FormatSpokenDay(char* buffer, int32 day, int32 month, int32 year, int32 weekday);
extern const char* const spokenToday;
extern const char* const spokenWeekend;
extern const char* const spokenHoliday;
extern const char* const markSeparator;

// Whether a new view marks holidays.
extern const bool newViewShowsHolidays;

// The class name the archive carries and Instantiate checks.
extern const char* const archiveClassName;

// The application signature, written under "add_on" in an archive.
extern const char* const app_signature;

// The about box: its first line (the program's name) and its credit lines.
extern const char* const aboutFirstLine;
extern const char* const aboutCredits;
