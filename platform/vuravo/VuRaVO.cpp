/*
 * Drives a spreadsheet-like grid: a call checks its arguments, changes the shared GridData and
 * then tells the GridWindow, if there is one, what to lay out or paint again. The data exists from
 * construction on, so cells, sizes and colours can be set before Create makes the window. Calls
 * that could disturb an open editor end the edit first, and calls that change the row or column
 * count tell the window before and after. Printouts share the same data, while column and tree
 * objects reach it through the grid that made them.
 */
#include "platform/vuravo/VuRaVO.h"

#include "platform/vuravo/VuRaVOPrint.h"
#include "platform/vuravo/VuRaVOWindow.h"

#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/thread.h>
#include <wx/weakref.h>

#include <algorithm>
#include <charconv>
#include <numeric>
#include <string>
#include <unordered_map>

using platform::ColorRef;
using platform::GridColour;
using namespace platform::vuravo;

wxDEFINE_EVENT(EVT_VURAVO_DRAG_OVER, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_LCLICK_UP, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_DBLCLICK, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_KEY_PRESS, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_RCLICK_UP, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_CELL_END_EDIT, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_VSCROLL, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_CELL_COMBO_SEL_CHANGE, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_CELL_START_EDIT, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_COLUMN_RESIZE, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_CELL_CHECKBOX_CHECKED, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_ON_CHAR, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_MENU_START, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_ROW_DRAG_OVER, CVuRaVOEvent);
wxDEFINE_EVENT(EVT_VURAVO_KEY_UP, CVuRaVOEvent);

struct CVuRaVO::Impl {
    // Shared with the window and with printouts, so it lives as long as the last of them that
    // holds it.
    std::shared_ptr<GridData> data = std::make_shared<GridData>();
    wxWeakRef<GridWindow> window;
    // Rows with wrapped text are fitted when drawing comes back on.
    bool fitPending = false;

    // Null before Create and again once the window is destroyed, for instance along with its
    // parent, because the weak reference clears itself. Callers ask anew each time and test the
    // result.
    GridWindow* Window() const { return window.get(); }
};

namespace {

// The grid is the user-interface thread's: a worker that filled it directly
// would race the painting.
inline void CheckUiThread()
{
    // An assertion only reports, and only in builds that have wxWidgets assertions switched on;
    // the call itself goes on either way.
    wxASSERT_MSG(wxThread::IsMain(), "CVuRaVO used outside the user-interface thread");
}

wxString Slashes(const wxString& path)
{
    // Owners write folders with backslashes too.
    wxString result = path;
    result.Replace("\\", "/");
    return result;
}

int MeasureDefaultRowHeight(const wxFont& font)
{
    // A screen context allows measuring before any window exists, which the font setters need. A
    // font 16 pixels high gives 24, and small fonts stop at 18.
    wxScreenDC dc;
    dc.SetFont(font);
    return std::max(18, dc.GetCharHeight() + 8);
}

// The leading number of a text, as the C library's atof reads it.
double LeadingNumber(std::string_view text)
{
    // from_chars takes neither leading blanks nor a plus sign, so both are stepped over first.
    // "+12.5 m" gives 12.5, and a text without a number leaves the 0 set below.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0;
    std::from_chars(text.data() + i, text.data() + text.size(), value);
    return value;
}

// The text as a number, if it is one through and through.
bool WholeNumber(std::string_view text, double& value)
{
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    if (begin == end)
        return false;
    // A plus with nothing after it leaves an empty range, which from_chars reports as an error, so
    // "+" is no number.
    if (text[begin] == '+')
        ++begin;
    const auto result = std::from_chars(text.data() + begin, text.data() + end, value);
    // The number must reach the end of the trimmed text: for "12mm" from_chars stops after the 2
    // and the answer is false.
    return result.ec == std::errc() && result.ptr == text.data() + end;
}

}  // namespace

// ---------------------------------------------------------------------------

CVuRaVO::CVuRaVO() : m_impl(std::make_unique<Impl>()) {}

// The window is told to detach while this object is still whole, and only then destroyed. Trees
// hold a pointer to the grid, so they go now even if the data lives on; tree pointers given to
// callers end here too.
CVuRaVO::~CVuRaVO()
{
    if (GridWindow* window = m_impl->Window()) {
        window->Detach();
        window->Destroy();
    }
    // A printout may keep the data; the trees point back here.
    m_impl->data->trees.clear();
}

// Refuses a second window while the first lives. Once that one is destroyed the call works again
// and shows the same data.
bool CVuRaVO::Create(const wxRect& rect, wxWindow* parent, int id, long style)
{
    if (!parent || m_impl->Window())
        return false;
    auto* window = new GridWindow(*this, m_impl->data);
    if (!window->Build(parent, id, rect, style)) {
        delete window;
        return false;
    }
    // Set only after Build has succeeded, so the other methods never see a window that failed to
    // build.
    m_impl->window = window;
    // Drawing may have been switched off before there was a window; the new one takes up that
    // state here.
    if (!m_impl->data->allowDraw)
        window->BeginDrawOff();
    return true;
}

wxGrid* CVuRaVO::GetWindow() const
{
    return m_impl->Window();
}

// Null for a null pointer and for a window of another class, since dynamic_cast answers both with
// null.
CVuRaVO* CVuRaVO::FromWindow(wxWindow* window)
{
    auto* grid = dynamic_cast<GridWindow*>(window);
    return grid ? grid->Owner() : nullptr;
}

// --- cells ---------------------------------------------------------------------

namespace {

// Fits a row to its wrapped texts when the grid fits rows.
void FitRow(CVuRaVO::Impl& impl, int row)
{
    GridData& d = *impl.data;
    GridWindow* window = impl.Window();
    if (!d.autoSizeRows || !window)
        return;
    // While drawing is off the need is only noted, and GridSetAllowDraw fits the rows in one go. A
    // fill that writes twenty wrapped cells of a row thus measures it once instead of twenty
    // times.
    if (!d.allowDraw) {
        impl.fitPending = true;
        return;
    }
    const int height = window->FittedRowHeight(row);
    // Storing and reporting only a real change spares the window a new layout for each write that
    // leaves the height as it was.
    if (height != d.StoredHeight(row)) {
        d.rows[row].height = height;
        window->RowHeightChanged(row);
    }
}

}  // namespace

short CVuRaVO::CellSetValue(long nRow, long nCol, const wxString& strValue)
{
    // One buffer for every conversion: a fill sets millions of cells, and a
    // fresh string each would cost an allocation (and its growth) per cell
    // on top of the cell's own. An edit that the write ends may set cells
    // from its handler meanwhile: such a nested call converts on its own.
    thread_local std::string buffer;
    thread_local bool inUse = false;
    // The outer call still reads `buffer` through a view while the handler runs. Converting into
    // it again would change the text under that call, so a nested call pays for its own string.
    if (inUse) {
        std::string utf8;
        ToUtf8Into(strValue, utf8);
        return CellSetText(nRow, nCol, utf8);
    }
    // Lowers the flag on each way out, an exception included. If it stayed raised, later calls on
    // this thread would allocate a string every time.
    struct Hold {
        bool& flag;
        explicit Hold(bool& f) : flag(f) { flag = true; }
        ~Hold() { flag = false; }
    } hold(inUse);
    ToUtf8Into(strValue, buffer);
    return CellSetText(nRow, nCol, buffer);
}

// Answers 0 only for a cell outside the grid; a text that was there already counts as set and
// gives 1.
short CVuRaVO::CellSetText(long nRow, long nCol, std::string_view utf8)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol))
        return 0;
    GridWindow* window = m_impl->Window();
    // Ends an open edit before the comparison below. The edit may leave another text in the cell,
    // and the comparison must see that one, or a needed write could be skipped.
    if (window)
        window->FinishEditingAt(nRow, nCol);
    // A refresh writes every cell again; one that holds the text already
    // needs neither fitting nor repainting.
    if (d.CellText(static_cast<int>(nRow), static_cast<int>(nCol)) == utf8)
        return 1;
    d.SetText(nRow, nCol, utf8);
    if (window) {
        // Fitted after SetText, because the height is measured from the stored text, and before
        // CellChanged, so the cell is reported with its row at the final height.
        if (d.autoSizeRows && d.Wraps(nRow, nCol))
            FitRow(*m_impl, nRow);
        window->CellChanged(nRow, nCol);
    }
    return 1;
}

