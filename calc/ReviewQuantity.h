// The quantities of a review: what a row amounted to before the review, and
// the change between two quantities as the tables show it. The quantity
// summary, its detail and group panes and the drawing window's data table
// all take them from here, so that a row the review left alone shows no
// change anywhere and a change shows alike everywhere.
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
// PreReviewFormula evaluated with 5 decimals, times the multiple it had
// (strOldBeishu, itself evaluated with 3 decimals), rounded to 3 decimals. A
// formula that does not evaluate counts 0.
double PreReviewQuantity(const CValueMap* variables, const IncrementVariables& increments, const RowData& row);

// The change from `before` to `now` as a table shows it. Quantities are
// shown rounded to `decimals` places (a row's decimals, 2 in the quantity
// summary), so a change is a difference that shows: both values are rounded
// as shown and their difference is written with the same places. Values
// that show alike give "" whatever their binary values; any difference of
// one unit of the last shown place (0.01 at 2 places) shows. A fixed
// threshold would either let a binary rounding through or hide a change the
// values show. "" too when `decimals` is not 0 to 5 (no value is shown).
std::string ShownChange(double now, double before, int decimals);

}  // namespace calc
