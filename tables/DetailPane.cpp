// The detail rows pane (明细窗口) and what it shares with its review twin:
// the grid laid out from the Set_Row widths, the listing of rows, the
// selection sum, and for the own rows the marks, colours, use texts, the
// clipboard and the way back to a row's drawing.
#include "tables/TablePanes.h"

#include "ui/AppFrame.h"
#include "settings/store/ProgramState.h"
#include "ui/CommandIds.h"
#include "tables/fill/TableKinds.h"
#include "ui/DrawingWindowLink.h"
#include "calc/Formula.h"
#include "calc/UnitSums.h"
#include "Ordaline/Records.h"
#include "platform/Clipboard.h"
#include "platform/TabText.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/TableChange.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "ui/DrawingWindowLink.h"
#include "ui/PaneFrame.h"

#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <unordered_set>

namespace {

constexpr int kDetailPaneWhite = 0xFFFFFF;
constexpr int kDetailPaneBlack = 0x000000;
// Colour values carry blue in the high byte and red in the low one, so 0xFF0000 is blue here, and
// the yellow menu entry 0x00FFFF is full green plus full red.
constexpr int kDetailPaneBlue = 0xFF0000;
constexpr const char* kDetailPaneMark = "√";
constexpr long kDetailPaneDeleteKey = 46;

// The popup menu's colours, cmd::ID_DETAIL_COLOUR_FIRST to cmd::ID_DETAIL_COLOUR_CLEAR.
constexpr int kDetailPaneColours[] = {kRowColourOrange, kRowColourRed, 0x00FFFF, 0x25DA57, 0xD97B26, 0xFF00FF, 0};
// The texts run parallel to kDetailPaneColours and to the command ids from
// cmd::ID_DETAIL_COLOUR_FIRST on, so a new colour needs an entry at the same place in both arrays,
// and AppendColourItems counts up to 7 by hand.
constexpr const char* kDetailPaneColourTexts[] = {"橙色", "红色", "黄色", "绿色", "蓝色", "紫色", "擦除颜色"};

}  // namespace

// ---- what both detail panes share ---------------------------------------------------

CDetailGridPane::CDetailGridPane(wxWindow* parent, int id, int gridId) : wxPanel(parent, id)
{
    m_Grid.Create(wxRect(wxPoint(0, 0), GetClientSize()), this, gridId);
    platform::SetUpVuRaVO(m_Grid);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Grid.GetWindow(), 1, wxEXPAND);
    SetSizer(sizer);
    // Row 0 is the header and exists from the start; data lines therefore count from 1 in both
    // this class and CTableRow.
    m_Grid.RowSetCount(1);
    // Skip lets the default handling lay out the sizer as well. A size event that arrives before
    // LayOutColumns finds m_columns empty, and FitColumnsToPane then changes nothing.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FitColumnsToPane();
    });
    // The main frame drops right-button releases outside the grids it knows.
    if (AppFrame* mainFrame = GetAppFrame(); mainFrame && m_Grid.GetWindow())
        mainFrame->AllowRightButtonIn(m_Grid.GetWindow());
}

CTableFrame* CDetailGridPane::Frame() const
{
    return ui::OwningFrame<CTableFrame>(this);
}

// Yields null both when the pane has no CTableFrame and when the frame's view is of another class,
// so callers test the result before use.
CTableView* CDetailGridPane::View() const
{
    CTableFrame* frame = Frame();
    return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
}

// Row 0 stays because it holds the captions that ColumnOf and the sum look up; a grid with nothing
// but the header is left alone.
void CDetailGridPane::ClearRows()
{
    const long rows = m_Grid.RowGetCount();
    if (rows > 1)
        m_Grid.RowDelete(1, rows - 1);
}

// Columns come and go with the Set_Row widths, so a column is found by its caption rather than by
// a fixed number. Callers take a negative result to mean that the column is not laid out.
long CDetailGridPane::ColumnOf(const char* caption) const
{
    return platform::FindVuRaVOColumn(m_Grid, wxString::FromUTF8(caption), 0);
}

// Adds up the widths asked for in m_columns, not the possibly narrower ones FitColumnsToPane gave
// the grid, so the result does not shrink with the pane.
int CDetailGridPane::ColumnsWidth() const
{
    int width = 0;
    for (const Column& column : m_columns)
        width += column.width;
    return width + GridFrameWidth();
}

