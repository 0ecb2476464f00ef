// The match tree of the "(送审)名称" drop-down and the two matching actions:
// a click on a submitted row of the tree, and a pick of a submitted group
// value in list 1319.
#include "tables/fill/MatchTree.h"

#include "platform/Message.h"
#include "platform/TextOrder.h"
#include "platform/WxText.h"
#include "tables/reconcile/ReconcileChange.h"
#include "tables/reconcile/ReconcileState.h"
#include "tables/TableView.h"
#include "ui/ProGridButton.h"
#include "tables/fill/SpecNumber.h"
#include "tables/fill/SummaryEntries.h"

#include <wx/treectrl.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

// The submitted row's field of a summary mode's group (2 Buwei, 3 Xitong,
// 4 Fenbu), and the field that remembers the own group it corresponds to.
std::string* SubmittedGroup(DUILIANG_ROW& row, int mode)
{
    return ModeGroupField(row, mode);
}

// Null for mode 1, which has no group. LinkReconcileRow tests for that, while OnCorrespondencePick
// dereferences the result at once and relies on its own check that the mode is 2 to 4.
std::string* LinkedGroup(ReconcileRowRecord& row, int mode)
{
    return mode == 2 ? &row.strGLBuwei : mode == 3 ? &row.strGLXitong : mode == 4 ? &row.strGLFenbu : nullptr;
}

// A size's sort key: its text part (a lone "?" sorting as "$") in
// the program's text order, then its number part as a number.
struct SpecOrderKey {
    std::string text;
    double number = 0;
};

SpecOrderKey SpecOrderKeyOf(const std::string& size)
{
    std::string text, number;
    SplitSpecNumber(size, text, number);
    if (text == "?")
        text = "$";
    SpecOrderKey key;
    key.text = platform::GbkSortKey(text);
    // Without a number part, or with one that does not parse, from_chars leaves key.number at its
    // initial 0, so such a size sorts with the zeros of its text part. Comparing as numbers puts
    // 20 before 100, where a text comparison would put "100" first.
    std::from_chars(number.data(), number.data() + number.size(), key.number);
    return key;
}

// Keeps the number part as text, unlike SpecOrderKeyOf: LinkByAnalogy tests parts for equality, so
// "25" and "25.0" count as different there.
std::pair<std::string, std::string> SplitSpec(const std::string& size)
{
    std::string text, number;
    SplitSpecNumber(size, text, number);
    return {std::move(text), std::move(number)};
}

// The row the first calculation row of a grid row's entry is, or null.
const RowData* OwnRowOf(const CVuRaVO& grid, long line)
{
    // Column 1 of a line carries the summary entry as its item pointer. The entry's first row
    // speaks for the whole line: its name, size, unit and group are what the matching below
    // compares.
    const auto* entry = grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
    return entry && !entry->listRow.empty() ? entry->listRow.front() : nullptr;
}

// The tree item that stands for a row of no size is its name
// item; it carries the last such row still under the name, or none.
void PointNameItemAtRowWithoutSpec(wxTreeCtrl& tree, DUILIANG_TREE_NAME& name)
{
    if (!name.iShow || !name.hItem.IsOk())
        return;
    DUILIANG_ROW* carried = nullptr;
    for (DUILIANG_ROW* row : name.listRow)
        if (row->strGuige.empty())
            carried = row;
    // Data already on the item is changed in place, even to null, because SetItemData does not
    // free the data it replaces. A null row makes a click on the name item pass no submitted row.
    if (auto* data = dynamic_cast<MatchTreeItem*>(tree.GetItemData(name.hItem)))
        data->m_pRow = carried;
    else if (carried)
        tree.SetItemData(name.hItem, new MatchTreeItem(carried));
}

}  // namespace

// Empties the nodes but keeps the root object, and does not touch the control's items, so both
// callers delete those first. Afterwards a row's pTreeName is null, which turns
// PutRowBackInMatchTree and TakeRowOutOfMatchTree into no-ops for it.
void CTableView::FreeMatchTree()
{
    if (!m_pMatchTree)
        return;
    for (const auto& fenlei : m_pMatchTree->listFenlei)
        fenlei->listName.clear();
    m_pMatchTree->listFenlei.clear();
    // The rows outlive the nodes: nothing may lead from them to a freed one.
    for (const auto& row : m_listDuiliangRow) {
        row->pTreeName = nullptr;
        row->hTreeItem = wxTreeItemId();
    }
}

