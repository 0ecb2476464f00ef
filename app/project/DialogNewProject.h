// The new-project dialog "新建工程对话框": asks for a project name, its type
// (decoration or one of the installation kinds) and a parent folder and
// makes the project folder ("【装修】<name>", or "<name>【电】" and the like)
// in it with the project database and the other files of a project folder.
//
//   CDialogNewProject dialog(pane);                    // command 572
//   if (dialog.ShowModal() != wxID_OK) return;
//   project->strName = platform::ToUtf8(dialog.m_strProjectName);
//   project->strFolder = platform::ToUtf8(dialog.m_strProjectFolder);   // made already
//   project->strProjectType = dialog.m_strProjectType;
//   // register it, then Access_Open and Access_WriteProject on it
#pragma once

#include <wx/dialog.h>

#include <string>

class wxChoice;
class wxTextCtrl;

class CDialogNewProject : public wxDialog {
public:
    enum { IDD = 359 };
    enum ControlId { IDC_NAME = 1019, IDC_FOLDER = 1021, IDC_BROWSE = 1023, IDC_TYPE = 1025 };

    // Shows the default project folder (the last parent folder used, else
    // one in the user's documents or home folder) as the parent folder and
    // decoration as the type.
    explicit CDialogNewProject(wxWindow* parent);

    // Handler of "创建": checks the name (empty: "工程名称不能为空！"; a name
    // that cannot be a folder name: why) and the parent folder (empty: the
    // default folder; it must be a full path of an existing folder), makes
    // the project folder (an existing one: "创建目录不成功！" and "请查看目录是否重名"),
    // remembers the parent folder as the next default and ends with wxID_OK.
    // Every refusal keeps the dialog open and leaves nothing behind.
    void CreateProjectFolder();

    // After wxID_OK: the name as typed, the type chosen (one of
    // kProjectTypes), the parent folder (without a trailing separator) and
    // the project folder made.
    wxString m_strProjectName;
    std::string m_strProjectType;
    wxString m_strParentFolder;
    wxString m_strProjectFolder;

protected:
    // The folder picker "工程文件夹" starting at `start`; an empty text when
    // the user cancels. Tests replace it.
    virtual wxString PickFolder(const wxString& start);

private:
    void OnBrowse();

    wxTextCtrl* m_pName = nullptr;
    wxChoice* m_pType = nullptr;
    wxTextCtrl* m_pFolder = nullptr;
    wxString m_strLastBrowsed;
};
