// The writers of the quantity table's detail panes and the review change
// flags behind an edited cell. Every writer finds its columns by their
// titles, so a pane shows what its layout chose and nothing lands under a
// wrong title.
#include "tables/TableView.h"

#include "calc/ChangeFlags.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "calc/ReviewQuantity.h"
#include "Ordaline/Records.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/TableChange.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/fill/TableFill.h"
#include "ui/GridLineColours.h"

#include <utility>

namespace {

constexpr unsigned kWriterRed = 0x0000FF;
constexpr unsigned kWriterBlue = 0xFF0000;
constexpr long kWriterCentre = 5;
constexpr long kWriterRight = 6;

// A stored formula as shown: before its "=", without a trailing line break.
std::string WriterFormula(const std::string& stored)
{
    std::string formula = stored;
    CutAtEquals(formula);
    if (!formula.empty() && formula.back() == '\n')
        formula.pop_back();
    if (!formula.empty() && formula.back() == '\r')
        formula.pop_back();
    return formula;
}

// A row's subtotal and total as the pane shows them (calc::ShownRowAmounts
// of `formula`, the row's formula with its increment and deduction, as the
// summary adds the row); `errors`, what an increment or deduction names
// without a value, shows in the subtotal as the data table shows it.
using WriterAmounts = calc::RowAmounts;

WriterAmounts WriterEvaluate(const CValueMap* variables, const std::string& formula, const std::string& multiple,
                             const std::string& dian, const std::string& errors = {})
{
    if (!errors.empty())
        return {errors, {}};
    return calc::ShownRowAmounts(variables, formula, multiple, dian);
}

// Writes texts of one grid row under their titles.
class PaneRowWriter {
public:
    PaneRowWriter(CVuRaVO& grid, long line) : m_grid(grid), m_line(line) {}

    long Put(const char* title, const std::string& text, bool readOnly = true) const
    {
        const long col = platform::FindVuRaVOColumn(m_grid, wxString::FromUTF8(title), 1);
        if (col < 0)
            return col;
        m_grid.CellSetText(m_line, col, text);
        m_grid.CellSetReadOnly(m_line, col, readOnly ? 1 : 0);
        return col;
    }
    // A computed figure: read-only, right-aligned, blue.
    void Figure(const char* title, const std::string& text) const
    {
        if (const long col = Put(title, text); col >= 0) {
            m_grid.CellSetAlign(m_line, col, kWriterRight);
            m_grid.CellSetTextColor(m_line, col, kWriterBlue);
        }
    }

private:
    CVuRaVO& m_grid;
    long m_line;
};

}  // namespace

long CTableView::FindViewColumnByHeader(const wxString& title) const
{
    return platform::FindVuRaVOColumn(m_Grid, title, 1);
}

void CTableView::WriteSummaryRow(RowData& row, long gridRow)
{
    CTableFrame* frame = GetTableFrame();
    if (CTableRow* pane = frame ? frame->GetRowPane() : nullptr)
        WritePaneRow(pane->m_Grid, row, gridRow, false);
}

void CTableView::WriteReviewSummaryRow(long gridRow, RowData& row)
{
    CTableFrame* frame = GetTableFrame();
    if (auto* pane = frame ? frame->GetReviewRowPane() : nullptr)
        WritePaneRow(pane->m_Grid, row, gridRow, true);
}

