// Parts of the tick-list windows (backups, recycle bin): a toolbar of text
// buttons over a grid whose data rows carry a tick box.
#pragma once

#include "ui/CommandIds.h"
#include "ui/XPToolBar.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class CVuRaVO;
class wxDialog;
class wxEvtHandler;

namespace frame {

// A flat toolbar with one button per (command id, text), each drawn as its
// text on a clear faceWidth x 17 face, the text also its tooltip.
CXPToolBar* CreateTextToolBar(wxWindow* parent, int id,
                              std::initializer_list<std::pair<int, const char*>> buttons, int faceWidth = 60);

enum class TickChange { TickAll, Invert, ClearAll };

// Changes the tick box in `column` of every data row (below the header row).
void ChangeTicks(CVuRaVO& grid, long column, TickChange change);

// Writes data row `row` of a list of ticked values: `text` in `textColumn`
// and an editable tick box in `tickColumn`, ticked when `tick` is 1.
void SetTickListRow(CVuRaVO& grid, long row, long tickColumn, long textColumn, const std::string& text, int tick);
// Refills such a list below its header row: a row per value, in order, ticked
// when `tickOf(value)` answers 1.
void FillTickList(CVuRaVO& grid, long tickColumn, long textColumn, const std::vector<std::string>& values,
                  const std::function<int(const std::string&)>& tickOf);

// The buttons of the tick-list windows' toolbar 457; each window puts on
// the bar the ones it offers.
enum TickListCommand {
    kTickAll = cmd::ID_TICK_ALL,
    kTickInvert = cmd::ID_TICK_INVERT,
    kTickRefresh = cmd::ID_TICK_REFRESH,
    kTickClear = cmd::ID_TICK_CLEAR,
    kTickAdd = cmd::ID_TICK_ADD,
    kTickDelete = cmd::ID_TICK_DELETE,
    kTickSave = cmd::ID_TICK_SAVE
};

// The text toolbar of tick-list buttons: `buttons` in that order, each with
// its own text (刷新, 全选, 反选, 取消, 删除, 添加, 保存).
CXPToolBar* CreateTickListToolBar(wxWindow* parent, int id, std::initializer_list<TickListCommand> buttons,
                                  int faceWidth = 60);

// Lays out a tick-list dialog: the text toolbar (全选, 反选, 取消, 删除) over
// the grid, which takes the rest of a client area of `client`; the first
// three buttons change the ticks of `tickColumn`. The dialog binds
// kTickDelete itself. Returns the toolbar.
CXPToolBar* LayOutTickListDialog(wxDialog& dialog, int toolbarId, CVuRaVO& grid, int gridId, long tickColumn,
                                 const wxSize& client);

// The editing scheme of the tick-box list grids (the rule list of the
// settings window, the configuration lists): a ticked row is yellow, an
// unticked one white; Ctrl+X marks the selected rows grey and the next
// Ctrl+V moves them (whole, with their item data and cell controls, the
// moved rows unticked) to follow the selected row; Ctrl+C copies the selected
// cells as clipboard text (platform/TabText.h); Ctrl+V without marked rows
// pastes clipboard text into existing cells from the selected cell on,
// never adding rows; Delete empties the selected cells.
//
//   m_editor = std::make_unique<frame::TickListEditor>(m_grid, 1, 2, [this](long row) { PrepareRow(row); });
//   grid events: EVT_VURAVO_KEY_PRESS → m_editor->OnKeyPress(event.nChar, event.nFlags)
class TickListEditor {
public:
    // Rows below row 0 are data rows; `tickColumn` holds their tick box and
    // texts live from `firstTextColumn` on (earlier columns are never
    // pasted into or emptied). `prepareRow` gives a new row its cell
    // controls (tick box unticked, buttons).
    TickListEditor(CVuRaVO& grid, long tickColumn, long firstTextColumn, std::function<void(long row)> prepareRow);
    // Columns from `column` on keep what the user never sees (codes,
    // thickness): a paste or Delete over a whole row leaves them alone.
    void KeepColumnsFrom(long column) { m_keptFromColumn = column; }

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

    // What an editor whose rows stand for records adds to the scheme (the
    // template editors): each hook that is set replaces the plain behaviour.
    struct RecordHooks {
        // A text paste takes only the lines that end with CR LF.
        bool endedLinesOnly = false;
        // A pasted line beyond the last row: the owner adds a row after the
        // last one and answers it, or -1 to end the paste there.
        std::function<long()> addRow;
        // A cell the text paste wrote, handled as the end of its edit.
        std::function<void(long row, long col)> endEdit;
        // A cell Delete is to empty: the owner empties it (and what stands
        // behind it) or refuses.
        std::function<void(long row, long col)> clearCell;
        // The marked rows moved (whole, item data with them): the owner
        // takes the grid's order.
        std::function<void()> rowsMoved;
    };
    void SetRecordHooks(RecordHooks hooks) { m_hooks = std::move(hooks); }

    bool m_bCutPending = false;
    long m_iCutFirstRow = 0;
    long m_iCutLastRow = 0;

private:
    void MoveMarkedRows();
    void PasteText();

    CVuRaVO& m_grid;
    long m_tickColumn;
    long m_firstTextColumn;
    long m_keptFromColumn = -1;  // -1: every column from the first text on is the user's
    std::function<void(long row)> m_prepareRow;
    RecordHooks m_hooks;
};

}  // namespace frame
