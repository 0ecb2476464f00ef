/*
 * Builds a fixed question with two buttons whose standard ids let wxDialog end the modal loop
 * itself, so no handler is bound.
 */
#include "app/project/DialogGengxin.h"
#include "platform/DialogPlacement.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/stattext.h>

CDialogGengxin::CDialogGengxin(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("软件更新询问对话框"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // Sizes are dialog units, converted through the dialog's font, so the layout grows with the
    // text.
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    new wxStaticText(this, wxID_ANY, platform::ToWx("您安装的不是最新版本，是否更新到最新版本？"), du(14, 14), dus(180, 10));
    auto* update = new wxButton(this, wxID_OK, platform::ToWx("立即更新"), du(50, 38), dus(50, 14));
    new wxButton(this, wxID_CANCEL, platform::ToWx("下次再说"), du(108, 38), dus(50, 14));
    update->SetDefault();
    update->SetFocus();
    SetClientSize(dus(208, 60));
    platform::CentreOnOwner(*this);
}
