// 重新汇总 (37427) of the quantity summary for a project of 300,000 rows:
// 150,000 main rows with one related row each, in review mode, increments
// and deductions written with variables, confirmed quantities on a tenth of
// the keys, mode 5 (floor and room) with the location in the key: about
// 10,000 summary rows. Then the first open of the summary of a generated
// project of 83,000 rows in a fresh process.
//
//   bench_quantity_table [runs] [main rows]   (default 3 and 150,000;
//                                              medians. Run under Xvfb)
//
//   floor    every row's formula with its increment and deduction and its
//            multiple evaluated, the old formula too, summed per key in a
//            hash map; then the same cells written into a grid with
//            drawing off (bench/SummaryFloor.h)
//   refill   from 37427 to the painted grid (limit 0.5 s, ratio aimed
//            under 1.5)
//   first open   工程量汇总表 opened for the first time in a program that
//            has just opened the project (its own process, its own
//            connection), to the painted grid (limit 2 s), then a second
//            open of the same window after closing the first; each beside
//            the floor of that project's rows evaluated and summed in the
//            window's mode, and a bare frame with a grid of the cells it
//            shows, painted (ratios aimed under 1.5)
//
// Then, on the same rows spread over 20 floors with norm and bill codes on
// 80 % of them, the fills of the bill summary and of the quantity summary
// in mode 4 (floor), review mode (limit 0.5 s each), each beside the floor
// of its own keys and cell texts (ratios aimed under 1.5); the bill rows'
// quantities are checked against the rows' own sums per bill code.
//
// Both results are checked: the grid shows one row per key of the floor;
// each row's 工程量 and (原)工程量 are the floor's sums for its key; every
// row of the project adds ((a + 2.8) * 2 + 0.2*2 - 1.5*2.1) * 2 and
// (a + 2.7) * 2 + 0.2*2 - 1.5*2.1 before review, a its own width (about 10,000 different
// formulas, as a real project has); the confirmed keys show "8.00" (the
// rows' two decimals) and their change from it.
//
//   bench_quantity_table --small   a check run (bench/BenchTiming.h) of
//                                  300 main rows and a first open of 300
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/manager/TreeNodes.h"
#include "app/manager/WindowOpeners.h"
#include "ui/DialogJindu.h"
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/ProgramRun.h"
#include "bench/SummaryFloor.h"
#include "bench/SummaryWindow.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "calc/ReviewQuantity.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"
#include "tables/DialogHuizong.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableFill.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace deletescenario;

constexpr int kMainRows = 150000;
// 49,800 main rows, every third with two related rows: 83,000 rows.
constexpr int kFirstOpenMainRows = 49800;

// Every main row with exactly one related row, keys spread so that main and
// related rows each make 5,000 keys of floor, room, name and location.
// Answers what all rows add up to, now and before review.
std::pair<double, double> Shape(Project& project, int mainRows)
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
    if (i < mainRows)
        throw std::runtime_error("the project has too few rows");
    return {total, totalBefore};
}

std::string Key(const RowData& row)
{
    return row.strFenbu + '\t' + row.strBuwei + '\t' + row.strMingcheng + '\t' + row.strGuige;
}

// The table against the floor's sums and the figures the shape gives.
void Check(const std::vector<std::vector<std::string>>& cells,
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
        // A confirmed quantity is no change of the review; the cell shows
        // it with the line's decimals (every row keeps two).
        if (at(row, "确认量") == platform::FormatFixed(8, 2))
            ++shownConfirmed;
        else if (!at(row, "确认量").empty())
            fail("confirmed " + at(row, "确认量"));
        const double change = sum->second - base;
        const bool changed = std::fabs(change) > 0.003 + 1e-9;
        if (at(row, "工程量") != platform::FormatFixed(sum->second, 2) ||
            at(row, "(原)工程量") != platform::FormatFixed(base, 2) ||
            at(row, "改动增减量") != (changed ? platform::FormatFixed(change, 2) : "") ||
            at(row, "改动增减比例") != (!changed     ? std::string()
                                        : base == 0 ? std::string("新增")
                                                    : platform::FormatFixed(change * 100 / base, 2) + "%"))
            fail("the quantities of " + key + ": " + at(row, "工程量") + ", " + at(row, "(原)工程量") + ", " +
                 at(row, "改动增减量") + ", " + at(row, "改动增减比例"));
    }
    if (shownConfirmed != confirmedKeys)
        fail(std::to_string(shownConfirmed) + " confirmed quantities shown of " + std::to_string(confirmedKeys));
}

