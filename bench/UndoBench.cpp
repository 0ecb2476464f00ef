// Undoing and redoing the delete of 10,000 selected elements of 2,000 rows in
// a drawing window on the large project of bench/DeleteScenario.h (50,000
// rows, 300,000 elements).
//
//   bench_undo [runs]   (default 3; medians. Run under Xvfb when the window
//                        part is built: it opens the main window and a
//                        drawing window)
//
//   undo floor   the undo's writes with statements prepared once, in one
//                transaction: the deleted elements and rows (with their
//                related rows) inserted again, the other target rows and
//                their related rows stored again
//   redo floor   the delete's writes with statements prepared once
//   undo, redo   CVeltranoView::Undo() and Redo() after the delete (code 3)
//                of the selected elements in the drawing window (each aim
//                under 1 s and under 1.5 × its floor).
//   discard      after the redo, the control discards the normal history
//                (code 522, 41, as when it enters one of its own modes):
//                the delete step goes and frees the 10,000 elements it
//                holds, in the drawing grown to 300,000 elements (limit
//                50 ms; floor: freeing copies of what the step holds: the
//                10,000 elements, its 2,000 row records and the 800 rows
//                with their related rows it took out of the table; aim
//                under 1.5 ×)
//
// Every part's result is checked (elements and rows back in the database,
// the control and the table after an undo, gone again after a redo), so that
// none of them can time a no-op.
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "drawing/Chexiao.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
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

