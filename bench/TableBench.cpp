// 刷新 of the data table (RefreshDataTable) for a drawing of 50,000 rows:
// 25,000 main rows with one related row each, in review mode, every row
// with an increment and a deduction written with variables, so that each
// line evaluates its subtotal, total, old subtotal and old total.
//
//   bench_table [runs]   (default 3; medians. Run under Xvfb: the refresh
//                         fills the grid of a drawing window)
//
//   floor   the same expansions and evaluations of every row, and the
//           texts of the grid's cells written again into a grid's storage
//           that holds them, with drawing off (bench/SummaryFloor.h): the
//           least a table that shows them must do
//   refresh RefreshDataTable in the drawing window (limit 1.5 s, ratio to
//           the floor aimed under 1.5)
//
// Both results are checked (the totals the floor sums, the lines and the
// cells of the grid), so that neither can time a no-op.
#include "app/VeltranoApp.h"
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/SummaryFloor.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "calc/ReviewQuantity.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/ChildFrame.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace deletescenario;
using benchtiming::Median;
using benchtiming::Seconds;

int MainRows()
{
    return benchtiming::SizeFor(25000, 250);
}

// The drawing's rows as the benchmark shapes them: the first MainRows() main
// rows of the project in the drawing, each with exactly one related row,
// every other row elsewhere; formulas, variables and old values for review.
void Shape(Project& project, IncrementVariables& variables)
{
    variables.values["墙&厚"] = "0.2";
    variables.values["墙&洞"] = "1.5*2.1";
    int nextId = 0;
    for (const auto& row : project.pTable->listRow) {
        nextId = std::max(nextId, row->iCount);
        for (const auto& child : row->listChild)
            nextId = std::max(nextId, child->iCount);
    }
    int mains = 0;
    for (const auto& row : project.pTable->listRow) {
        if (mains == MainRows()) {
            row->strDrawName = "其他";
            continue;
        }
        ++mains;
        row->strDrawName = kDrawing;
        while (row->listChild.size() > 1)
            row->listChild.pop_back();
        if (row->listChild.empty()) {
            auto child = std::make_unique<RowData>();
            child->iCount = ++nextId;
            child->strMingcheng = "相关项";
            row->AddChild(std::move(child));
        }
        for (RowData* r : {row.get(), row->listChild.front().get()}) {
            r->strDrawName = kDrawing;
            r->strGong = "(3.600+2.800)*2=12.80";
            r->strDinge = "{墙&厚}*2";
            r->strQingdan = "{墙&洞}";
            r->strXishu = "2";
            r->strDian = "2";
            r->strOldJisuanshi = "(3.600+2.700)*2=12.60";
            r->strOldBeishu = "1";
        }
    }
    if (mains != MainRows())
        throw std::runtime_error("the project has too few rows");
}