wxString CVuRaVO::CellGetValue(long nRow, long nCol) const
{
    const GridData& d = *m_impl->data;
    return d.ValidCell(nRow, nCol) ? d.Text(nRow, nCol) : wxString();
}

// The result is a view and not a copy: use it before the cell or the rows change. It is empty for
// a cell outside the grid just as for an empty cell.
std::string_view CVuRaVO::CellGetText(long nRow, long nCol) const
{
    const GridData& d = *m_impl->data;
    return d.ValidCell(nRow, nCol) ? d.CellText(static_cast<int>(nRow), static_cast<int>(nCol)) : std::string_view();
}

short CVuRaVO::CellSetBackColor(long nRow, long nCol, GridColour clColor)
{
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol))
        return 0;
    // Extra makes the cell's record when there is none, while FindExtra only looks. The colour set
    // here holds until RowSetBackColor colours the whole row.
    d.Extra(nRow, nCol).back = clColor.Ref();
    if (GridWindow* window = m_impl->Window())
        window->CellChanged(nRow, nCol);
    return 1;
}

long CVuRaVO::CellGetBackColor(long nRow, long nCol) const
{
    const GridData& d = *m_impl->data;
    return d.ValidCell(nRow, nCol) ? static_cast<long>(d.BackColour(nRow, nCol)) : 0;
}

short CVuRaVO::CellSetTextColor(long nRow, long nCol, GridColour clColor)
{
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol))
        return 0;
    d.Extra(nRow, nCol).text = clColor.Ref();
    if (GridWindow* window = m_impl->Window())
        window->CellChanged(nRow, nCol);
    return 1;
}

// Starts from the grid's font and lets the column's font replace name and size one by one: a
// column font that gives only a size keeps the grid's name. Case does not matter in the property
// name, and an unknown property gives an empty text.
wxString CVuRaVO::CellGetTextFontProperty(long nRow, long nCol, const wxString& strPropertyName) const
{
    const GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol))
        return wxString();
    wxString name = d.fontName;
    int size = d.fontSize;
    const int index = d.columns[nCol].font;
    if (index >= 0 && index < static_cast<int>(d.fonts.size())) {
        if (!d.fonts[index].faceName.empty())
            name = d.fonts[index].faceName;
        if (d.fonts[index].pointSize > 0)
            size = d.fonts[index].pointSize;
    }
    const wxString property = strPropertyName.Lower();
    if (property == "fontname")
        return name;
    if (property == "fontsize")
        return wxString::Format("%d", size);
    return wxString();
}

short CVuRaVO::CellSetReadOnly(long nRow, long nCol, short bReadOnly)
{
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol))
        return 0;
    GridWindow* window = m_impl->Window();
    // Only locking ends the edit, so no editor stays open over a cell that has just become
    // read-only; unlocking disturbs nothing.
    if (window && bReadOnly)
        window->FinishEditingAt(nRow, nCol);
    d.Extra(nRow, nCol).readOnly = bReadOnly ? 1 : 0;
    if (window)
        window->CellChanged(nRow, nCol);
    return 1;
}

bool CVuRaVO::CellIsEditable(long nRow, long nCol) const
{
    const GridData& d = *m_impl->data;
    return d.ValidCell(nRow, nCol) && !d.TextReadOnly(nRow, nCol);
}

short CVuRaVO::CellStartEdit(long nRow, long nCol)
{
    GridWindow* window = m_impl->Window();
    // The order of the tests counts: CellIsEditable also checks the indexes, so LayoutHeight is
    // asked only about a row that exists. A row laid out with no height has no room for an editor.
    if (!window || !CellIsEditable(nRow, nCol) || m_impl->data->LayoutHeight(nRow) == 0)
        return 0;
    return window->OpenEditor(static_cast<int>(nRow), static_cast<int>(nCol)) ? 1 : 0;
}

// A blank text takes the control away. A text that cannot be parsed gives 0 and leaves the cell,
// its control and any open edit as they were.
short CVuRaVO::CellSetControl(long nRow, long nCol, const wxString& strCtlXml)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol))
        return 0;
    std::shared_ptr<const platform::CellControl> control;
    // Owners give the same few texts to thousands of cells: each text is
    // read once, and a text read before is found before anything is copied.
    auto it = d.markups.find(strCtlXml);
    if (it != d.markups.end()) {
        control = it->second;
    } else if (!strCtlXml.Strip(wxString::both).empty()) {
        auto parsed = platform::ParseControlMarkup(strCtlXml);
        if (!parsed)
            return 0;
        // Cells with the same text share one parsed control. It is const because a change made
        // through one cell would show in all of them.
        control = d.markups.emplace(strCtlXml, std::make_shared<const platform::CellControl>(*parsed)).first->second;
    }
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditingAt(nRow, nCol);
    // Removing a control from a cell without a record changes nothing; going on would make Extra
    // create an empty record for it.
    if (!control && !d.FindExtra(nRow, nCol))
        return 1;
    CellExtra& extra = d.Extra(nRow, nCol);
    extra.control = control;
    // The tick belongs to the cell, not to the shared control. Setting a control again, even the
    // same one, puts the tick back to the state the markup starts with.
    extra.checked = control && control->kind == platform::CellControl::Kind::CheckBox && control->initiallyChecked;
    if (window)
        window->CellChanged(nRow, nCol);
    return 1;
}

short CVuRaVO::CellSetBorder(long nRow, long nCol, long nBorderFlags, long nLineStyle, GridColour crLineColor,
                             long nLineWidth)
{
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol))
        return 0;
    CellExtra& extra = d.Extra(nRow, nCol);
    // Only the low four bits choose sides. With none of them set the border is removed, whatever
    // style, width and colour say.
    if ((nBorderFlags & 15) == 0) {
        extra.border.reset();
    } else {
        extra.border = std::make_unique<CellBorder>();
        extra.border->flags = static_cast<int>(nBorderFlags & 15);
        // Styles and widths out of range are pulled to the nearest limit instead of refused: a
        // width of 0 becomes 1, and 25 becomes 10.
        extra.border->style = static_cast<int>(std::clamp(nLineStyle, 0L, 2L));
        extra.border->width = static_cast<int>(std::clamp(nLineWidth, 1L, 10L));
        extra.border->colour = crLineColor.Ref();
    }
    if (GridWindow* window = m_impl->Window())
        window->CellChanged(nRow, nCol);
    return 1;
}

short CVuRaVO::CellSetTextWrap(long nRow, long nCol, short bWrap)
{
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol))
        return 0;
    d.Extra(nRow, nCol).wrap = bWrap ? 1 : 0;
    if (GridWindow* window = m_impl->Window()) {
        // Only switching wrap on fits the row, and only if the grid fits its rows at all.
        // Switching it off leaves the row at the height it has.
        if (bWrap)
            FitRow(*m_impl, nRow);
        window->CellChanged(nRow, nCol);
    }
    return 1;
}

// Values outside 0 to 15 are refused and the old alignment stays. The range also fits the signed
// char that holds it.
short CVuRaVO::CellSetAlign(long nRow, long nCol, long nAlign)
{
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol) || nAlign < 0 || nAlign > 15)
        return 0;
    d.Extra(nRow, nCol).align = static_cast<signed char>(nAlign);
    if (GridWindow* window = m_impl->Window())
        window->CellChanged(nRow, nCol);
    return 1;
}

long CVuRaVO::CellGetAlign(long nRow, long nCol) const
{
    const GridData& d = *m_impl->data;
    return d.ValidCell(nRow, nCol) ? d.Align(static_cast<int>(nRow), static_cast<int>(nCol)) : 0;
}

