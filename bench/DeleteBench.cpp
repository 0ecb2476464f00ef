// Deleting 10,000 selected elements of 2,000 rows from a drawing window on a
// large project: 50,000 rows (every third with two related rows) and
// 300,000 elements, six per row, in 20 drawings, all written through the
// store. The first drawing holds the 2,000 target rows among its 2,500; of
// them 800 lose all six elements (the row goes), 400 lose five and 800 lose
// four (the row and its related rows are stored again).
//
//   bench_delete [runs]   (default 3; medians. Run under Xvfb: the last part
//                          opens the main window and a drawing window)
//
//   store part   the store calls the delete makes, on a copy of the project:
//                ManageFile::Access_DelCL per element, Access_UpdataRow of
//                each changed row and its related rows, Access_DelRow of
//                each emptied row, in one transaction
//   floor        the same deletes and updates with statements prepared once,
//                in one transaction, on another copy
//   delete       CVeltranoView::OnDrawingEvent(3, 0) with the elements
//                selected in the drawing window's control: store, grid and
//                undo step (aim under 1 s)
//
// Every part's result is checked (elements gone from the database and the
// control, rows updated or deleted), so that none of them can time a no-op.
// The project and targets: bench/DeleteScenario.h.
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/Sqlite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace deletescenario;
using benchtiming::Median;
using benchtiming::Seconds;

// The store calls of the delete, timed; the elements and rows are read first.
double StorePart(const fs::path& file)
{
    ManageFile store;
    platform::Database db = ordaline::OpenProjectDatabase(file, ordaline::ProjectCheck::Light);
    TableClass table;
    store.Access_ReadRows(db, table);
    std::map<int, std::unique_ptr<CCeliangLine>> elements;
    for (auto& e : store.Access_ReadCL(db, kDrawing))
        elements.emplace(e->iNum, std::move(e));
    const std::vector<Target> targets = PickTargets(table);
    const Counts before = Count(db);

    const auto start = std::chrono::steady_clock::now();
    {
        platform::Transaction tx(db);
        for (const Target& t : targets) {
            for (int i = 0; i < t.count; ++i) {
                const int number = t.row->listCL.front();
                t.row->listCL.erase(t.row->listCL.begin());
                store.Access_DelCL(db, *elements.at(number), kDrawing);
            }
        }
        for (const Target& t : targets) {
            if (t.row->listCL.empty()) {
                store.Access_DelRow(db, *t.row, kDrawing);
            } else {
                store.Access_UpdataRow(db, *t.row);
                for (const auto& child : t.row->listChild)
                    store.Access_UpdataRow(db, *child);
            }
        }
        tx.Commit();
    }
    const double seconds = Seconds(start);
    RequireCounts("the store part", Count(db), Expected(before, targets));
    return seconds;
}

// The same writes with statements prepared once: the floor.
double Floor(const fs::path& file)
{
    ManageFile store;
    platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
    TableClass table;
    store.Access_ReadRows(db, table);
    const std::vector<Target> targets = PickTargets(table);
    const Counts before = Count(db);

    const auto start = std::chrono::steady_clock::now();
    DeleteWithPreparedStatements(db, targets);
    const double seconds = Seconds(start);
    RequireCounts("the floor", Count(db), Expected(before, targets));
    return seconds;
}

// The delete in a drawing window of the program, once.
double WindowPart(const fs::path& project, const fs::path& work, char* argv0)
{
    return RunInDrawingWindow(project, work, argv0,
                              [](Project& opened, CVeltranoView& view, DissectCadFile& model, wxEventLoop& loop) {
                                  const WindowTargets w = SelectTargets(opened, view, model);
                                  const Counts before = Count(opened.Db());
                                  RunPending(loop);

                                  const auto start = std::chrono::steady_clock::now();
                                  view.OnDrawingEvent(3, 0);
                                  const double seconds = Seconds(start);
                                  RunPending(loop);

                                  RequireCounts("the delete", Count(opened.Db()), Expected(before, w.targets));
                                  RequireDeletedInWindow("the delete", opened, view, model, w);
                                  if (view.m_wndCad->HasSelection())
                                      throw std::runtime_error("the selection was not emptied");
                                  return seconds;
                              });
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_delete");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureFixture(platform::ProgramFolder());
        std::vector<double> storeTimes, floorTimes;
        for (int run = 0; run < runs; ++run) {
            storeTimes.push_back(StorePart(CopyDatabase(project, work)));
            floorTimes.push_back(Floor(CopyDatabase(project, work)));
        }
        fs::remove(work / fs::path(std::string(ordaline::kProjectDatabaseName)));
        const double storeSeconds = Median(storeTimes), floor = Median(floorTimes);
        std::printf("%d elements of %d rows deleted (%d rows emptied) in a project of %d rows, %d elements\n",
                    DeletedElements(), TargetRows(), EmptiedRows(), Rows(), Rows() * kElementsPerRow);
        std::printf("%-36s %9.3f s\n", "floor (prepared once)", floor);
        benchtiming::ReportFloor("store part", storeSeconds, floor, "s");
        try {
            const double seconds = WindowPart(project, work, argv[0]);
            benchtiming::Report("delete in the drawing window", seconds, "s", 1.0, "limit 1 s");
            benchtiming::ReportRatio("ratio delete/floor", seconds, floor);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "delete in the drawing window: %s\n", e.what());
            status = 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_delete: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
