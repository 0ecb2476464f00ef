// What the table view hands its detail and group panes: the rows behind a
// clicked summary row, the entry of a row, the rows pending after a locate,
// and the writers of one row of the two detail grids.
#include "tables/TableView.h"

#include "app/manager/TreeNodes.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "Ordaline/Records.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"

#include <string_view>

namespace {

constexpr int kSummaryRowDetailsBlue = 0xFF0000;

int SummaryRowDetailsDecimals(const RowData& row)
{
    if (row.strDian.size() == 1 && row.strDian[0] >= '0' && row.strDian[0] <= '5')
        return row.strDian[0] - '0';
    return 2;
}

// The cells every detail grid shows of a row after its first three columns,
// under their captions; a caption the grid lacks is skipped.
void SummaryRowDetailsWriteCells(CDetailGridPane& pane, long line, const RowData& row, const IncrementVariables& increments,
                                 const CValueMap* variables)
{
    CVuRaVO& grid = pane.m_Grid;
    auto put = [&](const char* caption, std::string_view text, bool quantity = false) {
        const long column = pane.ColumnOf(caption);
        if (column < 0)
            return;
        grid.CellSetText(line, column, text);
        if (quantity) {
            grid.CellSetTextColor(line, column, kSummaryRowDetailsBlue);
            grid.CellSetAlign(line, column, 6);
        }
    };
    std::string purpose = row.strBeizhu;
    if (!purpose.empty() && purpose.back() == '\n')
        purpose.pop_back();
    put("楼层", row.strFenbu);
    put("房号", row.strBuwei);
    put("系统", row.strXitong);
    put("支路", row.strZhilu);
    put("用途", purpose);
    put("项目特征", row.strNeirong);
    put("项目名称", row.strMingcheng);
    put("项目位置", row.strGuige);
    put("单位", row.strDanwei);
    put("厚度(m)", row.strHoudu);
    put("D值", row.strXR);
    put("小数点", row.strDian);
    put("计算规则", row.strXGongshi);
    std::string formula = row.strGong;
    CutAtEquals(formula);
    put("计算式", formula);
    put("增量", row.strDinge);
    put("扣减", row.strQingdan);
    std::string subtotal;
    EvaluateExpression(variables, FormulaWithIncrements(increments, formula, row.strDinge, row.strQingdan), 1.0,
                       subtotal, SummaryRowDetailsDecimals(row));
    put("小计", subtotal, true);
    put("倍数", row.strXishu, true);
    put("合计",
        platform::FormatFixed(calc::ReadNumber(FormatValueTimesMultiple(variables, subtotal, row.strXishu)),
                              SummaryRowDetailsDecimals(row)),
        true);
    const long editable = pane.ColumnOf("用途");
    for (long column = 0; column < grid.ColumnGetCount(); ++column)
        grid.CellSetReadOnly(line, column, column == editable ? 0 : 1);
    if (row.iRowColor != 0)
        grid.RowSetBackColor(line, row.iRowColor);
}

void SummaryRowDetailsLoadIncrements(IncrementVariables& increments, Project* project)
{
    try {
        if (project)
            LoadIncrementVariables(increments, *project);
    } catch (const std::exception&) {
        // Without readable variables the formulas count without them, as a
        // fill would fail and show its own message.
    }
}

}  // namespace

void CTableView::WriteSummaryRow(RowData& row, long gridRow)
{
    CTableFrame* frame = GetTableFrame();
    CTableRow* pane = frame ? frame->GetRowPane() : nullptr;
    TableClass* table = GetTable();
    if (!pane || !table)
        return;
    CVuRaVO& grid = pane->m_Grid;
    if (row.strFlag == "1") {
        grid.CellSetText(gridRow, 0, "√");
        grid.CellSetTextColor(gridRow, 0, kRowColourRed);
    }
    const RowData& owner = row.pParent ? *row.pParent : row;
    grid.CellSetText(gridRow, 1, owner.listCL.empty() ? "☆" : "★");
    grid.CellSetTextColor(gridRow, 1, kSummaryRowDetailsBlue);
    grid.CellSetAlign(gridRow, 1, 5);
    grid.CellSetItemPtr(gridRow, 1, &row);
    grid.CellSetText(gridRow, 2, row.strDrawName);
    IncrementVariables increments;
    SummaryRowDetailsLoadIncrements(increments, table->pProject);
    SummaryRowDetailsWriteCells(*pane, gridRow, row, increments,
                                table->pProject ? &table->pProject->m_mapVariables : nullptr);
    if (table->pProject && table->pProject->iShenji == 1) {
        if (row.iDelFlag == 1)
            grid.RowSetBackColor(gridRow, 0x9E9E9E);
        else if (row.iDelFlag == 2)
            grid.RowSetBackColor(gridRow, 0xB3FF66);
    }
}

