// 导出到Excel表中 (474): the table view's output window, a toolbar over a
// grid. Commands of the table window write a table into its grid and show
// it (ShowTable); the window itself only offers what works on whatever the
// grid holds: the grid as a workbook (37430), item names looked up by the
// codes in column 2 (37438 编号对应名称) and Ctrl+C. Each table view makes
// one, hidden, and keeps it; its close box hides it.
//
//   view.m_pGridDialog->ShowTable(columns, lines, true);   // titles in row 0, lines from row 1 on
#pragma once

#include "libraries/records/LibraryRecords.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/bmpbndl.h>
#include <wx/dialog.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CTableView;
class CXPToolBar;
class Project;

// The names 编号对应名称 writes, by code: a bill item's by its 9-character
// code, a norm size's "item name size" (or the item's name when the size
// text is empty) by the size's code. Where a code is given twice the later
// one in library order stands.
struct CodeNames {
    BillItemNames bill;
    std::unordered_map<std::string, std::string> norm;

    // The name a grid code stands for, or null: a code of 12 characters by
    // its first 9 among the bill items, any other non-empty code among the
    // norm sizes.
    const std::string* Find(const std::string& code) const;
};
CodeNames BuildCodeNames(const std::vector<std::unique_ptr<FENLEI>>& billVolumes, const LibraryMap& normLibrary);

// The project's norm library for the name lookup: a missing file is an empty
// library; a file that is not a whole norm library throws TemplateFileError
// with the reader's reason.
LibraryMap LoadNormNameFile(const Project& project);

// One column of a table the window shows: its title, its width in pixels and
// whether its texts go into a workbook as text whatever they look like.
struct GridDialogColumn {
    std::string title;
    long width = 80;
    bool textColumn = false;
};

class CDialogGrid : public wxDialog {
public:
    enum { IDD = 474, IDR_TOOLBAR = 472 };
    enum ControlId { IDC_GRID = 37428 };

    CDialogGrid(wxWindow* parent, CTableView* view);
    ~CDialogGrid() override;

    // Lays the grid out as the table commands show their results: the
    // titles in the fixed row 0 (columns 1 on) beside a narrow fixed column
    // 0, then one grid row per line (its texts from column 1 on), every row
    // fitted to its texts; whatever the grid held before goes. The name button shown
    // or hidden; the window shown and raised. `what` names the table: the
    // window's title and the export's file "<project>-<what>.xlsx"; empty,
    // the title "导出到Excel表中" and the table window's kind. A line whose
    // `unevaluated` is set is drawn and marked as the table draws a row
    // without value.
    void ShowTable(const std::vector<GridDialogColumn>& columns, const std::vector<std::vector<std::string>>& lines,
                   bool nameButton, const std::string& what = std::string(),
                   const std::vector<char>& unevaluated = {});
    // 37438 on the toolbar or not.
    void ShowNameButton(bool shown);
    bool IsNameButtonShown() const;

    // 37430: asks for a workbook and writes every grid row, columns 1 on
    // (the titles the first sheet row), under the progress dialog; a failure
    // shows one message and keeps the file that was there.
    void OnExportToExcel();
    // 37438: the name of each code in column 2 (rows 1 on) into column 3;
    // a code that matches nothing leaves its name as it was. The library
    // is read at the first use; a damaged one gives one message, changes
    // nothing and is read again next time.
    void OnFillNamesByCode();
    // Ctrl+C: the selected cells on the clipboard as tab-separated lines.
    void CopySelectionToClipboard();

    CVuRaVO m_wndGrid;
    CXPToolBar* m_wndToolBar = nullptr;
    std::filesystem::path m_strExportPath;
    // What the table shown is (see ShowTable); empty for the table kind.
    std::string m_strWhat;
    // The norm library as read at the first 37438, and its names by code.
    std::unique_ptr<LibraryMap> m_pNormLibrary;
    CodeNames m_CodeNames;
    CTableView* m_pTableView = nullptr;
    // 1 from a column resize to the next click on a cell.
    int m_bColumnResized = 0;

private:
    wxBitmapBundle m_NameButtonFace;  // 37438's face while the button is off the toolbar

    void OnGridLClickUp(CVuRaVOEvent& event);
    void OnGridKeyPress(CVuRaVOEvent& event);
};
