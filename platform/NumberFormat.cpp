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
    // value the user typed or saw; rounding works on its digits.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc())
        throw std::runtime_error("FormatFixed: number too long");
    std::string text(buf, end);

    std::string intPart = text;
    std::string fracPart;
    if (auto dot = text.find('.'); dot != std::string::npos) {
        intPart = text.substr(0, dot);
        fracPart = text.substr(dot + 1);
    }
    bool roundUp = fracPart.size() > static_cast<size_t>(decimals) &&
                   fracPart[static_cast<size_t>(decimals)] >= '5';
    fracPart.resize(static_cast<size_t>(decimals), '0');

    std::string digits = intPart + fracPart;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }

    const size_t intLen = digits.size() - static_cast<size_t>(decimals);
    std::string result = digits.substr(0, intLen);
    if (decimals > 0)
        result += "." + digits.substr(intLen);

    const bool isZero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
    if (value < 0 && !isZero)
        result.insert(result.begin(), '-');
    return result;
}

}  // namespace platform
