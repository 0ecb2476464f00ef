/*
 * Checks the texts entered for a row's figures and answers with an empty string or a finished
 * message naming the field and the cause. The multiple and amount checks settle what is special to
 * them, an empty text or brace variables, and then pass on to ValueRefusal, which runs the
 * evaluator. The bracket and decimals checks look at characters alone. No state is kept between
 * calls.
 */
#include "drawing/panes/RowFieldChecks.h"

#include "calc/Formula.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace {

// The entered text as a message quotes it: at most 20 characters, so that a
// pasted page of digits does not fill the screen.
std::string RowFieldQuoted(std::string_view text)
{
    constexpr int kShown = 20;
    std::size_t end = 0;
    int characters = 0;
    while (end < text.size() && characters < kShown) {
        ++end;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along with its
        // first byte: the three bytes of “墙” count as one, and the cut never splits a character.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        ++characters;
    }
    std::string quoted = "“" + std::string(text.substr(0, end));
    if (end < text.size())
        quoted += "…";
    return quoted + "”";
}

}  // namespace

std::string ValueRefusal(std::string_view field, const CValueMap* variables, std::string_view shown,
                         std::string_view text)
{
    double value = 0;
    NoValueCause cause = NoValueCause::NoName;
    // The message quotes `shown` while `text` is evaluated, so users see what they typed and not
    // its expansion.
    const std::string named = std::string(field) + RowFieldQuoted(shown);
    switch (EvaluateValue(variables, text, 1.0, value, &cause)) {
    case kEvalOk:
        return {};
    case kEvalRemarkUnbalanced:
        return named + "中的注释符号不匹配！";
    case kEvalSyntax:
        return named + "不是数字或算式！";
    default:
        break;
    }
    switch (cause) {
    case NoValueCause::DivisionByZero:
        return named + "中的除数为0！";
    case NoValueCause::TooBig:
        return named + "的数值太大！";
    default:
        return named + "中有没有值的名称！";
    }
}

std::string BracketRefusal(std::string_view field, std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    char remarkEnd = 0;
    for (const char c : text) {
        // Inside a remark only its own closing character counts, so "<(>" adds no depth.
        if (remarkEnd) {
            if (c == remarkEnd)
                remarkEnd = 0;
        } else if (c == '<' || c == '[') {
            remarkEnd = c == '<' ? '>' : ']';
        } else if (c == '(') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ')' && --depth < 0) {
            // Stopping at -1 keeps the fault visible: in ")(" the counts would otherwise cancel
            // out to 0.
            break;
        }
    }
    // A missing partner is what to put right first, however deep the rest.
    if (depth != 0)
        return std::string(field) + "中的括号不匹配！";
    // Nesting of exactly kMaxDepth still passes.
    if (deepest > CExpression::kMaxDepth)
        return std::string(field) + "的括号嵌套超过" + std::to_string(CExpression::kMaxDepth) + "层！";
    return {};
}

std::string DecimalsRefusal(std::string_view decimals)
{
    // The length is tested too, so an empty text and "05" are both refused.
    if (decimals.size() == 1 && decimals[0] >= '0' && decimals[0] <= '5')
        return {};
    return "小数点只能是0到5中的一个数字！";
}

std::string MultipleRefusal(const CValueMap* variables, std::string_view multiple)
{
    if (multiple.empty())
        return "倍数不能为空！";
    return ValueRefusal("倍数", variables, multiple, multiple);
}

std::string AmountRefusal(std::string_view field, const IncrementVariables& increments, const CValueMap* variables,
                          std::string_view amount)
{
    // An empty amount is accepted, unlike an empty multiple.
    if (amount.empty())
        return {};
    // The expansion says what it could not replace in place of the text.
    const std::string expanded = ExpandBraceVariables(increments, amount);
    constexpr std::string_view kFailed = "错误：";
    constexpr std::string_view kNoValue = "没有匹配值";
    if (expanded == "错误：括号不匹配")
        return std::string(field) + RowFieldQuoted(amount) + "中的“{”没有对应的“}”！";
    // The strict size comparison leaves at least one byte for the name: "错误：墙&长没有匹配值" yields
    // "墙&长".
    if (expanded.size() > kFailed.size() + kNoValue.size() && expanded.compare(0, kFailed.size(), kFailed) == 0 &&
        expanded.compare(expanded.size() - kNoValue.size(), kNoValue.size(), kNoValue) == 0) {
        const std::string name =
            expanded.substr(kFailed.size(), expanded.size() - kFailed.size() - kNoValue.size());
        // A variable's own value may read like that; only a name the text holds is one without value.
        if (amount.find("{" + name + "}") != std::string_view::npos)
            return std::string(field) + "中的变量" + RowFieldQuoted(name) + "没有值！";
    }
    return ValueRefusal(field, variables, amount, expanded);
}
