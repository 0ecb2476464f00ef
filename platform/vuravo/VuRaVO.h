// CVuRaVO: the grid of every table, list and editor window, over wxGrid.
//
// The object holds the grid's data (texts, cell controls, colours, item data,
// sizes, trees, merged cells, print settings) in compact storage of its own:
// one UTF-8 text per cell, and a small record only for cells that carry more
// (a control, a colour, item data, ...). Create() shows a wxGrid over that
// data through a virtual table, so a fill of 100,000 rows creates no window
// object per cell. Every method works before Create() and after the window is
// gone, so an owner whose grid could not be created goes on harmlessly.
//
// Rows and columns count from 0. The first RowSetFixedCount() rows and
// ColumnSetFixedCount() columns are fixed cells (grey, their texts never
// edited, never scrolled away): row 0 is the header row of every grid. Out-of-range rows
// and columns are ignored (setters answer 0, getters an empty value).
//
// Colours are taken as COLORREF values (0x00BBGGRR) or wxColour alike
// (platform::GridColour) and answered as COLORREF values.
//
// Alignment codes (CellSetAlign, CDiDaColumn::SetnAlign): the low two bits
// place the text across (0 left, 1 centre, 2 right), 4 centres it vertically
// and 8 puts it at the bottom (neither: top). So 4 is left, 5 centre and 6
// right, each vertically centred.
//
// Grid events reach the owner as CVuRaVOEvent (a command event with the
// grid's id, so it travels up to the parent window):
//
//   m_grid.Create(rect, this, 1150);
//   Bind(EVT_VURAVO_CELL_END_EDIT, &COutputWnd::OnGridCellEndEdit, this, 1150);
//   void COutputWnd::OnGridCellEndEdit(CVuRaVOEvent& e) { ... e.nRow, e.nCol ... }
//
// Events that ask the owner something (start edit, column resize, the key
// events whose code the owner may change) are sent while the grid waits for
// the answer; all others are queued and arrive after the grid has finished
// its own handling of the mouse or key, so their handlers may change rows or
// close the window.
//
// The grid belongs to the user-interface thread: a worker prepares its data
// and hands it over (CallAfter); it never calls the grid.
#pragma once

#include "platform/vuravo/VuRaVOMarkup.h"

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

class wxGrid;
class wxPrintout;
class wxWindow;
class CVuRaVO;
class CVuRaVOEvent;