// The evaluations a refresh makes for every line, without a grid; answers
// the sum of the totals so that nothing is left out.
double Floor(const Project& project, const IncrementVariables& variables, double& sum)
{
    const auto start = std::chrono::steady_clock::now();
    sum = 0;
    const CValueMap* values = &project.m_mapVariables;
    for (const auto& main : project.pTable->listRow) {
        if (main->strDrawName != kDrawing)
            continue;
        for (const RowData* r : {main.get(), main->listChild.front().get()}) {
            std::string formula = r->strGong;
            CutAtEquals(formula);
            const std::string deduction = ExpandBraceVariables(variables, r->strQingdan);
            formula += "+" + ExpandBraceVariables(variables, r->strDinge) +
                       (calc::ContainsAny(deduction, "+-*/") ? "-(" + deduction + ")" : "-" + deduction);
            // The row shows its subtotal and total: both written once, the
            // total counted arithmetically from the value.
            double value = 0, oldValue = 0;
            std::string subtotal, total, oldSubtotal, oldTotal;
            EvaluateValue(values, formula, 1.0, value);
            WriteEvaluatedValue(value, 2, subtotal);
            const double counted = calc::RowTotal(value, calc::RowMultiple(values, r->strXishu).value_or(0.0), 2);
            WriteEvaluatedValue(counted, 2, total);
            EvaluateValue(values, calc::PreReviewFormula(variables, *r), 1.0, oldValue);
            WriteEvaluatedValue(oldValue, 2, oldSubtotal);
            const double oldCounted =
                calc::RowTotal(oldValue, calc::RowMultiple(values, r->strOldBeishu).value_or(0.0), 2);
            WriteEvaluatedValue(oldCounted, 2, oldTotal);
            sum += counted + oldCounted;
        }
    }
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_table");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureFixture(platform::ProgramFolder());
        double floor = 0;
        double seconds = 0;
        double processor = 0;
        RunInDrawingWindow(project, work, argv[0], [&](Project& opened, CVeltranoView& view, DissectCadFile&,
                                                       wxEventLoop& loop) {
            CChildFrame* frame = view.GetChildFrame();
            COutputWnd& table = *frame->m_wndOutput;
            IncrementVariables& variables = frame->m_wndAddPage->m_mapIncrementValues;
            Shape(opened, variables);
            opened.iShenji = 1;
            SetRow& widths = wxGetApp().AppSettings.m_setRow;
            for (int SetRow::*field : {&SetRow::iFenbu, &SetRow::iBuwei, &SetRow::iMingcheng, &SetRow::iGuige,
                                       &SetRow::iDanwei, &SetRow::iDian, &SetRow::iGuize, &SetRow::iGong,
                                       &SetRow::iDinge, &SetRow::iQingdan, &SetRow::iXiaoji, &SetRow::iBeishu})
                widths.*field = 60;

            // Columns laid out and the grid filled once, as the window opens.
            table.SetupColumns();
            RunPending(loop);
            std::vector<double> times, processorTimes;
            for (int run = 0; run < runs; ++run) {
                const auto start = std::chrono::steady_clock::now();
                const double processorStart = benchtiming::ProcessorSeconds();
                table.RefreshDataTable();
                times.push_back(Seconds(start));
                processorTimes.push_back(benchtiming::ProcessorSeconds() - processorStart);
                RunPending(loop);
            }
            processor = Median(processorTimes);
            CVuRaVO& grid = table.Grid();
            if (grid.RowGetCount() != 2 * MainRows() + 1)
                throw std::runtime_error("the grid does not show every row");
            const std::vector<std::vector<std::string>> cells = summaryfloor::CellsOf(grid);
            // A refresh writes lines the grid shows already: the floor's grid
            // holds them too before it is timed.
            CVuRaVO floorGrid;
            summaryfloor::WriteCells(floorGrid, cells);
            std::vector<double> floorTimes;
            double sum = 0;
            for (int run = 0; run < runs; ++run)
                floorTimes.push_back(Floor(opened, variables, sum) + summaryfloor::WriteCells(floorGrid, cells));
            floor = Median(floorTimes);
            double shown = 0;
            const long total = table.FindColumnByHeader(wxString::FromUTF8("合计"));
            const long oldTotal = table.FindColumnByHeader(wxString::FromUTF8("(原)合计"));
            for (long line = 1; line < grid.RowGetCount(); ++line)
                shown += calc::ReadNumber(platform::ToUtf8(grid.CellGetValue(line, total))) +
                         calc::ReadNumber(platform::ToUtf8(grid.CellGetValue(line, oldTotal)));
            if (sum <= 0 || std::fabs(shown - sum) > 0.005 * grid.RowGetCount())
                throw std::runtime_error("the grid's totals are not the floor's");
            seconds = Median(times);
            return seconds;
        });
        std::printf("RefreshDataTable of %d lines (%d main rows, one related row each), review mode\n",
                    2 * MainRows(), MainRows());
        std::printf("%-36s %9.3f s\n", "floor (evaluations, cells stored)", floor);
        benchtiming::Report("refresh in the drawing window", seconds, "s", 1.5, "limit 1.5 s");
        benchtiming::ReportRatio("ratio refresh/floor", seconds, floor);
        // The floor runs on one thread: its wall clock is its processor time.
        benchtiming::ReportRatio("  in processor seconds", processor, floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_table: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
