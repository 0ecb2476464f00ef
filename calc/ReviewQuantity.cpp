/*
 * Turns a row's saved pre-review texts into a formula, that formula into a counted number, and two
 * numbers into display texts. PreReviewQuantity evaluates exactly what PreReviewFormula builds, so
 * a formula and a quantity shown side by side rest on the same text. CompareQuantity takes plain
 * numbers and knows nothing of rows.
 */
#include "calc/ReviewQuantity.h"

#include "calc/Formula.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <string>
#include <utility>

namespace calc {

std::string PreReviewFormula(const IncrementVariables& increments, const RowData& row)
{
    if (row.iDelFlag == 2)
        return {};
    std::string formula = row.strOldJisuanshi;
    CutAtEquals(formula);
    // Runs after the cut, because a line break in front of the "=" only then becomes the last
    // character.
    while (!formula.empty() && (formula.back() == '\n' || formula.back() == '\r'))
        formula.pop_back();
    return FormulaWithIncrements(increments, std::move(formula), row.strDinge, row.strQingdan);
}

double PreReviewQuantity(const CValueMap* variables, const IncrementVariables& increments, const RowData& row)
{
    double value = 0;
    if (EvaluateValue(variables, PreReviewFormula(increments, row), 1.0, value) != kEvalOk)
        return 0;
    return CountedQuantity(value, RowMultiple(variables, row.strOldBeishu).value_or(0.0), row.strDian);
}

QuantityChange CompareQuantity(double now, double base)
{
    // 0.003 on the decimal values: 10.003 - 10 is 0.0030000000000001 in
    // binary, and still no difference.
    constexpr double kNoDifference = 0.003 + 1e-9;
    const double difference = now - base;
    QuantityChange result;
    // The negated test also catches a NaN difference, which returns with both texts empty.
    if (!(std::fabs(difference) > kNoDifference))
        return result;
    result.change = platform::FormatFixed(difference, 2);
    result.ratio = base == 0 ? std::string("新增") : platform::FormatFixed(difference * 100 / base, 2) + "%";
    return result;
}

}  // namespace calc
