// 自动套清单定额 (37449) from the chooser's close to the last grid write:
// the rules of the three ticked categories read, every summary row matched,
// its norm chosen, the codes of the rows behind it stored and the grid
// written.
//
//   bench_auto_assign [runs] [main rows]   (default 3 and 150,000; medians.
//                                          Run under Xvfb)
//
// The project: 150,000 main rows with one related row each (300,000 rows),
// named so that the summary shows 20,000 rows; 300 rules in 3 categories, one in
// three with a fixed norm code, the others searching a chapter of a norm
// library of 10 volumes × 10 chapters × 50 items × 10 sizes (50,000 sizes)
// with the condition "C<=d" (the row's size against the size of the norm).
// The run and the floors start from rows without codes (cleared, stored and
// in memory, before the clock starts), so that each of the 300,000 rows
// takes new codes, as in a project's first run:
//
//   per row  the same code pairs written into Row and RowChild by one
//            prepared UPDATE each, in one transaction (what a row-by-row
//            write costs, for comparison)
//   joined   the same code pairs put into a temporary table and written
//            by one UPDATE … FROM per table, in one transaction (for
//            comparison: the store's way before)
//   floor    the same code pairs written by the store itself
//            (Access_UpdataRowsCodes: one UPDATE per table walking it in
//            stored order), with nothing chosen or shown
//   run      37449 after the chooser (limit 1 s, ratio to the floor aimed
//            under 1.5, on the clock and in processor seconds)
//   again    37449 once more with the same rules on the rows as the run
//            left them: no code changes, so nothing is written (limit 1 s;
//            its floor writes nothing)
//
// The result is checked: every summary row assigned, and each row's codes
// the ones its rule and size give.
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/manager/WindowOpeners.h"
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/SummaryWindow.h"
#include "libraries/records/AutoAssignTemplates.h"
#include "libraries/records/NormLibrary.h"
#include "libraries/records/TemplateFile.h"
#include "support/NormLibraryFile.h"
#include "tables/fill/AutoAssign.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

#include <wx/grid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace deletescenario;
using benchtiming::Median;
using benchtiming::Seconds;

constexpr int kAssignMainRows = 150000;
int AssignKeys()
{
    return benchtiming::SizeFor(20000, 300);
}
constexpr int kAssignRules = 300;

std::string AssignPad3(int n)
{
    std::string text = std::to_string(n);
    return std::string(3 - std::min<size_t>(3, text.size()), '0') + text;
}

int AssignSizeOf(int key)
{
    return 15 + key / kAssignRules % 10 * 5;
}

// The norm library: item "钢管v-c-i" with sizes DN15..DN60, codes "v-c-i-s".
std::vector<testsupport::NormVolumeFixture> Library()
{
    std::vector<testsupport::NormVolumeFixture> volumes;
    for (int v = 0; v < 10; ++v) {
        auto& volume = volumes.emplace_back();
        volume.name = "第" + std::to_string(v) + "册";
        for (int c = 0; c < 10; ++c) {
            auto& chapter = volume.chapters.emplace_back();
            chapter.name = "第" + std::to_string(c) + "章";
            for (int i = 0; i < 50; ++i) {
                auto& item = chapter.items.emplace_back();
                item.name = "钢管" + std::to_string(v) + "-" + std::to_string(c) + "-" + std::to_string(i);
                item.unit = "m";
                item.code = "0310" + std::to_string(i);
                for (int s = 0; s < 10; ++s)
                    item.sizes.push_back({"DN" + std::to_string(15 + s * 5), std::to_string(v) + "-" +
                                                                                  std::to_string(c) + "-" +
                                                                                  std::to_string(i) + "-" +
                                                                                  std::to_string(s)});
            }
        }
    }
    return volumes;
}

