// The drop-down button of a table cell: the view's own picker (owner kind 7)
// under the cell, with the control the column's title asks for. Picks come
// back through the picker: a code picked in a library tree and the "设置"
// text are applied as an edit of the cell, the reconciliation's tree and
// list go to the hooks it sets on the view.
#include "tables/TableView.h"

#include "libraries/BillLibraryTree.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/NormLibrary.h"
#include "tables/fill/TableKinds.h"
#include "settings/store/ProgramState.h"
#include "Ordaline/Records.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/ProGridButton.h"

#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// Shown-control codes the view sets.
constexpr int kNormTreeCode = 17;
constexpr int kLibraryTreeCode = 18;
constexpr int kMatchTreeCode = 21;
constexpr int kSubmittedListCode = 22;

// The parts of a library text, one per line of the panel's grid: the text is
// cut at line breaks and blanks alike, so lines never run together.
std::vector<std::string> TablePickerParts(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (!part.empty())
            parts.push_back(std::move(part));
        part.clear();
    };
    static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, kIdeographicSpace.size(), kIdeographicSpace) == 0) {
            flush();
            i += kIdeographicSpace.size();
            continue;
        }
        const char c = text[i++];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            flush();
        else
            part += c;
    }
    flush();
    return parts;
}

// Appends one ticked line to a grid of the feature panel; a feature line
// "材质：PVC" fills 特征 and 值 apart.
void AppendLine(CVuRaVO& grid, const std::string& part, bool feature)
{
    const long row = grid.RowGetCount();
    grid.RowSetCount(row + 1);
    grid.CellSetValue(row, 0, wxString::Format("%ld", row));
    grid.CellSetControl(row, 1, platform::kVuRaVOTickBoxTicked);
    grid.CellSetChecked(row, 1, 1);
    std::string name = part;
    std::string value;
    if (feature) {
        for (std::string_view colon : {std::string_view("\xEF\xBC\x9A"), std::string_view(":")}) {
            if (const auto at = part.find(colon); at != std::string::npos) {
                name = part.substr(0, at);
                value = part.substr(at + colon.size());
                break;
            }
        }
    }
    grid.CellSetText(row, 2, name);
    if (feature)
        grid.CellSetText(row, 3, value);
}

// The project's norm library as a pick tree: its volumes of the project's
// type, their chapters, items and sizes; a size's node stands for its norm
// code, an item's for the code of its only size.
void FillNormLibraryTree(wxTreeCtrl& tree, const LibraryMap& library, const std::string& type)
{
    const wxTreeItemId root = tree.AddRoot(wxString::FromUTF8("定额库"));
    for (const auto& [name, volume] : NormVolumesOfType(library, type)) {
        const wxTreeItemId volumeNode = tree.AppendItem(root, platform::ToWx(name));
        for (const auto& chapter : volume->listLeibie) {
            const wxTreeItemId chapterNode = tree.AppendItem(volumeNode, platform::ToWx(chapter->strName));
            for (const auto& item : chapter->listMingcheng) {
                const wxTreeItemId itemNode = tree.AppendItem(chapterNode, platform::ToWx(item->strName), -1, -1,
                                                              new PickerNode(3, item.get()));
                for (const auto& size : item->listGuige)
                    tree.AppendItem(itemNode, platform::ToWx(size->strGuige + " " + size->strZengjia), -1, -1,
                                    new PickerNode(4, size.get()));
            }
        }
    }
    tree.Expand(root);
}

}  // namespace

