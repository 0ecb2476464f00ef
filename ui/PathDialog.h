// A folder picker with an editable path box: the user picks a folder in the
// tree or types a path; a typed path is accepted as typed.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class CPathDialog;
class wxGenericDirCtrl;
class wxStaticText;
class wxTextCtrl;

// The picker's window.
class CPathDialogSub : public wxDialog {
public:
    enum ControlId { IDC_TREE = 14145, IDC_STATUS = 14147, IDC_PATH = 14148 };

    CPathDialogSub(CPathDialog& owner, wxWindow* parent);

    wxTextCtrl* GetPathBox() const { return m_pPath; }
    wxGenericDirCtrl* GetTree() const { return m_pTree; }

private:
    void OnSelectionChanged();
    void OnPathChanged();
    void OnOk();

    CPathDialog& m_owner;
    wxGenericDirCtrl* m_pTree = nullptr;
    wxStaticText* m_pStatus = nullptr;
    wxTextCtrl* m_pPath = nullptr;
};

class CPathDialog {
public:
    // caption: the window title (none when empty); prompt: the text above
    // the tree; initialFolder: the folder selected at first (the current
    // folder when empty). The owner defaults to the application's main window.
    CPathDialog(const wxString& caption, const wxString& prompt,
                const wxString& initialFolder = wxString(), wxWindow* owner = nullptr);
    virtual ~CPathDialog() = default;

    // wxID_OK when the user confirmed a path, else -1.
    virtual int DoModal();

    // The confirmed path: the path box's text, exactly as it was.
    wxString GetPathName() const { return m_strPath; }

    // The picker's window while DoModal runs, else null.
    CPathDialogSub* GetWindow() const { return m_pSub; }

private:
    friend class CPathDialogSub;

    wxString m_strCaption;
    wxString m_strPrompt;
    wxString m_strInitial;
    wxString m_strPath;
    wxWindow* m_pOwner;
    CPathDialogSub* m_pSub = nullptr;
    bool m_bOk = false;
};
