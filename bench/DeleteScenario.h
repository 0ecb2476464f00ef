// The delete scenario the drawing-window benchmarks share: a generated
// project of 50,000 rows (500 in a check run) (every third with two related rows) and 300,000
// elements, six per row, in 20 drawings, made once into "bench-data/" beside
// the program folder; the 2,000 target rows of the first drawing and the
// 10,000 elements they lose (800 rows lose all six and go, 400 lose five,
// 800 lose four); the counts a correct delete leaves; the delete's writes
// with statements prepared once (a floor); and a drawing window of the
// program on a fresh copy of the project.
#pragma once

#include "app/manager/WindowOpeners.h"
#include "bench/BenchTiming.h"
#include "bench/ProgramRun.h"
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

#include <wx/evtloop.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace deletescenario {

using benchtiming::Seconds;

// The project's rows: 50,000, or 500 in a check run (bench/BenchTiming.h),
// which scales the targets with them.
inline int Rows()
{
    return benchtiming::SizeFor(50000, 500);
}
inline constexpr int kElementsPerRow = 6;
// Four of every five rows of the first drawing (a twentieth of the rows).
inline int TargetRows()
{
    return Rows() / 25;
}
inline int DeletedElements()
{
    return TargetRows() * 5;
}
inline int EmptiedRows()
{
    return TargetRows() * 2 / 5;
}
inline const std::string kProjectName = "删除工程";
inline const std::string kDrawing = "图纸1";

// One target row and how many of its elements (the first in link order) go.
struct Target {
    RowData* row;
    int count;
};

// Leaves every main row of the table with exactly one related row: later
// ones dropped, a missing one made (numbered above every row, on its main
// row's drawing).
inline void KeepOneRelatedRow(TableClass& table)
{
    int nextId = 0;
    for (const auto& row : table.listRow) {
        nextId = std::max(nextId, row->iCount);
        for (const auto& child : row->listChild)
            nextId = std::max(nextId, child->iCount);
    }
    for (const auto& row : table.listRow) {
        while (row->listChild.size() > 1)
            row->listChild.pop_back();
        if (row->listChild.empty()) {
            auto child = std::make_unique<RowData>();
            child->iCount = ++nextId;
            child->strDrawName = row->strDrawName;
            row->AddChild(std::move(child));
        }
    }
}

// Of the drawing's rows in order, four of every five are targets; of those,
// two of every five lose all their elements, one loses five, two lose four.
inline std::vector<Target> PickTargets(const TableClass& table)
{
    std::vector<RowData*> rows;
    for (const auto& row : table.listRow)
        if (row->strDrawName == kDrawing && !row->pParent)
            rows.push_back(row.get());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RowData* a, const RowData* b) { return a->iShunxu < b->iShunxu; });
    std::vector<Target> targets;
    for (size_t i = 0; i < rows.size() && targets.size() < static_cast<size_t>(TargetRows()); ++i) {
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
    if (targets.size() != static_cast<size_t>(TargetRows()) || elements != DeletedElements() || emptied != EmptiedRows())
        throw std::runtime_error("the generated drawing does not hold the target rows");
    return targets;
}

inline int Scalar(platform::Database& db, const std::string& sql)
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

inline Counts Count(platform::Database& db)
{
    return {Scalar(db, "SELECT count(*) FROM celiangbiao WHERE strDrawName=?"),
            Scalar(db, "SELECT count(*) FROM celiangbiao WHERE strDrawName=? AND iRowNum<>-1"),
            Scalar(db, "SELECT count(*) FROM Row WHERE strDrawName=?"),
            Scalar(db, "SELECT count(*) FROM RowChild WHERE strDrawName=?")};
}

// The counts a correct delete leaves, from those before it.
inline Counts Expected(const Counts& before, const std::vector<Target>& targets)
{
    Counts after = before;
    after.elements -= DeletedElements();
    after.linked -= DeletedElements();
    after.rows -= EmptiedRows();
    for (const Target& t : targets)
        if (t.count == kElementsPerRow)
            after.children -= static_cast<int>(t.row->listChild.size());
    return after;
}

inline void RequireCounts(const char* what, const Counts& got, const Counts& want)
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

// A generated project of `rows` rows with `elementsPerRow` elements each,
// named kProjectName (the drawing window opener looks it up by that name),
// made once into "bench-data/<tag>-<rows>x<elementsPerRow>": its folder
// holds the database and the first drawing's (empty) entity file.
inline fs::path EnsureGeneratedProject(const fs::path& programFolder, const std::string& tag, int rows,
                                       int elementsPerRow)
{
    const fs::path data = benchtiming::DataFolder(programFolder) /
                          (tag + "-" + std::to_string(rows) + "x" + std::to_string(elementsPerRow));
    const fs::path complete = data / "complete";
    if (fs::exists(complete))
        return data / "project";
    fs::remove_all(data);
    fs::create_directories(data / "project");
    const auto start = std::chrono::steady_clock::now();
    benchdata::GenerateProject(data / "project", kProjectName, rows, elementsPerRow);
    const DissectCadFile noEntities;
    ManageFile(programFolder.string()).WriteDrawingFile(data / "project" / "YZN1", noEntities);
    std::printf("generated %d rows with %d elements each in %.1f s\n", rows, elementsPerRow, Seconds(start));
    std::FILE* f = std::fopen(complete.c_str(), "w");
    if (f)
        std::fclose(f);
    return data / "project";
}

