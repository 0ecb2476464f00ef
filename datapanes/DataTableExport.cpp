// The data table into an Excel workbook: 37429 as the grid shows it, 37434
// with each row's horizontal and riser quantities spelled out. What is
// written is copied from the grid on this thread; the worker only writes
// the copy, so the rows stay the window's.
#include "datapanes/OutputWnd.h"

#include "app/VeltranoApp.h"
#include "app/project/ProjectCommands.h"
#include "app/shell/DialogJindu.h"
#include "drawing/ExportWorkers.h"
#include "drawing/VeltranoView.h"
#include "export/TableExport.h"
#include "Ordaline/Records.h"
#include "platform/WxText.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

constexpr int kDataTableExportTable = 37429;
constexpr int kDataTableExportRisers = 37434;

// The name the save dialog offers: the project's and the drawing's, so
// that workbooks of several tables do not overwrite one another.
wxString DataTableExportName(const CVeltranoView& view)
{
    std::string name = view.m_pProject ? view.m_pProject->strName : std::string();
    if (view.m_pDrawing) {
        if (!name.empty())
            name += '-';
        name += view.m_pDrawing->strName;
    }
    if (name.empty())
        name = "数据表";
    std::replace(name.begin(), name.end(), '/', '_');
    return platform::ToWx(name + ".xlsx");
}

}  // namespace

void COutputWnd::BindExportCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnExportTable(); }, kDataTableExportTable);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnExportRisers(); }, kDataTableExportRisers);
    MarkBuilt(kDataTableExportTable);
    MarkBuilt(kDataTableExportRisers);
}

void COutputWnd::OnExportTable()
{
    ExportTable(false);
}

void COutputWnd::OnExportRisers()
{
    ExportTable(true);
}

void COutputWnd::ExportTable(bool risers)
{
    CVeltranoView* view = View();
    if (!view)
        return;
    const std::filesystem::path target =
        ChooseFileToSave(this, "导出到Excel文件", DataTableExportName(*view),
                         wxString::FromUTF8("Excel文件(*.xlsx)|*.xlsx|所有文件(*.*)|*.*"), ".xlsx");
    if (target.empty())
        return;
    m_strExportPath = platform::PathToWx(target);
    const ExportSheet sheet = risers ? RiserTableSheet(m_grid, *view, wxGetApp().AppSettings.m_setRow.iXiaoji > 0)
                                     : DataTableGridSheet(m_grid);
    RunWorkbookExport(this, target, [&](JinduState& progress) {
        WriteExportSheet(progress, sheet, target);
        return true;
    }, static_cast<int>(sheet.rows.size()) + 1);
}
