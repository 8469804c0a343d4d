// Reading a year or a month typed as text (the year/month dialog's fields,
// the command line), with the bounds a calendar view keeps: month 1..12,
// year 1 up to the int32 limit.
#pragma once

#include "app/SupportDefs.h"

// The value strtol gives in base 10 (leading blanks, a sign, the digits up
// to the first other character; 0 without digits), clamped to the nearest
// int32 limit.
int32 ReadDecimal(const char* text);

// Year 1 and up; months are checked by isValidMonth (YYMMDD.h).
bool IsValidYear(int32 year);

// A dialog field: an empty text, or one whose value is out of bounds,
// leaves *value as it is. Returns whether it applied the text.
bool ApplyMonthText(const char* text, int32* month);
bool ApplyYearText(const char* text, int32* year);

// The command line: exactly two arguments, year then month, replace *year
// and *month when they read as a valid pair. Any other count leaves them.
// A pair that is not valid leaves them too and says so in one line on
// stderr. Returns whether it applied the pair.
bool ReadStartArguments(int argc, char** argv, int32* month, int32* year);
