// A year no test machine's clock shows: a view made on it marks no day as
// today, so what it draws does not depend on the date the tests run.
#pragma once

#include "support/SupportDefs.h"

inline constexpr int32 kNotToday = 1999;
