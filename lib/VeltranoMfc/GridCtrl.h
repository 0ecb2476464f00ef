// The small grid window of the extension library, over wxGrid.
//
// The data (texts, cell kinds, ticks, drop-down options, row data, own values
// and flags, sizes, fixed counts) lives in the CGridCtrl object itself, so a
// grid whose window is never created still keeps rows and texts; Create()
// shows a wxGrid over that same data. Rows and columns count from 0; the first
// SetFixedRowCount() rows and SetFixedColumnCount() columns are header cells
// (grey, not editable), so row 0 is normally the header row.
//
// Messages to the parent window are wx command events with the grid's id,
// queued to the parent (so its handler runs after the grid's own mouse
// handling and may change the rows) and propagated further up as command
// events are; the event object is the grid window, which may be gone by then:
//   EVT_GRID_ROW_CLICKED  a row was clicked; GetInt() is the row.
//   EVT_GRID_ROWDRAGGED   a row was dragged with the left button onto another
//                         row; m_iDragRow / m_iDropRow tell which (also in
//                         GetInt() / GetExtraLong()). The grid does not move
//                         the row: the handler does.
#pragma once

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class wxGrid;
class wxGridCellEditor;
class wxWindow;
class CGridCtrl;

wxDECLARE_EVENT(EVT_GRID_ROW_CLICKED, wxCommandEvent);
wxDECLARE_EVENT(EVT_GRID_ROWDRAGGED, wxCommandEvent);

// One cell's kind. A plain text cell is a CGridCellBase; callers tell the
// kinds apart with dynamic_cast.
class CGridCellBase {
public:
    CGridCellBase() = default;
    virtual ~CGridCellBase() = default;
    CGridCellBase(const CGridCellBase&) = delete;
    CGridCellBase& operator=(const CGridCellBase&) = delete;

protected:
    // Ends an edit of this cell in progress, keeping what was typed.
    void FinishEdit();
    // Repaints the grid window showing this cell, if any.
    void Changed();

private:
    friend class CGridCtrl;
    CGridCtrl* m_owner = nullptr;
};

// A tick box; a click on it toggles the tick.
class CGridCellCheck : public CGridCellBase {
public:
    // 1 ticked, 0 not.
    int GetCheck() const { return m_checked ? 1 : 0; }
    // Any non-zero value ticks; returns the previous state (1 or 0).
    int SetCheck(int checked = 1);

private:
    bool m_checked = false;
};

// A drop-down list of fixed choices; the chosen text becomes the cell's text.
class CGridCellCombo : public CGridCellBase {
public:
    CGridCellCombo() = default;
    ~CGridCellCombo() override;

    void SetOptions(const wxArrayString& options);
    void SetOptions(const std::vector<wxString>& options);
    const wxArrayString& GetOptions() const { return m_options; }

private:
    friend class CGridCtrl;
    // Destroys the editor's control now and lets go of the editor.
    void ReleaseEditor();

    wxArrayString m_options;
    // The editor wxGrid shows for this cell, made on first use and kept for
    // as long as the options stay the same (wxGrid asks for it repeatedly
    // while editing and needs the same object each time). Reference counted.
    wxGridCellEditor* m_editor = nullptr;
};

class CGridCtrl {
public:
    CGridCtrl();
    ~CGridCtrl();
    CGridCtrl(const CGridCtrl&) = delete;
    CGridCtrl& operator=(const CGridCtrl&) = delete;

    // Makes the wxGrid window (control id = id, visible) over the current
    // data. False when parent is null or the window already exists.
    bool Create(const wxRect& rect, wxWindow* parent, int id, long style = 0);
    // The window, or null when not created or already destroyed.
    wxGrid* GetWindow() const;
    // The CGridCtrl behind a window made by Create, or null.
    static CGridCtrl* FromWindow(wxWindow* window);

    bool SetRowCount(int rows);
    bool SetColumnCount(int cols);
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return m_cols; }
    bool SetFixedRowCount(int rows);
    bool SetFixedColumnCount(int cols);
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return m_fixedCols; }
    bool SetColumnWidth(int col, int width);
    bool SetRowHeight(int row, int height);

    // Inserts a row before beforeRow (-1 or the row count appends) with text
    // in column 0; returns the new row's index, -1 when beforeRow is invalid.
    int InsertRow(const wxString& text, int beforeRow = -1);
    bool DeleteRow(int row);
    // Removes every row and column; fixed counts become 0.
    void DeleteAllItems();

    bool SetItemText(int row, int col, const wxString& text);
    wxString GetItemText(int row, int col) const;

    // Makes the cell a CellType (CGridCellCheck, CGridCellCombo or
    // CGridCellBase for plain text), keeping its text, own value and flag. A
    // pointer from an earlier GetCell of that cell becomes invalid.
    template <class CellType>
    bool SetCellType(int row, int col)
    {
        static_assert(std::is_base_of_v<CGridCellBase, CellType>);
        return ReplaceCell(row, col, std::make_unique<CellType>());
    }
    // The cell object (never null in range), null out of range.
    CGridCellBase* GetCell(int row, int col);

    // The row of the grid's current cell; -1 when there is none or no window.
    int GetSelectRow() const;

    bool SetRowData(int row, std::intptr_t data);
    std::intptr_t GetRowData(int row) const;
    bool SetItemOwnVal(int row, int col, int value);
    int GetItemOwnVal(int row, int col) const;
    bool SetItemOwnFlag(int row, int col, int flag);
    int GetItemOwnFlag(int row, int col) const;

    // The last row drag: the dragged row and the row it was dropped on (-1
    // below the last row).
    int m_iDragRow = -1;
    int m_iDropRow = -1;

private:
    struct Slot {
        wxString text;
        int ownVal = 0;
        int ownFlag = 0;
        std::unique_ptr<CGridCellBase> cell;  // null for a plain cell
    };
    struct Row {
        std::vector<Slot> cells;
        std::intptr_t data = 0;
        int height = -1;  // -1: the window's default
    };
    class Table;
    class Window;
    struct Impl;
    friend class CGridCellBase;
    friend class Table;
    friend class Window;

    bool ValidCell(int row, int col) const;
    Slot* SlotAt(int row, int col);
    const Slot* SlotAt(int row, int col) const;
    bool ReplaceCell(int row, int col, std::unique_ptr<CGridCellBase> cell);
    Row MakeRow() const;
    bool IsFixed(int row, int col) const;
    void FinishEditing();
    void FinishEditing(const CGridCellBase* cell);
    void FinishEditingAt(int row, int col);
    void PostToParent(wxEventType type, int value, long extra = 0);

    // Keeping an existing window in step with the data.
    void NotifyRowsInserted(int pos, int count);
    void NotifyRowsDeleted(int pos, int count);
    void NotifyColsChanged(int oldCount);
    void Repaint();

    std::vector<Row> m_rows;
    std::vector<int> m_colWidths;  // -1: the window's default
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    std::unique_ptr<Impl> m_impl;
};
