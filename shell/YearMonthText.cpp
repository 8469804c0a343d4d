/*
 * Turns typed text into a bounded year and month in two ways. Dialog fields go through
 * ApplyFieldText, which reads leniently with ReadDecimal and then checks the range; command line
 * operands go through ReadWholeNumber, which refuses stray characters. Either way the caller's
 * numbers are written after the checks have passed, so refused text leaves them as they were.
 */
#include "YearMonthText.h"

#include "YYMMDD.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// Digits beyond long long are already clamped by strtoll, so "99999999999999999999" also ends as
// 2147483647.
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
    // "12abc" reads as 12 and can be accepted; "abc" reads as 0, which IsValidYear refuses.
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

bool ReadWholeNumber(const char* text, int32 low, int32 high, int32* value)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        p++;
    bool negative = false;
    // One sign is taken here, because from_chars accepts no plus; in "--5" the second one fails
    // the digit check.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* end = p + std::strlen(p);
    if (p == end)
        return false;
    for (const char* d = p; d != end; d++) {
        if (!std::isdigit(static_cast<unsigned char>(*d)))
            return false;
    }
    int64 magnitude = 0;
    const auto [rest, error] = std::from_chars(p, end, magnitude);
    // Past int64, and so past any bound of an int32.
    if (error != std::errc() || rest != end)
        return false;
    // The magnitude is never negative, so negating it cannot overflow.
    const int64 read = negative ? -magnitude : magnitude;
    if (read < low || read > high)
        return false;
    *value = static_cast<int32>(read);
    return true;
}

bool ReadStartArguments(
    const char* program, const std::vector<std::string>& operands, int32* month, int32* year)
{
    if (operands.empty())
        return false;
    // Parsed into locals first, so that "2024 13" changes neither the year nor the month.
    int32 newYear = 0;
    int32 newMonth = 0;
    if (operands.size() != 2
        || !ReadWholeNumber(operands[0].c_str(), 1, std::numeric_limits<int32>::max(), &newYear)
        || !ReadWholeNumber(operands[1].c_str(), 1, 12, &newMonth)) {
        std::string given;
        for (const std::string& operand : operands)
            given += (given.empty() ? "" : " ") + operand;
        std::fprintf(stderr,
            "%s: ignoring \"%s\": give a year (1 to %d) and a month (1 to 12), nothing more\n",
            program, given.c_str(), std::numeric_limits<int32>::max());
        return false;
    }
    *year = newYear;
    *month = newMonth;
    return true;
}