void CTableView::DropMatchTree()
{
    // The picker's items carry the submitted rows: they go before the rows
    // may change.
    if (m_pPicker) {
        m_pPicker->HideAllControls();
        if (wxTreeCtrl* tree = m_pPicker->Tree(CProGridButton::IDC_TREE_MATCH))
            tree->DeleteAllItems();
    }
    FreeMatchTree();
    m_pMatchTree.reset();
}

// Works in three passes: rows are gathered under category and name nodes, the nodes are sorted,
// and then the control's items are appended from the sorted lists. Sorting has to come before
// appending, since the items take their order from the lists.
void CTableView::BuildMatchTree(wxTreeCtrl& tree)
{
    tree.Freeze();
    tree.DeleteAllItems();
    FreeMatchTree();
    m_pMatchTree = std::make_unique<MatchTreeRoot>();
    MatchTreeRoot& root = *m_pMatchTree;
    root.pTree = &tree;
    root.hRoot = tree.AddRoot(wxString::FromUTF8("工程量未匹配项"));

    const TableClass* table = GetTable();
    const std::string projectType = table && table->pProject ? table->pProject->strProjectType : std::string();
    const std::vector<std::string>& categories = MatchTreeCategories(projectType);
    const int mode = m_iReconcileSummaryMode;
    // Without a valid summary mode the tree shows just its root item. This early return needs its
    // own Thaw, or the control would stay frozen.
    if (mode < 1 || mode > 4) {
        tree.Thaw();
        return;
    }
    // Modes 2-4: the rows of the pressed row's submitted group only.
    std::string filter;
    // The submitted group value stands in the cell left of the pressed one, hence the demand for a
    // column of at least 1. Without a usable pressed cell the filter stays empty, and modes 2 to 4
    // then list just the rows whose group is empty.
    if (mode >= 2 && m_iPickRow >= 1 && m_iPickCol >= 1 && m_iPickRow < m_Grid.RowGetCount())
        filter = platform::ToUtf8(m_Grid.CellGetValue(m_iPickRow, m_iPickCol - 1));

    // A category gets its node even if no row falls into it: the number from MatchTreeCategoryOf
    // indexes listFenlei and namesOf alike, so both must keep the order and length of categories.
    for (const std::string& category : categories) {
        auto fenlei = std::make_unique<DUILIANG_TREE_FENLEI>();
        fenlei->strName = category;
        fenlei->pRoot = &root;
        root.listFenlei.push_back(std::move(fenlei));
    }
    std::vector<std::unordered_map<std::string, DUILIANG_TREE_NAME*>> namesOf(categories.size());
    for (const auto& owned : m_listDuiliangRow) {
        DUILIANG_ROW& row = *owned;
        if (mode >= 2 && *SubmittedGroup(row, mode) != filter)
            continue;
        const int category = MatchTreeCategoryOf(projectType, row.strMingcheng, row.strGuige);
        DUILIANG_TREE_FENLEI& fenlei = *root.listFenlei[category];
        // operator[] inserts a null pointer for a name not yet met in this category. Because name
        // is a reference to that slot, setting it below lets later rows of the same name find the
        // node.
        DUILIANG_TREE_NAME*& name = namesOf[category][row.strMingcheng];
        if (!name) {
            auto node = std::make_unique<DUILIANG_TREE_NAME>();
            node->strName = row.strMingcheng;
            node->pFenlei = &fenlei;
            name = node.get();
            fenlei.listName.push_back(std::move(node));
        }
        // A linked row (iFlag 1) is kept out of the list and so out of the tree, yet it still gets
        // its pTreeName below. PutRowBackInMatchTree needs that to know where the row belongs once
        // it is unlinked.
        if (row.iFlag != 1)
            name->listRow.push_back(&row);
        row.pTreeName = name;
    }
    for (const auto& fenlei : root.listFenlei)
        OrderMatchTreeNames(*fenlei);

    for (const auto& fenlei : root.listFenlei) {
        fenlei->hItem = tree.AppendItem(root.hRoot, platform::ToWx(fenlei->strName));
        for (const auto& name : fenlei->listName) {
            name->hItem = wxTreeItemId();
            for (DUILIANG_ROW* row : name->listRow) {
                row->pTreeName = name.get();
                row->hTreeItem = wxTreeItemId();
                // The name item is made at the first listed row. A name whose rows are all linked
                // therefore keeps a node without an item, which PutRowBackInMatchTree can show
                // later.
                if (!name->hItem.IsOk()) {
                    name->hItem = tree.AppendItem(fenlei->hItem, platform::ToWx(name->strName));
                    name->iShow = 1;
                }
                // Sizes become child items, while a row without one is reached through the name
                // item. Rows sized "DN20", "DN25" and "" give two children, and the name item
                // carries the third row.
                if (!row->strGuige.empty())
                    row->hTreeItem =
                        tree.AppendItem(name->hItem, platform::ToWx(row->strGuige), -1, -1, new MatchTreeItem(row));
            }
            PointNameItemAtRowWithoutSpec(tree, *name);
        }
    }
    tree.Expand(root.hRoot);
    for (const auto& fenlei : root.listFenlei)
        tree.Expand(fenlei->hItem);
    tree.Thaw();
}

