#include "drawing/ChildFrame.h"

#include <wx/panel.h>

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName())
{
    m_aui.SetManagedWindow(this);
    m_wndCanvas = new wxPanel(this, wxID_ANY);
    m_wndCanvas->SetBackgroundColour(*wxWHITE);
    m_aui.AddPane(m_wndCanvas, wxAuiPaneInfo().Name("view").CenterPane());
    m_aui.Update();
}

CChildFrame::~CChildFrame()
{
    m_aui.UnInit();
}
