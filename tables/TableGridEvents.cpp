// The table grid's keys and clicks: copy, row marks, row selection, cells
// opened by a double click, the summary's column widths and the sum of the
// selected quantities.
#include "tables/TableView.h"

#include "ui/AppFrame.h"
#include "settings/store/ProgramState.h"
#include "tables/fill/TableKinds.h"
#include "settings/store/SettingsDatabase.h"
#include "calc/Formula.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/fill/TableFill.h"
#include "tables/TableChange.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"

#include <wx/grid.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

constexpr long kEscapeKey = 27;
constexpr long kDeleteKey = 46;
constexpr unsigned kTableGridBlack = 0x000000;
constexpr unsigned kTableGridRed = 0x0000FF;
constexpr std::string_view kMarkText = "√";

// The columns whose selected cells add up in the status bar.
constexpr std::array<std::string_view, 8> kSummedColumns = {
    "工程量", "确认量", "小计", "合计", "(送审)工程量", "审核增减量", "(原)工程量", "改动增减量"};

// The columns whose click selects the row, as a row has no other way to be
// selected there (their cells are read-only).
constexpr std::array<std::string_view, 12> kRowSelectingColumns = {
    "(送审)工程量", "审核增减量", "审核增减比例", "(原)工程量", "改动增减量", "改动增减比例",
    "(送审)分部",   "(送审)楼层", "(送审)系统",   "(送审)名称", "(送审)规格", "(送审)单位"};

// Further columns whose click selects the row while nothing is being edited,
// in a reconciliation by name, room, system or floor.
constexpr std::array<std::string_view, 8> kReconcileSelectingColumns = {
    "工程量", "单位", "房号", "楼层", "系统", "项目名称", "项目位置", "增量"};

// The summary column whose width each Set_Kuandu field keeps.
struct SummaryWidthField {
    std::string_view title;
    int SetKuandu::*field;
};
constexpr std::array<SummaryWidthField, 11> kSummaryWidthFields = {{
    {"增量", &SetKuandu::iDinge},
    {"扣减", &SetKuandu::iQingdan},
    {"项目特征", &SetKuandu::iTezheng},
    {"楼层", &SetKuandu::iFenbu},
    {"房号", &SetKuandu::iBuwei},
    {"系统", &SetKuandu::iXitong},
    {"项目名称", &SetKuandu::iMing},
    {"项目位置", &SetKuandu::iGuige},
    {"单位", &SetKuandu::iDanwei},
    {"工程量", &SetKuandu::iGong},
    {"确认量", &SetKuandu::iQueren},
}};

// The grid's selected block; -1 everywhere without one.
struct TableGridRange {
    long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;

    explicit TableGridRange(const CVuRaVO& grid)
    {
        if (!grid.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn))
            firstRow = firstColumn = lastRow = lastColumn = -1;
    }
    bool Empty() const { return firstRow < 0 || firstColumn < 0 || firstRow > lastRow || firstColumn > lastColumn; }
};

}  // namespace

void CTableView::BindGridEvents()
{
    wxWindow* canvas = m_Grid.GetWindow() ? m_Grid.GetWindow()->GetParent() : nullptr;
    if (!canvas)
        return;
    canvas->Bind(EVT_VURAVO_KEY_PRESS, &CTableView::OnGridKeyPress, this, IDC_TABLE_GRID);
    canvas->Bind(EVT_VURAVO_KEY_UP, &CTableView::OnGridKeyUp, this, IDC_TABLE_GRID);
    canvas->Bind(EVT_VURAVO_DBLCLICK, &CTableView::OnGridDblClick, this, IDC_TABLE_GRID);
    canvas->Bind(EVT_VURAVO_LCLICK_UP, &CTableView::OnGridLClickUp, this, IDC_TABLE_GRID);
    canvas->Bind(
        EVT_VURAVO_CELL_END_EDIT,
        [this](CVuRaVOEvent& event) { ApplySummaryCellEdit(event.nRow, event.nCol, static_cast<int>(event.nType)); },
        IDC_TABLE_GRID);
    canvas->Bind(
        EVT_VURAVO_CELL_BTN_LCLICK_DOWN, [this](CVuRaVOEvent& event) { OnGridCellButtonDown(event.nRow, event.nCol); },
        IDC_TABLE_GRID);
    canvas->Bind(EVT_VURAVO_RCLICK_UP, [this](CVuRaVOEvent& event) { OnGridRClickUp(event.nRow, event.nCol); },
                 IDC_TABLE_GRID);
    // The main frame drops right-button releases outside the grids it knows.
    if (AppFrame* mainFrame = GetAppFrame(); mainFrame && m_Grid.GetWindow())
        mainFrame->AllowRightButtonIn(m_Grid.GetWindow());
    canvas->Bind(
        EVT_VURAVO_COLUMN_RESIZE,
        [this](CVuRaVOEvent& event) {
            m_iColumnResized = 1;
            event.Skip();
        },
        IDC_TABLE_GRID);
}

