/*
 * Builds text toolbars and tick-box grids for list dialogs, and carries out the editing keys on
 * such grids. Row 0 is the header, so the loops over data start at row 1. The free functions
 * create, fill and tick a list, while TickListEditor adds row colours, cut, copy, paste, insertion
 * and deletion. A cut moves no text: it records a range of row numbers and a pending flag, and the
 * next paste either moves that range or, with no cut pending, reads the clipboard. Operations that
 * shift or delete rows drop the flag, because the recorded numbers would then point at other rows.
 */
#include "ui/TickList.h"

#include "platform/Clipboard.h"
#include "platform/TabText.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "platform/DialogPlacement.h"
#include "platform/vuravo/VuRaVO.h"
#include "ui/GridLineColours.h"

#include <wx/dialog.h>
#include <wx/graphics.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace frame {

namespace {

// Used both for the drawn image and for the toolbar's bitmap size, so the two agree.
constexpr int kFaceHeight = 17;

// Centres the text on a fully transparent image: a text 24 wide on a face of 60 starts at x = 18.
// Without a graphics context the face stays blank.
wxBitmapBundle ButtonFace(const wxString& text, int faceWidth)
{
    wxImage image(faceWidth, kFaceHeight);
    image.InitAlpha();
    std::memset(image.GetAlpha(), 0, static_cast<size_t>(faceWidth) * kFaceHeight);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        if (gc) {
            gc->SetFont(*wxNORMAL_FONT, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
            double width = 0;
            double height = 0;
            gc->GetTextExtent(text, &width, &height);
            gc->DrawText(text, (faceWidth - width) / 2, (kFaceHeight - height) / 2);
        }
    }  // the context writes into the image when it goes
    return wxBitmapBundle::FromBitmap(wxBitmap(image));
}

// A template, so that it takes both the initializer list and the vector of (command, text) pairs.
// Realize comes after the last AddTool, since it lays out the tools added so far.
template <class Buttons>
CXPToolBar* TextToolBar(wxWindow* parent, int id, const Buttons& buttons, int faceWidth)
{
    auto* bar = new CXPToolBar(parent, id, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT);
    bar->SetToolBitmapSize(wxSize(faceWidth, kFaceHeight));
    bar->SetMargins(2, 3, 2, 2);  // left, right, top, bottom
    for (const auto& [command, text] : buttons)
        bar->AddTool(command, wxString(), ButtonFace(platform::ToWx(text), faceWidth), platform::ToWx(text));
    bar->SetFlatDropDownStyle();
    bar->Realize();
    return bar;
}

const char* TickButtonText(TickListCommand command)
{
    switch (command) {
    case kTickAll:
        return "全选";
    case kTickInvert:
        return "反选";
    case kTickRefresh:
        return "刷新";
    case kTickClear:
        return "取消";
    case kTickAdd:
        return "添加";
    case kTickDelete:
        return "删除";
    case kTickSave:
        return "保存";
    }
    return "";
}

}  // namespace

CXPToolBar* CreateTextToolBar(wxWindow* parent, int id,
                              std::initializer_list<std::pair<int, const char*>> buttons, int faceWidth)
{
    return TextToolBar(parent, id, buttons, faceWidth);
}

// The vector keeps bare pointers, which stay valid because TickButtonText returns string literals.
CXPToolBar* CreateTickListToolBar(wxWindow* parent, int id, std::initializer_list<TickListCommand> buttons,
                                  int faceWidth)
{
    std::vector<std::pair<int, const char*>> texts;
    for (const TickListCommand command : buttons)
        texts.emplace_back(command, TickButtonText(command));
    return TextToolBar(parent, id, texts, faceWidth);
}

// Invert reads each row's own state, so ticks 1, 0, 1 become 0, 1, 0; the other two changes ignore
// it. Row colours are left to the caller.
void ChangeTicks(CVuRaVO& grid, long column, TickChange change)
{
    for (long row = 1; row < grid.RowGetCount(); ++row) {
        const int ticked = change == TickChange::TickAll  ? 1
                           : change == TickChange::ClearAll ? 0
                                                            : (grid.CellGetChecked(row, column) ? 0 : 1);
        grid.CellSetChecked(row, column, ticked);
    }
    grid.GridRefresh();
}

