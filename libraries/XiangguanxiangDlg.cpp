#include "libraries/XiangguanxiangDlg.h"
#include "datapanes/PropertiesWnd.h"

#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>

CXiangguanxiangDlg::CXiangguanxiangDlg(CPropertiesWnd* page)
    : wxDialog(page, IDD, wxString::FromUTF8("相关项"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX),
      m_pOwnerPage(page)
{
    SetSize(ConvertDialogToPixels(wxSize(444, 174)));
    m_wndPropList = new wxPropertyGrid(this, IDC_PROPERTY_GRID, wxDefaultPosition, wxDefaultSize,
                                       wxPG_SPLITTER_AUTO_CENTER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_wndPropList, 1, wxEXPAND);
    SetSizer(sizer);
    m_groupData = new wxPropertyCategory(wxString::FromUTF8("项目数据"), "data");
    m_groupSecond = new wxPropertyCategory(wxString(), "second");
    m_wndPropList->Append(m_groupData);
    m_wndPropList->Append(m_groupSecond);
    const char* captions[] = {"项目名称", "项目位置", "计算规则", "项目特征", "增量", "扣减", "单位", "倍数", "描述"};
    for (int i = 0; i < 9; ++i) {
        m_cells[i] = new CMFCPropertyGridTongyong(wxString::FromUTF8(captions[i]), wxString::Format("cell%d", i));
        m_cells[i]->m_bInRelatedItemDialog = 1;
        m_cells[i]->m_pOwner = this;
        m_wndPropList->AppendIn(m_groupData, m_cells[i]);
    }
    BindPageCellEvents(*m_wndPropList);
}

CMFCPropertyGridTongyong* CXiangguanxiangDlg::Cell(const wxString& caption) const
{
    for (CMFCPropertyGridTongyong* cell : m_cells)
        if (cell && cell->GetLabel() == caption)
            return cell;
    return nullptr;
}

void CXiangguanxiangDlg::SetCellText(const wxString& caption, const wxString& text)
{
    if (CMFCPropertyGridTongyong* cell = Cell(caption))
        m_wndPropList->SetPropertyValue(cell, text);
}

void CXiangguanxiangDlg::ApplyPickedItem(MINGCHENG*, GUIGE*)
{
}

void CXiangguanxiangDlg::ApplyPickedLocation(const wxString&)
{
}