int CDetailGridPane::GridFrameWidth() const
{
    int width = 0;
    if (const wxGrid* window = m_Grid.GetWindow()) {
        // Border and scroll bar take room from the columns. GetMetric answers -1 where the
        // platform has no such value, hence the lower bound of 0.
        width += window->GetWindowBorderSize().x;
        // Reserved whether or not the rows listed now need the bar.
        width += std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window), 0);
    }
    return width;
}

void CDetailGridPane::AddColumn(std::vector<Column>& columns, bool present, const std::string& caption, int width,
                                bool readOnly, bool quantity)
{
    if (present)
        columns.push_back({caption, width, readOnly, quantity});
}

// One width setting governs several columns: iXiaoji gives 小计, 合计 and the change column their
// width, iBeishu only 倍数. With iXiaoji 60 and iBeishu 40 the block takes 60 + 40 + 60 = 160; in a
// review the twins and the change column make it 5 * 60 + 2 * 40 = 380. A width of 0 drops the
// columns that depend on it.
void CDetailGridPane::AddQuantityColumns(std::vector<Column>& columns, const SetRow& w, bool review,
                                         const std::string& twinPrefix, const char* changeCaption)
{
    AddColumn(columns, w.iXiaoji > 0, "小计", w.iXiaoji, true, true);
    AddColumn(columns, w.iXiaoji > 0 && review, twinPrefix + "小计", w.iXiaoji, true, true);
    AddColumn(columns, w.iBeishu > 0, "倍数", w.iBeishu, true, true);
    AddColumn(columns, w.iBeishu > 0 && review, twinPrefix + "倍数", w.iBeishu, true, true);
    AddColumn(columns, w.iXiaoji > 0, "合计", w.iXiaoji, true, true);
    AddColumn(columns, w.iXiaoji > 0 && review, twinPrefix + "合计", w.iXiaoji, true, true);
    AddColumn(columns, w.iXiaoji > 0 && review, changeCaption, w.iXiaoji, true, true);
}

void CDetailGridPane::LayOutColumns(const std::vector<Column>& columns)
{
    // Kept before the grid is touched, because FitColumnsToPane, called at the end, reads the
    // widths and the quantity flags from m_columns.
    m_columns = columns;
    std::vector<platform::VuRaVOColumn> layout;
    for (const Column& column : columns)
        layout.push_back({platform::ToWx(column.caption), column.width});
    m_Grid.GridSetAllowDraw(0);
    m_Grid.ColumnSetCount(0);
    platform::LayOutVuRaVO(m_Grid, layout, 1);
    m_Grid.GridSetAllowDraw(0);
    // The first two columns stay in sight when the grid is scrolled sideways; in the detail rows
    // pane these are 序号 and 关联.
    m_Grid.GridSetFreezeLeftCols(2);
    m_Grid.GridSetDrawFreezeLine(0);
    for (long col = 0; col < static_cast<long>(columns.size()); ++col) {
        CDiDaColumn object = m_Grid.ColumnGetObject(col);
        // A quantity column is locked even if its readOnly flag is not set, since its figures are
        // not typed in here.
        if (columns[col].readOnly || columns[col].quantity)
            object.SetiReadOnly(1);
        if (columns[col].quantity) {
            object.SetnAlign(6);
            object.SetcrTextColor(kDetailPaneBlue);
        }
    }
    m_Grid.GridSetAllowDraw(1);
    m_Grid.RowSetHeight(0, m_Grid.RowGetHeight(0));
    FitColumnsToPane();
}

