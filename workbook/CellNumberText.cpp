// A number as a cell value shows it; used by both workbook readers, in the
// program and in brevanta-xlsread.
#include "workbook/WorkbookReader.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace reconcile {

std::string CellNumberText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? "0" : (std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"));
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // "1e+20" as a cell gives it: "1E+20".
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}
}  // namespace reconcile
