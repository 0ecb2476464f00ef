#include "drawing/VeltranoView.h"

#include "ui/AppFrame.h"
#include "ui/DialogJindu.h"
#include "settings/store/ProgramState.h"
#include "drawing/ChildFrame.h"
#include "drawing/Chexiao.h"
#include "drawing/UndoReplay.h"
#include "Ordaline/DrawingEvent.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/settings.h>

#include <exception>
#include <string>
#include <vector>

namespace {

// The control's window: a child, visible, with a border and the tab stop.
constexpr long kCadControlStyle = 0x5081000D;
constexpr wxWindowID kCadControlId = 1035;

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CVeltranoView, wxView);

CVeltranoView::CVeltranoView()
    : m_pChexiao(std::make_unique<CChexiao>()),
      m_pChexiao2(std::make_unique<CChexiao>()),
      m_pChexiao3(std::make_unique<CChexiao>()),
      m_pChexiao4(std::make_unique<CChexiao>())
{
}

CVeltranoView::~CVeltranoView()
{
    // What the window said in the status bar goes with it.
    if (AppFrame* mainFrame = GetAppFrame())
        mainFrame->ForgetStatusOf(GetFrame());
}

bool CVeltranoView::OnClose(bool deleteWindow)
{
    EndRowChange();
    return wxView::OnClose(deleteWindow);
}

bool CVeltranoView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    AppFrame* mainFrame = GetAppFrame();
    if (!mainFrame)
        return false;
    auto* frame = new CChildFrame(doc, this, mainFrame->MdiParent());
    CCadHost* host = frame->GetCanvas();
    m_wndCad = new COrdaline();
    m_wndCad->SetProgramFolder(Program().m_strAppFolderA);
    m_wndCad->Create(wxRect(0, 0, wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                            wxSystemSettings::GetMetric(wxSYS_SCREEN_Y)),
                     host, kCadControlId, kCadControlStyle);
    host->SetEventTarget(this);
    // A large drawing takes seconds to read and index: beside the window,
    // under the progress dialog.
    m_wndCad->SetLongWorkRunner([frame](const COrdaline::LongWork& work) { RunWithJindu(frame, work); });
    Bind(EVT_DRAWING_EVENT, [this](DrawingEvent& event) {
        if (!OnDrawingEvent(event.GetCode(), event.GetPayload()))
            event.Skip();
    });
    host->FitChildren();
    // The find window's texts are the project's list 底图文字查找, so they
    // outlast the window and the session.
    m_wndCad->SetFindHistory([this] {
        if (!m_pProject || !m_pProject->database)
            return std::vector<std::string>();
        return ProjectReads().Access_ReadValues(m_pProject->Db(), ValueList::Find);
    }, [this](const std::string& text) {
        if (!m_pProject || !m_pProject->database)
            return true;
        return Commit([&text](ReplayContext& ctx) { ctx.RememberListText(ValueList::Find, text); },
                      platform::ToWx("查找记录未能保存"), m_wndCad);
    });
    // The pointer's drawing coordinates in the main frame's second status pane.
    m_wndCad->SetStatusSink([mainFrame](const wxString& text) { mainFrame->SetPointerText(text); });
    // The next step of a tool of several steps, and what a command did, in
    // the first pane.
    m_wndCad->SetPromptSink([mainFrame, frame](const wxString& text) { mainFrame->SetStatusPaneText(text, frame); });
    frame->Show(true);
    return true;
}

bool CVeltranoView::ShowDrawing()
{
    if (!m_wndCad || !m_pDrawing)
        return false;
    m_wndCad->SetSyncSettings({m_iSelectXian, m_iSelectLiguan, m_iXiugaiXian});
    m_wndCad->SetAddOnClick(m_iSelect);
    return m_wndCad->ShowDrawing(*m_pDrawing, m_strAppFolderA, m_strProjectFolder);
}

CChildFrame* CVeltranoView::GetChildFrame() const
{
    return dynamic_cast<CChildFrame*>(GetFrame());
}
