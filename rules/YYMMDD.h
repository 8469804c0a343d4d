// Calendar arithmetic and today's date, read from the system clock.
//
// Years are full Gregorian years, months 1..12, days 1..31, weekdays 0..6
// with 0 = Sunday. The current-date variables are process-wide and written
// only by getToday (year and month also by main, from the command line).
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

// Current-date variables. Several window threads refresh them at once, so
// each is an atomic that reads as a plain int32; a reader that needs values
// of one and the same refresh takes a TodaySnapshot instead.
extern std::atomic<std::int32_t> year;
extern std::atomic<std::int32_t> month;
extern std::atomic<std::int32_t> day;
extern std::atomic<std::int32_t> dayOfWeek;
extern std::atomic<std::int32_t> thisYear;
extern std::atomic<std::int32_t> thisMonth;
extern std::atomic<std::int32_t> thisDay;

// The clock text and scratch fields of the last refresh. They are written
// under the refresh lock; read them through a TodaySnapshot.
extern char timebuf[30];
extern time_t ltime;
extern char monthName[4];
extern char dowName[4];

extern const char* const monthList[12];
extern const char* const dowList[7];
extern const std::int32_t monthLengths[12];

// All of today's values from one refresh.
struct TodaySnapshot
{
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t dayOfWeek = 0;
    char timebuf[30] = {};
};

// Reads the clock and refreshes the current-date variables in one step.
void getToday();

// getToday, returning the values of that very refresh.
TodaySnapshot getTodaySnapshot();

// The values of the last refresh, without reading the clock.
TodaySnapshot lastTodaySnapshot();

// Refreshes the current-date variables from a clock text in the layout of
// ctime() ("Tue Jun  1 12:00:00 1999\n"). A month or weekday name that no
// table holds keeps that field's value from the previous refresh.
void setTodayFromClockText(const char* clockText);

// Whether month is one of 1..12, the months every table here holds.
bool isValidMonth(std::int32_t month);

// The weekday of a date, 0 = Sunday. Years below 1 give the formula's own
// values, -6 to 0; a month outside 1..12 counts as having no days before it.
std::int32_t getDayOfWeek(std::int32_t year, std::int32_t month, std::int32_t day);

// The length of a month, 28 to 31; 0 for a month outside 1..12.
std::int32_t daysInMonth(std::int32_t year, std::int32_t month);
