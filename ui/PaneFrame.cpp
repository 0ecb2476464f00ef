#include "ui/PaneFrame.h"

// The floating pane's header uses the manager without declaring it.
#include <wx/aui/framemanager.h>
#include <wx/aui/floatpane.h>

namespace ui {

wxWindow* OwningWindow(const wxWindow* window, bool (*matches)(const wxWindow&))
{
    while (window) {
        if (matches(*window))
            return const_cast<wxWindow*>(window);
        // The floating frame's owner is the window it was dragged out of.
        const auto* floating = dynamic_cast<const wxAuiFloatingFrame*>(window);
        if (floating && floating->GetOwnerManager())
            window = floating->GetOwnerManager()->GetManagedWindow();
        else
            window = window->GetParent();
    }
    return nullptr;
}

}  // namespace ui
