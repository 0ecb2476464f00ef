// 拆分图纸: the name of the drawing that the picked base entities become, and
// whether they are hidden in the drawing they come from.
//
//   CDialogChaifentuzhi dialog(frame, project);
//   if (dialog.ShowModal() == wxID_OK) { dialog.m_strName; dialog.m_iHide; }
//
// OK refuses an empty name and a name that a drawing of the project already
// has, each with one message, and keeps the dialog open.
#pragma once

#include <wx/dialog.h>

class Project;
class wxCheckBox;
class wxTextCtrl;

class CDialogChaifentuzhi : public wxDialog {
public:
    enum { IDD = 402 };
    enum ControlId { IDC_NAME = 1095, IDC_HIDE = 1036 };

    CDialogChaifentuzhi(wxWindow* parent, const Project& project);

    wxString m_strName;   // the new drawing's name, exactly as typed
    int m_iHide = 1;      // 1036 "隐藏原图纸中被拆分部分", ticked at first

private:
    void OnOK(wxCommandEvent& event);

    const Project& m_project;
    wxTextCtrl* m_name = nullptr;
    wxCheckBox* m_hide = nullptr;
};