// Any of the four pointers may be null. Right and bottom lie one past the last pixel: x 10 and
// width 50 give 10 and 60. Without a window, with a bad index or with an empty rectangle all four
// become 0 and so does the result.
short CVuRaVO::CellGetRect(long nRow, long nCol, long* nLeft, long* nTop, long* nRight, long* nBottom) const
{
    const GridData& d = *m_impl->data;
    GridWindow* window = m_impl->Window();
    wxRect rect;
    if (window && d.ValidCell(nRow, nCol))
        rect = window->CellClientRect(nRow, nCol);
    const bool known = !rect.IsEmpty();
    if (nLeft)
        *nLeft = known ? rect.x : 0;
    if (nTop)
        *nTop = known ? rect.y : 0;
    if (nRight)
        *nRight = known ? rect.x + rect.width : 0;
    if (nBottom)
        *nBottom = known ? rect.y + rect.height : 0;
    return known ? 1 : 0;
}

void CVuRaVO::CellSetChecked(long nRow, long nCol, short iChecked)
{
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol) || !d.IsCheckBox(nRow, nCol))
        return;
    // Needs no null test: the control that makes the cell a check box is kept in the same record.
    d.FindExtra(nRow, nCol)->checked = iChecked != 0;
    if (GridWindow* window = m_impl->Window())
        window->CellChanged(nRow, nCol);
}

// Answers 0 for a cell without a check box too, so the result alone does not tell an empty box
// from no box.
short CVuRaVO::CellGetChecked(long nRow, long nCol) const
{
    const GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol) || !d.IsCheckBox(nRow, nCol))
        return 0;
    return d.FindExtra(nRow, nCol)->checked ? 1 : 0;
}

void CVuRaVO::CellSetItemData(long nRow, long nCol, ItemData pData)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol))
        return;
    // A cell without a record already reads as 0, so clearing it creates none; a loop that clears
    // a large grid takes no memory for it.
    if (pData == 0 && !d.FindExtra(nRow, nCol))
        return;
    d.Extra(nRow, nCol).data = pData;
}

CVuRaVO::ItemData CVuRaVO::CellGetItemData(long nRow, long nCol) const
{
    const GridData& d = *m_impl->data;
    if (!d.ValidCell(nRow, nCol))
        return 0;
    const CellExtra* extra = d.FindExtra(nRow, nCol);
    return extra ? extra->data : 0;
}

// --- rows ------------------------------------------------------------------------

short CVuRaVO::RowSetCount(long nRows)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    if (nRows < 0)
        return 0;
    const int old = d.RowCount();
    if (nRows == old)
        return 1;
    GridWindow* window = m_impl->Window();
    // The window hears the coming counts while the old rows are still there, and hears what
    // changed once the data has it. Other count changes in this class keep the same order.
    if (window)
        window->BeforeCountsChange(static_cast<int>(nRows), d.cols);
    if (nRows > old) {
        // Rows come and go at the end: 7 to 10 rows inserts three at 7, and 10 to 7 deletes three
        // from row 7 on, so the rows before them keep their contents.
        d.InsertRows(old, static_cast<int>(nRows - old));
        if (window)
            window->RowsInserted(old, static_cast<int>(nRows - old));
    } else {
        d.DeleteRows(static_cast<int>(nRows), static_cast<int>(old - nRows));
        if (window)
            window->RowsDeleted(static_cast<int>(nRows), static_cast<int>(old - nRows));
    }
    return 1;
}

long CVuRaVO::RowGetCount() const
{
    return m_impl->data->RowCount();
}

short CVuRaVO::RowAppendLines(long nFirstLine, long nCount, std::function<std::string_view(long line, long col)> texts)
{
    // The new rows carry line numbers, and `texts` is kept to answer for their cells. It is called
    // after this method has returned, so whatever it captures must live as long as rows show its
    // lines.
    CheckUiThread();
    GridData& d = *m_impl->data;
    if (nCount < 0 || nFirstLine < 0 || !texts)
        return 0;
    // Rows showing the lines of an earlier `texts` keep them as their own.
    if (d.lineTexts)
        for (int r = 0; r < d.RowCount(); ++r)
            d.OwnTexts(r);
    // There is one `lineTexts` for the whole grid. Replacing it before the loop above had run
    // would make earlier line rows read their texts from the new function.
    d.lineTexts = std::move(texts);
    // A count of 0 adds no rows, but the new function has replaced the old one by then.
    if (nCount == 0)
        return 1;
    const int old = d.RowCount();
    GridWindow* window = m_impl->Window();
    if (window)
        window->BeforeCountsChange(old + static_cast<int>(nCount), d.cols);
    d.AppendLines(nFirstLine, static_cast<int>(nCount));
    if (window)
        window->RowsInserted(old, static_cast<int>(nCount));
    return 1;
}

// Gives -1 for a row outside the grid, and otherwise the line number stored with the row, which
// moves along when RowSetOrder moves the row.
long CVuRaVO::RowGetLine(long nRow) const
{
    const GridData& d = *m_impl->data;
    return d.ValidRow(static_cast<int>(nRow)) ? d.rows[static_cast<std::size_t>(nRow)].line : -1;
}

short CVuRaVO::RowSetFixedCount(long nFixedRows)
{
    GridData& d = *m_impl->data;
    if (nFixedRows < 0)
        return 0;
    // More fixed rows than rows makes the grid grow: 3 fixed rows on an empty grid gives it 3
    // rows. A smaller number never takes rows away.
    if (nFixedRows > d.RowCount())
        RowSetCount(nFixedRows);
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditing();
    d.fixedRows = static_cast<int>(nFixedRows);
    if (window) {
        window->StylesChanged();
        window->FreezeChanged();
    }
    return 1;
}

// The rows stay, with their contents; they only stop being fixed.
short CVuRaVO::RowResetFixed()
{
    GridData& d = *m_impl->data;
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditing();
    d.fixedRows = 0;
    if (window) {
        window->StylesChanged();
        window->FreezeChanged();
    }
    return 1;
}

// In a grid that fits its rows the call can raise a row but not cut its text: asking for 20 where
// the text needs 34 gives 34. Without a window nothing can be measured, and the height is stored
// as given.
short CVuRaVO::RowSetHeight(long nRow, long nHeight)
{
    GridData& d = *m_impl->data;
    if (!d.ValidRow(nRow) || nHeight < 0)
        return 0;
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditing();
    int height = static_cast<int>(nHeight);
    // A grid that fits its rows keeps every row at least as high as its
    // texts need.
    if (d.autoSizeRows && window)
        height = std::max(height, window->FittedRowHeight(nRow));
    d.rows[nRow].height = height;
    if (window) {
        window->RowHeightChanged(nRow);
        window->Repaint();
    }
    return 1;
}

long CVuRaVO::RowGetHeight(long nRow) const
{
    const GridData& d = *m_impl->data;
    return d.ValidRow(nRow) ? d.StoredHeight(nRow) : 0;
}

short CVuRaVO::RowInsert(long nRow, long nCount, short bAfter)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    // bAfter moves the place one down: row 4 inserts at 5. A place equal to the row count appends,
    // and row -1 with bAfter inserts at the top.
    const long pos = bAfter ? nRow + 1 : nRow;
    if (nCount <= 0 || pos < 0 || pos > d.RowCount())
        return 0;
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditing();
    d.InsertRows(static_cast<int>(pos), static_cast<int>(nCount));
    if (window)
        window->RowsInserted(static_cast<int>(pos), static_cast<int>(nCount));
    return 1;
}

long CVuRaVO::RowDelete(long nRow, long nCount)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    if (!d.ValidRow(nRow) || nCount <= 0)
        return 0;
    // Returns the rows really removed: with 10 rows, deleting 5 from row 8 removes 2 and answers
    // 2. The cap is taken as long, so a huge count is cut before it is narrowed to int.
    const int count = static_cast<int>(std::min<long>(nCount, d.RowCount() - nRow));
    GridWindow* window = m_impl->Window();
    if (window)
        window->BeforeCountsChange(d.RowCount() - count, d.cols);
    d.DeleteRows(static_cast<int>(nRow), count);
    if (window)
        window->RowsDeleted(static_cast<int>(nRow), count);
    return count;
}

