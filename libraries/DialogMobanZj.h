// The increment-variable editor (dialog 602 "模板"): the data-add page's
// increment categories and their variables (名称, 值, 描述), edited in place
// in the editable grid. A save hands the page what the user changed since
// the records were read (added, renamed, removed, set, moved), which the
// page makes on the variables as stored then, so what another window saved
// meanwhile stays. A name a row of the project refers to
// ("{category&name}" in an increment or deduction) cannot be renamed,
// emptied or deleted; a name another category (or another variable of the
// category) has is not taken. The page makes it once (37537) and hides it
// on closing.
#pragma once

#include "libraries/records/LibraryRecords.h"
#include "libraries/TemplateEditorDialog.h"

#include "project/ProjectRecords.h"

#include <map>
#include <string>
#include <vector>

class CDialogMobanZj : public CTemplateEditorDialog {
public:
    enum { IDD = 602 };

    explicit CDialogMobanZj(CDataAddPage* page);

    // The root "增减量模板数据" with one node per category; the page's
    // records become the ones the next save tells changes against.
    void FillVariableTree();
    // The name of the category the grid shows; empty at the root.
    std::string ShownCategory() const;
    // The page read its records again (a window saved them): the tree and
    // the grid show the new ones, the category `shown` (ShownCategory,
    // taken before the page read them) shown again.
    void RecordsReplaced(const std::string& shown);
    void OnTreeSelChanged() override;
    void OnGridCellEndEdit(long row, long col) override;
    void OnDeleteTicked() override;
    void OnAddRow() override;
    // Hands the page the user's changes; after one message when the store
    // refused, the tables, the map and the edited state stay as they were.
    bool SaveIncrementTemplates();
    // What the user changed since the records were read, in the order the
    // page makes them.
    std::vector<IncrementEdit> Edits() const;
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

    // What each record was when read: its category's name, its name, value
    // and remark. A record leaves these maps as it is freed (its change is
    // then in m_removed), so a new record at the same address is new.
    std::map<const LEIBIE*, std::string> m_categoryOrigin;
    std::map<const MINGCHENG*, ZJ_Val> m_variableOrigin;
    std::vector<std::string> m_categoryOrder;                        // as read
    std::map<std::string, std::vector<std::string>> m_variableOrder; // by category as read
    std::vector<IncrementEdit> m_removed;
};

// 1 when an increment or deduction of a row of the page's project (main
// rows and their related-item rows) holds "{category&variable}", or
// "{category&" for the variable "空" (the whole category); 0 for an empty
// variable or category name.
int IsVariableInUse(CDialogMobanZj& editor, const std::string& category, const std::string& variable);
