// The texts a row's figures are computed from (小数点, 倍数, 增量, 扣减),
// checked where a user enters them: the data-add page before a row is made,
// the data table's cells before a change is stored. A text the figures
// cannot use would otherwise count as 0 without a word.
//
//   if (const std::string refusal = MultipleRefusal(&project.m_mapVariables, text); !refusal.empty())
//       ... say it, store nothing ...
#pragma once

#include "VeltranoMfc/Expression.h"
#include "calc/IncrementVariables.h"

#include <string>
#include <string_view>

// Why a number or formula entered for `field` gives no value with
// `variables`: the message naming the field, the text as `shown` (the
// entered text, where `text` is its expansion) and the cause (not a
// formula, unbalanced remark, a name without value, a divisor of 0, a value
// too big); empty when it gives one.
std::string ValueRefusal(std::string_view field, const CValueMap* variables, std::string_view shown,
                         std::string_view text);

// Why `field`'s formula `text`, which the evaluator does not take, fails
// when its parentheses are the cause: one without its partner, or nesting
// deeper than the evaluator goes (CExpression::kMaxDepth). The message names
// the field and the cause; empty for any other cause. Remarks ("<...>",
// "[...]") are not counted, as the evaluator never sees them.
std::string BracketRefusal(std::string_view field, std::string_view text);

// The decimals a row's values are written with: one digit from 0 to 5 (the
// counts the formulas write). Otherwise the message naming the field and
// the range; empty when it fits.
std::string DecimalsRefusal(std::string_view decimals);

// A multiple: a number or formula that gives a finite value with the
// project's variables. Otherwise the message naming 倍数 and why.
std::string MultipleRefusal(const CValueMap* variables, std::string_view multiple);

// An increment or deduction (`field` "增量" or "扣减"): empty, or a number or
// formula whose "{category&name}" variables all have values and that then
// gives a finite value. Otherwise the message naming the field and why.
std::string AmountRefusal(std::string_view field, const IncrementVariables& increments, const CValueMap* variables,
                          std::string_view amount);
