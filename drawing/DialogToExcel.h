// The two export dialogs of a drawing window: a file name (without
// extension) and a folder, and for the data export whether the riser part of
// each formula gets columns of its own. Both refuse, and stay open, while the
// name or the folder is empty, the name is not a plain file name, the folder
// is missing or the workbook is there already. The data export first cleans
// the name of characters that workbooks and file names take badly.
//
// Both offer the name every export offers ("<project>-<part>") and, unless
// the user has a last export folder, the project's folder.
//
//   CDialogToExcelView dialog(frame, project, drawingName + "-工程量");
//   if (dialog.ShowModal() == wxID_OK)
//       ... dialog.TargetFile(), dialog.m_strName, dialog.m_iRiser ...
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <filesystem>
#include <functional>
#include <string>

class Project;
class wxCheckBox;
class wxTextCtrl;

// What both dialogs share: the two boxes, the folder button and the checks.
class CDialogExcelTarget : public wxDialog {
public:
    enum ControlId { IDC_NAME = 1095, IDC_FOLDER = 1096, IDC_CHOOSE_FOLDER = 1002 };

    // The folder picker behind "...": given the dialog and the folder to
    // start at, the folder chosen or empty. Tests put their own in place.
    using FolderPicker = std::function<wxString(wxWindow* parent, const wxString& start)>;
    static FolderPicker PickFolder;

    // The file name and the folder, as typed (trimmed) once OK was pressed.
    wxString m_strName;
    wxString m_strPath;

    // The workbook the export writes: folder / name + ".xlsx".
    std::filesystem::path TargetFile() const;

protected:
    CDialogExcelTarget(wxWindow* parent, int id, const wxString& title, bool refuseExisting, const Project* project,
                       const std::string& part);
    // The controls below the two boxes start at this height (dialog units).
    static constexpr int kBelowBoxes = 44;
    // Sets the client height (dialog units) with the buttons at its foot.
    void FinishLayout(int height);

    // The name as the dialog keeps it; the data export cleans it.
    virtual wxString CleanName(const wxString& typed) const { return typed; }

private:
    void OnBnClickedOk();
    void OnBrowseFolder();

    bool m_bRefuseExisting;
    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pFolder = nullptr;
};

// "工程量输出到Excel表": the summary export.
class CDialogToExcel : public CDialogExcelTarget {
public:
    enum { IDD = 388 };
    explicit CDialogToExcel(wxWindow* parent, const Project* project = nullptr, const std::string& part = {});
};

// "数据输出到excel表中": the data export.
class CDialogToExcelView : public CDialogExcelTarget {
public:
    enum { IDD = 447 };
    enum { IDC_RISER = 1036 };
    explicit CDialogToExcelView(wxWindow* parent, const Project* project = nullptr, const std::string& part = {});

    // 1 when "立管计算式单独列出" was ticked.
    int m_iRiser = 0;

    bool TransferDataFromWindow() override;

protected:
    // "_", "'", the double quote and ":" go; # ( ) = + - * & . become
    // their full-width or look-alike forms; what GBK cannot hold goes.
    wxString CleanName(const wxString& typed) const override;

private:
    wxCheckBox* m_pRiser = nullptr;
};