namespace {

using namespace deletescenario;
using benchtiming::Median;
using benchtiming::Seconds;

struct Floors {
    double undo = 0;
    double redo = 0;
};

struct WindowTimes {
    double undo = 0;
    double redo = 0;
    double discard = 0;
    double discardFloor = 0;
};

// Both floors on one copy: the delete's writes (the redo floor), then the
// undo's (the undo floor), each checked.
Floors MeasureFloors(const fs::path& file)
{
    ManageFile store;
    platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
    TableClass table;
    store.Access_ReadRows(db, table);
    std::map<int, std::unique_ptr<CCeliangLine>> elements;
    for (auto& e : store.Access_ReadCL(db, kDrawing))
        elements.emplace(e->iNum, std::move(e));
    const std::vector<Target> targets = PickTargets(table);
    std::vector<std::vector<int>> linked;
    for (const Target& t : targets)
        linked.push_back(t.row->listCL);
    const Counts before = Count(db);

    Floors floors;
    auto start = std::chrono::steady_clock::now();
    DeleteWithPreparedStatements(db, targets);
    floors.redo = Seconds(start);
    RequireCounts("the redo floor", Count(db), Expected(before, targets));

    start = std::chrono::steady_clock::now();
    db.Execute("BEGIN IMMEDIATE");
    auto insertElement = db.Prepare(std::string("INSERT INTO celiangbiao(") + kInsertClColumns + ") VALUES(" +
                                    kInsertClParams + ")");
    auto insertRow = db.Prepare(std::string("INSERT INTO Row(") + kInsertRowColumns + ") VALUES(" +
                                kInsertRowParams + ")");
    auto insertChild = db.Prepare(std::string("INSERT INTO RowChild(iRowNum, ") + kInsertRowColumns +
                                  ") VALUES(?, " + kInsertRowParams + ")");
    auto updateRow = db.Prepare(std::string("UPDATE Row SET ") + kRowSetColumns + " WHERE iCount=? AND strDrawName=?");
    auto updateChild =
        db.Prepare(std::string("UPDATE RowChild SET ") + kRowSetColumns + " WHERE iCount=? AND strDrawName=?");
    for (size_t i = 0; i < targets.size(); ++i) {
        RowData& row = *targets[i].row;
        const bool emptied = row.listCL.empty();
        row.listCL = linked[i];
        for (int k = 0; k < targets[i].count; ++k)
            InsertElementRecord(insertElement, *elements.at(row.listCL[static_cast<size_t>(k)]));
        if (emptied) {
            InsertRowRecord(insertRow, row);
            for (const auto& child : row.listChild)
                InsertRowRecord(insertChild, *child, row.iCount);
        } else {
            RunRowUpdate(updateRow, row);
            for (const auto& child : row.listChild)
                RunRowUpdate(updateChild, *child);
        }
    }
    db.Execute("COMMIT");
    floors.undo = Seconds(start);
    RequireCounts("the undo floor", Count(db), before);
    return floors;
}

// Throws unless the control and the table hold every target element and row
// as before the delete.
void RequireRestoredInWindow(const char* what, Project& project, const DissectCadFile& model,
                             const WindowTargets& w)
{
    for (int number : w.numbers)
        if (!model.m_mapCeliang.count(number))
            throw std::runtime_error(std::string(what) + ": element " + std::to_string(number) +
                                     " is not back in the control's map");
    for (const auto* ids : {&w.deletedRows, &w.keptRows})
        for (int id : *ids) {
            const RowData* row = project.pTable->FindRow(id);
            if (!row || row->listCL.size() != static_cast<size_t>(kElementsPerRow))
                throw std::runtime_error(std::string(what) + ": row " + std::to_string(id) +
                                         " does not hold its elements again");
        }
}

// The floor of a discard: freeing what the step holds, made again as
// copies: its elements, its records (with their lists of elements) and the
// rows it took out of the table with their related rows.
double FreeingFloor(const CBu& step, const std::vector<CCeliangLine*>& elements)
{
    std::vector<std::unique_ptr<CCeliangLine>> copies;
    copies.reserve(elements.size());
    for (const CCeliangLine* e : elements)
        copies.push_back(std::make_unique<CCeliangLine>(*e));
    std::vector<std::unique_ptr<CHEXIAO_DEL_TUYUAN>> elementRecords;
    for (const auto& record : step.Payload<UndoDeletePayload>()->elementRecords)
        elementRecords.push_back(std::make_unique<CHEXIAO_DEL_TUYUAN>(*record));
    std::vector<std::unique_ptr<CHEXIAO_DEL_ROW>> rowRecords;
    for (const auto& record : step.Payload<UndoDeletePayload>()->rowRecords)
        rowRecords.push_back(std::make_unique<CHEXIAO_DEL_ROW>(*record));
    std::vector<std::unique_ptr<RowData>> rows;
    for (const auto& owned : step.m_ownedRows) {
        auto row = std::make_unique<RowData>();
        CopyRowFields(*row, *owned, row_fields::kAll);
        for (const auto& child : owned->listChild) {
            auto copy = std::make_unique<RowData>();
            CopyRowFields(*copy, *child, row_fields::kAll);
            row->AddChild(std::move(copy));
        }
        rows.push_back(std::move(row));
    }
    const auto start = std::chrono::steady_clock::now();
    copies.clear();
    elementRecords.clear();
    rowRecords.clear();
    rows.clear();
    return Seconds(start);
}

// Throws unless the discard freed exactly the deleted elements: gone from
// the pool, every other element of the drawing kept.
void RequireDiscarded(const DissectCadFile& model, const std::vector<CCeliangLine*>& deleted, size_t poolBefore)
{
    for (const CCeliangLine* e : deleted)
        if (model.HoldsCeliang(e))
            throw std::runtime_error("the discard: a deleted element is still in the pool");
    if (model.PoolCeliang().size() != poolBefore - deleted.size())
        throw std::runtime_error("the discard: the pool holds " + std::to_string(model.PoolCeliang().size()) +
                                 " elements, not " + std::to_string(poolBefore - deleted.size()));
    for (const auto& [number, e] : model.m_mapCeliang)
        if (!model.HoldsCeliang(e))
            throw std::runtime_error("the discard: stored element " + std::to_string(number) + " was freed");
}

// The delete in a drawing window, then its undo and redo, and the discard
// of the step, timed.
WindowTimes WindowPart(const fs::path& project, const fs::path& work, char* argv0)
{
    WindowTimes times;
    RunInDrawingWindow(project, work, argv0,
                       [&](Project& opened, CVeltranoView& view, DissectCadFile& model, wxEventLoop& loop) {
                           const WindowTargets w = SelectTargets(opened, view, model);
                           const Counts before = Count(opened.Db());
                           const Counts after = Expected(before, w.targets);
                           RunPending(loop);
                           view.OnDrawingEvent(3, 0);
                           RunPending(loop);
                           RequireCounts("the delete", Count(opened.Db()), after);
                           RequireDeletedInWindow("the delete", opened, view, model, w);

                           auto start = std::chrono::steady_clock::now();
                           view.Undo();
                           times.undo = Seconds(start);
                           RunPending(loop);
                           RequireCounts("the undo", Count(opened.Db()), before);
                           RequireRestoredInWindow("the undo", opened, model, w);

                           start = std::chrono::steady_clock::now();
                           view.Redo();
                           times.redo = Seconds(start);
                           RunPending(loop);
                           RequireCounts("the redo", Count(opened.Db()), after);
                           RequireDeletedInWindow("the redo", opened, view, model, w);

                           std::vector<CCeliangLine*> deleted;
                           const auto& step = view.m_pChexiao->UndoList(0);
                           const UndoDeletePayload* payload =
                               step.empty() || step.front()->m_iKind != undo_kind::kDelete
                                   ? nullptr
                                   : step.front()->Payload<UndoDeletePayload>();
                           if (!payload)
                               throw std::runtime_error("the redo left no delete step in effect");
                           for (const auto& record : payload->elementRecords)
                               deleted.insert(deleted.end(), record->elements.begin(), record->elements.end());
                           for (const auto& record : payload->rowRecords)
                               deleted.insert(deleted.end(), record->elements.begin(), record->elements.end());
                           std::sort(deleted.begin(), deleted.end());
                           deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
                           if (deleted.size() != w.numbers.size())
                               throw std::runtime_error("the delete step holds " + std::to_string(deleted.size()) +
                                                        " elements");
                           // The drawing grown to 300,000 elements, as if it had
                           // loaded them after the deleted ones: stored, in the map.
                           while (model.PoolCeliang().size() < static_cast<size_t>(Rows() * kElementsPerRow)) {
                               CCeliangLine* e = model.NewCeliang();
                               model.m_mapCeliang[e->iNum] = e;
                           }
                           times.discardFloor = FreeingFloor(*step.front(), deleted);
                           const size_t poolBefore = model.PoolCeliang().size();
                           start = std::chrono::steady_clock::now();
                           view.OnDrawingEvent(522, 41);
                           times.discard = Seconds(start);
                           RunPending(loop);
                           RequireDiscarded(model, deleted, poolBefore);
                           return times.undo + times.redo + times.discard;
                       });
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_undo");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureFixture(platform::ProgramFolder());
        std::vector<double> undoFloors, redoFloors;
        for (int run = 0; run < runs; ++run) {
            const Floors floors = MeasureFloors(CopyDatabase(project, work));
            undoFloors.push_back(floors.undo);
            redoFloors.push_back(floors.redo);
        }
        fs::remove(work / fs::path(std::string(ordaline::kProjectDatabaseName)));
        const Floors floor{Median(undoFloors), Median(redoFloors)};
        std::printf("undo and redo of %d elements of %d rows deleted (%d rows emptied) in a project of %d rows, "
                    "%d elements\n",
                    DeletedElements(), TargetRows(), EmptiedRows(), Rows(), Rows() * kElementsPerRow);
        std::printf("%-36s %9.3f s\n", "undo floor (prepared once)", floor.undo);
        std::printf("%-36s %9.3f s\n", "redo floor (prepared once)", floor.redo);
        try {
            const WindowTimes seconds = WindowPart(project, work, argv[0]);
            benchtiming::Report("undo in the drawing window", seconds.undo, "s", 1.0, "limit 1 s");
            benchtiming::ReportRatio("ratio undo/floor", seconds.undo, floor.undo, 1.5);
            benchtiming::Report("redo in the drawing window", seconds.redo, "s", 1.0, "limit 1 s");
            benchtiming::ReportRatio("ratio redo/floor", seconds.redo, floor.redo, 1.5);
            std::printf("%-36s %9.3f ms\n", "discard floor (freeing copies)", seconds.discardFloor * 1000);
            benchtiming::Report("discard of the delete step", seconds.discard * 1000, "ms", 50, "limit 50 ms");
            benchtiming::ReportRatio("ratio discard/floor", seconds.discard, seconds.discardFloor);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "undo and redo in the drawing window: %s\n", e.what());
            status = 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_undo: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