// The delete scenario's project.
inline fs::path EnsureFixture(const fs::path& programFolder)
{
    return EnsureGeneratedProject(programFolder, "delete", Rows(), kElementsPerRow);
}

inline fs::path CopyDatabase(const fs::path& project, const fs::path& work)
{
    const fs::path copy = work / fs::path(std::string(ordaline::kProjectDatabaseName));
    fs::remove(copy);
    fs::copy_file(project / fs::path(std::string(ordaline::kProjectDatabaseName)), copy);
    return copy;
}

inline constexpr const char* kRowSetColumns =
    "strQingdan=?, strDinge=?, strXitong=?, strZhilu=?, strBuwei=?, strNeirong=?, strMingcheng=?, strGuige=?, "
    "strXishu=?, strDanwei=?, strGong=?, strYuliu1=?, strHoudu=?, strYuliu2=?, strXGongshi=?, strXR=?, strFenbu=?, "
    "strDian=?, strFlag=?, iShunxu=?, strBeizhu=?, strYuliu3=?, strShijian=?, iRowColor=?, iDelFlag=?, strXiugai=?, "
    "strOldJisuanshi=?, strOldBeishu=?, strDingeCode=?, strQingdanCode=?";

inline void RunRowUpdate(platform::Statement& s, const RowData& r)
{
    s.BindAll(r.strQingdan, r.strDinge, r.strXitong, r.strZhilu, r.strBuwei, r.strNeirong, r.strMingcheng,
              r.strGuige, r.strXishu, r.strDanwei, r.strGong, r.strYuliu1, r.strHoudu, r.strYuliu2, r.strXGongshi,
              r.strXR, r.strFenbu, r.strDian, r.strFlag, r.iShunxu, r.strBeizhu, r.strYuliu3, r.strShijian,
              r.iRowColor, r.iDelFlag, r.strXiugai, r.strOldJisuanshi, r.strOldBeishu, r.strDingeCode,
              r.strQingdanCode, r.iCount, r.strDrawName)
        .Run();
}

// The delete's writes with statements prepared once, in one transaction:
// the targets' elements (with any outline), then each emptied row with its
// related rows (unlinking what is left of it) and each other target row and
// its related rows stored again. The targets' element lists lose the
// deleted numbers.
inline void DeleteWithPreparedStatements(platform::Database& db, const std::vector<Target>& targets)
{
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
}

// The insert statements' columns and values of a row (a related row with its
// parent's id first) and of an element of the drawing, for the floors.
inline constexpr const char* kInsertRowColumns =
    "iCount, strQingdan, strDinge, strXitong, strZhilu, strBuwei, strNeirong, strMingcheng, strGuige, "
    "strXishu, strDanwei, strGong, strYuliu1, strHoudu, strDrawName, strYuliu2, strXGongshi, strXR, strFenbu, "
    "strDian, strFlag, iShunxu, strBeizhu, strYuliu3, strShijian, iRowColor, iDelFlag, strXiugai, "
    "strOldJisuanshi, strOldBeishu, strDingeCode, strQingdanCode";
inline constexpr const char* kInsertRowParams =
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
inline constexpr const char* kInsertClColumns =
    "dbAngle, dbBeginAngle, dbBx, dbBy, dbEx, dbEy, dbPosX, dbPosY, dbRadii, iDelFlag, iFlag, iLineCount, iNum, "
    "iRowNum, blue, green, red, iPointFlag, dbBBx, dbBBy, dbBEx, dbBEy, strX, strL, strW, strR, strC, strS, strV, "
    "strDrawName, strBeizhu, strY, strXiugaiFlag";
inline constexpr const char* kInsertClParams =
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";

// Binds the row columns after `first` (nothing, or the parent's id).
template <class... First>
inline void InsertRowRecord(platform::Statement& s, const RowData& r, const First&... first)
{
    s.BindAll(first..., r.iCount, r.strQingdan, r.strDinge, r.strXitong, r.strZhilu, r.strBuwei, r.strNeirong,
              r.strMingcheng, r.strGuige, r.strXishu, r.strDanwei, r.strGong, r.strYuliu1, r.strHoudu,
              r.strDrawName, r.strYuliu2, r.strXGongshi, r.strXR, r.strFenbu, r.strDian, r.strFlag, r.iShunxu,
              r.strBeizhu, r.strYuliu3, r.strShijian, r.iRowColor, r.iDelFlag, r.strXiugai, r.strOldJisuanshi,
              r.strOldBeishu, r.strDingeCode, r.strQingdanCode)
        .Run();
}

