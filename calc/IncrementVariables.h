// Increment variables: values a user keeps per project in table ZJ_Val and
// writes into a row's increment and deduction as "{category&name}".
#pragma once

#include <map>
#include <string>
#include <string_view>

class Project;
namespace platform {
class Database;
}

// The variables of the project whose quantity table was opened last; the
// application object owns one and refills it before a table window fills.
// Key: category, "&", name; value: the value text.
struct IncrementVariables
{
    std::map<std::string, std::string, std::less<>> values;
};

// Replaces the map's contents by the ZJ_Val records of the project's open
// database, read in iShunxu order, so that of two records with the same
// category and name the one ordered last wins. Throws (platform::DbError,
// ProjectNotOpenError) when they cannot be read; the map is then left as it was.
void LoadIncrementVariables(IncrementVariables& variables, Project& project);
// The same from any open connection on a project database (a window's own).
void LoadIncrementVariables(IncrementVariables& variables, platform::Database& db);

// `text` with every "{key}" replaced by the key's value. A "{" without a "}"
// after it gives "错误：括号不匹配"; a key that is not in the map gives
// "错误：" + key + "没有匹配值". A "}" with no "{" before it stays as it is.
std::string ExpandBraceVariables(const IncrementVariables& variables, std::string_view text);

// What a row's increment and deduction name without a value, as the quantity
// grids show it in place of the row's subtotal: "(增)" and the expanded
// increment when the expansion holds "错误", then "(减)" and the expanded
// deduction when that one does ("(减)错误：墙&抹灰没有匹配值"); empty when
// both expand.
std::string IncrementErrors(const IncrementVariables& variables, std::string_view increment,
                            std::string_view deduction);

// A row's formula as its quantity is evaluated: `formula` (already cut at
// "="), then "+" and the expanded increment when there is one, then the
// expanded deduction after "-", in brackets when the expanded text holds any
// of "+-*/" (a variable holding "1+2" is taken off whole). An empty result
// is "0".
std::string FormulaWithIncrements(const IncrementVariables& variables, std::string formula,
                                  std::string_view increment, std::string_view deduction);
