// The quantity table window's two Excel commands. Everything the workers
// write is copied from the view here, on the user-interface thread.
#include "export/TableExport.h"

#include "tables/fill/TableKinds.h"
#include "ui/DialogJindu.h"
#include "export/DialogShuchuXunwen.h"
#include "calc/IncrementVariables.h"
#include "Ordaline/Records.h"
#include "platform/WxText.h"
#include "tables/fill/TableFill.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

#include <functional>
#include <string>

namespace {

enum class TableSnapshotParts { Grid, Entries, Project };

// What a workbook of the view needs, copied on the user-interface thread:
// Grid: texts, marks, widths and font size; Entries: also the rows behind
// each summary row (only the two summary kinds hold entries); Project: also
// the drawings and rows of the project. The variables come with both.
TableSnapshot SnapshotTable(const CTableView& view, TableSnapshotParts parts)
{
    const CVuRaVO& grid = view.m_Grid;
    TableSnapshot table = SnapshotGrid(grid);
    table.summaryMode = view.m_iSummaryMode;
    table.lastFillMode = view.m_iLastFillMode;
    const TableClass* rows = view.GetTable();
    const Project* project = rows ? rows->pProject : nullptr;
    if (project)
        table.variables = project->m_mapVariables;
    // The rows are counted as the last fill counted them.
    const RowCounting counting{project ? &project->m_mapVariables : nullptr, &view.m_PaneIncrements,
                               project && project->iShenji == 1};
    const std::string& kind = view.TableKind();
    const bool summary = kind == kSummaryTable || kind == kBillSummaryTable;
    // After an assignment the 工程量 cell shows the chosen item's name before
    // the number; the workbook takes the entry's quantity, as every reader
    // of a row's quantity does.
    if (summary) {
        table.lines.assign(table.cells.size(), GridLine::Heading);
        for (long row = 1; row < grid.RowGetCount() && row < static_cast<long>(table.lines.size()); ++row)
            if (const auto* entry = grid.CellGetItemPtr<HUIZONG_VAL>(row, 1))
                table.lines[row] = entry->bNormLine ? GridLine::NormLine : GridLine::Entry;
        const long quantity = view.FindViewColumnByHeader(platform::ToWx("工程量"));
        for (long row = 1; quantity > 0 && row < grid.RowGetCount() && row < static_cast<long>(table.cells.size());
             ++row)
            if (const auto* entry = grid.CellGetItemPtr<HUIZONG_VAL>(row, 1))
                if (quantity < static_cast<long>(table.cells[row].size()))
                    table.cells[row][quantity] = SummaryQuantityText(*entry);
    }
    // Only the summary kinds keep an entry behind a row; the other kinds
    // keep a calculation row there, which is no entry.
    if (parts == TableSnapshotParts::Entries && summary) {
        table.entryRows.resize(table.cells.size());
        // A norm line's rows are listed under its bill row already.
        for (long row = 1; row < grid.RowGetCount(); ++row)
            if (const auto* entry = grid.CellGetItemPtr<HUIZONG_VAL>(row, 1); entry && !entry->bNormLine)
                for (const RowData* calc : entry->listRow)
                    table.entryRows[row].push_back(SnapshotRow(*calc, counting));
    }
    if (parts == TableSnapshotParts::Project && project && rows) {
        for (const auto& drawing : project->listDrawing)
            table.drawings.push_back(drawing->strName);
        for (const auto& row : rows->listRow)
            table.rows.push_back(SnapshotRow(*row, counting));
    }
    return table;
}

const Project* ShownProject(const CTableView& view)
{
    const TableClass* rows = view.GetTable();
    return rows ? rows->pProject : nullptr;
}

void RunTableExport(CTableView& view, const std::function<bool(JinduState&)>& work)
{
    RunWorkbookExport(view.GetTableFrame(), view.m_strExportPath, work);
}

}  // namespace

void CTableView::OnExportToExcel()
{
    CTableFrame* frame = GetTableFrame();
    if (!frame || IsJinduRunning())
        return;
    const std::string& kind = TableKind();
    const bool summary = kind == kSummaryTable || kind == kBillSummaryTable;
    int option = 0;
    if ((summary && m_iLastFillMode >= 2 && m_iLastFillMode <= 6) || kind == kDetailTable) {
        CDialogShuchuXunwen dialog(frame);
        if (dialog.ShowModal() != wxID_OK)
            return;
        option = dialog.m_iOption;
    }
    const std::filesystem::path target = ChooseExportWorkbook(frame, ShownProject(*this), TableKind());
    if (target.empty())
        return;
    m_strExportPath = target;
    if (option == 1 && summary) {
        const TableSnapshot table = SnapshotTable(*this, TableSnapshotParts::Grid);
        RunTableExport(*this, [&](JinduState& progress) {
            return ExportGroupedSummaryToExcelThread(progress, table, target);
        });
    } else if (option == 1) {
        const TableSnapshot table = SnapshotTable(*this, TableSnapshotParts::Project);
        RunTableExport(*this, [&](JinduState& progress) { return ExportDetailToExcelThread(progress, table, target); });
    } else {
        const TableSnapshot table = SnapshotTable(*this, TableSnapshotParts::Grid);
        RunTableExport(*this, [&](JinduState& progress) {
            ExportGridToExcelThread(progress, table, target);
            return true;
        });
    }
}

void CTableView::OnExportWithDetails()
{
    CTableFrame* frame = GetTableFrame();
    if (!frame || IsJinduRunning() || !OffersExportWithDetails(TableKind()))
        return;
    const std::filesystem::path target = ChooseExportWorkbook(frame, ShownProject(*this), TableKind());
    if (target.empty())
        return;
    m_strExportPath = target;
    const TableSnapshot table = SnapshotTable(*this, TableSnapshotParts::Entries);
    RunTableExport(*this, [&](JinduState& progress) {
        ExportWithDetailsThread(progress, table, target);
        return true;
    });
}
