// Parts of the tick-list windows (backups, recycle bin): a toolbar of text
// buttons over a grid whose data rows carry a tick box.
#pragma once

#include "app/frame/XPToolBar.h"

#include <initializer_list>
#include <utility>

class CVuRaVO;
class wxDialog;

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

}  // namespace frame
