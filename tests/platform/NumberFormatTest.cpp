#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

TEST(FormatFixed, RoundsHalfAwayFromZeroOnTheDecimalValue)
{
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {1.115, 2, "1.12"},      // printf gives 1.11 from the binary value
        {2.675, 2, "2.68"},
        {1.005, 2, "1.01"},
        {-1.115, 2, "-1.12"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {1.0, 2, "1.00"},
        {9.995, 2, "10.00"},     // carry into a new digit
        {99.5, 0, "100"},
        {0.0, 3, "0.000"},
        {-0.0001, 2, "0.00"},    // no "-0.00"
        {123456789.123456, 5, "123456789.12346"},
        {1e20, 1, "100000000000000000000.0"},
        {0.000001, 5, "0.00000"},
        {0.999, 0, "1"},         // carry over the point
        {-0.5, 0, "-1"},
        {0.05, 1, "0.1"},
        {5e-324, 2, "0.00"},     // the longest fixed text there is
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FormatFixed(c.value, c.decimals), c.expected)
            << c.value << " with " << c.decimals;
}

TEST(FormatFixed, NonFiniteAndBadDecimals)
{
    const std::string largest = platform::FormatFixed(-std::numeric_limits<double>::max(), 15);
    EXPECT_EQ(largest.size(), 1 + 309 + 1 + 15u);
    EXPECT_EQ(largest.substr(0, 4), "-179");
    EXPECT_EQ(platform::FormatFixed(std::numeric_limits<double>::infinity(), 2), "错误");
    EXPECT_EQ(platform::FormatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "错误");
    EXPECT_THROW(platform::FormatFixed(1.0, -1), std::invalid_argument);
    EXPECT_THROW(platform::FormatFixed(1.0, 16), std::invalid_argument);
}