void CDetailGridPane::FitColumnsToPane()
{
    // While LayOutColumns is at work, m_columns can already describe the new layout when the grid
    // does not have its columns yet. Widths set then would land on the wrong columns, so a
    // differing count ends the call.
    if (m_Grid.ColumnGetCount() != static_cast<long>(m_columns.size()))
        return;
    std::vector<int> widths;
    int total = 0;
    // The widths start from m_columns on each call, not from what the grid has now. That is how
    // columns narrowed earlier get their full width back when the pane grows.
    for (const Column& column : m_columns) {
        widths.push_back(column.width);
        total += column.width;
    }
    // A pane narrower than its columns (a laptop's screen) keeps the
    // quantities whole, 小计 and 合计 last of all: the text columns give up
    // width, the widest first, none below a few characters.
    constexpr int kNarrowestText = 48;
    // Takes off one pixel per pass, from the widest text column at that moment; on a tie the
    // leftmost gives way. With text columns of 100 and 80 and 30 pixels too many, the first drops
    // to 80 in 20 passes, then the two take turns and end at 75 and 75. Equal columns so shrink
    // evenly.
    for (int excess = total - (GetClientSize().x - GridFrameWidth()); excess > 0; --excess) {
        std::size_t widest = widths.size();
        for (std::size_t col = 0; col < widths.size(); ++col)
            if (!m_columns[col].quantity && widths[col] > kNarrowestText &&
                (widest == widths.size() || widths[col] > widths[widest]))
                widest = col;
        // No text column above the limit is left, so the rest of the excess stays and the columns
        // remain wider than the pane. A column that starts below the limit, such as 序号 with 35,
        // keeps its width.
        if (widest == widths.size())
            break;
        --widths[widest];
    }
    bool changed = false;
    for (long col = 0; col < static_cast<long>(widths.size()); ++col)
        changed = changed || m_Grid.ColumnGetWidth(col) != widths[static_cast<std::size_t>(col)];
    // Size events can come in quick succession, and a grid that already has these widths is not
    // redrawn.
    if (!changed)
        return;
    m_Grid.GridSetAllowDraw(0);
    for (long col = 0; col < static_cast<long>(widths.size()); ++col)
        m_Grid.ColumnSetWidth(col, widths[static_cast<std::size_t>(col)]);
    m_Grid.GridSetAllowDraw(1);
    m_Grid.RowSetHeight(0, m_Grid.RowGetHeight(0));
}

// Replaces the listed lines; the pointers in rows must not be null. The grid keeps plain pointers,
// so the records and the source must outlive the listing. The source arrives untyped and lands in
// column 0: whoever reads it back has to name its real type, as OnDetailRowClick does with
// HUIZONG_VAL.
void CDetailGridPane::ListRows(void* source, const std::vector<RowData*>& rows)
{
    m_Grid.GridSetAllowDraw(0);
    ClearRows();
    const long count = static_cast<long>(rows.size());
    if (count > 0)
        m_Grid.RowInsert(0, count, 1);
    for (long line = 1; line <= count; ++line) {
        WriteRow(*rows[line - 1], line);
        m_Grid.CellSetItemPtr(line, 0, source);
    }
    m_Grid.GridSetAllowDraw(1);
    // The header takes its height from the view's own grid, so that the two headers match.
    if (CTableView* view = View())
        m_Grid.RowSetHeight(0, view->m_Grid.RowGetHeight(0));
}

// Gives the selected data lines, first and last included, with the header cut off. A selection of
// rows 0 to 3 becomes 1 to 3; the header alone becomes 1 to 0, which is empty, and the result is
// false. On false the two output values are not to be used.
bool CDetailGridPane::SelectedRows(long& first, long& last) const
{
    long firstColumn = -1, lastColumn = -1;
    if (!m_Grid.GridGetSelectRange(&first, &firstColumn, &last, &lastColumn) || first < 0 || last < first)
        return false;
    first = std::max(first, 1L);
    last = std::min(last, m_Grid.RowGetCount() - 1);
    return first <= last;
}

// The leftmost column titled 单位 or 计量单位 supplies the unit. Without such a column the result is
// empty, and ShowGridColumnSum then adds the line under an empty unit.
std::string GridLineUnit(const CVuRaVO& grid, long line)
{
    for (long column = 0; column < grid.ColumnGetCount(); ++column)
        if (const wxString title = grid.CellGetValue(0, column);
            title == wxString::FromUTF8("单位") || title == wxString::FromUTF8("计量单位"))
            return platform::ToUtf8(grid.CellGetValue(line, column));
    return std::string();
}