void CTableView::OrderMatchTreeNames(DUILIANG_TREE_FENLEI& fenlei)
{
    if (fenlei.listName.size() >= 2) {
        std::vector<std::pair<std::string, std::unique_ptr<DUILIANG_TREE_NAME>>> keyed;
        keyed.reserve(fenlei.listName.size());
        // std::move is a mere cast here. The pointer moves when the pair is built, after the sort
        // key has been computed from name->strName, so the order in which the arguments are
        // evaluated does not matter.
        for (auto& name : fenlei.listName)
            keyed.emplace_back(platform::GbkSortKey(name->strName), std::move(name));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            fenlei.listName[i] = std::move(keyed[i].second);
    }
    for (const auto& name : fenlei.listName)
        OrderSpecsByNumberPart(*name);
}

// Rearranges the pointers in listRow and leaves the rows themselves alone. The sort is stable, so
// rows with equal text and number keep the order of the submitted list.
void CTableView::OrderSpecsByNumberPart(DUILIANG_TREE_NAME& name)
{
    if (name.listRow.size() < 2)
        return;
    std::vector<std::pair<SpecOrderKey, DUILIANG_ROW*>> keyed;
    keyed.reserve(name.listRow.size());
    for (DUILIANG_ROW* row : name.listRow)
        keyed.emplace_back(SpecOrderKeyOf(row->strGuige), row);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.text != b.first.text)
            return a.first.text < b.first.text;
        return a.first.number < b.first.number;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        name.listRow[i] = keyed[i].second;
}

// Undoes TakeRowOutOfMatchTree for a row that has lost its link. A row already listed is left
// alone, so a second call adds no duplicate. The row and a name shown anew go to the end of their
// lists, not to their sorted place, until the tree is built again.
void CTableView::PutRowBackInMatchTree(DUILIANG_ROW& row)
{
    if (!m_pMatchTree || !m_pMatchTree->pTree || !row.pTreeName)
        return;
    wxTreeCtrl& tree = *m_pMatchTree->pTree;
    DUILIANG_TREE_NAME& name = *row.pTreeName;
    if (std::find(name.listRow.begin(), name.listRow.end(), &row) != name.listRow.end())
        return;
    if (name.iShow == 0) {
        name.hItem = tree.AppendItem(name.pFenlei->hItem, platform::ToWx(name.strName));
        name.iShow = 1;
    }
    name.listRow.push_back(&row);
    if (!row.strGuige.empty())
        row.hTreeItem = tree.AppendItem(name.hItem, platform::ToWx(row.strGuige), -1, -1, new MatchTreeItem(&row));
    else
        PointNameItemAtRowWithoutSpec(tree, name);
}

