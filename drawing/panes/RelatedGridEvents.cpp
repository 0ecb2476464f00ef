/*
 * Turns the mouse, keyboard and edit events of the related-item grid into changes of the grid, of
 * the editor window that follows it and of the stored records. Row 0 holds the headers, and
 * columns 0 and 1 hold the number and the tick, so the handlers keep row texts to rows from 1 and
 * columns from 2. A finished edit is stored first and only then passed to the editor and the
 * record in memory. Cut and paste share m_bRelatedCut and the rows' back colour: cutting only
 * marks rows, and the next paste moves them.
 */
#include "settings/store/ProgramState.h"
#include "settings/store/RelatedItemStore.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/records/Xgx.h"
#include "libraries/XiangguanxiangDlg.h"
#include "platform/Sqlite.h"
#include "platform/Clipboard.h"
#include "platform/TabText.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/GridLineColours.h"

#include <wx/grid.h>
#include <wx/propgrid/propgrid.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// A related row's column: the record's text it shows and whether the
// settings table keeps it.
struct RelatedField {
    const wchar_t* header;
    std::string Xgx::*text;
    bool stored;
};

// The header text is the key that ties a grid column to a record member, so it must equal the text
// in the grid's row 0 exactly. Edits to the last four fields reach the record in memory but not
// the settings table.
constexpr RelatedField kRelatedFields[] = {
    {L"项目名称", &Xgx::strName, true},      {L"项目位置", &Xgx::strWeizhi, true},
    {L"计算规则", &Xgx::strGuize, true},     {L"单位", &Xgx::strDanwei, true},
    {L"增量", &Xgx::strZengjia, false},      {L"扣减", &Xgx::strKoujian, false},
    {L"倍数", &Xgx::strBeishu, false},       {L"描述", &Xgx::strMiaoshu, false}};

// Gives null for a header that is no record text, such as the tick column's; callers take that as
// a column to leave alone.
const RelatedField* RelatedFieldOf(const wxString& header)
{
    for (const auto& field : kRelatedFields)
        if (header == field.header)
            return &field;
    return nullptr;
}

// The editor's cells in the order the display settings switch them.
struct EditorCell {
    const wchar_t* caption;
    int SetXiangguanxiang::*flag;
};

// The flag names do not follow the captions: 增量 is switched by iDinge, 扣减 by iQingdan and 描述 by
// iHoudu. The order differs from kRelatedFields too, with 单位 after 扣减.
constexpr EditorCell kEditorCells[] = {
    {L"项目名称", &SetXiangguanxiang::iMingcheng}, {L"项目位置", &SetXiangguanxiang::iGuige},
    {L"计算规则", &SetXiangguanxiang::iGuize},     {L"增量", &SetXiangguanxiang::iDinge},
    {L"扣减", &SetXiangguanxiang::iQingdan},       {L"单位", &SetXiangguanxiang::iDanwei},
    {L"倍数", &SetXiangguanxiang::iBeishu},        {L"描述", &SetXiangguanxiang::iHoudu}};

}  // namespace

void CPropertiesWnd::BindRelatedGridEvents()
{
    const int id = kRelatedGridId;
    Bind(EVT_VURAVO_LCLICK_UP, &CPropertiesWnd::OnRelatedLClickUp, this, id);
    Bind(EVT_VURAVO_DBLCLICK, &CPropertiesWnd::OnRelatedDblClick, this, id);
    Bind(EVT_VURAVO_KEY_PRESS, &CPropertiesWnd::OnRelatedKeyPress, this, id);
    Bind(EVT_VURAVO_KEY_UP, &CPropertiesWnd::OnRelatedKeyUp, this, id);
    Bind(EVT_VURAVO_RCLICK_UP, &CPropertiesWnd::OnRelatedRClickUp, this, id);
    Bind(EVT_VURAVO_CELL_END_EDIT, &CPropertiesWnd::OnRelatedCellEndEdit, this, id);
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, &CPropertiesWnd::OnRelatedCheckBox, this, id);
    // A lambda stands in here because OnRelatedCellButton takes a row and a column, not the event.
    Bind(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, [this](CVuRaVOEvent& event) { OnRelatedCellButton(event.nRow, event.nCol); },
         id);
}

