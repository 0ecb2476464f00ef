// The main frame: the multiple-document frame that holds the project
// manager, drawing and table windows, with the menu bar, the main toolbar
// every child shares, the hidden colour toolbar, the status bar and the
// application look.
#pragma once

#include "platform/Worker.h"
#include "ui/AppFrame.h"
#include "ui/PaneLayoutManager.h"

#include <wx/aui/framemanager.h>
#include <wx/eventfilter.h>
#include <wx/mdi.h>
#include <wx/weakref.h>

#include <memory>
#include <utility>
#include <vector>

class wxAuiToolBar;
class wxAuiToolBarEvent;

namespace frame {
class CMainToolBar;
}

class CMainFrame : public wxMDIParentFrame, public AppFrame {
public:
    CMainFrame();
    ~CMainFrame() override;

    wxMDIParentFrame* MdiParent() override { return this; }
    // The main toolbar (382): buttons by position or command id.
    frame::CMainToolBar& GetMainToolBar() override { return *m_wndToolBar; }
    wxStatusBar* GetStatusBar() const override { return wxMDIParentFrame::GetStatusBar(); }
    // The hidden colour toolbar (368).
    wxAuiToolBar* GetColorToolBar() const { return m_wndColorBar; }
    wxAuiManager& GetAuiManager() { return m_aui; }
    // After laying out a size change the frame paints with its next paint
    // (see CPaneLayoutManager).
    void Update() override;

    // The look (command id 210-218) now applied. A child frame with panes
    // applies it to its own manager when created (frame::ApplyLookTo); the
    // frame re-applies it to every child's manager when the look changes.
    int GetAppLook() const;
    // Applies a chosen look and stores it (file and profile), as its menu
    // command does.
    void OnApplicationLook(int look);

    // Right-button releases inside the frame reach only the direct children
    // of windows allowed here (the data grids); all others are dropped, so no
    // context menu appears on bars and panes.
    void AllowRightButtonIn(wxWindow* window) override;
    bool PassesRightButton(const wxWindow* target) const;

    // The first pane's text, each child window's its own.
    void SetStatusPaneText(const wxString& text, const wxWindow* from = nullptr) override;
    wxString StatusPaneTextOf(const wxWindow* from) const override;
    void ShowStatusOf(wxMDIChildFrame* child) override;
    void ForgetStatusOf(const wxWindow* from) override;
    void SetPointerText(const wxString& text) override;

    // The child frames in the order they were opened.
    std::vector<wxMDIChildFrame*> ChildFrames() const override;

    // Closes a drawing or table window as the user closing it does (the close
    // box on its tab, 文件 > 关闭, 退出, Ctrl+F4, Ctrl+W): a drawing window
    // that still holds a measurement not added to the project asks first.
    // The project manager is the home window and is not closed this way.
    // Returns whether the window closed.
    bool CloseChildWindow(wxMDIChildFrame* child) override;
    static bool IsClosableChild(const wxMDIChildFrame* child);

protected:
    bool TryBefore(wxEvent& event) override;

private:
    class RightButtonFilter : public wxEventFilter {
    public:
        explicit RightButtonFilter(CMainFrame& frame) : m_frame(frame) {}
        int FilterEvent(wxEvent& event) override;

    private:
        CMainFrame& m_frame;
    };

    void CreateBars();
    void ApplyStoredLook();
    void ApplyLook(int look);
    int& LookRef();

    void OnLookCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnToolDropDown(wxAuiToolBarEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnViewToolbar(wxCommandEvent& event);
    void OnViewStatusBar(wxCommandEvent& event);
    void OnCustomize(wxCommandEvent& event);
    void OnWindowManager(wxCommandEvent& event);
    void OnOpenTutorial(wxCommandEvent& event);
    void OnPathSettings(wxCommandEvent& event);
    // 文件 > 新建工程 and its button: the project tree's command, with the
    // project manager opened first when it is closed.
    void OnNewProject(wxCommandEvent& event);
    void OnMyDocuments(wxCommandEvent& event);
    void OnContact(wxCommandEvent& event);
    void OnCloseChild(wxCommandEvent& event);
    void GiveTabsCloseBoxes();
    void OnCalculator(wxCommandEvent& event);
    void OnOnlineSupport(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnVersionUpgrade(wxCommandEvent& event);
    void StartUpdateCheck();
    void OfferUpdate();
    void HandOverToUpdater();

    CPaneLayoutManager m_aui;
    std::unique_ptr<frame::CMainToolBar> m_wndToolBar;
    wxAuiToolBar* m_wndColorBar = nullptr;
    RightButtonFilter m_rightButtonFilter{*this};
    std::vector<wxWeakRef<wxWindow>> m_rightButtonWindows;
    // The first pane's text of each child window that set one, and the
    // child whose text the pane shows (the last one activated).
    std::vector<std::pair<wxWeakRef<wxMDIChildFrame>, wxString>> m_statusTexts;
    wxWeakRef<wxMDIChildFrame> m_statusShown;
    wxMDIChildFrame* StatusOwner(const wxWindow* from) const;
    void EraseStatusText(const wxMDIChildFrame* child);
    // Every text of the status bar goes through here.
    void ShowStatusText(const wxString& text, int pane);
    int m_iOwnLook = 0;  // the look when the program's application object is not running
    platform::Worker m_supportWorker;
    platform::Worker m_updateWorker;
};
