// The item-template editor (dialog 384 "模板"): the type "装修" of the
// drawing window's Template library as a tree of categories, items and
// sizes, the records of the selected level in an editable tick-list grid,
// picks into the data-add page and the save of the whole library to
// "模板.de35". The page makes it once (33006: a pick fills the main item,
// 33019: the selected related row) and hides it on closing.
//
// The editor works on the window's own records: what it deletes it frees,
// so it empties the page pop-up's item trees, which are filled again at
// their next showing.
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
class wxTreeItemId;

class CDialogMoban : public wxDialog {
public:
    enum { IDD = 384, IDC_TREE = 1003, IDC_GRID = 1152, IDR_TOOLBAR = 457 };
    enum Command { ID_TICK_ALL = 37398, ID_INVERT = 37399, ID_UNTICK = 37401, ID_DELETE = 37403, ID_ADD = 37402,
                   ID_SAVE = 37404 };

    explicit CDialogMoban(CPropertiesWnd* page);

    // The tree from the library's type "装修": categories, their items, the
    // items' sizes with a text.
    void FillTemplateTree();
    // The selected node's level and records, and the grid of that level.
    void OnTreeSelChanged();
    // The selection, then the pick of an item or size into the page.
    void OnTreeDblClk();
    void OnGridCellEndEdit(long row, long col);
    void OnGridCheckBox(long row, long col);
    // The page's pop-up under the cell of 主项规则, 相关项规则 or 单位.
    void OnGridCellButton(long row, long col);
    void OnGridKeyPress(long nChar, long nFlags);
    void OnDeleteTicked();
    void OnAddRow();
    // Writes the library to the template file; false after one message
    // when it could not (the editor then stays edited).
    bool SaveItemTemplateFile();
    // Esc or the close box: asks to save an edited library, then hides.
    void OnCancel();
    void RefreshSelectedBranch();
    // A pick of the page's pop-up (owner kind 3) for the cell that opened it.
    void ApplyPickedText(const wxString& text);

    // The library of the drawing window that holds the page, or null.
    LibraryMap* Library() const;

    CPropertiesWnd* m_pOwnerPage = nullptr;
    int m_iChoiceMode = 0;
    std::string m_strProjectKind = "装修";
    FENLEI* m_pFenlei = nullptr;
    LEIBIE* m_pLeibie = nullptr;
    MINGCHENG* m_pMingcheng = nullptr;
    GUIGE* m_pGuige = nullptr;
    int m_iLevel = 0;
    int m_bEdited = 0;
    CVuRaVO m_Grid;
    wxTreeCtrl* m_pTree = nullptr;
    std::unique_ptr<frame::TickListEditor> m_editor;

private:
    void LayOut();
    void ShowLevel();
    void PrepareRow(long row);
    // The shown list takes the grid's order (level 0 to 2).
    void TakeGridOrder();
    void NumberRows();
    void ClearCell(long row, long col);
    // Marks the editor changed; the page's item trees go (filled again
    // before they show).
    void Changed();
    void AppendItemNodes(const wxTreeItemId& parent, MINGCHENG& item);
    void AppendCategoryNodes(const wxTreeItemId& parent, LEIBIE& category);
    // The text a record of the row keeps for the column; null for none.
    std::string* CellTarget(long row, long col) const;

    CXPToolBar* m_toolBar = nullptr;
    bool m_bFillingTree = false;
    bool m_bPasting = false;
    // The cell whose button opened the pop-up and its record.
    long m_iPickRow = -1;
    long m_iPickCol = -1;
    MINGCHENG* m_pPickItem = nullptr;
};