void CTableView::TakeRowOutOfMatchTree(DUILIANG_ROW& row)
{
    if (!m_pMatchTree || !m_pMatchTree->pTree || !row.pTreeName)
        return;
    wxTreeCtrl& tree = *m_pMatchTree->pTree;
    DUILIANG_TREE_NAME& name = *row.pTreeName;
    // A row without a size has no item of its own, so this is skipped for it and the name item is
    // dealt with below. Deleting an item also frees the MatchTreeItem attached to it.
    if (row.hTreeItem.IsOk()) {
        tree.Delete(row.hTreeItem);
        row.hTreeItem = wxTreeItemId();
    }
    std::erase(name.listRow, &row);
    // The item of an emptied name goes, but its node stays, since the row's pTreeName still points
    // there. Clearing iShow tells PutRowBackInMatchTree to append a fresh item.
    if (name.listRow.empty() && name.iShow) {
        tree.Delete(name.hItem);
        name.hItem = wxTreeItemId();
        name.iShow = 0;
    } else {
        // A linked row of no size must not stay clickable on its
        // name item: a second click would link it into a second own row.
        PointNameItemAtRowWithoutSpec(tree, name);
    }
}

namespace {

// An empty unit on either side meets any other: "m" goes with "m" or "", but not with "套".
bool ComparableUnits(const ReconcileRowRecord& submitted, const RowData& own)
{
    return ReconcileUnitsMeet(submitted.strDanwei, own.strDanwei);
}

}  // namespace

// Records the link in the change and queues the cell update as a later step. That step holds the
// submitted row by reference, so the row must stay in m_listDuiliangRow until the step has run.
void CTableView::LinkReconcileRow(DUILIANG_ROW& submitted, long row, const RowData& own, ReconcileChange& change)
{
    ReconcileRowRecord& linked = change.Edit(submitted);
    linked.iFlag = 1;
    linked.strGLMingcheng = own.strMingcheng;
    linked.strGLGuige = own.strGuige;
    linked.strGLDanwei = own.strDanwei;
    if (std::string* group = LinkedGroup(linked, m_iReconcileSummaryMode))
        *group = ReconcileOwnGroup(own, m_iReconcileSummaryMode);
    change.Store(submitted);
    change.Then([this, &submitted, row] {
        WriteReconcileLinkCells(*this, row, {&submitted});
        m_Grid.RowSetBackColor(row, m_Grid.CellGetBackColor(row, 1));
    });
}

void CTableView::SetNameSpecCorrespondence(const DUILIANG_ROW& submitted, long row, ReconcileChange& change)
{
    auto textOf = [&](const char* title) {
        const long col = FindViewColumnByHeader(wxString::FromUTF8(title));
        return col >= 0 ? platform::ToUtf8(m_Grid.CellGetValue(row, col)) : std::string();
    };
    BIDUI_MING_GUI correspondence;
    correspondence.strMing = textOf("项目名称");
    correspondence.strGui = textOf("项目位置");
    correspondence.strMingS = submitted.strMingcheng;
    correspondence.strGuiS = submitted.strGuige;
    // One own name and location stand in one correspondence at most.
    if (const std::string* earlier = change.NameSpecKeyOf(m_mapMingGui, correspondence.strMing, correspondence.strGui))
        change.DeleteNameSpec(std::string(*earlier));
    // The key joins submitted name and size, as in "钢管￥DN25". Setting comes after the deletion
    // above because the earlier key may be this very one, and the reverse order would remove the
    // new entry.
    change.SetNameSpec(submitted.strMingcheng + "￥" + submitted.strGuige, correspondence);
}

