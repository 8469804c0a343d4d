// Tables only the Japanese edition has.
#pragma once

extern const char* const Shortdaynames[7];
