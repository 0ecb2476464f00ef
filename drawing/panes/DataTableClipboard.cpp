// Cells of the data table through the clipboard, and row groups moved by
// cut and paste. Copy puts the selected cells on the clipboard as
// tab-separated lines; paste and Delete write cells back into their rows as
// one change, made by its undo step as a typed cell is. Cut only marks the groups of
// the selected lines: the next paste moves them below the selected group and
// numbers every main row anew, made by its undo step (CVeltranoView::MakeStep).
#include "drawing/panes/OutputWnd.h"

#include "drawing/Chexiao.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "platform/Message.h"
#include "platform/Clipboard.h"
#include "platform/TabText.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/GridLineColours.h"


#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kMovedLineColour = 0x00FF00;
constexpr long kDeleteKeyCode = 46;

// The grid's selected block; -1 everywhere without one.
struct SelectedRange {
    long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;

    explicit SelectedRange(const CVuRaVO& grid)
    {
        if (!grid.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn))
            firstRow = firstColumn = lastRow = lastColumn = -1;
    }
    bool Empty() const { return firstRow < 0 || firstColumn < 0; }
};

// The clipboard's text, or an empty text when it holds none.
}  // namespace

void COutputWnd::BindClipboardCommands()
{
    Bind(EVT_VURAVO_KEY_PRESS,
         [this](CVuRaVOEvent& event) {
             // The grid would empty the cells itself, also those that are
             // never written back: the key-up below does it through the rows.
             if (event.nChar == kDeleteKeyCode && !(event.nFlags & CVuRaVOEvent::kKeyControl)) {
                 event.nChar = 0;
                 return;
             }
             // The key's own flags say whether Ctrl is down: a flag kept from
             // Ctrl's press would stay set when its release went elsewhere.
             if (!(event.nFlags & CVuRaVOEvent::kKeyControl))
                 return;
             const long key = event.nChar;
             if (key == 'X')
                 CutCells();
             else if (key == 'C')
                 CopyCells();
             else if (key == 'V')
                 PasteCells();
             else
                 return;
             event.nChar = 0;
         },
         kGridId);
    Bind(EVT_VURAVO_KEY_UP,
         [this](CVuRaVOEvent& event) {
             if (event.nChar == kDeleteKeyCode && !(event.nFlags & CVuRaVOEvent::kKeyControl))
                 DeleteCellContents();
         },
         kGridId);
}

void COutputWnd::CutCells()
{
    if (m_iShowAll != 1)
        return;
    m_iCutPending = 1;
    m_listCutRows.clear();
    platform::ClearClipboard();
    const SelectedRange range(m_grid);
    if (range.firstRow <= 0)
        return;
    for (long line = range.firstRow; line <= range.lastRow && line < m_grid.RowGetCount(); ++line)
        if (RowData* main = MainRowOfLine(line))
            if (std::find(m_listCutRows.begin(), m_listCutRows.end(), main) == m_listCutRows.end())
                m_listCutRows.push_back(main);
    m_grid.GridSetAllowDraw(0);
    for (long line = 1; line < m_grid.RowGetCount(); ++line) {
        RowData* main = MainRowOfLine(line);
        const bool cut = std::find(m_listCutRows.begin(), m_listCutRows.end(), main) != m_listCutRows.end();
        m_grid.RowSetBackColor(line, cut ? frame::kCutLineColour : frame::kPlainLineColour);
    }
    m_grid.GridSetAllowDraw(1);
    m_grid.GridRefresh();
}

void COutputWnd::CopyCells()
{
    CancelMove();
    platform::CopyVuRaVOSelection(m_grid);
}

void COutputWnd::PasteCells()
{
    if (m_iCutPending == 1) {
        MoveCutRows();
        return;
    }
    if (m_iEditable != 1) {
        platform::Inform(wxString::FromUTF8("不可编辑状态下，不允许粘贴数据到单元格！"), this);
        return;
    }
    const SelectedRange range(m_grid);
    if (range.Empty())
        return;
    const platform::TabTextRows lines = platform::SplitTabText(platform::ReadClipboardText());
    if (lines.empty())
        return;
    // Grouped: a line written into a main row's 支路 or 用途 is its related
    // rows' too, and the next line goes to the next main row.
    const wxString header = m_grid.CellGetValue(0, range.firstColumn);
    const RowData* start = RowOfLine(range.firstRow);
    const bool grouped = (header == wxString::FromUTF8("支路") || header == wxString::FromUTF8("用途")) &&
                         m_iShowAll == 1 && start && !start->IsChild();
    WriteBackCells([&](CellWrites& writes) {
        long line = range.firstRow;
        for (const auto& cells : lines) {
            if (line >= m_grid.RowGetCount())
                break;
            // The header keeps its texts; its line is used up.
            if (line < 1) {
                ++line;
                continue;
            }
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const long column = range.firstColumn + static_cast<long>(i);
                if (column >= m_grid.ColumnGetCount())
                    break;
                if (column >= kFirstFieldColumn)
                    WriteBackCell(line, column, platform::ToWx(cells[i]), CellSource::Pasted, writes);
            }
            const RowData* row = RowOfLine(line);
            long next = line + 1;
            if (grouped && row && !row->IsChild() && !cells.empty())
                for (; next < m_grid.RowGetCount() && RowOfLine(next) && RowOfLine(next)->pParent == row; ++next)
                    WriteBackCell(next, range.firstColumn, platform::ToWx(cells.front()), CellSource::Pasted, writes);
            line = next;
        }
    });
}

