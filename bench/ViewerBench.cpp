// 工程量查看 (37314) in the drawing window of a generated project of 100,000
// rows (every third with two related rows), five elements per row, in 20
// drawings: 15,000 selected elements of the first drawing, linked to 3,000
// of its rows, read into the viewer and shown in its summary grid.
//
//   bench_viewer [runs]   (default 3; medians. Run under Xvfb: it opens the
//                          main window and a drawing window)
//
//   floor   UpdateRowExpression and EvaluateExpression of the same copies
//           (the formulas from the selected elements and their values), bare
//   viewer  command 37314 as the menu gives it: the copies, their formulas,
//           the viewer shown and its summary grid filled (limit 0.5 s, aim
//           under 1.5 × the floor)
//
// The viewer's result is checked (3,000 copies with their related copies,
// each formula over its five selected elements, one summary line per group),
// so that it cannot time a no-op.
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "calc/Formula.h"
#include "calc/RowFormula.h"
#include "drawing/DialogShowSelectRows.h"
#include "ui/CommandIds.h"

#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using benchtiming::Median;
using benchtiming::Seconds;
using deletescenario::RunPending;

int ViewerRows()
{
    return benchtiming::SizeFor(100000, 500);
}
constexpr int kViewerElementsPerRow = 5;
int ViewerSelectedRows()
{
    return benchtiming::SizeFor(3000, 20);
}

// The first drawing's first rows in order take a length rule (their
// related rows a count) and their elements are selected; returns the rows.
std::vector<RowData*> SelectViewerRows(Project& project, CVeltranoView& view, DissectCadFile& model)
{
    std::vector<RowData*> rows;
    for (const auto& row : project.pTable->listRow)
        if (row->strDrawName == deletescenario::kDrawing)
            rows.push_back(row.get());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RowData* a, const RowData* b) { return a->iShunxu < b->iShunxu; });
    if (rows.size() < static_cast<size_t>(ViewerSelectedRows()))
        throw std::runtime_error("the generated drawing holds too few rows");
    rows.resize(ViewerSelectedRows());
    std::vector<CCeliangLine*> selection;
    for (RowData* row : rows) {
        row->strXGongshi = "长度";
        for (const auto& child : row->listChild)
            child->strXGongshi = "个数";
        for (int number : row->listCL) {
            auto found = model.m_mapCeliang.find(number);
            if (found == model.m_mapCeliang.end())
                throw std::runtime_error("element " + std::to_string(number) + " is not in the control");
            selection.push_back(found->second);
        }
    }
    if (selection.size() != static_cast<size_t>(ViewerSelectedRows() * kViewerElementsPerRow))
        throw std::runtime_error("the selection does not hold the target elements");
    view.m_wndCad->SelectElements(selection, COrdaline::SelectHow::Replace);
    return rows;
}

// Throws unless the viewer holds a copy of every selected row, each
// formula built over its five elements, and shows its summary.
void RequireViewerResult(const CDialogShowSelectRows& viewer, const std::vector<RowData*>& rows)
{
    if (!viewer.IsShown() || viewer.m_mapRows.size() != rows.size())
        throw std::runtime_error("the viewer does not hold one copy per selected row");
    size_t copies = 0;
    std::set<std::string> groups;
    for (const RowData* row : rows) {
        copies += 1 + row->listChild.size();
        groups.insert(row->strMingcheng + " " + row->strDinge + row->strGuige);
        for (const auto& child : row->listChild)
            groups.insert(child->strMingcheng + " " + child->strDinge + child->strGuige);
    }
    if (viewer.m_listRows.size() != copies)
        throw std::runtime_error("the viewer lost related copies");
    for (const RowData* copy : viewer.m_listRows)
        if (copy->strGong.empty() || std::count(copy->strGong.begin(), copy->strGong.end(), '+') != 4)
            throw std::runtime_error("copy " + std::to_string(copy->iCount) + " has formula " + copy->strGong);
    if (viewer.m_wndGrid.GetRowCount() != static_cast<int>(groups.size()) + 1)
        throw std::runtime_error("the summary does not show one line per group");
}

// The bare work on the same copies: each formula from its elements and its value.
double ViewerFloor(const CDialogShowSelectRows& viewer, const Project& project, const DissectCadFile& model)
{
    const auto start = std::chrono::steady_clock::now();
    for (RowData* copy : viewer.m_listRows) {
        UpdateRowExpression(*copy, project, model.m_mapCeliang);
        std::string value;
        EvaluateExpression(&project.m_mapVariables, copy->strGong, 1.0, value, 2);
    }
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_viewer");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = deletescenario::EnsureGeneratedProject(platform::ProgramFolder(), "viewer", ViewerRows(),
                                                                          kViewerElementsPerRow);
        std::vector<double> viewerTimes, floorTimes;
        deletescenario::RunInDrawingWindow(
            project, work, argv[0], [&](Project& opened, CVeltranoView& view, DissectCadFile& model, wxEventLoop& loop) {
                const std::vector<RowData*> rows = SelectViewerRows(opened, view, model);
                CChildFrame* frame = view.GetChildFrame();
                RunPending(loop);
                for (int run = 0; run < runs; ++run) {
                    const auto start = std::chrono::steady_clock::now();
                    wxCommandEvent command(wxEVT_MENU, cmd::ID_SHOW_ELEMENT_QUANTITIES);
                    frame->GetEventHandler()->ProcessEvent(command);
                    viewerTimes.push_back(Seconds(start));
                    auto* viewer = dynamic_cast<CDialogShowSelectRows*>(
                        wxWindow::FindWindowById(CDialogShowSelectRows::IDD, frame));
                    if (!viewer)
                        throw std::runtime_error("the viewer did not open");
                    RequireViewerResult(*viewer, rows);
                    floorTimes.push_back(ViewerFloor(*viewer, opened, model));
                    RunPending(loop);
                }
                return 0.0;
            });
        const double seconds = Median(viewerTimes), floor = Median(floorTimes);
        std::printf("%d selected elements of %d rows in a project of %d rows\n",
                    ViewerSelectedRows() * kViewerElementsPerRow, ViewerSelectedRows(), ViewerRows());
        std::printf("%-36s %9.3f s\n", "floor (formulas and values, bare)", floor);
        benchtiming::Report("37314 read and summary shown", seconds, "s", 0.5, "limit 0.5 s");
        benchtiming::ReportRatio("ratio viewer/floor", seconds, floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_viewer: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
