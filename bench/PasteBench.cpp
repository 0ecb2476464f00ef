// Pasting 10,000 copied elements with their 2,000 rows (302) into the drawing
// window of the large project of bench/DeleteScenario.h (50,000 rows,
// 300,000 elements).
//
//   bench_paste [runs]   (default 3 pastes of one copy, each right after a
//                         floor run, medians. Run under Xvfb: the window part
//                         opens the main window and a drawing window)
//
//   floor   the paste's inserts with statements prepared once, in one
//           transaction, on a fresh copy of the project: 10,000 elements,
//           2,000 rows with their related rows and the two counters
//   paste   the target elements copied (301) in the drawing window once and
//           pasted (302, 数据设置 answered "不进行重新设置" at once), with
//           store, table, control and grid, and 数据设置 shown, included
//           (aim under 1 s and under 1.5 × the floor). The program makes
//           数据设置 while it waits after a copy or a paste, as it does for
//           a user. Of the paste, the time until 数据设置 is answered (shown
//           and its modal loop run: the program waits for the user there)
//           is printed apart, and the paste's work after the answer is set
//           beside the floor (aim under 1.5 ×).
//
// Both results are checked (elements and rows in the database, and for the
// paste in the control, the table and the grid), so neither can time a no-op.
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "drawing/DialogZhantieSet.h"
#include "drawing/panes/OutputWnd.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/Sqlite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace deletescenario;
using benchtiming::Median;
using benchtiming::Seconds;

// What the database holds after the target rows and elements were pasted once.
Counts PasteBenchExpected(const Counts& before, const std::vector<Target>& targets)
{
    Counts after = before;
    for (const Target& t : targets) {
        after.elements += t.count;
        after.linked += t.count;
        after.rows += 1;
        after.children += static_cast<int>(t.row->listChild.size());
    }
    return after;
}

double MeasureFloor(const fs::path& file)
{
    ManageFile store;
    platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
    TableClass table;
    store.Access_ReadRows(db, table);
    std::map<int, std::unique_ptr<CCeliangLine>> elements;
    int number = 0;
    for (auto& e : store.Access_ReadCL(db, kDrawing)) {
        number = std::max(number, e->iNum);
        elements.emplace(e->iNum, std::move(e));
    }
    // New ids after every id given, as the program's loading raises the counter.
    int id = store.Access_ReadRowCount(db);
    for (const auto& row : table.listRow) {
        id = std::max(id, row->iCount);
        for (const auto& child : row->listChild)
            id = std::max(id, child->iCount);
    }
    int order = store.Access_ReadMaxShunxu(db);
    const std::vector<Target> targets = PickTargets(table);
    const Counts before = Count(db);

    const auto start = std::chrono::steady_clock::now();
    db.Execute("BEGIN IMMEDIATE");
    auto insertElement =
        db.Prepare(std::string("INSERT INTO celiangbiao(") + kInsertClColumns + ") VALUES(" + kInsertClParams + ")");
    auto insertRow =
        db.Prepare(std::string("INSERT INTO Row(") + kInsertRowColumns + ") VALUES(" + kInsertRowParams + ")");
    auto insertChild = db.Prepare(std::string("INSERT INTO RowChild(iRowNum, ") + kInsertRowColumns +
                                  ") VALUES(?, " + kInsertRowParams + ")");
    for (const Target& t : targets) {
        RowData& row = *t.row;
        row.iCount = ++id;
        row.iShunxu = ++order;
        for (int k = 0; k < t.count; ++k) {
            CCeliangLine& e = *elements.at(row.listCL[static_cast<size_t>(k)]);
            e.iNum = ++number;
            e.iRowNum = row.iCount;
            InsertElementRecord(insertElement, e);
        }
        InsertRowRecord(insertRow, row);
        for (const auto& child : row.listChild) {
            child->iCount = ++id;
            InsertRowRecord(insertChild, *child, row.iCount);
        }
    }
    db.Prepare("UPDATE Drawing SET iCLJNum=? WHERE strName=?").BindAll(number + 1, kDrawing).Run();
    db.Prepare("UPDATE Project SET iRowCount=?").BindAll(id).Run();
    db.Execute("COMMIT");
    const double seconds = Seconds(start);
    RequireCounts("the floor", Count(db), PasteBenchExpected(before, targets));
    return seconds;
}

