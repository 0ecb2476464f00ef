/*
 * Fills the pop-up trees, lists and panels of the properties page and carries what the user picks
 * back into the page's properties, the related-item grid or an open dialog. Picker() builds the
 * shared pop-up on first use and hooks its callbacks to TreePick, PickListLine and SettingsText,
 * which route a pick by the pop-up's owner kind and the control's id. Tree nodes hold raw pointers
 * to records in the template library or in the page's own lists, so a tree has to be emptied
 * before its records go. WriteRelatedRow keeps the settings table, the grid, the related-item
 * dialog and the row's record in step. m_followedRule remembers the rule last handed to the view,
 * so that a change can be passed on with the rule it replaces.
 */
#include "drawing/panes/PropertiesWnd.h"

#include <optional>

#include "settings/store/ProgramState.h"
#include "settings/store/RelatedItemStore.h"
#include "libraries/records/Xgx.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "libraries/records/CommonGroups.h"
#include "libraries/DialogChangyong.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/NormLibrary.h"
#include "libraries/XiangguanxiangDlg.h"
#include "Ordaline/CadEntities.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/ProGridButton.h"
#include "ui/GridLineColours.h"

#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

// "name【value、remark】", "name【value】", or empty without a value.
wxString VariableText(const MINGCHENG& value)
{
    if (value.strVal.empty())
        return wxString();
    // Without a remark the separator goes as well: name "A" with value "2" gives "A【2】", and with
    // remark "x" it gives "A【2、x】".
    if (value.strBeizhu.empty())
        return wxString::Format(platform::ToWx("%s【%s】"), platform::ToWx(value.strName), platform::ToWx(value.strVal));
    return wxString::Format(platform::ToWx("%s【%s、%s】"), platform::ToWx(value.strName),
                            platform::ToWx(value.strVal), platform::ToWx(value.strBeizhu));
}

// Builds a tree of two levels under the root, categories and then their values. A value node
// carries a PickerNode of kind 3 that points at the MINGCHENG itself, which stays owned by the
// category list; the tree must therefore be cleared before that list changes. Category nodes carry
// no PickerNode, so they hold no record to pick.
void FillValueTree(wxTreeCtrl& tree, const wxString& root,
                   const std::vector<std::unique_ptr<LEIBIE>>& categories, bool skipEmptyValues)
{
    tree.DeleteAllItems();
    const wxTreeItemId top = tree.AddRoot(root);
    for (const auto& category : categories) {
        const wxTreeItemId node = tree.AppendItem(top, platform::ToWx(category->strName));
        for (const auto& value : category->listMingcheng)
            if (!skipEmptyValues || !value->strVal.empty())
                tree.AppendItem(node, VariableText(*value), -1, -1, new PickerNode(3, value.get()));
    }
    tree.Expand(top);
}

// The project's added items, one per name in first-seen order, each with
// its distinct sizes in first-seen order (a size keeps the increment code
// of its first row).
struct AddedRow {
    // The field order matters: FillMainItemTree and FillRelatedItemTree fill this struct by
    // position from database rows, so a field moved here silently shifts the texts there.
    std::string name, size, code, increment, unit, rule;
};

// Rows (A, 10), (B, 5), (A, 20), (A, 10) give two entries, A with sizes 10 and 20 and B with size
// 5. Unit, code and rule are those of the first row of a name; later rows add only sizes. The
// entries get no category, which the ApplyPicked methods take as a sign to leave the location
// alone.
std::vector<std::unique_ptr<MINGCHENG>> AddedEntries(const std::vector<AddedRow>& rows)
{
    std::vector<std::unique_ptr<MINGCHENG>> entries;
    for (const AddedRow& row : rows) {
        MINGCHENG* entry = nullptr;
        for (auto& e : entries)
            if (e->strName == row.name)
                entry = e.get();
        // The record is held by unique_ptr, so its address stays the same when the vector grows.
        // The back pointers set below and the tree nodes made later depend on that.
        if (!entry) {
            entries.push_back(std::make_unique<MINGCHENG>());
            entry = entries.back().get();
            entry->strName = row.name;
            entry->strDanwei = row.unit;
            entry->strNum = row.code;
            entry->strXiangGuize = row.rule;
        }
        // Sizes are compared within this entry only; the same size text under another name is a
        // separate record.
        bool known = false;
        for (const auto& size : entry->listGuige)
            known = known || size->strGuige == row.size;
        if (known)
            continue;
        auto size = std::make_unique<GUIGE>();
        size->strGuige = row.size;
        size->strZengjia = row.increment;
        // PickTreeItem gets from a picked size to its item through this pointer and ignores the
        // pick when it is null.
        size->pMingcheng = entry;
        entry->listGuige.push_back(std::move(size));
    }
    return entries;
}

// Main items and related items have separate favourite marks, and only the exact text "1" counts
// as set.
bool IsFavourite(const MINGCHENG& item, bool main)
{
    return (main ? item.strChangyongZhu : item.strChangyongXiang) == "1";
}

// The item becomes a node of kind 3 and each of its sizes a child of kind 4. Blank sizes get no
// node, so an item whose single size is blank looks like one without sizes; ApplyPickedMainItem
// treats both cases alike when it decides whether to close the pop-up.
void AppendItemWithSizes(wxTreeCtrl& tree, const wxTreeItemId& parent, MINGCHENG& item)
{
    const wxTreeItemId node = tree.AppendItem(parent, platform::ToWx(item.strName), -1, -1, new PickerNode(3, &item));
    for (const auto& size : item.listGuige)
        if (!size->strGuige.empty())
            tree.AppendItem(node, platform::ToWx(size->strGuige), -1, -1, new PickerNode(4, size.get()));
}

// The common-groups dialog the page holds open, for owner kinds 1 and 2.
CDialogChangyong* CommonGroupsDialog(CPropertiesWnd& page)
{
    // The cast gives null both when no dialog is open and when the window is of another class, so
    // callers test the result before use.
    return dynamic_cast<CDialogChangyong*>(page.m_pDlgChangyong);
}

// A list pick of owner kind 1 (main items) or 2 (related items): false when
// the list serves no such pick.
bool CommonGroupsPick(CDialogChangyong& groups, int ownerKind, int listId, const std::string& text)
{
    // Any owner kind other than 1 is treated as related items here; PickListLine lets only 1 and 2
    // through.
    const bool main = ownerKind == 1;
    switch (listId) {
    case CProGridButton::IDC_LIST_MAIN_LOCATION:
        if (!main)
            return false;
        groups.ApplyPickedListValue(text);
        return true;
    case CProGridButton::IDC_LIST_RELATED_LOCATION:
        if (main)
            return false;
        groups.ApplyPickedLocation(text);
        return true;
    case CProGridButton::IDC_LIST_MAIN_RULE:
    case CProGridButton::IDC_LIST_DECIMALS:
        if (!main)
            return false;
        groups.ApplyPickedCellText(ownerKind, text);
        return true;
    case CProGridButton::IDC_LIST_RELATED_RULE:
        if (main)
            return false;
        groups.ApplyPickedCellText(ownerKind, text);
        return true;
    // The unit list serves both kinds. The owner kind goes along with the text, so the dialog can
    // tell which of its tables is meant.
    case CProGridButton::IDC_LIST_UNIT:
        groups.ApplyPickedCellText(ownerKind, text);
        return true;
    default:
        return false;
    }
}

