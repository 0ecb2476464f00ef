/*
 * Computes the figures of calculation rows from formula texts and writes them back as text.
 * EvaluateValue is the base: it strips remarks from its own copy of the text, has CExpression
 * parse and evaluate the rest, and scales the value. Row figures then pass through RowFigure,
 * which the total, the written text and the counted quantity share, so they agree to the last
 * decimal. Nothing is kept between calls; a failed evaluation leaves the caller's output variable
 * as it was.
 */
#include "calc/Formula.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

bool IsBlank(char c) noexcept
{
    // Listed by hand rather than with isspace, whose result depends on the locale and which is
    // undefined for negative char values such as UTF-8 bytes can be.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Removes every remark between `open` and `close`. False when a remark is not
// closed, is closed without having been opened, or holds a second `open`.
bool StripRemarks(std::string& text, char open, char close)
{
    for (;;) {
        const auto start = text.find(open);
        if (start == std::string::npos)
            break;
        const auto end = text.find(close, start + 1);
        if (end == std::string::npos)
            return false;
        // A second `open` before the first `close` means nesting: in "2<a<b>>" it is found inside
        // the remark, and the text is refused rather than cut at the wrong place.
        const auto inner = text.find(open, start + 1);
        if (inner != std::string::npos && inner < end)
            return false;
        text.erase(start, end - start + 1);
    }
    // With no `open` left, a remaining `close` never had a partner: "2<a>*3>" shrinks to "2*3>"
    // and fails here.
    return text.find(close) == std::string::npos;
}

}  // namespace

int EvaluateValue(const CValueMap* variables, std::string_view text, double factor, double& value,
                  NoValueCause* cause)
{
    std::string formula(text);
    // The order matters for mixed signs. Angle remarks go first, so "2<[>" becomes "2", while
    // "2[<]" fails because its "<" is never closed.
    if (!StripRemarks(formula, '<', '>') || !StripRemarks(formula, '[', ']'))
        return kEvalRemarkUnbalanced;

    CExpression expression;
    expression.AtachVariables(variables);
    // A result of 0 or more counts as a refusal; only a negative one lets the evaluation go on.
    if (expression.ChangeExpression(formula) >= 0)
        return kEvalSyntax;
    const auto noValue = [cause](NoValueCause why) {
        if (cause)
            *cause = why;
        return kEvalNoValue;
    };
    double computed = 0.0;
    switch (expression.Value(computed)) {
    case CExpression::kValue:
        break;
    case CExpression::kDivisionByZero:
        return noValue(NoValueCause::DivisionByZero);
    case CExpression::kNotFinite:
        return noValue(NoValueCause::TooBig);
    default:
        return noValue(NoValueCause::NoName);
    }
    computed *= factor;
    // A huge factor can still overflow; an infinite value is no value.
    if (!std::isfinite(computed))
        return noValue(NoValueCause::TooBig);
    value = computed;
    return kEvalOk;
}

void WriteEvaluatedValue(double value, int decimals, std::string& result)
{
    // FormatRowValue relies on the untouched `result`: for decimals of -1 its empty string stays
    // empty.
    if (decimals >= 0 && decimals <= 5)
        result = platform::FormatFixed(calc::RowFigure(value, decimals), decimals);
}

int EvaluateExpression(const CValueMap* variables, std::string_view text, double factor,
                       std::string& result, int decimals)
{
    double value = 0.0;
    const int evaluated = EvaluateValue(variables, text, factor, value);
    if (evaluated == kEvalOk)
        WriteEvaluatedValue(value, decimals, result);
    return evaluated;
}

std::string FormatByPrecision(std::string_view numberText, int decimals)
{
    // The sign test also catches exponents, so "1e-5" comes back as it stands.
    if (calc::ContainsAny(numberText, "+-*/") || decimals < 0 || decimals > 5)
        return std::string(numberText);
    std::string written;
    WriteEvaluatedValue(calc::ReadNumber(numberText), decimals, written);
    return written;
}

void CutAtEquals(std::string& text)
{
    if (const auto at = text.find('='); at != std::string::npos)
        text.erase(at);
}