struct PasteTimes {
    double floor = 0;      // the floor measured right before the paste
    double paste = 0;      // the whole event
    double answered = 0;   // from its start until 数据设置 was answered
};

// One copy, then `pastes` pastes of it, each checked and each right after a
// run of the floor on a fresh copy of the project: the machine's pace drifts
// over a process's minute, and a figure is set beside a floor of its moment.
std::vector<PasteTimes> WindowPart(const fs::path& project, const fs::path& work, char* argv0, int pastes)
{
    std::vector<PasteTimes> times;
    RunInDrawingWindow(project, work, argv0,
                       [&times, pastes, &project, &work](Project& opened, CVeltranoView& view,
                                                         DissectCadFile& model, wxEventLoop& loop) {
        const WindowTargets w = SelectTargets(opened, view, model);
        view.OnDrawingEvent(301, 0);
        RunPending(loop);
        CVuRaVO& grid = view.GetChildFrame()->m_wndOutput->Grid();
        long childLines = 0;
        for (const Target& t : w.targets)
            childLines += static_cast<long>(t.row->listChild.size());
        for (int paste = 0; paste < pastes; ++paste) {
            PasteTimes t;
            t.floor = MeasureFloor(CopyDatabase(project, work));
            // What the floor's reading of the project freed goes back to the
            // system: the paste would otherwise find its memory touched.
            ::malloc_trim(0);
            RunPending(loop);
            const Counts before = Count(opened.Db());
            const std::size_t rows = opened.pTable->listRow.size();
            const std::size_t elements = model.m_mapCeliang.size();
            const long lines = grid.RowGetCount();
            // 数据设置 is answered as soon as it shows.
            std::chrono::steady_clock::time_point answer{};
            wxTheApp->CallAfter([&answer] {
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* dialog = dynamic_cast<CDialogZhantieSet*>(window); dialog && dialog->IsModal()) {
                        answer = std::chrono::steady_clock::now();
                        dialog->EndModal(wxID_CANCEL);
                    }
            });
            const auto start = std::chrono::steady_clock::now();
            view.OnDrawingEvent(302, 0);
            t.paste = Seconds(start);
            if (answer == std::chrono::steady_clock::time_point{})
                throw std::runtime_error("数据设置 was not shown");
            t.answered = std::chrono::duration<double>(answer - start).count();
            times.push_back(t);
            RunPending(loop);
            RequireCounts("the paste", Count(opened.Db()), PasteBenchExpected(before, w.targets));
            if (opened.pTable->listRow.size() != rows + w.targets.size() ||
                model.m_mapCeliang.size() != elements + w.numbers.size() ||
                view.m_wndCad->SelectionCount() != w.numbers.size())
                throw std::runtime_error("the paste did not reach the table and the control");
            if (grid.RowGetCount() != lines + static_cast<long>(w.targets.size()) + childLines)
                throw std::runtime_error("the paste did not reach the grid");
        }
        return times.back().paste;
    });
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_paste");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureFixture(platform::ProgramFolder());
        std::printf("paste of %d elements with %d rows into a drawing of a project of %d rows, %d elements\n",
                    DeletedElements(), TargetRows(), Rows(), Rows() * kElementsPerRow);
        try {
            // The framework starts once per process: one window run, one
            // copy pasted `runs` times, each beside a floor run.
            const std::vector<PasteTimes> times = WindowPart(project, work, argv[0], runs);
            fs::remove(work / fs::path(std::string(ordaline::kProjectDatabaseName)));
            std::vector<double> floors, pastes, answered, afterAnswer;
            for (const PasteTimes& t : times) {
                floors.push_back(t.floor);
                pastes.push_back(t.paste);
                answered.push_back(t.answered);
                afterAnswer.push_back(t.paste - t.answered);
            }
            const double floor = Median(floors);
            std::printf("%-36s %9.3f s\n", "floor (prepared once)", floor);
            const double paste = Median(pastes);
            benchtiming::Report("paste in the drawing window", paste, "s", 1.0, "limit 1 s");
            benchtiming::ReportRatio("ratio paste/floor", paste, floor, 1.5);
            std::printf("%-36s %9.3f s\n", "of it until its dialog answered", Median(answered));
            const double after = Median(afterAnswer);
            std::printf("%-36s %9.3f s\n", "paste after the answer", after);
            benchtiming::ReportRatio("ratio paste after answer/floor", after, floor, 1.5);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "paste in the drawing window: %s\n", e.what());
            status = 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_paste: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
