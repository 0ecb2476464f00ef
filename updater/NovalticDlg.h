// The updater's one dialog, its main window.
#pragma once

#include <wx/dialog.h>

class wxStaticText;
class wxButton;

class CNovalticDlg : public wxDialog {
public:
    enum { IDD = 102 };
    enum ControlId { IDC_STATUS = 1004, IDC_START = 1001, IDC_CANCEL = 1002 };

    explicit CNovalticDlg(wxWindow* parent = nullptr);

private:
    wxStaticText* m_status = nullptr;
    wxButton* m_start = nullptr;
    wxButton* m_cancel = nullptr;
};
