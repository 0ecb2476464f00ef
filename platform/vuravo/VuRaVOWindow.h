// The window of a CVuRaVO: a wxGrid over the grid's data through a virtual
// table (not part of the public interface; CVuRaVO drives it).
#pragma once

#include <wx/dcclient.h>

#include <string>

#include "platform/vuravo/VuRaVOData.h"

#include <wx/grid.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

class CVuRaVO;
class CVuRaVOEvent;

namespace platform::vuravo {

class GridTable;

class GridWindow : public wxGrid {
public:
    GridWindow(CVuRaVO& owner, std::shared_ptr<GridData> data);
    ~GridWindow() override;

    bool Build(wxWindow* parent, int id, const wxRect& rect, long style);

    // The owner goes away before the window: nothing of it may be used any
    // more, and editors end while the window is whole.
    void Detach();
    CVuRaVO* Owner() const { return m_owner; }
    GridData& Data() { return *m_data; }

    // Keeping the window in step with the data. Before the data's row or
    // column count changes: ends an open edit and narrows the freeze to what
    // the new counts can hold, as wxGrid measures its frozen rows and
    // columns while it takes in a smaller count.
    void BeforeCountsChange(int rows, int cols);
    void RowsInserted(int pos, int count);
    void RowsDeleted(int pos, int count);
    void ColumnsReset(int oldCount);
    void ColumnsDeleted(int pos, int count);
    void RowHeightChanged(int row);
    void RowsShownChanged(const std::vector<int>& rows);
    void AllRowHeightsChanged();
    void ColumnWidthChanged(int col);
    void StylesChanged();  // colours, fonts, read-only flags: attributes afresh
    void LookChanged();    // grid-wide colours, fonts, line widths
    void FreezeChanged();
    void CellChanged(int row, int col);
    void RowChanged(int row);
    void Repaint();
    void BeginDrawOff();
    void EndDrawOff();

    // Ends a cell edit in progress, keeping what was typed (any cell, or
    // only that cell).
    void FinishEditing();
    void FinishEditingAt(int row, int col);
    // Opens the editor of a cell the data lets the user type into, the
    // cursor moved there first; false when wxGrid or the owner refuses.
    bool OpenEditor(int row, int col);

    // Selection and scrolling.
    void SelectWholeRow(int row);
    void ClearAllSelection();
    bool ScrollRowToTop(int row);
    int TopRow();
    // The cell's rectangle in this window's client coordinates, or an empty
    // rectangle when it cannot be told.
    wxRect CellClientRect(int row, int col);
    // Selected blocks, or the cursor cell when nothing is selected.
    std::vector<wxGridBlockCoords> SelectionBlocks() const;

    // The height a row's texts need.
    int FittedRowHeight(int row);
    // The heights of many rows: one device context for all of them, and a
    // font's line height asked only when the font changes.
    class RowFitter {
    public:
        explicit RowFitter(GridWindow& window);
        int Height(int row);

    private:
        GridWindow& m_window;
        wxClientDC m_dc;
        std::string m_fontKey;
        int m_charHeight = 0;
        // Each column's font key, made once per fitter: a fit of every row
        // asks for it at each wrapped cell.
        std::vector<std::string> m_columnKeys;
    };

    // Renderer helpers.
    bool IsFixedHighlighted(int row, int col) const;
    bool IsButtonHot(int row, int col) const { return m_hotRow == row && m_hotCol == col; }
    bool IsButtonPressed(int row, int col) const { return m_pressedRow == row && m_pressedCol == col; }
    // Where a cell's button lies within the cell rectangle.
    static wxRect ButtonRect(const CellControl& control, const wxRect& cell);
    static wxRect TreeBoxRect(int level, const wxRect& cell);
    static int TreeIndent(int level);

protected:
    void DrawCellHighlight(wxDC& dc, const wxGridCellAttr* attr) override;

private:
    friend class GridTable;

    void BindGridWindows();
    void Remove(wxGridTableRequest what, int pos, int count);
    void ApplyFreezeNow();
    bool FreezeNow(int rows, int cols);
    void ScheduleFreeze();
    void ApplyRowHeightsInBulk();
    void ApplyLookNow();
    void ReleaseEditors();
    void SettleEndedEdit();

    // Hit tests in a grid window's client coordinates.
    struct Hit {
        int row = -1, col = -1;
        wxPoint inCell;  // position within the cell rectangle
        wxRect cell;     // logical rectangle of the cell
        wxPoint client;  // position in this window's client area
    };
    Hit HitTest(wxWindow* gridWindow, const wxPoint& pos);

    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnDoubleClickRaw(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCellDoubleClick(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void OnRangeSelected(wxGridRangeSelectEvent& event);
    void OnEditorShown(wxGridEvent& event);
    void OnEditorHidden(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnColSize(wxGridSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnSize(wxSizeEvent& event);

    bool ToggleTick(int row, int col);
    bool ToggleTreeBox(const Hit& hit);
    // A press on the push button of the hit cell, reported to the owner;
    // false when the hit misses a button.
    bool PressCellButton(const Hit& hit);
    void ClearSelectedTexts();
    void SetHot(int row, int col);
    CVuRaVOEvent MakeEvent(wxEventType type) const;
    // Sends now (the owner answers; false when the grid went away meanwhile)
    // or after the current handling.
    bool Send(CVuRaVOEvent& event);
    void Post(const CVuRaVOEvent& event);
    int MouseFlags(const wxMouseEvent& event) const;

    CVuRaVO* m_owner;
    std::shared_ptr<GridData> m_data;
    int m_controlId = wxID_ANY;
    GridTable* m_table = nullptr;  // owned by wxGrid
    std::vector<wxWeakRef<wxWindow>> m_boundWindows;

    bool m_drawOff = false;
    bool m_heightsPending = false;
    bool m_freezeScheduled = false;

    int m_hotRow = -1, m_hotCol = -1;
    int m_pressedRow = -1, m_pressedCol = -1;
    wxPoint m_lastClient;  // where the last mouse event happened

    int m_editRow = -1, m_editCol = -1;
    wxString m_editBefore;
    // An edit that ended and whose end the owner has yet to hear of.
    struct EndedEdit {
        int row = -1, col = -1;
        wxString before;
        bool changed = false;
    };
    std::shared_ptr<EndedEdit> m_endedEdit;  // until told whether it changed the text
};

}  // namespace platform::vuravo