// Sums per unit, so that metres and pieces are not mixed in one figure. It works on a selection
// within a single column whose caption is in summedColumns; otherwise it returns early and the
// status text stays as it was.
void ShowGridColumnSum(CVuRaVO& grid, const std::vector<std::string>& summedColumns, const CellNumber& numberOf,
                       const LineUnit& unitOf)
{
    long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;
    if (!grid.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn) || firstColumn < 0 ||
        firstColumn != lastColumn)
        return;
    const std::string caption = platform::ToUtf8(grid.CellGetValue(0, firstColumn));
    if (std::find(summedColumns.begin(), summedColumns.end(), caption) == summedColumns.end())
        return;
    const long count = grid.GridGetSelectedCount();
    if (count <= 0)
        return;
    calc::UnitSums sums;
    for (long i = 0; i < count; ++i) {
        long line = -1, column = -1;
        // The cells are asked for one by one, so lines between them that are not selected do not
        // count. A selected header cell is passed over here.
        if (!grid.GridGetSelectedCell(i, &line, &column) || column != firstColumn || line < 1)
            continue;
        // unitOf, if given, decides alone: an empty optional leaves the line out of the sum, and
        // there is no fallback to the unit shown in the grid.
        const std::optional<std::string> unit = unitOf ? unitOf(line) : GridLineUnit(grid, line);
        if (!unit)
            continue;
        // numberOf may supply a value other than the one displayed. If it is missing or gives
        // nothing for this cell, the cell's text is read as the number.
        const std::optional<double> number = numberOf ? numberOf(line, column, caption) : std::nullopt;
        sums.Add(*unit, number ? *number : calc::ReadNumber(platform::ToUtf8(grid.CellGetValue(line, column))));
    }
    if (AppFrame* mainFrame = GetAppFrame())
        mainFrame->SetStatusPaneText(wxString::FromUTF8("选中单元格合计：") + platform::ToWx(sums.Text()),
                                     grid.GetWindow());
}

void CDetailGridPane::ShowPaneMenu(wxMenu& menu)
{
    PopupMenu(&menu);
}

void CDetailGridPane::AppendColourItems(wxMenu& menu)
{
    for (int i = 0; i < 7; ++i) {
        // The last entry clears the colour instead of setting one, so a separator sets it apart.
        if (i == 6)
            menu.AppendSeparator();
        menu.Append(cmd::MenuId(cmd::ID_DETAIL_COLOUR_FIRST + i), wxString::FromUTF8(kDetailPaneColourTexts[i]));
    }
}

// A result of 0 means no colour. The clear command gives it through the table's last entry, and a
// command outside the colour range gives it too, so callers check the range first if they must
// tell the two apart.
int CDetailGridPane::ColourOfCommand(int command)
{
    return command >= cmd::ID_DETAIL_COLOUR_FIRST && command <= cmd::ID_DETAIL_COLOUR_CLEAR
               ? kDetailPaneColours[command - cmd::ID_DETAIL_COLOUR_FIRST]
               : 0;
}

// Stores the colours as one change and paints the lines only after that has succeeded, so a failed
// save leaves the grid as it was. The pairs hold a grid line and a colour; lines without a record
// in column 1 add nothing to the change.
bool CDetailGridPane::StoreRowColours(Project* project, const std::vector<std::pair<long, int>>& colours)
{
    TableChange change;
    for (const auto& [line, colour] : colours)
        if (auto* row = m_Grid.CellGetItemPtr<RowData>(line, 1))
            change.rows.push_back({row, "iRowColor", std::to_string(colour)});
    CTableView* view = View();
    if (!MakeTableChange(project, change, view ? view->GetTableFrame() : nullptr, this,
                         wxString::FromUTF8("行颜色没有保存。")))
        return false;
    m_Grid.GridSetAllowDraw(0);
    // Colour 0 is stored as it is but painted white, as 0 would be black for the grid.
    for (const auto& [line, colour] : colours)
        m_Grid.RowSetBackColor(line, colour ? colour : kDetailPaneWhite);
    m_Grid.GridSetAllowDraw(1);
    m_Grid.RowSetHeight(0, m_Grid.RowGetHeight(0));
    return true;
}

// ---- the detail rows pane ----------------------------------------------------------

CTableRow::CTableRow(wxWindow* parent) : CDetailGridPane(parent, IDD, IDC_GRID)
{
    Bind(EVT_VURAVO_LCLICK_UP, &CTableRow::OnGridLClickUp, this, IDC_GRID);
    // OnDetailRowClick answers the double click, despite its name; the single click goes to
    // OnGridLClickUp.
    Bind(EVT_VURAVO_DBLCLICK, [this](CVuRaVOEvent& event) { OnDetailRowClick(event.nRow, event.nCol); }, IDC_GRID);
    Bind(EVT_VURAVO_RCLICK_UP, [this](CVuRaVOEvent& event) { ShowDetailRowMenu(event.nRow, event.nCol); }, IDC_GRID);
    Bind(EVT_VURAVO_CELL_END_EDIT, [this](CVuRaVOEvent& event) { OnGridCellEndEdit(event.nRow, event.nCol); },
         IDC_GRID);
    Bind(EVT_VURAVO_KEY_PRESS, &CTableRow::OnGridKeyPress, this, IDC_GRID);
    Bind(EVT_VURAVO_KEY_UP, &CTableRow::OnGridKeyUp, this, IDC_GRID);
    // One handler takes the whole range of detail commands. Menu ids differ from command numbers,
    // so the id is turned back before OnDetailRowCommand compares it.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnDetailRowCommand(cmd::CommandOfMenuId(event.GetId())); },
         cmd::MenuId(cmd::ID_DETAIL_COMMAND_FIRST), cmd::MenuId(cmd::ID_DETAIL_COMMAND_LAST));
}