// Gathers the correspondence, the new link, the release of the row linked before and the links by
// analogy in one ReconcileChange, which is applied once at the end. Cells and tree are touched in
// queued steps, not while the change is being put together.
void CTableView::OnMatchTreeClick(long row, long col, DUILIANG_ROW* submitted)
{
    const int mode = m_iReconcileSummaryMode;
    if (row < 1 || row >= m_Grid.RowGetCount() || col < 0 || col >= m_Grid.ColumnGetCount())
        return;
    ReconcileChange change;
    if (m_iReconcileMode == 1 && submitted)
        SetNameSpecCorrespondence(*submitted, row, change);
    const RowData* own = OwnRowOf(m_Grid, row);
    // Without a submitted row, an own row or a valid summary mode there is nothing to link, but a
    // name correspondence recorded just above is still saved.
    if (mode < 1 || mode > 4 || !submitted || !own) {
        ApplyReconcileChange(change);
        return;
    }
    // A line is compared only with quantities of its own unit: 4 m and 4 套
    // make no difference of 0.
    if (!ComparableUnits(*submitted, *own)) {
        platform::Inform(wxString::FromUTF8("送审的“" + submitted->strMingcheng + "”单位是“" + submitted->strDanwei +
                                            "”，本行的单位是“" + own->strDanwei +
                                            "”：不同单位的工程量不能对比，没有建立对应关系。"),
                         GetFrame());
        // Leaving without ApplyReconcileChange also drops the name correspondence recorded above,
        // so a refused unit changes nothing.
        return;
    }
    // Read now, because the step queued next clears this pointer. That step is queued ahead of
    // LinkReconcileRow, whose own step fills the same cells again.
    DUILIANG_ROW* previous = m_Grid.CellGetItemPtr<DUILIANG_ROW>(row, col);
    change.Then([this, row, col, mode] {
        // The six reconciliation cells by their place around the name cell.
        const long before = mode == 1 ? 3 : 4;
        // With the name cell in column 10, mode 1 clears 7 to 12. Modes 2 to 4 clear 6, 7, 8, 10,
        // 11 and 12, sparing column 9: it holds the submitted group value that BuildMatchTree
        // filters by.
        for (long c : {col - before, col - before + 1, col - before + 2, col, col + 1, col + 2})
            if (c >= 0 && c < m_Grid.ColumnGetCount())
                m_Grid.CellSetValue(row, c, wxString());
        m_Grid.CellSetItemPtr<DUILIANG_ROW>(row, col, nullptr);
    });
    LinkReconcileRow(*submitted, row, *own, change);
    // A click on the row that is already linked here must not get this far, or the link just
    // recorded for it would be undone.
    if (previous && previous != submitted) {
        ReconcileRowRecord& unlinked = change.Edit(*previous);
        unlinked.iFlag = 0;
        unlinked.strGLMingcheng.clear();
        unlinked.strGLGuige.clear();
        unlinked.strGLDanwei.clear();
        if (mode == 1) {
            change.Then([this, previous] { PutRowBackInMatchTree(*previous); });
        } else {
            unlinked.strGLBuwei.clear();
            unlinked.strGLXitong.clear();
            unlinked.strGLFenbu.clear();
        }
        change.Store(*previous);
    }
    // Queued after the previous row's return to the tree. If both rows share a name, that name is
    // then not emptied in between and keeps its item.
    if (mode == 1)
        change.Then([this, submitted] { TakeRowOutOfMatchTree(*submitted); });
    // Analogy follows a line's first link. Replacing an existing link changes this line alone.
    if (!previous)
        LinkByAnalogy(row, col, *submitted, *own, change);
    ApplyReconcileChange(change);
}

