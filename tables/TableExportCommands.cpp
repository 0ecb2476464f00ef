// The quantity table window's two Excel commands. Everything the workers
// write is copied from the view here, on the user-interface thread.
#include "export/TableExport.h"

#include "tables/fill/TableKinds.h"
#include "ui/DialogJindu.h"
#include "ui/FileChoosers.h"
#include "export/DialogShuchuXunwen.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "tables/fill/TableFill.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

#include <algorithm>
#include <functional>
#include <string>

ExportRow SnapshotRow(const RowData& row, const RowCounting& counting)
{
    ExportRow copy{row.strDrawName, row.strFenbu,  row.strBuwei,   row.strMingcheng,
                   row.strGuige,    row.strBeizhu, row.strDanwei,  row.strGong,
                   row.strQingdan,  row.strDinge,  row.strXishu,   {}};
    static const IncrementVariables kNone;
    const IncrementVariables& increments = counting.increments ? *counting.increments : kNone;
    copy.quantity = SummaryRowQuantity(row, counting.variables, increments, counting.review);
    copy.increment = row.strDinge.empty() ? std::string() : ExpandBraceVariables(increments, row.strDinge);
    copy.deduction = row.strQingdan.empty() ? std::string() : ExpandBraceVariables(increments, row.strQingdan);
    // The subtotal is what the quantity was taken from before the multiple;
    // a row deleted in review was taken as 0.
    if (counting.review && row.iDelFlag == 1) {
        copy.subtotal = "0";
    } else if (std::string errors = IncrementErrors(increments, row.strDinge, row.strQingdan); !errors.empty()) {
        copy.subtotal = std::move(errors);
    } else {
        std::string formula = row.strGong;
        CutAtEquals(formula);
        EvaluateExpression(counting.variables, FormulaWithIncrements(increments, formula, row.strDinge, row.strQingdan),
                           1.0, copy.subtotal, 3);
    }
    for (const auto& child : row.listChild)
        copy.children.push_back(SnapshotRow(*child, counting));
    return copy;
}

TableSnapshot SnapshotGrid(const CVuRaVO& grid)
{
    TableSnapshot table;
    const long columns = grid.ColumnGetCount();
    for (long col = 0; col < columns; ++col) {
        table.marked.push_back(grid.CellGetItemData(0, col) == 1);
        table.widths.push_back(grid.ColumnGetWidth(col));
    }
    for (long row = 0; row < grid.RowGetCount(); ++row) {
        std::vector<std::string>& cells = table.cells.emplace_back();
        for (long col = 0; col < columns; ++col)
            cells.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        table.unevaluated.push_back(row > 0 && columns > 0 && grid.CellGetItemData(row, 0) == kUnevaluatedRowMark);
    }
    long size = 0;
    if (columns > 0 && grid.RowGetCount() > 0)
        grid.CellGetTextFontProperty(0, 0, "fontsize").ToLong(&size);
    table.fontSize = static_cast<double>(size);
    return table;
}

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

std::string ExportWorkbookName(const Project* project, const std::string& part)
{
    std::string name = project ? project->strName : std::string();
    if (!part.empty()) {
        if (!name.empty())
            name += '-';
        name += part;
    }
    if (name.empty())
        name = "导出";
    // The name offered is one file name; a slash in a drawing's name would
    // make it a path.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::filesystem::path ChooseExportWorkbook(wxWindow* parent, const Project* project, const std::string& part)
{
    return ChooseFileToSave(parent, "导出到Excel文件", platform::ToWx(ExportWorkbookName(project, part) + ".xlsx"),
                            platform::ToWx("Excel文件(*.xlsx)|*.xlsx|所有文件(*.*)|*.*"), ".xlsx", true,
                            project ? platform::Utf8Path(project->strFolder) : std::filesystem::path());
}

void RunWorkbookExport(wxWindow* parent, const std::filesystem::path& target,
                       const std::function<bool(JinduState&)>& work, int total)
{
    bool written = false;
    try {
        RunWithJindu(parent, [&](JinduState& progress) { written = work(progress); }, total);
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, platform::ToWx("数据没有输出到Excel表：") + platform::PathToWx(target), e);
        return;
    }
    if (written)
        InformExportedTo(parent, target);
}

bool OffersExportWithDetails(const std::string& kind)
{
    // Only the summaries have rows behind their lines: the statistics' cells
    // and the calculation detail's rows have none to list.
    return kind == kSummaryTable || kind == kBillSummaryTable;
}

namespace {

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
