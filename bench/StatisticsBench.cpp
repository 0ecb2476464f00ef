// 重新汇总 (37427) of 工程量统计表 for a project of 100,000 rows (50,000
// main rows with one related row each) on 20 floors, norm and bill codes on
// four rows of five, increments and deductions written with variables,
// multiples: the statistics by floor (one column per floor) beside the
// quantity summary's refill of the same project (mode 1).
//
//   bench_statistics [runs]   (default 3; medians. Run under Xvfb)
//
//   floor        every row's formula with its increment and deduction and
//                its multiple evaluated and summed per floor and item in a
//                hash map, then the statistics' cells written into a grid
//                with drawing off (bench/SummaryFloor.h)
//   statistics   37427 in the statistics to the painted grid (limit 0.5 s,
//                ratio to the floor aimed under 1.5)
//   summary      37427 in the quantity summary to the painted grid, printed
//                for reference (its own floor is bench_quantity_table's)
//
// Checked: the statistics shows the 20 floors; every row's floor cells add
// up to its 合计 and the foot row's 合计 is the summary's total.
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/manager/TreeNodes.h"
#include "app/manager/WindowOpeners.h"
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/ProgramRun.h"
#include "bench/SummaryFloor.h"
#include "bench/SummaryWindow.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"

#include <wx/grid.h>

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
    return benchtiming::SizeFor(50000, 300);
}
constexpr int kFloors = 20;

// Every main row with one related row, on 20 floors and 10 rooms, 50 item
// names in 4 locations; four rows of five carry a norm and a bill code.
void Shape(Project& project)
{
    KeepOneRelatedRow(*project.pTable);
    int i = 0;
    for (const auto& row : project.pTable->listRow) {
        // Widths of 2 decimals: every row quantity, and so every sum, is exact
        // to the cent, so that the two tables must show the same total.
        const std::string width = platform::FormatFixed((300 + i % 997) / 100.0, 2);
        for (RowData* r : {row.get(), row->listChild.front().get()}) {
            r->strFenbu = std::to_string(i % kFloors + 1) + "层";
            r->strBuwei = "房间" + std::to_string(i / kFloors % 10);
            r->strMingcheng = (r->IsChild() ? "相关项" : "项目") + std::to_string(i / 200 % 25);
            r->strGuige = "位置" + std::to_string(i / 5000 % 4);
            r->strDanwei = "m2";
            r->strGong = "(" + width + "+2.800)*2";
            r->strDinge = "{墙&厚}*2";
            r->strQingdan = "{墙&洞}";
            r->strXishu = "2";
            r->strDingeCode = i % 5 ? "1-" + std::to_string(i % 40) : "";
            r->strQingdanCode = i % 5 ? "0112040010" + std::to_string(i % 10) : "";
            r->iDelFlag = 0;
        }
        ++i;
    }
    if (i < MainRows())
        throw std::runtime_error("the project has too few rows");
}

std::string Cell(const CVuRaVO& grid, long row, long col)
{
    return platform::ToUtf8(grid.CellGetValue(row, col));
}

// The statistics' figures against themselves and the summary's total.
void Check(const CVuRaVO& statistics, const CVuRaVO& summary)
{
    auto fail = [](const std::string& what) { throw std::runtime_error("the statistics is wrong: " + what); };
    const long columns = statistics.ColumnGetCount();
    if (columns != 4 + kFloors + 1 || Cell(statistics, 0, columns - 1) != "合计")
        fail(std::to_string(columns) + " columns");
    const long rows = statistics.RowGetCount();
    for (long row = 1; row < rows; ++row) {
        double sum = 0;
        for (long col = 4; col < columns - 1; ++col)
            sum += calc::ReadNumber(Cell(statistics, row, col));
        if (platform::FormatFixed(sum, 2) != Cell(statistics, row, columns - 1))
            fail("row " + std::to_string(row) + " does not add up");
    }
    long quantity = -1;
    for (long col = 0; col < summary.ColumnGetCount(); ++col)
        if (Cell(summary, 0, col) == "工程量")
            quantity = col;
    if (quantity < 0)
        fail("the summary has no 工程量");
    double total = 0;
    for (long row = 1; row < summary.RowGetCount(); ++row)
        total += calc::ReadNumber(Cell(summary, row, quantity));
    if (platform::FormatFixed(total, 2) != Cell(statistics, rows - 1, columns - 1))
        fail("the total " + Cell(statistics, rows - 1, columns - 1) + " is not the summary's " +
             platform::FormatFixed(total, 2));
}