// Rule j: keywords "材料jjj;DN"; a fixed code for j % 3 == 0, else the first
// size of item "钢管v-c-i" (v = j % 10, c = j / 10 % 10, i = j % 50) not
// smaller than the row's size (the third number of the row text, the
// fourth of the norm's).
AutoAssignTemplates Templates()
{
    AutoAssignTemplates templates;
    for (int j = 0; j < kAssignRules; ++j) {
        if (j % 100 == 0) {
            templates.push_back(std::make_unique<ZIDONG_QD_DE_FENLEI>());
            templates.back()->strLeibie = "类别" + std::to_string(j / 100);
        }
        auto rule = std::make_unique<ZIDONG_QD_DE>();
        rule->strData = "材料" + AssignPad3(j) + ";DN";
        rule->strQingdanNum = "03" + AssignPad3(j);
        rule->strQingdanName = "清单" + std::to_string(j);
        if (j % 3 == 0) {
            rule->strVal = "F-" + std::to_string(j);
            rule->strDataDinge = "固定" + std::to_string(j);
        } else {
            rule->strTiaojian = "C<=d";
            rule->strFenwei = "第" + std::to_string(j % 10) + "册￥第" + std::to_string(j / 10 % 10) + "章";
            rule->strDataDinge = "钢管" + std::to_string(j % 10) + "-" + std::to_string(j / 10 % 10) + "-" +
                                 std::to_string(j % 50);
        }
        templates.back()->listRule.push_back(std::move(rule));
    }
    return templates;
}

std::pair<std::string, std::string> AssignExpected(int key)
{
    const int j = key % kAssignRules;
    if (j % 3 == 0)
        return {"F-" + std::to_string(j), "03" + AssignPad3(j)};
    // "钢管v-c-i" is the first item whose name holds the keyword.
    const int s = (AssignSizeOf(key) - 15) / 5;
    return {std::to_string(j % 10) + "-" + std::to_string(j / 10 % 10) + "-" + std::to_string(j % 50) + "-" +
                std::to_string(s),
            "03" + AssignPad3(j)};
}

// Every main row with exactly one related row stored (later ones deleted,
// a missing one added), all named by their key.
size_t Shape(Project& project, int mainRows)
{
    ManageFile store;
    platform::Database& db = project.Db();
    if (project.pTable->listRow.size() < static_cast<size_t>(mainRows))
        throw std::runtime_error("the project has too few rows");
    int nextId = 0;
    for (const auto& row : project.pTable->listRow) {
        nextId = std::max(nextId, row->iCount);
        for (const auto& child : row->listChild)
            nextId = std::max(nextId, child->iCount);
    }
    platform::Transaction tx(db);
    size_t rows = 0;
    int i = 0;
    for (const auto& row : project.pTable->listRow) {
        while (row->listChild.size() > 1) {
            store.Access_DelRow(db, *row->listChild.back(), row->listChild.back()->strDrawName);
            row->listChild.pop_back();
        }
        if (row->listChild.empty()) {
            auto child = std::make_unique<RowData>();
            child->iCount = ++nextId;
            child->strDrawName = row->strDrawName;
            child->strGong = row->strGong;
            child->strXishu = row->strXishu;
            RowData& added = row->AddChild(std::move(child));
            store.Access_AddRowChild(db, added);
        }
        const int key = i++ % AssignKeys();
        const std::string name = "材料" + AssignPad3(key % kAssignRules) + "型" + std::to_string(key);
        const std::string size = "DN" + std::to_string(AssignSizeOf(key));
        row->strMingcheng = name;
        row->strGuige = size;
        // A related row of another unit would stand on a summary line of
        // its own; each key is one line of one unit.
        for (const auto& child : row->listChild) {
            child->strMingcheng = name;
            child->strGuige = size;
            child->strDanwei = row->strDanwei;
        }
        rows += 1 + row->listChild.size();
    }
    tx.Commit();
    return rows;
}

// The rows without codes, stored and in memory, as before a project's
// first run; outside the clock.
void ClearCodes(platform::Database& db, const TableClass& table)
{
    platform::Transaction tx(db);
    db.Execute("UPDATE Row SET strDingeCode='', strQingdanCode=''");
    db.Execute("UPDATE RowChild SET strDingeCode='', strQingdanCode=''");
    tx.Commit();
    for (const auto& row : table.listRow) {
        row->strDingeCode.clear();
        row->strQingdanCode.clear();
        for (const auto& child : row->listChild) {
            child->strDingeCode.clear();
            child->strQingdanCode.clear();
        }
    }
}