// Item names and locations as a real project of that size has them: about
// 4,000 names of work written out at length (wrapped in their column), each
// in a few locations.
void FirstOpenShape(Project& project)
{
    static const char* const kWork[] = {"墙面满刮腻子两遍 乳胶漆一底两面", "地面铺贴600*600抛光砖 水泥砂浆结合层",
                                        "吊顶轻钢龙骨纸面石膏板 刷乳胶漆", "踢脚线铺贴 成品木踢脚线 高度100mm",
                                        "墙面铺贴300*600瓷砖 防水涂料两遍"};
    int i = 0;
    auto shape = [&](RowData& row) {
        const int name = i * 7 % 4150;
        row.strMingcheng = std::to_string(name) + " " + kWork[name % 5];
        row.strGuige = "部位" + std::to_string(i / 4150 % 4);
        ++i;
    };
    for (const auto& row : project.pTable->listRow) {
        shape(*row);
        for (const auto& child : row->listChild)
            shape(*child);
    }
}

// The summary window opened in the program that has just opened `project`
// (a generated one: a copy is opened), to its painted grid; then closed and
// opened again. Prints "first-open <first> <second> <summary rows>".
int MeasureFirstOpen(const fs::path& project, char* argv0)
{
    const fs::path work = benchtiming::MakeWorkFolder("bench_quantity_first_open");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path copy = work / "project";
        fs::create_directories(copy);
        CopyDatabase(project, copy);
        fs::copy_file(project / "YZN1", copy / "YZN1");
        benchtiming::Timed first, second, floor;
        long rows = 0;
        programrun::RunInProgram(copy, kProjectName, work, argv0, [&](programrun::OpenProgram& run) {
            FirstOpenShape(run.project);
            CTableView* view = nullptr;
            CTableFrame* frame = nullptr;
            first = benchtiming::Time([&] {
                std::tie(frame, view) = benchsummary::OpenSummaryWindow(run.project, run.loop);
                view->m_Grid.GetWindow()->Update();
            });
            rows = view->m_Grid.RowGetCount() - 1;
            frame->Close(true);
            RunPending(run.loop);
            CTableView* againView = nullptr;
            second = benchtiming::Time([&] {
                againView = benchsummary::OpenSummaryWindow(run.project, run.loop).second;
                againView->m_Grid.GetWindow()->Update();
            });
            if (againView == view)
                throw std::runtime_error("the summary window did not close");
            if (againView->m_Grid.RowGetCount() - 1 != rows)
                throw std::runtime_error("the second open shows another table");
            // The floor: the rows (already read with the project) evaluated
            // and summed per key of the window's mode, and the cells it
            // shows written into a grid of a bare frame, painted.
            const std::vector<std::vector<std::string>> cells = summaryfloor::CellsOf(againView->m_Grid);
            IncrementVariables variables;
            LoadIncrementVariables(variables, run.project.Db());
            const int mode = againView->m_iSummaryMode;
            const bool location = againView->m_iNameWithLocation != 0;
            const auto key = [&](const RowData& r) {
                std::string k;
                if (mode == 4 || mode == 5)
                    k += r.strFenbu + '\t';
                if (mode == 2 || mode == 5)
                    k += r.strBuwei + '\t';
                k += r.strMingcheng;
                if (location)
                    k += '\t' + r.strGuige;
                return k;
            };
            summaryfloor::Sums sums;
            floor = benchtiming::Time([&] {
                summaryfloor::Floor(againView->m_ScopeRows, &run.project.m_mapVariables, variables,
                                    run.project.iShenji == 1, key, {}, sums);
            });
            if (sums.now.empty() || sums.now.size() > static_cast<std::size_t>(rows))
                throw std::runtime_error("the floor's keys are not the table's rows");
            // An open shows its table: a bare frame with a grid of the same
            // cells, shown and painted.
            {
                CVuRaVO grid;
                wxFrame* bare = nullptr;
                const benchtiming::Timed window = benchtiming::Time([&] {
                    bare = new wxFrame(nullptr, wxID_ANY, "floor", wxDefaultPosition, wxSize(1280, 900));
                    grid.Create(wxRect(wxPoint(0, 0), bare->GetClientSize()), bare, 1000);
                    summaryfloor::WriteCells(grid, cells);
                    bare->Show();
                    grid.GetWindow()->Update();
                });
                floor.wall += window.wall;
                floor.processor += window.processor;
                bare->Destroy();
                RunPending(run.loop);
            }
            return first.wall;
        });
        std::printf("first-open %.6f %.6f %.6f %.6f %ld %.6f %.6f\n", first.wall, first.processor, second.wall,
                    second.processor, rows, floor.wall, floor.processor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_quantity_table --first-open: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}

struct BillBenchFigures {
    benchtiming::Timed bill;
    benchtiming::Timed quantity;
    benchtiming::Timed billFloor;
    benchtiming::Timed quantityFloor;
    std::size_t billRows = 0;
    std::size_t rows = 0;
};

// Gives the project's rows 20 floors and, on four rows of five, a bill code
// per item and a norm code per item and location; then fills both summaries of mode 4
// from all rows and checks the bill rows against the rows' sums per bill
// code.
BillBenchFigures BillBenchFills(Project& project, platform::Database& db, int runs)
{
    std::vector<RowData*> rows;
    FilterLists lists;
    std::set<std::string> floors, rooms, names;
    int i = 0;
    for (const auto& row : project.pTable->listRow) {
        for (RowData* r : {row.get(), row->listChild.front().get()}) {
            r->strFenbu = std::to_string(i % 20 + 1) + "层";
            // As assignment gives them: one bill code per item, a norm code
            // per item and location.
            const std::string item = std::to_string(i / 50 % 25) + (r->IsChild() ? "1" : "0");
            r->strQingdanCode = i % 5 == 0 ? std::string() : "0304" + item;
            r->strDingeCode = i % 5 == 0 ? std::string() : "2-" + item + std::to_string(i / 1250 % 4);
            rows.push_back(r);
            floors.insert(r->strFenbu);
            rooms.insert(r->strBuwei);
            names.insert(r->strMingcheng);
        }
        ++i;
    }
    lists.floors.assign(floors.begin(), floors.end());
    lists.rooms.assign(rooms.begin(), rooms.end());
    lists.names.assign(names.begin(), names.end());
    FillSnapshot s;
    s.mode = 4;
    s.review = true;
    s.confirmed = true;
    s.scopeRows = rows;
    s.lists = lists;
    s.variables = &project.m_mapVariables;
    BillBenchFigures figures;
    figures.rows = rows.size();
    const auto fill = [&](const char* kind, FillResult& result) {
        s.kind = kind;
        std::vector<benchtiming::Timed> times;
        for (int run = 0; run < runs; ++run) {
            OwnJinduState progress;
            times.push_back(benchtiming::Time([&] { result = FillTable(s, db, progress); }));
        }
        return benchtiming::Median(times);
    };
    FillResult quantity, bill;
    figures.quantity = fill(kSummaryTable, quantity);
    figures.bill = fill(kBillSummaryTable, bill);

    // Each bill row's quantity is the sum of its rows' quantities.
    IncrementVariables variables;
    LoadIncrementVariables(variables, db);
    std::map<std::string, double> expected;
    for (const RowData* r : rows)
        if (!r->strQingdanCode.empty())
            expected[r->strFenbu + '\t' + r->strQingdanCode + '\t' + r->strMingcheng] +=
                SummaryRowQuantity(*r, &project.m_mapVariables, variables, true).value_or(0);
    std::size_t checked = 0;
    for (const FilledRow& row : bill.rows) {
        if (!row.entry || row.entry->bNormLine || row.entry->listRow.front()->strQingdanCode.empty())
            continue;
        const RowData& first = *row.entry->listRow.front();
        const double want = expected.at(first.strFenbu + '\t' + first.strQingdanCode + '\t' + first.strMingcheng);
        if (std::fabs(row.entry->dbQuantity - want) > 1e-6 * std::max(1.0, std::fabs(want)))
            throw std::runtime_error("a bill row's quantity is not the sum of its rows");
        ++checked;
    }
    if (checked != expected.size())
        throw std::runtime_error("the bill summary does not show every bill code");
    figures.billRows = checked;

    // The floors: the same rows evaluated and summed per key of the table,
    // and the table's cell texts written into a grid's storage.
    const auto floorOf = [&](const FillResult& result, auto key) {
        std::vector<std::vector<std::string>> cells;
        for (const FilledRow& row : result.rows) {
            cells.emplace_back();
            for (const FilledCell& cell : row.cells) {
                if (cells.back().size() <= static_cast<std::size_t>(cell.col))
                    cells.back().resize(static_cast<std::size_t>(cell.col) + 1);
                cells.back()[static_cast<std::size_t>(cell.col)] = cell.text;
            }
        }
        std::size_t width = 1;
        for (const auto& row : cells)
            width = std::max(width, row.size());
        for (auto& row : cells)
            row.resize(width);
        summaryfloor::Sums sums;
        std::vector<benchtiming::Timed> times;
        for (int run = 0; run < runs; ++run)
            times.push_back(benchtiming::Time(
                [&] { summaryfloor::Floor(rows, &project.m_mapVariables, variables, true, key, cells, sums); }));
        return benchtiming::Median(times);
    };
    figures.billFloor = floorOf(bill, [](const RowData& r) {
        return r.strFenbu + '\t' + r.strQingdanCode + '\t' + (r.strQingdanCode.empty() ? r.strMingcheng : "");
    });
    figures.quantityFloor = floorOf(quantity, [](const RowData& r) { return r.strFenbu + '\t' + r.strMingcheng; });
    return figures;
}

void Click(wxCheckBox* box)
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
    if (argc > 2 && std::string(argv[1]) == "--first-open")
        return MeasureFirstOpen(argv[2], argv[0]);
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const int mainRows = argc > 2 ? std::max(1000, std::atoi(argv[2])) : benchtiming::SizeFor(kMainRows, 300);
    const int firstOpenMainRows = benchtiming::SizeFor(kFirstOpenMainRows, 300);
    const fs::path work = benchtiming::MakeWorkFolder("bench_quantity_table");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        // The delete scenario's project has 50,000 main rows; other sizes
        // are generated with two elements a row.
        const fs::path project = mainRows == Rows()
            ? EnsureFixture(platform::ProgramFolder())
            : EnsureGeneratedProject(platform::ProgramFolder(), "quantity", mainRows, 2);
        benchtiming::Timed floor, refill;
        double seconds = 0;
        std::size_t keys = 0;
        std::pair<double, double> expected;
        BillBenchFigures bills;
        RunInDrawingWindow(project, work, argv[0], [&](Project& opened, CVeltranoView&, DissectCadFile&,
                                                       wxEventLoop& loop) {
            expected = Shape(opened, mainRows);
            opened.iShenji = 1;
            platform::Database& db = opened.Db();
            ManageFile store;
            store.Access_WriteZJ(db, std::vector<std::string>{"墙"},
                                 std::vector<ZJ_Val>{{"墙", "厚", "0.2", {}, 1}, {"墙", "洞", "1.5*2.1", {}, 2}});
            // Confirmed quantities on every tenth key.
            std::unordered_map<std::string, bool> confirmed;
            for (const auto& main : opened.pTable->listRow)
                for (const RowData* r : {main.get(), main->listChild.front().get()})
                    if (const auto [it, added] = confirmed.emplace(Key(*r), true);
                        added && confirmed.size() % 10 == 0)
                        store.Access_Add_Querenliang(db, QuerenliangKeyOf(5, *r, PaixuKind::Quantity), "8");

            const auto opening = benchsummary::OpenSummaryWindow(opened, loop);
            CTableFrame* frame = opening.first;
            CTableView* view = opening.second;
            CTableGuolv* pane = frame->GetFilterPane();
            CDialogHuizong* panel = pane ? pane->GetPanel() : nullptr;
            if (!panel)
                throw std::runtime_error("the table window has no filter pane");
            Click(panel->FloorSwitch());
            Click(panel->RoomSwitch());
            Click(panel->LocationSwitch());

            std::vector<benchtiming::Timed> times;
            for (int run = 0; run < runs; ++run) {
                times.push_back(benchtiming::Time([&] {
                    pane->OnResetFilter();
                    view->m_Grid.GetWindow()->Update();
                }));
                RunPending(loop);
            }
            refill = benchtiming::Median(times);
            seconds = refill.wall;
            if (view->m_iSummaryMode != 5 || view->m_iNameWithLocation != 1)
                throw std::runtime_error("the summary is not in mode 5 with the location");

            // The floor writes the cells the table shows.
            CVuRaVO& grid = view->m_Grid;
            const std::vector<std::vector<std::string>> cells = summaryfloor::CellsOf(grid);
            std::unordered_map<std::string, std::size_t> column;
            for (long col = 0; col < grid.ColumnGetCount(); ++col)
                column[platform::ToUtf8(grid.CellGetValue(0, col))] = static_cast<std::size_t>(col);
            IncrementVariables variables;
            variables.values["墙&厚"] = "0.2";
            variables.values["墙&洞"] = "1.5*2.1";
            std::vector<benchtiming::Timed> floorTimes;
            summaryfloor::Sums sums;
            for (int run = 0; run < runs; ++run)
                floorTimes.push_back(benchtiming::Time([&] {
                    summaryfloor::Floor(view->m_ScopeRows, &opened.m_mapVariables, variables, true, Key, cells, sums);
                }));
            floor = benchtiming::Median(floorTimes);
            keys = sums.now.size();
            Check(cells, column, sums.now, sums.before, expected, confirmed.size() / 10);
            bills = BillBenchFills(opened, *view->m_Database, runs);
            return seconds;
        });
        std::printf("重新汇总 of %d rows (%d main rows, one related row each), review mode, mode 5 with the "
                    "location: %zu summary rows\n",
                    2 * mainRows, mainRows, keys);
        benchtiming::Report("refill to the painted grid", seconds, "s", 0.5, "limit 0.5 s");
        benchtiming::ReportFloor("  against evaluations, sums, grid", refill, floor);

        std::printf("fills of mode 4 over %zu rows on 20 floors, codes on 80 %%: %zu bill rows\n", bills.rows,
                    bills.billRows);
        benchtiming::Report("bill summary fill", bills.bill.wall, "s", 0.5, "limit 0.5 s");
        benchtiming::ReportFloor("  against its floor", bills.bill, bills.billFloor);
        benchtiming::Report("quantity summary fill", bills.quantity.wall, "s", 0.5, "limit 0.5 s");
        benchtiming::ReportFloor("  against its floor", bills.quantity, bills.quantityFloor);

        const fs::path firstOpenProject =
            EnsureGeneratedProject(platform::ProgramFolder(), "first-open", firstOpenMainRows, 3);
        const std::string out = benchtiming::RunSelf({"--first-open", firstOpenProject.string()});
        const size_t at = out.rfind("first-open ");
        benchtiming::Timed first, second, openFloor;
        long summaryRows = 0;
        if (at == std::string::npos ||
            std::sscanf(out.c_str() + at, "first-open %lf %lf %lf %lf %ld %lf %lf", &first.wall, &first.processor,
                        &second.wall, &second.processor, &summaryRows, &openFloor.wall, &openFloor.processor) != 7)
            throw std::runtime_error("the first open printed no figures");
        std::printf("first open of 工程量汇总表, %d rows (%d main rows), a fresh process: %ld summary rows\n",
                    firstOpenMainRows / 3 * 5, firstOpenMainRows, summaryRows);
        benchtiming::Report("first open to the painted grid", first.wall, "s", 2.0, "limit 2 s");
        benchtiming::ReportFloor("  against evaluations, sums, window", first, openFloor);
        benchtiming::Report("second open to the painted grid", second.wall, "s", 2.0, "limit 2 s");
        benchtiming::ReportFloor("  against evaluations, sums, window", second, openFloor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_quantity_table: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