void CTableView::OnGridKeyPress(CVuRaVOEvent& event)
{
    // The key's own flags say whether Ctrl is down: a state kept from Ctrl's
    // press would stay set when its release went to another window.
    if (event.nFlags & CVuRaVOEvent::kKeyControl) {
        if (event.nChar == 'C') {
            CopyTableCells();
            event.nChar = 0;
        }
        if (event.nChar == 'X') {
            CutTableRows();
            event.nChar = 0;
        }
        if (event.nChar == 'V') {
            PasteTableRows();
            event.nChar = 0;
        }
        return;
    }
    if (event.nChar == kEscapeKey)
        ClearSelectedRowMarks();
}

void CTableView::OnGridKeyUp(CVuRaVOEvent& event)
{
    // Only a summary row carries an entry whose texts a Delete can restore.
    const TableClass* table = GetTable();
    if (event.nChar == kDeleteKey && m_iEditable == 1 && table &&
        (TableKind() == kSummaryTable || TableKind() == kBillSummaryTable))
        DeleteSelectedCells();
}

void CTableView::OnGridLClickUp(CVuRaVOEvent& event)
{
    event.Skip();
    if (event.nRow < 0 || event.nCol < 0)
        return;
    const TableClass* table = GetTable();
    const bool summary = table && (TableKind() == kSummaryTable || TableKind() == kBillSummaryTable);
    CTableFrame* frame = GetTableFrame();
    CTableRow* pane = frame ? frame->GetRowPane() : nullptr;
    if (summary && event.nRow >= 1 && event.nRow < m_Grid.RowGetCount()) {
        ListClickedSummaryRow(event.nRow);
        const std::string title = platform::ToUtf8(m_Grid.CellGetValue(0, event.nCol));
        const TableGridRange range(m_Grid);
        const bool selectsRow =
            std::find(kRowSelectingColumns.begin(), kRowSelectingColumns.end(), title) != kRowSelectingColumns.end() ||
            (m_iEditable == 0 && m_iReconcileSummaryMode >= 1 && m_iReconcileSummaryMode <= 4 &&
             std::find(kReconcileSelectingColumns.begin(), kReconcileSelectingColumns.end(), title) !=
                 kReconcileSelectingColumns.end());
        if (selectsRow && range.firstRow == event.nRow && range.lastRow == event.nRow &&
            range.firstColumn == event.nCol && range.lastColumn == event.nCol)
            m_Grid.RowSelect(event.nRow);
    }
    if (summary && pane) {
        pane->m_Grid.GridSetAllowDraw(1);
        pane->m_Grid.RowSetHeight(0, m_Grid.RowGetHeight(0));
    }
    if (m_iColumnResized == 1 && table && TableKind() != kDetailTable)
        StoreSummaryColumnWidths();
    ShowSelectedSum();
    m_iColumnResized = 0;
}

void CTableView::StoreSummaryColumnWidths()
{
    ProgramState& app = Program();
    SetKuandu widths = app.AppSettings.m_setKuandu;
    for (long column = 0; column < m_Grid.ColumnGetCount(); ++column) {
        const std::string title = platform::ToUtf8(m_Grid.CellGetValue(0, column));
        for (const SummaryWidthField& entry : kSummaryWidthFields)
            if (title == entry.title)
                widths.*entry.field = static_cast<int>(m_Grid.ColumnGetWidth(column));
    }
    try {
        if (!app.m_dbSet)
            throw std::runtime_error("无法打开设置数据库。");
        StoreSummaryWidths(*app.m_dbSet, app.AppSettings, widths);
    } catch (const std::exception& e) {
        platform::ShowFailure(GetFrame(), wxString::FromUTF8("工程量表的列宽没有保存。"), e);
    }
    SetupSummaryColumns();
}

void CTableView::CopyTableCells()
{
    // A copy drops a cut that waits for its paste.
    m_bCutPending = 0;
    m_CutEntries.clear();
    platform::CopyVuRaVOSelection(m_Grid);
}

