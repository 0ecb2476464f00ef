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

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace calc {
// Element number to element, as a drawing holds its measurement elements
// (DissectCadFile::m_mapCeliang): the elements belong to a pool elsewhere.
using ElementMap = std::map<int, CCeliangLine*>;
}  // namespace calc

// The quantity keyword BuildRowExpression takes from `rule` ("面积" for an
// empty rule), or "" when the rule holds none.
std::string_view RuleQuantityKeyword(const std::string& rule);

// The row's formula in the quantity-keyword form ("面积", "长度",
// "长度*高度", "个数", "体积"; an empty rule is "面积"): the keyword in the
// rule replaced by the sum of one term per linked element, ascending by
// number, in parentheses whenever the row links more than one element.
// Returns 0 with `formula` set, or -1 with `formula` unchanged when the rule
// holds no keyword.
int BuildRowExpression(const Project& project, const calc::ElementMap& elements, const RowData& row,
                       std::string& formula);

// For a related-item row first copies its main row's element numbers into
// it; then stores BuildRowExpression's formula in strGong ("" for -1).
// Returns BuildRowExpression's result. Storing the row is the caller's.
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
