#include "drawing/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/frame/CommandIds.h"
#include "app/frame/MainToolBar.h"
#include "app/frame/MenuResources.h"
#include "Ordaline/DrawingEvent.h"
#include "Ordaline/Records.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/OutputWnd.h"
#include "drawing/PropertiesWnd.h"
#include "drawing/VeltranoView.h"

#include <wx/artprov.h>

#include <algorithm>
#include <iterator>

namespace {

// The main toolbar's buttons that a drawing window shows; every other
// button up to the tutorial is hidden.
constexpr int kDrawingButtons[] = {
    32921, 32940, 32957, 37436, 37437, 32922, 32924, 32925, 32926, 32928, 37357,
    32951, 32954, 32960, 32961, 32937, 32931, 32919, 32938, 32939, 37257,
};
// The installation tools (risers, trays, wiring, counting, ducts, fittings,
// with their drop-down menus): shown for installation projects, which have
// no other way to them; a decoration project does without.
constexpr int kInstallationButtons[] = {32927, 32929, 32932, 32933, 37306, 32991, 32934, 32935, 32936};
constexpr const char* kDecorationProject = "装修";
constexpr int kTutorialPosition = 72;

bool Holds(const int* first, const int* last, int id)
{
    return std::find(first, last, id) != last;
}

}  // namespace

CCadHost::CCadHost(wxWindow* parent) : wxWindow(parent, wxID_ANY)
{
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        FitChildren();
        event.Skip();
    });
    // Synchronously: the view reads the control as it is when the event is sent.
    Bind(EVT_DRAWING_EVENT, [this](DrawingEvent& event) {
        // Unhandled, the event goes back unhandled: the control then frees
        // a payload that was meant to be taken over.
        if (!m_pTarget || !m_pTarget->ProcessEvent(event))
            event.Skip();
    });
}

void CCadHost::FitChildren()
{
    const wxSize size = GetClientSize();
    for (wxWindow* child : GetChildren())
        child->SetSize(0, 0, size.x, size.y);
}

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName())
{
    // The menu bar of this window kind shows while it is the active child.
    SetMenuBar(frame::CreateMenuBar(cmd::IDR_DRAWING));
    m_aui.SetManagedWindow(this);
    m_wndCanvas = new CCadHost(this);
    m_aui.AddPane(m_wndCanvas, wxAuiPaneInfo().Name("view").CenterPane());
    // The data-add page on the right, the data table at the bottom and the
    // formula pane beside the data table, on its right.
    m_wndAddPage = new CPropertiesWnd(this, 150);
    m_aui.AddPane(m_wndAddPage, wxAuiPaneInfo()
                                    .Name("150")
                                    .Caption(wxString::FromUTF8("数据添加页"))
                                    .Right()
                                    .BestSize(260, 260)
                                    .CloseButton(true)
                                    .Icon(wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_MENU)));
    m_wndOutput = new COutputWnd(this, 149);
    m_aui.AddPane(m_wndOutput, wxAuiPaneInfo()
                                   .Name("149")
                                   .Caption(wxString::FromUTF8("数据窗口"))
                                   .Bottom()
                                   .Row(0)
                                   .Position(0)
                                   .BestSize(100, 260)
                                   .CloseButton(true)
                                   .Icon(wxArtProvider::GetBitmap(wxART_REPORT_VIEW, wxART_MENU)));
    m_wndJisuanshi = new CJisuanshiShow(this, 220);
    m_aui.AddPane(m_wndJisuanshi, wxAuiPaneInfo()
                                      .Name("220")
                                      .Caption(wxString::FromUTF8("选中行计算式显示窗口"))
                                      .Bottom()
                                      .Row(0)
                                      .Position(1)
                                      .BestSize(180, 260)
                                      .CloseButton(true));
    m_aui.Update();
    BindCadCommands();
    Bind(wxEVT_ACTIVATE, &CChildFrame::OnChildActivate, this);
}

void CChildFrame::OnChildActivate(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive())
        return;
    CVeltranoApp& app = wxGetApp();
    app.m_iTableRefreshFlag = 1;
    CMainFrame* mainFrame = app.GetMainFrame();
    if (!mainFrame)
        return;
    auto* view = dynamic_cast<CVeltranoView*>(GetView());
    const bool installation =
        view && view->m_pProject && view->m_pProject->strProjectType != kDecorationProject;
    frame::CMainToolBar& bar = mainFrame->GetMainToolBar();
    const auto& buttons = frame::MainToolbarButtons();
    for (int position = 0; position < bar.GetCount() && position < kTutorialPosition; ++position) {
        const int id = buttons[static_cast<std::size_t>(position)].id;
        bar.SetButtonVisible(position, Holds(std::begin(kDrawingButtons), std::end(kDrawingButtons), id) ||
                                           (installation && Holds(std::begin(kInstallationButtons),
                                                                  std::end(kInstallationButtons), id)));
    }
    mainFrame->m_iBaseColourFlag = 0;
    bar.AdjustLayout();
}

CChildFrame::~CChildFrame()
{
    m_aui.UnInit();
}