short CVuRaVO::RowSelect(long nRow)
{
    GridWindow* window = m_impl->Window();
    // A row of no columns is no block: wxGrid would keep one that ends left
    // of column 0.
    if (!window || !m_impl->data->ValidRow(nRow) || m_impl->data->cols == 0)
        return 0;
    window->FinishEditing();
    window->SelectWholeRow(static_cast<int>(nRow));
    return 1;
}

short CVuRaVO::RowSetTop(long nRow)
{
    GridWindow* window = m_impl->Window();
    if (!window || !m_impl->data->ValidRow(nRow))
        return 0;
    return window->ScrollRowToTop(static_cast<int>(nRow)) ? 1 : 0;
}

// Without a window or rows this is the first row below the fixed ones, held down to the row count.
long CVuRaVO::RowGetTop() const
{
    GridWindow* window = m_impl->Window();
    if (!window || m_impl->data->RowCount() == 0)
        return std::min(m_impl->data->fixedRows, m_impl->data->RowCount());
    return window->TopRow();
}

short CVuRaVO::RowSetBackColor(long nRow, GridColour crColor)
{
    GridData& d = *m_impl->data;
    if (!d.ValidRow(nRow))
        return 0;
    // Colouring a row colours each of its cells, as if each were given the
    // colour: earlier cell colours give way.
    Row& row = d.rows[nRow];
    // One colour on the row serves all its cells, so no cell needs a record for it. The loop below
    // clears only the colours, and records keep their other settings.
    row.back = crColor.Ref();
    if (row.extras) {
        for (CellExtra& extra : *row.extras)
            extra.back = kNoColour;
    }
    if (GridWindow* window = m_impl->Window())
        window->RowChanged(nRow);
    return 1;
}

// Answers the row's own colour or else the grid's background. Colours set on single cells
// afterwards do not show here.
long CVuRaVO::RowGetBackColor(long nRow) const
{
    const GridData& d = *m_impl->data;
    if (!d.ValidRow(nRow))
        return 0;
    return static_cast<long>(d.rows[nRow].back != kNoColour ? d.rows[nRow].back : d.gridBack);
}

// --- columns --------------------------------------------------------------------

short CVuRaVO::ColumnSetCount(long nCols)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    // With at most 16384 columns a column index also fits the short in which a row keeps its tree
    // column.
    if (nCols < 0 || nCols > 16384)
        return 0;
    if (nCols == d.cols)
        return 1;
    GridWindow* window = m_impl->Window();
    if (window)
        window->BeforeCountsChange(d.RowCount(), static_cast<int>(nCols));
    // Taken before SetColumnCount overwrites d.cols, because the window needs the old count to
    // know what to drop.
    const int old = d.cols;
    d.SetColumnCount(static_cast<int>(nCols));
    if (window)
        window->ColumnsReset(old);
    return 1;
}

long CVuRaVO::ColumnGetCount() const
{
    return m_impl->data->cols;
}

short CVuRaVO::ColumnSetFixedCount(long nFixedCols)
{
    GridData& d = *m_impl->data;
    if (nFixedCols < 0)
        return 0;
    // ColumnSetCount refuses a count over its limit; the call then ends before anything has
    // changed.
    if (nFixedCols > d.cols && !ColumnSetCount(nFixedCols))
        return 0;
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditing();
    d.fixedCols = static_cast<int>(nFixedCols);
    if (window) {
        window->StylesChanged();
        window->FreezeChanged();
    }
    return 1;
}

short CVuRaVO::ColumnSetWidth(long nCol, long nWidth)
{
    GridData& d = *m_impl->data;
    if (nCol < 0 || nCol >= d.cols || nWidth < 0)
        return 0;
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditing();
    d.columns[nCol].width = static_cast<int>(nWidth);
    if (window)
        window->ColumnWidthChanged(static_cast<int>(nCol));
    return 1;
}

long CVuRaVO::ColumnGetWidth(long nCol) const
{
    const GridData& d = *m_impl->data;
    return nCol >= 0 && nCol < d.cols ? d.ColWidth(static_cast<int>(nCol)) : 0;
}

long CVuRaVO::ColumnDelete(long nCol, long nCount)
{
    GridData& d = *m_impl->data;
    if (nCol < 0 || nCol >= d.cols || nCount <= 0)
        return 0;
    // Capped like RowDelete: with 6 columns, deleting 4 from column 4 removes 2 and answers 2.
    const int count = static_cast<int>(std::min<long>(nCount, d.cols - nCol));
    GridWindow* window = m_impl->Window();
    if (window)
        window->BeforeCountsChange(d.RowCount(), d.cols - count);
    d.DeleteColumns(static_cast<int>(nCol), count);
    if (window)
        window->ColumnsDeleted(static_cast<int>(nCol), count);
    return count;
}

short CVuRaVO::ColumnSetTextColor(long nCol, GridColour crColor)
{
    GridData& d = *m_impl->data;
    if (nCol < 0 || nCol >= d.cols)
        return 0;
    d.columns[nCol].text = crColor.Ref();
    if (GridWindow* window = m_impl->Window())
        window->StylesChanged();
    return 1;
}

// The object holds the grid and a column number, not the column itself. After columns are deleted
// it speaks for whichever column has that number, and it must not be used after the grid is gone.
// For a bad index the object has no grid, and its setters do nothing.
CDiDaColumn CVuRaVO::ColumnGetObject(long nColIndex)
{
    if (nColIndex < 0 || nColIndex >= m_impl->data->cols)
        return CDiDaColumn();
    return CDiDaColumn(this, nColIndex);
}

// --- the column driver ---------------------------------------------------------

void CDiDaColumn::SetcrTextColor(GridColour colour)
{
    // The column number is checked by ColumnSetTextColor, so a column that no longer exists is
    // passed over.
    if (m_grid)
        m_grid->ColumnSetTextColor(m_col, colour);
}

void CDiDaColumn::SetFont(const wxString& fontMarkup)
{
    if (!m_grid || m_col >= m_grid->ColumnGetCount())
        return;
    const auto font = platform::ParseFontMarkup(fontMarkup);
    if (!font)
        return;
    GridData& d = *m_grid->m_impl->data;
    // Fonts are pooled and a column keeps only an index: ten columns with the same face and size
    // share one entry. Entries are not removed here, since that would shift the indexes other
    // columns hold.
    auto it = std::find_if(d.fonts.begin(), d.fonts.end(), [&](const platform::ColumnFont& f) {
        return f.faceName == font->faceName && f.pointSize == font->pointSize;
    });
    if (it == d.fonts.end())
        it = d.fonts.insert(d.fonts.end(), *font);
    // insert may move the vector, so the index is counted from the iterator it returned and the
    // present begin().
    d.columns[m_col].font = static_cast<int>(it - d.fonts.begin());
    if (GridWindow* window = m_grid->m_impl->Window())
        window->StylesChanged();
}

void CDiDaColumn::SetiTextWrap(short wrap)
{
    if (!m_grid || m_col >= m_grid->ColumnGetCount())
        return;
    // This sets the rule for the column and fits no rows itself; GridAutoSizeRows does that on
    // request.
    m_grid->m_impl->data->columns[m_col].wrap = wrap != 0;
    if (GridWindow* window = m_grid->m_impl->Window())
        window->StylesChanged();
}

void CDiDaColumn::SetiReadOnly(short readOnly)
{
    if (!m_grid || m_col >= m_grid->ColumnGetCount())
        return;
    GridWindow* window = m_grid->m_impl->Window();
    // The editor stands at the grid cursor, so an edit in another column can go on.
    if (window && readOnly && window->GetGridCursorCol() == m_col)
        window->FinishEditing();
    m_grid->m_impl->data->columns[m_col].readOnly = readOnly != 0;
    if (window)
        window->StylesChanged();
}

