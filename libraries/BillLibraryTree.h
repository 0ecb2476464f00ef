// The bill library (清单库) as a pick tree: the drop-downs of the 扣减 cells
// (the table window, the automatic-assignment settings, the common groups)
// show it alike.
#pragma once

#include <functional>
#include <memory>
#include <vector>

struct FENLEI;
struct MINGCHENG;
class wxTreeCtrl;
class wxTreeItemData;

// Fills the empty `tree`: the root "清单库", under it a node per volume, under
// each its chapters and under each chapter its items; an item's node carries
// what `itemData` makes for it (the tree owns it). The root is expanded.
void FillBillLibraryTree(wxTreeCtrl& tree, const std::vector<std::unique_ptr<FENLEI>>& volumes,
                         const std::function<wxTreeItemData*(MINGCHENG&)>& itemData);
