/*
 * Lets the user pick a folder in a modal dialog. CPathDialog holds the texts and the result, while
 * CPathDialogSub lives only during DoModal and writes straight into its owner. A selection in the
 * tree fills the path box, and each change of the box updates m_strPath and decides whether OK is
 * enabled.
 */
#include "ui/PathDialog.h"

#include "platform/DialogPlacement.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Only a local folder given by its full path can be confirmed from the tree.
bool IsConfirmablePath(const wxString& path)
{
    return path.StartsWith("/");
}

}  // namespace

CPathDialogSub::CPathDialogSub(CPathDialog& owner, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, owner.m_strCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_owner(owner)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (!owner.m_strPrompt.empty())
        sizer->Add(new wxStaticText(this, wxID_ANY, owner.m_strPrompt), 0, wxALL | wxEXPAND, 8);

    m_pPath = new wxTextCtrl(this, IDC_PATH);
    sizer->Add(m_pPath, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);

    m_pTree = new wxGenericDirCtrl(this, IDC_TREE, wxString(), wxDefaultPosition,
                                   FromDIP(wxSize(360, 300)),
                                   static_cast<long>(wxDIRCTRL_DIR_ONLY) | wxBORDER_SUNKEN);
    sizer->Add(m_pTree, 1, wxALL | wxEXPAND, 8);

    // The picker keeps its status line but shows the path in the box instead.
    m_pStatus = new wxStaticText(this, IDC_STATUS, wxString());
    m_pStatus->Hide();
    sizer->Add(m_pStatus, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);

    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(sizer);

    m_pTree->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED, [this](wxTreeEvent&) { OnSelectionChanged(); });
    m_pPath->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnPathChanged(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);

    // Runs after the controls exist and the handlers are bound, because the selection handler uses
    // the tree, the status line and the box.
    const wxString initial = owner.m_strInitial.empty() ? wxGetCwd() : owner.m_strInitial;
    m_pTree->SetPath(initial);
    // Called directly so that the box and OK are right whether or not SetPath raises the event.
    OnSelectionChanged();
    platform::CentreOnOwner(*this);
}

void CPathDialogSub::OnSelectionChanged()
{
    wxString path = m_pTree->GetPath();
    // An unusable selection empties the box, which in turn disables OK.
    if (!IsConfirmablePath(path))
        path.clear();
    m_pStatus->SetLabel(path);
    // Setting the box runs OnPathChanged, which decides about OK.
    m_pPath->SetValue(path);
    OnPathChanged();
}

void CPathDialogSub::OnPathChanged()
{
    // The owner's path follows every edit, even if the dialog is then cancelled, so it counts only
    // after DoModal returns wxID_OK.
    m_owner.m_strPath = m_pPath->GetValue();
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->Enable(!m_owner.m_strPath.empty());
}

void CPathDialogSub::OnOk()
{
    m_owner.m_strPath = m_pPath->GetValue();
    // DoModal reads this flag, not ShowModal's result; cancelling leaves it false.
    m_owner.m_bOk = true;
    EndModal(wxID_OK);
}

// Without an owner the application's top window is used, which can also be null.
CPathDialog::CPathDialog(const wxString& caption, const wxString& prompt,
                         const wxString& initialFolder, wxWindow* owner)
    : m_strCaption(caption),
      m_strPrompt(prompt),
      m_strInitial(initialFolder),
      m_pOwner(owner ? owner : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
{
}

int CPathDialog::DoModal()
{
    // Reset so that an earlier OK does not count when the same object is shown again.
    m_bOk = false;
    CPathDialogSub dialog(*this, m_pOwner);
    m_pSub = &dialog;
    dialog.ShowModal();
    m_pSub = nullptr;
    return m_bOk ? wxID_OK : -1;
}
