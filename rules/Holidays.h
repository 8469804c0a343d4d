// Japanese national holidays as the calendar marks them: a fixed-date
// table, the two equinox formulas, the second-Monday rule for January and
// October from 2000 on, and the Monday after a Sunday holiday.
//
// Days are 0-based indices into their month; -2 marks an empty entry.
#pragma once

#include <cstdint>

constexpr std::int32_t kNoHoliday = -2;

extern const std::int32_t holidays[12][3];

// 0-based day in March of the vernal equinox day (19 stands for 20 March).
int getVernalEquinox(int year);

// 0-based day in September of the autumnal equinox day.
int getAutumnalEquinox(int year);

// Fills the month's three holiday entries. A month outside 1..12 has none.
void getHolidays(std::int32_t year, std::int32_t month, std::int32_t entries[3]);

// True if the day (0-based, with its weekday, 0 = Sunday) is a holiday of
// the month whose entries getHolidays gave.
bool isHoliday(const std::int32_t entries[3], std::int32_t dayIndex, std::int32_t weekday);
