// The floating tool windows of a control: found again among the windows
// the control registered (AddToolWindow), or made and registered on first
// use (the control destroys them with itself).
#pragma once

#include "Ordaline/control/Ordaline.h"

#include <wx/toplevel.h>

#include <utility>

namespace ordaline {

// The control's window of that class for which `match` holds, or null.
template <class Window, class Match>
Window* FindToolWindow(const COrdaline& ctl, Match match)
{
    for (wxWindow* window : ctl.ToolWindows())
        if (auto* w = dynamic_cast<Window*>(window); w && !w->IsBeingDeleted() && match(*w))
            return w;
    return nullptr;
}

template <class Window>
Window* FindToolWindow(const COrdaline& ctl)
{
    return FindToolWindow<Window>(ctl, [](const Window&) { return true; });
}

// The control's window of that class, made on first use with `args` after
// the parent (the control's top-level window) and the control.
template <class Window, class... Args>
Window& ToolWindowOf(COrdaline& ctl, Args&&... args)
{
    if (Window* w = FindToolWindow<Window>(ctl))
        return *w;
    auto* w = new Window(wxGetTopLevelParent(&ctl), ctl, std::forward<Args>(args)...);
    ctl.AddToolWindow(w);
    return *w;
}

}  // namespace ordaline