void CTableRow::SetupDetailRowColumns(const Project& project)
{
    const SetRow& w = Program().AppSettings.m_setRow;
    const bool review = project.iShenji == 1;
    // 序号 and 关联 must stay columns 0 and 1. Other methods reach them by number: cell 0 shows the
    // mark or line number and carries the source entry, cell 1 carries the RowData. These three
    // columns do not depend on the settings.
    std::vector<Column> columns = {{"序号", 35}, {"关联", 35}, {"所属图纸", 60}};
    AddColumn(columns, w.iFenbu > 0, "楼层", w.iFenbu);
    AddColumn(columns, w.iBuwei > 0, "房号", w.iBuwei);
    AddColumn(columns, w.iYongtu > 0, "用途", w.iYongtu);
    AddColumn(columns, w.iMingcheng > 0, "项目名称", w.iMingcheng);
    AddColumn(columns, w.iGuige > 0, "项目位置", w.iGuige);
    AddColumn(columns, w.iDanwei > 0, "单位", w.iDanwei);
    AddColumn(columns, w.iDian > 0, "小数点", w.iDian);
    AddColumn(columns, w.iGuize > 0, "计算规则", w.iGuize);
    // The formula columns are read-only but not quantities, so they may give up width in a narrow
    // pane.
    AddColumn(columns, w.iGong > 0, "计算式", w.iGong, true);
    AddColumn(columns, w.iGong > 0 && review, "(原)计算式", w.iGong, true);
    AddColumn(columns, w.iDinge > 0, "增量", w.iDinge);
    AddColumn(columns, w.iQingdan > 0, "扣减", w.iQingdan);
    AddQuantityColumns(columns, w, review, "(原)", "改动增减量");
    LayOutColumns(columns);
}

// The view writes the cells. Without a view the line stays blank, and the methods that look for
// its record in column 1 skip it.
void CTableRow::WriteRow(RowData& row, long line)
{
    if (CTableView* view = View())
        view->WriteSummaryRow(row, line);
}

void CTableRow::OnGridLClickUp(CVuRaVOEvent& event)
{
    event.Skip();
    if (event.nRow < 0 || event.nCol < 0)
        return;
    // The sum comes before the test of the table kind, so it is shown for other tables as well;
    // selecting the matching line in the view is limited to the two summary kinds.
    ShowSelectedSum({"小计", "合计", "(原)小计", "(原)合计"});
    CTableView* view = View();
    const TableClass* table = view ? view->GetTable() : nullptr;
    if (!table || event.nRow < 1 || event.nRow >= m_Grid.RowGetCount() ||
        (view->TableKind() != kSummaryTable && view->TableKind() != kBillSummaryTable))
        return;
    if (const RowData* row = m_Grid.CellGetItemPtr<RowData>(event.nRow, 1))
        SelectSummaryRowOf(*row);
}

// Goes from the detail row back to its summary line: the row's iCount gives the entry, and the
// line is found by comparing pointers, which holds whatever order the summary is sorted in.
void CTableRow::SelectSummaryRowOf(const RowData& row)
{
    CTableView* view = View();
    HUIZONG_VAL* entry = view ? view->EntryOfRow(row.iCount) : nullptr;
    if (!entry)
        return;
    CVuRaVO& grid = view->m_Grid;
    long found = -1;
    for (long line = 1; line < grid.RowGetCount() && found < 0; ++line)
        if (grid.CellGetItemPtr<HUIZONG_VAL>(line, 1) == entry)
            found = line;
    if (found < 0)
        return;
    // The rows that fit below the header from the top row on.
    const long top = std::max(grid.RowGetTop(), 1L);
    const long client = grid.GetWindow()->GetGridWindow()->GetClientSize().GetHeight();
    long height = grid.RowGetHeight(0);
    long lastVisible = top - 1;
    for (long line = top; line < grid.RowGetCount(); ++line) {
        height += grid.RowGetHeight(line);
        if (height > client)
            break;
        lastVisible = line;
    }
    // The summary scrolls only when the line is out of sight, so it does not jump while the user
    // clicks through details that are already in view.
    if (found < top || found > lastVisible)
        grid.RowSetTop(found);
    grid.RowSelect(found);
}

