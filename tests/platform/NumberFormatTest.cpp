#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <stdexcept>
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

namespace {

// The reference for RoundFixed, worked out on text: |value|'s 15
// significant digits written in fixed form, then cut after `decimals`
// places or rounded half away from zero there (as FormatFixed does), read
// back as the nearest double.
double FixedByText(double value, int decimals, platform::FixedRounding how)
{
    if (how == platform::FixedRounding::HalfAwayFromZero) {
        const std::string text = platform::FormatFixed(value, decimals);
        double read = 0;
        std::from_chars(text.data(), text.data() + text.size(), read);
        return read;
    }
    char sci[40];
    const auto end = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 14).ptr;
    std::string digits;
    const char* at = sci;
    for (; at != end && *at != 'e'; ++at)
        if (*at != '.')
            digits += *at;
    int exponent = 0;
    std::from_chars(at + 1 + (at[1] == '+'), end, exponent);
    // digits × 10^(exponent-14): the integer part and `decimals` places.
    std::string fixed;
    if (exponent < 0)
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    else if (exponent + 1 >= static_cast<int>(digits.size()))
        fixed = digits + std::string(static_cast<std::size_t>(exponent + 1) - digits.size(), '0') + ".";
    else
        fixed = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
                digits.substr(static_cast<std::size_t>(exponent) + 1);
    fixed.resize(std::min(fixed.size(), fixed.find('.') + 1 + static_cast<std::size_t>(decimals)));
    double read = 0;
    std::from_chars(fixed.data(), fixed.data() + fixed.size(), read);
    return value < 0 && read != 0 ? -read : read;
}

}  // namespace

// Row figures are rounded as numbers, never through text, and land on the
// double nearest the decimal a text rounding gives: half away from zero or
// cut toward zero on the 15 significant digits, never on the binary value.
TEST(RoundFixed, GivesTheDecimalTheTextRoundingGives)
{
    using platform::FixedRounding;
    struct Case {
        double value;
        int decimals;
        FixedRounding how;
        double expected;
    };
    constexpr auto kCut = FixedRounding::TowardZero;
    constexpr auto kHalf = FixedRounding::HalfAwayFromZero;
    const Case cases[] = {
        {2.3 * 100, 0, kCut, 230},        // 229.99999999999997
        {8.2 - 0.2, 0, kCut, 8},          // 7.999999999999999
        {4.35 * 100, 0, kCut, 435},       // 434.99999999999994
        {-2.3 * 100, 0, kCut, -230},
        {2.7, 0, kCut, 2},
        {-2.7, 0, kCut, -2},
        {0.7 * 3, 0, kCut, 2},            // 2.0999999999999996
        {0.29 * 100, 1, kCut, 29},        // 28.999999999999996
        {1.005 * 3, 2, kHalf, 3.02},      // 3.0149999999999997
        {-1.005 * 3, 2, kHalf, -3.02},
        {1.005 * 3, 2, kCut, 3.01},
        {2.5, 0, kHalf, 3},
        {-2.5, 0, kHalf, -3},
        {0.0035 * 3, 3, kHalf, 0.011},    // 0.010499999999999999
        {9.9999999999999995, 2, kHalf, 10},
        {0.004, 2, kHalf, 0},
        {0.005, 2, kHalf, 0.01},
        {0.000004, 5, kHalf, 0},
        {0.000005, 5, kHalf, 0.00001},
        {123456789012.345, 2, kHalf, 123456789012.35},
        {1e20 + 0.5, 2, kHalf, 1e20},
        {5e-324, 5, kHalf, 0},
        {0.0, 2, kHalf, 0},
    };
    for (const Case& c : cases) {
        const double rounded = platform::RoundFixed(c.value, c.decimals, c.how);
        EXPECT_EQ(rounded, c.expected) << c.value << " with " << c.decimals;
        EXPECT_EQ(rounded, FixedByText(c.value, c.decimals, c.how)) << c.value << " with " << c.decimals;
    }

    // Values of every size, and those a hair either side of a half or a
    // whole of the last place, where a slip in the arithmetic shows.
    std::mt19937_64 random(98);
    std::uniform_real_distribution<double> exponentOf(-7, 16);
    std::uniform_int_distribution<int> decimalsOf(0, 5);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = decimalsOf(random);
        double value = std::pow(10.0, exponentOf(random));
        if (i % 3 == 1) {
            // k + 1/2 units of the last place, then moved a few doubles.
            const double unit = std::pow(10.0, -decimals);
            value = (std::floor(value / unit) + 0.5) * unit;
        } else if (i % 3 == 2) {
            const double unit = std::pow(10.0, -decimals);
            value = std::floor(value / unit) * unit;
        }
        for (int step = static_cast<int>(random() % 5); step-- > 2;)
            value = std::nextafter(value, random() % 2 ? 0.0 : 1e300);
        if (random() % 2)
            value = -value;
        for (const FixedRounding how : {kCut, kHalf}) {
            const double rounded = platform::RoundFixed(value, decimals, how);
            ASSERT_EQ(rounded, FixedByText(value, decimals, how))
                << std::setprecision(17) << value << " with " << decimals
                << (how == kCut ? " cut" : " rounded");
        }
    }
    EXPECT_THROW(platform::RoundFixed(1.0, 7, kHalf), std::invalid_argument);
    EXPECT_TRUE(std::isnan(platform::RoundFixed(std::nan(""), 2, kHalf)));
}
