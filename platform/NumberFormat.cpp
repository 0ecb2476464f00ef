#include "platform/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace platform {

namespace {
constexpr int kSignificantDigits = 15;
}  // namespace

std::string FormatFixed(double value, int decimals)
{
    if (decimals < 0 || decimals > 15)
        throw std::invalid_argument("FormatFixed: decimals out of range");
    if (!std::isfinite(value))
        return "错误";

    // Rounding works on the number as a decimal: first its 15 significant
    // digits, as a spreadsheet keeps them, so arithmetic that lands a hair
    // below a half (1.005*3 is 3.0149999999999997) rounds as the decimal
    // 3.015 does; then those digits are written out in fixed form and
    // rounded in place (tables format every cell of every refresh with this).
    char sci[32];
    const auto [sciEnd, sciEc] = std::to_chars(sci, sci + sizeof sci, std::fabs(value),
                                               std::chars_format::scientific, kSignificantDigits - 1);
    if (sciEc != std::errc())
        throw std::runtime_error("FormatFixed: number too long");
    char digits[kSignificantDigits];
    int count = 0;
    const char* at = sci;
    for (; at != sciEnd && *at != 'e'; ++at)
        if (*at != '.')
            digits[count++] = *at;
    int exponent = 0;
    std::from_chars(at + 1 + (at[1] == '+'), sciEnd, exponent);

    // Fixed form of digits × 10^exponent: at most 309 integer digits, or a
    // point, 323 zeros and the digits.
    char buf[400];
    char* first = buf + 2;  // room for a carried 1 and a sign
    char* end = first;
    if (exponent < 0) {
        *end++ = '0';
        *end++ = '.';
        end = std::fill_n(end, -exponent - 1, '0');
        end = std::copy_n(digits, count, end);
    } else {
        for (int i = 0; i <= exponent; ++i)
            *end++ = i < count ? digits[i] : '0';
        if (exponent + 1 < count) {
            *end++ = '.';
            end = std::copy(digits + exponent + 1, digits + count, end);
        }
    }
    char* const dot = std::find(first, end, '.');
    const auto places = static_cast<std::size_t>(decimals);
    const std::size_t fraction = dot == end ? 0 : static_cast<std::size_t>(end - dot - 1);
    const bool roundUp = fraction > places && dot[1 + places] >= '5';
    char* last = dot;
    if (decimals > 0) {
        *dot = '.';
        for (std::size_t i = fraction; i < places; ++i)
            dot[1 + i] = '0';
        last = dot + 1 + places;
    }
    if (roundUp) {
        char* p = last - 1;
        for (;; --p) {
            if (p < first) {
                *--first = '1';
                break;
            }
            if (*p == '.')
                continue;
            if (*p != '9') {
                ++*p;
                break;
            }
            *p = '0';
        }
    }
    const bool isZero = std::all_of(first, last, [](char c) { return c == '0' || c == '.'; });
    if (value < 0 && !isZero)
        *--first = '-';
    return std::string(first, last);
}

}  // namespace platform
