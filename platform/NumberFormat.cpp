#include "platform/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace platform {

std::string FormatFixed(double value, int decimals)
{
    if (decimals < 0 || decimals > 15)
        throw std::invalid_argument("FormatFixed: decimals out of range");
    if (!std::isfinite(value))
        return "错误";

    // The shortest text that reads back as the same double is the decimal
    // value the user typed or saw; rounding works on its digits, in place
    // (tables format every cell of every refresh with this).
    char buf[440];
    char* first = buf + 2;  // room for a carried 1 and a sign
    const auto [end, ec] = std::to_chars(first, buf + 400, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc())
        throw std::runtime_error("FormatFixed: number too long");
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
