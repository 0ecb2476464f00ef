#include "app/ManageView.h"

#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/manager/ManageFrame.h"

#include <wx/listctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CManageView, wxView);

bool CManageView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    CMainFrame* mainFrame = wxGetApp().GetMainFrame();
    if (!mainFrame)
        return false;
    auto* frame = new CManageFrame(doc, this, mainFrame);

    m_wndList = new wxListCtrl(frame, IDC_LIST, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_SINGLE_SEL);
    m_wndList->AppendColumn(wxString::FromUTF8("序号"), wxLIST_FORMAT_LEFT, 60);
    m_wndList->AppendColumn(wxString::FromUTF8("统计项目"), wxLIST_FORMAT_LEFT, 150);
    m_wndList->AppendColumn(wxString::FromUTF8("数据"), wxLIST_FORMAT_LEFT, 300);

    // Without its panes the window is of no use; the view that fails here
    // is deleted with its frame.
    if (!frame->CreatePanes(this, m_wndList))
        return false;
    frame->Show(true);
    return true;
}

CManageFrame* CManageView::GetManageFrame() const
{
    return dynamic_cast<CManageFrame*>(GetFrame());
}

void CManageView::ClearRows()
{
    if (!m_wndList)
        return;
    m_wndList->DeleteAllItems();
    m_wndList->Refresh();
}

void CManageView::AddRow(const wxString& number, const wxString& item, const wxString& value)
{
    if (!m_wndList)
        return;
    const long index = m_wndList->InsertItem(m_wndList->GetItemCount(), number);
    m_wndList->SetItem(index, 1, item);
    m_wndList->SetItem(index, 2, value);
}

void CManageView::SetRowValue(long index, const wxString& value)
{
    // Only a value that reads otherwise is written: the list is not
    // repainted for every change of the rows it counts.
    if (m_wndList && index >= 0 && index < m_wndList->GetItemCount() && m_wndList->GetItemText(index, 2) != value)
        m_wndList->SetItem(index, 2, value);
}
