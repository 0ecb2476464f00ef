#include "app/MainFrame.h"

#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/app.h>
#include <wx/bmpbndl.h>
#include <wx/menu.h>

CMainFrame::CMainFrame()
    : wxMDIParentFrame(nullptr, wxID_ANY, wxTheApp->GetAppDisplayName(), wxDefaultPosition,
                       wxSize(1280, 800))
{
    // A missing icon file is no reason to stop or to bother the user.
    const auto iconFile = platform::ProgramPath("brevanta.svg");
    if (std::error_code ec; std::filesystem::is_regular_file(iconFile, ec)) {
        const wxBitmapBundle icon =
            wxBitmapBundle::FromSVGFile(platform::PathToWx(iconFile), wxSize(32, 32));
        if (icon.IsOk())
            SetIcon(icon.GetIcon(wxSize(32, 32)));
    }

    auto* fileMenu = new wxMenu;
    fileMenu->Append(wxID_EXIT, wxString::FromUTF8("退出(&X)"));
    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, wxString::FromUTF8("文件(&F)"));
    SetMenuBar(menuBar);
    CreateStatusBar();

    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
}