void CTableView::ApplyPickedCode(long row, long col, int treeId, const PickerNode& node)
{
    if (row < 1 || col < 0 || row >= m_Grid.RowGetCount() || col >= m_Grid.ColumnGetCount())
        return;
    auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(row, 1);
    if (!entry || entry->listRow.empty())
        return;
    if (treeId == CProGridButton::IDC_TREE_DEDUCTION) {
        // A bill row takes the item's bill code as a typed code would, in
        // the 12-digit form the project's other rows of the item hold, so
        // that the summary groups the item once.
        if (entry->bNormLine || node.iKind != 3)
            return;
        m_pPicker->HideAllControls();
        const std::string& picked = static_cast<const MINGCHENG*>(node.pRecord)->strNum;
        const TableClass* table = GetTable();
        m_Grid.CellSetText(row, col,
                           table && table->pProject && table->pProject->pTable
                               ? ProjectBillCode(picked, *entry->listRow.front(), *table->pProject->pTable,
                                                 entry->listRow)
                               : picked);
        ApplySummaryCellEdit(row, col, 1);
        return;
    }
    // A norm line takes the norm code of a size, or of an item's only size;
    // an item of several sizes waits for one of them.
    if (!entry->bNormLine)
        return;
    const GUIGE* size = nullptr;
    if (node.iKind == 4)
        size = static_cast<const GUIGE*>(node.pRecord);
    else if (const auto* item = static_cast<const MINGCHENG*>(node.pRecord); item->listGuige.size() == 1)
        size = item->listGuige.front().get();
    if (!size || size->strZengjia.empty())
        return;
    m_pPicker->HideAllControls();
    const std::string code = size->strZengjia;
    if (entry->listRow.front()->strDingeCode == code)
        return;
    if (!StoreEntryFields(&RowData::strDingeCode, {{entry, code}}, wxString(), wxString::FromUTF8("定额编号没有保存。")))
        return;
    // The bill summary groups its norm lines by their codes: the rows stand
    // under the norm line of their new code at once (one line when the bill
    // row has it already), as an export writes them.
    RefreshTableGrid();
}

