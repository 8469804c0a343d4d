#include "YearMonthText.h"

#include "YYMMDD.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

int32 ReadDecimal(const char* text)
{
    // long long, so that every text clamps the same on any platform.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<int32>::max())
        return std::numeric_limits<int32>::max();
    if (value < std::numeric_limits<int32>::min())
        return std::numeric_limits<int32>::min();
    return static_cast<int32>(value);
}

bool IsValidYear(int32 year)
{
    return year >= 1;
}

namespace {

// A field's text applied to *value when valid accepts what it reads.
bool ApplyFieldText(const char* text, int32* value, bool (*valid)(int32))
{
    if (text == nullptr || text[0] == '\0')
        return false;
    const int32 read = ReadDecimal(text);
    if (!valid(read))
        return false;
    *value = read;
    return true;
}

} // namespace

bool ApplyMonthText(const char* text, int32* month)
{
    return ApplyFieldText(text, month, isValidMonth);
}

bool ApplyYearText(const char* text, int32* year)
{
    return ApplyFieldText(text, year, IsValidYear);
}

bool ReadStartArguments(int argc, char** argv, int32* month, int32* year)
{
    if (argc != 3)
        return false;
    const int32 newYear = ReadDecimal(argv[1]);
    const int32 newMonth = ReadDecimal(argv[2]);
    if (!IsValidYear(newYear) || !isValidMonth(newMonth)) {
        std::fprintf(stderr,
            "%s: ignoring \"%s %s\": give a year (1 or more) and a month (1 to 12)\n", argv[0],
            argv[1], argv[2]);
        return false;
    }
    *year = newYear;
    *month = newMonth;
    return true;
}
