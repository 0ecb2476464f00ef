/*
 * Keeps one running sum per unit and writes them out as text. Add finds or creates the sum and
 * Text formats what has gathered so far.
 */
#include "calc/UnitSums.h"

#include "calc/Formula.h"
#include "platform/NumberFormat.h"

#include <algorithm>

namespace calc {

void UnitSums::Add(const std::string& unit, double quantity)
{
    auto found = std::find_if(m_sums.begin(), m_sums.end(), [&unit](const auto& sum) { return sum.first == unit; });
    if (found == m_sums.end())
        found = m_sums.insert(m_sums.end(), {unit, 0.0});
    // A new unit starts at 0.0 and is appended, which keeps the order of arrival for Text.
    found->second = AddQuantity(found->second, quantity);
}

std::string UnitSums::Text() const
{
    if (m_sums.empty())
        return platform::FormatFixed(0, 2);
    if (m_sums.size() == 1)
        return platform::FormatFixed(m_sums.front().second, 2);
    std::string text;
    for (const auto& [unit, sum] : m_sums) {
        if (!text.empty())
            text += "；";
        text += platform::FormatFixed(sum, 2);
        if (!unit.empty())
            text += " " + unit;
    }
    return text;
}

}  // namespace calc