void CDiDaColumn::SetnAlign(long align)
{
    // Takes the same 0 to 15 as CellSetAlign and ignores other values without a sign to the
    // caller.
    if (!m_grid || m_col >= m_grid->ColumnGetCount() || align < 0 || align > 15)
        return;
    m_grid->m_impl->data->columns[m_col].align = static_cast<int>(align);
    if (GridWindow* window = m_grid->m_impl->Window())
        window->StylesChanged();
}

// --- the whole grid ---------------------------------------------------------------

void CVuRaVO::GridClearSelection()
{
    if (GridWindow* window = m_impl->Window())
        window->ClearAllSelection();
}

short CVuRaVO::GridSetBackColor(GridColour crBack)
{
    m_impl->data->gridBack = crBack.Ref();
    if (GridWindow* window = m_impl->Window())
        window->LookChanged();
    return 1;
}

// Works whether or not the grid fits its rows by itself, and can make a row lower as well as
// higher. The edit ends first, so that a text still in the editor can be stored before the row is
// measured.
short CVuRaVO::GridAutoSizeRow(long nRow)
{
    GridData& d = *m_impl->data;
    GridWindow* window = m_impl->Window();
    if (!window || !d.ValidRow(nRow))
        return 0;
    window->FinishEditing();
    d.rows[nRow].height = window->FittedRowHeight(nRow);
    window->RowHeightChanged(nRow);
    return 1;
}

short CVuRaVO::GridAutoSizeRows(long nFirstRow, long nLastRow)
{
    GridData& d = *m_impl->data;
    GridWindow* window = m_impl->Window();
    if (!window)
        return 0;
    window->FinishEditing();
    // One fitter serves the whole range and the window hears of the heights once, after the loop.
    // The range is clipped to the grid: -5 to 1000 on 20 rows fits rows 0 to 19.
    GridWindow::RowFitter fitter(*window);
    for (long row = std::max(0L, nFirstRow); row <= nLastRow && d.ValidRow(row); ++row)
        d.rows[row].height = fitter.Height(static_cast<int>(row));
    // Every row fitted: the fit drawing would do when it comes back on is
    // done.
    if (nFirstRow <= 0 && nLastRow >= d.RowCount() - 1)
        m_impl->fitPending = false;
    window->AllRowHeightsChanged();
    return 1;
}

short CVuRaVO::GridMergeCells(long nStartRow, long nStartCol, long nEndRow, long nEndCol)
{
    GridData& d = *m_impl->data;
    // The corners may come in either order. Once they are sorted, checking these two cells is
    // enough to know that the whole block lies in the grid.
    if (nStartRow > nEndRow)
        std::swap(nStartRow, nEndRow);
    if (nStartCol > nEndCol)
        std::swap(nStartCol, nEndCol);
    if (!d.ValidCell(nStartRow, nStartCol) || !d.ValidCell(nEndRow, nEndCol))
        return 0;
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditing();
    Merge merge;
    merge.row = static_cast<int>(nStartRow);
    merge.col = static_cast<int>(nStartCol);
    merge.rows = static_cast<int>(nEndRow - nStartRow + 1);
    merge.cols = static_cast<int>(nEndCol - nStartCol + 1);
    // A new block replaces any it overlaps.
    std::erase_if(d.merges, [&](const Merge& m) {
        // Two blocks overlap only if they share rows and columns. Blocks in rows 2-3 and 4-5
        // merely touch: 4 < 2 + 2 is false, so both stay.
        return m.row < merge.row + merge.rows && merge.row < m.row + m.rows && m.col < merge.col + merge.cols &&
               merge.col < m.col + m.cols;
    });
    // A block of one cell is not stored, so merging a cell with itself just takes apart the block
    // that covered it.
    if (merge.rows * merge.cols > 1)
        d.merges.push_back(merge);
    if (window) {
        window->StylesChanged();
        window->FreezeChanged();
    }
    return 1;
}

long CVuRaVO::GridGetSelectedCount() const
{
    GridWindow* window = m_impl->Window();
    if (!window)
        return 0;
    long count = 0;
    // Both corners belong to a block, hence the + 1: rows 2 to 4 and columns 1 to 2 make 3 * 2 = 6
    // cells.
    for (const wxGridBlockCoords& block : window->SelectionBlocks())
        count += static_cast<long>(block.GetBottomRow() - block.GetTopRow() + 1) *
                 (block.GetRightCol() - block.GetLeftCol() + 1);
    return count;
}

// Numbers the selected cells from 0, block after block and row by row inside a block. The outputs
// are set to -1 first, so an index past the end leaves -1 in both. Loop from 0 to
// GridGetSelectedCount() - 1 to see them all.
short CVuRaVO::GridGetSelectedCell(long nIndex, long* nSelectedRow, long* nSelectedCol) const
{
    if (nSelectedRow)
        *nSelectedRow = -1;
    if (nSelectedCol)
        *nSelectedCol = -1;
    GridWindow* window = m_impl->Window();
    if (!window || nIndex < 0)
        return 0;
    long index = nIndex;
    for (const wxGridBlockCoords& block : window->SelectionBlocks()) {
        const long width = block.GetRightCol() - block.GetLeftCol() + 1;
        const long cells = static_cast<long>(block.GetBottomRow() - block.GetTopRow() + 1) * width;
        // In a block of rows 5-6 and columns 2-4 the width is 3, so index 4 gives row 5 + 4 / 3 =
        // 6 and column 2 + 4 % 3 = 3.
        if (index < cells) {
            if (nSelectedRow)
                *nSelectedRow = block.GetTopRow() + index / width;
            if (nSelectedCol)
                *nSelectedCol = block.GetLeftCol() + index % width;
            return 1;
        }
        // What is left is the index counted from the start of the next block.
        index -= cells;
    }
    return 0;
}

short CVuRaVO::GridGetSelectRange(long* nStartRow, long* nStartCol, long* nEndRow, long* nEndCol) const
{
    // Finds the smallest range around all selected blocks, which can hold cells that are not
    // selected: blocks at rows 1-2 and 8-9 give 1 to 9. A -1 means no block seen yet, and it stays
    // in all four when nothing is selected.
    long top = -1, left = -1, bottom = -1, right = -1;
    if (GridWindow* window = m_impl->Window()) {
        for (const wxGridBlockCoords& block : window->SelectionBlocks()) {
            top = top < 0 ? block.GetTopRow() : std::min<long>(top, block.GetTopRow());
            left = left < 0 ? block.GetLeftCol() : std::min<long>(left, block.GetLeftCol());
            bottom = std::max<long>(bottom, block.GetBottomRow());
            right = std::max<long>(right, block.GetRightCol());
        }
    }
    if (nStartRow)
        *nStartRow = top;
    if (nStartCol)
        *nStartCol = left;
    if (nEndRow)
        *nEndRow = bottom;
    if (nEndCol)
        *nEndCol = right;
    return top >= 0 ? 1 : 0;
}

short CVuRaVO::GridSelectRow(long nRow)
{
    return RowSelect(nRow);
}

void CVuRaVO::GridRefresh()
{
    if (GridWindow* window = m_impl->Window())
        window->Repaint();
}