// An item or size picked in tree 1305 or 1302: into the page, the single
// related-item dialog or the common-groups dialog, by who opened the tree.
void PickTreeItem(CPropertiesWnd& page, int ownerKind, int treeId, const PickerNode& node)
{
    // Kind 3 is an item and kind 4 a size. Root nodes (kind 0) and category nodes (kind 1) are
    // there for grouping, and a click on them picks nothing.
    if (node.iKind != 3 && node.iKind != 4)
        return;
    MINGCHENG* item = nullptr;
    GUIGE* size = nullptr;
    if (node.iKind == 3) {
        item = static_cast<MINGCHENG*>(node.pRecord);
    } else {
        size = static_cast<GUIGE*>(node.pRecord);
        item = size->pMingcheng;
    }
    if (!item)
        return;
    // The size goes on as a pointer to its text, null when the item itself was clicked. The
    // formula is rebuilt after the pick, because ShowRebuiltPageFormula reads the rule back from
    // the page's property.
    if (treeId == CProGridButton::IDC_TREE_MAIN && ownerKind == 0) {
        page.ApplyPickedMainItem(item, size ? &size->strGuige : nullptr);
        page.ShowRebuiltPageFormula();
    } else if (treeId == CProGridButton::IDC_TREE_RELATED && ownerKind == 0) {
        page.ApplyPickedRelatedItem(item, size ? &size->strGuige : nullptr);
    } else if (treeId == CProGridButton::IDC_TREE_RELATED && ownerKind == 13 && page.m_pRelatedItemDlg) {
        page.m_pRelatedItemDlg->ApplyPickedItem(item, size);
    } else if (CDialogChangyong* groups = CommonGroupsDialog(page)) {
        // The dialog hides the pop-up itself once nothing is left to pick.
        if (treeId == CProGridButton::IDC_TREE_MAIN && ownerKind == 1)
            groups->ApplyPickedMainItem(item, size);
        else if (treeId == CProGridButton::IDC_TREE_RELATED && ownerKind == 2)
            groups->ApplyPickedRelatedItem(item, size);
    }
}

// A value picked in tree 1307 or 1308, appended as "{category&value}" to the
// increment or deduction of the selected related row, the page's property or
// the single related-item dialog's row.
void PickVariable(CPropertiesWnd& page, CProGridButton& picker, int treeId, const PickerNode& node)
{
    // Owner kind 0 is the selected cell of the related grid, 12 the page's own property and 13 the
    // single related-item dialog.
    const int ownerKind = picker.m_iOwnerKind;
    if (ownerKind != 0 && ownerKind != 12 && ownerKind != 13)
        return;
    // The cast needs no check of the node's kind as long as FillValueTree is what fills these two
    // trees: it attaches a PickerNode to value nodes alone.
    const auto* value = static_cast<const MINGCHENG*>(node.pRecord);
    // The text names the category, so a value without one cannot be written.
    if (!value->pLeibie)
        return;
    const bool increment = treeId == CProGridButton::IDC_TREE_INCREMENT;
    const wxString caption = platform::ToWx(increment ? "增量" : "扣减");
    // Picks add up. An empty text becomes "{A&B}", and a second pick makes it "{A&B}+{C&D}". The
    // text already there is kept as it is, including anything typed by hand.
    auto appended = [&](const wxString& current) {
        return current + (current.empty() ? "{" : "+{") + platform::ToWx(value->pLeibie->strName) + "&" +
               platform::ToWx(value->strName) + "}";
    };
    CVuRaVO& grid = page.RelatedGrid();
    if (ownerKind == 0) {
        // Row 0 holds the headers and -1 stays when nothing is selected, so the test below refuses
        // both.
        long row = -1, col = -1, endRow = -1, endCol = -1;
        grid.GridGetSelectRange(&row, &col, &endRow, &endCol);
        if (row < 1 || col < 0)
            return;
        grid.CellSetValue(row, col, appended(grid.CellGetValue(row, col)));
    } else if (ownerKind == 12) {
        wxPGProperty* property = page.PropertyByCaption(caption);
        if (!property)
            return;
        page.SetPropertyText(property, appended(property->GetValueAsString()));
    } else if (CXiangguanxiangDlg* dialog = page.m_pRelatedItemDlg) {
        CMFCPropertyGridTongyong* cell = dialog->Cell(caption);
        if (!cell)
            return;
        const wxString text = appended(cell->GetValueAsString());
        dialog->SetCellText(caption, text);
        // Writes the same text to the grid row the dialog stands for. Nothing goes to the settings
        // table, since 增量 and 扣减 are not among the stored columns of WriteRelatedRow.
        page.WriteRelatedRow(dialog->m_iRow, {{caption, platform::ToUtf8(text)}}, false);
    }
    // Reached only after the text has been placed; the early returns above leave the pop-up open.
    picker.HideAllControls();
}

void TreePick(CPropertiesWnd& page, CProGridButton& picker, int treeId, const PickerNode& node, bool doubleClick)
{
    // PickVariable appends instead of replacing, so acting on both the click and the double click
    // would put the same piece in twice.
    if (doubleClick)
        return;
    if (treeId == CProGridButton::IDC_TREE_INCREMENT || treeId == CProGridButton::IDC_TREE_DEDUCTION)
        PickVariable(page, picker, treeId, node);
    else if (treeId == CProGridButton::IDC_TREE_MAIN || treeId == CProGridButton::IDC_TREE_RELATED)
        PickTreeItem(page, picker.m_iOwnerKind, treeId, node);
}

