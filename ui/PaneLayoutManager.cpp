#include "ui/PaneLayoutManager.h"

#include <wx/recguard.h>
#include <wx/wupdlock.h>

void CPaneLayoutManager::LayOut()
{
    if (wxWindow* window = GetManagedWindow()) {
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