void SetTickListRow(CVuRaVO& grid, long row, long tickColumn, long textColumn, const std::string& text, int tick)
{
    grid.CellSetText(row, textColumn, text);
    grid.CellSetControl(row, tickColumn, platform::kVuRaVOTickBox);
    grid.CellSetReadOnly(row, tickColumn, 0);
    // Only 1 ticks the box; another non-zero answer, such as 2 or -1, leaves it unticked.
    grid.CellSetChecked(row, tickColumn, tick == 1 ? 1 : 0);
}

// Cutting the grid to one row drops the old data but keeps the header. Three values then insert
// three rows after row 0, filled as rows 1 to 3. Drawing stays off meanwhile, so the half-filled
// list isn't shown.
void FillTickList(CVuRaVO& grid, long tickColumn, long textColumn, const std::vector<std::string>& values,
                  const std::function<int(const std::string&)>& tickOf)
{
    grid.GridSetAllowDraw(0);
    grid.RowSetCount(1);
    if (!values.empty())
        grid.RowInsert(0, static_cast<long>(values.size()), 1);
    long row = 1;
    for (const std::string& value : values)
        SetTickListRow(grid, row++, tickColumn, textColumn, value, tickOf(value));
    grid.GridSetAllowDraw(1);
}

// The toolbar is created first because its height gives the grid's top edge. The handlers hold the
// grid by reference, so it must live as long as the dialog can send these commands.
CXPToolBar* LayOutTickListDialog(wxDialog& dialog, int toolbarId, CVuRaVO& grid, int gridId, long tickColumn,
                                 const wxSize& client)
{
    CXPToolBar* toolBar = CreateTickListToolBar(&dialog, toolbarId, {kTickAll, kTickInvert, kTickClear, kTickDelete});
    grid.Create(wxRect(wxPoint(0, toolBar->GetSize().y), client), &dialog, gridId);
    platform::SetUpVuRaVO(grid);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(toolBar, 0, wxEXPAND);
    if (wxGrid* window = grid.GetWindow())
        sizer->Add(window, 1, wxEXPAND);
    dialog.SetSizer(sizer);
    dialog.SetClientSize(client);
    // Centred only now, once the dialog has its final size.
    platform::CentreOnOwner(dialog);

    // The init capture copies the change into each handler; the loop variable is gone by the time
    // a button is pressed.
    for (const auto& [id, change] : {std::pair{kTickAll, TickChange::TickAll}, std::pair{kTickInvert, TickChange::Invert},
                                     std::pair{kTickClear, TickChange::ClearAll}})
        dialog.Bind(wxEVT_TOOL, [&grid, tickColumn, change = change](wxCommandEvent&) {
            ChangeTicks(grid, tickColumn, change);
        }, id);
    return toolBar;
}

// The grid is held by reference and must outlive the editor. InsertRow calls prepareRow without
// testing it, so it must not be empty.
TickListEditor::TickListEditor(CVuRaVO& grid, long tickColumn, long firstTextColumn,
                               std::function<void(long row)> prepareRow)
    : m_grid(grid), m_tickColumn(tickColumn), m_firstTextColumn(firstTextColumn), m_prepareRow(std::move(prepareRow))
{
}

bool TickListEditor::OnKeyPress(long nChar, long nFlags)
{
    // The Delete key, tested before the Ctrl flag, so it works with or without Ctrl.
    if (nChar == 46) {
        ClearCells();
        return true;
    }
    if (!(nFlags & CVuRaVOEvent::kKeyControl))
        return false;
    switch (nChar) {
    case 'X':
        CutCells();
        return true;
    case 'C':
        CopyCells();
        return true;
    case 'V':
        PasteCells();
        return true;
    default:
        return false;
    }
}

void TickListEditor::PaintTick(long row)
{
    m_grid.RowSetBackColor(row, m_grid.CellGetChecked(row, m_tickColumn) ? kTickedLineColour : kPlainLineColour);
}

