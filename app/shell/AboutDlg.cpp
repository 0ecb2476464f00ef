/*
 * Lays out the about box at fixed positions in dialog units and shows it modally. The controls are
 * placed without sizers, so the client size set at the end has to enclose them all. The web
 * address is read from the installation's file each time a box is built, so an edit shows the next
 * time it opens.
 */
#include "app/shell/AboutDlg.h"

#include "app/shell/SiteAddresses.h"
#include "platform/DialogPlacement.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <filesystem>
#include <system_error>

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("关于软件"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    // A missing icon file leaves the place empty; the box is still useful.
    const std::filesystem::path iconPath = platform::ProgramPath("brevanta.svg");
    // With an error_code a failed check counts as "no such file" instead of throwing out of the
    // constructor.
    std::error_code ec;
    if (std::filesystem::is_regular_file(iconPath, ec)) {
        const wxBitmapBundle icon =
            wxBitmapBundle::FromSVGFile(platform::PathToWx(iconPath), dus(20, 20));
        if (icon.IsOk())
            new wxStaticBitmap(this, wxID_ANY, icon, du(14, 14), dus(20, 20));
    }

    new wxStaticText(this, wxID_ANY, platform::ToWx("版本日期：2020.5.1"), du(42, 14), dus(150, 8));
    new wxStaticText(this, wxID_ANY, platform::ToWx("官网地址："), du(42, 28), dus(40, 8));
    // Without an address there is nothing to open: the place says so.
    CreateWebSiteLink(this, IDC_WEBSITE, du(82, 28), dus(110, 8));
    auto* ok = new wxButton(this, wxID_OK, platform::ToWx("确定"), du(150, 44), dus(50, 14));
    ok->SetDefault();

    // The button reaches x 150 + 50 = 200 and y 44 + 14 = 58, which leaves margins of 10 and 8
    // units.
    SetClientSize(dus(210, 66));
    platform::CentreOnOwner(*this);
}

void ShowAboutBox(wxWindow* parent)
{
    CAboutDlg dialog(parent);
    dialog.ShowModal();
}
