// Fixed-point formatting of numbers for display and for formula texts.
#pragma once

#include <string>

namespace platform {

// value with exactly `decimals` places (0 to 15), rounding half away from zero
// on the number as a decimal of 15 significant digits, as a spreadsheet
// shows it, so 1.115 gives "1.12", 1.005*3 (3.0149999999999997) "3.02" and
// -2.5 with 0 places "-3" (printf would give 1.11, 3.01 and -2 from the
// binary value).
// A negative result that rounds to zero prints without its sign. A value
// that is not finite gives "错误", the text shown for a failed formula.
std::string FormatFixed(double value, int decimals);

// How RoundFixed drops the digits past its places.
enum class FixedRounding { HalfAwayFromZero, TowardZero };

// `value` with at most `decimals` places (0 to 6), worked out on the number
// as a decimal of 15 significant digits, as FormatFixed writes it: 1.005*3
// (3.0149999999999997) gives 3.02 half away from zero, 2.3*100
// (229.99999999999997) gives 230 toward zero. The result is the double
// nearest that decimal, so FormatFixed writes its digits back exactly. Pure
// arithmetic, no text: it runs for every row of every table fill. A value
// that is not finite comes back unchanged.
double RoundFixed(double value, int decimals, FixedRounding how);

}  // namespace platform