void CTableView::ClearSelectedRowMarks()
{
    const TableClass* table = GetTable();
    if (!table || (TableKind() != kSummaryTable && TableKind() != kBillSummaryTable))
        return;
    const TableGridRange range(m_Grid);
    if (range.Empty())
        return;
    std::vector<long> lines;
    std::vector<HUIZONG_VAL*> entries;
    for (long line = std::max(range.firstRow, 1L); line <= range.lastRow && line < m_Grid.RowGetCount(); ++line)
        if (auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1)) {
            lines.push_back(line);
            entries.push_back(entry);
        }
    if (entries.empty() || !StoreRowMarks(entries, ""))
        return;
    // A norm line holds the rows of its bill line: every other line that
    // showed those rows marked shows its number again too.
    for (long line = 1; line < m_Grid.RowGetCount(); ++line)
        if (auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
            entry && entry->bAllMarked &&
            std::any_of(entry->listRow.begin(), entry->listRow.end(), [](const RowData* row) { return row->strFlag.empty(); })) {
            entry->bAllMarked = false;
            lines.insert(std::upper_bound(lines.begin(), lines.end(), line), line);
        }
    // The bill summary numbers its bill rows only: a norm line stays blank
    // and does not count.
    const bool bill = TableKind() == kBillSummaryTable;
    std::size_t next = 0;
    long number = 0;
    for (long line = 1; next < lines.size(); ++line) {
        const auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
        const bool normLine = bill && (!entry || entry->bNormLine);
        if (!normLine)
            ++number;
        if (line != lines[next])
            continue;
        ++next;
        m_Grid.CellSetTextColor(line, 0, kTableGridBlack);
        m_Grid.CellSetText(line, 0, normLine ? std::string() : std::to_string(bill ? number : line));
    }
    m_Grid.GridRefresh();
}

bool CTableView::StoreRowMarks(const std::vector<HUIZONG_VAL*>& entries, const std::string& flag)
{
    const TableClass* table = GetTable();
    TableChange change;
    for (HUIZONG_VAL* entry : entries)
        for (RowData* row : entry->listRow)
            change.rows.push_back({row, "strFlag", flag});
    if (!MakeTableChange(table ? table->pProject : nullptr, change, GetTableFrame(), GetFrame(),
                         wxString::FromUTF8("标记没有保存。")))
        return false;
    for (HUIZONG_VAL* entry : entries)
        entry->bAllMarked = !flag.empty();
    return true;
}

void CTableView::OnGridDblClick(CVuRaVOEvent& event)
{
    event.Skip();
    const long line = event.nRow;
    const TableClass* table = GetTable();
    if (line < 0 || event.nCol < 0 || line >= m_Grid.RowGetCount() || !table)
        return;
    // A cell the user may type into opens for editing, as F2 opens it; the
    // meanings below belong to the cells that are not typed into.
    if (m_Grid.CellStartEdit(line, event.nCol))
        return;
    if (TableKind() != kSummaryTable)
        return;
    if (line == 0) {
        if (event.nCol == 0)
            SortByDefaultOrder();
        else
            SortByColumnTitle(static_cast<int>(event.nCol));
        return;
    }
    if (event.nCol != 0) {
        if (m_iEditable == 0 && platform::ToUtf8(m_Grid.CellGetValue(0, event.nCol)) != "确认量")
            m_Grid.RowSelect(line);
        return;
    }
    auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
    if (!entry)
        return;
    const bool mark = platform::ToUtf8(m_Grid.CellGetValue(line, 0)) != kMarkText;
    if (!StoreRowMarks({entry}, mark ? "1" : ""))
        return;
    const unsigned colour = mark ? kTableGridRed : kTableGridBlack;
    m_Grid.CellSetTextColor(line, 0, colour);
    m_Grid.CellSetText(line, 0, mark ? std::string(kMarkText) : std::to_string(line));
    // The detail pane follows when it shows this entry's rows.
    CTableFrame* frame = GetTableFrame();
    CTableRow* pane = frame ? frame->GetRowPane() : nullptr;
    if (pane) {
        CVuRaVO& rows = pane->m_Grid;
        for (long i = 1; i < rows.RowGetCount() && i <= static_cast<long>(entry->listRow.size()); ++i) {
            if (rows.CellGetItemPtr<HUIZONG_VAL>(i, 0) != entry)
                continue;
            rows.CellSetTextColor(i, 0, colour);
            rows.CellSetText(i, 0, mark ? std::string(kMarkText) : std::to_string(i));
        }
        rows.GridRefresh();
    }
    m_Grid.GridRefresh();
}

