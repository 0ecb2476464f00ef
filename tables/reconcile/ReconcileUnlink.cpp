// Undoing links and correspondences of the reconciliation from the summary
// grid's right-click menu (37505), and the list of the submitted rows still
// unmatched (37506).
#include "ui/CommandIds.h"
#include "tables/fill/TableKinds.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "tables/reconcile/DuiliangShowNo.h"
#include "tables/reconcile/ReconcileChange.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

#include <wx/menu.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// RGB(255, 100, 0) as a COLORREF: the reconciliation cells of an unlinked row.
constexpr long kUnlinkedColour = 0x0064FF;

// A group column of the submitted side: its menu word, the kind word its
// correspondences are stored under, the view's map of them and the field of
// a submitted row that remembers the own value.
struct UnlinkGroupColumn {
    const char* title;
    const char* menuWord;
    const char* kind;
    std::map<std::string, std::string> CTableView::*map;
    std::string ReconcileRowRecord::*linked;
};
// Menu word and kind word are not interchangeable: the third entry shows 分部 in the menu but stores
// its correspondences under 房号, so deletions have to pass `kind`.
constexpr UnlinkGroupColumn kUnlinkGroupColumns[] = {
    {"(送审)楼层", "楼层", "楼层", &CTableView::m_mapBuwei, &ReconcileRowRecord::strGLBuwei},
    {"(送审)系统", "系统", "系统", &CTableView::m_mapXitong, &ReconcileRowRecord::strGLXitong},
    {"(送审)分部", "分部", "房号", &CTableView::m_mapFenbu, &ReconcileRowRecord::strGLFenbu},
};

// Null means the title is no group column; the callers then accept only "(送审)名称" and give up on
// any other title.
const UnlinkGroupColumn* UnlinkGroupColumnOf(const std::string& title)
{
    for (const UnlinkGroupColumn& column : kUnlinkGroupColumns)
        if (title == column.title)
            return &column;
    return nullptr;
}

// The selected block's data rows; the clicked cell alone without a block.
struct UnlinkRows {
    // The defaults form an empty range, so a loop from first to last does nothing.
    long first = 0, last = -1;
    bool oneCell = true;
};

UnlinkRows UnlinkSelectedRows(const CVuRaVO& grid, long row, long col)
{
    long firstRow = row, firstCol = col, lastRow = row, lastCol = col;
    // With no block reported, or one whose rows are negative or reversed, the range falls back to
    // the given cell.
    if (!grid.GridGetSelectRange(&firstRow, &firstCol, &lastRow, &lastCol) || firstRow < 0 || firstRow > lastRow) {
        firstRow = lastRow = row;
        firstCol = lastCol = col;
    }
    UnlinkRows rows;
    // Judged before the rows are clamped and by columns as well: one row selected across three
    // columns is not one cell, so the menu speaks of selected rows.
    rows.oneCell = firstRow == lastRow && firstCol == lastCol;
    // Row 0 holds the column titles and is cut off. A block of the title row alone gives first 1
    // and last 0, which the callers' loops run through without a step.
    rows.first = std::max(firstRow, 1L);
    rows.last = std::min(lastRow, grid.RowGetCount() - 1);
    return rows;
}

}  // namespace

// Builds the unlinking menu for the clicked cell. Its wording and whether it is enabled follow
// m_iReconcileMode: in mode 1 the clicked column decides which correspondence goes, otherwise the
// row's link as a whole does.
void CTableView::OnGridRClickUp(long row, long col)
{
    const int mode = m_iReconcileSummaryMode;
    if (row < 1 || col < 0 || row >= m_Grid.RowGetCount() || col >= m_Grid.ColumnGetCount() || mode < 1 || mode > 4)
        return;
    // Kept for the command handlers, which take no cell of their own and read the pick when the
    // menu entry is chosen.
    m_iPickRow = row;
    m_iPickCol = col;
    const bool oneCell = UnlinkSelectedRows(m_Grid, row, col).oneCell;
    const long nameCol = FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
    const bool linked = nameCol >= 0 && m_Grid.CellGetItemPtr<DUILIANG_ROW>(row, nameCol);

    std::string text;
    bool enabled = true;
    if (m_iReconcileMode == 1) {
        const std::string title = platform::ToUtf8(m_Grid.CellGetValue(0, col));
        const UnlinkGroupColumn* group = UnlinkGroupColumnOf(title);
        if (!group && title != "(送审)名称")
            return;
        // One cell under "(送审)楼层" gives 删除本行楼层对应关系, a block under "(送审)名称" gives 删除选中行名称对应关系.
        text = std::string(oneCell ? "删除本行" : "删除选中行") + (group ? group->menuWord : "名称") + "对应关系";
        // Only a single name cell without a linked submitted row disables the entry. A block is
        // not searched for links here; the handler skips its unlinked rows.
        enabled = !oneCell || group || linked;
    } else {
        text = oneCell ? "删除本行对应关系" : "删除选中行对应关系";
        enabled = !oneCell || linked;
    }
    wxWindow* owner = GetFrame();
    if (!owner)
        return;
    wxMenu menu;
    menu.Append(cmd::MenuId(cmd::ID_UNLINK), wxString::FromUTF8(text));
    menu.Enable(cmd::MenuId(cmd::ID_UNLINK), enabled);
    // PopupMenu takes client coordinates while the mouse position is in screen coordinates, hence
    // the conversion.
    owner->PopupMenu(&menu, owner->ScreenToClient(wxGetMousePosition()));
}