void COutputWnd::DeleteCellContents()
{
    if (m_iEditable != 1) {
        platform::Inform(wxString::FromUTF8("不可编辑状态下，不允许删除单元格上的数据！"), this);
        return;
    }
    const SelectedRange range(m_grid);
    if (range.Empty())
        return;
    WriteBackCells([&](CellWrites& writes) {
        for (long line = std::max(1L, range.firstRow); line <= range.lastRow && line < m_grid.RowGetCount(); ++line)
            for (long column = std::max(kFirstFieldColumn, range.firstColumn);
                 column <= range.lastColumn && column < m_grid.ColumnGetCount(); ++column)
                WriteBackCell(line, column, wxString(), CellSource::Pasted, writes);
    });
}

void COutputWnd::MoveCutRows()
{
    // Only rows still in the drawing's table move; a row deleted since the
    // cut is gone from it.
    const std::vector<RowData*> drawing = DrawingRows();
    std::vector<RowData*> cut;
    const bool marked = !m_listCutRows.empty();
    for (RowData* row : m_listCutRows)
        if (std::find(drawing.begin(), drawing.end(), row) != drawing.end() && LineOfRow(row) >= 0)
            cut.push_back(row);
    CancelMove();
    CVeltranoView* view = View();
    // The numbers are given over the whole grouped table: a table showing
    // some rows only cannot number the others.
    if (cut.empty() || m_iShowAll != 1 || !view || !view->m_pProject || !view->m_pProject->database) {
        // The marked lines lose the cut colour.
        if (marked)
            RenumberRows(1);
        return;
    }
    const auto isCut = [&](const RowData* row) { return std::find(cut.begin(), cut.end(), row) != cut.end(); };

    // The groups go below the group of the selected line, or to the top.
    const SelectedRange range(m_grid);
    const long lastLine = m_grid.RowGetCount() - 1;
    const RowData* target = range.firstRow >= 1 ? MainRowOfLine(std::min(range.firstRow, lastLine)) : nullptr;
    std::vector<RowData*> order;
    if (!target)
        order = cut;
    for (long line = 1; line <= lastLine; ++line) {
        RowData* row = RowOfLine(line);
        if (!row || row->IsChild())
            continue;
        if (!isCut(row))
            order.push_back(row);
        if (row == target)
            order.insert(order.end(), cut.begin(), cut.end());
    }

    // The drawing's own numbers in the new order: the rows of other
    // drawings keep theirs.
    const std::vector<int> numbers = OrdersInNewOrder(order);
    // The step's redo stores the new numbers: the first moving and every
    // redo are one piece of code.
    auto records = std::make_unique<UndoOrderPayload>();
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto record = std::make_unique<CHEXIAO_SHUNXU_ROW>();
        record->pRow = order[i];
        record->iOldShunxu = order[i]->iShunxu;
        record->iNewShunxu = numbers[i];
        records->push_back(std::move(record));
    }
    std::unique_ptr<CBu> step = view->NewUndoStep();
    step->m_iKind = undo_kind::kOrder;
    step->m_payload = std::move(records);
    // The table is laid out afresh in the new order, its lines' tick boxes
    // staying where they are: the ticks go back to the rows that stayed,
    // and the moved groups come unticked.
    std::vector<const RowData*> ticked = TickedRows();
    std::erase_if(ticked, [&isCut](const RowData* row) { return isCut(&row->MainRow()); });
    if (!view->MakeStep(std::move(step), wxString::FromUTF8("数据行没有移动，顺序没有改变。"))) {
        // The marked lines lose the cut colour.
        RenumberRows(1);
        return;
    }
    view->m_pProject->iChanged = 1;
    TickRows(ticked);
    // The moved groups show their new place in their colour until the next
    // renumbering.
    m_grid.GridSetAllowDraw(0);
    for (RowData* main : cut)
        ForEachRowPart(*main, [this](RowData& part) {
            if (const long line = LineOfRow(&part); line > 0)
                m_grid.RowSetBackColor(line, kMovedLineColour);
        });
    m_grid.GridSetAllowDraw(1);
    m_grid.GridRefresh();
}
