// The project manager window: the MDI child frame of the template "Manage"
// with the project tree pane on the left, the notice pane on the right and
// the view's list of information rows in the middle.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/docmdi.h>

#include "ui/DockManager.h"

class CManageGonggaoWnd;
class CManageTreeWnd;
class CManageView;

class CManageFrame : public wxDocMDIChildFrame {
public:
    // Toolbar positions the manager shows: the first three buttons; the
    // buttons after them up to this position are hidden.
    static constexpr int kShownButtons = 3;
    static constexpr int kLastHiddenButton = 71;

    CManageFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent);
    ~CManageFrame() override;

    // Creates the two panes and docks them around `centre` (the view's
    // list). False when a pane cannot be created.
    bool CreatePanes(CManageView* view, wxWindow* centre);

    CManageTreeWnd* GetTreePane() const { return m_wndTree; }
    CManageGonggaoWnd* GetNoticePane() const { return m_wndGonggao; }
    wxAuiManager& GetAuiManager() { return m_aui; }

    // What becoming the active child does: only the manager's buttons on
    // the main toolbar, and no table refresh pending.
    void OnChildActivate();

private:
    void OnActivate(wxActivateEvent& event);
    void OnDefaultSettings(wxCommandEvent& event);
    void OnUpgrade(wxCommandEvent& event);
    void OnAddDrawing(wxCommandEvent& event);
    void OnRecycleBin(wxCommandEvent& event);
    void ForwardToMainFrame(int command);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    CDockManager m_aui;
    CManageTreeWnd* m_wndTree = nullptr;
    CManageGonggaoWnd* m_wndGonggao = nullptr;
};
