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
// The project is generated once into "bench-data/" beside the program
// folder and copied for each run.
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/manager/ManageFrame.h"
#include "app/manager/ManageGonggaoWnd.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/WindowOpeners.h"
#include "bench/BenchTiming.h"
#include "bench/ProjectGenerator.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"
#include "support/ProgramFiles.h"

#include <wx/evtloop.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchtiming::Median;
using benchtiming::Seconds;

constexpr int kRows = 50000;
constexpr int kElementsPerRow = 6;
constexpr int kTargetRows = 2000;
constexpr int kDeletedElements = 10000;
constexpr int kEmptiedRows = 800;
const std::string kProjectName = "删除工程";
const std::string kDrawing = "图纸1";

// One target row and how many of its elements (the first in link order) go.
struct Target {
    RowData* row;
    int count;
};

// Of the drawing's rows in order, four of every five are targets; of those,
// two of every five lose all their elements, one loses five, two lose four.
std::vector<Target> PickTargets(const TableClass& table)
{
    std::vector<RowData*> rows;
    for (const auto& row : table.listRow)
        if (row->strDrawName == kDrawing && !row->pParent)
            rows.push_back(row.get());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RowData* a, const RowData* b) { return a->iShunxu < b->iShunxu; });
    std::vector<Target> targets;
    for (size_t i = 0; i < rows.size() && targets.size() < static_cast<size_t>(kTargetRows); ++i) {
        if (i % 5 == 4)
            continue;
        const size_t k = targets.size() % 5;
        const int count = k < 2 ? kElementsPerRow : k == 2 ? kElementsPerRow - 1 : kElementsPerRow - 2;
        if (rows[i]->listCL.size() != static_cast<size_t>(kElementsPerRow))
            throw std::runtime_error("a generated row does not hold " + std::to_string(kElementsPerRow) + " elements");
        targets.push_back({rows[i], count});
    }
    int elements = 0, emptied = 0;
    for (const Target& t : targets) {
        elements += t.count;
        emptied += t.count == kElementsPerRow;
    }
    if (targets.size() != static_cast<size_t>(kTargetRows) || elements != kDeletedElements || emptied != kEmptiedRows)
        throw std::runtime_error("the generated drawing does not hold the target rows");
    return targets;
}

int Scalar(platform::Database& db, const std::string& sql)
{
    auto q = db.Prepare(sql);
    q.BindAll(kDrawing);
    return q.Step() ? q.GetInt(0) : 0;
}

// What the database of the drawing holds: elements, linked elements, rows
// and related rows.
struct Counts {
    int elements = 0, linked = 0, rows = 0, children = 0;
    bool operator==(const Counts&) const = default;
};

Counts Count(platform::Database& db)
{
    return {Scalar(db, "SELECT count(*) FROM celiangbiao WHERE strDrawName=?"),
            Scalar(db, "SELECT count(*) FROM celiangbiao WHERE strDrawName=? AND iRowNum<>-1"),
            Scalar(db, "SELECT count(*) FROM Row WHERE strDrawName=?"),
            Scalar(db, "SELECT count(*) FROM RowChild WHERE strDrawName=?")};
}

// The counts a correct delete leaves, from those before it.
Counts Expected(const Counts& before, const std::vector<Target>& targets)
{
    Counts after = before;
    after.elements -= kDeletedElements;
    after.linked -= kDeletedElements;
    after.rows -= kEmptiedRows;
    for (const Target& t : targets)
        if (t.count == kElementsPerRow)
            after.children -= static_cast<int>(t.row->listChild.size());
    return after;
}

void RequireCounts(const char* what, const Counts& got, const Counts& want)
{
    if (got == want)
        return;
    char text[300];
    std::snprintf(text, sizeof text,
                  "%s left %d elements (%d linked), %d rows, %d related rows; a correct delete leaves %d (%d), %d, %d",
                  what, got.elements, got.linked, got.rows, got.children, want.elements, want.linked, want.rows,
                  want.children);
    throw std::runtime_error(text);
}

// The generated project, made once: its folder holds the database and the
// first drawing's (empty) entity file.
fs::path EnsureFixture(const fs::path& programFolder)
{
    const fs::path data = programFolder.parent_path() / "bench-data" /
                          ("delete-" + std::to_string(kRows) + "x" + std::to_string(kElementsPerRow));
    const fs::path complete = data / "complete";
    if (fs::exists(complete))
        return data / "project";
    fs::remove_all(data);
    fs::create_directories(data / "project");
    const auto start = std::chrono::steady_clock::now();
    benchdata::GenerateProject(data / "project", kProjectName, kRows, kElementsPerRow);
    const DissectCadFile noEntities;
    ManageFile(programFolder.string()).WriteDrawingFile(data / "project" / "YZN1", noEntities);
    std::printf("generated %d rows with %d elements each in %.1f s\n", kRows, kElementsPerRow, Seconds(start));
    std::FILE* f = std::fopen(complete.c_str(), "w");
    if (f)
        std::fclose(f);
    return data / "project";
}

