#include "platform/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace platform {

namespace {
constexpr int kSignificantDigits = 15;

// 10^0 to 10^22, each exactly a double.
constexpr std::array<double, 23> kPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The integer nearest the exact x = y + err (|err| at most half a unit in
// y's last place, as an exact product or quotient leaves it), ties to even
// as the correctly rounded scientific text rounds them.
double NearestInteger(double y, double err)
{
    const double below = std::floor(y);
    // y's units are a power of two no coarser than 1/2 here, so the
    // distance to the half is exact, and an err below half a unit decides
    // only an exact half.
    const double fromHalf = y - below - 0.5;
    if (fromHalf > 0 || (fromHalf == 0 && err > 0))
        return below + 1;
    if (fromHalf < 0 || err < 0)
        return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

// |value|'s 15 significant digits N (10^14 <= N < 10^15) for |value| about
// N × 10^-shift, with `shift` from -22 to 22; N is 10^15 or more, or below
// 10^14, when `shift` was guessed one off.
double SignificantDigits(double magnitude, int shift)
{
    if (shift >= 0) {
        const double scale = kPowers[static_cast<std::size_t>(shift)];
        const double y = magnitude * scale;
        return NearestInteger(y, std::fma(magnitude, scale, -y));
    }
    const double scale = kPowers[static_cast<std::size_t>(-shift)];
    const double y = magnitude / scale;
    // magnitude − y·scale exactly; its sign is that of the quotient's rest.
    return NearestInteger(y, std::fma(-y, scale, magnitude));
}

}  // namespace

double RoundFixed(double value, int decimals, FixedRounding how)
{
    if (decimals < 0 || decimals > 6)
        throw std::invalid_argument("RoundFixed: decimals out of range");
    if (!std::isfinite(value) || value == 0)
        return value;
    const double magnitude = std::fabs(value);
    // Below 10^-(decimals+1) nothing reaches the last place; from 10^36 on a
    // number of 15 significant digits holds no fraction to drop.
    if (magnitude * kPowers[static_cast<std::size_t>(decimals) + 1] < 1)
        return 0.0;
    if (magnitude >= 1e36)
        return value;
    // The digits N of |value| ≈ N × 10^(exponent-14), the exponent guessed
    // from the binary exponent (log10(2) ≈ 78913 / 2^18, never too high) and
    // put right when the guess was one off.
    int exponent = (std::ilogb(magnitude) * 78913) >> 18;
    if (exponent >= 0 && exponent < 22 && magnitude >= kPowers[static_cast<std::size_t>(exponent) + 1])
        ++exponent;
    double digits = SignificantDigits(magnitude, 14 - exponent);
    if (digits >= 1e15)
        digits = SignificantDigits(magnitude, 14 - ++exponent);
    else if (digits < 1e14)
        digits = SignificantDigits(magnitude, 14 - --exponent);
    const int shift = 14 - exponent;
    const int dropped = shift - decimals;  // digits of N past the last place
    double result = 0;
    if (dropped > 15) {
        // Under a tenth of the last place (a value a hair below the limit
        // above): nothing to keep.
        result = 0;
    } else if (dropped <= 0) {
        // No digit past the places: the decimal itself, correctly rounded
        // from exact integers and powers.
        result = shift >= 0 ? digits / kPowers[static_cast<std::size_t>(shift)]
                            : digits * kPowers[static_cast<std::size_t>(-shift)];
    } else {
        const auto n = static_cast<std::int64_t>(digits);
        const auto unit = static_cast<std::int64_t>(kPowers[static_cast<std::size_t>(dropped)]);
        std::int64_t kept = n / unit;
        if (how == FixedRounding::HalfAwayFromZero && (n % unit) * 2 >= unit)
            ++kept;
        result = static_cast<double>(kept) / kPowers[static_cast<std::size_t>(decimals)];
    }
    if (result == 0)
        return 0.0;
    return value < 0 ? -result : result;
}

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
