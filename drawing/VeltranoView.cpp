#include "drawing/VeltranoView.h"

#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "drawing/ChildFrame.h"

wxIMPLEMENT_DYNAMIC_CLASS(CVeltranoView, wxView);

bool CVeltranoView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    CMainFrame* mainFrame = wxGetApp().GetMainFrame();
    if (!mainFrame)
        return false;
    auto* frame = new CChildFrame(doc, this, mainFrame);
    frame->Show(true);
    return true;
}

CChildFrame* CVeltranoView::GetChildFrame() const
{
    return dynamic_cast<CChildFrame*>(GetFrame());
}
