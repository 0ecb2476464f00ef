#include "drawing/DialogShowSelectRows.h"

#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/DialogPlacement.h"
#include "platform/WxText.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <mutex>
#include <set>

CDialogShowSelectRows::CDialogShowSelectRows(wxWindow* parent)
    : wxDialog(parent, IDD, wxString::FromUTF8("显示选中测量图元工程量"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_list = new wxListCtrl(this, IDC_LIST, wxDefaultPosition, ConvertDialogToPixels(wxSize(360, 160)),
                            wxLC_REPORT | wxLC_SINGLE_SEL);
    const char* captions[] = {"项目名称", "项目位置", "计算式", "单位"};
    const int widths[] = {120, 120, 240, 60};
    for (int i = 0; i < 4; ++i)
        m_list->AppendColumn(wxString::FromUTF8(captions[i]), wxLIST_FORMAT_LEFT, widths[i]);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);
    platform::CentreOnOwner(*this);
}

void CDialogShowSelectRows::ReadSelectedRows(COrdaline& control, const TableClass& table)
{
    std::set<int> ids;
    {
        std::lock_guard lock(control.m_csData);
        for (const CCeliangLine* element : control.m_listSelected)
            if (element->iRowNum != -1)
                ids.insert(element->iRowNum);
    }
    m_lines.clear();
    for (const auto& row : table.listRow)
        if (ids.count(row->iCount))
            m_lines.push_back({row->strMingcheng, row->strGuige, row->strGong, row->strDanwei});
}

void CDialogShowSelectRows::RefreshView()
{
    m_list->DeleteAllItems();
    for (const Line& line : m_lines) {
        const long item = m_list->InsertItem(m_list->GetItemCount(), platform::ToWx(line.strMingcheng));
        m_list->SetItem(item, 1, platform::ToWx(line.strGuige));
        m_list->SetItem(item, 2, platform::ToWx(line.strGong));
        m_list->SetItem(item, 3, platform::ToWx(line.strDanwei));
    }
    Refresh();
}
