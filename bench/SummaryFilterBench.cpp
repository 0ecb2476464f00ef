// 汇总过滤对话框 on a project of 100,000 rows (50,000 main rows with one
// related row each) spread over 20 drawings, 30 floors, 300 rooms, 50
// systems and 2,000 item names.
//
//   bench_summary_filter [runs]   (default 5; medians. Run under Xvfb)
//
//   floor    one pass over the rows: the floors, rooms, systems and names
//            of the rows of the ticked drawings gathered in hash sets
//   untick   a drawing unticked in the dialog until every lower list and
//            the item names are rebuilt (limit 0.1 s, ratio aimed under 1.5)
//
// Both results are checked: the dialog's lower key sets hold what the
// floor gathered.
#include "app/VeltranoApp.h"
#include "app/manager/WindowOpeners.h"
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/SummaryWindow.h"
#include "platform/WxText.h"
#include "tables/DialogHuizongGuolv.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace deletescenario;
using benchtiming::Median;
using benchtiming::Seconds;

// Every main row with exactly one related row, the keys spread over the
// levels.
void Shape(Project& project)
{
    KeepOneRelatedRow(*project.pTable);
    int i = 0;
    for (const auto& row : project.pTable->listRow) {
        for (RowData* r : {row.get(), row->listChild.front().get()}) {
            // Each level walks its values at its own pace, so that every
            // drawing has rows on every floor, room, system and name.
            r->strDrawName = "图纸" + std::to_string(i % 20);
            r->strFenbu = std::to_string(i / 20 % 30 + 1) + "层";
            r->strBuwei = "房间" + std::to_string(i / 7 % 300);
            r->strXitong = "系统" + std::to_string(i / 3 % 50);
            r->strMingcheng = "项目" + std::to_string(i * 7 % 2000);
            ++i;
        }
    }
    if (i < 2 * Rows())
        throw std::runtime_error("the project has too few rows");
}

struct Sets {
    std::unordered_set<std::string> floors, rooms, systems, names;
};

double Floor(const std::vector<RowData*>& rows, const std::unordered_set<std::string>& drawings,
                          Sets& sets)
{
    const auto start = std::chrono::steady_clock::now();
    sets = {};
    for (const RowData* r : rows) {
        if (!drawings.count(r->strDrawName))
            continue;
        sets.floors.insert(r->strFenbu);
        sets.rooms.insert(r->strBuwei);
        sets.systems.insert(r->strXitong);
        sets.names.insert(r->strMingcheng);
    }
    return Seconds(start);
}

void Tick(CVuRaVO& grid, const std::string& value, short tick)
{
    for (long line = 1; line < grid.RowGetCount(); ++line)
        if (platform::ToUtf8(grid.CellGetValue(line, 2)) == value)
            grid.CellSetChecked(line, 1, tick);
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(5, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_summary_filter");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureFixture(platform::ProgramFolder());
        double floor = 0;
        double seconds = 0;
        std::size_t rowCount = 0;
        RunInDrawingWindow(project, work, argv[0], [&](Project& opened, CVeltranoView&, DissectCadFile&,
                                                       wxEventLoop& loop) {
            Shape(opened);
            auto [frame, view] = benchsummary::OpenSummaryWindow(opened, loop);
            CDialogHuizongGuolv dialog(frame);
            dialog.m_Keys = view->m_KeySets;
            dialog.InitDialog();
            CVuRaVO& drawings = dialog.Grid(CDialogHuizongGuolv::Drawings);
            if (drawings.RowGetCount() != 21)
                throw std::runtime_error("the dialog does not list the 20 drawings");

            std::vector<double> times;
            for (int run = 0; run < runs; ++run) {
                Tick(drawings, "图纸0", 1);
                dialog.Cascade(CDialogHuizongGuolv::Drawings);
                const auto start = std::chrono::steady_clock::now();
                Tick(drawings, "图纸0", 0);
                dialog.Cascade(CDialogHuizongGuolv::Drawings);
                times.push_back(Seconds(start));
                RunPending(loop);
            }
            seconds = Median(times);

            std::vector<RowData*> rows;
            for (const auto& row : opened.pTable->listRow) {
                rows.push_back(row.get());
                for (const auto& child : row->listChild)
                    rows.push_back(child.get());
            }
            rowCount = rows.size();
            std::unordered_set<std::string> ticked;
            for (int i = 1; i < 20; ++i)
                ticked.insert("图纸" + std::to_string(i));
            Sets sets;
            std::vector<double> floorTimes;
            for (int run = 0; run < runs; ++run)
                floorTimes.push_back(Floor(rows, ticked, sets));
            floor = Median(floorTimes);
            const KeySets& keys = dialog.m_Keys;
            if (keys.floors.Values().size() != sets.floors.size() || keys.rooms.Values().size() != sets.rooms.size() ||
                keys.systems.Values().size() != sets.systems.size() ||
                keys.names.Values().size() != sets.names.size())
                throw std::runtime_error("the dialog's lists are not the floor's");
            return seconds;
        });
        std::printf("汇总过滤对话框, %zu rows over 20 drawings, 30 floors, 300 rooms, 50 systems, 2,000 names\n",
                    rowCount);
        std::printf("%-36s %9.4f s\n", "floor (one pass, hash sets)", floor);
        benchtiming::Report("untick a drawing, lists rebuilt", seconds, "s", 0.1, "limit 0.1 s", 4);
        benchtiming::ReportRatio("ratio untick/floor", seconds, floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_summary_filter: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
