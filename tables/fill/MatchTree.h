// The match tree of the reconciliation: the submitted rows not yet linked to
// an own summary row, under the root "工程量未匹配项", a category of the
// project's specialty and the submitted item name, each row as an item of
// its size. The view owns the tree records; the picker's tree
// control holds the items, whose data points at the submitted rows.
#pragma once

#include "tables/fill/SummaryEntries.h"

#include <wx/treebase.h>

#include <memory>
#include <string>
#include <vector>

class wxTreeCtrl;
struct DUILIANG_TREE_FENLEI;
struct MatchTreeRoot;

// One submitted item name of a category.
struct DUILIANG_TREE_NAME {
    std::string strName;
    wxTreeItemId hItem;  // valid while iShow is 1
    DUILIANG_TREE_FENLEI* pFenlei = nullptr;
    int iShow = 0;  // 1 while the name's item stands in the tree
    // The unmatched submitted rows under the name, ordered by size
    // (not owned: the view's m_listDuiliangRow owns them).
    std::vector<DUILIANG_ROW*> listRow;
};

// One category node under the root.
struct DUILIANG_TREE_FENLEI {
    std::string strName;
    wxTreeItemId hItem;
    MatchTreeRoot* pRoot = nullptr;
    std::vector<std::unique_ptr<DUILIANG_TREE_NAME>> listName;  // ordered by name
};

struct MatchTreeRoot {
    wxTreeCtrl* pTree = nullptr;  // the control the tree was built into
    wxTreeItemId hRoot;
    std::vector<std::unique_ptr<DUILIANG_TREE_FENLEI>> listFenlei;  // in display order
};

// The data of a tree item that stands for a submitted row: a size
// item, or the name item of a row without size.
class MatchTreeItem : public wxTreeItemData {
public:
    explicit MatchTreeItem(DUILIANG_ROW* row) : m_pRow(row) {}
    DUILIANG_ROW* m_pRow;
};

// The category of a submitted row in a specialty ("电气设备安装工程",
// "通风空调工程", "给排水、采暖、燃气工程", "消防工程"; decoration for any
// other type, "装修" among them): the index into
// MatchTreeCategories(projectType).
int MatchTreeCategoryOf(const std::string& projectType, const std::string& name, const std::string& size);
// The specialty's categories in display order, the last taking every row
// no other takes.
const std::vector<std::string>& MatchTreeCategories(const std::string& projectType);