namespace calc {

double ReadNumber(std::string_view text) noexcept
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // from_chars takes no leading plus, so it is skipped here. Before a minus it stays, so that
    // "+-5" reads as 0 and not as -5.
    if (i < text.size() && text[i] == '+' && i + 1 < text.size() && text[i + 1] != '-')
        ++i;
    double value = 0.0;
    const char* first = text.data() + i;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    // An overflowing "1e999" sets `ec`, but "inf" and "nan" parse without error, hence the
    // separate finite test.
    if (ec != std::errc() || end == first || !std::isfinite(value))
        return 0.0;
    return value;
}

int ReadInt(std::string_view text) noexcept
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Held at one above INT_MAX, so that a long run of digits cannot overflow and
        // "-2147483648" still reaches INT_MIN. A positive value at this cap is brought down to
        // INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

int DecimalsForValues(std::string_view dian) noexcept
{
    if (dian.empty())
        return 2;
    if (dian.size() == 1 && dian[0] >= '0' && dian[0] <= '5')
        return dian[0] - '0';
    return -1;
}

std::optional<double> RowMultiple(const CValueMap* variables, std::string_view multiple)
{
    // all_of is true for an empty range, so an empty text counts as 1 too.
    if (std::all_of(multiple.begin(), multiple.end(), [](char c) { return IsBlank(c); }))
        return 1.0;
    // Rounded as a multiple is shown: to its 3 decimals.
    double value = 0;
    if (EvaluateValue(variables, multiple, 1.0, value) != kEvalOk)
        return std::nullopt;
    return platform::RoundFixed(value, 3, platform::FixedRounding::HalfAwayFromZero);
}

std::string FormatRowValue(double value, std::string_view dian)
{
    // The row's stored formula is written by WriteEvaluatedValue; what is
    // shown of the row must be the same figure (0 decimals cut, not round).
    std::string written;
    WriteEvaluatedValue(value, DecimalsForValues(dian), written);
    return written;
}

int CountedDecimals(std::string_view dian) noexcept
{
    const int decimals = DecimalsForValues(dian);
    return decimals >= 0 ? decimals : 3;
}

double RowFigure(double value, int decimals)
{
    if (decimals < 0 || decimals > 5)
        return value;
    // A whole number is the value cut toward zero (2.6 lamps are 2); with
    // decimals the value rounds half away from zero; both on the decimal
    // value, so 2.3*100 counts 230 and 1.005*3 counts 3.02.
    return platform::RoundFixed(value, decimals,
                                decimals == 0 ? platform::FixedRounding::TowardZero
                                              : platform::FixedRounding::HalfAwayFromZero);
}

double RowTotal(double value, double multiple, int decimals)
{
    // The subtotal is rounded before it is multiplied, so the total matches what is shown: 1.005
    // times 3 with 2 decimals is 1.01 * 3 = 3.03, not 3.02.
    const double product = RowFigure(value, decimals) * multiple;
    return RowFigure(std::isfinite(product) ? product : 0.0, decimals);
}

double CountedQuantity(double value, double multiple, std::string_view dian)
{
    return RowTotal(value, multiple, CountedDecimals(dian));
}

double AddQuantity(double sum, double quantity)
{
    // Binary doubles added up drift below the decimal sum; the sum of
    // quantities of at most 5 decimals is put back on them.
    return platform::RoundFixed(sum + quantity, 5, platform::FixedRounding::HalfAwayFromZero);
}

RowAmounts ShownRowAmounts(const CValueMap* variables, std::string_view formula, std::string_view multiple,
                           std::string_view dian)
{
    RowAmounts amounts;
    double value = 0;
    if (DecimalsForValues(dian) < 0 || EvaluateValue(variables, formula, 1.0, value) != kEvalOk)
        return amounts;
    amounts.subtotal = FormatRowValue(value, dian);
    // A multiple without a value gives a total of 0 beside a normal subtotal. With `dian` "0", a
    // value of 2.6 and a multiple of "3" show 2 and 6, not 7.
    amounts.total = FormatRowValue(CountedQuantity(value, RowMultiple(variables, multiple).value_or(0.0), dian), dian);
    return amounts;
}

}  // namespace calc
