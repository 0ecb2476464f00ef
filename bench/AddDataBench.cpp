// 添加工程量 (33023) from the data-add page of a drawing window on a large
// project (50,000 rows, every third with two related rows, and 300,000
// elements in 20 drawings; bench/DeleteScenario.h): 1,000 measured
// elements and two ticked related items become one row with two related
// rows.
//
//   bench_adddata [runs]   (default 3; the floor's median. Run under Xvfb:
//                           the add opens the main window and a drawing window)
//
//   floor   the same 3 rows and 1,000 element records inserted with
//           statements prepared once, in one transaction, on a copy
//   add     the command in the drawing window: checks, store, data table,
//           undo step (aim under 0.3 s, ratio to the floor under 1.5)
//
// Both results are checked (records in the database, the row in the table
// with its elements), so that neither can time a no-op.
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/records/Xgx.h"
#include "drawing/Chexiao.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/Sqlite.h"
#include "ui/CommandIds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace deletescenario;
using benchtiming::Median;
using benchtiming::Seconds;

int Measured()
{
    return benchtiming::SizeFor(1000, 50);
}

// What a correct add leaves, from the counts before it.
Counts AddedCounts(Counts before)
{
    before.elements += Measured();
    before.linked += Measured();
    before.rows += 1;
    before.children += 2;
    return before;
}

// A measured area of the first drawing, not yet linked.
void Measure(CCeliangLine& e)
{
    e.strS = "1.5";
    e.strX = "1";
    e.strDrawName = kDrawing;
    e.dbBx = e.iNum;
    e.dbEx = e.iNum + 1.0;
}

// The inserts with statements prepared once: the floor.
double Floor(const fs::path& file)
{
    ManageFile store;
    platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
    // The generator leaves the stored counter behind its rows' ids.
    int id = store.Access_ReadRowCount(db);
    for (const char* sql : {"SELECT max(iCount) FROM Row", "SELECT max(iCount) FROM RowChild"}) {
        auto highest = db.Prepare(sql);
        if (highest.Step())
            id = std::max(id, highest.GetInt(0));
    }
    const int order = store.Access_ReadMaxShunxu(db) + 1;
    auto count = db.Prepare("SELECT max(iNum) FROM celiangbiao WHERE strDrawName=?");
    count.BindAll(kDrawing);
    int number = count.Step() ? count.GetInt(0) : 0;
    RowData row;
    row.strMingcheng = "镀锌钢管";
    row.strXGongshi = "面积";
    row.strDrawName = kDrawing;
    std::vector<std::unique_ptr<CCeliangLine>> elements;
    for (int i = 0; i < Measured(); ++i) {
        auto e = std::make_unique<CCeliangLine>();
        e->iNum = ++number;
        Measure(*e);
        elements.push_back(std::move(e));
    }
    const Counts before = Count(db);

    const auto start = std::chrono::steady_clock::now();
    db.Execute("BEGIN IMMEDIATE");
    auto insertElement =
        db.Prepare(std::string("INSERT INTO celiangbiao(") + kInsertClColumns + ") VALUES(" + kInsertClParams + ")");
    auto insertRow =
        db.Prepare(std::string("INSERT INTO Row(") + kInsertRowColumns + ") VALUES(" + kInsertRowParams + ")");
    auto insertChild = db.Prepare(std::string("INSERT INTO RowChild(iRowNum, ") + kInsertRowColumns +
                                  ") VALUES(?, " + kInsertRowParams + ")");
    row.iCount = ++id;
    row.iShunxu = order;
    for (auto& e : elements) {
        e->iRowNum = row.iCount;
        InsertElementRecord(insertElement, *e);
    }
    InsertRowRecord(insertRow, row);
    for (const char* name : {"刷漆", "保温"}) {
        RowData child;
        child.iCount = ++id;
        child.strMingcheng = name;
        child.strDrawName = kDrawing;
        InsertRowRecord(insertChild, child, row.iCount);
    }
    db.Execute("COMMIT");
    const double seconds = Seconds(start);
    RequireCounts("the floor", Count(db), AddedCounts(before));
    return seconds;
}

