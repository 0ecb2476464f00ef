// The assignment-template editor (dialog 583) and the category chooser of
// an assignment run (dialog 584), over "ZiDongDuiying.zd"
// (libraries/records/AutoAssignTemplates.h). The table view opens the editor with
// 37450 and the chooser inside 37449 (tables/AutoAssignCommands.cpp).
#pragma once

#include "ui/TickList.h"
#include "libraries/records/AutoAssignTemplates.h"
#include "platform/Sqlite.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CProGridButton;
class NormLibraryHolder;
class CXPToolBar;
class wxTreeCtrl;
struct PickerNode;

class CDialogZidongDinge : public wxDialog {
public:
    enum { IDD = 583 };
    enum ControlId { IDC_TREE = 1368, IDC_GRID = 1369, IDR_TOOLBAR = 457 };

    // The editor of the templates in `databasePath`; the norm library of
    // the window that opens it feeds the norm tree of its pop-up (none
    // without one).
    CDialogZidongDinge(wxWindow* parent, NormLibraryHolder* libraryHolder, std::filesystem::path databasePath);
    ~CDialogZidongDinge() override;

    // Selecting the root shows the categories, a category node its rules;
    // edited rules are first written back into the category shown.
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnGridCellEndEdit(CVuRaVOEvent& event);
    void OnGridCellButton(CVuRaVOEvent& event);
    void OnGridKeyPress(CVuRaVOEvent& event);
    void OnDeleteTicked();
    void OnAddRow();
    // 37404: both tables rewritten in one transaction. False after one
    // message when the database is not open or the store failed; the
    // editor then stays edited and the stored templates as they were.
    bool SaveAutoAssignTemplates();
    // Enter, Esc, the close box: after an edit asks to save; a save that
    // fails keeps the editor open.
    void CloseEditor();

    wxTreeCtrl* Tree() const { return m_tree; }
    wxTreeItemId RootNode() const { return m_root; }
    CProGridButton* Picker() const { return m_pPicker; }

    std::filesystem::path m_strDatabasePath;
    NormLibraryHolder* m_pLibraryHolder = nullptr;
    std::optional<platform::Database> m_Database;
    AutoAssignTemplates m_listLeibie;
    CProGridButton* m_pPicker = nullptr;
    int m_iLevel = -1;  // 0 the categories, 1 the rules of one, -1 none or switching
    int m_bEdited = 0;
    CVuRaVO m_Grid;
    std::unique_ptr<frame::TickListEditor> m_editor;

private:
    void LoadTemplates();
    void ShowCategoryGrid();
    void ShowRuleGrid(ZIDONG_QD_DE_FENLEI* category);
    void RebuildCategoryNodes();
    void WriteBackRules();
    void PasteRows();
    void PrepareRow(long row);
    long AppendNewRow();
    // A category's new name from its cell: refused (the old one back)
    // when another category has it.
    void TakeCategoryName(long row);
    bool IsCategory(const ZIDONG_QD_DE_FENLEI* category) const;
    void FillNormTree();
    void FillBillTree();
    void OnTreePick(int treeId, const PickerNode& node, bool doubleClick);
    void WritePick(long column, const std::string& text);

    wxTreeCtrl* m_tree = nullptr;
    wxTreeItemId m_root;
    CXPToolBar* m_toolBar = nullptr;
    ZIDONG_QD_DE_FENLEI* m_pShownCategory = nullptr;
    long m_iPickRow = -1;  // the cell whose button opened the pop-up
};

// The chooser: every category name with a tick box; the ticked ones come
// back in grid order.
class CDialogZDSelect : public wxDialog {
public:
    enum { IDD = 584 };
    enum ControlId { IDC_GRID = 1369 };

    explicit CDialogZDSelect(wxWindow* parent);

    // Fills the grid from m_listLeibie, then runs. wxID_OK: m_listLeibie
    // holds the ticked names; wxID_CANCEL ("取消"): the run ends.
    int ShowModal() override;
    // Enter, Esc, 确定 and the close box: the ticked names, or a message
    // and the chooser stays open when none is ticked.
    void Submit();

    std::vector<std::string> m_listLeibie;
    CVuRaVO m_Grid;
};
