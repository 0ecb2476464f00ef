// The item-template editor (dialog 384 "模板"): the type "装修" of the
// drawing window's Template library as a tree of categories, items and
// sizes, the records of the selected level in the editable grid, picks into
// the data-add page and the save of the whole library to "模板.de35". The
// page makes it once (33006: a pick fills the main item, 33019: the
// selected related row) and hides it on closing.
//
// The editor works on the window's own copy of the templates: what it
// deletes it frees, so it empties the page pop-up's item trees, which are
// filled again at their next showing. A save hands the page what the user
// changed in the copy (CDataAddPage::SaveItemTemplates); when any window
// saved, the copy is made anew and the editor shows it (RecordsReplaced).
#pragma once

#include "libraries/records/LibraryRecords.h"
#include "libraries/TemplateEditorDialog.h"

#include <string>

class wxTreeItemId;

class CDialogMoban : public CTemplateEditorDialog {
public:
    enum { IDD = 384 };

    explicit CDialogMoban(CDataAddPage* page);

    // The tree from the library's type "装修": categories, their items, the
    // items' sizes with a text.
    void FillTemplateTree();
    void OnTreeSelChanged() override;
    // The selection, then the pick of an item or size into the page.
    void OnTreeDblClk();
    void OnGridCellEndEdit(long row, long col) override;
    void OnGridCheckBox(long row, long col);
    // The page's pop-up under the cell of 主项规则, 相关项规则 or 单位.
    void OnGridCellButton(long row, long col);
    void OnDeleteTicked() override;
    void OnAddRow() override;
    // Saves the user's changes of the window's templates through the page.
    bool SaveItemTemplateFile();
    // The window's copy was made anew: the tree shows it, the node shown
    // before selected again when it is still there.
    void RecordsReplaced();
    bool Save() override { return SaveItemTemplateFile(); }
    void RefreshSelectedBranch();
    // A pick of the page's pop-up (owner kind 3) for the cell that opened it.
    void ApplyPickedText(const wxString& text);

    // The library of the drawing window that holds the page, or null.
    LibraryMap* Library() const;

    int m_iChoiceMode = 0;
    std::string m_strProjectKind = "装修";
    FENLEI* m_pFenlei = nullptr;
    LEIBIE* m_pLeibie = nullptr;
    MINGCHENG* m_pMingcheng = nullptr;
    GUIGE* m_pGuige = nullptr;

private:
    void ShowLevel();
    void PrepareRow(long row) override;
    void TakeGridOrder() override;
    void ClearCell(long row, long col) override;
    void RefreshTreeAfterKeys() override;
    void Changed() override;
    // Each node keeps its records as item data.
    void AppendSizeNodes(const wxTreeItemId& parent, LEIBIE* category, MINGCHENG& item);
    void AppendItemNodes(const wxTreeItemId& parent, LEIBIE* category, MINGCHENG& item);
    void AppendCategoryNodes(const wxTreeItemId& parent, LEIBIE& category);
    // The text a record of the row keeps for the column; null for none.
    std::string* CellTarget(long row, long col) const;

    // The cell whose button opened the pop-up and its record.
    long m_iPickRow = -1;
    long m_iPickCol = -1;
    MINGCHENG* m_pPickItem = nullptr;
};