// Clears the stored codes (outside the clock) and times `write` storing the
// ones `table` holds in memory, which stay.
template <class Write>
auto FromClearedCodes(platform::Database& db, const TableClass& table, Write write)
{
    std::vector<std::pair<std::string, std::string>> codes;
    for (const auto& row : table.listRow) {
        codes.emplace_back(row->strDingeCode, row->strQingdanCode);
        for (const auto& child : row->listChild)
            codes.emplace_back(child->strDingeCode, child->strQingdanCode);
    }
    ClearCodes(db, table);
    size_t i = 0;
    for (const auto& row : table.listRow) {
        std::tie(row->strDingeCode, row->strQingdanCode) = codes[i++];
        for (const auto& child : row->listChild)
            std::tie(child->strDingeCode, child->strQingdanCode) = codes[i++];
    }
    return write(db, table);
}

double RowFloor(platform::Database& db, const TableClass& table)
{
    const auto start = std::chrono::steady_clock::now();
    platform::Transaction tx(db);
    auto main = db.Prepare("UPDATE Row SET strDingeCode=?, strQingdanCode=? WHERE iCount=? AND strDrawName=?");
    auto related = db.Prepare("UPDATE RowChild SET strDingeCode=?, strQingdanCode=? WHERE iCount=? AND strDrawName=?");
    for (const auto& row : table.listRow) {
        main.BindAll(row->strDingeCode, row->strQingdanCode, row->iCount, row->strDrawName).Run();
        main.Reset();
        for (const auto& child : row->listChild) {
            related.BindAll(child->strDingeCode, child->strQingdanCode, child->iCount, child->strDrawName).Run();
            related.Reset();
        }
    }
    tx.Commit();
    return Seconds(start);
}

// A set-based write joined by the row index: the key and codes of every row
// into a temporary table in the table's order, one UPDATE … FROM per table,
// in one transaction.
benchtiming::Timed JoinedWrite(platform::Database& db, const TableClass& table)
{
    return benchtiming::Time([&] {
        platform::Transaction tx(db);
        db.Execute("CREATE TEMP TABLE FloorCodes (bChild INTEGER NOT NULL, iCount INTEGER NOT NULL, "
                   "strDrawName TEXT NOT NULL, strDingeCode TEXT NOT NULL, strQingdanCode TEXT NOT NULL)");
        db.Execute("PRAGMA temp.cache_size = -65536");
        {
            auto insert = db.Prepare("INSERT INTO temp.FloorCodes VALUES(?, ?, ?, ?, ?)");
            for (const auto& row : table.listRow) {
                insert.BindAll(0, row->iCount, row->strDrawName, row->strDingeCode, row->strQingdanCode).Run();
                for (const auto& child : row->listChild)
                    insert.BindAll(1, child->iCount, child->strDrawName, child->strDingeCode, child->strQingdanCode).Run();
            }
        }
        db.Execute("UPDATE Row SET strDingeCode=c.strDingeCode, strQingdanCode=c.strQingdanCode FROM temp.FloorCodes c "
                   "WHERE c.bChild=0 AND Row.iCount=c.iCount AND Row.strDrawName=c.strDrawName");
        db.Execute("UPDATE RowChild SET strDingeCode=c.strDingeCode, strQingdanCode=c.strQingdanCode FROM temp.FloorCodes c "
                   "WHERE c.bChild=1 AND RowChild.iCount=c.iCount AND RowChild.strDrawName=c.strDrawName");
        db.Execute("DROP TABLE temp.FloorCodes");
        tx.Commit();
    });
}

// The least the run's write can do: every row's codes from memory through
// the store, nothing chosen and nothing shown.
benchtiming::Timed StoreFloor(platform::Database& db, const TableClass& table)
{
    return benchtiming::Time([&] {
        std::vector<RowCodes> codes;
        for (const auto& row : table.listRow) {
            codes.push_back({row.get(), row->strDingeCode, row->strQingdanCode});
            for (const auto& child : row->listChild)
                codes.push_back({child.get(), child->strDingeCode, child->strQingdanCode});
        }
        ManageFile().Access_UpdataRowsCodes(db, codes);
    });
}