short CVuRaVO::GridSortColumn(long nCol, short bAsc)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    if (nCol < 0 || nCol >= d.cols)
        return 0;
    // Fixed rows stay on top and are not sorted. The fixed count can exceed the row count after
    // rows were deleted, so it is capped.
    const int first = std::min(d.fixedRows, d.RowCount());
    const int n = d.RowCount() - first;
    if (n < 2)
        return 1;
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditing();

    // The keys are read once per row, so comparing parses no text again. `text` looks into the
    // grid's own texts; they must not change until the order is made, and the edit is ended before
    // this for that reason.
    struct SortKey {
        double number = 0;
        bool isNumber = false;
        std::string_view text;
    };
    // 1 sorts by leading numbers and 0 by text. A negative type judges each text by itself, so 9,
    // 10 and "A" come in that order, where sorting as text would put 10 before 9.
    const int type = d.columns[nCol].sortType;
    std::vector<SortKey> keys(n);
    for (int i = 0; i < n; ++i) {
        const std::string_view text = d.CellText(first + i, static_cast<int>(nCol));
        keys[i].text = text;
        if (type == 1) {
            // Every row counts as a number here; a text without one sorts as 0.
            keys[i].number = LeadingNumber(text);
            keys[i].isNumber = true;
        } else if (type < 0) {
            keys[i].isNumber = WholeNumber(text, keys[i].number);
        }
    }
    // UTF-8 byte order is character code order.
    auto less = [](const SortKey& a, const SortKey& b) {
        if (a.isNumber != b.isNumber)
            return a.isNumber;  // numbers before texts
        if (a.isNumber)
            return a.number < b.number;
        return a.text < b.text;
    };
    // Holds real row numbers, as RowSetOrder wants them: with one fixed row it starts as 1, 2, 3.
    // Hence the - first when a key is looked up.
    std::vector<long> order(n);
    std::iota(order.begin(), order.end(), static_cast<long>(first));
    // Descending swaps the arguments instead of negating the answer. Equal rows then still compare
    // as equal, and the stable sort keeps their present order in both directions.
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
        return bAsc ? less(keys[a - first], keys[b - first]) : less(keys[b - first], keys[a - first]);
    });
    return RowSetOrder(order);
}

// order[i] is the present number of the row that moves to first + i. With one fixed row, {3, 1, 2}
// brings row 3 to place 1 and moves the other two down.
short CVuRaVO::RowSetOrder(const std::vector<long>& order)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    const int first = std::min(d.fixedRows, d.RowCount());
    const int n = d.RowCount() - first;
    if (static_cast<int>(order.size()) != n)
        return 0;
    // The right length, the range and no repeats together mean that each movable row is named
    // once. A repeat would move one row twice and lose another, so the whole list is checked
    // before any row moves.
    std::vector<bool> taken(static_cast<size_t>(n), false);
    for (long row : order) {
        if (row < first || row >= d.RowCount() || taken[static_cast<size_t>(row - first)])
            return 0;
        taken[static_cast<size_t>(row - first)] = true;
    }
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditing();
    // The rows go through a second vector because sources and targets are the same places; moving
    // in place would overwrite rows not yet taken. Each row takes its height, colour and cell
    // records along.
    std::vector<Row> moved;
    moved.reserve(static_cast<size_t>(n));
    for (long row : order)
        moved.push_back(std::move(d.rows[static_cast<size_t>(row)]));
    std::move(moved.begin(), moved.end(), d.rows.begin() + first);
    // Merged blocks among the moved rows no longer hold together.
    std::erase_if(d.merges, [&](const Merge& m) { return m.row + m.rows > first; });

    if (window) {
        // A selection marks places and not rows, so it would now cover other contents.
        window->ClearAllSelection();
        window->AllRowHeightsChanged();
        window->StylesChanged();
    }
    return 1;
}

short CVuRaVO::GridSetColumnSortType(long nColIndex, short bNumSort)
{
    GridData& d = *m_impl->data;
    if (nColIndex < 0 || nColIndex >= d.cols)
        return 0;
    // Only stores the type for the next GridSortColumn; no row moves now. As it stores 0 or 1, a
    // column that judged each text by itself does not return to that through this call.
    d.columns[nColIndex].sortType = bNumSort ? 1 : 0;
    return 1;
}

short CVuRaVO::GridSetVirtualLineColor(GridColour crColor)
{
    m_impl->data->gridLine = crColor.Ref();
    if (GridWindow* window = m_impl->Window())
        window->LookChanged();
    return 1;
}

long CVuRaVO::GridDeleteAllCells()
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    GridWindow* window = m_impl->Window();
    if (window)
        window->BeforeCountsChange(0, 0);
    // Both counts are read before Clear wipes them, because the window must be told how much went.
    const int rows = d.RowCount();
    const int cols = d.cols;
    d.Clear();
    if (window) {
        window->RowsDeleted(0, rows);
        window->ColumnsReset(cols);
    }
    return 1;
}

void CVuRaVO::GridSetAllowDraw(short bDraw)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    // Kept in the data even without a window, so that a later Create can start with drawing off.
    d.allowDraw = bDraw != 0;
    GridWindow* window = m_impl->Window();
    if (!window)
        return;
    if (!bDraw) {
        window->BeginDrawOff();
        return;
    }
    // Does the fitting that FitRow put off. It comes before EndDrawOff, so the rows first appear
    // at their final heights.
    if (m_impl->fitPending) {
        m_impl->fitPending = false;
        if (d.autoSizeRows) {
            GridWindow::RowFitter fitter(*window);
            for (int row = 0; row < d.RowCount(); ++row) {
                for (int col = 0; col < d.cols; ++col) {
                    // One wrapped text that is not empty is reason enough: the fitter measures the
                    // whole row, so the search stops there. Rows without such a text keep their
                    // heights.
                    if (!d.CellText(row, col).empty() && d.Wraps(row, col)) {
                        d.rows[row].height = fitter.Height(row);
                        break;
                    }
                }
            }
            window->AllRowHeightsChanged();
        }
    }
    window->EndDrawOff();
}

void CVuRaVO::GridSetDrawTopLeftMost(short bDraw)
{
    m_impl->data->drawTopLeft = bDraw != 0;
    if (GridWindow* window = m_impl->Window())
        window->Repaint();
}

void CVuRaVO::GridSetAllowAutoSizeRow(short bAutoSize)
{
    // Sets the rule for later writes; the rows there now keep their heights until something fits
    // them.
    m_impl->data->autoSizeRows = bAutoSize != 0;
}

// Makes the cell the root of a tree, or returns the tree already rooted there, so calling twice is
// harmless. The grid's data owns the tree, so the caller must not delete it.
CDiDaTree* CVuRaVO::GridAddTree(long nTreeRow, long nTreeCol)
{
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nTreeRow, nTreeCol))
        return nullptr;
    if (CDiDaTree* existing = d.FindExtra(nTreeRow, nTreeCol) ? d.FindExtra(nTreeRow, nTreeCol)->tree : nullptr)
        return existing;
    d.trees.push_back(std::unique_ptr<CDiDaTree>(new CDiDaTree(*this, nTreeCol)));
    CDiDaTree* tree = d.trees.back().get();
    tree->m_rootHint = nTreeRow;
    d.Extra(nTreeRow, nTreeCol).tree = tree;
    Row& row = d.rows[nTreeRow];
    // Level 0 marks a root. Its nodes are the rows right below with the same treeCol and a level
    // of 1 or more, so the tree has no node list of its own: the rows are the tree.
    row.level = 0;
    row.treeCol = static_cast<short>(nTreeCol);
    row.expanded = true;
    if (GridWindow* window = m_impl->Window())
        window->CellChanged(nTreeRow, nTreeCol);
    return tree;
}

CDiDaTree* CVuRaVO::GridGetTreeEx(long nTreeRow, long nTreeCol)
{
    GridData& d = *m_impl->data;
    if (!d.ValidCell(nTreeRow, nTreeCol))
        return nullptr;
    // A row belongs to one tree column at most, and a negative level means it is in no tree.
    if (d.rows[nTreeRow].treeCol != nTreeCol || d.rows[nTreeRow].level < 0)
        return nullptr;
    // A node's tree is the one rooted at the nearest level-0 row above it.
    long row = nTreeRow;
    // Climbs while the row is a node and the row above belongs to a tree in the same column. With
    // levels 0, 1, 2, 1 a start at the last row passes 2 and 1 and stops at the 0.
    while (row > 0 && d.rows[row].level > 0 && d.rows[row - 1].treeCol == nTreeCol && d.rows[row - 1].level >= 0)
        --row;
    // If the climb ended on a row that is no root, there is no tree to answer with.
    const CellExtra* extra = d.rows[row].level == 0 ? d.FindExtra(row, nTreeCol) : nullptr;
    return extra ? extra->tree : nullptr;
}

