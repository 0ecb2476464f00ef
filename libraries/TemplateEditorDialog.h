// What the two template editors (item templates 384, increment variables
// 602) share: a tree at the left, the text toolbar 457 right of it and the
// grid 1152 under the toolbar, the tick-list editing of the grid, the
// question on closing. Each data row of the grid stands for one record of
// the list the tree's selection shows (item data of column 1); the list
// follows the grid's order after rows were added or moved.
#pragma once

#include "ui/TickList.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>

#include <memory>
#include <unordered_map>
#include <vector>

class CDataAddPage;
class CXPToolBar;
class wxTreeCtrl;

class CTemplateEditorDialog : public wxDialog {
public:
    enum { IDC_TREE = 1003, IDC_GRID = 1152, IDR_TOOLBAR = 457 };
    static constexpr long kTickColumn = 1;
    static constexpr long kFirstText = 2;

    // The level and list of the selected node, shown in the grid.
    virtual void OnTreeSelChanged() = 0;
    virtual void OnGridCellEndEdit(long row, long col) = 0;
    // Delete, Ctrl+X, Ctrl+C, Ctrl+V (Ctrl from the key event itself).
    void OnGridKeyPress(long nChar, long nFlags);
    virtual void OnDeleteTicked() = 0;
    virtual void OnAddRow() = 0;
    // False after one message when the store refused; the editor stays edited.
    virtual bool Save() = 0;
    // Esc or the close box: asks to save an edited editor, then hides; a
    // refused save leaves it open.
    void OnCancel();

    CDataAddPage* m_pOwnerPage = nullptr;
    int m_iLevel = 0;
    int m_bEdited = 0;
    CVuRaVO m_Grid;
    wxTreeCtrl* m_pTree = nullptr;
    std::unique_ptr<frame::TickListEditor> m_editor;

protected:
    CTemplateEditorDialog(CDataAddPage* page, int idd);

    // A new row's tick box (and what else the level puts in a row).
    virtual void PrepareRow(long row);
    // Delete on one cell: the owner empties it and what stands behind it,
    // or refuses.
    virtual void ClearCell(long row, long col) = 0;
    // The shown list takes the grid's order.
    virtual void TakeGridOrder() = 0;
    // The tree after cells were cleared or pasted.
    virtual void RefreshTreeAfterKeys() = 0;
    // Marks the editor edited; the page's pop-up trees over its records go.
    virtual void Changed() = 0;
    void NumberRows();

    // The record a data row stands for, or null.
    template <class Record>
    Record* RowRecord(long row) const
    {
        return row >= 1 && row < m_Grid.RowGetCount() ? m_Grid.CellGetItemPtr<Record>(row, kTickColumn) : nullptr;
    }

    // The list takes the order of the grid's rows; records no row shows keep
    // their place after them (the list owns them either way).
    template <class Record>
    void TakeGridOrderOf(std::vector<std::unique_ptr<Record>>& list) const
    {
        std::unordered_map<Record*, std::unique_ptr<Record>*> slots;
        for (auto& record : list)
            slots.emplace(record.get(), &record);
        std::vector<std::unique_ptr<Record>> ordered;
        ordered.reserve(list.size());
        for (long row = 1; row < m_Grid.RowGetCount(); ++row) {
            const auto found = slots.find(RowRecord<Record>(row));
            if (found != slots.end() && *found->second)
                ordered.push_back(std::move(*found->second));
        }
        for (auto& record : list)
            if (record)
                ordered.push_back(std::move(record));
        list = std::move(ordered);
    }

    // A new row after the selected one (after the last when none is) for a
    // new record of the list, which then takes the grid's order.
    template <class Record>
    void InsertRecordRow(std::vector<std::unique_ptr<Record>>& list, std::unique_ptr<Record> record)
    {
        const long row = m_editor->InsertRow();
        m_Grid.CellSetItemPtr(row, kTickColumn, record.get());
        list.push_back(std::move(record));
        TakeGridOrderOf(list);
        NumberRows();
    }

    // Frees the record of the list.
    template <class Record>
    static void EraseRecord(std::vector<std::unique_ptr<Record>>& list, const Record* record)
    {
        std::erase_if(list, [record](const std::unique_ptr<Record>& r) { return r.get() == record; });
    }

    // Cells pasted as text wait with their tree refresh until the paste ends.
    bool m_bPasting = false;
    // Tree rebuilds select nodes of their own: no selection handling then.
    bool m_bFillingTree = false;

private:
    void LayOut();

    CXPToolBar* m_toolBar = nullptr;
};
