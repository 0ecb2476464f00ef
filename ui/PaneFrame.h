// The window a pane (or a window inside a pane) belongs to, in any dock
// state. wxAUI moves a floating pane into a wxAuiFloatingFrame of its own,
// so a pane's parent is its window only while docked; the walk up goes from
// a floating frame to the window its pane manager manages.
//
//   if (auto* frame = ui::OwningFrame<CTableFrame>(this)) ...
#pragma once

#include <wx/window.h>

namespace ui {

// The first window from `window` up (itself included) that `matches`
// accepts, crossing from a floating pane's frame to the window whose
// manager owns it; null when none does.
wxWindow* OwningWindow(const wxWindow* window, bool (*matches)(const wxWindow&));

// The frame of type Frame that holds `pane`, docked or floating, or null.
template <class Frame>
Frame* OwningFrame(const wxWindow* pane)
{
    return dynamic_cast<Frame*>(
        OwningWindow(pane, [](const wxWindow& window) { return dynamic_cast<const Frame*>(&window) != nullptr; }));
}

}  // namespace ui
