/*
 * Asks for a password in a modal dialog and hands it back as UTF-8 text. OnOk stores the text in
 * m_strMima before it ends the modal loop, and AskReviewPassword reads that member only after
 * wxID_OK.
 */
#include "app/project/DialogMima.h"

#include "platform/DialogPlacement.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CDialogMima::CDialogMima(wxWindow* parent)
    : wxDialog(parent, IDD, wxString::FromUTF8("审核密码"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("审核密码："), du(10, 14), dus(42, 8));
    m_edit = new wxTextCtrl(this, IDC_EDIT_MIMA, wxString(), du(54, 11), dus(110, 14), wxTE_PASSWORD);
    auto* ok = new wxButton(this, IDC_OK, wxString::FromUTF8("确定"), du(64, 34), dus(50, 14));
    ok->SetDefault();
    ok->Bind(wxEVT_BUTTON, &CDialogMima::OnOk, this);
    // The dialog has no Cancel button for the framework to map Escape onto.
    Bind(wxEVT_CHAR_HOOK, &CDialogMima::OnCharHook, this);

    SetClientSize(dus(176, 56));
    platform::CentreOnOwner(*this);
    m_edit->SetFocus();
}

CDialogMima::~CDialogMima() = default;

void CDialogMima::OnOk(wxCommandEvent&)
{
    const wxString text = m_edit->GetValue();
    // Nothing typed means no message and no close, so wxID_OK implies that m_strMima holds text.
    if (text.empty())
        return;
    m_strMima = text;
    EndModal(wxID_OK);
}

void CDialogMima::OnCharHook(wxKeyEvent& event)
{
    // Other keys have to be skipped, or typed characters would not reach the edit box.
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    // EndModal is valid only while ShowModal is running; shown modeless, the dialog is closed
    // instead.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Close();
}

std::optional<std::string> AskReviewPassword(wxWindow* parent)
{
    CDialogMima dialog(parent);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return platform::ToUtf8(dialog.m_strMima);
}
