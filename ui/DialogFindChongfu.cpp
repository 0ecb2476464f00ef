/*
 * Builds a fixed-layout modal dialog whose two check boxes act as one either-or choice kept in
 * m_iMode, with a colour button read through the getters once the dialog has closed.
 */
#include "ui/DialogFindChongfu.h"

#include "ui/ButtonColor.h"
#include "platform/DialogPlacement.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>

CDialogFindChongfu::CDialogFindChongfu(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("查找重复测量图元"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    m_pSelect = new wxCheckBox(this, IDC_SELECT, platform::ToWx("选中"), du(14, 12), dus(60, 10));
    m_pRecolor = new wxCheckBox(this, IDC_RECOLOR, platform::ToWx("变颜色"), du(14, 30), dus(60, 10));
    m_pColor = new CButtonColor(this, IDC_COLOR, du(80, 29), dus(30, 12));
    auto* ok = new wxButton(this, wxID_OK, platform::ToWx("确定"), du(20, 54), dus(50, 14));
    new wxButton(this, wxID_CANCEL, platform::ToWx("取消"), du(80, 54), dus(50, 14));
    ok->SetDefault();
    SetClientSize(dus(150, 76));
    platform::CentreOnOwner(*this);

    // SetValue sends no wxEVT_CHECKBOX, so OnSwitch does not run here; these values must agree
    // with m_iMode's initial 0.
    m_pSelect->SetValue(true);
    m_pRecolor->SetValue(false);
    m_pColor->SetColor(255, 0, 255);

    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSwitch(IDC_SELECT); }, IDC_SELECT);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSwitch(IDC_RECOLOR); }, IDC_RECOLOR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pColor->PickColor(); }, IDC_COLOR);
}

// Reads the child button, so call it while the dialog object still exists.
int CDialogFindChongfu::GetRed() const
{
    return m_pColor->m_red;
}

int CDialogFindChongfu::GetGreen() const
{
    return m_pColor->m_green;
}

int CDialogFindChongfu::GetBlue() const
{
    return m_pColor->m_blue;
}

void CDialogFindChongfu::OnSwitch(int clicked)
{
    // Unticking 选中 reads false, so 变颜色 becomes ticked and the mode 1; unticking 变颜色 gives select
    // true and mode 0. Neither click can leave both boxes empty.
    const bool select = clicked == IDC_SELECT ? m_pSelect->GetValue() : !m_pRecolor->GetValue();
    m_pSelect->SetValue(select);
    m_pRecolor->SetValue(!select);
    m_iMode = select ? 0 : 1;
}
