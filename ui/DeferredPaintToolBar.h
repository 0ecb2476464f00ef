// The program's toolbars: a toolbar resized with its frame paints with the
// frame's next paint. The stock bar forces an immediate update from its size
// handler, which on GTK paints every pending window of the top-level window
// at once: a frame laid out with several bars painted the drawing once per
// bar before its own paint.
#pragma once

#include <wx/aui/auibar.h>
#include <wx/recguard.h>

class CDeferredPaintToolBar : public wxAuiToolBar {
public:
    CDeferredPaintToolBar(wxWindow* parent, wxWindowID id, long style);

    void Update() override;

private:
    wxRecursionGuardFlag m_sizing = 0;
};

// A bar with an overflow arrow keeps its boxes clear of the arrow: a box the
// bar has no room for lies past its right edge, out of sight, so that it
// takes no click meant for the arrow (the arrow's menu offers it); one that
// fits again comes back where the bar lays it out. The program's bars call
// it after each layout and each change of their arrow.
void KeepToolBarBoxesOffArrow(wxAuiToolBar& bar);
