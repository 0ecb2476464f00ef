/*
 * Builds the project manager's child window, docks a tree pane and a notice pane around a centre
 * window, and routes the window's menu commands. Commands travel one of two ways: default settings
 * and upgrade are sent on to the main frame as new menu events, while adding a drawing and the
 * recycle bin run through the command handlers of the tree pane. CreatePanes has to follow the
 * constructor, because both pane pointers are null until then and the tree commands do nothing
 * without the tree. Gaining activation clears the table refresh flag and cuts the main toolbar
 * down to its first buttons.
 */
#include "app/manager/ManageFrame.h"
#include "ui/CommandIds.h"
#include "ui/MenuResources.h"

#include "app/MainFrame.h"
#include "app/ManageView.h"
#include "app/VeltranoApp.h"
#include "ui/CommandIds.h"
#include "ui/MainToolBar.h"
#include "app/manager/ManageGonggaoWnd.h"
#include "app/manager/ManageTreeWnd.h"

namespace {

// Commands of the manager's toolbar that do nothing here.
constexpr int kIdleCommands[] = {cmd::ID_REPAIR_DRAWING, cmd::ID_DELETE_DRAWING, cmd::ID_RENAME_DRAWING,
                                 cmd::ID_COPY_DRAWING,   cmd::ID_PASTE_DRAWING,  cmd::ID_COPY_CONFIG,
                                 cmd::ID_PASTE_CONFIG};

}  // namespace

CManageFrame::CManageFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName())
{
    // The menu bar of this window kind shows while it is the active child.
    SetMenuBar(frame::CreateMenuBar(cmd::IDR_MANAGE));
    // The dock manager has to know its frame before CreatePanes hands it any pane.
    m_aui.SetManagedWindow(this);
    Bind(wxEVT_ACTIVATE, &CManageFrame::OnActivate, this);
    Bind(wxEVT_MENU, &CManageFrame::OnDefaultSettings, this, cmd::ID_DEFAULT_SETTINGS);
    Bind(wxEVT_MENU, &CManageFrame::OnUpgrade, this, cmd::ID_MANAGER_UPGRADE);
    Bind(wxEVT_MENU, &CManageFrame::OnRecycleBin, this, cmd::ID_RECYCLE_BIN);
    Bind(wxEVT_MENU, &CManageFrame::OnAddDrawing, this, cmd::ID_ADD_DRAWING);
    for (int id : {cmd::ID_DEFAULT_SETTINGS, cmd::ID_MANAGER_UPGRADE, cmd::ID_RECYCLE_BIN, cmd::ID_ADD_DRAWING})
        Bind(wxEVT_UPDATE_UI, &CManageFrame::OnUpdateCommand, this, id);
    // An empty handler that does not skip the event marks the command as handled, so the search
    // for another handler ends here.
    for (int id : kIdleCommands)
        Bind(wxEVT_MENU, [](wxCommandEvent&) {}, id);
}

CManageFrame::~CManageFrame()
{
    // The dock manager hooks itself into the frame's event handling, so it must let go while the
    // frame still exists.
    m_aui.UnInit();
}

bool CManageFrame::CreatePanes(CManageView* view, wxWindow* centre)
{
    m_wndTree = new CManageTreeWnd(this, view);
    m_wndGonggao = new CManageGonggaoWnd(this);
    m_aui.AddPane(m_wndTree, wxAuiPaneInfo()
                                 .Name("149")
                                 .Caption(wxString::FromUTF8("工程管理器窗口"))
                                 .Left()
                                 .BestSize(280, 260)
                                 .MinSize(160, 100)
                                 .CloseButton(false)
                                 .Floatable(true)
                                 .Movable(true));
    m_aui.AddPane(m_wndGonggao, wxAuiPaneInfo()
                                    .Name(CManageGonggaoWnd::kPaneName)
                                    .Caption(CManageGonggaoWnd::Caption())
                                    .Right()
                                    .BestSize(350, 500)
                                    .MinSize(160, 100)
                                    .CloseButton(false));
    m_aui.AddPane(centre, wxAuiPaneInfo().Name("328").CenterPane());
    // AddPane only registers a pane; nothing is placed on screen until this call.
    m_aui.Update();
    // Made before it has its size, the window would keep the tree pane as
    // narrow as its first tiny layout left it, cutting off the table names.
    m_aui.SizeDocksWhenSized();
    return true;
}

