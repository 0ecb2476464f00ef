// The review password dialog (template 601 "审核密码").
#pragma once

#include <wx/dialog.h>

#include <optional>
#include <string>

class wxTextCtrl;

// Modal. Button 1010 "确定" takes the masked edit box's text into m_strMima
// and closes with wxID_OK, but only when the text is not empty (otherwise
// the dialog stays open); Escape and the close box end it with wxID_CANCEL.
class CDialogMima : public wxDialog {
public:
    enum { IDD = 601 };
    enum ControlId { IDC_EDIT_MIMA = 1095, IDC_OK = 1010 };

    explicit CDialogMima(wxWindow* parent);
    ~CDialogMima() override;

    wxString m_strMima;  // the typed password, after wxID_OK

private:
    void OnOk(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    wxTextCtrl* m_edit = nullptr;
};

// Runs CDialogMima over parent: the typed password (UTF-8), or nothing when
// the dialog was cancelled.
std::optional<std::string> AskReviewPassword(wxWindow* parent);
