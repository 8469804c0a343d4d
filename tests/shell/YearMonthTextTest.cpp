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
        EXPECT_EQ(monthApplied, c.applied);
    }
}

TEST(YearMonthText, StartArguments)
{
    const struct
    {
        std::vector<std::string> args;
        bool applied;
        int32 month;
        int32 year;
        bool complains;
    } cases[] = {
        {{"Calendar"}, false, 6, 2024, false},
        {{"Calendar", "1999", "12"}, true, 12, 1999, false},
        {{"Calendar", "2000", "08"}, true, 8, 2000, false},
        {{"Calendar", " 2000", "+8"}, true, 8, 2000, false},
        {{"Calendar", "1999"}, false, 6, 2024, false},
        {{"Calendar", "1999", "12", "3"}, false, 6, 2024, false},
        {{"Calendar", "1999", "13"}, false, 6, 2024, true},
        {{"Calendar", "0", "5"}, false, 6, 2024, true},
        {{"Calendar", "abc", "def"}, false, 6, 2024, true},
        {{"Calendar", "99999999999", "1"}, true, 1, kMax, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<char*> argv;
        for (const std::string& arg : c.args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        int32 month = 6;
        int32 year = 2024;
        testing::internal::CaptureStderr();
        const bool applied
            = ReadStartArguments(static_cast<int>(c.args.size()), argv.data(), &month, &year);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(applied, c.applied);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(year, c.year);
        if (c.complains) {
            // One line, naming what the two arguments must be.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
            EXPECT_NE(said.find("year"), std::string::npos);
            EXPECT_NE(said.find("month"), std::string::npos);
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

} // namespace