void CVuRaVO::GridSetAllowDragAndDrop(short iAllow)
{
    m_impl->data->allowDragAndDrop = iAllow != 0;
}

short CVuRaVO::GridSetFreezeLeftCols(long nCols)
{
    if (nCols < 0)
        return 0;
    GridWindow* window = m_impl->Window();
    if (window)
        window->FinishEditing();
    // Stored as given, even if there are fewer columns at present.
    m_impl->data->freezeCols = static_cast<int>(nCols);
    if (window) {
        window->FreezeChanged();
        window->LookChanged();
    }
    return 1;
}

long CVuRaVO::GridAddImage(const wxString& strImgPath)
{
    CheckUiThread();
    GridData& d = *m_impl->data;
    const wxString path = Slashes(strImgPath);
    // Every grid of a window adds the same skin images: each file is read
    // once per program run (a bitmap is shared, not copied).
    static std::unordered_map<std::string, wxBitmap> loaded;
    // Taken after the slashes are turned, so both spellings of a path share one entry. The map has
    // no lock, which is one more reason to stay on the user-interface thread.
    const std::string key = path.utf8_string();
    auto known = loaded.find(key);
    if (known == loaded.end()) {
        wxImage image;
        {
            wxLogNull quiet;  // a missing image is answered with -1, not a box
            if (!wxFileName::FileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_ANY))
                image = wxImage();
        }
        if (!image.IsOk()) {
            // A missing image still takes a place, so the numbers follow the order of the calls:
            // the fourth image gets 3 even if the second was not found. The failure is not
            // remembered in `loaded`, and a later call tries the file again.
            d.images.push_back(wxNullBitmap);
            return -1;
        }
        known = loaded.emplace(key, wxBitmap(image)).first;
    }
    d.images.push_back(known->second);
    if (GridWindow* window = m_impl->Window())
        window->Repaint();
    return static_cast<long>(d.images.size() - 1);
}

void CVuRaVO::GridSetDrawFreezeLine(short iDraw)
{
    m_impl->data->drawFreezeLine = iDraw != 0;
    if (GridWindow* window = m_impl->Window())
        window->LookChanged();
}

void CVuRaVO::GridSetSelBoxLineWidth(short iWidth)
{
    // Widths outside 1 to 6 are pulled to the nearer limit: 0 gives 1, and 9 gives 6.
    m_impl->data->selBoxWidth = std::clamp<int>(iWidth, 1, 6);
    if (GridWindow* window = m_impl->Window())
        window->LookChanged();
}

void CVuRaVO::GridSetAllowCopy(short bAllow)
{
    m_impl->data->allowCopy = bAllow != 0;
}

void CVuRaVO::GridSetAllowCut(short bAllow)
{
    m_impl->data->allowCut = bAllow != 0;
}

void CVuRaVO::GridSetAllowPaste(short bAllow)
{
    m_impl->data->allowPaste = bAllow != 0;
}

// The folder is stored even when it does not exist; the result only tells whether it was there at
// the time of the call.
long CVuRaVO::GridSetSkinDir(const wxString& strSkinDir)
{
    m_impl->data->skinDir = Slashes(strSkinDir);
    return wxFileName::DirExists(m_impl->data->skinDir) ? 1 : 0;
}

void CVuRaVO::GridSetFixedSelLineColor(GridColour crLineColor)
{
    m_impl->data->fixedSelLine = crLineColor.Ref();
    if (GridWindow* window = m_impl->Window())
        window->LookChanged();
}

void CVuRaVO::GridSetFixedColBgColor(GridColour crColor)
{
    m_impl->data->fixedBack = crColor.Ref();
    if (GridWindow* window = m_impl->Window())
        window->StylesChanged();
}

void CVuRaVO::GridSetFixedColSelColor(GridColour crColor)
{
    m_impl->data->fixedSelBack = crColor.Ref();
    if (GridWindow* window = m_impl->Window())
        window->Repaint();
}

void CVuRaVO::GridSetFixedLineColor(GridColour crLineColor)
{
    m_impl->data->fixedLine = crLineColor.Ref();
    if (GridWindow* window = m_impl->Window())
        window->LookChanged();
}

void CVuRaVO::GridSetAllowDragRow(short bCanDrag)
{
    m_impl->data->allowDragRow = bCanDrag != 0;
}

short CVuRaVO::GridSetEditable(short bEditable)
{
    m_impl->data->editable = bEditable != 0;
    if (GridWindow* window = m_impl->Window()) {
        if (!bEditable)
            window->FinishEditing();
        window->StylesChanged();
    }
    return 1;
}

// A flag of its own beside the one GridSetEditable sets, so changing one does not undo the other.
void CVuRaVO::GridSetReadOnly(short bReadOnly)
{
    m_impl->data->readOnly = bReadOnly != 0;
    if (GridWindow* window = m_impl->Window()) {
        if (bReadOnly)
            window->FinishEditing();
        window->StylesChanged();
    }
}

void CVuRaVO::GridSetSelColor(GridColour crColor)
{
    m_impl->data->selBack = crColor.Ref();
    if (GridWindow* window = m_impl->Window())
        window->LookChanged();
}

void CVuRaVO::GridSetTextFontName(const wxString& strFontName)
{
    GridData& d = *m_impl->data;
    d.fontName = strFontName;
    // The default row height follows the font, so it is measured again with the new name already
    // stored. Heights kept in the rows are not touched here.
    d.defaultRowHeight = MeasureDefaultRowHeight(d.GridFont());
    if (GridWindow* window = m_impl->Window())
        window->LookChanged();
}

void CVuRaVO::GridSetTextFontSize(short iSize)
{
    GridData& d = *m_impl->data;
    // Sizes outside 1 to 72 are ignored, and the old font and row height stay.
    if (iSize <= 0 || iSize > 72)
        return;
    d.fontSize = iSize;
    d.defaultRowHeight = MeasureDefaultRowHeight(d.GridFont());
    if (GridWindow* window = m_impl->Window())
        window->LookChanged();
}

void CVuRaVO::GridSetCopyFlags(short iFlags)
{
    m_impl->data->copyFlags = iFlags;
}

// --- printing ---------------------------------------------------------------------

short CVuRaVO::PRTPrint()
{
    wxWindow* parent = m_impl->Window() ? wxGetTopLevelParent(m_impl->Window()) : nullptr;
    platform::GridPrinterSetup& setup = platform::SharedGridPrinterSetup();
    wxPrinter printer(&setup.data);
    // wxPrinter does not take the printout over, so the pointer here keeps it and frees it on both
    // ways out.
    auto printout = PRTCreatePrintout();
    // The last argument asks for the print dialog. If the user cancels or printing fails, the
    // answer is 0 and the shared setup keeps its former printer and paper.
    if (!printer.Print(parent, printout.get(), true))
        return 0;
    // The printer and paper chosen stay for the next print and preview.
    setup.data = printer.GetPrintDialogData();
    return 1;
}

short CVuRaVO::PRTPopupPreview()
{
    wxWindow* parent = m_impl->Window() ? wxGetTopLevelParent(m_impl->Window()) : nullptr;
    // The preview takes over both printouts, one to show and one to print from the preview window.
    // They must be two objects, and deleting the preview frees them both.
    auto* preview = new wxPrintPreview(PRTCreatePrintout().release(), PRTCreatePrintout().release(),
                                       &platform::SharedGridPrinterSetup().data);
    if (!preview->IsOk()) {
        delete preview;
        return 0;
    }
    const wxString& title = m_impl->data->print.previewTitle;
    // The frame takes over the preview in turn and frees it on closing, so nothing is deleted
    // here.
    auto* frame = new wxPreviewFrame(preview, parent, title.empty() ? wxString::FromUTF8("打印预览") : title,
                                     wxDefaultPosition, wxSize(900, 700));
    frame->Initialize();
    frame->Show();
    return 1;
}

short CVuRaVO::PRTSetHeaderLeft(const wxString& strLeft)
{
    m_impl->data->print.headerLeft = strLeft;
    return 1;
}

