// Formula texts and their values: the one evaluation routine of the program,
// the number formats of formula texts, and the small text helpers that the
// quantity tables and the exports share with the row calculations.
//
// Every formula text is UTF-8. Numbers are doubles throughout; a value with N
// decimals is written with platform::FormatFixed (half away from zero on the
// decimal value), never with printf.
#pragma once

#include "VeltranoMfc/Expression.h"

#include <optional>
#include <string>
#include <string_view>

// Results of EvaluateExpression.
enum : int {
    kEvalOk = 0,
    kEvalNoValue = -1,         // parsed, but no value (unknown name, division by zero, too big)
    kEvalSyntax = -2,          // not a formula the evaluator accepts
    kEvalRemarkUnbalanced = -3 // a remark opened and not closed, closed without being opened, or nested
};

// Strips the remarks written between "<" and ">" and between "[" and "]",
// evaluates the rest with `variables` (may be null), multiplies the value by
// `factor` and writes it into `result` with `decimals` places as
// calc::RowFigure counts it: 0 cuts toward zero ("3.99" gives 3, "-3.99"
// gives -3, 2.3*100 gives 230), 1 to 5 round half away from zero; any other
// count leaves `result` as it was and still returns kEvalOk. On every failure
// `result` is left untouched.
int EvaluateExpression(const CValueMap* variables, std::string_view text, double factor,
                       std::string& result, int decimals);

// Why a formula that parsed has no value (kEvalNoValue), for the messages
// that tell a user what to put right.
enum class NoValueCause {
    NoName,          // a name without value
    DivisionByZero,  // a divisor of 0
    TooBig,          // a number or result too big for a double
};

// EvaluateExpression in its two steps, for callers that write one value
// with several counts of decimals: the value times `factor` (kEvalOk), or
// the failure with `value` untouched, and after kEvalNoValue its cause in
// `cause` when one is given; then the value written as EvaluateExpression
// writes it.
int EvaluateValue(const CValueMap* variables, std::string_view text, double factor, double& value,
                  NoValueCause* cause = nullptr);
void WriteEvaluatedValue(double value, int decimals, std::string& result);

// A number text with 0 to 5 decimals, as WriteEvaluatedValue writes the
// number it starts with ("3.7" gives "3" with 0 decimals, "1.115" "1.12"
// with 2). A text holding any of + - * / comes back unchanged (negative
// numbers included), as does any other count of decimals.
std::string FormatByPrecision(std::string_view numberText, int decimals);

// Keeps what stands before the first "=" of a stored formula ("2*3=6.00"
// becomes "2*3"); a text without "=" is left unchanged.
void CutAtEquals(std::string& text);

namespace calc {

// The number a text starts with, as the C library's atof reads it (leading
// blanks, a sign, digits, a fraction, an exponent); 0 when it starts with no
// number. Never infinite or NaN: such texts read as 0.
double ReadNumber(std::string_view text) noexcept;

// The integer a text starts with, as atoi reads it (leading blanks, a sign,
// digits); 0 when there is none; clamped to the int range.
int ReadInt(std::string_view text) noexcept;

// A row's decimals text (strDian) as the count of decimals its values are
// written with: "" gives 2, "0" to "5" give 0 to 5, anything else -1 (the
// value is then written as nothing at all). The one reader of a row's
// decimals: every formula builder, evaluation and table reads them so, an
// emptied 小数点 alike everywhere.
int DecimalsForValues(std::string_view dian) noexcept;

// A row's multiple (倍数) as every quantity of the program takes it: the
// text, itself a formula such as "2*3", evaluated with `variables` and
// rounded to 3 decimals. A text of blanks only counts as 1: rows stored
// without a multiple (older projects, imports) are counted once, as every
// place that makes or edits a row fills an empty multiple with 1. A text
// that cannot be evaluated gives nothing; such a row counts as 0.
std::optional<double> RowMultiple(const CValueMap* variables, std::string_view multiple);

// `value` written as a row writes its values: with DecimalsForValues(dian)
// places, or "" when the decimals text is not one the row accepts.
std::string FormatRowValue(double value, std::string_view dian);

// The decimals a row's quantity is counted with: the row's own
// (DecimalsForValues), so every table adds the figure the data table and the
// calculation detail show for the row; 3 for a decimals text the row does
// not accept (it shows no figure then).
int CountedDecimals(std::string_view dian) noexcept;

// The one rounding of a row's figures: `value` with `decimals` places (a
// row's decimals, 0 to 5), on its decimal value of 15 significant digits
// (platform::RoundFixed): 0 cuts toward zero (2.6 gives 2, 8.2-0.2 gives 8,
// 2.3*100 gives 230), 1 to 5 round half away from zero (1.005*3 gives
// 3.02). Any other count gives `value` unchanged. Arithmetic only: every
// subtotal, total, G value and written value of a row goes through it.
double RowFigure(double value, int decimals);

// A row's 合计: its subtotal (RowFigure of `value`) times `multiple`, put
// through RowFigure again; a product that is not finite counts 0.
double RowTotal(double value, double multiple, int decimals);

// A row's quantity as every table counts it: `value` (its formula with
// increment and deduction) counted with the row's counted decimals: its
// RowTotal, the 合计 the row shows. A 4-decimal row of 6.5625 counts
// 6.5625, a 2-decimal row of 0.004 counts 0, a 0-decimal row of 100 times
// 2.3 counts 230.
double CountedQuantity(double value, double multiple, std::string_view dian);

// `sum` plus `quantity`, both quantities of rows (at most 5 decimals, as
// CountedQuantity gives them), as the decimal sum: binary doubles added up
// drift below the decimal value (1.005 three times gives 3.0149999…, which
// shows 3.01 where the decimal 3.015 shows 3.02), so the sum is put back on
// its 5 decimals. Every total of rows' quantities adds them with this and
// rounds once, when it is shown.
double AddQuantity(double sum, double quantity);

// A row's subtotal and total as the row shows them: `formula` (the row's
// formula with its increment and deduction) with the row's decimals
// (DecimalsForValues of `dian`), the total that shown subtotal times the
// row's multiple (RowMultiple; 0 when it has no value) with the same
// decimals: the figure CountedQuantity counts. Both empty when the formula has
// no value or `dian` is not a count of decimals the row accepts.
struct RowAmounts {
    std::string subtotal;
    std::string total;
};
RowAmounts ShownRowAmounts(const CValueMap* variables, std::string_view formula, std::string_view multiple,
                           std::string_view dian);

// True when `text` holds any of the characters in `signs`.
inline bool ContainsAny(std::string_view text, std::string_view signs) noexcept
{
    return text.find_first_of(signs) != std::string_view::npos;
}

}  // namespace calc
