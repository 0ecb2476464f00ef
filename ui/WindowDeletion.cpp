/*
 * Tracks event handlers in progress with a counter and modal dialogs with a stack, since dialogs
 * can nest. Whoever leaves last wakes the idle time when deletions wait. The idle pass here
 * mirrors the framework's but leaves the deletion list alone.
 */
#include "ui/WindowDeletion.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/window.h>

#include <iterator>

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

int NestedRuns::Enter(wxDialog* dialog)
{
    // The loop running now is the outer one: the dialog's own starts only after this hook returns.
    // wxID_NONE lets the dialog be shown.
    m_modals.push_back({dialog, wxEventLoopBase::GetActive(), false});
    return wxID_NONE;
}

void NestedRuns::Exit(wxDialog* dialog)
{
    bool skipped = false;
    for (auto it = m_modals.rbegin(); it != m_modals.rend(); ++it)
        if (it->dialog == dialog) {
            skipped = it->idleSkipped;
            // A reverse iterator's base lies one element further on, so it is advanced first to
            // erase the match itself.
            m_modals.erase(std::next(it).base());
            break;
        }
    // The idle pass the ended loop left out is the outer loop's to run.
    if (skipped)
        wxWakeUpIdle();
    else
        WakeIfOutside();
}

bool NestedRuns::ModalEnding()
{
    if (m_modals.empty())
        return false;
    Modal& innermost = m_modals.back();
    // Inside the dialog's own loop, and the dialog no longer modal.
    if (!innermost.dialog || wxEventLoopBase::GetActive() == innermost.outerLoop || innermost.dialog->IsModal())
        return false;
    // Exit reads this mark to request the idle pass again, even if still inside a handler.
    innermost.idleSkipped = true;
    return true;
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
        // A window awaiting deletion gets no idle events, yet stays in the list.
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
