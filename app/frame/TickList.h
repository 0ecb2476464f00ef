// Parts of the tick-list windows (backups, recycle bin): a toolbar of text
// buttons over a grid whose data rows carry a tick box.
#pragma once

#include "app/frame/XPToolBar.h"

#include <initializer_list>
#include <utility>

class CVuRaVO;

namespace frame {

// A flat toolbar with one button per (command id, text), each drawn as its
// text on a clear 60 x 17 face.
CXPToolBar* CreateTextToolBar(wxWindow* parent, int id,
                              std::initializer_list<std::pair<int, const char*>> buttons);

enum class TickChange { TickAll, Invert, ClearAll };

// Changes the tick box in `column` of every data row (below the header row).
void ChangeTicks(CVuRaVO& grid, long column, TickChange change);

}  // namespace frame
