// The floor of a summary table's fill over rows already in memory: the least
// any program must do for the table it shows. Every row's formula with its
// increment and deduction and its multiple evaluated (in review the formula
// before review and its multiple too; each distinct text once), summed per
// key in a hash map; then
// the table's cells, as the window shows them, written into a grid's storage
// with drawing off. Shared by the benchmarks of the summary windows; the
// cells' part also by those of the drawing window's data table.
#pragma once

#include "Ordaline/Records.h"
#include "bench/BenchTiming.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "calc/ReviewQuantity.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace summaryfloor {

struct Sums {
    std::unordered_map<std::string, double> now;
    std::unordered_map<std::string, double> before;  // in review only
};

// Every cell's text of `grid`, row by row (untimed: what the floor writes).
inline std::vector<std::vector<std::string>> CellsOf(const CVuRaVO& grid)
{
    std::vector<std::vector<std::string>> cells;
    for (long row = 0; row < grid.RowGetCount(); ++row) {
        cells.emplace_back();
        for (long col = 0; col < grid.ColumnGetCount(); ++col)
            cells.back().push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
    }
    return cells;
}

// The seconds of writing `cells` into a grid's storage with drawing off: the
// least a table window does with the texts it shows.
// The seconds of writing `cells` into `grid` with drawing off; a grid that
// holds them already (a refresh of the same lines) keeps its storage.
inline double WriteCells(CVuRaVO& grid, const std::vector<std::vector<std::string>>& cells)
{
    const auto start = std::chrono::steady_clock::now();
    grid.GridSetAllowDraw(0);
    grid.ColumnSetCount(cells.empty() ? 1 : static_cast<long>(cells.front().size()));
    grid.RowSetCount(static_cast<long>(cells.size()));
    for (std::size_t row = 0; row < cells.size(); ++row)
        for (std::size_t col = 0; col < cells[row].size(); ++col)
            grid.CellSetText(static_cast<long>(row), static_cast<long>(col), cells[row][col]);
    grid.GridSetAllowDraw(1);
    return benchtiming::Seconds(start);
}

inline double StoreCells(const std::vector<std::vector<std::string>>& cells)
{
    const auto start = std::chrono::steady_clock::now();
    CVuRaVO grid;
    WriteCells(grid, cells);
    return benchtiming::Seconds(start);
}

// The seconds of the floor; `keyOf(row)` is the row's key in the table.
template <class KeyOf>
double Floor(const std::vector<RowData*>& rows, const CValueMap* values, const IncrementVariables& variables,
             bool review, KeyOf keyOf, const std::vector<std::vector<std::string>>& cells, Sums& sums)
{
    const auto start = std::chrono::steady_clock::now();
    sums.now.clear();
    sums.before.clear();
    // Each distinct text is evaluated once: a project repeats its formulas
    // and multiples, and a program need not work any out twice. Values stay
    // numbers: no text is written and read back.
    std::unordered_map<std::string, double> known;
    const auto evaluate = [&](std::string text) {
        const auto [it, added] = known.try_emplace(std::move(text), 0.0);
        if (added)
            EvaluateValue(values, it->first, 1.0, it->second);
        return it->second;
    };
    std::unordered_map<std::string, double> multiples;
    const auto multiple = [&](const std::string& text) {
        const auto [it, added] = multiples.try_emplace(text, 0.0);
        if (added)
            it->second = calc::RowMultiple(values, text).value_or(0.0);
        return it->second;
    };
    // A row's counted quantity depends on its texts alone: rows of one set
    // of texts (formula, increments, multiple, decimals) are counted once,
    // found by the texts as they are stored, without building any text.
    std::unordered_map<std::string, double> counted, countedBefore;
    std::string texts;
    const auto join = [&texts](std::initializer_list<const std::string*> parts) -> const std::string& {
        texts.clear();
        for (const std::string* part : parts)
            texts.append(*part).push_back('\x1f');
        return texts;
    };
    for (const RowData* r : rows) {
        const auto [now, addedNow] =
            counted.try_emplace(join({&r->strGong, &r->strDinge, &r->strQingdan, &r->strXishu, &r->strDian}), 0.0);
        if (addedNow) {
            std::string formula = r->strGong;
            CutAtEquals(formula);
            const double value = evaluate(FormulaWithIncrements(variables, formula, r->strDinge, r->strQingdan));
            // Each row counts as every table counts it: with its own
            // decimals, arithmetically.
            now->second = calc::CountedQuantity(value, multiple(r->strXishu), r->strDian);
        }
        const std::string key = keyOf(*r);
        double& sumNow = sums.now[key];
        sumNow = calc::AddQuantity(sumNow, now->second);
        if (review) {
            // A row added in review had no formula before it.
            static const std::string kAdded = "1", kKept = "0";
            const auto [before, addedBefore] = countedBefore.try_emplace(
                join({r->iDelFlag == 2 ? &kAdded : &kKept, &r->strOldJisuanshi, &r->strDinge, &r->strQingdan,
                      &r->strOldBeishu, &r->strDian}),
                0.0);
            if (addedBefore)
                before->second = calc::CountedQuantity(evaluate(calc::PreReviewFormula(variables, *r)),
                                                       multiple(r->strOldBeishu), r->strDian);
            double& sumBefore = sums.before[key];
            sumBefore = calc::AddQuantity(sumBefore, before->second);
        }
    }
    StoreCells(cells);
    if (review && sums.before.size() != sums.now.size())
        throw std::runtime_error("the floor lost keys");
    return benchtiming::Seconds(start);
}

}  // namespace summaryfloor
