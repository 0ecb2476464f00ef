#include "ui/PaneLayoutManager.h"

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
    ++m_iLayingOut;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{m_iLayingOut};
    return wxAuiManager::ProcessEvent(event);
}
