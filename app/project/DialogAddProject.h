// The add-project dialog "添加工程对话框": searches chosen folder trees for
// project folders that are not registered yet and lists them; several
// searches add up in the list.
//
//   CDialogAddProject dialog(pane);                     // command 535
//   if (dialog.ShowModal() != wxID_OK) return;
//   for (const std::string& folder : dialog.GetProjectFolders())
//       ... ReadProjectFromFile(folder), register, InsertProjectNodes ...
#pragma once

#include "VeltranoMfc/GridCtrl.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxStaticBox;

// The handler of "删除选中" that the add-project and the add-drawings dialogs
// share: deletes every data row whose column-0 tick box is ticked (from the
// last row up), numbers the rest 1, 2, 3 ... in column 1 and repaints.
void DeleteTickedListRows(CGridCtrl& list);

class CDialogAddProject : public wxDialog {
public:
    enum { IDD = 363 };
    enum ControlId {
        IDC_CHOOSE_FOLDER = 1028,
        IDC_DELETE_SELECTED = 1027,
        IDC_LIST_PLACE = 1031,
        IDC_LIST = 1032,
    };

    // Reads the default project folder ("Setting.ini", made on first use
    // with a folder of the user's) as the first search's start.
    explicit CDialogAddProject(wxWindow* parent);

    // Handler of "选择工程目录": picks a folder starting at the parent of the
    // last folder listed (else the default folder), searches it and lists
    // each project folder found that is neither registered nor listed; a
    // search that lists nothing says so.
    void OnChooseFolder();
    // Fills m_listFound with the project folders at or below `start` (the
    // search runs under the progress dialog; see FindProjectFolders). False,
    // having said why, when the search failed.
    bool ScanForProjectFolders(const wxString& start);
    // Lists the folders of m_listFound that are neither registered nor
    // listed already.
    void ListFoundFolders();

    // The folders of the list's data rows (column 2), ticked or not, UTF-8.
    std::vector<std::string> GetProjectFolders() const;

    // The list: column 0 a tick box, column 1 "序号", column 2 "工程路径";
    // row 0 is the header. Its rows stay readable after the dialog closed.
    CGridCtrl m_list;
    wxString m_strCurFolder;     // the default folder, later the last folder searched
    wxString m_strParentFolder;  // the parent of the last folder listed: the next search's start
    std::vector<wxString> m_listFound;

protected:
    // The folder picker "工程文件夹" starting at `start`; an empty text when
    // the user cancels. Tests replace it.
    virtual wxString PickFolder(const wxString& start);

private:
    bool IsListed(const std::string& folder) const;

    wxStaticBox* m_pPlace = nullptr;
};