// Shows the entry's state in the summary grid, so bAllMarked must be up to date before the call.
// The search goes on after a match, in case the entry stands on several lines. An unmarked line
// gets its line number back.
void CTableRow::ShowEntryMark(HUIZONG_VAL* entry)
{
    CTableView* view = View();
    if (!view || !entry)
        return;
    CVuRaVO& grid = view->m_Grid;
    for (long line = 1; line < grid.RowGetCount(); ++line) {
        if (grid.CellGetItemPtr<HUIZONG_VAL>(line, 1) != entry)
            continue;
        grid.CellSetTextColor(line, 0, entry->bAllMarked ? kRowColourRed : kDetailPaneBlack);
        grid.CellSetText(line, 0, entry->bAllMarked ? std::string(kDetailPaneMark) : std::to_string(line));
    }
    grid.GridRefresh();
}

void CTableRow::OnDetailRowClick(long row, long column)
{
    CTableView* view = View();
    const TableClass* table = view ? view->GetTable() : nullptr;
    if (row < 0 || column < 0 || row >= m_Grid.RowGetCount() || !table ||
        (view->TableKind() != kSummaryTable && view->TableKind() != kBillSummaryTable))
        return;
    if (row == 0) {
        if (column < 1)
            return;
        m_Grid.GridSortColumn(column, 1);
        // Sorting moves the old numbers along with their rows, so they are written anew from 1.
        // Marked lines keep their mark, which stands in the same cell.
        for (long line = 1; line < m_Grid.RowGetCount(); ++line)
            if (platform::ToUtf8(m_Grid.CellGetValue(line, 0)) != kDetailPaneMark)
                m_Grid.CellSetText(line, 0, std::to_string(line));
        m_Grid.GridRefresh();
        return;
    }
    RowData* record = m_Grid.CellGetItemPtr<RowData>(row, 1);
    if (!record)
        return;
    if (column == 0) {
        const bool mark = platform::ToUtf8(m_Grid.CellGetValue(row, 0)) != kDetailPaneMark;
        TableChange change;
        change.rows.push_back({record, "strFlag", mark ? "1" : ""});
        // The mark is stored before the grid shows it; if that fails, cell and record both keep
        // their former state.
        if (!MakeTableChange(table->pProject, change, view->GetTableFrame(), this, wxString::FromUTF8("标记没有保存。")))
            return;
        m_Grid.CellSetTextColor(row, 0, mark ? kRowColourRed : kDetailPaneBlack);
        m_Grid.CellSetText(row, 0, mark ? std::string(kDetailPaneMark) : std::to_string(row));
        m_Grid.GridRefresh();
        if (auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(row, 0)) {
            // Read from the records, so it has to follow the stored change. In an entry of three
            // rows with two marked, marking the third sets bAllMarked, and unmarking one clears it
            // again.
            entry->bAllMarked = std::all_of(entry->listRow.begin(), entry->listRow.end(),
                                            [](const RowData* r) { return r->strFlag == "1"; });
            ShowEntryMark(entry);
        }
        return;
    }
    // A cell the user may type into (用途) opens for editing, as F2 opens it.
    if (m_Grid.CellStartEdit(row, column))
        return;
    const std::string caption = platform::ToUtf8(m_Grid.CellGetValue(0, column));
    if (caption == "序号" || caption == "用途")
        return;
    // The double-clicked row decides between setting and clearing, but the result goes to the
    // whole selection: if that row has a colour, the selected rows lose theirs, even where they
    // differ.
    SetDetailRowColour(record->iRowColor != 0 ? 0 : kRowColourOrange);
}

void CTableRow::SetDetailRowColour(int colour)
{
    long first = -1, last = -1;
    if (!SelectedRows(first, last))
        return;
    std::vector<std::pair<long, int>> colours;
    for (long line = first; line <= last; ++line)
        colours.emplace_back(line, colour);
    CTableView* view = View();
    const TableClass* table = view ? view->GetTable() : nullptr;
    StoreRowColours(table ? table->pProject : nullptr, colours);
}

