// Typed years and months: what the dialog's fields and the command line
// accept, and what they leave alone.
#include "YearMonthText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int32 kMax = std::numeric_limits<int32>::max();

// Reading skips a leading blank, takes a sign and stops at the first character that is no digit,
// so "7x" gives 7 and "abc" gives 0. A number out of range is held at the nearest limit:
// 2147483648 becomes 2147483647.
TEST(YearMonthText, ReadDecimalClampsTo32Bits)
{
    const struct
    {
        const char* text;
        int32 value;
    } cases[] = {
        {"12", 12},
        {" 12", 12},
        {"+5", 5},
        {"-3", -3},
        {"7x", 7},
        {"abc", 0},
        {"", 0},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"999999999999999999999", kMax},
        {"-999999999999999999999", std::numeric_limits<int32>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadDecimal(c.text), c.value);
    }
}

TEST(YearMonthText, FieldsApplyOnlyValidValues)
{
    // Each text goes to both fields, which judge it separately. "13" is no month, so the month
    // stays 3, but it is a valid year. "99999999999999999999" is clamped first, which the year
    // accepts and the month refuses.
    const struct
    {
        const char* text;
        bool applied;
        int32 month; // starting from 3
        int32 year;  // starting from 2000
    } cases[] = {
        {" 12", true, 12, 12},
        {"+5", true, 5, 5},
        {"", false, 3, 2000},
        {"7x", true, 7, 7},
        {"abc", false, 3, 2000},
        {"13", false, 3, 13},
        {"0", false, 3, 2000},
        {"-1", false, 3, 2000},
        {"1", true, 1, 1},
        {"99999999999999999999", false, 3, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32 month = 3;
        int32 year = 2000;
        const bool monthApplied = ApplyMonthText(c.text, &month);
        ApplyYearText(c.text, &year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(year, c.year);
        // The flag speaks for the month alone; for "13" it is false although the year changed.
        EXPECT_EQ(monthApplied, c.applied);
    }
}

TEST(YearMonthText, StartArguments)
{
    // The operands after the options; the program's name comes apart.
    const struct
    {
        // The year comes first, then the month. The whole operand must be a number here, so
        // "2024abc" is refused where a dialog field would read 2024, and 2147483648 is refused
        // instead of clamped. A leading blank or plus sign is still accepted, a trailing blank is
        // not.
        std::vector<std::string> operands;
        bool applied;
        int32 month;
        int32 year;
        // Not simply the opposite of applied: with no operands nothing is applied, yet nothing is
        // wrong, so nothing is printed.
        bool complains;
    } cases[] = {
        {{}, false, 6, 2024, false},
        {{"1999", "12"}, true, 12, 1999, false},
        {{"2000", "08"}, true, 8, 2000, false},
        {{" 2000", "+8"}, true, 8, 2000, false},
        {{"1", "1"}, true, 1, 1, false},
        {{"2147483647", "12"}, true, 12, kMax, false},
        {{"1999"}, false, 6, 2024, true},
        {{"1999", "12", "3"}, false, 6, 2024, true},
        {{"1999", "13"}, false, 6, 2024, true},
        {{"1999", "0"}, false, 6, 2024, true},
        {{"0", "5"}, false, 6, 2024, true},
        {{"-5", "5"}, false, 6, 2024, true},
        {{"abc", "def"}, false, 6, 2024, true},
        {{"1e3", "5"}, false, 6, 2024, true},
        {{"2024abc", "5"}, false, 6, 2024, true},
        {{"2024", "5 "}, false, 6, 2024, true},
        {{"2024", ""}, false, 6, 2024, true},
        {{"2147483648", "1"}, false, 6, 2024, true},
        {{"99999999999999999999999", "1"}, false, 6, 2024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.operands));
        // Start values that must survive a refusal together. In {"1999", "13"} the year alone
        // would be valid, but it must not be stored.
        int32 month = 6;
        int32 year = 2024;
        testing::internal::CaptureStderr();
        const bool applied = ReadStartArguments("Calendar", c.operands, &month, &year);
        // Ends the capture, which has to happen in each round because only one capture of stderr
        // can be active at a time.
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(applied, c.applied);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(year, c.year);
        if (c.complains) {
            // One line, naming the program and what the two arguments must be.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix.
            EXPECT_EQ(said.rfind("Calendar: ", 0), 0u);
            EXPECT_NE(said.find("year"), std::string::npos);
            EXPECT_NE(said.find("month"), std::string::npos);
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

} // namespace
