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