void CTableRow::ShowDetailRowMenu(long row, long column)
{
    if (row <= 0 || column < 0 || row >= m_Grid.RowGetCount())
        return;
    // The menu command carries no row, so the row under the pointer is remembered for
    // OnDetailRowCommand.
    m_iMenuRow = static_cast<int>(row);
    const long drawingColumn = ColumnOf("所属图纸");
    const wxString drawing = drawingColumn >= 0 ? m_Grid.CellGetValue(row, drawingColumn) : wxString();
    wxMenu menu;
    menu.Append(cmd::MenuId(cmd::ID_DETAIL_LOCATE_ROW), wxString::FromUTF8("查找本行数据来源"));
    menu.Append(cmd::MenuId(cmd::ID_DETAIL_LOCATE_DRAWING),
                drawing.empty() ? wxString::FromUTF8("查找无图纸数据输入窗口中此表数据来源")
                                : wxString::FromUTF8("查看图纸“") + drawing + wxString::FromUTF8("”中此表数据来源"));
    menu.AppendSeparator();
    AppendColourItems(menu);
    // For a row without a drawing the items are shown but disabled, the colours included.
    if (drawing.empty())
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator())
                item->Enable(false);
    ShowPaneMenu(menu);
}

void CTableRow::OnDetailRowCommand(int command)
{
    CTableView* view = View();
    if (view) {
        // Rebuilt before the command runs, in the order the grid lists the rows now.
        view->m_PendingRowIds.clear();
        for (long line = 1; line < m_Grid.RowGetCount(); ++line)
            if (const RowData* row = m_Grid.CellGetItemPtr<RowData>(line, 1))
                view->m_PendingRowIds.push_back(row->iCount);
    }
    // Colours apply to the selection, whereas the locate commands use the row the menu was opened
    // on. That row is checked against the row count again, as the listing may have become shorter
    // in the meantime.
    if (command >= cmd::ID_DETAIL_COLOUR_FIRST && command <= cmd::ID_DETAIL_COLOUR_CLEAR) {
        SetDetailRowColour(ColourOfCommand(command));
    } else if ((command == cmd::ID_DETAIL_LOCATE_ROW || command == cmd::ID_DETAIL_LOCATE_DRAWING) && m_iMenuRow >= 1 &&
               m_iMenuRow < m_Grid.RowGetCount()) {
        m_LocateRows.clear();
        RowData* record = m_Grid.CellGetItemPtr<RowData>(m_iMenuRow, 1);
        const TableClass* table = view ? view->GetTable() : nullptr;
        if (record && table && table->pProject) {
            auto locate = [this](RowData* row) { m_LocateRows.push_back(row); };
            if (command == cmd::ID_DETAIL_LOCATE_ROW) {
                locate(record);
            } else {
                // Collects the listed rows that share the record's drawing name. With rows from
                // drawings A, B, A and the menu on the first, rows 1 and 3 are taken.
                for (long line = 1; line < m_Grid.RowGetCount(); ++line)
                    if (RowData* row = m_Grid.CellGetItemPtr<RowData>(line, 1); row && row->strDrawName == record->strDrawName)
                        locate(row);
            }
            // Locating a single row opens the drawing of its main row, which may bear another name
            // than the row itself; locating by drawing uses the record's own name. With an empty
            // name, or one the project does not find, no window opens.
            const RowData& owner = command == cmd::ID_DETAIL_LOCATE_ROW ? record->MainRow() : *record;
            if (!owner.strDrawName.empty())
                if (Drawing* drawing = table->pProject->FindDrawing(owner.strDrawName))
                    LocateRowSource(*drawing);
        }
    }
    Refresh();
}

void CTableRow::LocateRowSource(Drawing& drawing)
{
    DrawingWindowLink* window = OpenDrawingWindowLink(drawing);
    if (!window)
        return;
    // Rows are matched by address, so m_LocateRows must point at the same records the window
    // shows. The lambda refers to this local set and is valid only during this call.
    const std::unordered_set<const RowData*> located(m_LocateRows.begin(), m_LocateRows.end());
    window->ShowOnlyRows([&](const RowData& row) { return located.count(&row) != 0; });
    window->BringForward();
}

// ---- use texts and the clipboard ------------------------------------------------------

