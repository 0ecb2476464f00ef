#include "tables/TableFrame.h"

#include <wx/panel.h>

CTableFrame::CTableFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName())
{
    m_aui.SetManagedWindow(this);
    m_wndCanvas = new wxPanel(this, wxID_ANY);
    m_wndCanvas->SetBackgroundColour(*wxWHITE);
    m_aui.AddPane(m_wndCanvas, wxAuiPaneInfo().Name("view").CenterPane());
    m_aui.Update();
}

CTableFrame::~CTableFrame()
{
    m_aui.UnInit();
}