// A line of a list, or the calendar's date, into the page, the single
// related-item dialog or the common-groups dialog: true when taken.
bool PickListLine(CPropertiesWnd& page, int ownerKind, int controlId, const wxString& text)
{
    // The date is taken before the owner kind is looked at, so the calendar writes to the page's
    // date whoever opened it.
    if (controlId == CProGridButton::IDC_CALENDAR) {
        page.SetPropertyText(page.m_propDate, text);
        return true;
    }
    const std::string text8 = platform::ToUtf8(text);
    // Owner kinds 1 and 2 end here. With no common-groups dialog open the pick is refused and does
    // not fall through to the page.
    if (ownerKind == 1 || ownerKind == 2) {
        CDialogChangyong* groups = CommonGroupsDialog(page);
        return groups && CommonGroupsPick(*groups, ownerKind, controlId, text8);
    }
    CXiangguanxiangDlg* dialog = page.m_pRelatedItemDlg;
    // The related-item row a rule or unit pick goes to: the selected one for
    // the page, the dialog's for the dialog.
    auto relatedRow = [&]() -> long {
        // Gives -1 when there is no dialog or no selection, which the caller's test for row < 1
        // turns into a refused pick.
        if (ownerKind == 13)
            return dialog ? dialog->m_iRow : -1;
        long row = -1, col = -1, endRow = -1, endCol = -1;
        page.RelatedGrid().GridGetSelectRange(&row, &col, &endRow, &endCol);
        return row;
    };
    switch (controlId) {
    case CProGridButton::IDC_LIST_RELATED_LOCATION:
        if (ownerKind == 0)
            page.ApplyPickedRelatedSpecification(text8);
        else if (ownerKind == 13 && dialog)
            dialog->ApplyPickedLocation(text);
        else
            return false;
        return true;
    case CProGridButton::IDC_LIST_RELATED_RULE:
    case CProGridButton::IDC_LIST_UNIT:
        if (ownerKind == 0 || ownerKind == 13) {
            const long row = relatedRow();
            if (row < 1)
                return false;
            // Rule and unit are stored columns, hence the true: the pick is saved in the settings
            // table as well as shown.
            page.WriteRelatedRow(
                row, {{platform::ToWx(controlId == CProGridButton::IDC_LIST_UNIT ? "单位" : "计算规则"), text8}}, true);
        } else if (ownerKind == 4 && controlId == CProGridButton::IDC_LIST_UNIT) {
            // Owner kind 4 takes part in the unit list alone, where it stands for the page's own
            // unit property.
            page.SetPropertyText(page.m_propUnit, text);
        } else {
            return false;
        }
        return true;
    case CProGridButton::IDC_LIST_MAIN_RULE:
    case CProGridButton::IDC_LIST_DECIMALS:
        if (ownerKind != 0)
            return false;
        // The cast to the base class gives both arms of the conditional a common type.
        page.SetPropertyText(controlId == CProGridButton::IDC_LIST_MAIN_RULE
                                 ? static_cast<wxPGProperty*>(page.m_propRule)
                                 : page.m_propDecimals,
                             text);
        // Has to follow the write, because the rebuild reads the rule from the property just set.
        page.ShowRebuiltPageFormula();
        return true;
    case CProGridButton::IDC_LIST_MAIN_LOCATION:
        if (ownerKind != 0)
            return false;
        page.ApplyPickedSpecification(text8);
        return true;
    case CProGridButton::IDC_LIST_FEATURE:
    case CProGridButton::IDC_LIST_FLOOR:
    case CProGridButton::IDC_LIST_ROOM:
    case CProGridButton::IDC_LIST_SYSTEM:
    case CProGridButton::IDC_LIST_BRANCH:
    case CProGridButton::IDC_LIST_USE: {
        if (ownerKind != 0)
            return false;
        // The keys are the same six ids as the case labels above, so at() finds an entry for each
        // of them. A list added to the labels needs its line here too, or at() throws.
        const std::map<int, wxPGProperty*> target{{CProGridButton::IDC_LIST_FEATURE, page.m_propFeature},
                                                  {CProGridButton::IDC_LIST_FLOOR, page.m_propFloor},
                                                  {CProGridButton::IDC_LIST_ROOM, page.m_propRoom},
                                                  {CProGridButton::IDC_LIST_SYSTEM, page.m_propSystem},
                                                  {CProGridButton::IDC_LIST_BRANCH, page.m_propBranch},
                                                  {CProGridButton::IDC_LIST_USE, page.m_propUse}};
        page.SetPropertyText(target.at(controlId), text);
        return true;
    }
    case CProGridButton::IDC_LIST_MULTIPLE:
        if (ownerKind == 0) {
            page.SetPropertyText(page.m_propMultiple, text);
        } else if (ownerKind == 13 && dialog) {
            // The dialog's cell is set directly as well as through WriteRelatedRow, which returns
            // without touching the dialog when its row is not in the grid.
            dialog->SetCellText(platform::ToWx("倍数"), text);
            page.WriteRelatedRow(dialog->m_iRow, {{platform::ToWx("倍数"), text8}}, false);
        } else {
            return false;
        }
        return true;
    default:
        return false;
    }
}

// The feature panel's text into the page's property, the selected related
// cell, or the single related-item dialog and its row.
void SettingsText(CPropertiesWnd& page, CProGridButton& picker, const wxString& text)
{
    // As in PickVariable, 0 means the related grid, 12 the page's property and 13 the related-item
    // dialog.
    const int ownerKind = picker.m_iOwnerKind;
    if (ownerKind != 0 && ownerKind != 12 && ownerKind != 13)
        return;
    // The dialog names this cell 项目特征 while the grid's column is headed 特征. Each target needs its
    // own caption; WriteRelatedRow translates from the grid's to the dialog's.
    const wxString feature = platform::ToWx("项目特征");
    CXiangguanxiangDlg* dialog = page.m_pRelatedItemDlg;
    if (ownerKind == 12) {
        page.SetPropertyText(page.m_propFeature, text);
    } else if (ownerKind == 0) {
        if (dialog)
            dialog->SetCellText(feature, text);
        // The cell is the one OnRelatedCellButton noted when it opened the panel, not the current
        // selection, so a selection that moves meanwhile does not redirect the text. Row 0 is the
        // header and is refused.
        if (picker.m_iEditRow > 0 && picker.m_iEditCol >= 0)
            page.RelatedGrid().CellSetValue(picker.m_iEditRow, picker.m_iEditCol, text);
    } else if (dialog) {
        dialog->SetCellText(feature, text);
        page.WriteRelatedRow(dialog->m_iRow, {{platform::ToWx("特征"), platform::ToUtf8(text)}}, false);
    }
    picker.HideAllControls();
}

}  // namespace

// Creates the pop-up on the first call and returns the same one afterwards. Code that merely wants
// to hide or clear it tests m_pPicker instead, so as not to create it for nothing.
CProGridButton* CPropertiesWnd::Picker()
{
    if (m_pPicker)
        return m_pPicker;
    m_pPicker = new CProGridButton(this);
    CProGridButton& picker = *m_pPicker;
    // The callbacks are kept in the picker they refer to, so the captured reference lives as long
    // as they do. The owner kind is read when a pick arrives, not captured here, because one
    // picker serves several owners in turn.
    picker.m_onTreePick = [this, &picker](int treeId, const PickerNode& node, bool doubleClick) {
        TreePick(*this, picker, treeId, node, doubleClick);
    };
    picker.m_onPick = [this, &picker](int controlId, const wxString& text) {
        return PickListLine(*this, picker.m_iOwnerKind, controlId, text);
    };
    picker.m_onSettingsText = [this, &picker](const wxString& text) { SettingsText(*this, picker, text); };
    return m_pPicker;
}

// Each call makes a new dialog and overwrites the pointer, so it is to be called once per page.
// The users of m_pRelatedItemDlg in this code test it for null and so also work before the call.
void CPropertiesWnd::CreatePagePopups()
{
    m_pRelatedItemDlg = new CXiangguanxiangDlg(this);
}

// True only with a view, a project and an open database; a project without its database counts as
// none.
bool CPropertiesWnd::HasProject() const
{
    CVeltranoView* view = View();
    return view && view->m_pProject && view->m_pProject->database;
}

std::string CPropertiesWnd::ProjectType() const
{
    CVeltranoView* view = View();
    return view && view->m_pProject ? view->m_pProject->strProjectType : std::string();
}

