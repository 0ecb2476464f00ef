// A row's formula and quantity from its rule and its linked measurement
// elements, as the drawing window computes them: the quantity-keyword form
// (BuildRowExpression, UpdateRowExpression) that gives the stored formula,
// and the variable form (CalcRowQuantity) that gives the horizontal and the
// riser formula with their subtotals.
//
// Elements are found by number in the element map of the drawing shown. A
// row may name an element number the map does not hold (the element was
// removed behind the row's back): such a number is skipped, as if the element
// had no value.
#pragma once

#include "Ordaline/Records.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace calc {
// Element number to element, as a drawing holds its measurement elements
// (DissectCadFile::m_mapCeliang): the elements belong to a pool elsewhere.
using ElementMap = std::map<int, CCeliangLine*>;
}  // namespace calc

// The quantity keyword of a rule, searched as "面积", "长度" ("长度*高度" when
// the rule holds that), "个数", "体积"; empty when it holds none.
std::string FormulaKeyword(const std::string& rule);

// A rule as the drawing window reads it (a row's or the data-add page's):
// folded, and an empty rule read as "面积", the keyword BuildRowExpression
// builds it by. The project's recalculation reads an empty rule as X
// instead (KeywordRuleOf without `emptyIsArea`).
std::string DrawingWindowRule(const std::string& rule);

// The row's rule, folded, when it holds a quantity keyword: the row is
// computed in the keyword form, its elements carry their measured length in
// L and X is their factor. Empty for a rule of the variable form, whose
// line elements carry their length in X; so is the empty rule, unless
// `emptyIsArea` reads it as the drawing window does (DrawingWindowRule).
std::string KeywordRuleOf(const RowData& row, bool emptyIsArea = false);

// The value text a line's or an arc's measured length goes into for a row
// of `rule` (as typed; full-width signs are folded here): L in the keyword
// form, whose X is the element's factor, so that a length written into X
// would be multiplied by L; X in the variable form (an empty rule: pass
// DrawingWindowRule's reading where the drawing window decides). Every
// writer of a measured length asks here.
std::string& MeasuredLengthText(CCeliangLine& element, const std::string& rule);

// Whether the element's X holds a measured length rather than a factor: a
// line, tray or arc whose X reads as a plain number (not "1") equal, to the
// six decimals lengths are written with, to one of `lengths` (what it
// measures now) or to its L. A rule that read lengths from X leaves them
// there; under a keyword rule such an X would multiply L by a length.
bool HoldsLengthInX(const CCeliangLine& element, const std::vector<double>& lengths);

// Under a keyword rule X is a factor: the length X holds goes back to L and
// X becomes "1". The caller has asked HoldsLengthInX.
void TakeLengthOutOfX(CCeliangLine& element);

// One element's term for a keyword, its factor X included ("1" counts it);
// none when the element lacks a text the keyword needs or has no factor. A
// count mark without a factor (the batch count makes them so) counts one.
std::optional<std::string> FormulaTerm(const CCeliangLine& element, const std::string& keyword, int decimals);

// The texts an element lacks for a keyword's term (none of them when
// FormulaTerm gives one), so that a refusal can name the value to fill in.
struct MissingTermValues
{
    bool length = false;   // L
    bool area = false;     // S
    bool height = false;   // W
    bool factor = false;   // X
    bool Any() const noexcept { return length || area || height || factor; }
};
MissingTermValues MissingValuesForTerm(const CCeliangLine& element, const std::string& keyword);

// One element's term in a keyword expression: the element and the bytes of
// the expression its term (with its description) covers.
struct KeywordTerm
{
    int number = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct KeywordExpression
{
    std::string text;
    std::vector<KeywordTerm> terms;  // in text order; empty when no element gave a term
};

// The one builder of the keyword form, behind the data-add page's formula,
// the formula pane and every row recomputation, so that a row recomputed
// reads as the page wrote it. `rule` is folded already; `elements` are
// ascending by number; `linked` is how many elements the row links (those
// giving no term count too). The keyword in the rule is replaced by the
// terms joined with "+" (a rule without keyword by the joined terms, which
// are then only the descriptions). The sum is in parentheses when more than
// one element is linked and the rule is more than its keyword, and for a
// related-item row whenever more than one is linked. Elements deleted in
// review are left out; with `describe` a term is followed by its
// "[description]".
KeywordExpression BuildKeywordExpression(const std::string& rule, const std::vector<const CCeliangLine*>& elements,
                                         std::size_t linked, int decimals, bool review, bool describe,
                                         bool related);

// The row's formula in the quantity-keyword form ("面积", "长度",
// "长度*高度", "个数", "体积"; an empty rule is "面积"), by
// BuildKeywordExpression over the row's linked elements, without
// descriptions. Returns 0 with `formula` set; -1 with `formula` unchanged
// when the rule holds no keyword; 1 when no linked element gave a term,
// with `formula` the rule with its keyword as 0 when a live element is
// linked and the rule is more than its keyword (elements it measures
// nothing of count 0), empty otherwise.
int BuildRowExpression(const Project& project, const calc::ElementMap& elements, const RowData& row,
                       std::string& formula);

// For a related-item row first copies its main row's element numbers into
// it; then stores BuildRowExpression's formula in strGong. A rule without a
// keyword (-1) over elements gets the formula the drawing window's 重新计算
// gives it (RecalcRowKeepingFormula: a related row after its main row), so
// that every change of the row leaves the quantity its rule and elements
// give; without elements its formula is emptied. Returns
// BuildRowExpression's result. Storing the row is the caller's.
int UpdateRowExpression(RowData& row, const Project& project, const calc::ElementMap& elements);

// The four texts of a row in the variable form.
struct RowQuantity
{
    std::string horizontalFormula;   // 水平计算式
    std::string horizontalSubtotal;  // 水平小计
    std::string riserFormula;        // 立管计算式
    std::string riserSubtotal;       // 立管小计
};

// What the drawing window hands the row calculation.
struct RowCalcContext
{
    const Project& project;           // type, review flag, variables
    const calc::ElementMap& elements; // the elements of the drawing shown
    bool describe = false;            // setting "描述": descriptions as remarks
};

// Main row: CalcMainRowQuantity. Related-item row: its main row first, then
// CalcRelatedRowQuantity with the main row's subtotals. Returns 0.
int CalcRowQuantity(const RowCalcContext& context, const RowData& row, RowQuantity& quantity);

// Returns the result of the last evaluation made (0 when none was made), or
// -1 when the rule mixes G with element variables.
int CalcMainRowQuantity(const RowCalcContext& context, const RowData& row, RowQuantity& quantity);

// A related-item row over its main row's elements; G stands for the main
// row's subtotal of the same part. Results as CalcMainRowQuantity.
int CalcRelatedRowQuantity(const RowCalcContext& context, const RowData& row,
                           const std::string& mainHorizontalSubtotal,
                           const std::string& mainRiserSubtotal, RowQuantity& quantity);