void CPropertiesWnd::OnRelatedLClickUp(CVuRaVOEvent& event)
{
    if (!m_pRelatedItemDlg)
        return;
    // A click on the header or outside the cells closes the editor. A click on a row only moves an
    // editor that is already open; opening it takes a double click in column 0.
    if (event.nRow <= 0 || event.nCol < 0)
        m_pRelatedItemDlg->Hide();
    else if (m_pRelatedItemDlg->IsShown())
        ShowRelatedRowInEditor(event.nRow, 0);
}

void CPropertiesWnd::OnRelatedDblClick(CVuRaVOEvent& event)
{
    if (!m_pRelatedItemDlg || event.nRow <= 0 || event.nCol != 0)
        return;
    // Filled and placed before it is shown, so it does not come up with the texts of the row it
    // showed last.
    ShowRelatedRowInEditor(event.nRow, 0);
    m_pRelatedItemDlg->Show();
}

void CPropertiesWnd::OnRelatedKeyPress(CVuRaVOEvent& event)
{
    const long key = event.nChar;
    // Tested before the Ctrl flag, so this key clears the cells whether or not Ctrl is down.
    if (key == 0x2E) {
        ClearRelatedCells();
        return;
    }
    // The key's own flags say whether Ctrl is down: a flag kept from Ctrl's
    // press would stay set when its release went to another window.
    if (!(event.nFlags & CVuRaVOEvent::kKeyControl))
        return;
    if (key == 'X')
        CutRelatedRows();
    else if (key == 'C')
        CopyRelatedCells();
    else if (key == 'V')
        PasteRelatedCells();
}

void CPropertiesWnd::OnRelatedKeyUp(CVuRaVOEvent& event)
{
    if (event.nChar == 0x26 || event.nChar == 0x28) {
        long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;
        m_gridRelated.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn);
        // The editor follows the selection only while it is visible; firstRow > 0 rules out the
        // header and the starting value -1.
        if (m_pRelatedItemDlg && m_pRelatedItemDlg->IsShown() && firstRow > 0)
            ShowRelatedRowInEditor(firstRow, 0);
    }
}

void CPropertiesWnd::OnRelatedRClickUp(CVuRaVOEvent& event)
{
    if (event.nRow <= 0 || event.nCol <= 1)
        return;
    const std::string text = PickedDrawingText();
    // An empty pick leaves the cell's text as it was.
    if (!text.empty())
        m_gridRelated.CellSetValue(event.nRow, event.nCol, platform::ToWx(text));
}

void CPropertiesWnd::OnRelatedCellEndEdit(CVuRaVOEvent& event)
{
    // A cell left as it was changes nothing and writes nothing.
    if (event.nType == 1 && event.nRow > 0)
        StoreRelatedRowCells(event.nRow, event.nCol);
}

void CPropertiesWnd::OnRelatedCheckBox(CVuRaVOEvent& event)
{
    if (event.nCol != 1 || event.nRow <= 0)
        return;
    // The back colour is also what marks a cut row, so ticking or unticking a row between cut and
    // paste takes it out of the move.
    m_gridRelated.RowSetBackColor(event.nRow, event.iChecked == 1 ? frame::kTickedLineColour : frame::kPlainLineColour);
    m_gridRelated.GridRefresh();
}

