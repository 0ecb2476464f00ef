// The quantities of a review: what a row amounted to before the review, and
// the one comparison of two quantities. The quantity summary, its detail and
// group panes, the reconciliation and the drawing window's data table all
// take them from here, so that a row the review left alone shows no change
// anywhere and a change shows alike everywhere.
#pragma once

#include "calc/IncrementVariables.h"
#include "Ordaline/Records.h"
#include "VeltranoMfc/Expression.h"

#include <string>

namespace calc {

// The formula of a row's quantity before the review: the formula it had when
// the review began (strOldJisuanshi, cut at its "=" and without a trailing
// line break) with the row's increment and deduction, as the row's quantity
// takes them (FormulaWithIncrements); the increment and deduction are kept
// once per row, so they count before and after the review alike. A row added
// in review (iDelFlag 2) had none: the empty text, which has no value (the
// panes show none and the quantity counts 0).
std::string PreReviewFormula(const IncrementVariables& increments, const RowData& row);

// The row's quantity before the review as the quantity summary adds it:
// PreReviewFormula times the multiple it had (strOldBeishu, RowMultiple),
// counted with the row's decimals (CountedQuantity), as its quantity now is.
// A formula or multiple that does not evaluate counts 0.
double PreReviewQuantity(const CValueMap* variables, const IncrementVariables& increments, const RowData& row);

// A compared quantity against its base, as every table, pane and export of
// the program shows it: review changes (改动增减量), reconciliation
// (审核增减量) and the confirmed quantities alike. A difference of at most
// 0.003 either way is none (both texts empty): quantities are kept to 3
// places, so anything within one unit of the third place is binary noise
// or rounding. Any larger difference shows as "%.2f", also when that reads
// "0.00" (10.004 against 10), since the estimator must see that the two
// differ; its ratio to the base is "%.2f%", or "新增" over a base of 0.
struct QuantityChange {
    std::string change;
    std::string ratio;
};
QuantityChange CompareQuantity(double now, double base);

}  // namespace calc