// The median seconds of `runs` presses of 重新汇总 in a table window, to
// the painted grid; `processor` the median processor seconds of every
// thread (the fill groups rows side by side).
double MedianRefill(CTableFrame& frame, CTableView& view, wxEventLoop& loop, int runs, double& processor)
{
    CTableGuolv* pane = frame.GetFilterPane();
    if (!pane)
        throw std::runtime_error("the table window has no filter pane");
    std::vector<double> times, processorTimes;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const double processorStart = benchtiming::ProcessorSeconds();
        pane->OnResetFilter();
        view.m_Grid.GetWindow()->Update();
        times.push_back(Seconds(start));
        processorTimes.push_back(benchtiming::ProcessorSeconds() - processorStart);
        RunPending(loop);
    }
    processor = Median(processorTimes);
    return Median(times);
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_statistics");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureGeneratedProject(platform::ProgramFolder(), "quantity", MainRows(), 2);
        double summarySeconds = 0, statisticsSeconds = 0, floorSeconds = 0;
        double summaryProcessor = 0, statisticsProcessor = 0;
        long items = 0;
        RunInDrawingWindow(project, work, argv[0], [&](Project& opened, CVeltranoView&, DissectCadFile&,
                                                       wxEventLoop& loop) {
            Shape(opened);
            ManageFile().Access_WriteZJ(opened.Db(), std::vector<std::string>{"墙"},
                                        std::vector<ZJ_Val>{{"墙", "厚", "0.2", {}, 1}, {"墙", "洞", "1.5*2.1", {}, 2}});
            auto [summaryFrame, summary] = benchsummary::OpenSummaryWindow(opened, loop);
            summarySeconds = MedianRefill(*summaryFrame, *summary, loop, runs, summaryProcessor);

            auto* frame = dynamic_cast<CTableFrame*>(
                OpenTableWindow(wxGetApp().GetMainFrame(), opened.pTable.get(), kStatisticsTable));
            RunPending(loop);
            auto* view = frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
            if (!view)
                throw std::runtime_error("the statistics window did not open");
            statisticsSeconds = MedianRefill(*frame, *view, loop, runs, statisticsProcessor);
            if (view->m_iSummaryMode != 4)
                throw std::runtime_error("the statistics is not by floor");
            items = view->m_Grid.RowGetCount() - 2;
            Check(view->m_Grid, summary->m_Grid);

            // The floor: the same rows evaluated and summed per floor and
            // item, and the statistics' cells written into a grid's storage.
            const std::vector<std::vector<std::string>> cells = summaryfloor::CellsOf(view->m_Grid);
            IncrementVariables variables;
            LoadIncrementVariables(variables, opened.Db());
            const auto key = [](const RowData& r) {
                return r.strFenbu + '\t' + r.strMingcheng + '\t' + r.strDanwei;
            };
            summaryfloor::Sums sums;
            std::vector<double> floorTimes;
            for (int run = 0; run < runs; ++run)
                floorTimes.push_back(summaryfloor::Floor(view->m_ScopeRows, &opened.m_mapVariables, variables, false,
                                                         key, cells, sums));
            floorSeconds = Median(floorTimes);
            double total = 0;
            for (const auto& [k, value] : sums.now)
                total += value;
            const long columns = view->m_Grid.ColumnGetCount();
            if (platform::FormatFixed(total, 2) != Cell(view->m_Grid, view->m_Grid.RowGetCount() - 1, columns - 1))
                throw std::runtime_error("the floor's total is not the statistics'");
            return statisticsSeconds;
        });
        std::printf("重新汇总 of %d rows (%d main rows, one related row each), %d floors, codes on 80%% of rows: "
                    "%ld statistics rows\n",
                    2 * MainRows(), MainRows(), kFloors, items);
        std::printf("%-36s %9.3f s\n", "floor (evaluations, sums, grid)", floorSeconds);
        benchtiming::Report("statistics by floor", statisticsSeconds, "s", 0.5, "limit 0.5 s");
        benchtiming::ReportRatio("ratio statistics/floor", statisticsSeconds, floorSeconds);
        // The floor runs on one thread: its wall clock is its processor time.
        benchtiming::ReportRatio("  in processor seconds", statisticsProcessor, floorSeconds);
        std::printf("%-36s %9.3f s   (reference)\n", "quantity summary (mode 1)", summarySeconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_statistics: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