// The qualified name is needed because this method hides the free function. Rows are coloured
// after the ticks have changed, hence the second refresh.
void TickListEditor::ChangeTicks(TickChange change)
{
    frame::ChangeTicks(m_grid, m_tickColumn, change);
    for (long row = 1; row < m_grid.RowGetCount(); ++row)
        PaintTick(row);
    m_grid.GridRefresh();
}

// The handlers capture this editor, so it must outlive the window's bindings.
void TickListEditor::BindTickCommands(wxEvtHandler& window)
{
    for (const auto& [id, change] : {std::pair{kTickAll, TickChange::TickAll}, std::pair{kTickInvert, TickChange::Invert},
                                     std::pair{kTickClear, TickChange::ClearAll}})
        window.Bind(wxEVT_TOOL, [this, change = change](wxCommandEvent&) { ChangeTicks(change); }, id);
}

void TickListEditor::DeleteTicked()
{
    bool deleted = false;
    // Going upwards keeps the numbers still to be visited valid: deleting row 5 shifts row 6, but
    // not rows 1 to 4.
    for (long row = m_grid.RowGetCount() - 1; row >= 1; --row)
        if (m_grid.CellGetChecked(row, m_tickColumn)) {
            m_grid.RowDelete(row, 1);
            deleted = true;
        }
    if (deleted)
        m_bCutPending = false;
    m_grid.GridRefresh();
}

long TickListEditor::InsertRow()
{
    long row = -1, col = -1, endRow = -1, endCol = -1;
    m_grid.GridGetSelectRange(&row, &col, &endRow, &endCol);
    // A selected header row counts too, which puts the new row at 1. With rows 0 to 4 and no
    // selection, the new row becomes 5.
    const long after = row >= 0 && row < m_grid.RowGetCount() ? row : m_grid.RowGetCount() - 1;
    m_grid.RowInsert(after, 1, 1);
    const long inserted = after + 1;
    m_grid.RowSetBackColor(inserted, kPlainLineColour);
    // Called only once the row exists, as it works on the row by its number.
    m_prepareRow(inserted);
    m_bCutPending = false;
    m_grid.GridRefresh();
    return inserted;
}

// Marks the selected rows for the next paste. A selection of rows 0 to 2 marks 1 and 2, as the
// header can't be moved. With no selection the end row stays -1, the range is empty and the later
// move does nothing.
void TickListEditor::CutCells()
{
    if (m_grid.RowGetCount() <= 1)
        return;
    m_bCutPending = true;
    platform::ClearClipboard();
    long row = -1, col = -1, endRow = -1, endCol = -1;
    m_grid.GridGetSelectRange(&row, &col, &endRow, &endCol);
    m_iCutFirstRow = std::max(row, 1L);
    m_iCutLastRow = endRow;
    for (long r = 1; r < m_grid.RowGetCount(); ++r)
        m_grid.RowSetBackColor(r, r >= m_iCutFirstRow && r <= m_iCutLastRow ? kCutLineColour : kPlainLineColour);
    m_grid.GridRefresh();
}

void TickListEditor::CopyCells()
{
    // Drops a pending cut, so that the next Ctrl+V pastes the copied text instead of moving rows.
    m_bCutPending = false;
    platform::CopyVuRaVOSelection(m_grid);
}

void TickListEditor::PasteCells()
{
    if (m_bCutPending)
        MoveMarkedRows();
    else
        PasteText();
    m_grid.GridRefresh();
}

