// The common-groups dialog (443 "常用组选择对话框"): the groups of the open
// project's type, main items above (grid 1271 under toolbar 457), the
// related items of the clicked main item below (grid 1273 under toolbar
// 463). The user edits both grids, saves them back, and applies a group to
// the data-add page with a double click on its row number. The page makes
// it once (37349) and lends it its cell pop-up (owner kinds 1 and 2).
//
// The related-item grid shows a main item's list reversed (the last item on
// top); an add or a move there makes the list the grid read bottom-up, so
// what is saved and read back shows as the user left it.
#pragma once

#include "ui/TickList.h"
#include "libraries/records/CommonGroups.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class CDataAddPage;
class CXPToolBar;
struct MINGCHENG;
struct GUIGE;

class CDialogChangyong : public wxDialog {
public:
    enum { IDD = 443 };
    enum ControlId { IDC_GRID_MAIN = 1271, IDC_GRID_RELATED = 1273, IDC_BAR_MAIN = 457, IDC_BAR_RELATED = 463 };
    // The main grid's bar is the tick-list toolbar (frame::kTick…), the
    // related grid's its twin cmd::ID_GROUP_RELATED_….

    explicit CDialogChangyong(CDataAddPage* page);
    ~CDialogChangyong() override;

    // 刷新 (37400): the groups of the project type afresh, unsaved edits
    // dropped; a database that cannot be read leaves both grids empty after
    // one message (none for a missing file: the page reports the copy).
    void LoadCommonGroups();
    // 保存 (37404): what the user changed of the main grid's rows (in grid
    // order, each with its related items) since they were read, made
    // through the page on the groups as stored then. False after one
    // message when it failed; the stored groups and the edits then stay as
    // they were.
    bool SaveCommonGroups();
    // Some window saved the groups of the dialog's project type: the grids
    // show what is stored now, with the user's unsaved changes made on it
    // again.
    void GroupsChanged();
    // The related items of a main-item row into the related grid, reversed.
    void ShowRelatedItems(long row);
    // A double click on a row number: the group into the data-add page, its
    // related items ticked at the top of the page's grid (rows equal in name
    // and location dropped first); then the dialog hides.
    void ApplyGroupToPage(long row);
    // 添加 of either grid.
    void AddMainItem();
    void AddRelatedItem();
    // 删除 of either grid: the ticked rows.
    void DeleteTickedMainItems();
    void DeleteTickedRelatedItems();

    // Picks of the page's pop-up: owner kind 1 writes the main grid's
    // selected row, kind 2 the related grid's.
    void ApplyPickedMainItem(MINGCHENG* item, GUIGE* size);
    void ApplyPickedRelatedItem(MINGCHENG* item, GUIGE* size);
    void ApplyPickedListValue(const std::string& text);
    void ApplyPickedLocation(const std::string& text);
    // A rule, unit or decimals pick into the selected cell of the grid of
    // that owner kind and into its row's record.
    void ApplyPickedCellText(int ownerKind, const std::string& text);

    // The main item whose related items the related grid shows, or null.
    ZUHE_DATA* ShownMainItem() const;
    // The record behind a row of either grid, or null.
    ZUHE_DATA* MainRecord(long row) const;
    ZUHE_DATA_CHILD* RelatedRecord(long row) const;

    CDataAddPage* m_pOwnerPage = nullptr;
    CVuRaVO m_gridMain;
    CVuRaVO m_gridRelated;
    // Each grid keeps its own cut range.
    std::unique_ptr<frame::TickListEditor> m_editorMain;
    std::unique_ptr<frame::TickListEditor> m_editorRelated;
    std::vector<std::unique_ptr<ZUHE_DATA>> m_listZuhe;
    // The groups as last read (or saved): a save hands over what differs.
    std::vector<CommonGroup> m_read;

private:
    void PrepareMainRow(long row);
    void PrepareRelatedRow(long row);
    void FillMainRow(long row, const ZUHE_DATA& group);
    void FillRelatedRow(long row, const ZUHE_DATA_CHILD& item);
    // Every row's cells into its record.
    void StoreMainRows();
    void StoreRelatedRows();
    // The shown main item's list becomes the related grid's records read
    // from the last row up.
    void RebuildRelatedList();
    long SelectedRow(const CVuRaVO& grid) const;
    std::string ProjectType() const;
    // The groups into the records and the main grid; the related grid empty.
    void ShowGroups(const std::vector<CommonGroup>& groups);
    // The grids' rows (cells into their records first) as values.
    std::vector<CommonGroup> ShownGroups();
    // After an item pick: the pop-up hides unless a size is left to choose.
    void HidePickerUnlessSizeLeft(const MINGCHENG& item, const GUIGE* size);
    // The pick list of a column (GridCellBtnLClickDown).
    void OpenPickList(bool main, long row, long column);

    void OnMainKeyPress(CVuRaVOEvent& event);
    void OnRelatedKeyPress(CVuRaVOEvent& event);

    CXPToolBar* m_barMain = nullptr;
    CXPToolBar* m_barRelated = nullptr;
};
