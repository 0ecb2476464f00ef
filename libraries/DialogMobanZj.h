// The increment-variable editor (dialog 602 "模板"): the data-add page's
// increment categories and their variables (名称, 值, 描述), edited in place
// in an editable tick-list grid and saved into the project's ZJ_Leibie and
// ZJ_Val in one transaction. A name a row of the project refers to
// ("{category&name}" in an increment or deduction) cannot be renamed,
// emptied or deleted; a name another category (or another variable of the
// category) has is not taken. The page makes it once (37537) and hides it
// on closing.
#pragma once

#include "app/frame/TickList.h"
#include "libraries/LibraryRecords.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>

#include <memory>
#include <string>

class CPropertiesWnd;
class CXPToolBar;
class wxTreeCtrl;

class CDialogMobanZj : public wxDialog {
public:
    enum { IDD = 602, IDC_TREE = 1003, IDC_GRID = 1152, IDR_TOOLBAR = 457 };
    enum Command { ID_TICK_ALL = 37398, ID_INVERT = 37399, ID_UNTICK = 37401, ID_DELETE = 37403, ID_ADD = 37402,
                   ID_SAVE = 37404 };

    explicit CDialogMobanZj(CPropertiesWnd* page);

    // The root "增减量模板数据" with one node per category.
    void FillVariableTree();
    void OnTreeSelChanged();
    void OnGridCellEndEdit(long row, long col);
    void OnGridKeyPress(long nChar, long nFlags);
    void OnDeleteTicked();
    void OnAddRow();
    // Writes the categories and variables in one transaction, then the
    // page's variable map; false after one message when the store refused
    // (the tables, the map and the edited state stay as they were).
    bool SaveIncrementTemplates();
    // Esc or the close box: asks to save an edited list, then hides.
    void OnCancel();

    CPropertiesWnd* m_pOwnerPage = nullptr;
    LEIBIE* m_pLeibie = nullptr;
    int m_iLevel = 0;
    int m_bEdited = 0;
    CVuRaVO m_Grid;
    wxTreeCtrl* m_pTree = nullptr;
    std::unique_ptr<frame::TickListEditor> m_editor;

private:
    void LayOut();
    void ShowLevel();
    void PrepareRow(long row);
    void RefreshTree();
    void TakeGridOrder();
    void NumberRows();
    // A new text for a name, value or remark cell: a name in use is refused
    // with a message, a name taken by another record silently; the cell
    // shows what the record keeps.
    void SetCellText(long row, long col, const std::string& text);
    void Changed();

    CXPToolBar* m_toolBar = nullptr;
    bool m_bFillingTree = false;
    bool m_bPasting = false;
};

// 1 when an increment or deduction of a row of the page's project (main
// rows and their related-item rows) holds "{category&variable}", or
// "{category&" for the variable "空" (the whole category); 0 for an empty
// variable or category name.
int IsVariableInUse(CDialogMobanZj& editor, const std::string& category, const std::string& variable);
