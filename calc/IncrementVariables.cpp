/*
 * Fills a map of variable texts from the database and substitutes them into the increment and
 * deduction texts of a row. ExpandBraceVariables is the shared step: it returns either the
 * expanded text or an error message as an ordinary string. IncrementErrors recognises failures by
 * searching that string for "错误", so the messages must keep that word.
 */
#include "calc/IncrementVariables.h"

#include "Ordaline/ManageFile.h"

#include <utility>

void LoadIncrementVariables(IncrementVariables& variables, Project& project)
{
    LoadIncrementVariables(variables, project.Db());
}

void LoadIncrementVariables(IncrementVariables& variables, platform::Database& db)
{
    std::map<std::string, std::string, std::less<>> loaded;
    for (auto& value : ManageFile().Access_ReadZJVal(db))
        loaded[value.strLeibie + "&" + value.strName] = std::move(value.strVal);
    // Replaced only after the whole read has succeeded, so an exception above leaves the old
    // values usable.
    variables.values = std::move(loaded);
}

std::string ExpandBraceVariables(const IncrementVariables& variables, std::string_view text)
{
    std::string result;
    for (;;) {
        const auto open = text.find('{');
        if (open == std::string_view::npos) {
            result += text;
            return result;
        }
        result += text.substr(0, open);
        text.remove_prefix(open + 1);
        const auto close = text.find('}');
        // The message replaces everything expanded so far: "2+{a" returns no "2+".
        if (close == std::string_view::npos)
            return "错误：括号不匹配";
        const std::string_view key = text.substr(0, close);
        text.remove_prefix(close + 1);
        const auto found = variables.values.find(key);
        if (found == variables.values.end())
            return "错误：" + std::string(key) + "没有匹配值";
        // The value is appended and not scanned again, so braces inside a value stay literal and
        // expansion cannot loop.
        result += found->second;
    }
}

std::string IncrementErrors(const IncrementVariables& variables, std::string_view increment,
                            std::string_view deduction)
{
    std::string errors;
    for (const auto& [mark, text] : {std::pair{"(增)", increment}, std::pair{"(减)", deduction}}) {
        if (text.empty())
            continue;
        const std::string expanded = ExpandBraceVariables(variables, text);
        if (expanded.find("错误") != std::string::npos)
            errors += mark + expanded;
    }
    return errors;
}

std::string FormulaWithIncrements(const IncrementVariables& variables, std::string formula,
                                  std::string_view increment, std::string_view deduction)
{
    if (!increment.empty()) {
        formula += '+';
        formula += ExpandBraceVariables(variables, increment);
    }
    if (!deduction.empty()) {
        const std::string taken = ExpandBraceVariables(variables, deduction);
        // With formula "5" and taken "1+2" this gives "5-(1+2)", which is 2; without brackets it
        // would be 6.
        if (taken.find_first_of("+-*/") != std::string::npos) {
            formula += "-(";
            formula += taken;
            formula += ')';
        } else {
            formula += '-';
            formula += taken;
        }
    }
    if (formula.empty())
        formula = "0";
    return formula;
}