// Only gaining activation touches the toolbar; losing it restores nothing here. The event is
// skipped in both cases, so the base class still does its own activation work for the document
// view.
void CManageFrame::OnActivate(wxActivateEvent& event)
{
    if (event.GetActive())
        OnChildActivate();
    event.Skip();
}

void CManageFrame::OnChildActivate()
{
    CVeltranoApp& app = wxGetApp();
    // Cleared ahead of the main frame test, so it happens even when there is no main frame yet.
    app.m_iTableRefreshFlag = 0;
    CMainFrame* mainFrame = app.GetMainFrame();
    if (!mainFrame)
        return;
    mainFrame->ShowStatusOf(this);
    frame::CMainToolBar& bar = mainFrame->GetMainToolBar();
    for (int position = 0; position < kShownButtons; ++position)
        bar.SetButtonVisible(position, true);
    // With the present constants positions 0 to 2 are shown and 3 to 71 hidden. The count ends the
    // loop early on a shorter bar: with 40 buttons the last one hidden is 39. Buttons beyond 71
    // keep their state.
    for (int position = kShownButtons; position <= kLastHiddenButton && position < bar.GetCount(); ++position)
        bar.SetButtonVisible(position, false);
    bar.AdjustLayout();
}

void CManageFrame::ForwardToMainFrame(int command)
{
    // The main frame carries these out; the manager only passes them on.
    if (CMainFrame* mainFrame = wxGetApp().GetMainFrame()) {
        // The event is processed at once, before this method returns. Without a main frame the
        // command is dropped silently.
        wxCommandEvent forwarded(wxEVT_MENU, command);
        forwarded.SetEventObject(this);
        mainFrame->GetEventHandler()->ProcessEvent(forwarded);
    }
}

void CManageFrame::OnDefaultSettings(wxCommandEvent&)
{
    ForwardToMainFrame(cmd::ID_PATH_SETTINGS);
}

void CManageFrame::OnUpgrade(wxCommandEvent&)
{
    ForwardToMainFrame(cmd::ID_VERSION_UPGRADE);
}

void CManageFrame::OnAddDrawing(wxCommandEvent&)
{
    // Adding needs a project to add to, so nothing happens while the tree has no current project.
    // The handler is looked up under the tree's own constant, not the menu's.
    if (m_wndTree && m_wndTree->m_pCurProject)
        m_wndTree->RunCommandHandler(CManageTreeWnd::ID_ADD_DRAWING);
}

void CManageFrame::OnRecycleBin(wxCommandEvent&)
{
    if (m_wndTree)
        m_wndTree->RunCommandHandler(cmd::ID_RECYCLE_BIN);
}

void CManageFrame::OnUpdateCommand(wxUpdateUIEvent& event)
{
    // The state is asked of the command that finally does the work, not of the menu id that was
    // clicked, so these pairs must match the ones in the handlers above. A current project is not
    // asked for here; OnAddDrawing tests that itself.
    switch (event.GetId()) {
    case cmd::ID_DEFAULT_SETTINGS:
        event.Enable(CMainFrame::IsCommandBuilt(cmd::ID_PATH_SETTINGS));
        break;
    case cmd::ID_MANAGER_UPGRADE:
        event.Enable(CMainFrame::IsCommandBuilt(cmd::ID_VERSION_UPGRADE));
        break;
    case cmd::ID_ADD_DRAWING:
        event.Enable(CManageTreeWnd::HasCommandHandler(CManageTreeWnd::ID_ADD_DRAWING));
        break;
    case cmd::ID_RECYCLE_BIN:
        event.Enable(CManageTreeWnd::HasCommandHandler(cmd::ID_RECYCLE_BIN));
        break;
    default:
        event.Skip();
        break;
    }
}
