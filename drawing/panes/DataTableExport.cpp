// The data table into an Excel workbook: 37429 as the grid shows it, 37434
// with each row's horizontal and riser quantities spelled out. What is
// written is copied from the grid on this thread; the worker only writes
// the copy, so the rows stay the window's.
#include "drawing/panes/OutputWnd.h"

#include "settings/store/ProgramState.h"
#include "ui/DialogJindu.h"
#include "drawing/ExportWorkers.h"
#include "drawing/VeltranoView.h"
#include "export/TableExport.h"
#include "Ordaline/Records.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"

#include <filesystem>
#include <string>

void COutputWnd::BindExportCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnExportTable(); }, cmd::ID_TABLE_EXPORT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnExportRisers(); }, cmd::ID_TABLE_EXPORT_RISERS);
    MarkBuilt(cmd::ID_TABLE_EXPORT);
    MarkBuilt(cmd::ID_TABLE_EXPORT_RISERS);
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
        ChooseExportWorkbook(this, view->m_pProject, view->m_pDrawing ? view->m_pDrawing->strName : std::string());
    if (target.empty())
        return;
    m_strExportPath = platform::PathToWx(target);
    const ExportSheet sheet = risers ? RiserTableSheet(m_grid, *view, Program().AppSettings.m_setRow.iXiaoji > 0)
                                     : DataTableGridSheet(m_grid);
    RunWorkbookExport(this, target, [&](JinduState& progress) {
        WriteExportSheet(progress, sheet, target);
        return true;
    }, static_cast<int>(sheet.rows.size()) + 1);
}
