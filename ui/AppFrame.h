// What the drawing and table windows (and any window below the application)
// ask of the main frame: the shared toolbar, the status bar, the right-button
// filter, the child windows and the command register. CMainFrame implements
// it; GetAppFrame() is the running program's main frame, or null when there
// is none (tests that open no frame, start-up, shut-down).
//
//     if (AppFrame* mainFrame = GetAppFrame())
//         mainFrame->SetStatusPaneText(text, this);
#pragma once

#include <initializer_list>
#include <vector>

class wxMDIChildFrame;
class wxMDIParentFrame;
class wxStatusBar;
class wxString;
class wxWindow;

namespace frame {
class CMainToolBar;
}

class AppFrame {
public:
    virtual ~AppFrame() = default;

    // The frame the child windows are created in.
    virtual wxMDIParentFrame* MdiParent() = 0;
    // The main toolbar (382): buttons by position or command id.
    virtual frame::CMainToolBar& GetMainToolBar() = 0;
    virtual wxStatusBar* GetStatusBar() const = 0;
    // The text of the status bar's first pane for the child window that
    // holds `from` (null: the active one). Each child window has its own:
    // it shows at once when that window is the active one, else when it
    // next becomes active, and goes with the window.
    virtual void SetStatusPaneText(const wxString& text, const wxWindow* from = nullptr) = 0;
    // The first pane's text of the child window that holds `from`.
    virtual wxString StatusPaneTextOf(const wxWindow* from) const = 0;
    // A child window became the active one: the first pane shows its text.
    virtual void ShowStatusOf(wxMDIChildFrame* child) = 0;
    // The child window that holds `from` is closing: its text goes, from
    // the pane too when it shows there.
    virtual void ForgetStatusOf(const wxWindow* from) = 0;
    // The status bar's second pane: where the pointer is on the drawing.
    virtual void SetPointerText(const wxString& text) = 0;
    // Right-button releases inside the frame reach only the direct children
    // of windows allowed here (the data grids); all others are dropped, so no
    // context menu appears on bars and panes.
    virtual void AllowRightButtonIn(wxWindow* window) = 0;
    // The child frames in the order they were opened.
    virtual std::vector<wxMDIChildFrame*> ChildFrames() const = 0;
    // Closes a drawing or table window as the user closing it does; returns
    // whether the window closed.
    virtual bool CloseChildWindow(wxMDIChildFrame* child) = 0;

    // 1 while the lock button 32954 is pressed.
    int m_iLockFlag = 0;
    // 1 after the base-colour button 32960 switched the base drawing to its
    // own colours.
    int m_iBaseColourFlag = 0;

    // Commands whose handlers exist. Every command of the menus and the
    // toolbars that no open window answers for in its update handler is
    // shown disabled unless it is listed here; a window that handles a
    // command of its own marks it when it is built.
    static void MarkCommandsBuilt(std::initializer_list<int> ids);
    static bool IsCommandBuilt(int id);
};

AppFrame* GetAppFrame();
// The application sets its main frame once created and clears it at exit.
void SetAppFrame(AppFrame* frame);