// Empties and colours the reconciliation cells of one grid row and drops its link pointer. It
// leaves the submitted record alone, so callers change that through ReconcileChange.
void CTableView::ClearReconcileCells(long row)
{
    const long nameCol = FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
    if (nameCol < 0 || row < 1 || row >= m_Grid.RowGetCount())
        return;
    // Modes 2 to 4 have a group column just before the name, mode 1 has none. With the name in
    // column 10, mode 1 clears columns 7 to 12 and the others 6 to 12.
    const long before = m_iReconcileSummaryMode == 1 ? 3 : 4;
    for (long col = std::max(nameCol - before, 1L); col <= std::min(nameCol + 2, m_Grid.ColumnGetCount() - 1); ++col) {
        m_Grid.CellSetValue(row, col, wxString());
        m_Grid.CellSetBackColor(row, col, kUnlinkedColour);
    }
    // The pointer on the name cell is what the menu and both unlinking methods take as the link;
    // left in place, the emptied row would still count as linked.
    m_Grid.CellSetItemPtr<DUILIANG_ROW>(row, nameCol, nullptr);
}

// Handles the menu command. In reconcile mode 1 it passes on to UnlinkRowsCorrespondence, which
// works by value over the whole grid; otherwise it unlinks just the selected rows that carry a
// submitted row.
void CTableView::OnUnlinkCorrespondence()
{
    const int mode = m_iReconcileSummaryMode;
    if (m_iReconcileMode == 1 && mode >= 1 && mode <= 4) {
        UnlinkRowsCorrespondence();
        return;
    }
    const long nameCol = FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
    if (nameCol < 0)
        return;
    const UnlinkRows rows = UnlinkSelectedRows(m_Grid, m_iPickRow, m_iPickCol);
    // The group's correspondence stays: its cell keeps the submitted value,
    // which the match tree of the row's drop-down is filtered by.
    const long groupCol = mode >= 2 && mode <= 4 ? nameCol - 1 : -1;
    ReconcileChange change;
    for (long line = rows.first; line <= rows.last; ++line) {
        DUILIANG_ROW* submitted = m_Grid.CellGetItemPtr<DUILIANG_ROW>(line, nameCol);
        if (!submitted)
            continue;
        // Only summary mode 1 returns the row to the match tree here; the other modes leave the
        // tree as it is.
        if (mode == 1)
            change.Then([this, submitted] { PutRowBackInMatchTree(*submitted); });
        ReconcileRowRecord& record = change.Edit(*submitted);
        // OnShowUnmatched lists every row whose flag is not 1, so 2 brings this one back among the
        // unmatched.
        record.iFlag = 2;
        record.strGLMingcheng.clear();
        record.strGLGuige.clear();
        record.strGLDanwei.clear();
        record.strGLBuwei.clear();
        record.strGLXitong.clear();
        record.strGLFenbu.clear();
        change.Store(*submitted);
        // Read now because ClearReconcileCells empties this column too; the queued step writes the
        // text back after clearing. The captures are by value since the step must not depend on
        // the loop's variables.
        const wxString group = groupCol >= 0 ? m_Grid.CellGetValue(line, groupCol) : wxString();
        change.Then([this, line, groupCol, group] {
            ClearReconcileCells(line);
            if (groupCol >= 0)
                m_Grid.CellSetValue(line, groupCol, group);
        });
    }
    ApplyReconcileChange(change);
}

