// The pane manager of a child frame (drawing window, table window). A child
// frame is made before it has its size, and the manager fits the docks into
// that first, tiny client area and keeps those sizes. Once the frame has a
// size of its own the docks forget them and take their panes' best sizes.
//
//   m_aui.SetManagedWindow(this);
//   ... AddPane, Update ...
//   m_aui.SizeDocksWhenSized();
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/event.h>
#include <wx/window.h>

class CDockManager : public wxAuiManager {
public:
    // After the managed window's first size of at least 400 × 300 (and the
    // manager's own layout of it), the docks take their panes' best sizes.
    void SizeDocksWhenSized()
    {
        wxWindow* frame = GetManagedWindow();
        frame->Bind(wxEVT_SIZE, [this, frame](wxSizeEvent& event) {
            event.Skip();
            const wxSize client = frame->GetClientSize();
            if (m_bDocksSized || client.x < 400 || client.y < 300)
                return;
            m_bDocksSized = true;
            frame->CallAfter([this] {
                ForgetDockSizes();
                Update();
            });
        });
    }

private:
    void ForgetDockSizes()
    {
        for (size_t i = 0; i < m_docks.GetCount(); ++i)
            m_docks.Item(i).size = 0;
    }

    bool m_bDocksSized = false;
};
