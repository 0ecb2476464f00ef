#include "calc/ReviewQuantity.h"

#include "calc/Formula.h"
#include "platform/NumberFormat.h"

#include <utility>

namespace calc {

std::string PreReviewFormula(const IncrementVariables& increments, const RowData& row)
{
    if (row.iDelFlag == 2)
        return {};
    std::string formula = row.strOldJisuanshi;
    CutAtEquals(formula);
    while (!formula.empty() && (formula.back() == '\n' || formula.back() == '\r'))
        formula.pop_back();
    return FormulaWithIncrements(increments, std::move(formula), row.strDinge, row.strQingdan);
}

double PreReviewQuantity(const CValueMap* variables, const IncrementVariables& increments, const RowData& row)
{
    std::string value;
    EvaluateExpression(variables, PreReviewFormula(increments, row), 1.0, value, 5);
    return ReadNumber(FormatValueTimesMultiple(variables, value, row.strOldBeishu));
}

std::string ShownChange(double now, double before, int decimals)
{
    if (decimals < 0 || decimals > 5)
        return {};
    const double shownNow = ReadNumber(platform::FormatFixed(now, decimals));
    const double shownBefore = ReadNumber(platform::FormatFixed(before, decimals));
    std::string change = platform::FormatFixed(shownNow - shownBefore, decimals);
    if (ReadNumber(change) == 0)
        change.clear();
    return change;
}

}  // namespace calc
