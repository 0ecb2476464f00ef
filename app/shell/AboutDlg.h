// The about box: the program icon, its version date and the maker's web site.
#pragma once

#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
public:
    enum { IDD = 100 };
    enum ControlId { IDC_WEBSITE = 1010 };

    explicit CAboutDlg(wxWindow* parent);
};

// Shows the about box modally over parent (the main frame's command 57664).
void ShowAboutBox(wxWindow* parent);