// Removes correspondences by value: the selected rows only supply the values, then every grid row
// with one of them is unlinked, also outside the selection. The picked column decides whether a
// group value or a name with its 规格 is meant.
void CTableView::UnlinkRowsCorrespondence()
{
    const long col = m_iPickCol;
    if (col < 1 || col >= m_Grid.ColumnGetCount())
        return;
    const std::string title = platform::ToUtf8(m_Grid.CellGetValue(0, col));
    const UnlinkGroupColumn* group = UnlinkGroupColumnOf(title);
    if (!group && title != "(送审)名称")
        return;
    const UnlinkRows rows = UnlinkSelectedRows(m_Grid, m_iPickRow, col);
    // A column outside the grid reads as empty, which covers a header that was not found (-1) and
    // the column after the last one.
    auto textAt = [&](long line, long column) {
        return column >= 0 && column < m_Grid.ColumnGetCount() ? platform::ToUtf8(m_Grid.CellGetValue(line, column))
                                                               : std::string();
    };
    // The values are read before any row is emptied: a later selected row
    // would otherwise read an emptied cell and unlink every empty one.
    std::set<std::pair<std::string, std::string>> values;
    // The set drops repeats: rows with 1层, 1层 and 2层 give two values. For a name, the 规格 is taken
    // from the next column; for a group that half stays empty.
    for (long line = rows.first; line <= rows.last; ++line)
        values.emplace(textAt(line, col), group ? std::string() : textAt(line, col + 1));
    const long nameCol = FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
    const long guigeCol = FindViewColumnByHeader(wxString::FromUTF8("(送审)规格"));

    ReconcileChange change;
    for (const auto& [value, guige] : values) {
        if (group) {
            change.DeleteCorrespondence(group->kind, value);
            // `value = value` copies the structured binding into the step, which may outlive this
            // pass of the loop. `group` points into a constant table and stays valid.
            change.Then([this, group, value = value] { (this->*group->map).erase(value); });
        }
        for (long line = 1; line < m_Grid.RowGetCount(); ++line) {
            DUILIANG_ROW* submitted = nameCol >= 0 ? m_Grid.CellGetItemPtr<DUILIANG_ROW>(line, nameCol) : nullptr;
            if (group) {
                // Groups are matched by the cell's text, so a row showing the value without a
                // linked submitted row is cleared as well.
                if (textAt(line, col) != value)
                    continue;
                if (submitted) {
                    ReconcileRowRecord& record = change.Edit(*submitted);
                    // Only the field of this group is emptied; the linked name, 规格 and unit stay
                    // in the record.
                    record.*group->linked = std::string();
                    record.iFlag = 0;
                    change.Store(*submitted);
                }
            } else {
                // Names are matched by the submitted row's own texts rather than by the cells, so
                // rows without a link are passed over.
                if (!submitted || submitted->strMingcheng != value || submitted->strGuige != guige)
                    continue;
                if (m_iReconcileSummaryMode == 1)
                    change.Then([this, submitted] { PutRowBackInMatchTree(*submitted); });
                // Unlike OnUnlinkCorrespondence, this leaves the linked 楼层, 系统 and 分部 values in
                // the record.
                ReconcileRowRecord& record = change.Edit(*submitted);
                record.strGLMingcheng.clear();
                record.strGLGuige.clear();
                record.strGLDanwei.clear();
                record.iFlag = 2;
                change.Store(*submitted);
                // The key is name and 规格 joined by ￥, for example 电线￥BV2.5, built from the cells
                // before the clearing step below is queued.
                if (nameCol >= 0 && guigeCol >= 0)
                    change.DeleteNameSpec(textAt(line, nameCol) + "￥" + textAt(line, guigeCol));
            }
            change.Then([this, line] { ClearReconcileCells(line); });
        }
    }
    // Grid, map and record changes were gathered in `change` across all values and are handed over
    // together, once.
    ApplyReconcileChange(change);
}

// Lists the submitted rows whose flag is not 1. Each condition that leaves nothing to list has its
// own message and ends the method before the dialog is made.
void CTableView::OnShowUnmatched()
{
    wxWindow* parent = GetFrame();
    const TableClass* table = GetTable();
    if (!table || TableKind() != kSummaryTable) {
        platform::Inform(wxString::FromUTF8("只支持汇总表里面执行此功能！"), parent);
        return;
    }
    const int mode = m_iReconcileSummaryMode;
    if (mode < 1 || mode > 4) {
        platform::Inform(wxString::FromUTF8("没有导入被审工程量！"), parent);
        return;
    }
    // Borrowed pointers: m_listDuiliangRow keeps the rows and must not drop them while the modal
    // dialog is open.
    std::vector<const ReconcileRowRecord*> unmatched;
    for (const auto& row : m_listDuiliangRow)
        if (row->iFlag != 1)
            unmatched.push_back(row.get());
    if (unmatched.empty()) {
        platform::Inform(wxString::FromUTF8("所有被审工程量已经匹配到目标工程！"), parent);
        return;
    }
    CDuiliangShowNo dialog(parent, std::move(unmatched), mode);
    dialog.ShowModal();
}
