// 重新汇总 (37427) of the quantity summary for a project of 100,000 rows:
// 50,000 main rows with one related row each, in review mode, increments
// and deductions written with variables, confirmed quantities on a tenth of
// the keys, mode 5 (floor and room) with the location in the key: about
// 10,000 summary rows.
//
//   bench_quantity_table [runs]   (default 3; medians. Run under Xvfb)
//
//   floor    every row's formula with its increment and deduction and its
//            multiple evaluated, the old formula too, summed per key in a
//            hash map; then the same cells written into a grid with
//            drawing off
//   refill   from 37427 to the painted grid (limit 0.5 s, ratio aimed
//            under 2)
//
// Both results are checked: the grid shows one row per key of the floor;
// each row's 工程量 and (原)工程量 are the floor's sums for its key; every
// row of the project adds ((a + 2.8) * 2 + 0.2*2 - 1.5*2.1) * 2 and
// (a + 2.7) * 2 + 0.2*2 - 1.5*2.1 before review, a its own width (about 10,000 different
// formulas, as a real project has); the confirmed keys show "8" and their
// change from it.
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/manager/WindowOpeners.h"
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/SummaryWindow.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "calc/ReviewQuantity.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"
#include "tables/DialogHuizong.h"
#include "tables/SummaryEntries.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"

#include <wx/checkbox.h>
#include <wx/grid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace deletescenario;
using benchtiming::Median;
using benchtiming::Seconds;

constexpr int kQuantityMainRows = 50000;

// Every main row with exactly one related row, keys spread so that main and
// related rows each make 5,000 keys of floor, room, name and location.
// Answers what all rows add up to, now and before review.
std::pair<double, double> QuantityBenchShape(Project& project)
{
    double total = 0, totalBefore = 0;
    KeepOneRelatedRow(*project.pTable);
    int i = 0;
    for (const auto& row : project.pTable->listRow) {
        const std::string floor = std::to_string(i % 5 + 1) + "层";
        const std::string room = "房间" + std::to_string(i / 5 % 10);
        const std::string item = std::to_string(i / 50 % 25);
        const std::string place = "位置" + std::to_string(i / 1250 % 4);
        const double a = (3000 + i % 9973) / 1000.0;
        const std::string width = platform::FormatFixed(a, 3);
        for (RowData* r : {row.get(), row->listChild.front().get()}) {
            r->strFenbu = floor;
            r->strBuwei = room;
            r->strMingcheng = (r->IsChild() ? "相关项" : "项目") + item;
            r->strGuige = place;
            r->strDanwei = "m2";
            r->strGong = "(" + width + "+2.800)*2=" + platform::FormatFixed((a + 2.8) * 2, 2);
            r->strDinge = "{墙&厚}*2";
            r->strQingdan = "{墙&洞}";
            r->strXishu = "2";
            r->strDian = "2";
            r->strOldJisuanshi = "(" + width + "+2.700)*2=" + platform::FormatFixed((a + 2.7) * 2, 2);
            total += ((a + 2.8) * 2 + 0.2 * 2 - 1.5 * 2.1) * 2;
            totalBefore += (a + 2.7) * 2 + 0.2 * 2 - 1.5 * 2.1;
            r->strOldBeishu = "1";
            r->iDelFlag = 0;
        }
        ++i;
    }
    if (i < kQuantityMainRows)
        throw std::runtime_error("the project has too few rows");
    return {total, totalBefore};
}

std::string QuantityBenchKey(const RowData& row)
{
    return row.strFenbu + '\t' + row.strBuwei + '\t' + row.strMingcheng + '\t' + row.strGuige;
}