void CTableView::OnGridCellButtonDown(long row, long col)
{
    m_iPickRow = row;
    m_iPickCol = col;
    wxWindow* gridWindow = m_Grid.GetWindow();
    if (!gridWindow || row < 1 || col < 0 || row >= m_Grid.RowGetCount() || col >= m_Grid.ColumnGetCount())
        return;
    if (!m_pPicker) {
        m_pPicker = new CProGridButton(gridWindow->GetParent());
        CProGridButton& picker = *m_pPicker;
        picker.m_onMatchPick = [this, &picker](wxTreeItemData& node) {
            if (m_onMatchTreeClick)
                m_onMatchTreeClick(picker.m_iCellRow, picker.m_iCellCol, &node);
        };
        picker.m_onPick = [this, &picker](int controlId, const wxString& text) {
            if (controlId != CProGridButton::IDC_LIST_COLUMN || picker.m_iShownControl != kSubmittedListCode)
                return false;
            if (m_onCorrespondencePick)
                m_onCorrespondencePick(picker.m_iCellRow, picker.m_iCellCol, text);
            return true;
        };
        picker.m_onTreePick = [this, &picker](int treeId, const PickerNode& node, bool doubleClick) {
            if (picker.m_iOwnerKind == 7 && !doubleClick)
                ApplyPickedCode(picker.m_iEditRow, picker.m_iEditCol, treeId, node);
        };
        picker.m_onSettingsText = [this, &picker](const wxString& text) {
            if (picker.m_iOwnerKind != 7)
                return;
            // Hidden first: applying the text may refill the table.
            picker.HideAllControls();
            ApplyPickerSettingsText(picker.m_iEditRow, picker.m_iEditCol, text);
        };
    }
    CProGridButton& picker = *m_pPicker;
    picker.m_iCellRow = picker.m_iEditRow = row;
    picker.m_iCellCol = picker.m_iEditCol = col;
    picker.m_iOwnerKind = 7;

    const std::string title = platform::ToUtf8(m_Grid.CellGetValue(0, col));
    long left = 0, top = 0, right = 0, bottom = 0;
    m_Grid.CellGetRect(row, col, &left, &top, &right, &bottom);
    const wxPoint cellTopLeft = gridWindow->ClientToScreen(wxPoint(left, top));
    const wxRect cell(cellTopLeft, wxSize(right - left, bottom - top));
    const wxRect gridArea(gridWindow->ClientToScreen(wxPoint(0, 0)), gridWindow->GetClientSize());
    auto below = [&](int width, int height) { return wxRect(cell.x, cell.y + cell.height + 2, width, height); };

    // The bill summary's code column holds a bill row's bill code and a
    // norm line's norm code; its feature column the bill row's 项目特征.
    const auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(row, 1);
    const bool billCell = TableKind() == kBillSummaryTable && entry && !entry->listRow.empty();
    if (billCell && title == "项目编码" && entry->bNormLine) {
        wxTreeCtrl& tree = *picker.Tree(CProGridButton::IDC_TREE_INCREMENT);
        if (tree.IsEmpty()) {
            const TableClass* table = GetTable();
            FillNormLibraryTree(tree, NormLibrary(),
                                table && table->pProject ? table->pProject->strProjectType : std::string());
        }
        picker.PopUp(7, kNormTreeCode, &tree, below(502, 300));
    } else if (billCell && title == "项目编码") {
        wxTreeCtrl& tree = *picker.Tree(CProGridButton::IDC_TREE_DEDUCTION);
        if (tree.IsEmpty())
            FillBillLibraryTree(tree, Program().m_listFenlei,
                                [](MINGCHENG& item) { return new PickerNode(3, &item); });
        picker.PopUp(7, kLibraryTreeCode, &tree, below(352, 400));
    } else if (billCell && title == "项目特征描述" && !entry->bNormLine) {
        CVuRaVO& content = picker.ContentGrid();
        CVuRaVO& features = picker.FeatureGrid();
        content.RowSetCount(1);
        features.RowSetCount(1);
        // The bill code is the row's own code column, never its deduction;
        // a 12-digit code stands for its 9-digit library item.
        const std::string_view code = BillItemCode(entry->listRow.front()->strQingdanCode);
        const MINGCHENG* match = nullptr;
        if (!code.empty())
            for (const auto& volume : Program().m_listFenlei)
                for (const auto& chapter : volume->listLeibie)
                    for (const auto& item : chapter->listMingcheng)
                        if (item->strNum == code)
                            match = item.get();
        if (match) {
            for (const std::string& part : TablePickerParts(match->strXiangGuize))
                AppendLine(features, part, true);
            for (const std::string& part : TablePickerParts(match->strZhuGuize))
                AppendLine(content, part, false);
        }
        picker.PopUpSettingsPanel(7, below(602, 260));
    } else if (title == "(送审)名称") {
        wxTreeCtrl& tree = *picker.Tree(CProGridButton::IDC_TREE_MATCH);
        // Mode 1 keeps its tree across openings; modes 2-4 filter by the
        // pressed row's submitted group, so each opening builds anew.
        if ((m_iReconcileSummaryMode == 1 && !m_pMatchTree) ||
            (m_iReconcileSummaryMode >= 2 && m_iReconcileSummaryMode <= 4))
            BuildMatchTree(tree);
        picker.PopUp(7, kMatchTreeCode, &tree, below(352, 400));
    } else if (title == "(送审)楼层" || title == "(送审)系统" || title == "(送审)分部") {
        wxListBox& list = *picker.List(CProGridButton::IDC_LIST_COLUMN);
        list.Clear();
        if (m_listSubmittedValue.empty() && m_pReviewedProject && m_pReviewedProject->pTable) {
            auto valueOf = [&](const RowData& r) -> const std::string& {
                return title == "(送审)楼层" ? r.strBuwei : title == "(送审)系统" ? r.strXitong : r.strFenbu;
            };
            std::unordered_set<std::string> seen;
            auto add = [&](const RowData& r) {
                const std::string& value = valueOf(r);
                if (!value.empty() && seen.insert(value).second)
                    m_listSubmittedValue.push_back(value);
            };
            for (const auto& mainRow : m_pReviewedProject->pTable->listRow)
                ForEachRowPart(*mainRow, add);
        }
        for (const std::string& value : m_listSubmittedValue)
            list.Append(platform::ToWx(value));
        const int height = picker.ListHeight(&list, 135);
        wxRect rect = below(cell.width + 2, height);
        // Too little room under the cell: the list ends at the cell's top.
        if (height >= gridArea.y + gridArea.height - (cell.y + cell.height))
            rect.y = cell.y - height;
        picker.PopUp(7, kSubmittedListCode, &list, rect);
    }
}
