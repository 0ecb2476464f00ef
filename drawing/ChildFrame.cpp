#include "drawing/ChildFrame.h"
#include "app/frame/CommandIds.h"
#include "app/frame/MenuResources.h"
#include "Ordaline/DrawingEvent.h"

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
    m_aui.Update();
    BindCadCommands();
}

CChildFrame::~CChildFrame()
{
    m_aui.UnInit();
}