void CTableView::WritePaneRow(CVuRaVO& grid, RowData& row, long line, bool submitted)
{
    if (line < 1 || line >= grid.RowGetCount())
        return;
    const TableClass* table = GetTable();
    const Project* own = table ? table->pProject : nullptr;
    // A submitted row is evaluated with its own project's variables, as the
    // submitted group tree totals it.
    const Project* project = submitted ? m_pReviewedProject : own;
    const CValueMap* variables = project ? &project->m_mapVariables : nullptr;
    const IncrementVariables& increments = PaneIncrementsOf(project);
    // The submitted project's rows show no review columns of their own.
    const bool review = !submitted && own && own->iShenji == 1;
    const PaneRowWriter put(grid, line);

    // An unmarked row's number cell is left to the pane, which numbers rows
    // only after a sort or an unmark.
    if (row.strFlag == "1") {
        grid.CellSetTextColor(line, 0, kWriterRed);
        grid.CellSetText(line, 0, "√");
    }
    if (submitted) {
        grid.CellSetText(line, 1, std::to_string(row.iCount));
    } else {
        // A related row is linked through its main row.
        const RowData& linked = row.MainRow();
        grid.CellSetText(line, 1, linked.listCL.empty() ? "☆" : "★");
        grid.CellSetAlign(line, 1, kWriterCentre);
    }
    grid.CellSetTextColor(line, 1, kWriterBlue);
    grid.CellSetReadOnly(line, 1, 1);
    grid.CellSetItemPtr(line, 1, &row);

    std::string use = row.strBeizhu;
    if (!use.empty() && use.back() == '\n')
        use.pop_back();
    put.Put("所属图纸", row.strDrawName);
    put.Put("楼层", row.strFenbu);
    put.Put("房号", row.strBuwei);
    put.Put("系统", row.strXitong);
    put.Put("支路", row.strZhilu);
    // The use text is the one the panes let a user type into; layouts
    // caption it 用途 or 备注.
    put.Put("用途", use, false);
    put.Put("备注", use, false);
    put.Put("项目特征", row.strNeirong);
    put.Put("项目名称", row.strMingcheng);
    put.Put("项目位置", row.strGuige);
    put.Put("单位", row.strDanwei);
    put.Put("厚度(m)", row.strHoudu);
    put.Put("D值", row.strXR);
    put.Put("小数点", row.strDian);
    put.Put("计算规则", row.strXGongshi);
    put.Put("增量", row.strDinge);
    put.Put("扣减", row.strQingdan);

    const std::string formula = WriterFormula(row.strGong);
    if (const long col = put.Put("计算式", ListedFormula(formula, review && row.iDelFlag == 1)); col >= 0)
        grid.CellSetTextWrap(line, col, 1);
    const WriterAmounts now =
        WriterEvaluate(variables, FormulaWithIncrements(increments, formula, row.strDinge, row.strQingdan),
                       row.strXishu, row.strDian, IncrementErrors(increments, row.strDinge, row.strQingdan));
    put.Figure("小计", now.subtotal);
    put.Figure("倍数", row.strXishu);
    put.Figure("合计", now.total);
    if (review) {
        const std::string oldFormula = WriterFormula(row.strOldJisuanshi);
        if (const long col = put.Put("(原)计算式", oldFormula); col >= 0)
            grid.CellSetTextWrap(line, col, 1);
        const WriterAmounts before =
            WriterEvaluate(variables, calc::PreReviewFormula(increments, row), row.strOldBeishu, row.strDian);
        put.Figure("(原)小计", before.subtotal);
        put.Figure("(原)倍数", row.strOldBeishu);
        put.Figure("(原)合计", before.total);
        put.Figure("改动增减量", calc::CompareQuantity(calc::ReadNumber(now.total), calc::ReadNumber(before.total)).change);
    }
    if (row.iRowColor != 0)
        grid.RowSetBackColor(line, static_cast<unsigned>(row.iRowColor));
    if (!review)
        return;
    if (row.iDelFlag == 1) {
        grid.RowSetBackColor(line, frame::kDeletedLineColour);
    } else if (row.iDelFlag == 2) {
        grid.RowSetBackColor(line, frame::kAddedLineColour);
    } else if (row.strXiugai.find('1') != std::string::npos) {
        for (long col = 1; col < grid.ColumnGetCount(); ++col)
            MapDetailColumns(row, line, col);
    }
}

void CTableView::MapDetailColumns(const RowData& row, long gridRow, long col)
{
    const TableClass* table = GetTable();
    CTableFrame* frame = GetTableFrame();
    CTableRow* pane = frame ? frame->GetRowPane() : nullptr;
    if (!pane || !table || !table->pProject || table->pProject->iShenji != 1 || row.iDelFlag == 1 ||
        row.iDelFlag == 2 || row.strXiugai.empty())
        return;
    const int position = calc::ChangeFlagPosition(platform::ToUtf8(pane->m_Grid.CellGetValue(0, col)));
    if (position >= 0 && static_cast<std::size_t>(position) < row.strXiugai.size() &&
        row.strXiugai[static_cast<std::size_t>(position)] == '1')
        pane->m_Grid.CellSetBackColor(gridRow, col, frame::kChangedCellColour);
}

void CTableView::AddDetailEditFlags(TableChange& change, const std::vector<RowData*>& rows,
                                    const wxString& header) const
{
    const TableClass* table = GetTable();
    if (!table || !table->pProject || table->pProject->iShenji != 1)
        return;
    const int position = calc::ChangeFlagPosition(platform::ToUtf8(header));
    if (position < 0 || static_cast<std::size_t>(position) >= calc::kChangeFlagHeaders.size())
        return;
    for (RowData* row : rows) {
        if (!row || row->iDelFlag == 1 || row->iDelFlag == 2)
            continue;
        std::string flags = row->strXiugai;
        if (flags.empty())
            flags.assign(calc::kChangeFlagHeaders.size(), '0');
        if (static_cast<std::size_t>(position) < flags.size() && flags[static_cast<std::size_t>(position)] == '0') {
            flags[static_cast<std::size_t>(position)] = '1';
            change.rows.push_back({row, "strXiugai", std::move(flags)});
        }
    }
}

void CTableView::GiveFlagsTheirPlaces(const std::vector<RowData*>& rows) const
{
    const TableClass* table = GetTable();
    if (!table || !table->pProject || table->pProject->iShenji != 1)
        return;
    // Empty flags read as all clear; the rows the review keeps flags for
    // show them with every place.
    for (RowData* row : rows)
        if (row && row->iDelFlag != 1 && row->iDelFlag != 2 && row->strXiugai.empty())
            row->strXiugai.assign(calc::kChangeFlagHeaders.size(), '0');
}