// Say the own size splits into "DN" and "25" and the clicked one into "De" and "25". An own row
// with "DN" and "32" then takes a submitted row with "De" and "32". An own row with another text
// part, such as "PVC" and "50", needs a submitted row of exactly the same size.
void CTableView::LinkByAnalogy(long row, long col, const DUILIANG_ROW& clicked, const RowData& own,
                               ReconcileChange& change)
{
    // Further own rows of the name take the submitted rows of the clicked
    // one's name whose size relates alike.
    const int mode = m_iReconcileSummaryMode;
    const std::string& ownName = own.strMingcheng;
    const auto [ownText, ownNumber] = SplitSpec(own.strGuige);
    const auto [clickedText, clickedNumber] = SplitSpec(clicked.strGuige);
    // Differing number parts give no pattern to carry over. Two sizes without a number pass in
    // modes 1 and 2, but not in modes 3 and 4.
    if (ownNumber != clickedNumber || (mode >= 3 && ownNumber.empty()))
        return;
    const long groupCol = mode >= 2 ? FindViewColumnByHeader(wxString::FromUTF8(SubmittedGroupTitle(mode))) : -1;
    for (long line = 1; line < m_Grid.RowGetCount(); ++line) {
        const RowData* other = line == row ? nullptr : OwnRowOf(m_Grid, line);
        // Lines that already carry a submitted row keep it.
        if (!other || other->strMingcheng != ownName || m_Grid.CellGetItemPtr<DUILIANG_ROW>(line, col))
            continue;
        const std::string group = groupCol >= 0 ? platform::ToUtf8(m_Grid.CellGetValue(line, groupCol)) : "";
        const auto [otherText, otherNumber] = SplitSpec(other->strGuige);
        DUILIANG_ROW* candidate = nullptr;
        for (const auto& owned : m_listDuiliangRow) {
            DUILIANG_ROW& b = *owned;
            // The flag is asked of the change, not of the row: an earlier round of this loop may
            // have linked the row within the same change. Among several fitting rows the first in
            // list order wins.
            if (change.Seen(b).iFlag == 1 || b.strMingcheng != clicked.strMingcheng || !ComparableUnits(b, *other))
                continue;
            if (mode >= 2 && *SubmittedGroup(b, mode) != group)
                continue;
            if (otherText != ownText) {
                if (b.strGuige != other->strGuige)
                    continue;
            } else if (SplitSpec(b.strGuige) != std::make_pair(clickedText, otherNumber)) {
                continue;
            }
            candidate = &b;
            break;
        }
        // One submitted row per own row: a second would take the cells
        // and leave the first linked where no row shows it.
        if (!candidate)
            continue;
        LinkReconcileRow(*candidate, line, *other, change);
        if (m_iReconcileMode == 1)
            SetNameSpecCorrespondence(*candidate, line, change);
        if (mode == 1)
            change.Then([this, candidate] { TakeRowOutOfMatchTree(*candidate); });
    }
}
// Makes value the submitted counterpart of the line's own group, shows it on the lines of that
// group, and links submitted rows there that already remember the line's name and size.
void CTableView::OnCorrespondencePick(long row, long col, const std::string& value)
{
    const int mode = m_iReconcileSummaryMode;
    if (mode < 2 || mode > 4 || row < 1 || row >= m_Grid.RowGetCount())
        return;
    const char* ownTitle = ModeGroupTitle(mode);
    const char* kind = mode == 2 ? "楼层" : mode == 3 ? "系统" : "房号";
    std::map<std::string, std::string>& correspondences = mode == 2 ? m_mapBuwei : mode == 3 ? m_mapXitong : m_mapFenbu;
    const long ownCol = FindViewColumnByHeader(wxString::FromUTF8(ownTitle));
    if (ownCol < 0)
        return;
    const long nameCol = FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
    const std::string own = platform::ToUtf8(m_Grid.CellGetValue(row, ownCol));
    // The own value's earlier correspondence gives way.
    std::optional<std::string> previous;
    // The map leads from submitted to own value, so finding an own value takes a scan. With "1F"
    // standing for "首层", picking "F1" for "首层" erases "1F" and enters "F1".
    for (const auto& [submitted, ownValue] : correspondences)
        if (ownValue == own) {
            previous = submitted;
            break;
        }
    ReconcileChange change;
    change.SaveGroup(kind, value, own, previous.value_or(std::string()));
    // The strings are captured by copy because the step runs later; the map is a member of the
    // view and outlives this call. Erasing comes first, so picking the same value again still
    // leaves it entered.
    change.Then([&correspondences, previous, value, own] {
        if (previous)
            correspondences.erase(*previous);
        correspondences[value] = own;
    });
    for (const auto& owned : m_listDuiliangRow)
        if (*SubmittedGroup(*owned, mode) == value) {
            *LinkedGroup(change.Edit(*owned), mode) = own;
            if (m_iReconcileMode == 2)
                change.Store(*owned);
        }
    for (long line = 1; line < m_Grid.RowGetCount(); ++line) {
        const RowData* ownRow = OwnRowOf(m_Grid, line);
        if (!ownRow || ReconcileOwnGroup(*ownRow, mode) != own)
            continue;
        change.Then([this, line, col, value] { m_Grid.CellSetValue(line, col, platform::ToWx(value)); });
        // A row that shows a link keeps it: linking over it would leave
        // that submitted row linked where no row shows it.
        if (nameCol < 0 || m_Grid.CellGetItemPtr<DUILIANG_ROW>(line, nameCol))
            continue;
        for (const auto& owned : m_listDuiliangRow) {
            DUILIANG_ROW& b = *owned;
            const ReconcileRowRecord& seen = change.Seen(b);
            // Fits a row that is not linked but still names this line's own name and size as its
            // counterpart. Rows released by OnMatchTreeClick have had both fields cleared.
            if (seen.iFlag != 0 || *SubmittedGroup(b, mode) != value || seen.strGLMingcheng != ownRow->strMingcheng ||
                seen.strGLGuige != ownRow->strGuige || !ComparableUnits(b, *ownRow))
                continue;
            LinkReconcileRow(b, line, *ownRow, change);
            break;
        }
    }
    ApplyReconcileChange(change);
}
