/*
 * Builds the output options dialog in code and keeps its two check boxes opposite to each other. A
 * click on either box sets the other to the reverse, then m_iOption is derived from the paged box
 * for the caller to read.
 */
#include "export/DialogShuchuXunwen.h"

#include "platform/DialogPlacement.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

CDialogShuchuXunwen::CDialogShuchuXunwen(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("输出选项"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // Positions and sizes are given in dialog units, which scale with the dialog's font.
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    m_pShown = new wxCheckBox(this, IDC_SHOWN, platform::ToWx("按表格显示数据输出"), du(14, 10), dus(180, 10));
    m_pPaged = new wxCheckBox(this, IDC_PAGED, platform::ToWx("所有数据分页输出"), du(14, 26), dus(180, 10));
    auto* note = new wxStaticText(
        this, wxID_ANY,
        platform::ToWx("注意：所有数据分页输出时候，在明细表中会把所有数据按图纸名称分页输出；在汇总表中，如果数据按分部、"
                       "楼层、系统单独统计时候，软件会把表格上显示的数据按分部、楼层或系统分页输出。"),
        du(14, 42), dus(200, 40));
    note->Wrap(dus(200, 40).GetWidth());
    auto* ok = new wxButton(this, wxID_OK, platform::ToWx("确定"), du(60, 88), dus(50, 14));
    new wxButton(this, wxID_CANCEL, platform::ToWx("取消"), du(120, 88), dus(50, 14));
    ok->SetDefault();
    SetClientSize(dus(228, 110));
    // Matches the initial m_iOption of 0, so confirming without a click is consistent.
    m_pShown->SetValue(true);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedShownOption(); }, IDC_SHOWN);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedPagedOption(); }, IDC_PAGED);
    platform::CentreOnOwner(*this);
}

void CDialogShuchuXunwen::OnBnClickedShownOption()
{
    // SetValue sends no wxEVT_CHECKBOX, so the two handlers do not call each other. Unticking this
    // box ticks the other.
    m_pPaged->SetValue(!m_pShown->GetValue());
    m_iOption = m_pPaged->GetValue() ? 1 : 0;
}

void CDialogShuchuXunwen::OnBnClickedPagedOption()
{
    m_pShown->SetValue(!m_pPaged->GetValue());
    m_iOption = m_pPaged->GetValue() ? 1 : 0;
}