fs::path CopyDatabase(const fs::path& project, const fs::path& work)
{
    const fs::path copy = work / fs::path(std::string(ordaline::kProjectDatabaseName));
    fs::remove(copy);
    fs::copy_file(project / fs::path(std::string(ordaline::kProjectDatabaseName)), copy);
    return copy;
}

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

constexpr const char* kRowSetColumns =
    "strQingdan=?, strDinge=?, strXitong=?, strZhilu=?, strBuwei=?, strNeirong=?, strMingcheng=?, strGuige=?, "
    "strXishu=?, strDanwei=?, strGong=?, strYuliu1=?, strHoudu=?, strYuliu2=?, strXGongshi=?, strXR=?, strFenbu=?, "
    "strDian=?, strFlag=?, iShunxu=?, strBeizhu=?, strYuliu3=?, strShijian=?, iRowColor=?, iDelFlag=?, strXiugai=?, "
    "strOldJisuanshi=?, strOldBeishu=?";

void RunRowUpdate(platform::Statement& s, const RowData& r)
{
    s.BindAll(r.strQingdan, r.strDinge, r.strXitong, r.strZhilu, r.strBuwei, r.strNeirong, r.strMingcheng,
              r.strGuige, r.strXishu, r.strDanwei, r.strGong, r.strYuliu1, r.strHoudu, r.strYuliu2, r.strXGongshi,
              r.strXR, r.strFenbu, r.strDian, r.strFlag, r.iShunxu, r.strBeizhu, r.strYuliu3, r.strShijian,
              r.iRowColor, r.iDelFlag, r.strXiugai, r.strOldJisuanshi, r.strOldBeishu, r.iCount, r.strDrawName)
        .Run();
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
    db.Execute("BEGIN IMMEDIATE");
    auto deleteElement = db.Prepare("DELETE FROM celiangbiao WHERE iNum=? AND strDrawName=?");
    auto deleteOutline = db.Prepare("DELETE FROM Mianji WHERE iNum=? AND strDrawName=?");
    auto updateRow = db.Prepare(std::string("UPDATE Row SET ") + kRowSetColumns + " WHERE iCount=? AND strDrawName=?");
    auto updateChild =
        db.Prepare(std::string("UPDATE RowChild SET ") + kRowSetColumns + " WHERE iCount=? AND strDrawName=?");
    auto deleteChildren = db.Prepare("DELETE FROM RowChild WHERE iRowNum=? AND strDrawName=?");
    auto deleteRow = db.Prepare("DELETE FROM Row WHERE iCount=? AND strDrawName=?");
    auto unlink = db.Prepare("UPDATE celiangbiao SET iRowNum=-1 WHERE iRowNum=? AND strDrawName=?");
    for (const Target& t : targets) {
        for (int i = 0; i < t.count; ++i) {
            const int number = t.row->listCL.front();
            t.row->listCL.erase(t.row->listCL.begin());
            deleteElement.BindAll(number, kDrawing).Run();
            deleteOutline.BindAll(number, kDrawing).Run();
        }
    }
    for (const Target& t : targets) {
        if (t.row->listCL.empty()) {
            deleteChildren.BindAll(t.row->iCount, kDrawing).Run();
            deleteRow.BindAll(t.row->iCount, kDrawing).Run();
            unlink.BindAll(t.row->iCount, kDrawing).Run();
        } else {
            RunRowUpdate(updateRow, *t.row);
            for (const auto& child : t.row->listChild)
                RunRowUpdate(updateChild, *child);
        }
    }
    db.Execute("COMMIT");
    const double seconds = Seconds(start);
    RequireCounts("the floor", Count(db), Expected(before, targets));
    return seconds;
}

void RunPending(wxEventLoop& loop)
{
    while (loop.Pending())
        loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
}

