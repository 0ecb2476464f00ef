#include "updater/NovalticDlg.h"

#include <wx/button.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {

wxString U(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

}  // namespace

CNovalticDlg::CNovalticDlg(wxWindow* parent)
    : wxDialog(parent, IDD, U("Veltrano自动更新程序"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxSTAY_ON_TOP)
{
    // The layout is given in dialog units, as the window was designed.
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    new wxStaticText(this, wxID_ANY,
                     U("  欢迎使用Veltrano软件自动更新程序，该程序将使用互联网升级您的程序，"
                       "请确认系统已经联接上互联网。更新过程需要关闭Veltrano程序，请在更新前对修改进行保存。"),
                     du(117, 14), dus(193, 37));
    new wxStaticLine(this, wxID_ANY, du(120, 153), dus(186, 1));
    m_status = new wxStaticText(this, IDC_STATUS, U("正在更新中..."), du(122, 119), dus(181, 8));
    m_status->Hide();
    m_start = new wxButton(this, IDC_START, U("开始更新"), du(208, 160), dus(45, 13));
    m_cancel = new wxButton(this, IDC_CANCEL, U("取消"), du(260, 160), dus(44, 13));

    // Updating itself comes with the update worker; until then the button
    // stays visibly unavailable.
    m_start->Disable();
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    SetEscapeId(IDC_CANCEL);

    SetClientSize(dus(320, 185));
    Centre();
}
