// 修改 of the batch-modify dialog (COutputWnd::ApplyBatchModify) in a drawing
// of 50,000 rows: 25,000 main rows with one related row each, of which
// 10,000 main rows and their related rows (20,000 rows) meet the condition
// on 楼层; 楼层 and 倍数 change.
//
//   bench_batch_modify [runs]   (default 5; medians, each modify timed right
//                                after its floor. Run under Xvfb: the
//                                change fills the grid of a drawing window)
//
//   floor   the same 20,000 row updates with statements prepared once, in
//           one transaction, plus the subtotals and totals of the lines
//           the table shows afterwards evaluated and their texts written
//           into a grid's storage (bench/SummaryFloor.h): the modify must
//           show the matching rows as changed
//   modify  ApplyBatchModify: rows, store, grid and the undo step (limit 1 s,
//           ratio to the floor aimed under 1.5)
//
// Each run is checked (the stored rows, the grid's lines, the step's
// records), so that neither can time a no-op.
#include "app/VeltranoApp.h"
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/SummaryFloor.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PLXiugaiDlg.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/UndoPayloads.h"
#include "ui/CommandIds.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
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
    return benchtiming::SizeFor(25000, 250);
}
int MatchingMains()
{
    return benchtiming::SizeFor(10000, 100);
}
int Matching()
{
    return 2 * MatchingMains();
}

std::string FloorName(int run)
{
    return "层" + std::to_string(run);
}

// The first MainRows() main rows of the project into the drawing, each
// with exactly one related row, every other row elsewhere; two of every five
// main rows (with their related rows) on floor "层0". Stored anew, untimed.
void Shape(Project& project, CVeltranoView& view)
{
    int nextId = 0;
    for (const auto& row : project.pTable->listRow) {
        nextId = std::max(nextId, row->iCount);
        for (const auto& child : row->listChild)
            nextId = std::max(nextId, child->iCount);
    }
    int mains = 0;
    for (const auto& row : project.pTable->listRow) {
        if (mains == MainRows()) {
            row->strDrawName = "其他";
            for (const auto& child : row->listChild)
                child->strDrawName = "其他";
            continue;
        }
        row->strDrawName = kDrawing;
        while (row->listChild.size() > 1)
            row->listChild.pop_back();
        if (row->listChild.empty()) {
            auto child = std::make_unique<RowData>();
            child->iCount = ++nextId;
            child->strMingcheng = "相关项";
            row->AddChild(std::move(child));
        }
        const bool matching = mains % 5 < 2;
        for (RowData* r : {row.get(), row->listChild.front().get()}) {
            r->strDrawName = kDrawing;
            r->strFenbu = matching ? FloorName(0) : "其他层";
            r->strXishu = "1";
        }
        ++mains;
    }
    if (mains != MainRows())
        throw std::runtime_error("the project has too few rows");
    platform::Database& db = project.Db();
    platform::Transaction tx(db);
    db.Execute("DELETE FROM RowChild");
    db.Execute("DELETE FROM Row");
    ManageFile store(view.m_strAppFolderA);
    for (const auto& row : project.pTable->listRow)
        store.Access_AddRow(db, *row);
    tx.Commit();
}

// The matching rows' new floor and multiple written with statements prepared
// once, in one transaction; afterwards, untimed, rows and store as they were.
double Floor(Project& project, ManageFile& store, int run)
{
    std::vector<RowData*> rows;
    for (const auto& main : project.pTable->listRow)
        if (main->strDrawName == kDrawing && main->strFenbu == FloorName(run)) {
            rows.push_back(main.get());
            rows.push_back(main->listChild.front().get());
        }
    if (rows.size() != static_cast<size_t>(Matching()))
        throw std::runtime_error("the floor does not find the matching rows");
    const std::string multiple = rows.front()->strXishu;
    platform::Database& db = project.Db();
    const auto start = std::chrono::steady_clock::now();
    db.Execute("BEGIN IMMEDIATE");
    auto updateRow = db.Prepare(std::string("UPDATE Row SET ") + kRowSetColumns + " WHERE iCount=? AND strDrawName=?");
    auto updateChild =
        db.Prepare(std::string("UPDATE RowChild SET ") + kRowSetColumns + " WHERE iCount=? AND strDrawName=?");
    for (RowData* r : rows) {
        r->strFenbu = FloorName(run + 1);
        r->strXishu = std::to_string(run + 2);
        RunRowUpdate(r->pParent ? updateChild : updateRow, *r);
    }
    db.Execute("COMMIT");
    const double seconds = Seconds(start);
    platform::Transaction tx(db);
    for (RowData* r : rows) {
        r->strFenbu = FloorName(run);
        r->strXishu = multiple;
        store.Access_UpdataRow(db, *r);
    }
    tx.Commit();
    return seconds;
}

// The subtotal and total of every matching row (main rows of `floorName`
// and their related rows) evaluated as the table shows them; answers the
// seconds, and the sum of the totals in `sum`.
double Evaluations(const Project& project, const IncrementVariables& variables, const std::string& floorName,
                   double& sum)
{
    const auto start = std::chrono::steady_clock::now();
    sum = 0;
    const CValueMap* values = &project.m_mapVariables;
    for (const auto& main : project.pTable->listRow) {
        if (main->strDrawName != kDrawing || main->strFenbu != floorName)
            continue;
        for (const RowData* r : {main.get(), main->listChild.front().get()}) {
            std::string formula = r->strGong;
            CutAtEquals(formula);
            const int decimals = calc::DecimalsForValues(r->strDian);
            // The row shows its subtotal and total: both written once, the
            // total counted arithmetically from the value.
            double value = 0;
            std::string subtotal, total;
            EvaluateValue(values, FormulaWithIncrements(variables, formula, r->strDinge, r->strQingdan), 1.0, value);
            WriteEvaluatedValue(value, decimals, subtotal);
            const double counted =
                calc::RowTotal(value, calc::RowMultiple(values, r->strXishu).value_or(0.0), decimals);
            WriteEvaluatedValue(counted, decimals, total);
            sum += counted;
        }
    }
    return Seconds(start);
}

