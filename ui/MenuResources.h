// The program's menus, built in code from one table each: the menu bars of
// the main frame and the three child window kinds, and the drop-down menus
// of the main toolbar's buttons.
#pragma once

#include <wx/string.h>

class wxMenu;
class wxMenuBar;

namespace frame {

// Menu items carry their command under cmd::MenuId (see CommandIds.h); the
// main frame delivers their events with the command's own id.

// A menu bar of one window kind: cmd::IDR_MAINFRAME (no child open),
// cmd::IDR_MANAGE, cmd::IDR_DRAWING or cmd::IDR_TABLE. A child frame gives
// itself its kind's bar (SetMenuBar) and the main frame shows it while the
// child is active. Null for an unknown id. The caller owns the bar.
wxMenuBar* CreateMenuBar(int resourceId);

// The drop-down menu of a toolbar button (403, 404, 405, 406, 407, 414, 430,
// 431, 433, 451), the element colour list 367 or the data table's row colour
// list 452; null for an unknown id. The caller
// owns the menu.
wxMenu* CreatePopupMenu(int resourceId);

}  // namespace frame