// Brings one edited cell to the settings table, the editor and the record, in that order, so that
// a failed store leaves the last two untouched. Without a record only the editor is updated.
void CPropertiesWnd::StoreRelatedRowCells(long row, long column)
{
    if (row <= 0 || row >= m_gridRelated.RowGetCount() || column < 0)
        return;
    const wxString header = m_gridRelated.CellGetValue(0, column);
    const RelatedField* field = RelatedFieldOf(header);
    if (!field)
        return;
    const wxString text = m_gridRelated.CellGetValue(row, column);
    Xgx* record = RelatedRecord(row);
    if (record && field->stored) {
        // The change is made on a copy: if storing fails, the record still has the old text, from
        // which the cell is restored.
        Xgx changed = *record;
        changed.*field->text = platform::ToUtf8(text);
        if (!StoreRelatedItems("相关项无法保存",
                               [&](platform::Database& db) { relateditems::StoreTexts(db, changed); })) {
            // The cell shows what is stored.
            m_gridRelated.CellSetValue(row, column, platform::ToWx(record->*field->text));
            return;
        }
    }
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->SetCellText(header, text);
    if (record)
        record->*field->text = platform::ToUtf8(text);
}

// Fills the editor from the given row and places it by the given cell; `column` matters for the
// position only.
void CPropertiesWnd::ShowRelatedRowInEditor(long row, long column)
{
    CXiangguanxiangDlg* editor = m_pRelatedItemDlg;
    if (!editor || row <= 0 || row >= m_gridRelated.RowGetCount())
        return;
    editor->m_iRow = row;
    wxPropertyGrid& list = *editor->m_wndPropList;
    const SetXiangguanxiang& shown = Program().AppSettings.m_setXiangguanxiang;
    list.Freeze();
    // All cells are hidden first, so those switched off in the settings stay hidden after the loop
    // below brings back the others.
    for (CMFCPropertyGridTongyong* cell : editor->m_cells)
        if (cell)
            list.HideProperty(cell, true);
    int attached = 0;
    for (const auto& entry : kEditorCells) {
        CMFCPropertyGridTongyong* cell = editor->Cell(entry.caption);
        if (!cell || shown.*entry.flag != 1)
            continue;
        // To the end of the group in the settings' order, the cell kept.
        list.RemoveProperty(cell);
        list.AppendIn(editor->m_groupData, cell);
        list.HideProperty(cell, false);
        ++attached;
    }
    list.Thaw();
    list.Refresh();
    // Three extra lines and 5 pixels are added to the attached cells: 8 cells at a row height of
    // 20 give (3 + 8) * 20 + 5 = 225.
    const int height = (3 + attached) * list.GetRowHeight() + 5;
    long left = 0, top = 0, right = 0, bottom = 0;
    m_gridRelated.CellGetRect(row, column, &left, &top, &right, &bottom);
    const wxPoint corner = m_gridRelated.GetWindow()->GetGridWindow()->ClientToScreen(wxPoint(left, bottom));
    // The editor's bottom right corner meets the cell's bottom left one. With that corner at (900,
    // 600) and a height of 225, the editor starts at (475, 375).
    editor->SetSize(corner.x - 425, corner.y - height, 425, height);
    // Texts are handed over for every record column, including those whose editor cell is hidden.
    for (long each = 2; each < m_gridRelated.ColumnGetCount(); ++each) {
        const wxString header = m_gridRelated.CellGetValue(0, each);
        if (RelatedFieldOf(header))
            editor->SetCellText(header, m_gridRelated.CellGetValue(row, each));
    }
}

void CPropertiesWnd::ClearRelatedCells()
{
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;
    m_gridRelated.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn);
    // The limits keep the header, number and tick: a selection of rows 0 to 3 and columns 0 to 4
    // clears rows 1 to 3 in columns 2 to 4. With lastRow still -1 the loop does not run.
    for (long row = std::max(firstRow, 1L); row <= lastRow && row < m_gridRelated.RowGetCount(); ++row)
        for (long column = std::max(firstColumn, 2L); column <= lastColumn; ++column)
            m_gridRelated.CellSetValue(row, column, wxString());
    m_gridRelated.GridRefresh();
}