void BatchSet(CPLXiugaiDlg& dialog, int check, int edit, const std::string& text)
{
    dynamic_cast<wxCheckBox*>(dialog.FindWindow(check))->SetValue(true);
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(edit))->ChangeValue(wxString::FromUTF8(text));
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(5, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_batch_modify");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureFixture(platform::ProgramFolder());
        double floor = 0;
        double cellsFloor = 0;
        double seconds = 0;
        RunInDrawingWindow(project, work, argv[0], [&](Project& opened, CVeltranoView& view, DissectCadFile&,
                                                       wxEventLoop& loop) {
            CChildFrame* frame = view.GetChildFrame();
            COutputWnd& table = *frame->m_wndOutput;
            Shape(opened, view);
            SetRow& widths = wxGetApp().AppSettings.m_setRow;
            for (int SetRow::*field : {&SetRow::iFenbu, &SetRow::iBuwei, &SetRow::iMingcheng, &SetRow::iGuige,
                                       &SetRow::iDanwei, &SetRow::iGuize, &SetRow::iGong, &SetRow::iXiaoji,
                                       &SetRow::iBeishu})
                widths.*field = 60;
            table.SetupColumns();
            RunPending(loop);

            std::vector<double> floorTimes;
            ManageFile store(view.m_strAppFolderA);

            table.Grid().GridSelectRow(1);
            wxCommandEvent command(wxEVT_MENU, cmd::ID_TABLE_BATCH_MODIFY);
            table.GetEventHandler()->ProcessEvent(command);
            if (!table.m_pBatchModifyDlg || !table.m_pBatchModifyDlg->IsShown())
                throw std::runtime_error("the batch-modify dialog did not open");
            CPLXiugaiDlg& dialog = *table.m_pBatchModifyDlg;
            std::vector<double> times;
            for (int run = 0; run < runs; ++run) {
                // Each modify right after its floor, so that both meet the
                // machine's load of the moment.
                floorTimes.push_back(Floor(opened, store, run));
                dialog.ClearFields();
                BatchSet(dialog, CPLXiugaiDlg::IDC_IF_FENBU, CPLXiugaiDlg::IDC_IF_FENBU_TEXT, FloorName(run));
                BatchSet(dialog, CPLXiugaiDlg::IDC_SET_FENBU, CPLXiugaiDlg::IDC_SET_FENBU_TEXT,
                         FloorName(run + 1));
                BatchSet(dialog, CPLXiugaiDlg::IDC_SET_XISHU, CPLXiugaiDlg::IDC_SET_XISHU_TEXT,
                         std::to_string(run + 2));
                const size_t steps = view.m_pChexiao->UndoList(0).size();
                const auto start = std::chrono::steady_clock::now();
                table.ApplyBatchModify();
                times.push_back(Seconds(start));
                RunPending(loop);
                if (table.Grid().RowGetCount() != Matching() + 1)
                    throw std::runtime_error("the grid does not show the matching rows");
                if (view.m_pChexiao->UndoList(0).size() != steps + 1 ||
                    view.m_pChexiao->UndoList(0).back()->Payload<UndoModifyPayload>()->rowRecords.size() != 2u * Matching())
                    throw std::runtime_error("the change is not one step of every changed field");
                auto stored = opened.Db().Prepare(
                    "SELECT (SELECT COUNT(*) FROM Row WHERE strFenbu=?1 AND strXishu=?2) + "
                    "(SELECT COUNT(*) FROM RowChild WHERE strFenbu=?1 AND strXishu=?2)");
                stored.BindAll(FloorName(run + 1), std::to_string(run + 2));
                if (!stored.Step() || stored.GetInt(0) != Matching())
                    throw std::runtime_error("the store does not hold the changed rows");
            }
            seconds = Median(times);
            floor = Median(floorTimes);
            // The shown lines' subtotals and totals evaluated and their
            // texts stored, the least a table showing them must do besides
            // the updates.
            const std::vector<std::vector<std::string>> cells = summaryfloor::CellsOf(table.Grid());
            std::vector<double> cellTimes;
            const IncrementVariables& variables = frame->m_wndAddPage->m_mapIncrementValues;
            double sum = 0;
            for (int run = 0; run < runs; ++run)
                cellTimes.push_back(Evaluations(opened, variables, FloorName(runs), sum) +
                                    summaryfloor::StoreCells(cells));
            cellsFloor = Median(cellTimes);
            if (!(sum > 0))
                throw std::runtime_error("the floor evaluates no matching row");
            return seconds;
        });
        std::printf("批量修改 of 楼层 and 倍数 over %d of %d rows (%d main rows, one related row each)\n",
                    Matching(), 2 * MainRows(), MainRows());
        std::printf("%-36s %9.3f s\n", "  prepared row updates", floor);
        std::printf("%-36s %9.3f s\n", "  the shown lines evaluated, stored", cellsFloor);
        std::printf("%-36s %9.3f s\n", "floor (updates and cells)", floor + cellsFloor);
        benchtiming::Report("batch modify in the drawing window", seconds, "s", 1.0, "limit 1 s");
        benchtiming::ReportRatio("ratio modify/floor", seconds, floor + cellsFloor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_batch_modify: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
