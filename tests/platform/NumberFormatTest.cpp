#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

TEST(FormatFixed, RoundsHalfAwayFromZeroOnTheDecimalValue)
{
    struct Case {
        double value;
        int decimals;
        std::string expected;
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
        // A result of arithmetic rounds as its decimal of 15 significant
        // digits does, not as the shortest text of its double.
        {1.005 * 3, 2, "3.02"},  // 3.0149999999999997
        {-1.005 * 3, 2, "-3.02"},
        {0.1 + 0.2, 2, "0.30"},  // 0.30000000000000004
        {0.1 + 0.2, 15, "0.300000000000000"},
        {1.15 * 3, 1, "3.5"},    // 3.4499999999999997
        {0.0035 * 3, 3, "0.011"},
        {4.35 * 100, 0, "435"},  // 434.99999999999994
        {1234567.005 * 3, 2, "3703701.02"},
        {123456789012.345, 2, "123456789012.35"},
        {1e300, 0, "1" + std::string(300, '0')},
        {3.25, 2, "3.25"},       // already exact
        {7.0, 0, "7"},
        {-0.004999999999999999, 2, "-0.01"},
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
