#include "drawing/DialogBilichi.h"

#include "drawing/MeasuredValues.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

CDialogBilichi::CDialogBilichi(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("比例尺设置"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    const struct {
        const char* label;
        int id;
        wxTextCtrl** box;
    } rows[] = {
        {"横向测量线长度(m)：", IDC_TUZHI_X, &m_pTuzhiX},
        {"横向测量线实际长度(m)：", IDC_SHIJI_X, &m_pShijiX},
        {"纵向测量线长度(m)：", IDC_TUZHI_Y, &m_pTuzhiY},
        {"纵向测量线实际长度(m)：", IDC_SHIJI_Y, &m_pShijiY},
    };
    int y = 10;
    for (const auto& row : rows) {
        new wxStaticText(this, wxID_ANY, platform::ToWx(row.label), du(10, y + 2), dus(90, 10));
        *row.box = new wxTextCtrl(this, row.id, wxString(), du(102, y), dus(80, 12));
        y += 18;
    }
    // The new scale brings every value of the drawing to it, and no step
    // made at the old scale can be taken back: the user is told before OK.
    new wxStaticText(this, wxID_ANY, platform::ToWx(kScaleClearsUndoNote), du(10, y + 2), dus(175, 20));
    y += 22;
    auto* ok = new wxButton(this, wxID_OK, platform::ToWx("确定"), du(30, y + 4), dus(50, 14));
    new wxButton(this, wxID_CANCEL, platform::ToWx("取消"), du(95, y + 4), dus(50, 14));
    ok->SetDefault();
    SetClientSize(dus(195, y + 24));
    platform::CentreOnOwner(*this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
}

int CDialogBilichi::ShowModal()
{
    m_pTuzhiX->ChangeValue(m_strTuzhiX);
    m_pShijiX->ChangeValue(m_strShijiX);
    m_pTuzhiY->ChangeValue(m_strTuzhiY);
    m_pShijiY->ChangeValue(m_strShijiY);
    // The measured lengths stay editable: a line drawn a little off its
    // intended length is corrected here rather than redrawn.
    (m_iMode == 1 ? m_pTuzhiX : m_pShijiX)->SetFocus();
    return wxDialog::ShowModal();
}

bool CDialogBilichi::IsUsableLength(const wxString& text)
{
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    // A length is usable where a scale text of it against 1 gives a factor.
    return trimmed.empty() || ScaleTextFactor(platform::ToUtf8(trimmed) + ":1").has_value();
}

void CDialogBilichi::OnOk()
{
    wxTextCtrl* const boxes[] = {m_pTuzhiX, m_pShijiX, m_pTuzhiY, m_pShijiY};
    for (wxTextCtrl* box : boxes) {
        if (IsUsableLength(box->GetValue()))
            continue;
        platform::ShowMessage(platform::ToWx("长度必须是大于0的数字！"), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
        box->SetFocus();
        box->SelectAll();
        return;
    }
    const auto trimmed = [](wxTextCtrl* box) { return wxString(box->GetValue()).Trim(true).Trim(false); };
    // Two usable lengths may still make a ratio too large or too small to draw with.
    for (const auto& [drawn, real] : {std::pair{m_pTuzhiX, m_pShijiX}, std::pair{m_pTuzhiY, m_pShijiY}}) {
        if (trimmed(drawn).empty() || trimmed(real).empty() ||
            ScaleTextFactor(platform::ToUtf8(trimmed(drawn) + ":" + trimmed(real))))
            continue;
        platform::ShowMessage(platform::ToWx("图纸长度与实际长度的比例无法使用！"), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
        real->SetFocus();
        return;
    }
    m_strTuzhiX = trimmed(m_pTuzhiX);
    m_strShijiX = trimmed(m_pShijiX);
    m_strTuzhiY = trimmed(m_pTuzhiY);
    m_strShijiY = trimmed(m_pShijiY);
    EndModal(wxID_OK);
}
