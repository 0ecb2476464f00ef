// What the tick-list window tests do to a grid as the user would: select a
// block of cells, press a key in the grid.
#pragma once

#include "support/GridClipboard.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/grid.h>

namespace managertest {

inline void SelectGridCells(CVuRaVO& grid, long top, long left, long bottom, long right)
{
    testsupport::SelectGridBlock(*grid.GetWindow(), top, left, bottom, right);
}

// A key press in the grid `gridId` of `owner` (Ctrl held when `ctrl`).
inline void PressGridKey(wxWindow& owner, int gridId, long key, bool ctrl)
{
    CVuRaVOEvent event(EVT_VURAVO_KEY_PRESS, gridId);
    event.nChar = key;
    event.nFlags = ctrl ? CVuRaVOEvent::kKeyControl : 0;
    owner.GetEventHandler()->ProcessEvent(event);
}

}  // namespace managertest
