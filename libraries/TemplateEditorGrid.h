// What the two template editors (item templates, increment variables)
// share: a tree at the left, the text toolbar 457 right of it and the grid
// 1152 under the toolbar; each data row of the grid stands for one record
// of the shown list (item data of column 1), and the list follows the
// grid's order after rows were added or moved.
#pragma once

#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace templategrid {

inline constexpr long kTickColumn = 1;
inline constexpr long kFirstText = 2;

// The record a data row stands for, or null.
template <class Record>
Record* RowRecord(const CVuRaVO& grid, long row)
{
    return row >= 1 && row < grid.RowGetCount() ? grid.CellGetItemPtr<Record>(row, kTickColumn) : nullptr;
}

// The list takes the order of the grid's rows; records no row shows keep
// their place after them (the list owns them either way).
template <class Record>
void TakeGridOrder(std::vector<std::unique_ptr<Record>>& list, const CVuRaVO& grid)
{
    std::unordered_map<Record*, std::unique_ptr<Record>*> slots;
    for (auto& record : list)
        slots.emplace(record.get(), &record);
    std::vector<std::unique_ptr<Record>> ordered;
    ordered.reserve(list.size());
    for (long row = 1; row < grid.RowGetCount(); ++row) {
        const auto found = slots.find(RowRecord<Record>(grid, row));
        if (found != slots.end() && *found->second)
            ordered.push_back(std::move(*found->second));
    }
    for (auto& record : list)
        if (record)
            ordered.push_back(std::move(record));
    list = std::move(ordered);
}

// Frees the record of the list.
template <class Record>
void EraseRecord(std::vector<std::unique_ptr<Record>>& list, const Record* record)
{
    std::erase_if(list, [record](const std::unique_ptr<Record>& r) { return r.get() == record; });
}

inline void NumberRows(CVuRaVO& grid)
{
    for (long row = 1; row < grid.RowGetCount(); ++row)
        grid.CellSetValue(row, 0, wxString::Format("%ld", row));
}

// The tree 164 dialog units wide over the whole height, the toolbar right
// of it at the top, the grid 2 pixels right of the tree under the toolbar.
inline void LayOut(wxDialog& dialog, wxTreeCtrl& tree, wxWindow& toolBar, CVuRaVO& grid)
{
    const wxSize client = dialog.GetClientSize();
    const int treeWidth = dialog.ConvertDialogToPixels(wxSize(164, 0)).x;
    const int barHeight = toolBar.GetBestSize().y;
    tree.SetSize(0, 0, treeWidth, client.y);
    toolBar.SetSize(treeWidth, 0, std::max(client.x - treeWidth, 1), barHeight);
    if (wxGrid* window = grid.GetWindow())
        window->SetSize(treeWidth + 2, barHeight, std::max(client.x - treeWidth - 2, 1),
                        std::max(client.y - barHeight, 1));
}

}  // namespace templategrid