void CTableView::ShowSelectedSum()
{
    // The statistics' foot lines (合计 of a unit, no 序号) add up the item
    // lines above them: selected with item lines, they would count those
    // twice, so only a selection of foot lines alone adds them.
    const bool statistics = TableKind() == kStatisticsTable;
    const bool summaries = TableKind() == kSummaryTable || TableKind() == kBillSummaryTable;
    bool itemLines = false;
    for (long i = 0, count = statistics ? m_Grid.GridGetSelectedCount() : 0; i < count && !itemLines; ++i) {
        long line = -1, column = -1;
        itemLines = m_Grid.GridGetSelectedCell(i, &line, &column) && line >= 1 && line < m_Grid.RowGetCount() &&
                    !m_Grid.CellGetValue(line, 0).empty();
    }
    // A row's quantity comes from its entry: after an assignment its cell
    // begins with the chosen item's name. Its unit too: the summaries may
    // hide their 单位 column.
    ShowGridColumnSum(
        m_Grid, std::vector<std::string>(kSummedColumns.begin(), kSummedColumns.end()),
        [this, summaries](long line, long, const std::string& caption) -> std::optional<double> {
            if (caption != "工程量" || !summaries)
                return std::nullopt;
            const auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
            if (!entry)
                return std::nullopt;
            return calc::ReadNumber(SummaryQuantityText(*entry));
        },
        [this, statistics, summaries, itemLines](long line) -> std::optional<std::string> {
            if (statistics && itemLines && m_Grid.CellGetValue(line, 0).empty())
                return std::nullopt;
            if (const auto* entry = summaries ? m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1) : nullptr;
                entry && !entry->listRow.empty())
                return entry->listRow.front()->strDanwei;
            return GridLineUnit(m_Grid, line);
        });
}

void CTableView::DeleteSelectedCells()
{
    const TableClass* table = GetTable();
    if (!table || (TableKind() != kSummaryTable && TableKind() != kBillSummaryTable))
        return;
    const bool yes = platform::AskYesNo(wxString::FromUTF8("是否删除选中单元格内容？"), GetFrame());
    const TableGridRange range(m_Grid);
    if (range.Empty() || (yes && range.firstRow < 1) || (!yes && TableKind() != kSummaryTable))
        return;
    bool failed = false;
    bool regroup = false;
    std::string notCarried;
    try {
        for (long line = std::max(range.firstRow, 1L); line <= range.lastRow && line < m_Grid.RowGetCount(); ++line) {
            auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
            if (!entry || entry->listRow.empty())
                continue;
            if (!yes) {
                RewriteSummaryRowTexts(line);
                continue;
            }
            for (long col = std::max(range.firstColumn, 1L); col <= range.lastColumn && col < m_Grid.ColumnGetCount();
                 ++col) {
                const std::string title = platform::ToUtf8(m_Grid.CellGetValue(0, col));
                const RowData& first = *entry->listRow.front();
                if (title == "项目名称") {
                    m_Grid.CellSetText(line, col, first.strMingcheng);
                } else if (title == "项目位置") {
                    m_Grid.CellSetText(line, col, first.strGuige);
                } else if (failed || !ApplyCellEdit(line, col, &regroup, &notCarried)) {
                    // One message for the whole Delete: after a failed store
                    // the cells that follow show what is stored.
                    failed = true;
                    if (TableKind() == kSummaryTable)
                        RewriteSummaryRowTexts(line, col);
                }
            }
        }
    } catch (const std::exception& e) {
        platform::ShowFailure(GetFrame(), wxString::FromUTF8("无法读取确认量。"), e);
    }
    // Bill codes taken away move their rows under 未套清单项目: the bill
    // summary places them once every selected cell is done.
    if (regroup)
        RefreshTableGrid();
    m_Grid.GridRefresh();
    if (!notCarried.empty())
        platform::Inform(platform::ToWx(notCarried), GetFrame());
}

void CTableView::RewriteSummaryRowTexts(long line, long onlyColumn)
{
    auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
    if (!entry || entry->listRow.empty())
        return;
    const RowData& first = *entry->listRow.front();
    const int mode = m_iLastFillMode;
    auto put = [&](const char* title, const std::function<std::string()>& text) {
        const long col = FindViewColumnByHeader(wxString::FromUTF8(title));
        if (col >= 0 && (onlyColumn < 0 || col == onlyColumn))
            m_Grid.CellSetText(line, col, text());
    };
    if (mode == 4 || mode == 5)
        put("楼层", [&] { return first.strFenbu; });
    if (mode == 2 || mode == 5)
        put("房号", [&] { return first.strBuwei; });
    put("项目名称", [&] { return first.strMingcheng; });
    put("项目位置", [&] { return first.strGuige; });
    put("单位", [&] { return first.strDanwei; });
    put("确认量", [&] {
        if (!m_Database)
            throw std::runtime_error("无法打开工程数据库。");
        ManageFile store;
        entry->strConfirmed.clear();
        for (const QuerenliangKey& key : QuerenliangKeysOf(mode, *entry, PaixuKind::Quantity))
            if (entry->strConfirmed = store.Access_Get_Querenliang(*m_Database, key); !entry->strConfirmed.empty())
                break;
        return ConfirmedQuantityText(entry->strConfirmed);
    });
    if (const long col = FindViewColumnByHeader(wxString::FromUTF8("工程量")); col >= 0)
        m_Grid.CellSetReadOnly(line, col, 1);
}