// The command in a drawing window of the program, once.
double WindowPart(const fs::path& project, const fs::path& work, char* argv0)
{
    return RunInDrawingWindow(project, work, argv0, [](Project& opened, CVeltranoView& view, DissectCadFile& model,
                                                        wxEventLoop& loop) {
        // The generator leaves the stored counter behind its rows' ids.
        for (const auto& r : opened.pTable->listRow) {
            opened.pTable->iRowCount = std::max(opened.pTable->iRowCount, r->iCount);
            for (const auto& child : r->listChild)
                opened.pTable->iRowCount = std::max(opened.pTable->iRowCount, child->iCount);
        }
        CChildFrame* frame = view.GetChildFrame();
        CPropertiesWnd& page = *frame->m_wndAddPage;
        COrdaline& cad = *view.m_wndCad;
        for (int i = 0; i < Measured(); ++i) {
            CCeliangLine* e = cad.NewElement(0);
            Measure(*e);
            cad.AddToCurrentMeasurement(e);
        }
        view.RefreshAddPageFormula();
        page.SetPropertyText(page.m_propName, wxString::FromUTF8("镀锌钢管"));
        std::vector<std::shared_ptr<Xgx>> items;
        for (const auto& [name, rule] : {std::pair{"刷漆", "面积*2"}, std::pair{"保温", "面积"}}) {
            auto item = std::make_shared<Xgx>();
            item->strName = name;
            item->strGuize = rule;
            items.push_back(item);
        }
        wxGetApp().m_listXgx = items;
        page.FillRelatedItemGrid();
        for (long row = 1; row < page.RelatedGrid().RowGetCount(); ++row)
            page.RelatedGrid().CellSetChecked(row, 1, 1);
        const Counts before = Count(opened.Db());
        const std::size_t steps = view.m_pChexiao->UndoList(0).size();
        RunPending(loop);

        const auto start = std::chrono::steady_clock::now();
        wxCommandEvent click(wxEVT_MENU, cmd::ID_ADD_DATA);
        frame->GetEventHandler()->ProcessEvent(click);
        const double seconds = Seconds(start);
        RunPending(loop);

        RequireCounts("the add", Count(opened.Db()), AddedCounts(before));
        const RowData& row = *opened.pTable->listRow.back();
        if (row.strMingcheng != "镀锌钢管" || row.listCL.size() != static_cast<std::size_t>(Measured()) ||
            row.listChild.size() != 2)
            throw std::runtime_error("the added row is not the table's last with its elements and related rows");
        if (cad.HoldsCurrentElements() || model.m_mapCeliang.count(row.listCL.front()) == 0)
            throw std::runtime_error("the measured elements did not join the drawing");
        if (view.m_pChexiao->UndoList(0).size() != steps + 1)
            throw std::runtime_error("no undo step was recorded");
        return seconds;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_adddata");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureFixture(platform::ProgramFolder());
        std::vector<double> floorTimes;
        for (int run = 0; run < runs; ++run)
            floorTimes.push_back(Floor(CopyDatabase(project, work)));
        fs::remove(work / fs::path(std::string(ordaline::kProjectDatabaseName)));
        const double floor = Median(floorTimes);
        std::printf("%d measured elements and 2 related items added in a project of %d rows, %d elements\n",
                    Measured(), Rows(), Rows() * kElementsPerRow);
        std::printf("%-36s %9.3f s\n", "floor (prepared once)", floor);
        const double seconds = WindowPart(project, work, argv[0]);
        benchtiming::Report("add in the drawing window", seconds, "s", 0.3, "limit 0.3 s");
        benchtiming::ReportRatio("ratio add/floor", seconds, floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_adddata: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