// Searches the two code texts of the table's rows and of their direct children, not deeper levels.
// It is a substring search: "12" is found in "A-123", and an empty text matches the first row
// there is.
bool CPropertiesWnd::RowsMention(const std::string& text) const
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pProject->pTable)
        return false;
    const auto mentions = [&text](const RowData& row) {
        return row.strDinge.find(text) != std::string::npos || row.strQingdan.find(text) != std::string::npos;
    };
    for (const auto& row : view->m_pProject->pTable->listRow) {
        if (mentions(*row))
            return true;
        for (const auto& child : row->listChild)
            if (mentions(*child))
                return true;
    }
    return false;
}

bool CPropertiesWnd::ShowsDrawing() const
{
    CVeltranoView* view = View();
    return view && view->m_pDrawing;
}

// The library belongs to the frame; callers get a borrowed pointer, or null when the pane has no
// frame or the frame has no library loaded.
LibraryMap* CPropertiesWnd::TemplateLibrary() const
{
    auto* frame = FrameOfPane(this);
    return frame ? frame->m_pTemplateLibrary.get() : nullptr;
}

// The library is looked up through a map kept in the child frame, so it is shared by whatever uses
// that frame. Null means that there is no view, frame or project, and callers then do nothing.
LibraryMap* CPropertiesWnd::ProjectNormLibrary()
{
    CVeltranoView* view = View();
    CChildFrame* frame = view ? view->GetChildFrame() : nullptr;
    if (!frame || !view->m_pProject)
        return nullptr;
    return &CachedNormLibrary(frame->m_mapNormLibrary, view->m_pProject);
}

// Mode 1 writes into the selected related row, any other mode into the page's main item. False
// comes back only when mode 1 finds no row selected, after the user has been told.
bool CPropertiesWnd::ApplyLibraryPick(int choiceMode, const LibraryPick& pick)
{
    if (choiceMode == 1) {
        long row = -1, col = -1, endRow = -1, endCol = -1;
        RelatedGrid().GridGetSelectRange(&row, &col, &endRow, &endCol);
        if (row < 1) {
            platform::Inform(platform::ToWx("请选中相关项表格要添加的数据行！"), this);
            return false;
        }
        // The codes are set only once the texts are in the row, so a refused or failed write does
        // not leave new codes beside old texts.
        if (WriteRelatedRow(row,
                            {{platform::ToWx("项目名称"), pick.name},
                             {platform::ToWx("项目位置"), pick.size},
                             {platform::ToWx("单位"), pick.unit}},
                            true))
            SetRelatedCodes(row, pick.sizeCode, pick.itemCode);
        if (wxWindow* grid = RelatedGrid().GetWindow())
            grid->Refresh();
        return true;
    }
    SetPropertyText(m_propName, platform::ToWx(pick.name));
    SetPropertyText(m_propLocation, platform::ToWx(pick.size));
    SetPropertyText(m_propUnit, platform::ToWx(pick.unit));
    SetPickedCodes(pick.sizeCode, pick.itemCode);
    return true;
}

// Looks up the code again with the text it is given. A hit replaces name, location and unit
// together with both codes; with no norm library at hand nothing changes, not even the codes.
void CPropertiesWnd::OnMainCodeTyped(const wxString& text)
{
    LibraryMap* library = ProjectNormLibrary();
    if (!library)
        return;
    const auto pick = ::FindLibraryCode(*library, platform::ToUtf8(text));
    if (!pick) {
        // A code typed half-way finds nothing: what the user typed into the
        // cells stays, only the codes of an earlier hit go.
        m_strDingeCode.clear();
        m_strQingdanCode.clear();
        return;
    }
    SetPropertyText(m_propName, platform::ToWx(pick->name));
    SetPropertyText(m_propLocation, platform::ToWx(pick->size));
    SetPropertyText(m_propUnit, platform::ToWx(pick->unit));
    m_strDingeCode = pick->sizeCode;
    m_strQingdanCode = pick->itemCode;
}

void CPropertiesWnd::OnRelatedCodeTyped(const wxString& text)
{
    long row = -1, col = -1, endRow = -1, endCol = -1;
    RelatedGrid().GridGetSelectRange(&row, &col, &endRow, &endCol);
    // The selection is checked before the library, so the user is told about a missing row even
    // when the code itself would not be found.
    if (row < 1) {
        platform::Inform(platform::ToWx("请在相关项表格中，选中要添加定额数据的数据行！"), this);
        return;
    }
    LibraryMap* library = ProjectNormLibrary();
    if (!library)
        return;
    // A hit goes the way of a library pick in mode 1, which reads the selection again and stores
    // the row's texts.
    if (const auto pick = ::FindLibraryCode(*library, platform::ToUtf8(text)))
        ApplyLibraryPick(1, *pick);
    else  // As in the main item's box: a code typed past a hit drops the codes.
        SetRelatedCodes(row, {}, {});
}