void CPropertiesWnd::CutRelatedRows()
{
    if (m_gridRelated.RowGetCount() <= 1)
        return;
    long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;
    m_gridRelated.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn);
    // With no row below the header selected, an earlier cut stays pending.
    if (lastRow < 1)
        return;
    m_bRelatedCut = true;
    platform::ClearClipboard();
    firstRow = std::max(firstRow, 1L);
    // Every other row is painted plain, so the marks of an earlier cut do not add to this one.
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row)
        m_gridRelated.RowSetBackColor(row,
                                      row >= firstRow && row <= lastRow ? frame::kCutLineColour : frame::kPlainLineColour);
    m_gridRelated.GridRefresh();
}

void CPropertiesWnd::CopyRelatedCells()
{
    // Without this reset the next paste would move the rows marked earlier instead of taking the
    // clipboard's text.
    m_bRelatedCut = false;
    platform::CopyVuRaVOSelection(m_gridRelated);
}

void CPropertiesWnd::PasteRelatedCells()
{
    long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;
    m_gridRelated.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn);
    if (firstRow < 0 || firstColumn < 0)
        return;
    if (m_bRelatedCut) {
        // Cleared before the move is tried, so one cut leads to one attempt, whether or not
        // storing succeeds.
        m_bRelatedCut = false;
        // The grey rows move below the selection's first row with their
        // records; the new order is stored before the grid changes.
        std::vector<long> cut;
        for (long row = 1; row < m_gridRelated.RowGetCount(); ++row)
            if (m_gridRelated.RowGetBackColor(row) == frame::kCutLineColour)
                cut.push_back(row);
        // Rows restriped since the cut are no longer marked: nothing moves.
        if (cut.empty())
            return;
        const long after = std::min(firstRow, m_gridRelated.RowGetCount() - 1);
        // Holds the old row numbers in their new sequence. With five rows, 2 and 3 cut and row 5
        // selected, it becomes 1, 4, 5, 2, 3.
        std::vector<long> order;
        auto isCut = [&](long row) { return std::find(cut.begin(), cut.end(), row) != cut.end(); };
        // With the header selected the cut rows go to the top: 2, 3, 1, 4, 5. The loop starts at 1
        // and so cannot insert them again.
        if (after == 0)
            order = cut;
        for (long row = 1; row < m_gridRelated.RowGetCount(); ++row) {
            if (!isCut(row))
                order.push_back(row);
            // Checked for cut rows as well: pasting onto row 2, itself cut, gives 1, 2, 3, 4, 5
            // and loses no row.
            if (row == after)
                order.insert(order.end(), cut.begin(), cut.end());
        }
        // The moved rows come unticked, as new rows do.
        if (ReorderRelatedRows(order, "相关项的顺序无法保存"))
            for (std::size_t i = 0; i < order.size(); ++i)
                if (isCut(order[i]))
                    m_gridRelated.CellSetChecked(static_cast<long>(i) + 1, 1, 0);
        // Runs after a failed store too, as the cut marks have to go either way.
        StripeRelatedRows();
        return;
    }
    // Only the selection's first cell counts; the clipboard text decides how far the paste
    // reaches. Lines past the last row are dropped, since no rows are added.
    long row = firstRow;
    for (const auto& line : platform::SplitTabText(platform::ReadClipboardText())) {
        if (row >= m_gridRelated.RowGetCount())
            break;
        // The header keeps its text: a line for it is used up, as fields for
        // the number and tick columns are.
        for (size_t i = 0; row > 0 && i < line.size(); ++i) {
            // With firstColumn 0, the first two fields of a line are skipped and the third lands
            // in column 2.
            const long column = firstColumn + static_cast<long>(i);
            if (column > 1 && column < m_gridRelated.ColumnGetCount())
                m_gridRelated.CellSetValue(row, column, platform::ToWx(line[i]));
        }
        ++row;
    }
    m_gridRelated.GridRefresh();
}
