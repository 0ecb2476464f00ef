// The floating window of one kind that a control's tool made, found again
// among the children of the control's top-level window, or made and
// registered with the control on first use (the control destroys it).
#pragma once

#include "Ordaline/control/Ordaline.h"

#include <wx/toplevel.h>

namespace ordaline {

// Window must have a constructor (wxWindow* parent, COrdaline&) and
// Control() giving the control back.
template <class Window>
Window& ToolWindowOf(COrdaline& ctl)
{
    wxWindow* top = wxGetTopLevelParent(&ctl);
    if (top)
        for (wxWindow* child : top->GetChildren())
            if (auto* w = dynamic_cast<Window*>(child); w && &w->Control() == &ctl && !w->IsBeingDeleted())
                return *w;
    auto* w = new Window(top, ctl);
    ctl.AddToolWindow(w);
    return *w;
}

}  // namespace ordaline
