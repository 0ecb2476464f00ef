#include "ui/WindowDeletion.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/log.h>
#include <wx/window.h>

namespace frame {

NestedRuns::NestedRuns()
{
    Register();
}

NestedRuns::~NestedRuns()
{
    Unregister();
}

void NestedRuns::LeaveHandler()
{
    --m_iHandlers;
    WakeIfOutside();
}

int NestedRuns::Enter(wxDialog*)
{
    ++m_iModals;
    return wxID_NONE;
}

void NestedRuns::Exit(wxDialog*)
{
    --m_iModals;
    WakeIfOutside();
}

void NestedRuns::WakeIfOutside() const
{
    // Idle time may not come by itself once the nested loop has ended.
    if (!Inside() && !wxPendingDelete.IsEmpty())
        wxWakeUpIdle();
}

bool IdleKeepingDeletions(wxAppConsole& app)
{
    wxIdleEvent appIdle;
    appIdle.SetEventObject(&app);
    app.ProcessEvent(appIdle);
    wxLog::FlushActive();
    bool more = appIdle.MoreRequested();
    wxIdleEvent idle;
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node; node = node->GetNext()) {
        wxWindow* window = node->GetData();
        if (!app.IsScheduledForDestruction(window) && window->SendIdleEvents(idle))
            more = true;
    }
    wxUpdateUIEvent::ResetUpdateTime();
    return more;
}

bool IsClosing(const wxWindow& window)
{
    for (const wxWindow* w = &window; w; w = w->GetParent())
        if (w->IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(const_cast<wxWindow*>(w))))
            return true;
    return false;
}

}  // namespace frame