// Puts a saved group on the page in two parts. The main item's fields overwrite the page's
// properties, blank ones included. The group's children then go to the top of the related grid,
// ticked, while rows that were there before stay below them, unticked, unless a child replaces
// them.
void CPropertiesWnd::ApplyCommonGroup(const ZUHE_DATA& group)
{
    SetPropertyText(m_propName, platform::ToWx(group.strMingcheng));
    SetPropertyText(m_propLocation, platform::ToWx(group.strGuige));
    SetPropertyText(m_propRule, platform::ToWx(group.strGuize));
    SetPropertyText(m_propUnit, platform::ToWx(group.strDanwei));
    SetPropertyText(m_propDecimals, platform::ToWx(group.strXiaoshu));
    SetPropertyText(m_propIncrement, platform::ToWx(group.strDinge));
    SetPropertyText(m_propDeduction, platform::ToWx(group.strQingdan));
    SetPropertyText(m_propFeature, platform::ToWx(group.strTezheng));
    SetPickedCodes(group.strDingeCode, group.strQingdanCode);
    // Rows are deleted and inserted below, after which the row number the dialog holds may stand
    // for a different row.
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();

    CVuRaVO& grid = RelatedGrid();
    const int nameColumn = FindColumnByHeader(platform::ToWx("项目名称"));
    const int locationColumn = FindColumnByHeader(platform::ToWx("项目位置"));
    // A column that the grid does not show reads as an empty text, so the comparison below can go
    // on without it.
    auto text = [&grid](long r, int column) {
        return column < 0 ? std::string() : platform::ToUtf8(grid.CellGetValue(r, column));
    };
    // Drawing stays off through all the row changes; the matching call with 1 near the end must be
    // reached for the grid to show again.
    grid.GridSetAllowDraw(0);
    // A row equal in name and location to one of the group's items goes:
    // the group brings it again, ticked.
    for (long r = grid.RowGetCount() - 1; r >= 1; --r) {
        // The rows are walked from the bottom up because a deletion moves the rows below it. When
        // row 3 goes, the old row 4 becomes row 3, but that one has been checked already.
        const std::string name = text(r, nameColumn);
        const std::string location = text(r, locationColumn);
        // When a column is missing, the child's side is blanked like the grid's side, so the match
        // rests on the other column alone.
        const bool equal = std::any_of(group.listChildren.begin(), group.listChildren.end(), [&](const auto& item) {
            return (nameColumn < 0 ? std::string() : item->strMingcheng) == name &&
                   (locationColumn < 0 ? std::string() : item->strGuige) == location;
        });
        if (equal)
            grid.RowDelete(r, 1);
    }
    // Column 1 holds the tick box. Clearing the remaining rows leaves the group's own rows as the
    // ticked ones.
    for (long r = 1; r < grid.RowGetCount(); ++r)
        grid.CellSetChecked(r, 1, 0);
    StripeRelatedRows();

    const SetTiqu& take = Program().AppSettings.m_setTiqu;
    // Children are inserted after row 0, the header, and then after one another: the first becomes
    // row 1 and the second row 2, so the group's order is kept.
    long after = 0;
    for (const auto& item : group.listChildren) {
        grid.RowInsert(after, 1, 1);
        const long added = ++after;
        grid.CellSetControl(added, 1, platform::kVuRaVOTickBox);
        grid.CellSetReadOnly(added, 1, 0);
        grid.CellSetValue(added, 1, wxString());
        // These four columns get their drop-down button even when the settings keep the group's
        // text out, so the user can still fill the cell by hand.
        for (const char* header : {"项目名称", "项目位置", "计算规则", "单位"}) {
            const int column = FindColumnByHeader(platform::ToWx(header));
            if (column >= 0)
                grid.CellSetControl(added, column, platform::kVuRaVODropDownButton);
        }
        // One line per column: its header, the setting that lets it through, the child's text, and
        // whether the button still has to be put in. The text is held by pointer, which is enough
        // as the table lives for one pass of the loop.
        const struct {
            const char* header;
            int ZhuTake;
            const std::string* value;
            bool button;
        } cells[] = {
            {"项目名称", take.iMingcheng, &item->strMingcheng, false},
            {"项目位置", take.iGuige, &item->strGuige, false},
            {"计算规则", take.iGuize, &item->strGuize, false},
            {"特征", take.iTezheng, &item->strTezheng, true},
            {"增量", take.iDinge, &item->strDinge, true},
            {"扣减", take.iQingdan, &item->strQingdan, true},
            {"单位", take.iDanwei, &item->strDanwei, false},
        };
        for (const auto& cell : cells) {
            const int column = FindColumnByHeader(platform::ToWx(cell.header));
            // Only the setting 1 copies a field. A field left out stays blank in the new row, and
            // for 特征, 增量 and 扣减 the button is left out too.
            if (column < 0 || cell.ZhuTake != 1)
                continue;
            if (cell.button)
                grid.CellSetControl(added, column, platform::kVuRaVODropDownButton);
            grid.CellSetValue(added, column, platform::ToWx(*cell.value));
        }
        grid.CellSetChecked(added, 1, 1);
        // The codes are kept beside the row, not in one of the columns above, and are set whatever
        // the settings say about the texts.
        SetRelatedCodes(added, item->strDingeCode, item->strQingdanCode);
        grid.RowSetBackColor(added, frame::kTickedLineColour);
    }
    grid.GridSetAllowDraw(1);
    grid.GridRefresh();
    // Reads the finished grid, so it has to come after the last row is inserted, filled and
    // ticked.
    RebuildXgxListFromGrid();
    // The group's rule is the page's rule as a typed one is.
    ShowRebuiltPageFormula();
}

// Finds the entry "装修" of the template library, whatever type the open project has. Null when
// there is no frame, no library or no such entry; the tree fillers then show a bare root.
FENLEI* CPropertiesWnd::TemplateProjectType() const
{
    auto* frame = FrameOfPane(this);
    if (!frame || !frame->m_pTemplateLibrary)
        return nullptr;
    auto it = frame->m_pTemplateLibrary->find("装修");
    return it == frame->m_pTemplateLibrary->end() ? nullptr : it->second.get();
}

// Opens the pop-up that fits the column of the clicked cell. The column is recognised by its
// header text, not its number, so columns may be moved, but a changed header has to be changed
// here too. A column with another header opens nothing.
void CPropertiesWnd::OnRelatedCellButton(long row, long column)
{
    CProGridButton& picker = *Picker();
    wxWindow* window = m_gridRelated.GetWindow();
    if (!window || row < 1 || row >= m_gridRelated.RowGetCount())
        return;
    const wxString header = m_gridRelated.CellGetValue(0, column);
    // The cell's rectangle comes in the grid window's coordinates and is turned into screen
    // coordinates, which is what the pop-up's position is reckoned in below.
    long l = 0, t = 0, r = 0, b = 0;
    m_gridRelated.CellGetRect(row, column, &l, &t, &r, &b);
    const wxPoint topLeft = window->ClientToScreen(wxPoint(l, t));
    const wxPoint bottomRight = window->ClientToScreen(wxPoint(r, b));
    l = topLeft.x, t = topLeft.y, r = bottomRight.x, b = bottomRight.y;
    // GetBottom is the last pixel inside the window, hence the + 1. With the grid's bottom at 899
    // and the cell's lower edge at 480 the space is 420: a tree 400 high fits and starts at 482.
    // With the edge at 500 the space is exactly 400, which is not more than 400, so the tree goes
    // above the cell.
    const long space = window->GetScreenRect().GetBottom() + 1 - b;
    // Below the cell when the grid has the room, else above it.
    auto top = [&](long height, bool below) { return below ? b + 2 : t - height; };
    // Both columns open the same tree, since a pick there can set name and location together. The
    // tree is lined up with the cell's right edge and reaches 200 pixels to the left of it.
    if (header == platform::ToWx("项目名称") || header == platform::ToWx("项目位置")) {
        PrepareRelatedItemTree();
        picker.PopUp(0, 0, picker.Tree(CProGridButton::IDC_TREE_RELATED),
                     wxRect(r - 200, top(400, space > 400), 202, 400));
    } else if (header == platform::ToWx("计算规则") || header == platform::ToWx("单位")) {
        const bool rule = header == platform::ToWx("计算规则");
        wxListBox* list = picker.List(rule ? CProGridButton::IDC_LIST_RELATED_RULE : CProGridButton::IDC_LIST_UNIT);
        // The rule list is refilled with its fixed choices on each opening; the unit list is shown
        // with the lines it already has.
        if (rule) {
            list->Clear();
            for (const char* text : {"面积", "长度", "长度*高度", "体积", "个数"})
                list->Append(platform::ToWx(text));
        }
        // The list is as wide as the cell plus 2 pixels: a cell from 100 to 180 gives 82. A
        // rectangle turned inside out counts as 2 wide, so the width cannot become negative.
        const long w = r - l < 0 ? 2 : r - l;
        const int h = picker.ListHeight(list, rule ? 130 : 135);
        picker.PopUp(0, rule ? 2 : 3, list, wxRect(rule ? r - w : l, top(h, h < space), w + 2, h));
    } else if (header == platform::ToWx("特征")) {
        CVuRaVO& content = picker.ContentGrid();
        CVuRaVO& feature = picker.FeatureGrid();
        // Row 0 is the header and stays. The count is tested first so that no deletion of zero
        // rows is asked for.
        for (CVuRaVO* grid : {&content, &feature})
            if (grid->RowGetCount() > 1)
                grid->RowDelete(1, grid->RowGetCount() - 1);
        const int codeColumn = FindColumnByHeader(platform::ToWx("扣减"));
        const std::string code =
            codeColumn < 0 ? std::string() : platform::ToUtf8(m_gridRelated.CellGetValue(row, codeColumn));
        std::string contentText, featureText;
        for (const auto& volume : Program().m_listFenlei)
            for (const auto& chapter : volume->listLeibie)
                for (const auto& item : chapter->listMingcheng)
                    if (item->strNum == code) {
                        contentText = item->strZhuGuize;
                        featureText = item->strXiangGuize;
                        break;
                    }
        // Works on its own copy of the text. Line breaks are removed first, without leaving a
        // blank, and then each blank starts a new piece: "a b\nc" gives "a" and "bc". A trailing
        // blank adds no empty last piece.
        auto fill = [](CVuRaVO& grid, std::string text) {
            std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
            std::vector<std::string> pieces;
            size_t start = 0;
            for (size_t blank; (blank = text.find(' ', start)) != std::string::npos; start = blank + 1)
                pieces.push_back(text.substr(start, blank - start));
            if (start < text.size())
                pieces.push_back(text.substr(start));
            for (const std::string& piece : pieces) {
                // The appended row's index doubles as the number shown in column 0. Each piece
                // starts out ticked.
                const long added = platform::AppendVuRaVORow(grid);
                grid.CellSetValue(added, 0, wxString::Format("%ld", added));
                grid.CellSetControl(added, 1, platform::kVuRaVOTickBoxTicked);
                grid.CellSetValue(added, 2, platform::ToWx(piece));
            }
        };
        fill(content, contentText);
        fill(feature, featureText);
        // Noted before the panel opens, because SettingsText writes its result to this cell.
        picker.m_iEditRow = row;
        picker.m_iEditCol = column;
        picker.PopUpSettingsPanel(0, wxRect(r - 600, top(260, space > 260), 602, 260));
    } else if (header == platform::ToWx("扣减")) {
        // Cheap on repeated openings: the tree is rebuilt only after MarkIncrementTreesStale has
        // flagged it.
        FillDeductionTree();
        picker.PopUp(0, 18, picker.Tree(CProGridButton::IDC_TREE_DEDUCTION),
                     wxRect(r - 350, top(400, space > 400), 352, 400));
    } else if (header == platform::ToWx("增量")) {
        FillIncrementTree();
        picker.PopUp(0, 17, picker.Tree(CProGridButton::IDC_TREE_INCREMENT),
                     wxRect(r - 500, top(400, space > 400), 502, 400));
    }
}