// The evaluations and sums of a refill without the table window, and the
// grid writes of its cells; answers the seconds and the keys' sums.
double QuantityBenchFloor(const std::vector<RowData*>& rows, const CValueMap* values,
                          const IncrementVariables& variables, const std::vector<std::vector<std::string>>& cells,
                          std::unordered_map<std::string, double>& sums,
                          std::unordered_map<std::string, double>& before)
{
    const auto start = std::chrono::steady_clock::now();
    sums.clear();
    before.clear();
    for (const RowData* r : rows) {
        std::string formula = r->strGong;
        CutAtEquals(formula);
        std::string value, multiple, oldValue, oldMultiple;
        EvaluateExpression(values, FormulaWithIncrements(variables, formula, r->strDinge, r->strQingdan), 1.0,
                           value, 3);
        EvaluateExpression(values, r->strXishu, 1.0, multiple, 3);
        EvaluateExpression(values, calc::PreReviewFormula(variables, *r), 1.0, oldValue, 3);
        EvaluateExpression(values, r->strOldBeishu, 1.0, oldMultiple, 3);
        const std::string key = QuantityBenchKey(*r);
        sums[key] += calc::ReadNumber(value) * calc::ReadNumber(multiple);
        before[key] += calc::ReadNumber(oldValue) * calc::ReadNumber(oldMultiple);
    }
    CVuRaVO grid;
    grid.GridSetAllowDraw(0);
    grid.ColumnSetCount(cells.empty() ? 1 : static_cast<long>(cells.front().size()));
    grid.RowSetCount(static_cast<long>(cells.size()));
    for (std::size_t row = 0; row < cells.size(); ++row)
        for (std::size_t col = 0; col < cells[row].size(); ++col)
            grid.CellSetText(static_cast<long>(row), static_cast<long>(col), cells[row][col]);
    grid.GridSetAllowDraw(1);
    if (before.size() != sums.size())
        throw std::runtime_error("the floor lost keys");
    return Seconds(start);
}

// The table against the floor's sums and the figures the shape gives.
void QuantityBenchCheck(const std::vector<std::vector<std::string>>& cells,
                        const std::unordered_map<std::string, std::size_t>& column,
                        const std::unordered_map<std::string, double>& sums,
                        const std::unordered_map<std::string, double>& before, std::pair<double, double> expected,
                        std::size_t confirmedKeys)
{
    auto fail = [](const std::string& what) { throw std::runtime_error("the table is wrong: " + what); };
    for (const char* title : {"楼层", "房号", "项目名称", "项目位置", "工程量", "确认量", "(原)工程量", "改动增减量",
                              "改动增减比例"})
        if (!column.count(title))
            fail(std::string("no column ") + title);
    double total = 0, totalBefore = 0;
    for (const auto& [key, value] : sums) {
        total += value;
        totalBefore += before.at(key);
    }
    if (std::fabs(total - expected.first) > 1e-6 * total || std::fabs(totalBefore - expected.second) > 1e-6 * totalBefore)
        fail("the floor's totals are not the rows'");
    if (cells.size() != sums.size() + 1)
        fail(std::to_string(cells.size() - 1) + " rows for " + std::to_string(sums.size()) + " keys");
    auto at = [&](const std::vector<std::string>& row, const char* title) -> const std::string& {
        return row[column.at(title)];
    };
    std::size_t shownConfirmed = 0;
    for (std::size_t r = 1; r < cells.size(); ++r) {
        const auto& row = cells[r];
        const std::string key =
            at(row, "楼层") + '\t' + at(row, "房号") + '\t' + at(row, "项目名称") + '\t' + at(row, "项目位置");
        const auto sum = sums.find(key);
        if (sum == sums.end())
            fail("a row of no key: " + key);
        const double base = before.at(key);
        double compared = sum->second;
        if (at(row, "确认量") == "8") {
            ++shownConfirmed;
            compared = 8;
        } else if (!at(row, "确认量").empty()) {
            fail("confirmed " + at(row, "确认量"));
        }
        const double shownBase = calc::ReadNumber(platform::FormatFixed(base, 2));
        const double change = calc::ReadNumber(platform::FormatFixed(compared, 2)) - shownBase;
        const bool changed = std::fabs(change) > 0.003;
        if (at(row, "工程量") != platform::FormatFixed(sum->second, 2) ||
            at(row, "(原)工程量") != platform::FormatFixed(base, 2) ||
            at(row, "改动增减量") != (changed ? platform::FormatFixed(change, 2) : "") ||
            at(row, "改动增减比例") != (changed ? platform::FormatFixed(change * 100 / shownBase, 2) + "%" : ""))
            fail("the quantities of " + key + ": " + at(row, "工程量") + ", " + at(row, "(原)工程量") + ", " +
                 at(row, "改动增减量") + ", " + at(row, "改动增减比例"));
    }
    if (shownConfirmed != confirmedKeys)
        fail(std::to_string(shownConfirmed) + " confirmed quantities shown of " + std::to_string(confirmedKeys));
}