inline void InsertElementRecord(platform::Statement& s, const CCeliangLine& l)
{
    s.BindAll(l.dbAngle, l.dbBeginAngle, l.dbBx, l.dbBy, l.dbEx, l.dbEy, l.dbPosX, l.dbPosY, l.dbRadii,
              l.iDelFlag, l.iFlag, l.iLineCount, l.iNum, l.iRowNum, l.color.blue, l.color.green, l.color.red,
              l.iPointFlag, l.dbBBx, l.dbBBy, l.dbBEx, l.dbBEy, l.strX, l.strL, l.strW, l.strR, l.strC, l.strS,
              l.strV, kDrawing, l.strBeizhu, l.strY, l.strXiugaiFlag)
        .Run();
}

using programrun::RunPending;

// The target elements selected in the drawing window's control, and what a
// delete of them must do to the rows of the project's table.
struct WindowTargets {
    std::vector<Target> targets;
    std::vector<int> numbers;       // the selected elements
    std::vector<int> deletedRows;   // rows that lose every element
    std::vector<int> keptRows;      // rows that keep some
};

inline WindowTargets SelectTargets(Project& project, CVeltranoView& view, DissectCadFile& model)
{
    WindowTargets w;
    w.targets = PickTargets(*project.pTable);
    std::vector<CCeliangLine*> selection;
    for (const Target& t : w.targets) {
        (t.count == kElementsPerRow ? w.deletedRows : w.keptRows).push_back(t.row->iCount);
        for (int i = 0; i < t.count; ++i) {
            const int number = t.row->listCL[static_cast<size_t>(i)];
            auto it = model.m_mapCeliang.find(number);
            if (it == model.m_mapCeliang.end())
                throw std::runtime_error("element " + std::to_string(number) + " is not in the control");
            selection.push_back(it->second);
            w.numbers.push_back(number);
        }
    }
    view.m_wndCad->SelectElements(selection, COrdaline::SelectHow::Replace);
    return w;
}

// Throws unless the control and the table show the delete done: the
// elements gone from the control's map and selection, the emptied rows gone
// from the table and the others holding fewer elements.
inline void RequireDeletedInWindow(const char* what, Project& project, CVeltranoView& view,
                                   const DissectCadFile& model, const WindowTargets& w)
{
    for (int number : w.numbers)
        if (model.m_mapCeliang.count(number))
            throw std::runtime_error(std::string(what) + ": element " + std::to_string(number) +
                                     " is still in the control's map");
    for (const CCeliangLine* selected : view.m_wndCad->SelectedElements())
        if (std::find(w.numbers.begin(), w.numbers.end(), selected->iNum) != w.numbers.end())
            throw std::runtime_error(std::string(what) + ": a deleted element is still selected");
    for (int id : w.deletedRows)
        if (project.pTable->FindRow(id))
            throw std::runtime_error(std::string(what) + ": emptied row " + std::to_string(id) +
                                     " is still in the table");
    for (int id : w.keptRows) {
        const RowData* row = project.pTable->FindRow(id);
        if (!row || row->listCL.empty() || row->listCL.size() >= static_cast<size_t>(kElementsPerRow))
            throw std::runtime_error(std::string(what) + ": row " + std::to_string(id) + " was not updated");
    }
}

// What happens in the drawing window: the project, its view, the control's
// model and the event loop; returns the seconds it measured.
using WindowWork = std::function<double(Project&, CVeltranoView&, DissectCadFile&, wxEventLoop&)>;

// Runs `work` once in a drawing window of the program on the first drawing
// of a fresh copy of the project, registered in a program folder of its own
// under `workFolder`.
inline double RunInDrawingWindow(const fs::path& project, const fs::path& workFolder, char* argv0,
                                 const WindowWork& work)
{
    const fs::path projectCopy = workFolder / "project";
    fs::create_directories(projectCopy);
    CopyDatabase(project, projectCopy);
    fs::copy_file(project / "YZN1", projectCopy / "YZN1");
    return programrun::RunInProgram(projectCopy, kProjectName, workFolder, argv0, [&](programrun::OpenProgram& run) {
        Drawing* drawing = run.project.FindDrawing(kDrawing);
        auto* frame = dynamic_cast<CChildFrame*>(OpenDrawingWindow(&run.mainFrame, drawing, run.pane.GetTree()));
        RunPending(run.loop);
        auto* view = frame ? dynamic_cast<CVeltranoView*>(frame->GetView()) : nullptr;
        DissectCadFile* model = view ? view->m_wndCad->Dissect() : nullptr;
        if (!model)
            throw std::runtime_error("the drawing window did not open");
        return work(run.project, *view, *model, run.loop);
    });
}

}  // namespace deletescenario