// Emptying the trees is the mark itself: the Prepare methods refill a tree they find empty. It
// also drops the nodes' pointers, so call it before the records behind them are freed. Without a
// picker there are no trees yet, and none are created for this.
void CPropertiesWnd::MarkItemTreesStale()
{
    if (!m_pPicker)
        return;
    m_pPicker->Tree(CProGridButton::IDC_TREE_MAIN)->DeleteAllItems();
    m_pPicker->Tree(CProGridButton::IDC_TREE_RELATED)->DeleteAllItems();
}

void CPropertiesWnd::MarkIncrementTreesStale()
{
    // The flags are set before the test for a picker, so a change made before the first opening is
    // noted as well.
    m_bIncrementTreeStale = 1;
    m_bDeductionTreeStale = 1;
    if (!m_pPicker)
        return;
    // The nodes point into m_listIncrementCategories and must not outlive its records, so waiting
    // for the next fill to clear them would be too late.
    m_pPicker->Tree(CProGridButton::IDC_TREE_INCREMENT)->DeleteAllItems();
    m_pPicker->Tree(CProGridButton::IDC_TREE_DEDUCTION)->DeleteAllItems();
}

// To be called before the main tree is shown. From the template the tree is filled once and kept
// until it is emptied; from the project's added items it is also refilled when m_bAddedItemsStale
// is set.
void CPropertiesWnd::PrepareMainItemTree()
{
    const bool added = Program().AppSettings.m_setXiala.iZhuMoban != 1;
    if (Picker()->Tree(CProGridButton::IDC_TREE_MAIN)->IsEmpty() || (added && m_bAddedItemsStale)) {
        FillMainItemTree();
        m_bAddedItemsStale = 0;
    }
}

// Unlike the main tree this one has no stale flag for added items: in that mode the project is
// read again at each opening, and only the template's tree is reused.
void CPropertiesWnd::PrepareRelatedItemTree()
{
    const bool added = Program().AppSettings.m_setXiala.iZhuMoban != 1;
    if (Picker()->Tree(CProGridButton::IDC_TREE_RELATED)->IsEmpty() || added)
        FillRelatedItemTree();
}

void CPropertiesWnd::FillIncrementTree()
{
    if (!m_bIncrementTreeStale)
        return;
    m_bIncrementTreeStale = 0;
    FillValueTree(*Picker()->Tree(CProGridButton::IDC_TREE_INCREMENT), platform::ToWx("增量数据"),
                  m_listIncrementCategories, false);
}

void CPropertiesWnd::FillDeductionTree()
{
    if (!m_bDeductionTreeStale)
        return;
    m_bDeductionTreeStale = 0;
    // Shares the category list with the increment tree, but true leaves out values without a text.
    FillValueTree(*Picker()->Tree(CProGridButton::IDC_TREE_DEDUCTION), platform::ToWx("扣减数据"),
                  m_listIncrementCategories, true);
}

void CPropertiesWnd::FillMainItemTree()
{
    wxTreeCtrl& tree = *Picker()->Tree(CProGridButton::IDC_TREE_MAIN);
    // The setting 1 means the template library, anything else the items already added to the
    // project.
    if (Program().AppSettings.m_setXiala.iZhuMoban == 1) {
        FENLEI* type = TemplateProjectType();
        tree.DeleteAllItems();
        const wxTreeItemId root = tree.AddRoot(platform::ToWx("主项模板数据"), -1, -1, new PickerNode(0, type));
        if (type)
            for (const auto& category : type->listLeibie) {
                // The category's node is made when its first favourite turns up, so a category
                // without favourites does not appear. A default wxTreeItemId is not OK, which
                // marks the node as not made yet.
                wxTreeItemId node;
                for (const auto& item : category->listMingcheng) {
                    if (!IsFavourite(*item, true))
                        continue;
                    if (!node.IsOk())
                        node = tree.AppendItem(root, platform::ToWx(category->strName), -1, -1,
                                               new PickerNode(1, category.get()));
                    AppendItemWithSizes(tree, node, *item);
                }
            }
        tree.Expand(root);
        return;
    }
    // Without an open project the rows stay empty and the tree shows just its root.
    std::vector<AddedRow> rows;
    if (CVeltranoView* view = View(); view && view->m_pProject && view->m_pProject->database) {
        try {
            for (const auto& r : ProjectReads().Access_ReadQingdanDingeAdded(view->m_pProject->Db()))
                rows.push_back({r[0], r[1], r[2], r[3], r[4], {}});
        } catch (const std::exception& e) {
            // The return comes before anything is cleared, so after a failed read the earlier tree
            // and the entries it points to are still there together.
            platform::ShowFailure(this, platform::ToWx("已添加的主项无法读取"), e);
            return;
        }
    }
    // The nodes point into the entries: the tree goes before they do.
    tree.DeleteAllItems();
    m_listAddedMain = AddedEntries(rows);
    const wxTreeItemId root = tree.AddRoot(platform::ToWx("主项已添加数据"));
    for (const auto& entry : m_listAddedMain)
        AppendItemWithSizes(tree, root, *entry);
    tree.Expand(root);
}

