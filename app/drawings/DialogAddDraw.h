// The add-drawings dialog "添加图纸对话框": the user picks drawing files
// (DXF, DWG, JPG, BMP), may edit the names they will have in the project,
// and confirms with "添加".
//
//   CDialogAddDraw dialog(&pane, project);             // command 536
//   if (dialog.ShowModal() == wxID_OK && dialog.m_list.GetRowCount() > 1)
//       ... add dialog.m_mapAddDrawings with dialog.m_bSkipHatch ...
#pragma once

#include "VeltranoMfc/GridCtrl.h"

#include <wx/dialog.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class Project;
class wxCheckBox;
class wxStaticBox;

// One drawing to be added: its name in the project (UTF-8) and its file.
struct DrawingFile {
    std::string strName;
    std::filesystem::path path;
};

// How the drawing commands ask for files: parent, filter in the file
// dialog's form ("图纸文件|*.dxf"), several files or one. An empty list means
// the user cancelled. Tests replace the real file dialog.
using DrawingFilePicker =
    std::function<std::vector<std::filesystem::path>(wxWindow* parent, const wxString& filter, bool multiple)>;

// Replaces the picker (an empty one restores the file dialog); returns the
// previous one.
DrawingFilePicker SetDrawingFilePicker(DrawingFilePicker picker);
// Without a picker: the program's file dialog titled `title` (UTF-8,
// Chinese, naming what is picked).
std::vector<std::filesystem::path> PickDrawingFiles(wxWindow* parent, const char* title, const wxString& filter,
                                                    bool multiple);

// The name a chosen file gets in the list: its name without folder and
// extension, kept as it is (quotes included: names are bound, never put
// into SQL text).
std::string DrawingNameOfFile(const std::filesystem::path& file);

class CDialogAddDraw : public wxDialog {
public:
    enum { IDD = 362 };
    enum ControlId {
        IDC_DELETE_SELECTED = 1027,
        IDC_CHOOSE_DRAWINGS = 1030,
        IDC_LIST_PLACE = 1031,
        IDC_LIST = 1032,
        IDC_SKIP_HATCH = 1036,
    };
    // The list's columns.
    enum Column { COL_TICK = 0, COL_NUMBER = 1, COL_NAME = 2, COL_PATH = 3 };

    // project: the project the drawings go into (its drawing names are
    // checked against); it must outlive the dialog.
    CDialogAddDraw(wxWindow* parent, const Project* project);

    // Button 1030 "选择图纸": appends a row per chosen file.
    void OnChooseDrawings();
    // Button 1027 "删除选中": deletes the ticked rows and renumbers the rest.
    void OnDeleteSelected();
    // Button 1 "添加": refuses (one message, the dialog stays open) empty
    // names, names of drawings the project has and names given to two rows;
    // otherwise fills m_mapAddDrawings and m_bSkipHatch and closes with
    // wxID_OK. Returns whether it closed.
    bool OnAdd();

    // Appends one row for a file (what a pick does for each file chosen).
    void AppendFile(const std::filesystem::path& file);

    // The list: tick box, "序号", "图纸名称", "图纸路径"; row 0 is the
    // header. Its rows stay readable after the dialog has closed.
    CGridCtrl m_list;
    // After OK: the drawings to add, one per row in row order, names unique.
    std::vector<DrawingFile> m_mapAddDrawings;
    // After OK: 1 when "不导入填充图案" was ticked, else 0.
    int m_bSkipHatch = 1;

private:
    const Project* m_pProject;
    wxStaticBox* m_pPlace = nullptr;
    wxCheckBox* m_pSkipHatch = nullptr;
};
