// A pane manager that tells its window when it is laying the window out
// after a size change. The stock manager asks the window for an immediate
// paint after that layout; on GTK an immediate paint paints every pending
// window of the top-level window at once (a drawing window's plan included),
// and a window being sized is laid out several times. The window answers
// that request with its next paint instead:
//
//   void CMyFrame::Update()
//   {
//       if (!m_aui.IsLayingOut())
//           wxFrame::Update();
//   }
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/event.h>
#include <wx/recguard.h>
#include <wx/window.h>

class CPaneLayoutManager : public wxAuiManager {
public:
    bool IsLayingOut() const { return m_layingOut > 0; }
    // Lays the panes out as Update does, leaving the paint to the window's
    // next frame: Update also forces every pane it moved to paint at once,
    // and with it the whole top-level window (once that has been shown).
    void LayOut();
    bool ProcessEvent(wxEvent& event) override;

private:
    wxRecursionGuardFlag m_layingOut = 0;
};