namespace platform {

// A colour argument: a COLORREF value or a wxColour.
class GridColour {
public:
    template <class Int, std::enable_if_t<std::is_integral_v<Int>, int> = 0>
    GridColour(Int colorRef) : m_ref(static_cast<ColorRef>(colorRef) & 0xFFFFFF)
    {
    }
    GridColour(const wxColour& colour)
        : m_ref(colour.IsOk() ? Rgb(colour.Red(), colour.Green(), colour.Blue()) : 0)
    {
    }
    ColorRef Ref() const { return m_ref; }

private:
    ColorRef m_ref;
};

// The COLORREF value as a wxColour.
inline wxColour ToWxColour(ColorRef ref)
{
    return wxColour(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

}  // namespace platform

// The grid's events (the CVuRaVOEvent members each fills, in brackets):
wxDECLARE_EVENT(EVT_VURAVO_DRAG_OVER, CVuRaVOEvent);          // GridDragOver: never raised (the grid's own drag and drop is always off)
wxDECLARE_EVENT(EVT_VURAVO_LCLICK_UP, CVuRaVOEvent);          // GridLClickUp (nFlags, x, y, nRow, nCol; -1 outside the cells)
wxDECLARE_EVENT(EVT_VURAVO_DBLCLICK, CVuRaVOEvent);           // GridDblClick (nFlags, x, y, nRow, nCol)
wxDECLARE_EVENT(EVT_VURAVO_KEY_PRESS, CVuRaVOEvent);          // GridKeyPress (nChar: virtual key code, nFlags); sent
wxDECLARE_EVENT(EVT_VURAVO_RCLICK_UP, CVuRaVOEvent);          // GridRClickUp (nFlags, x, y, nRow, nCol)
wxDECLARE_EVENT(EVT_VURAVO_CELL_END_EDIT, CVuRaVOEvent);      // GridCellEndEdit (nRow, nCol, nType: 1 text changed, 0 not)
wxDECLARE_EVENT(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, CVuRaVOEvent);  // GridCellBtnLClickDown (nRow, nCol, nIndex 0, nState 1)
wxDECLARE_EVENT(EVT_VURAVO_VSCROLL, CVuRaVOEvent);            // GridVScroll (nTopRow, nLeftCol, nSBCode)
wxDECLARE_EVENT(EVT_VURAVO_CELL_COMBO_SEL_CHANGE, CVuRaVOEvent);  // GridCellComboSelChange (nRow, nCol, nSelIndex, strText)
wxDECLARE_EVENT(EVT_VURAVO_CELL_START_EDIT, CVuRaVOEvent);    // GridCellStartEdit (nRow, nCol, nType 0, bAllow = bCanEdit); sent
wxDECLARE_EVENT(EVT_VURAVO_COLUMN_RESIZE, CVuRaVOEvent);      // GridColumnResize (nCol, bAllow = bCanResize); sent after the drag, false puts the width back
wxDECLARE_EVENT(EVT_VURAVO_CELL_CHECKBOX_CHECKED, CVuRaVOEvent);  // GridCellCheckBoxChecked (nRow, nCol, iChecked), after the tick changed
wxDECLARE_EVENT(EVT_VURAVO_ON_CHAR, CVuRaVOEvent);            // GridOnChar (nChar: the character, nFlags); sent
wxDECLARE_EVENT(EVT_VURAVO_MENU_START, CVuRaVOEvent);         // GridMenuStart: never raised (the grid has no menu of its own)
wxDECLARE_EVENT(EVT_VURAVO_ROW_DRAG_OVER, CVuRaVOEvent);      // RowDragOver: never raised (row dragging is always off)
wxDECLARE_EVENT(EVT_VURAVO_KEY_UP, CVuRaVOEvent);             // GridKeyUp (nChar: virtual key code, nFlags); sent

class CVuRaVOEvent : public wxCommandEvent {
public:
    explicit CVuRaVOEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    wxEvent* Clone() const override { return new CVuRaVOEvent(*this); }

    // Mouse flags (nFlags of the mouse events).
    enum { kLeftButton = 0x1, kRightButton = 0x2, kShift = 0x4, kControl = 0x8, kMiddleButton = 0x10 };
    // Key flags (nFlags of the key events).
    enum { kKeyShift = 0x1, kKeyControl = 0x2, kKeyAlt = 0x4 };

    long nRow = -1;
    long nCol = -1;
    long x = 0;  // in the grid window's client area
    long y = 0;
    long nFlags = 0;
    long nType = 0;
    long nIndex = 0;
    long nState = 0;
    long nSelIndex = -1;
    wxString strText;
    long iChecked = 0;
    // Key events: Windows virtual key codes (17 Ctrl, 46 Delete, 65 to 90 for
    // the letters, ...), the numbers owners test; a handler of
    // GridKeyPress that sets 0 swallows the key.
    long nChar = 0;
    long nTopRow = 0;
    long nLeftCol = 0;
    long nSBCode = 0;
    // The answer of the events that ask (bCanEdit, bCanResize).
    bool bAllow = true;
};

// The column driver: sets properties of one column of a grid. Got from
// CVuRaVO::ColumnGetObject and used at once; it must not outlive the grid.
class CDiDaColumn {
public:
    CDiDaColumn() = default;
    bool IsValid() const { return m_grid != nullptr; }

    void SetcrTextColor(platform::GridColour colour);
    // Font markup: <font charset="1" fontname = "幼圆" fontsize = "10"></font>
    void SetFont(const wxString& fontMarkup);
    void SetiTextWrap(short wrap);
    void SetiReadOnly(short readOnly);
    void SetnAlign(long align);

private:
    friend class CVuRaVO;
    CDiDaColumn(CVuRaVO* grid, long col) : m_grid(grid), m_col(col) {}
    CVuRaVO* m_grid = nullptr;
    long m_col = -1;
};

// A tree in a grid column: its root is the cell given to GridAddTree, its
// nodes are the grid rows below it, each shown indented by its depth with a
// box that opens and closes it. Nodes are named by their grid row. The grid
// owns the tree; the pointer stays valid until GridDeleteAllCells or the
// grid's end (a tree whose root row was deleted answers -1 and false).
class CDiDaTree {
public:
    CDiDaTree(const CDiDaTree&) = delete;
    CDiDaTree& operator=(const CDiDaTree&) = delete;

    long GetRootRow() const;
    long GetColumn() const { return m_col; }
    // Adds a node under the node in parentRow (the root row or a node row;
    // -1 means the root) as its last child: a new grid row after the parent's
    // last descendant, with text in the tree column. Answers the new row, -1
    // when parentRow is not a node of this tree.
    long AddNode(long parentRow, const wxString& text);
    // Opens or closes a node: a closed node hides every row below it.
    bool Expand(long row, bool expand = true);
    bool Collapse(long row) { return Expand(row, false); }
    bool IsExpanded(long row) const;
    // Depth (root 0), parent row (-1 for the root), number of children.
    long GetLevel(long row) const;
    long GetParentRow(long row) const;
    long GetChildCount(long row) const;
    // Number of nodes below the root.
    long GetNodeCount() const;

private:
    friend class CVuRaVO;
    CDiDaTree(CVuRaVO& grid, long col) : m_grid(&grid), m_col(col) {}
    bool Owns(long row) const;

    CVuRaVO* m_grid;
    long m_col;
    long m_rootHint = -1;  // where the root row was last seen
};

class CVuRaVO {
public:
    using ItemData = std::int64_t;

    CVuRaVO();
    ~CVuRaVO();
    CVuRaVO(const CVuRaVO&) = delete;
    CVuRaVO& operator=(const CVuRaVO&) = delete;

    // Makes the grid window over the data (visible, control id = id). False
    // when parent is null or the window already exists. Events carry id even
    // where wxWidgets cannot give the window that id (above 32766): such a
    // window is found through GetWindow(), not by its id.
    bool Create(const wxRect& rect, wxWindow* parent, int id, long style = 0);
    // The window, or null when not created or already destroyed. For
    // placing and showing it; the cells are changed through the methods
    // below only.
    wxGrid* GetWindow() const;
    static CVuRaVO* FromWindow(wxWindow* window);

    // --- cells
    short CellSetValue(long nRow, long nCol, const wxString& strValue);
    // The same from UTF-8 text, which is how cells are kept: a fill of many
    // cells from the program's own texts converts nothing.
    short CellSetText(long nRow, long nCol, std::string_view utf8);
    wxString CellGetValue(long nRow, long nCol) const;
    // The same as the UTF-8 text it is kept as, converting nothing ("" outside
    // the grid); good until the cell or its row changes.
    std::string_view CellGetText(long nRow, long nCol) const;
    short CellSetBackColor(long nRow, long nCol, platform::GridColour clColor);
    long CellGetBackColor(long nRow, long nCol) const;
    short CellSetTextColor(long nRow, long nCol, platform::GridColour clColor);
    // "fontname" or "fontsize" of the font the cell is drawn with.
    wxString CellGetTextFontProperty(long nRow, long nCol, const wxString& strPropertyName) const;
    short CellSetReadOnly(long nRow, long nCol, short bReadOnly);
    // Whether the user may type into the cell: a cell below and right of the
    // fixed ones, no tick box, and neither it, its column nor the grid read
    // only. F2 opens such a cell, and so does an owner's double click
    // through CellStartEdit (the grid's own double click only reports).
    bool CellIsEditable(long nRow, long nCol) const;
    // Opens the cell's editor as F2 does there: the cell takes the cursor
    // and comes into view, the owner is asked (GridCellStartEdit) and hears
    // the end (GridCellEndEdit) as of any edit. 1 when the editor is open;
    // 0 for a cell that is not editable, a refused edit or no window.
    short CellStartEdit(long nRow, long nCol);
    // Puts the control of a markup text into the cell (tick box, button,
    // drop-down list; see VuRaVOMarkup.h); an empty text removes it. A text
    // that is not a control element is refused (0).
    short CellSetControl(long nRow, long nCol, const wxString& strCtlXml);
    short CellSetBorder(long nRow, long nCol, long nBorderFlags, long nLineStyle,
                        platform::GridColour crLineColor, long nLineWidth);
    short CellSetTextWrap(long nRow, long nCol, short bWrap);
    short CellSetAlign(long nRow, long nCol, long nAlign);
    // The alignment code the cell is drawn with: its own, else its column's
    // (below the fixed rows), else 5 for a fixed cell and 4 for the others;
    // 0 outside the grid.
    long CellGetAlign(long nRow, long nCol) const;
    short CellGetRect(long nRow, long nCol, long* nLeft, long* nTop, long* nRight, long* nBottom) const;
    void CellSetChecked(long nRow, long nCol, short iChecked);
    short CellGetChecked(long nRow, long nCol) const;
    // One 64-bit value per cell, 0 when never set; the grid never owns what it
    // points to.
    void CellSetItemData(long nRow, long nCol, ItemData pData);
    ItemData CellGetItemData(long nRow, long nCol) const;
    template <class T>
    void CellSetItemPtr(long nRow, long nCol, T* pointer)
    {
        CellSetItemData(nRow, nCol, static_cast<ItemData>(reinterpret_cast<std::intptr_t>(pointer)));
    }
    template <class T>
    T* CellGetItemPtr(long nRow, long nCol) const
    {
        return reinterpret_cast<T*>(static_cast<std::intptr_t>(CellGetItemData(nRow, nCol)));
    }

    // --- rows
    short RowSetCount(long nRows);
    long RowGetCount() const;
    // Appends nCount rows showing the texts of the owner's lines nFirstLine,
    // nFirstLine + 1, ...: `texts(line, col)` gives a line's text in a
    // column ("" past its columns). The grid copies no text of such a row
    // until one of its texts is set, so a large table is shown at the cost
    // of a few numbers a row; the owner keeps the lines, and `texts` with
    // them, while the grid shows them. Lines come from one `texts`, the
    // last given.
    short RowAppendLines(long nFirstLine, long nCount, std::function<std::string_view(long line, long col)> texts);
    // The owner's line the row was appended as, wherever it has moved since;
    // -1 for a row made otherwise.
    long RowGetLine(long nRow) const;
    short RowSetFixedCount(long nFixedRows);
    // Makes the fixed row count fit the rows there are again (after
    // GridDeleteAllCells: none).
    short RowResetFixed();
    short RowSetHeight(long nRow, long nHeight);
    long RowGetHeight(long nRow) const;
    // Inserts nCount empty rows after nRow (bAfter 1) or before it.
    short RowInsert(long nRow, long nCount, short bAfter);
    // Deletes up to nCount rows from nRow; answers how many went.
    long RowDelete(long nRow, long nCount);
    short RowSelect(long nRow);
    short RowSetTop(long nRow);
    long RowGetTop() const;
    short RowSetBackColor(long nRow, platform::GridColour crColor);
    long RowGetBackColor(long nRow) const;

    // --- columns
    short ColumnSetCount(long nCols);
    long ColumnGetCount() const;
    short ColumnSetFixedCount(long nFixedCols);
    short ColumnSetWidth(long nCol, long nWidth);
    long ColumnGetWidth(long nCol) const;
    long ColumnDelete(long nCol, long nCount);
    short ColumnSetTextColor(long nCol, platform::GridColour crColor);
    CDiDaColumn ColumnGetObject(long nColIndex);

    // --- the whole grid
    void GridClearSelection();
    short GridSetBackColor(platform::GridColour crBack);
    short GridAutoSizeRow(long nRow);
    // The same for every row from nFirstRow to nLastRow, measured with one
    // device context: a table of thousands of rows fits in one pass.
    short GridAutoSizeRows(long nFirstRow, long nLastRow);
    short GridMergeCells(long nStartRow, long nStartCol, long nEndRow, long nEndCol);
    // The selection: its cells one by one (row by row within each selected
    // block), and the block around it. With nothing selected the cell with
    // the cursor counts as the selection; with no cursor either the count is
    // 0 and the range -1, -1, -1, -1.
    long GridGetSelectedCount() const;
    short GridGetSelectedCell(long nIndex, long* nSelectedRow, long* nSelectedCol) const;
    short GridGetSelectRange(long* nStartRow, long* nStartCol, long* nEndRow, long* nEndCol) const;
    short GridSelectRow(long nRow);
    void GridRefresh();
    // Sorts the rows below the fixed rows by a column; rows move whole. A
    // column set to numbers (GridSetColumnSortType 1) compares the leading
    // numbers of its texts (no number counts 0); one set to texts (0)
    // compares texts by character codes; a column never set compares texts
    // that are numbers through and through as numbers, and puts them before
    // the other texts. Equal keys keep their order.
    short GridSortColumn(long nCol, short bAsc);
    // The rows below the fixed rows in a new order: `order` names each of
    // them once by its current number, in the order they take. Rows move
    // whole; 0 (nothing moved) when `order` is not such a list.
    short RowSetOrder(const std::vector<long>& order);
    short GridSetColumnSortType(long nColIndex, short bNumSort);
    short GridSetVirtualLineColor(platform::GridColour crColor);
    long GridDeleteAllCells();
    // Drawing off (0) while many cells change; on (1) lays out and repaints
    // once.
    void GridSetAllowDraw(short bDraw);
    void GridSetDrawTopLeftMost(short bDraw);
    void GridSetAllowAutoSizeRow(short bAutoSize);
    CDiDaTree* GridAddTree(long nTreeRow, long nTreeCol);
    CDiDaTree* GridGetTreeEx(long nTreeRow, long nTreeCol);
    void GridSetAllowDragAndDrop(short iAllow);
    short GridSetFreezeLeftCols(long nCols);
    // Adds an image file to the grid's images (numbered in the order added);
    // answers its number, or -1 when the file cannot be read (the number is
    // used up all the same, so later images keep theirs).
    long GridAddImage(const wxString& strImgPath);
    void GridSetDrawFreezeLine(short iDraw);
    void GridSetSelBoxLineWidth(short iWidth);
    void GridSetAllowCopy(short bAllow);
    void GridSetAllowCut(short bAllow);
    void GridSetAllowPaste(short bAllow);
    long GridSetSkinDir(const wxString& strSkinDir);
    void GridSetFixedSelLineColor(platform::GridColour crLineColor);
    void GridSetFixedColBgColor(platform::GridColour crColor);
    void GridSetFixedColSelColor(platform::GridColour crColor);
    void GridSetFixedLineColor(platform::GridColour crLineColor);
    void GridSetAllowDragRow(short bCanDrag);
    short GridSetEditable(short bEditable);
    void GridSetReadOnly(short bReadOnly);
    void GridSetSelColor(platform::GridColour crColor);
    void GridSetTextFontName(const wxString& strFontName);
    void GridSetTextFontSize(short iSize);
    void GridSetCopyFlags(short iFlags);

    // --- printing (wxWidgets' printing; see VuRaVOPrint.h)
    short PRTPrint();
    short PRTPopupPreview();
    short PRTSetHeaderLeft(const wxString& strLeft);
    // "&[页码]" (or "&[Page]") becomes the page number, "&[总页数]" (or
    // "&[Pages]") the page count.
    short PRTSetFooterCenter(const wxString& strCenter);
    void PRTSetPreviewWndTitle(const wxString& strTitle);
    // Rows printed at the top of every page: "0" or "0-1" (first-last row),
    // with flag 1.
    short PRTSetRepeatRange(const wxString& strRange, long nFlags);
    // Margin in millimetres: 1 top, 2 bottom, 4 left, 8 right, 16 header
    // (above the page's text), 32 footer.
    short PRTSetPageMargin(short iPos, long nMargin);
    // A printout of the grid as it is when printed (for print and preview;
    // the caller owns it).
    std::unique_ptr<wxPrintout> PRTCreatePrintout() const;

    struct Impl;

private:
    friend class CDiDaTree;
    friend class CDiDaColumn;
    std::unique_ptr<Impl> m_impl;
};