// The delete in a drawing window of the program, once, on a fresh copy of
// the project registered in a program folder of its own.
double WindowPart(const fs::path& project, const fs::path& work, char* argv0)
{
    const fs::path folder = work / "program";
    const fs::path projectCopy = work / "project";
    fs::create_directories(projectCopy);
    CopyDatabase(project, projectCopy);
    fs::copy_file(project / "YZN1", projectCopy / "YZN1");
    fs::create_directories(folder);
    testsupport::CopyRunTimeFiles(platform::ProgramFolder(), folder);
    {
        const fs::path settings = folder / fs::path(u8"配置") / "Set.vt";
        fs::create_directories(settings.parent_path());
        fs::copy_file(folder / "Set.vt", settings);
        platform::Database db = platform::Database::Open(settings, platform::OpenMode::ReadWrite);
        db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES ('0', '', ?)")
            .BindAll(projectCopy.string())
            .Run();
    }

    platform::ScopedProgramFolder programFolder(folder);
    auto* app = new CVeltranoApp;
    app->SetInstanceLockFolder(wxString::FromUTF8(folder.string()));
    wxApp::SetInstance(app);
    int wxArgc = 1;
    char* wxArgv[] = {argv0, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv))
        throw std::runtime_error("the framework could not start: is DISPLAY set (run under xvfb-run)?");
    CManageGonggaoWnd::SetPageBase(wxString());
    double seconds = 0;
    std::string failure;
    if (!app->CallOnInit()) {
        failure = "start-up failed";
    } else {
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        RunPending(loop);
        try {
            CMainFrame* mainFrame = app->GetMainFrame();
            auto* manager = dynamic_cast<CManageFrame*>(OpenManagerWindow(mainFrame));
            CManageTreeWnd* pane = manager ? manager->GetTreePane() : nullptr;
            if (!pane)
                throw std::runtime_error("no project manager window");
            const auto waitStart = std::chrono::steady_clock::now();
            while (!pane->IsTreeBuilt() && Seconds(waitStart) < 60) {
                RunPending(loop);
                wxMilliSleep(1);
            }
            Project* opened = nullptr;
            for (const auto& p : app->m_listProject)
                if (p->strName == kProjectName)
                    opened = p.get();
            if (!opened || !pane->EnsureProjectOpen(*opened))
                throw std::runtime_error("the project could not be opened");
            Drawing* drawing = opened->FindDrawing(kDrawing);
            auto* frame = dynamic_cast<CChildFrame*>(OpenDrawingWindow(mainFrame, drawing, pane->GetTree()));
            RunPending(loop);
            auto* view = frame ? dynamic_cast<CVeltranoView*>(frame->GetView()) : nullptr;
            DissectCadFile* model = view ? view->m_wndCad->Dissect() : nullptr;
            if (!model)
                throw std::runtime_error("the drawing window did not open");

            const std::vector<Target> targets = PickTargets(*opened->pTable);
            std::vector<int> deletedRows, keptRows;
            std::vector<CCeliangLine*> selection;
            std::vector<int> numbers;
            for (const Target& t : targets) {
                (t.count == kElementsPerRow ? deletedRows : keptRows).push_back(t.row->iCount);
                for (int i = 0; i < t.count; ++i) {
                    const int number = t.row->listCL[static_cast<size_t>(i)];
                    auto it = model->m_mapCeliang.find(number);
                    if (it == model->m_mapCeliang.end())
                        throw std::runtime_error("element " + std::to_string(number) + " is not in the control");
                    selection.push_back(it->second);
                    numbers.push_back(number);
                }
            }
            view->m_wndCad->SelectElements(selection, COrdaline::SelectHow::Replace);
            const Counts before = Count(opened->Db());
            RunPending(loop);

            const auto start = std::chrono::steady_clock::now();
            view->OnDrawingEvent(3, 0);
            seconds = Seconds(start);
            RunPending(loop);

            RequireCounts("the delete", Count(opened->Db()), Expected(before, targets));
            for (int number : numbers)
                if (model->m_mapCeliang.count(number))
                    throw std::runtime_error("element " + std::to_string(number) + " is still in the control's map");
            if (!view->m_wndCad->m_listSelected.empty())
                throw std::runtime_error("the selection was not emptied");
            for (int id : deletedRows)
                if (opened->pTable->FindRow(id))
                    throw std::runtime_error("emptied row " + std::to_string(id) + " is still in the table");
            for (size_t i = 0; i < keptRows.size(); ++i) {
                const RowData* row = opened->pTable->FindRow(keptRows[i]);
                if (!row || row->listCL.empty() || row->listCL.size() >= static_cast<size_t>(kElementsPerRow))
                    throw std::runtime_error("row " + std::to_string(keptRows[i]) + " was not updated");
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        app->GetMainFrame()->Destroy();
        RunPending(loop);
        app->OnExit();
    }
    wxEntryCleanup();
    if (!failure.empty())
        throw std::runtime_error(failure);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string pattern = (fs::temp_directory_path() / "bench_delete-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path work = pattern;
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
                    kDeletedElements, kTargetRows, kEmptiedRows, kRows, kRows * kElementsPerRow);
        std::printf("%-36s %9.3f s\n", "floor (prepared once)", floor);
        std::printf("%-36s %9.3f s   (ratio to the floor %.2f, aim under 2)%s\n", "store part", storeSeconds,
                    storeSeconds / floor, storeSeconds / floor > 2 ? "   OVER" : "");
        try {
            const double seconds = WindowPart(project, work, argv[0]);
            benchtiming::Report("delete in the drawing window", seconds, "s", 1.0, "limit 1 s");
            std::printf("%-36s %9.1f ×   (aim under 2)%s\n", "ratio delete/floor", seconds / floor,
                        seconds / floor > 2 ? "   OVER" : "");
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
