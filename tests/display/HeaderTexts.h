// The header's two texts as strings, for comparing: the live line for a
// clock text, and the title of a month.
#pragma once

#include "Edition.h"
#include "YYMMDD.h"

#include <string>

// Sets today from a clock text in ctime()'s layout and formats its line.
inline std::string LiveLine(const char* clockText)
{
    setTodayFromClockText(clockText);
    char buffer[kHeaderTextSize] = {};
    FormatLiveLine(buffer, lastTodaySnapshot());
    return buffer;
}

inline std::string Title(int32 month, int32 year, float cellWidth)
{
    char buffer[kHeaderTextSize] = {};
    FormatTitle(buffer, month, year, cellWidth);
    return buffer;
}