void QuantityBenchClick(wxCheckBox* box)
{
    box->SetValue(true);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(1);
    box->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const fs::path work = benchtiming::MakeWorkFolder("bench_quantity_table");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureFixture(platform::ProgramFolder());
        double floor = 0;
        double seconds = 0;
        std::size_t keys = 0;
        std::pair<double, double> expected;
        RunInDrawingWindow(project, work, argv[0], [&](Project& opened, CVeltranoView&, DissectCadFile&,
                                                       wxEventLoop& loop) {
            expected = QuantityBenchShape(opened);
            opened.iShenji = 1;
            platform::Database& db = opened.Db();
            ManageFile store;
            store.Access_WriteZJ(db, std::vector<std::string>{"墙"},
                                 std::vector<ZJ_Val>{{"墙", "厚", "0.2", {}, 1}, {"墙", "洞", "1.5*2.1", {}, 2}});
            // Confirmed quantities on every tenth key.
            std::unordered_map<std::string, bool> confirmed;
            for (const auto& main : opened.pTable->listRow)
                for (const RowData* r : {main.get(), main->listChild.front().get()})
                    if (const auto [it, added] = confirmed.emplace(QuantityBenchKey(*r), true);
                        added && confirmed.size() % 10 == 0)
                        store.Access_Add_Querenliang(db, QuerenliangKeyOf(5, *r, PaixuKind::Quantity), "8");

            auto [frame, view] = benchsummary::OpenSummaryWindow(opened, loop);
            CTableGuolv* pane = frame->GetFilterPane();
            CDialogHuizong* panel = pane ? pane->GetPanel() : nullptr;
            if (!panel)
                throw std::runtime_error("the table window has no filter pane");
            QuantityBenchClick(panel->FloorSwitch());
            QuantityBenchClick(panel->RoomSwitch());
            QuantityBenchClick(panel->LocationSwitch());

            std::vector<double> times;
            for (int run = 0; run < runs; ++run) {
                const auto start = std::chrono::steady_clock::now();
                pane->OnResetFilter();
                view->m_Grid.GetWindow()->Update();
                times.push_back(Seconds(start));
                RunPending(loop);
            }
            seconds = Median(times);
            if (view->m_iSummaryMode != 5 || view->m_iNameWithLocation != 1)
                throw std::runtime_error("the summary is not in mode 5 with the location");

            // The floor writes the cells the table shows.
            CVuRaVO& grid = view->m_Grid;
            std::vector<std::vector<std::string>> cells;
            std::unordered_map<std::string, std::size_t> column;
            for (long col = 0; col < grid.ColumnGetCount(); ++col)
                column[platform::ToUtf8(grid.CellGetValue(0, col))] = static_cast<std::size_t>(col);
            for (long row = 0; row < grid.RowGetCount(); ++row) {
                cells.emplace_back();
                for (long col = 0; col < grid.ColumnGetCount(); ++col)
                    cells.back().push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
            }
            IncrementVariables variables;
            variables.values["墙&厚"] = "0.2";
            variables.values["墙&洞"] = "1.5*2.1";
            std::vector<double> floorTimes;
            std::unordered_map<std::string, double> sums, before;
            for (int run = 0; run < runs; ++run)
                floorTimes.push_back(QuantityBenchFloor(view->m_ScopeRows, &opened.m_mapVariables, variables, cells,
                                                        sums, before));
            floor = Median(floorTimes);
            keys = sums.size();
            QuantityBenchCheck(cells, column, sums, before, expected, confirmed.size() / 10);
            return seconds;
        });
        std::printf("重新汇总 of %d rows (%d main rows, one related row each), review mode, mode 5 with the "
                    "location: %zu summary rows\n",
                    2 * kQuantityMainRows, kQuantityMainRows, keys);
        std::printf("%-36s %9.3f s\n", "floor (evaluations, sums, grid)", floor);
        benchtiming::Report("refill to the painted grid", seconds, "s", 0.5, "limit 0.5 s");
        benchtiming::ReportRatio("ratio refill/floor", seconds, floor, 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_quantity_table: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
