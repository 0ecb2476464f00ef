#include "ui/PaneLayoutManager.h"

#include <wx/recguard.h>
#include <wx/window.h>
#include <wx/wupdlock.h>

void CPaneLayoutManager::LayOut()
{
    // Frozen only once its top-level window has been shown: before that
    // there is no paint to spare, and GTK sizes a scrolled pane of a frozen
    // top-level window that was never shown below its scroll bars.
    wxWindow* window = GetManagedWindow();
    const wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    if (window && top && top->IsShown()) {
        const wxWindowUpdateLocker frozen(window);
        Update();
        return;
    }
    Update();
}

bool CPaneLayoutManager::ProcessEvent(wxEvent& event)
{
    if (event.GetEventType() != wxEVT_SIZE)
        return wxAuiManager::ProcessEvent(event);
    const wxRecursionGuard layingOut(m_layingOut);
    return wxAuiManager::ProcessEvent(event);
}
