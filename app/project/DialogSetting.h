// The default-project-folder dialog "默认保存路径": shows the folder kept in
// "Setting.ini" and stores the one typed or chosen.
//
//   CDialogSetting dialog(mainFrame);   // commands 37298 and 32868
//   dialog.ShowModal();                 // it stores the folder itself on "确定"
#pragma once

#include <wx/dialog.h>

class wxTextCtrl;

class CDialogSetting : public wxDialog {
public:
    enum { IDD = 410 };
    enum ControlId { IDC_FOLDER = 1079, IDC_BROWSE = 1004 };

    explicit CDialogSetting(wxWindow* parent);

    // Handler of "确定": refuses an empty or relative folder and one that
    // cannot be created or stored (with a message, the dialog stays open);
    // otherwise creates the folder (one level), writes it whole into
    // "Setting.ini" and ends the dialog with wxID_OK.
    void SaveDefaultProjectFolder();

    // The folder stored, after wxID_OK.
    wxString m_strFolder;

protected:
    // The folder picker; an empty text when the user cancels. Tests replace it.
    virtual wxString PickFolder();

private:
    void OnBrowse();

    wxTextCtrl* m_pFolder = nullptr;
};