bool CTableRow::StorePurposes(const std::vector<std::pair<long, std::string>>& cells, long column)
{
    // Takes the typed, pasted and cleared use texts alike. The cells go into one change, so a
    // failed save concerns the whole batch; column is where the texts are shown.
    CTableView* view = View();
    const TableClass* table = view ? view->GetTable() : nullptr;
    TableChange change;
    // The stored text keeps one line feed at its end; the rows and the
    // grid show it without.
    for (const auto& [line, text] : cells)
        if (auto* row = m_Grid.CellGetItemPtr<RowData>(line, 1))
            change.rows.push_back({row, "strBeizhu", text, text + "\n"});
    if (!MakeTableChange(table ? table->pProject : nullptr, change, view ? view->GetTableFrame() : nullptr, this,
                         wxString::FromUTF8("用途没有保存。"))) {
        // After typing, the grid already shows the new text, so the record's text is written back
        // to keep the two in step.
        for (const auto& [line, text] : cells)
            if (const auto* row = m_Grid.CellGetItemPtr<RowData>(line, 1))
                m_Grid.CellSetText(line, column, row->strBeizhu);
        return false;
    }
    for (const auto& [line, text] : cells)
        m_Grid.CellSetText(line, column, text);
    m_Grid.GridRefresh();
    return true;
}

void CTableRow::OnGridCellEndEdit(long row, long column)
{
    // Edits in other columns are not handled here. A hidden 用途 column gives a negative number,
    // which no valid column equals.
    if (row < 1 || column < 0 || row >= m_Grid.RowGetCount() || column != ColumnOf("用途"))
        return;
    wxString text = m_Grid.CellGetValue(row, column);
    text.Trim(true).Trim(false);
    StorePurposes({{row, platform::ToUtf8(text)}}, column);
}

void CTableRow::OnGridKeyPress(CVuRaVOEvent& event)
{
    // The key's own flags say whether Ctrl is down: a state kept from Ctrl's
    // press would stay set when its release went to another window.
    if (!(event.nFlags & CVuRaVOEvent::kKeyControl))
        return;
    if (event.nChar == 'C')
        CopyDetailSelection();
    else if (event.nChar == 'V')
        PasteDetailPurpose();
}

void CTableRow::OnGridKeyUp(CVuRaVOEvent& event)
{
    if (event.nChar == kDetailPaneDeleteKey)
        ClearDetailPurpose();
}

void CTableRow::CopyDetailSelection()
{
    platform::CopyVuRaVOSelection(m_Grid);
}

// The clipboard block is laid from the first selected cell, and only the field that falls on 用途 is
// taken. With 用途 in column 5 and the selection starting at row 2, column 4, the offset is 1: the
// second field of the first three lines goes to rows 2, 3 and 4. How far the selection reaches
// does not matter.
void CTableRow::PasteDetailPurpose()
{
    const long purpose = ColumnOf("用途");
    long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;
    if (purpose < 0 || !m_Grid.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn) || firstRow < 0 ||
        firstColumn < 0)
        return;
    const platform::TabTextRows lines = platform::SplitTabText(platform::ReadClipboardText());
    std::vector<std::pair<long, std::string>> cells;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const long line = firstRow + static_cast<long>(i);
        if (line >= m_Grid.RowGetCount())
            break;
        // If the selection starts at the header, the first clipboard line falls on it and is
        // dropped; the second goes to row 1.
        if (line < 1)
            continue;
        // Negative if the selection starts to the right of 用途, and then nothing is pasted. Lines
        // with too few fields leave their row unchanged.
        const long offset = purpose - firstColumn;
        if (offset >= 0 && offset < static_cast<long>(lines[i].size()))
            cells.emplace_back(line, lines[i][offset]);
    }
    if (!cells.empty())
        StorePurposes(cells, purpose);
}

void CTableRow::ClearDetailPurpose()
{
    const long purpose = ColumnOf("用途");
    long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;
    // The Delete key empties 用途 only if that column lies within the selected ones, so pressing it
    // on other cells loses no texts.
    if (purpose < 0 || !m_Grid.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn) ||
        purpose < firstColumn || purpose > lastColumn)
        return;
    long first = -1, last = -1;
    if (!SelectedRows(first, last))
        return;
    std::vector<std::pair<long, std::string>> cells;
    for (long line = first; line <= last; ++line)
        cells.emplace_back(line, std::string());
    StorePurposes(cells, purpose);
}