short CVuRaVO::PRTSetFooterCenter(const wxString& strCenter)
{
    m_impl->data->print.footerCenter = strCenter;
    return 1;
}

void CVuRaVO::PRTSetPreviewWndTitle(const wxString& strTitle)
{
    m_impl->data->print.previewTitle = strTitle;
}

// Takes "2-4", "2:4" or a single "3", which means 3 to 3. A blank text switches repeating off. A
// refused text gives 0 and leaves the earlier range in force.
short CVuRaVO::PRTSetRepeatRange(const wxString& strRange, long nFlags)
{
    PrintSettings& print = m_impl->data->print;
    const wxString range = strRange.Strip(wxString::both);
    if (range.empty()) {
        print.repeatFirst = print.repeatLast = -1;
        print.repeatFlags = 0;
        return 1;
    }
    wxString first = range, last = range;
    const int dash = range.find_first_of("-:");
    if (dash != wxNOT_FOUND) {
        first = range.Left(dash).Strip(wxString::both);
        last = range.Mid(dash + 1).Strip(wxString::both);
    }
    long a = 0, b = 0;
    // An empty half fails here as well: "-4" leaves nothing before the dash, and ToLong refuses an
    // empty text.
    if (!first.ToLong(&a) || !last.ToLong(&b) || a < 0 || b < a)
        return 0;
    print.repeatFirst = static_cast<int>(a);
    print.repeatLast = static_cast<int>(b);
    print.repeatFlags = nFlags;
    return 1;
}

short CVuRaVO::PRTSetPageMargin(short iPos, long nMargin)
{
    // Each position is a single bit, and its place in this table is the index of the margin: 8
    // stands fourth and sets margins[3]. Sums such as 3 are not in the table and are refused.
    static constexpr short kPositions[] = {1, 2, 4, 8, 16, 32};
    const auto it = std::find(std::begin(kPositions), std::end(kPositions), iPos);
    if (it == std::end(kPositions) || nMargin < 0 || nMargin > 200)
        return 0;
    m_impl->data->print.margins[it - std::begin(kPositions)] = static_cast<int>(nMargin);
    return 1;
}

std::unique_ptr<wxPrintout> CVuRaVO::PRTCreatePrintout() const
{
    const wxString title = m_impl->data->print.previewTitle;
    // The printout gets the data by shared pointer and makes no copy of the cells.
    return std::make_unique<platform::GridPrintout>(m_impl->data, title.empty() ? wxString("VuRaVO") : title);
}

// --- trees ------------------------------------------------------------------------

long CDiDaTree::GetRootRow() const
{
    const GridData& d = *m_grid->m_impl->data;
    auto isRoot = [&](long row) {
        if (!d.ValidRow(row) || m_col >= d.cols)
            return false;
        const CellExtra* extra = d.FindExtra(row, m_col);
        return extra && extra->tree == this;
    };
    // Rows inserted or deleted above the root move it, so the remembered row is only a first
    // guess. The tree pointer in the cell's record decides, and if the guess fails all rows are
    // searched.
    if (isRoot(m_rootHint))
        return m_rootHint;
    for (long row = 0; row < d.RowCount(); ++row) {
        if (isRoot(row)) {
            // The remembered row is only a shortcut for the next call, so a const method may renew
            // it.
            const_cast<CDiDaTree*>(this)->m_rootHint = row;
            return row;
        }
    }
    return -1;
}

// The root counts as owned. For other rows, everything from the root down to the row must be a
// node in this column; the first row that is not, or another root, ends the tree. The time grows
// with the distance from the root.
bool CDiDaTree::Owns(long row) const
{
    const long root = GetRootRow();
    const GridData& d = *m_grid->m_impl->data;
    if (root < 0 || row < root || !d.ValidRow(row))
        return false;
    for (long r = root + 1; r <= row; ++r) {
        if (d.rows[r].treeCol != m_col || d.rows[r].level < 1)
            return false;
    }
    return true;
}

long CDiDaTree::AddNode(long parentRow, const wxString& text)
{
    // A negative parent means the root. If the root row has been deleted, the result is still
    // negative and the call gives up.
    const long parent = parentRow < 0 ? GetRootRow() : parentRow;
    if (parent < 0 || !Owns(parent))
        return -1;
    GridData& d = *m_grid->m_impl->data;
    const int level = d.rows[parent].level;
    long pos = parent + 1;
    // Passes everything below the parent, so the new node becomes its last child. For a parent of
    // level 1 followed by levels 2, 3, 1, the node goes in before that last 1.
    while (pos < d.RowCount() && d.rows[pos].treeCol == m_col && d.rows[pos].level > level)
        ++pos;
    if (!m_grid->RowInsert(pos, 1, 0))
        return -1;
    // Taken only after RowInsert, which may move the rows in memory; a reference from before would
    // point to freed storage.
    Row& row = d.rows[pos];
    row.level = static_cast<short>(level + 1);
    row.treeCol = static_cast<short>(m_col);
    // The node is out of sight if its parent is hidden or folded up.
    row.hidden = d.rows[parent].hidden || !d.rows[parent].expanded;
    d.SetText(pos, m_col, text);
    if (GridWindow* window = m_grid->m_impl->Window()) {
        // The row was inserted before its hidden flag was set, so the window has to be told that
        // its height is different now.
        if (row.hidden)
            window->RowHeightChanged(pos);
        window->CellChanged(parent, m_col);
        window->CellChanged(pos, m_col);
    }
    return pos;
}

bool CDiDaTree::Expand(long row, bool expand)
{
    if (!Owns(row))
        return false;
    GridData& d = *m_grid->m_impl->data;
    GridWindow* window = m_grid->m_impl->Window();
    if (window)
        window->FinishEditing();
    // SetExpanded answers with the rows that came into or went out of sight, so the window adjusts
    // those alone. The edit is ended before this, as its row may be one that disappears.
    const std::vector<int> changed = d.SetExpanded(row, expand);
    if (window) {
        window->RowsShownChanged(changed);
        window->CellChanged(row, m_col);
    }
    return true;
}

bool CDiDaTree::IsExpanded(long row) const
{
    return Owns(row) && m_grid->m_impl->data->rows[row].expanded;
}

// The root has level 0, its children 1 and so on; -1 means the row is not in this tree.
long CDiDaTree::GetLevel(long row) const
{
    return Owns(row) ? m_grid->m_impl->data->rows[row].level : -1;
}

long CDiDaTree::GetParentRow(long row) const
{
    if (!Owns(row))
        return -1;
    const GridData& d = *m_grid->m_impl->data;
    const int level = d.rows[row].level;
    // The parent is the nearest row above with a lower level. With levels 0, 1, 2, 2 the last row
    // skips its sibling and finds the 1. The root has level 0, so the loop does not start and the
    // answer is -1.
    for (long r = row - 1; r >= 0 && level > 0; --r) {
        if (d.rows[r].level < level)
            return r;
    }
    return -1;
}

long CDiDaTree::GetChildCount(long row) const
{
    if (!Owns(row))
        return 0;
    const GridData& d = *m_grid->m_impl->data;
    const int level = d.rows[row].level;
    long count = 0;
    for (long r = row + 1; r < d.RowCount() && d.rows[r].treeCol == m_col && d.rows[r].level > level; ++r) {
        // Deeper rows are passed over without being counted: a root followed by levels 1, 2, 2, 1
        // has 2 children.
        if (d.rows[r].level == level + 1)
            ++count;
    }
    return count;
}

long CDiDaTree::GetNodeCount() const
{
    const long root = GetRootRow();
    if (root < 0)
        return 0;
    const GridData& d = *m_grid->m_impl->data;
    long count = 0;
    // Counts nodes of every depth, hidden ones too, but not the root. The run ends at the next
    // root, at a row outside the column's trees or at the end of the grid.
    for (long r = root + 1; r < d.RowCount() && d.rows[r].treeCol == m_col && d.rows[r].level > 0; ++r)
        ++count;
    return count;
}
