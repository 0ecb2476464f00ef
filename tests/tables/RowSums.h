// The tables' figures worked out by a test on its own, from the stored rows:
// a plain read of table Row, the tests' own evaluator of the formulas a test gives
// its rows (numbers, + - * /, brackets; anything else has no value) and
// decimal rounding in whole hundred-thousandths. Nothing here asks the
// program how a row counts, so a rule the program breaks everywhere (a
// multiple dropped, a row's decimals ignored) shows against it.
//
// A row counts as the data table shows it: its formula with increment and
// deduction, written at 15 significant digits and rounded to the row's
// decimals (1 to 5 half away from zero, 0 cut toward zero, an empty 小数点
// 2), times its multiple (3 decimals, empty 1), rounded so again; a row
// without a value counts 0, and so does a row deleted in review while the
// project is in review. A line adds its rows and rounds once, to the most
// decimals of its rows (at least 2).
#pragma once

#include "platform/Sqlite.h"
#include "support/FormulaArithmetic.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rowsums {

// A quantity in hundred-thousandths: every row counts at most 5 decimals,
// so sums of them are exact.
using Units = long long;
constexpr Units kUnit = 100000;

// `value` at 15 significant digits, rounded to `places` (0 to 5): 0 cuts
// toward zero, the others round half away from zero. In hundred-thousandths.
inline std::optional<Units> Rounded(double value, int places)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e12)
        return std::nullopt;
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", value);  // d.dddddddddddddde±xx
    const std::string written = text;
    const bool negative = written[0] == '-';
    const std::size_t e = written.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (written[i] != '.')
            digits += written[i];
    const int exponent = std::atoi(written.c_str() + e + 1);
    long long mantissa = std::atoll(digits.c_str());  // value = mantissa × 10^(exponent − 14)
    const int shift = exponent - 14 + places;
    long long whole = 0;
    if (shift >= 0) {
        whole = mantissa;
        for (int i = 0; i < shift; ++i)
            whole *= 10;
    } else if (shift > -18) {
        long long divisor = 1;
        for (int i = 0; i < -shift; ++i)
            divisor *= 10;
        whole = mantissa / divisor;
        if (places > 0 && (mantissa % divisor) * 2 >= divisor)
            ++whole;
    }
    for (int i = places; i < 5; ++i)
        whole *= 10;
    return negative ? -whole : whole;
}

// The decimals a row counts with: "" 2, "0" to "5" themselves.
inline int Decimals(const std::string& dian)
{
    return dian.empty() ? 2 : dian.size() == 1 && dian[0] >= '0' && dian[0] <= '5' ? dian[0] - '0' : 3;
}

// What a test reads of a stored row.
struct StoredRow {
    std::string name, unit, formula, increment, deduction, multiple, dian, floor, room, system, location, feature,
        bill, norm, drawing;
    int deleted = 0;  // iDelFlag
    bool child = false;
    // Filled by Count.
    Units quantity = 0;
    bool unevaluated = false;
    int decimals = 2;
};

// The formula as the row evaluates it: its text before "=", with the
// increment added and the deduction taken (in brackets when it holds an
// operator).
inline std::string FullFormula(const StoredRow& row)
{
    std::string formula = row.formula.substr(0, row.formula.find('='));
    if (!row.increment.empty())
        formula += "+" + row.increment;
    if (!row.deduction.empty())
        formula += row.deduction.find_first_of("+-*/") != std::string::npos ? "-(" + row.deduction + ")"
                                                                             : "-" + row.deduction;
    return formula.empty() ? "0" : formula;
}

// The row's quantity, as the row shows it in its 合计.
inline void Count(StoredRow& row, bool review)
{
    row.decimals = Decimals(row.dian);
    row.quantity = 0;
    row.unevaluated = false;
    const bool blankMultiple = row.multiple.find_first_not_of(" \t") == std::string::npos;
    const std::optional<double> value = review && row.deleted == 1 ? 0.0 : testsupport::Arithmetic::Evaluate(FullFormula(row));
    const std::optional<double> multiple = blankMultiple ? 1.0 : testsupport::Arithmetic::Evaluate(row.multiple);
    const std::optional<Units> shown = value ? Rounded(*value, row.decimals) : std::nullopt;
    const std::optional<Units> times = multiple ? Rounded(*multiple, 3) : std::nullopt;
    if (!shown || !times) {
        row.unevaluated = true;
        return;
    }
    // Both exact decimals: the product in 10^-10 units, then rounded as a
    // decimal (below 15 significant digits for every figure a test makes).
    const long double product = static_cast<long double>(*shown) * static_cast<long double>(*times) / 1e10L;
    const std::optional<Units> total = Rounded(static_cast<double>(product), row.decimals);
    if (!total) {
        row.unevaluated = true;
        return;
    }
    row.quantity = *total;
}

// Every main and related row of a project's store, counted; whether the
// project is in review.
struct StoredProject {
    std::vector<StoredRow> rows;
    bool review = false;
};
inline StoredProject ReadStoredProject(const std::filesystem::path& store)
{
    StoredProject project;
    auto db = platform::Database::Open(store, platform::OpenMode::ReadOnly);
    {
        auto query = db.Prepare("SELECT iShenji FROM Project");
        project.review = query.Step() && query.GetInt(0) == 1;
    }
    for (const char* table : {"Row", "RowChild"}) {
        auto query = db.Prepare(std::string("SELECT strMingcheng, strDanwei, strGong, strDinge, strQingdan, strXishu, "
                                            "strDian, strFenbu, strBuwei, strXitong, strGuige, strNeirong, "
                                            "strQingdanCode, strDingeCode, strDrawName, iDelFlag FROM ") +
                                table + " ORDER BY iShunxu, iCount");
        while (query.Step()) {
            StoredRow row;
            int c = 0;
            for (std::string* text : {&row.name, &row.unit, &row.formula, &row.increment, &row.deduction,
                                      &row.multiple, &row.dian, &row.floor, &row.room, &row.system, &row.location,
                                      &row.feature, &row.bill, &row.norm, &row.drawing})
                *text = query.GetText(c++);
            row.deleted = query.GetInt(c);
            row.child = std::string_view(table) == "RowChild";
            Count(row, project.review);
            project.rows.push_back(std::move(row));
        }
    }
    return project;
}

// A sum of rows' quantities as a line shows it: rounded once to `places`
// half away from zero.
inline std::string Shown(Units sum, int places)
{
    Units step = 1;
    for (int i = places; i < 5; ++i)
        step *= 10;
    const Units magnitude = (std::llabs(sum) + step / 2) / step;
    std::string digits = std::to_string(magnitude);
    if (places > 0) {
        if (digits.size() <= static_cast<std::size_t>(places))
            digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(places), ".");
    }
    return (sum < 0 && magnitude != 0 ? "-" : "") + digits;
}

}  // namespace rowsums
