// Parts of the tick-list windows (backups, recycle bin): a toolbar of text
// buttons over a grid whose data rows carry a tick box.
#pragma once

#include "app/frame/XPToolBar.h"

#include <functional>
#include <initializer_list>
#include <utility>

class CVuRaVO;
class wxDialog;
class wxEvtHandler;

namespace frame {

// A flat toolbar with one button per (command id, text), each drawn as its
// text on a clear 60 x 17 face.
CXPToolBar* CreateTextToolBar(wxWindow* parent, int id,
                              std::initializer_list<std::pair<int, const char*>> buttons);

enum class TickChange { TickAll, Invert, ClearAll };

// Changes the tick box in `column` of every data row (below the header row).
void ChangeTicks(CVuRaVO& grid, long column, TickChange change);

// The buttons of the tick-list windows' toolbar 457.
enum TickListCommand { kTickAll = 37398, kTickInvert = 37399, kTickClear = 37401, kTickDelete = 37403 };

// Lays out a tick-list dialog: the text toolbar (全选, 反选, 取消, 删除) over
// the grid, which takes the rest of a client area of `client`; the first
// three buttons change the ticks of `tickColumn`. The dialog binds
// kTickDelete itself. Returns the toolbar.
CXPToolBar* LayOutTickListDialog(wxDialog& dialog, int toolbarId, CVuRaVO& grid, int gridId, long tickColumn,
                                 const wxSize& client);

// The editing scheme of the tick-box list grids (the rule list of the
// settings window, the configuration lists): a ticked row is yellow, an
// unticked one white; Ctrl+X marks the selected rows grey and the next
// Ctrl+V moves them, with the item data of their columns before the texts,
// to follow the selected row; Ctrl+C copies the selected
// cells as clipboard text (platform/TabText.h); Ctrl+V without marked rows
// pastes clipboard text into existing cells from the selected cell on,
// never adding rows; Delete empties the selected cells.
//
//   m_editor = std::make_unique<frame::TickListEditor>(m_grid, 1, 2, [this](long row) { PrepareRow(row); });
//   grid events: EVT_VURAVO_KEY_PRESS → m_editor->OnKeyPress(event.nChar, event.nFlags)
class TickListEditor {
public:
    static constexpr unsigned kWhite = 0xFFFFFF;
    static constexpr unsigned kTicked = 0x00FFFF;  // yellow
    static constexpr unsigned kMarked = 0xC8C8C8;  // grey: rows waiting to move

    // Rows below row 0 are data rows; `tickColumn` holds their tick box and
    // texts live from `firstTextColumn` on (earlier columns are never
    // pasted into or emptied). `prepareRow` gives a new row its cell
    // controls (tick box unticked, buttons).
    TickListEditor(CVuRaVO& grid, long tickColumn, long firstTextColumn, std::function<void(long row)> prepareRow);

    // Ctrl comes from the key event's own flag: a held-key state kept
    // between events sticks when Ctrl is released in another window.
    // Returns true when the key was one of the scheme's.
    bool OnKeyPress(long nChar, long nFlags);
    // The row's colour after its tick changed.
    void PaintTick(long row);
    void ChangeTicks(TickChange change);
    // Binds the toolbar's 全选, 反选 and 取消 (kTickAll, kTickInvert,
    // kTickClear) on `window` to ChangeTicks.
    void BindTickCommands(wxEvtHandler& window);
    // Deletes the ticked rows, from the last up.
    void DeleteTicked();
    // Inserts an empty prepared row after the selected row (after the last
    // when nothing is selected); returns it.
    long InsertRow();

    void CutCells();
    void CopyCells();
    void PasteCells();
    void ClearCells();

    bool m_bCutPending = false;
    long m_iCutFirstRow = 0;
    long m_iCutLastRow = 0;

private:
    void MoveMarkedRows();
    void PasteText();

    CVuRaVO& m_grid;
    long m_tickColumn;
    long m_firstTextColumn;
    std::function<void(long row)> m_prepareRow;
};

}  // namespace frame
