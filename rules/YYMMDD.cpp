#include "YYMMDD.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

std::atomic<std::int32_t> year{0};
std::atomic<std::int32_t> month{0};
std::atomic<std::int32_t> day{0};
std::atomic<std::int32_t> dayOfWeek{0};
std::atomic<std::int32_t> thisYear{0};
std::atomic<std::int32_t> thisMonth{0};
std::atomic<std::int32_t> thisDay{0};

char timebuf[30];
time_t ltime;
char monthName[4];
char dowName[4];

const char* const monthList[12]
    = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const dowList[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::int32_t monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

const std::int32_t daysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Guards every refresh, so the variables and timebuf always hold one
// refresh's values together.
std::mutex refreshLock;

// Years of 99 or less are taken as 1900 + year, for the leap test only.
bool isLeapYear(std::int32_t y)
{
    std::int64_t adjusted = y;
    if (adjusted <= 99)
        adjusted += 1900;
    return (adjusted % 4 == 0 && adjusted % 100 != 0) || adjusted % 400 == 0;
}

// Index of name in table, or -1.
int findName(const char* name, const char* const* table, int count)
{
    for (int i = 0; i < count; i++) {
        if (std::strcmp(name, table[i]) == 0)
            return i;
    }
    return -1;
}

// Parses the clock text already in timebuf; refreshLock is held.
void parseTimebufLocked()
{
    const std::int32_t parsedYear
        = static_cast<std::int32_t>(std::strtol(timebuf + 19, nullptr, 10));
    thisYear = parsedYear;
    year = parsedYear;

    std::memcpy(monthName, timebuf + 4, 3);
    monthName[3] = '\0';
    const int monthIndex = findName(monthName, monthList, 12);
    if (monthIndex >= 0)
        thisMonth = monthIndex + 1;
    else if (thisMonth == 0)
        thisMonth = 1; // no earlier refresh to keep: January, as the table walk starts
    month = thisMonth.load();

    const std::int32_t parsedDay = static_cast<std::int32_t>(std::strtol(timebuf + 8, nullptr, 10));
    thisDay = parsedDay;
    day = parsedDay;

    std::memcpy(dowName, timebuf, 3);
    dowName[3] = '\0';
    const int dowIndex = findName(dowName, dowList, 7);
    if (dowIndex >= 0)
        dayOfWeek = dowIndex;
}

TodaySnapshot snapshotLocked()
{
    TodaySnapshot s;
    s.year = thisYear;
    s.month = thisMonth;
    s.day = thisDay;
    s.dayOfWeek = dayOfWeek;
    std::memcpy(s.timebuf, timebuf, sizeof s.timebuf);
    return s;
}

void refreshFromClockLocked()
{
    ltime = std::time(nullptr);
    char text[32] = {};
    if (ctime_r(&ltime, text) == nullptr)
        return;
    std::memcpy(timebuf, text, sizeof timebuf - 1);
    timebuf[sizeof timebuf - 1] = '\0';
    parseTimebufLocked();
}

} // namespace

void getToday()
{
    std::lock_guard lock(refreshLock);
    refreshFromClockLocked();
}

TodaySnapshot getTodaySnapshot()
{
    std::lock_guard lock(refreshLock);
    refreshFromClockLocked();
    return snapshotLocked();
}

TodaySnapshot lastTodaySnapshot()
{
    std::lock_guard lock(refreshLock);
    return snapshotLocked();
}

void setTodayFromClockText(const char* clockText)
{
    std::lock_guard lock(refreshLock);
    std::memset(timebuf, 0, sizeof timebuf);
    std::strncpy(timebuf, clockText, sizeof timebuf - 1);
    // Anything shorter than the fixed layout reads as blanks, never past the end.
    for (std::size_t i = std::strlen(timebuf); i < 25; i++)
        timebuf[i] = ' ';
    parseTimebufLocked();
}

std::int32_t getDayOfWeek(std::int32_t year, std::int32_t month, std::int32_t day)
{
    // 64 bits, so that no year of the 32-bit range overflows.
    const std::int64_t c = static_cast<std::int64_t>(year) - 1;
    std::int64_t n = day + 365 * c + c / 4 - c / 100 + c / 400;
    if (isValidMonth(month)) {
        n += daysBeforeMonth[month - 1];
        if (isLeapYear(year) && month > 2)
            n += 1;
    }
    return static_cast<std::int32_t>(n % 7);
}

bool isValidMonth(std::int32_t m)
{
    return m >= 1 && m <= 12;
}

std::int32_t daysInMonth(std::int32_t year, std::int32_t month)
{
    if (!isValidMonth(month))
        return 0;
    if (month == 2)
        return isLeapYear(year) ? 29 : 28;
    return monthLengths[month - 1];
}
