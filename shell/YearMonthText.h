// Reading a year or a month typed as text (the year/month dialog's fields,
// the command line), with the bounds a calendar view keeps: month 1..12,
// year 1 up to the int32 limit.
#pragma once

#include "support/SupportDefs.h"

#include <string>
#include <vector>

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

// A whole decimal number from low to high and nothing else: leading blanks
// and a sign, then only digits ("1e3", "2024abc" and "" are not numbers).
bool ReadWholeNumber(const char* text, int32 low, int32 high, int32* value);

// The command line's operands (after the options): a year then a month,
// each a whole number in range, replace *year and *month. No operands leave
// them as they are; any other count, or a pair that is not valid, leaves
// them too and says so in one line on stderr, starting with `program`.
// Returns whether it applied the pair.
bool ReadStartArguments(
    const char* program, const std::vector<std::string>& operands, int32* month, int32* year);