void Check(const TableClass& table, int assigned)
{
    auto fail = [](const std::string& what) { throw std::runtime_error("the assignment is wrong: " + what); };
    if (assigned != AssignKeys())
        fail(std::to_string(assigned) + " summary rows assigned");
    int i = 0;
    for (const auto& row : table.listRow) {
        const auto [norm, bill] = AssignExpected(i++ % AssignKeys());
        for (const RowData* r : {row.get(), row->listChild.front().get()})
            if (r->strDingeCode != norm || r->strQingdanCode != bill)
                fail(r->strMingcheng + ": " + r->strDingeCode + " " + r->strQingdanCode + " for " + norm + " " + bill);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const int mainRows = argc > 2 ? std::max(AssignKeys(), std::atoi(argv[2])) : benchtiming::SizeFor(kAssignMainRows, Rows());
    const fs::path work = benchtiming::MakeWorkFolder("bench_auto_assign");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        // The delete scenario's project has 50,000 main rows; other sizes
        // are generated with two elements a row.
        const fs::path project = mainRows == Rows()
            ? EnsureFixture(platform::ProgramFolder())
            : EnsureGeneratedProject(platform::ProgramFolder(), "quantity", mainRows, 2);
        double rowFloor = 0;
        benchtiming::Timed joined;
        benchtiming::Timed floor;
        benchtiming::Timed first;
        double again = 0;
        size_t rows = 0;
        long summaryRows = 0;
        RunInDrawingWindow(project, work, argv[0], [&](Project& opened, CVeltranoView&, DissectCadFile&,
                                                       wxEventLoop& loop) {
            rows = Shape(opened, mainRows);
            testsupport::WriteNormLibrary(NormLibraryPath(opened), Library());
            {
                platform::Database db = OpenAutoAssignDatabase(AutoAssignDatabasePath());
                WriteAutoAssignTemplates(db, Templates());
            }
            auto [frame, view] = benchsummary::OpenSummaryWindow(opened, loop);
            summaryRows = view->m_Grid.RowGetCount() - 1;
            // The norm library is read by the first run, as by the first
            // command of a window; the median leaves it out.
            std::vector<benchtiming::Timed> times;
            std::vector<double> againTimes;
            int assigned = 0;
            const auto assign = [&, view = view] {
                const benchtiming::Timed timed = benchtiming::Time([&] {
                    platform::Database db = OpenAutoAssignDatabase(AutoAssignDatabasePath());
                    const std::vector<ZIDONG_QD_DE> rules =
                        ReadAutoAssignRules(db, {"类别0", "类别1", "类别2"});
                    assigned = view->ApplyAutoAssignRules(rules);
                    view->m_Grid.GetWindow()->Update();
                });
                RunPending(loop);
                return timed;
            };
            for (int run = 0; run < runs + 1; ++run) {
                ClearCodes(*view->m_Database, *opened.pTable);
                const benchtiming::Timed time = assign();
                if (run > 0)
                    times.push_back(time);
                Check(*opened.pTable, assigned);
            }
            first = Median(times);
            for (int run = 0; run < runs; ++run)
                againTimes.push_back(assign().wall);
            again = Median(againTimes);
            Check(*opened.pTable, assigned);
            std::vector<double> rowFloorTimes;
            std::vector<benchtiming::Timed> joinedTimes;
            std::vector<benchtiming::Timed> floorTimes;
            for (int run = 0; run < runs; ++run) {
                rowFloorTimes.push_back(FromClearedCodes(*view->m_Database, *opened.pTable, RowFloor));
                joinedTimes.push_back(FromClearedCodes(*view->m_Database, *opened.pTable, JoinedWrite));
                floorTimes.push_back(FromClearedCodes(*view->m_Database, *opened.pTable, StoreFloor));
            }
            rowFloor = Median(rowFloorTimes);
            joined = Median(joinedTimes);
            floor = Median(floorTimes);
            return first.wall;
        });
        std::printf("自动套清单定额 on %ld summary rows of %zu rows, %d rules in 3 categories, "
                    "a norm library of 50,000 sizes\n",
                    summaryRows, rows, kAssignRules);
        std::printf("%-36s %9.3f s\n", "a prepared UPDATE per row", rowFloor);
        std::printf("%-36s %9.3f s, %.3f s processor\n", "a temporary table, UPDATE FROM", joined.wall,
                    joined.processor);
        std::printf("%-36s %9.3f s, %.3f s processor\n", "floor (the store's walk of each table)", floor.wall,
                    floor.processor);
        benchtiming::Report("chooser's close to the last grid write", first.wall, "s", 1.0, "limit 1 s");
        // On a loaded machine the clock says little: the ratio is taken in
        // processor seconds too.
        benchtiming::ReportRatio("ratio run/floor", first.wall, floor.wall, 1.5);
        benchtiming::ReportFloor("run in processor seconds", first, floor, 1.5);
        benchtiming::Report("again, no code changing", again, "s", 1.0, "limit 1 s");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_auto_assign: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