void CTableView::WriteReviewSummaryRow(long gridRow, RowData& row)
{
    CTableFrame* frame = GetTableFrame();
    CShenRow* pane = frame ? frame->GetReviewRowPane() : nullptr;
    if (!pane)
        return;
    CVuRaVO& grid = pane->m_Grid;
    if (row.strFlag == "1") {
        grid.CellSetText(gridRow, 0, "√");
        grid.CellSetTextColor(gridRow, 0, kRowColourRed);
    }
    grid.CellSetText(gridRow, 1, std::to_string(row.iCount));
    grid.CellSetTextColor(gridRow, 1, kSummaryRowDetailsBlue);
    grid.CellSetItemPtr(gridRow, 1, &row);
    grid.CellSetText(gridRow, 2, row.strDrawName);
    IncrementVariables increments;
    SummaryRowDetailsLoadIncrements(increments, m_pReviewedProject);
    SummaryRowDetailsWriteCells(*pane, gridRow, row, increments,
                                m_pReviewedProject ? &m_pReviewedProject->m_mapVariables : nullptr);
}

HUIZONG_VAL* CTableView::EntryOfRow(int rowId)
{
    if (m_EntryOfRow.empty())
        for (int mode = 1; mode <= 6; ++mode)
            for (const auto& [levels, entry] : m_SummaryMaps.Of(mode))
                for (const RowData* row : entry->listRow)
                    m_EntryOfRow.emplace(row->iCount, entry.get());
    const auto found = m_EntryOfRow.find(rowId);
    return found == m_EntryOfRow.end() ? nullptr : found->second;
}

void CTableView::ListClickedSummaryRow(long line)
{
    CTableFrame* frame = GetTableFrame();
    const TableClass* table = GetTable();
    CTableRow* pane = frame ? frame->GetRowPane() : nullptr;
    if (!pane || !table || !table->pProject || line < 1 || line >= m_Grid.RowGetCount() ||
        (table->strName != kSummaryTable && table->strName != kBillSummaryTable))
        return;
    pane->m_Grid.GridSetAllowDraw(0);
    pane->ClearRows();
    pane->SetupDetailRowColumns(*table->pProject);
    auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
    if (CFenzu* groups = frame->GetGroupPane()) {
        groups->m_pEntry = entry;
        groups->BuildGroupTree();
    }
    pane->ListRows(entry, entry ? entry->listRow : std::vector<RowData*>());

    CShenRow* review = frame->GetReviewRowPane();
    if (review && table->strName == kSummaryTable && m_iReconcileMode == 1) {
        review->ClearRows();
        review->SetupReviewRowColumns(*table->pProject);
        const long linkColumn = platform::FindVuRaVOColumn(m_Grid, wxString::FromUTF8("(送审)名称"), 0);
        auto* submitted = linkColumn >= 0 ? m_Grid.CellGetItemPtr<DUILIANG_ROW>(line, linkColumn) : nullptr;
        if (submitted) {
            if (CShenFenzu* groups = frame->GetReviewGroupPane()) {
                groups->m_pSubmittedRow = submitted;
                groups->BuildGroupTree();
            }
            review->ListRows(submitted, submitted->listRow);
        }
    }
}

void CTableView::ShowPendingRowsOnActivate()
{
    if (m_PendingRowIds.empty())
        return;
    CTableFrame* frame = GetTableFrame();
    HUIZONG_VAL* entry = nullptr;
    for (const int id : m_PendingRowIds)
        if ((entry = EntryOfRow(id)) != nullptr)
            break;
    if (frame && frame->GetGroupPane() && entry)
        frame->GetGroupPane()->ShowCurrentGroupRows(entry);
    else if (frame && frame->GetRowPane())
        frame->GetRowPane()->ClearRows();
    m_PendingRowIds.clear();
}
