#include "ui/DockManager.h"

#include "ui/CaptionDoubleClick.h"

#include <wx/aui/floatpane.h>
#include <wx/display.h>
#include <wx/mdi.h>
#include <wx/weakref.h>

#include <algorithm>

CDockManager::CDockManager()
{
    // The manager stands first among the managed window's handlers: it
    // hears the window's activation before the window does.
    Bind(wxEVT_ACTIVATE, &CDockManager::OnManagedActivate, this);
}

void CDockManager::RememberPlaces()
{
    m_places.clear();
    const wxAuiPaneInfoArray& panes = GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        m_places.push_back(panes.Item(i));
}

void CDockManager::DockEveryPaneInPlace()
{
    for (const wxAuiPaneInfo& place : m_places) {
        wxAuiPaneInfo& pane = GetPane(place.window);
        if (!pane.IsOk())
            continue;
        const bool shown = pane.IsShown();
        // The place, its best and floating sizes as the window first laid
        // it out; the frame of a floating pane goes with the next update.
        pane.SafeSet(place);
        pane.Show(shown);
    }
    ForgetDockSizes();
    Update();
}

wxAuiFloatingFrame* CDockManager::CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane)
{
    wxAuiFloatingFrame* frame = wxAuiManager::CreateFloatingFrame(parent, pane);
    wxAuiPaneInfo& info = GetPane(pane.window);
    if (info.IsOk() && info.window && info.floating_size == wxDefaultSize) {
        // The first time it floats the frame holds the whole pane: a docked
        // pane's best size is the depth of its dock, which may hide most of
        // its fields. Later the frame keeps the size the user gives it.
        wxSize size = info.window->GetBestSize() + (frame->GetSize() - frame->GetClientSize());
        const wxRect screen = wxDisplay(parent ? parent : frame).GetClientArea();
        size.x = std::min(size.x, screen.width);
        size.y = std::min(size.y, screen.height);
        info.FloatingSize(size);
    }
    frame::OnCaptionDoubleClick(*frame, [manager = wxWeakRef<CDockManager>(this),
                                         window = wxWeakRef<wxWindow>(pane.window)] {
        if (manager && window)
            manager->DockFloatingPane(window.get());
    });
    return frame;
}

void CDockManager::DockFloatingPane(wxWindow* window)
{
    wxAuiPaneInfo& pane = GetPane(window);
    if (!pane.IsOk() || !pane.IsFloating())
        return;
    pane.Dock();
    if (pane.dock_direction == wxAUI_DOCK_NONE) {
        const auto place = std::find_if(m_places.begin(), m_places.end(),
                                        [window](const wxAuiPaneInfo& p) { return p.window == window; });
        if (place != m_places.end())
            pane.Direction(place->dock_direction).Layer(place->dock_layer).Row(place->dock_row).Position(place->dock_pos);
    }
    Update();
}

void CDockManager::OnManagedActivate(wxActivateEvent& event)
{
    event.Skip();
    // Judged once the main frame has settled on its shown tab: a click
    // into a floating pane's own frame changes no tab.
    GetManagedWindow()->CallAfter([manager = wxWeakRef<CDockManager>(this)] {
        if (manager)
            manager->FollowTab();
    });
}

void CDockManager::FollowTab()
{
    auto* child = dynamic_cast<wxMDIChildFrame*>(GetManagedWindow());
    wxMDIParentFrame* main = child ? child->GetMDIParent() : nullptr;
    if (!main)
        return;
    // A floating pane's frame stays over its owner's top-level window,
    // whichever tab that shows: it goes with its own tab instead.
    const bool shown = main->GetActiveChild() == child;
    bool changed = false;
    if (shown) {
        for (wxWindow* window : m_hiddenWithTab)
            if (wxAuiPaneInfo& pane = GetPane(window); pane.IsOk() && pane.IsFloating()) {
                pane.Show();
                changed = true;
            }
        m_hiddenWithTab.clear();
    } else {
        wxAuiPaneInfoArray& panes = GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i)
            if (wxAuiPaneInfo& pane = panes.Item(i); pane.IsFloating() && pane.IsShown()) {
                pane.Hide();
                m_hiddenWithTab.push_back(pane.window);
                changed = true;
            }
    }
    if (changed)
        Update();
}