// Builds the new sequence of data rows and gives it to the grid in one call. With rows 1 to 5,
// rows 2 and 3 marked and row 4 selected, the order is 1, 4, 2, 3, 5. The header isn't in the
// list, so index i stands for row i + 1.
void TickListEditor::MoveMarkedRows()
{
    long row = -1, col = -1, endRow = -1, endCol = -1;
    m_grid.GridGetSelectRange(&row, &col, &endRow, &endCol);
    // Cleared before the checks, so a cut is used up even when the move turns out to be
    // impossible.
    m_bCutPending = false;
    const long last = m_grid.RowGetCount() - 1;
    const long first = m_iCutFirstRow;
    const long lastMarked = std::min(m_iCutLastRow, last);
    if (row < 0 || first < 1 || lastMarked < first)
        return;
    // The marked rows by their numbers, not by their grey: a row ticked
    // since the cut is still one of them.
    const auto marked = [&](long r) { return r >= first && r <= lastMarked; };
    std::vector<long> order;
    std::vector<size_t> movedAt;
    const auto placeMarked = [&] {
        for (long r = first; r <= lastMarked; ++r) {
            movedAt.push_back(order.size());
            order.push_back(r);
        }
    };
    // With the header selected the marked rows come first; the loop below starts at 1 and would
    // not meet row 0.
    if (row == 0)
        placeMarked();
    for (long r = 1; r <= last; ++r) {
        if (!marked(r))
            order.push_back(r);
        // Tested for marked rows too: when the target lies inside the block, the block goes back
        // to its own place.
        if (r == row)
            placeMarked();
    }
    // The selected row lay beyond the last one, so the block goes to the end rather than being
    // lost from the order.
    if (movedAt.empty())
        placeMarked();
    if (!m_grid.RowSetOrder(order))
        return;
    // In the example above movedAt holds 2 and 3, so rows 3 and 4 are unticked and painted plain.
    for (size_t at : movedAt) {
        const long moved = static_cast<long>(at) + 1;
        m_grid.CellSetChecked(moved, m_tickColumn, 0);
        m_grid.RowSetBackColor(moved, kPlainLineColour);
    }
    // Runs last, when order, ticks and colours are settled.
    if (m_hooks.rowsMoved)
        m_hooks.rowsMoved();
}

void TickListEditor::PasteText()
{
    m_bCutPending = false;
    long row = -1, col = -1, endRow = -1, endCol = -1;
    m_grid.GridGetSelectRange(&row, &col, &endRow, &endCol);
    if (row <= 0 || col < 0)
        return;
    std::string text = platform::ReadClipboardText();
    if (m_hooks.endedLinesOnly) {
        const size_t end = text.rfind("\r\n");
        // Keeps the final CR LF: "a\r\nb" is cut to "a\r\n", and a text without CR LF becomes
        // empty.
        text.resize(end == std::string::npos ? 0 : end + 2);
    }
    // Lines ended by CR LF or by a lone LF, and a last line without an end.
    const platform::TabTextRows lines = platform::SplitTabText(text);
    for (const std::vector<std::string>& cells : lines) {
        // Without an addRow hook the paste ends at the last row. With one, the added row must be
        // exactly the row due next; another answer, such as -1, ends the paste.
        if (row >= m_grid.RowGetCount() && (!m_hooks.addRow || m_hooks.addRow() != row))
            break;
        for (size_t i = 0; i < cells.size(); ++i) {
            const long k = col + static_cast<long>(i);
            // Later cells lie further right still, so the rest of the line is dropped.
            if (k >= m_grid.ColumnGetCount() || (m_keptFromColumn >= 0 && k >= m_keptFromColumn))
                break;
            // Skipped, not shifted: with texts from column 2 and a paste at column 1, the first
            // cell is dropped and the second lands in column 2.
            if (k < m_firstTextColumn)
                continue;
            m_grid.CellSetValue(row, k, platform::ToWx(cells[i]));
            if (m_hooks.endEdit)
                m_hooks.endEdit(row, k);
        }
        ++row;
    }
}

void TickListEditor::ClearCells()
{
    m_bCutPending = false;
    long row = -1, col = -1, endRow = -1, endCol = -1;
    m_grid.GridGetSelectRange(&row, &col, &endRow, &endCol);
    // With columns kept from 5 on, clearing stops at column 4.
    const long lastCol = m_keptFromColumn >= 0 ? std::min(endCol, m_keptFromColumn - 1) : endCol;
    // With no selection endRow is -1 and the loop doesn't run.
    for (long r = std::max(row, 1L); r <= endRow && r < m_grid.RowGetCount(); ++r)
        for (long c = std::max(col, m_firstTextColumn); c <= lastCol; ++c) {
            if (m_hooks.clearCell)
                m_hooks.clearCell(r, c);
            else
                m_grid.CellSetValue(r, c, wxString());
        }
    m_grid.GridRefresh();
}

}  // namespace frame
