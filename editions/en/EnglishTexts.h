// Tables only the English edition has: month names for the header's title,
// indexed by the month 1 to 12, entry 0 empty.
#pragma once

extern const char* const Monthnames[13];
extern const char* const Shortmonthnames[13];
