// A data-table cell typed by the user, for window tests.
#pragma once

#include "drawing/panes/OutputWnd.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/string.h>

namespace testsupport {

// The cell's new text, then the end of the edit as the grid reports it.
inline void EndCellEdit(COutputWnd& table, long line, long column, const char* text)
{
    table.Grid().CellSetValue(line, column, wxString::FromUTF8(text));
    CVuRaVOEvent event(EVT_VURAVO_CELL_END_EDIT, COutputWnd::kGridId);
    event.nRow = line;
    event.nCol = column;
    event.nType = 1;
    table.GetEventHandler()->ProcessEvent(event);
}

} // namespace testsupport
