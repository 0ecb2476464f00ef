// The pane manager of a child frame (drawing window, table window). A child
// frame is made before it has its size, and the manager fits the docks into
// that first, tiny client area and keeps those sizes. Once the frame has a
// size of its own the docks forget them and take their panes' best sizes.
//
//   m_aui.SetManagedWindow(this);
//   ... AddPane, Update ...
//   m_aui.RememberPlaces();                // where 恢复属性窗口位置 puts them back
//   m_aui.SizeDocksWhenSized();
//
// A pane the user floats belongs to its window: its frame opens at the
// size its window asks for (GetBestSize), a double click on the frame's
// caption docks it again where it was, and it hides while another tab of
// the main frame is shown.
#pragma once

#include "ui/PaneLayoutManager.h"

#include <wx/aui/framemanager.h>
#include <wx/event.h>
#include <wx/window.h>

#include <functional>
#include <utility>
#include <vector>

class wxAuiFloatingFrame;

class CDockManager : public CPaneLayoutManager {
public:
    CDockManager();

    // After the managed window's first size of at least 400 × 300 (and the
    // manager's own layout of it), the docks take their panes' best sizes;
    // then `sized` runs, when the panes have the sizes the user first sees.
    // They take them in that size event, so that no paint comes between the
    // two layouts (it would draw the centre pane, a drawing window's whole
    // plan, at a size it keeps for a moment only), and again once the events
    // queued with it have been served, among which the window may take its
    // last size; the same size then moves nothing. `queued` runs in that
    // size event, once the second layout is queued: a paint may still come
    // before it, at a size the panes may not keep.
    void SizeDocksWhenSized(std::function<void()> sized = {}, std::function<void()> queued = {})
    {
        wxWindow* frame = GetManagedWindow();
        frame->Bind(wxEVT_SIZE, [this, frame, sized = std::move(sized), queued = std::move(queued)](wxSizeEvent& event) {
            event.Skip();
            const wxSize client = frame->GetClientSize();
            if (m_bDocksSized || client.x < 400 || client.y < 300)
                return;
            m_bDocksSized = true;
            ForgetDockSizes();
            LayOut();
            if (queued)
                queued();
            frame->CallAfter([this, sized] {
                ForgetDockSizes();
                LayOut();
                if (sized)
                    sized();
            });
        });
    }

    // Notes every pane's place (side, row, position) as it is now: the
    // window's own layout, made before the user moves anything.
    void RememberPlaces();
    // Every pane back at the place RememberPlaces noted, docked (a
    // floating one leaves its frame), shown or hidden as it is, and the
    // docks at their panes' best sizes.
    void DockEveryPaneInPlace();

protected:
    wxAuiFloatingFrame* CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane) override;

private:
    // A floating pane whose caption was double-clicked docks where it was
    // docked last (at its remembered place when it has none).
    void DockFloatingPane(wxWindow* window);
    // The managed window became or stopped being the main frame's shown tab.
    void OnManagedActivate(wxActivateEvent& event);
    void FollowTab();

    void ForgetDockSizes()
    {
        for (size_t i = 0; i < m_docks.GetCount(); ++i)
            m_docks.Item(i).size = 0;
    }

    bool m_bDocksSized = false;
    std::vector<wxAuiPaneInfo> m_places;
    // The floating panes hidden while another tab is shown, by window.
    std::vector<wxWindow*> m_hiddenWithTab;
};