void CPropertiesWnd::FillRelatedItemTree()
{
    wxTreeCtrl& tree = *Picker()->Tree(CProGridButton::IDC_TREE_RELATED);
    if (Program().AppSettings.m_setXiala.iZhuMoban == 1) {
        FENLEI* type = TemplateProjectType();
        tree.DeleteAllItems();
        const wxTreeItemId root = tree.AddRoot(platform::ToWx("相关项模板数据"), -1, -1, new PickerNode(0, type));
        if (type)
            for (const auto& category : type->listLeibie) {
                wxTreeItemId node;
                for (const auto& item : category->listMingcheng) {
                    if (!IsFavourite(*item, false))
                        continue;
                    if (!node.IsOk())
                        node = tree.AppendItem(root, platform::ToWx(category->strName), -1, -1,
                                               new PickerNode(1, category.get()));
                    AppendItemWithSizes(tree, node, *item);
                }
                // The related tree opens its categories at once, so the favourites show without a
                // further click. A category without favourites has no node to expand.
                if (node.IsOk())
                    tree.Expand(node);
            }
        tree.Expand(root);
        return;
    }
    std::vector<AddedRow> rows;
    if (CVeltranoView* view = View(); view && view->m_pProject && view->m_pProject->database) {
        try {
            // These rows have another column order than the main item's: code, increment and unit
            // come from 5, 4 and 6, and 2 is the rule. The indices put them in the field order of
            // AddedRow.
            for (const auto& r :
                 ProjectReads().Access_ReadXiangguanxiangAdded(view->m_pProject->Db()))
                rows.push_back({r[0], r[1], r[5], r[4], r[6], r[2]});
        } catch (const std::exception& e) {
            platform::ShowFailure(this, platform::ToWx("已添加的相关项无法读取"), e);
            return;
        }
    }
    // The same order as in the main tree: the nodes go first, then the entries in
    // m_listAddedRelated that they point to.
    tree.DeleteAllItems();
    m_listAddedRelated = AddedEntries(rows);
    const wxTreeItemId root = tree.AddRoot(platform::ToWx("相关项已添加数据"));
    for (const auto& entry : m_listAddedRelated)
        AppendItemWithSizes(tree, root, *entry);
    tree.Expand(root);
}

// Puts a picked item on the page, with size null when the item itself was clicked. Unit and name
// are overwritten in any case, whereas the item's rule, and the decimals on a size pick, are taken
// only when they are not empty. The codes are not touched here.
void CPropertiesWnd::ApplyPickedMainItem(MINGCHENG* item, const std::string* size)
{
    if (!item)
        return;
    // An added item has no category: its location stays.
    if (item->pLeibie)
        SetPropertyText(m_propLocation, platform::ToWx(item->pLeibie->strName));
    SetPropertyText(m_propUnit, platform::ToWx(item->strDanwei));
    if (!item->strZhuGuize.empty())
        SetPropertyText(m_propRule, platform::ToWx(item->strZhuGuize));
    SetPropertyText(m_propName, platform::ToWx(PickedItemName(*item, size)));
    if (size) {
        if (!item->strXiaoshu.empty())
            SetPropertyText(m_propDecimals, platform::ToWx(item->strXiaoshu));
        if (m_pPicker)
            m_pPicker->HideAllControls();
    } else if (item->listGuige.empty() || (item->listGuige.size() == 1 && item->listGuige.front()->strGuige.empty())) {
        if (m_pPicker)
            m_pPicker->HideAllControls();
    }
}

// Sets the location and then looks for the size record under the name now on the page, so the name
// must be in place first. A text that matches no record still becomes the location, and the
// increment then stays as it was.
void CPropertiesWnd::ApplyPickedSpecification(const std::string& text)
{
    SetPropertyText(m_propLocation, platform::ToWx(text));
    const GUIGE* size = FindMainItemSpecRecord(PropertyText(m_propName), text);
    if (!size)
        return;
    SetPropertyText(m_propIncrement, platform::ToWx(size->strZengjia));
    if (size->strD.empty())
        return;
    // With the setting 1 the strD text has its own property. Otherwise it is joined to the
    // location: "200" with "15" gives "200;15", replacing the plain "200" written above.
    if (Program().AppSettings.m_setZhuxiang.iD == 1)
        SetPropertyText(m_propDValue, platform::ToWx(size->strD));
    else
        SetPropertyText(m_propLocation, platform::ToWx(text + ";" + size->strD));
}

void CPropertiesWnd::ApplyPickedRelatedItem(MINGCHENG* item, const std::string* size)
{
    long row = -1, col = -1, endRow = -1, endCol = -1;
    m_gridRelated.GridGetSelectRange(&row, &col, &endRow, &endCol);
    if (item && row >= 1) {
        // Location and rule join the list only when the item has them, so an added item without a
        // category leaves the row's location alone. Name and unit are written in any case.
        std::vector<std::pair<wxString, std::string>> texts{
            {platform::ToWx("项目名称"), PickedItemName(*item, size)}};
        if (item->pLeibie)
            texts.emplace_back(platform::ToWx("项目位置"), item->pLeibie->strName);
        if (!item->strXiangGuize.empty())
            texts.emplace_back(platform::ToWx("计算规则"), item->strXiangGuize);
        texts.emplace_back(platform::ToWx("单位"), item->strDanwei);
        WriteRelatedRow(row, texts, true);
    }
    // Closes the pop-up after any pick, even when the item has sizes or no row was selected,
    // unlike the main item's pick.
    if (m_pPicker)
        m_pPicker->HideAllControls();
}

void CPropertiesWnd::ApplyPickedRelatedSpecification(const std::string& text)
{
    long row = -1, col = -1, endRow = -1, endCol = -1;
    m_gridRelated.GridGetSelectRange(&row, &col, &endRow, &endCol);
    if (row < 1 || col < 0)
        return;
    // The text goes into whichever cell is selected. The dialog is brought up to date only when it
    // shows this same row.
    m_gridRelated.CellSetValue(row, col, platform::ToWx(text));
    if (m_pRelatedItemDlg && m_pRelatedItemDlg->m_iRow == row)
        m_pRelatedItemDlg->SetCellText(platform::ToWx("项目位置"), platform::ToWx(text));
    const int nameColumn = FindColumnByHeader(platform::ToWx("项目名称"));
    const std::string name =
        nameColumn < 0 ? std::string() : platform::ToUtf8(m_gridRelated.CellGetValue(row, nameColumn));
    // A known size also brings its increment, even an empty one, which then clears the cell. An
    // unknown size leaves the increment as it was.
    if (const GUIGE* size = FindRelatedItemSpecRecord(name, text))
        WriteRelatedRow(row, {{platform::ToWx("增量"), size->strZengjia}}, false);
}

