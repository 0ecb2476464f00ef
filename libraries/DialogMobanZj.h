// The increment-variable editor (dialog 602 "模板"): the data-add page's
// increment categories and their variables (名称, 值, 描述), edited in place
// in the editable grid and saved into the project's ZJ_Leibie and ZJ_Val in
// one transaction. A name a row of the project refers to
// ("{category&name}" in an increment or deduction) cannot be renamed,
// emptied or deleted; a name another category (or another variable of the
// category) has is not taken. The page makes it once (37537) and hides it
// on closing.
#pragma once

#include "libraries/records/LibraryRecords.h"
#include "libraries/TemplateEditorDialog.h"

#include <string>

class CDialogMobanZj : public CTemplateEditorDialog {
public:
    enum { IDD = 602 };

    explicit CDialogMobanZj(CDataAddPage* page);

    // The root "增减量模板数据" with one node per category.
    void FillVariableTree();
    void OnTreeSelChanged() override;
    void OnGridCellEndEdit(long row, long col) override;
    void OnDeleteTicked() override;
    void OnAddRow() override;
    // Writes the categories and variables in one transaction, then the
    // page's variable map; after one message when the store refused, the
    // tables, the map and the edited state stay as they were.
    bool SaveIncrementTemplates();
    bool Save() override { return SaveIncrementTemplates(); }

    LEIBIE* m_pLeibie = nullptr;

private:
    void ShowLevel();
    void RefreshTree();
    void TakeGridOrder() override;
    void ClearCell(long row, long col) override { SetCellText(row, col, std::string()); }
    void RefreshTreeAfterKeys() override { RefreshTree(); }
    void Changed() override;
    // A new text for a name, value or remark cell: a name in use is refused
    // with a message, a name taken by another record silently; the cell
    // shows what the record keeps.
    void SetCellText(long row, long col, const std::string& text);
};

// 1 when an increment or deduction of a row of the page's project (main
// rows and their related-item rows) holds "{category&variable}", or
// "{category&" for the variable "空" (the whole category); 0 for an empty
// variable or category name.
int IsVariableInUse(CDialogMobanZj& editor, const std::string& category, const std::string& variable);
