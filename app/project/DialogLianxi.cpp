/*
 * Lays out a small fixed dialog with two labelled links and a close button, placed in dialog units
 * so that the layout follows the dialog's font.
 */
#include "app/project/DialogLianxi.h"

#include "app/shell/SiteAddresses.h"
#include "platform/DialogPlacement.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/stattext.h>

CDialogLianxi::CDialogLianxi(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("联系我们"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    new wxStaticText(this, wxID_ANY, platform::ToWx("公司网址："), du(7, 9), dus(70, 8));
    CreateWebSiteLink(this, IDC_SITE, du(78, 9), dus(200, 8));
    new wxStaticText(this, wxID_ANY, platform::ToWx("联系信息、意见反馈："), du(7, 25), dus(70, 8));
    CreateAddressLink(this, IDC_CONTACT_PAGE, ReadSiteAddresses().noticePage, du(78, 25), dus(200, 8));
    // The button carries wxID_CANCEL, which wxDialog handles by itself, so no handler is bound
    // here and Escape ends the dialog in the same way.
    new wxButton(this, wxID_CANCEL, platform::ToWx("关闭"), du(228, 44), dus(50, 14));
    SetClientSize(dus(285, 65));
    platform::CentreOnOwner(*this);
}