// Finds a size by item name and size text in the source the setting names. The record is borrowed
// from the template or from m_listAddedMain and is valid until that source is refilled.
GUIGE* CPropertiesWnd::FindMainItemSpecRecord(const std::string& name, const std::string& size) const
{
    const std::vector<std::unique_ptr<MINGCHENG>>* added = &m_listAddedMain;
    if (Program().AppSettings.m_setXiala.iZhuMoban == 1) {
        FENLEI* type = TemplateProjectType();
        if (!type)
            return nullptr;
        // The template may hold the same name in several categories, so the search goes on when
        // the first item of that name lacks the size.
        for (const auto& category : type->listLeibie)
            for (const auto& item : category->listMingcheng)
                if (item->strName == name)
                    if (GUIGE* found = FindListEntryByName(size, item.get()))
                        return found;
        return nullptr;
    }
    // AddedEntries makes one entry per name, so the first match settles the answer here, found or
    // not.
    for (const auto& entry : *added)
        if (entry->strName == name)
            return FindListEntryByName(size, entry.get());
    return nullptr;
}

GUIGE* CPropertiesWnd::FindRelatedItemSpecRecord(const std::string& name, const std::string& size) const
{
    // Template items are the same for both kinds, so the main search serves here too; only the
    // added items have a list of their own.
    if (Program().AppSettings.m_setXiala.iZhuMoban == 1)
        return FindMainItemSpecRecord(name, size);
    for (const auto& entry : m_listAddedRelated)
        if (entry->strName == name)
            return FindListEntryByName(size, entry.get());
    return nullptr;
}

void CPropertiesWnd::PickDrawingTextIntoProperty(const wxString& caption)
{
    // An empty text leaves the property as it was instead of clearing it.
    const std::string text = PickedDrawingText();
    if (text.empty())
        return;
    // Some properties answer to two captions: 规格型号 and 项目位置 both mean the location, 用途 and 描述 both
    // mean m_propUse. A caption not in the table changes nothing.
    const std::pair<const char*, wxPGProperty*> targets[] = {
        {"项目特征", m_propFeature}, {"项目名称", m_propName}, {"规格型号", m_propLocation},
        {"项目位置", m_propLocation}, {"单位", m_propUnit},     {"房号", m_propRoom},
        {"楼层", m_propFloor},       {"系统", m_propSystem},   {"支路", m_propBranch},
        {"用途", m_propUse},         {"描述", m_propUse}};
    for (const auto& [name, property] : targets)
        if (caption == platform::ToWx(name)) {
            SetPropertyText(property, platform::ToWx(text));
            return;
        }
}

void CPropertiesWnd::ShowRebuiltPageFormula()
{
    if (CVeltranoView* view = View()) {
        // Stores the new rule and gets back the old one in a single step. When the rule goes from
        // 面积 to 长度, before is 面积 and m_followedRule is 长度. The view follows the rule first and
        // refreshes the formula after that.
        const std::string before = std::exchange(m_followedRule, PropertyText(m_propRule));
        view->FollowPageRule(before);
        view->RefreshAddPageFormula();
    }
}

void CPropertiesWnd::ShowFollowedRule(const std::string& rule)
{
    // Remembered before the property is written, so the next ShowRebuiltPageFormula sees this rule
    // as the one already followed and does not report it as a change. The comparison below spares
    // a write of the same text.
    m_followedRule = rule;
    if (PropertyText(m_propRule) != rule)
        SetPropertyText(m_propRule, platform::ToWx(rule));
}

// Writes texts, keyed by column header, into one related row. It works in two stages: first the
// changed texts are stored, then grid, dialog and record are updated. False means a row outside
// the data rows or a failed save, and in both cases nothing shown has changed. Headers the grid
// does not have are skipped.
bool CPropertiesWnd::WriteRelatedRow(long row, const std::vector<std::pair<wxString, std::string>>& texts, bool store)
{
    if (row < 1 || row >= m_gridRelated.RowGetCount())
        return false;
    struct Column {
        const char* header;
        std::string Xgx::*member;
        bool stored;  // name, location, rule and unit live in the settings table too
    };
    // Ties a header to its field in the record. A header that is missing here, such as 特征, or not
    // marked as stored still reaches the grid and the dialog, but not the record.
    static const Column kColumns[] = {
        {"项目名称", &Xgx::strName, true},   {"项目位置", &Xgx::strWeizhi, true},
        {"计算规则", &Xgx::strGuize, true},  {"单位", &Xgx::strDanwei, true},
        {"增量", &Xgx::strZengjia, false},  {"扣减", &Xgx::strKoujian, false},
        {"倍数", &Xgx::strBeishu, false},   {"描述", &Xgx::strMiaoshu, false},
    };
    Xgx* record = store ? RelatedRecord(row) : nullptr;
    // Holds pointers into texts, which outlives this call's use of them, with the column number
    // already looked up.
    std::vector<std::pair<int, const std::pair<wxString, std::string>*>> shown;
    // Engaged at the first stored text that turns up, as a copy of the whole record. The record
    // itself stays as it was until the save has succeeded, and with no stored text nothing is
    // saved at all.
    std::optional<Xgx> changed;
    for (const auto& text : texts) {
        const int column = FindColumnByHeader(text.first);
        if (column < 0)
            continue;
        shown.emplace_back(column, &text);
        for (const Column& c : kColumns)
            if (record && c.stored && text.first == platform::ToWx(c.header)) {
                if (!changed)
                    changed = *record;
                (*changed).*c.member = text.second;
            }
    }
    // With no settings database the save is skipped, but the texts are still shown and put into
    // the record.
    if (changed && Program().m_dbSet) {
        try {
            relateditems::StoreTexts(*Program().m_dbSet, *changed);
        } catch (const std::exception& e) {
            platform::ShowFailure(this, platform::ToWx("相关项无法保存"), e);
            return false;
        }
    }
    const bool dialogShowsRow = m_pRelatedItemDlg && m_pRelatedItemDlg->m_iRow == row;
    for (const auto& [column, text] : shown) {
        const wxString value = platform::ToWx(text->second);
        m_gridRelated.CellSetValue(row, column, value);
        // The dialog calls the grid's 特征 column 项目特征; the other headers are passed on unchanged.
        if (dialogShowsRow)
            m_pRelatedItemDlg->SetCellText(
                text->first == platform::ToWx("特征") ? platform::ToWx("项目特征") : text->first, value);
        // The real record catches up only now, after the save, with the same texts that went into
        // the copy.
        for (const Column& c : kColumns)
            if (record && c.stored && text->first == platform::ToWx(c.header))
                record->*c.member = text->second;
    }
    return true;
}
