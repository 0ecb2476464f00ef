#include "tables/TableFrame.h"
#include "app/frame/CommandIds.h"
#include "app/frame/MenuResources.h"

#include <wx/panel.h>

CTableFrame::CTableFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName())
{
    // The menu bar of this window kind shows while it is the active child.
    SetMenuBar(frame::CreateMenuBar(cmd::IDR_TABLE));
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
