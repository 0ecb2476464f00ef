/*
 * Edits the template library of one project kind as a tree of categories, items and sizes beside a
 * grid that shows the records one step below the selected node. A tree selection sets the level (0
 * to 3) and the current record pointers, and the grid is then laid out and filled for that level.
 * Grid rows carry pointers to the records themselves, so an edit goes straight into the library in
 * memory, after which the tree branch is rebuilt from the records. A double click on an item or
 * size carries it into the data-add page. Nothing reaches the template file until the save, which
 * goes through the page.
 */
#include "libraries/DialogMoban.h"

#include "settings/store/ProgramState.h"
#include "settings/store/SettingsPageStore.h"
#include "libraries/DataAddPage.h"
#include "libraries/records/TemplateFile.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/ProGridButton.h"

#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>

#include <vector>

namespace {

// The records a tree node stands for, down to its own: two categories (or
// items, or sizes) may carry one name, so a node is never looked up by text.
struct TemplateNode : wxTreeItemData {
    TemplateNode(LEIBIE* category, MINGCHENG* item, GUIGE* size) : category(category), item(item), size(size) {}
    // Borrowed pointers: the library's lists own the records, while the tree owns this node data
    // and frees it with the node. After a record is erased its node must be rebuilt before
    // anything reads it again.
    LEIBIE* category;
    MINGCHENG* item;
    GUIGE* size;
};

}  // namespace

CDialogMoban::CDialogMoban(CDataAddPage* page) : CTemplateEditorDialog(page, IDD)
{
    m_pTree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { OnTreeDblClk(); });
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, [this](CVuRaVOEvent& e) { OnGridCheckBox(e.nRow, e.nCol); }, IDC_GRID);
    Bind(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, [this](CVuRaVOEvent& e) { OnGridCellButton(e.nRow, e.nCol); },
         IDC_GRID);
}

// Null without a page, so a non-null result also proves that m_pOwnerPage is set; the save relies
// on this.
LibraryMap* CDialogMoban::Library() const
{
    return m_pOwnerPage ? m_pOwnerPage->TemplateLibrary() : nullptr;
}

// ---- the tree --------------------------------------------------------------

void CDialogMoban::AppendSizeNodes(const wxTreeItemId& parent, LEIBIE* category, MINGCHENG& item)
{
    // A size with empty text stays in the list and gets a grid row but no node, so a child's
    // position in the tree need not match its index in listGuige.
    for (const auto& size : item.listGuige)
        if (!size->strGuige.empty())
            m_pTree->AppendItem(parent, platform::ToWx(size->strGuige), -1, -1,
                                new TemplateNode(category, &item, size.get()));
}

// An item without a name gets no node, and neither do its sizes. A freshly added row therefore
// shows in the tree only once a name is typed and the branch is rebuilt.
void CDialogMoban::AppendItemNodes(const wxTreeItemId& parent, LEIBIE* category, MINGCHENG& item)
{
    if (item.strName.empty())
        return;
    const wxTreeItemId node =
        m_pTree->AppendItem(parent, platform::ToWx(item.strName), -1, -1, new TemplateNode(category, &item, nullptr));
    AppendSizeNodes(node, category, item);
}

// Unlike items and sizes, a category with an empty name still gets its node.
void CDialogMoban::AppendCategoryNodes(const wxTreeItemId& parent, LEIBIE& category)
{
    const wxTreeItemId node = m_pTree->AppendItem(parent, platform::ToWx(category.strName), -1, -1,
                                                  new TemplateNode(&category, nullptr, nullptr));
    for (const auto& item : category.listMingcheng)
        AppendItemNodes(node, &category, *item);
}

// Rebuilds the whole tree. DeleteAllItems frees every TemplateNode, so the closing
// OnTreeSelChanged is needed to bring the level, the record pointers and the grid back in step
// with the selected root. A project kind with no entry in the library leaves the bare root.
void CDialogMoban::FillTemplateTree()
{
    m_bFillingTree = true;
    m_pTree->DeleteAllItems();
    const wxTreeItemId root = m_pTree->AddRoot(platform::ToWx("模板数据"));
    if (LibraryMap* library = Library())
        if (const auto found = library->find(m_strProjectKind); found != library->end() && found->second)
            for (const auto& category : found->second->listLeibie)
                AppendCategoryNodes(root, *category);
    m_pTree->Expand(root);
    // The root starts selected with its categories in the grid, so the
    // toolbar works on them before any node was clicked.
    m_pTree->SelectItem(root);
    m_bFillingTree = false;
    OnTreeSelChanged();
}

// Rebuilds only what lies below the selected node, so the selection and the grid stay as they are
// while the user edits. At level 3 there is nothing below, and the size node itself is renamed.
void CDialogMoban::RefreshSelectedBranch()
{
    const wxTreeItemId selected = m_pTree->GetSelection();
    m_bFillingTree = true;
    if (m_iLevel == 0 && m_pFenlei) {
        // Only the children go: the root is the selected node at level 0 and has to survive.
        const wxTreeItemId root = m_pTree->GetRootItem();
        m_pTree->DeleteChildren(root);
        for (const auto& category : m_pFenlei->listLeibie)
            AppendCategoryNodes(root, *category);
        m_pTree->Expand(root);
    } else if (m_iLevel == 1 && m_pLeibie && selected.IsOk()) {
        m_pTree->DeleteChildren(selected);
        for (const auto& item : m_pLeibie->listMingcheng)
            AppendItemNodes(selected, m_pLeibie, *item);
    } else if (m_iLevel == 2 && m_pMingcheng && selected.IsOk()) {
        m_pTree->DeleteChildren(selected);
        AppendSizeNodes(selected, m_pLeibie, *m_pMingcheng);
    } else if (m_iLevel == 3 && m_pGuige && selected.IsOk()) {
        m_pTree->SetItemText(selected, platform::ToWx(m_pGuige->strGuige));
    }
    m_bFillingTree = false;
}

void CDialogMoban::OnTreeSelChanged()
{
    m_iLevel = -1;
    // A pending cut and a pending pop-up pick both refer to rows of the grid that is about to be
    // refilled, so neither may outlive the change of node.
    m_editor->m_bCutPending = false;
    m_iPickRow = m_iPickCol = -1;
    m_pPickItem = nullptr;
    const wxTreeItemId selected = m_pTree->GetSelection();
    // The root carries no TemplateNode, so the cast gives null, all three record pointers become
    // null and the level comes out as 0.
    const auto* node = selected.IsOk() ? dynamic_cast<TemplateNode*>(m_pTree->GetItemData(selected)) : nullptr;
    m_pFenlei = nullptr;
    m_pLeibie = node ? node->category : nullptr;
    m_pMingcheng = node ? node->item : nullptr;
    m_pGuige = node ? node->size : nullptr;
    if (LibraryMap* library = Library())
        if (const auto found = library->find(m_strProjectKind); found != library->end())
            m_pFenlei = found->second.get();
    // The deepest record set decides the level: a node holding a category and an item but no size
    // gives 2, and the grid then lists that item's sizes.
    m_iLevel = m_pGuige ? 3 : m_pMingcheng ? 2 : m_pLeibie ? 1 : 0;
    ShowLevel();
}

// Lays out the columns for m_iLevel and adds one row per record, so the level and the record
// pointers must be set first. Number and tick take columns 0 and 1, and texts start at 2.
void CDialogMoban::ShowLevel()
{
    std::vector<platform::VuRaVOColumn> columns{{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}};
    switch (m_iLevel) {
    case 0:
        columns.push_back({platform::ToWx("项目位置"), 300});
        break;
    case 1:
        // The order here fixes the column numbers used elsewhere: name 2, unit 3, the two tick
        // boxes 4 and 5, the two rules 6 and 7. OnGridCellButton compares the header texts too, so
        // a changed order or wording must be followed there.
        for (const auto& [header, width] : std::initializer_list<std::pair<const char*, int>>{
                 {"项目名称", 100}, {"单位", 40}, {"常用主", 45}, {"常用相", 45}, {"主项规则", 50}, {"相关项规则", 80}})
            columns.push_back({platform::ToWx(header), width});
        break;
    case 2:
        columns.push_back({platform::ToWx("规格型号"), 200});
        break;
    default:
        columns.push_back({platform::ToWx("项目位置"), 200});
        break;
    }
    platform::LayOutVuRaVO(m_Grid, columns, 1);
    m_Grid.GridSetAllowDraw(0);
    // Hangs the record on the row's tick cell. Its type follows the level: LEIBIE at 0, MINGCHENG
    // at 1, GUIGE at 2 and 3. Whoever asks RowRecord for it has to choose the type by m_iLevel.
    auto addRow = [&](auto* record) {
        const long row = platform::AppendVuRaVORow(m_Grid);
        PrepareRow(row);
        m_Grid.CellSetItemPtr(row, kTickColumn, record);
        return row;
    };
    if (m_iLevel == 0 && m_pFenlei) {
        for (const auto& category : m_pFenlei->listLeibie)
            m_Grid.CellSetText(addRow(category.get()), 2, category->strName);
    } else if (m_iLevel == 1 && m_pLeibie) {
        for (const auto& item : m_pLeibie->listMingcheng) {
            const long row = addRow(item.get());
            m_Grid.CellSetText(row, 2, item->strName);
            m_Grid.CellSetText(row, 3, item->strDanwei);
            // The flags are kept as text: only "1" shows as ticked, and OnGridCheckBox writes an
            // empty string, not "0", when a box is cleared.
            m_Grid.CellSetChecked(row, 4, item->strChangyongZhu == "1" ? 1 : 0);
            m_Grid.CellSetChecked(row, 5, item->strChangyongXiang == "1" ? 1 : 0);
            m_Grid.CellSetText(row, 6, item->strZhuGuize);
            m_Grid.CellSetText(row, 7, item->strXiangGuize);
        }
    } else if (m_iLevel == 2 && m_pMingcheng) {
        if (m_pMingcheng->listGuige.empty()) {
            // An item is picked with a size: one without any gets an empty one.
            auto size = std::make_unique<GUIGE>();
            size->pMingcheng = m_pMingcheng;
            m_pMingcheng->listGuige.push_back(std::move(size));
            // Merely selecting an item without sizes thus counts as an edit.
            m_bEdited = 1;
        }
        for (const auto& size : m_pMingcheng->listGuige)
            m_Grid.CellSetText(addRow(size.get()), 2, size->strGuige);
    } else if (m_iLevel == 3 && m_pGuige) {
        m_Grid.CellSetText(addRow(m_pGuige), 2, m_pGuige->strGuige);
    }
    NumberRows();
    m_Grid.GridSetAllowDraw(1);
}

// Adds the level 1 controls to what the base class prepares. It reads m_iLevel, so a row has to be
// prepared after the level is set.
void CDialogMoban::PrepareRow(long row)
{
    CTemplateEditorDialog::PrepareRow(row);
    if (m_iLevel == 1) {
        for (long col : {4L, 5L}) {
            m_Grid.CellSetControl(row, col, platform::kVuRaVOTickBox);
            m_Grid.CellSetReadOnly(row, col, 0);
        }
        for (long col : {3L, 6L, 7L})
            m_Grid.CellSetControl(row, col, platform::kVuRaVODropDownButton);
    }
}

// ---- picks into the page ----------------------------------------------------

void CDialogMoban::OnTreeDblClk()
{
    // Reads the selection afresh, so the pointers used below belong to the node now selected. It
    // also runs ShowLevel, which gives an item without sizes an empty one.
    OnTreeSelChanged();
    if (!m_pMingcheng || !m_pOwnerPage || (m_iLevel != 2 && m_iLevel != 3))
        return;
    CDataAddPage& page = *m_pOwnerPage;
    MINGCHENG& item = *m_pMingcheng;
    const std::string category = m_pLeibie ? m_pLeibie->strName : std::string();
    // An item with exactly one size is taken with that size; with several, the name goes alone.
    // Item "A" with the single size "10" gives "A 10", with "10" and "20" it gives "A", and a
    // double click on the node "20" gives "A 20". An empty size adds no trailing space.
    const GUIGE* only = item.listGuige.size() == 1 ? item.listGuige.front().get() : nullptr;
    const std::string size = m_iLevel == 3 ? (m_pGuige ? m_pGuige->strGuige : std::string())
                                           : (only ? only->strGuige : std::string());
    const std::string fullName = size.empty() ? item.strName : item.strName + " " + size;
    // Choice mode 1 fills the selected row of the page's related grid and leaves the dialog open
    // for further picks; any other mode fills the page's property cells and hides the dialog.
    if (m_iChoiceMode == 1) {
        long row = -1, col = -1, endRow = -1, endCol = -1;
        page.RelatedGrid().GridGetSelectRange(&row, &col, &endRow, &endCol);
        // Row 0 is the header and -1 means no selection; neither can take an item.
        if (row < 1)
            return;
        std::vector<std::pair<wxString, std::string>> texts{
            {platform::ToWx("项目名称"), fullName}, {platform::ToWx("项目位置"), category}, {platform::ToWx("单位"), item.strDanwei}};
        if (!item.strXiangGuize.empty())
            texts.emplace_back(platform::ToWx("计算规则"), item.strXiangGuize);
        if (m_iLevel == 2 && only)
            texts.emplace_back(platform::ToWx("项目位置"),
                               only->strGuige.empty() ? item.strName : item.strName + " " + only->strGuige);
        page.WriteRelatedRow(row, texts, true);
        page.RelatedGrid().GridRefresh();
        return;
    }
    page.SetPropertyText(page.NameCell(), platform::ToWx(fullName));
    page.SetPropertyText(page.LocationCell(), platform::ToWx(category));
    page.SetPropertyText(page.UnitCell(), platform::ToWx(item.strDanwei));
    // An item without a main rule leaves the rule already on the page as it is.
    if (!item.strZhuGuize.empty())
        page.SetPropertyText(page.RuleCell(), platform::ToWx(item.strZhuGuize));
    // An item node ends with an empty location; only a size node leaves the category name there.
    if (m_iLevel == 2)
        page.SetPropertyText(page.LocationCell(), wxString());
    Hide();
}

// ---- edits --------------------------------------------------------------------

void CDialogMoban::Changed()
{
    m_bEdited = 1;
    if (m_pOwnerPage)
        m_pOwnerPage->MarkItemTreesStale();
}

// Maps a cell to the string of the record behind it, or null for the number, tick and tick-box
// columns and for a row without a record. The pointer lasts only as long as that record stays in
// its list.
std::string* CDialogMoban::CellTarget(long row, long col) const
{
    switch (m_iLevel) {
    case 0:
        if (auto* category = RowRecord<LEIBIE>(row); category && col == 2)
            return &category->strName;
        return nullptr;
    case 1:
        if (auto* item = RowRecord<MINGCHENG>(row)) {
            switch (col) {
            case 2: return &item->strName;
            case 3: return &item->strDanwei;
            case 6: return &item->strZhuGuize;
            case 7: return &item->strXiangGuize;
            default: return nullptr;
            }
        }
        return nullptr;
    case 2:
    case 3:
        if (auto* size = RowRecord<GUIGE>(row); size && col == 2)
            return &size->strGuige;
        return nullptr;
    default:
        return nullptr;
    }
}

void CDialogMoban::OnGridCellEndEdit(long row, long col)
{
    // Marked before the checks, so even an edit whose text is turned down below leaves the dialog
    // edited.
    Changed();
    if (row < 1 || col < kFirstText)
        return;
    std::string* target = CellTarget(row, col);
    if (!target)
        return;
    const std::string text = platform::ToUtf8(m_Grid.CellGetValue(row, col));
    if (const std::string problem = LibraryTextProblem(text); !problem.empty()) {
        // The file could not hold it: the cell shows the text kept.
        platform::Inform(platform::ToWx("“") + platform::ToWx(text).Left(30) + platform::ToWx("”") + platform::ToWx(problem), this);
        m_Grid.CellSetText(row, col, *target);
        return;
    }
    *target = text;
    // Only column 2 holds text that the tree shows. During a paste the branch is not rebuilt for
    // each cell.
    if (col == 2 && !m_bPasting)
        RefreshSelectedBranch();
}

// Empties the cell and its record's string together, but leaves the tick boxes of level 1 alone.
// It neither marks the edit nor rebuilds the tree; that stays with the caller.
void CDialogMoban::ClearCell(long row, long col)
{
    if (m_iLevel == 1 && (col == 4 || col == 5))
        return;
    m_Grid.CellSetValue(row, col, wxString());
    if (std::string* target = CellTarget(row, col))
        target->clear();
}

void CDialogMoban::OnGridCheckBox(long row, long col)
{
    if (row < 1 || row >= m_Grid.RowGetCount())
        return;
    // The tick column only selects rows for the toolbar and is no part of the library, so it does
    // not count as an edit.
    if (col == kTickColumn) {
        m_editor->PaintTick(row);
        return;
    }
    auto* item = m_iLevel == 1 ? RowRecord<MINGCHENG>(row) : nullptr;
    if (!item || (col != 4 && col != 5))
        return;
    (col == 4 ? item->strChangyongZhu : item->strChangyongXiang) = m_Grid.CellGetChecked(row, col) ? "1" : "";
    Changed();
}

void CDialogMoban::RefreshTreeAfterKeys()
{
    if (m_iLevel <= 2)
        RefreshSelectedBranch();
}

// Puts the records of the level's list into the order of the grid's rows. Level 3 shows a single
// size and has no order to take.
void CDialogMoban::TakeGridOrder()
{
    if (m_iLevel == 0 && m_pFenlei)
        TakeGridOrderOf(m_pFenlei->listLeibie);
    else if (m_iLevel == 1 && m_pLeibie)
        TakeGridOrderOf(m_pLeibie->listMingcheng);
    else if (m_iLevel == 2 && m_pMingcheng)
        TakeGridOrderOf(m_pMingcheng->listGuige);
}

void CDialogMoban::OnDeleteTicked()
{
    m_editor->m_bCutPending = false;
    if (m_iLevel == 3) {
        platform::Inform(platform::ToWx("您选中了规格项，不允许删除！"), this);
        return;
    }
    Changed();
    // The picked row may be among those deleted, or may move up; clearing the pick keeps
    // ApplyPickedText from writing to it.
    m_iPickRow = m_iPickCol = -1;
    m_pPickItem = nullptr;
    m_Grid.GridSetAllowDraw(0);
    // Bottom up, because a deletion shifts the rows below it: with rows 2 and 4 ticked, row 4 goes
    // first and row 2 is still row 2.
    for (long row = m_Grid.RowGetCount() - 1; row >= 1; --row) {
        if (!m_Grid.CellGetChecked(row, kTickColumn))
            continue;
        if (m_iLevel == 0 && m_pFenlei) {
            // The record pointer hangs on the row, so it is read before the row goes; the record
            // is erased last, when no row refers to it any more. The erased records lie one level
            // below the selected node, so the current pointers stay valid.
            const auto* category = RowRecord<LEIBIE>(row);
            m_Grid.RowDelete(row, 1);
            EraseRecord(m_pFenlei->listLeibie, category);
        } else if (m_iLevel == 1 && m_pLeibie) {
            const auto* item = RowRecord<MINGCHENG>(row);
            m_Grid.RowDelete(row, 1);
            EraseRecord(m_pLeibie->listMingcheng, item);
        } else if (m_iLevel == 2 && m_pMingcheng) {
            const auto* size = RowRecord<GUIGE>(row);
            m_Grid.RowDelete(row, 1);
            EraseRecord(m_pMingcheng->listGuige, size);
        }
    }
    NumberRows();
    m_Grid.GridSetAllowDraw(1);
    // Until this runs, the tree still holds nodes for the erased records.
    RefreshSelectedBranch();
}

void CDialogMoban::OnAddRow()
{
    m_editor->m_bCutPending = false;
    if (m_iLevel == 3) {
        platform::Inform(platform::ToWx("您选中了规格项，不允许添加新行！"), this);
        return;
    }
    // Tested before Changed, so an add with no parent list to go into does not mark the library as
    // edited.
    if ((m_iLevel == 0 && !m_pFenlei) || (m_iLevel == 1 && !m_pLeibie) || (m_iLevel == 2 && !m_pMingcheng))
        return;
    Changed();
    if (m_iLevel == 0) {
        auto category = std::make_unique<LEIBIE>();
        // The link to the parent is set before the record is moved into the list, which owns it
        // from then on.
        category->pFenlei = m_pFenlei;
        InsertRecordRow(m_pFenlei->listLeibie, std::move(category));
    } else if (m_iLevel == 1) {
        auto item = std::make_unique<MINGCHENG>();
        item->pLeibie = m_pLeibie;
        InsertRecordRow(m_pLeibie->listMingcheng, std::move(item));
    } else {
        auto size = std::make_unique<GUIGE>();
        size->pMingcheng = m_pMingcheng;
        InsertRecordRow(m_pMingcheng->listGuige, std::move(size));
    }
}

// ---- the pop-up -----------------------------------------------------------------

void CDialogMoban::OnGridCellButton(long row, long col)
{
    CProGridButton* picker = m_pOwnerPage ? m_pOwnerPage->Picker() : nullptr;
    wxGrid* window = m_Grid.GetWindow();
    // Only level 1 has button cells, and the row must carry an item, since the pick is later
    // checked against it.
    auto* item = m_iLevel == 1 ? RowRecord<MINGCHENG>(row) : nullptr;
    if (!picker || !window || !item)
        return;
    const wxString header = m_Grid.CellGetValue(0, col);
    const bool mainRule = header == platform::ToWx("主项规则");
    const bool relatedRule = header == platform::ToWx("相关项规则");
    const bool unit = header == platform::ToWx("单位");
    if (!mainRule && !relatedRule && !unit)
        return;
    wxListBox* list = picker->List(mainRule    ? CProGridButton::IDC_LIST_MAIN_RULE
                                   : relatedRule ? CProGridButton::IDC_LIST_RELATED_RULE
                                                 : CProGridButton::IDC_LIST_UNIT);
    int widest = 0;
    if (!unit) {
        std::vector<std::string> rules;
        const std::string type = m_pOwnerPage->ProjectType();
        // The rules are read at each press and filtered by flag. Without a settings database or a
        // project type the list opens empty; a failed read returns before the list is cleared or a
        // new pick target is set.
        try {
            if (Program().m_dbSet && !type.empty())
                for (const settingsdb::RuleEntry& rule : settingsdb::ReadRules(*Program().m_dbSet, type))
                    if (rule.strFlag == (mainRule ? "主项" : "相关项"))
                        rules.push_back(rule.strGuize);
        } catch (const std::exception& e) {
            platform::ShowFailure(this, platform::ToWx("计算规则无法读取"), e);
            return;
        }
        list->Clear();
        for (const std::string& rule : rules) {
            list->Append(platform::ToWx(rule));
            widest = std::max(widest, list->GetTextExtent(platform::ToWx(rule)).x);
        }
    }
    long l = 0, t = 0, r = 0, b = 0;
    m_Grid.CellGetRect(row, col, &l, &t, &r, &b);
    const int cellWidth = static_cast<int>(r - l);
    // Only the main rule list grows beyond its cell: a cell 50 wide with a longest rule of 118
    // gives max(50, 120) + 2 = 122, while a related rule cell 80 wide gives 82.
    const int width = (mainRule ? std::max(cellWidth, widest + 2) : cellWidth) + 2;
    const int height = picker->ListHeight(list, mainRule ? 130 : 135);
    // The unit list starts at the cell's left edge. The rule lists end at its right edge, so a
    // wide one grows to the left: with r at 400 and a width of 122 it starts at 278.
    const int left = unit ? static_cast<int>(l) : static_cast<int>(r) - width;
    // Under the cell when it fits in the grid, else above it.
    const int below = static_cast<int>(b) + 2;
    const int top = below + height <= window->GetClientSize().y ? below : static_cast<int>(t) - height;
    // The pick arrives later through the callback, so the cell and its record are noted before the
    // pop-up opens.
    m_iPickRow = row;
    m_iPickCol = col;
    m_pPickItem = item;
    picker->m_onOwnerPick = [this](const wxString& text) { ApplyPickedText(text); };
    const wxPoint screen = window->ClientToScreen(wxPoint(left, top));
    picker->PopUp(3, mainRule ? 5 : relatedRule ? 2 : 3, list, wxRect(screen, wxSize(width, height)));
}

void CDialogMoban::ApplyPickedText(const wxString& text)
{
    // Only the row and record the button was pressed on take the pick.
    auto* item = m_iLevel == 1 ? RowRecord<MINGCHENG>(m_iPickRow) : nullptr;
    // A pick that arrives after another node was selected or rows were deleted finds row -1 and a
    // null record, and is dropped. A row that now carries another item fails the comparison.
    if (!item || item != m_pPickItem)
        return;
    m_Grid.CellSetValue(m_iPickRow, m_iPickCol, text);
    if (std::string* target = CellTarget(m_iPickRow, m_iPickCol))
        *target = platform::ToUtf8(text);
    Changed();
    m_Grid.GridRefresh();
}

// ---- save and close --------------------------------------------------------------

bool CDialogMoban::SaveItemTemplateFile()
{
    m_editor->m_bCutPending = false;
    // When the save fails, m_bEdited keeps its value and the edits stay in memory.
    if (!Library() || !m_pOwnerPage->SaveItemTemplates(platform::ToWx("模板数据没有保存到模板文件中"), this))
        return false;
    m_bEdited = 0;
    // The page's two item trees are refilled here only under this setting.
    if (Program().AppSettings.m_setXiala.iZhuMoban == 1) {
        m_pOwnerPage->FillMainItemTree();
        m_pOwnerPage->FillRelatedItemTree();
    }
    return true;
}

// The pointers in the nodes, the grid rows and the members may refer to records that are gone, so
// the old place is remembered by node texts alone, outermost first and without the root.
void CDialogMoban::RecordsReplaced()
{
    // The node shown before, found again by its texts.
    std::vector<wxString> path;
    for (wxTreeItemId node = m_pTree->GetSelection(); node.IsOk() && node != m_pTree->GetRootItem();
         node = m_pTree->GetItemParent(node))
        path.insert(path.begin(), m_pTree->GetItemText(node));
    FillTemplateTree();
    wxTreeItemId found = m_pTree->GetRootItem();
    // Goes down as far as the texts still match: for the path A, B, C with B gone, A is selected.
    // Among siblings with the same text the first one wins.
    for (const wxString& text : path) {
        wxTreeItemIdValue cookie;
        wxTreeItemId child = m_pTree->GetFirstChild(found, cookie);
        while (child.IsOk() && m_pTree->GetItemText(child) != text)
            child = m_pTree->GetNextChild(found, cookie);
        if (!child.IsOk())
            break;
        found = child;
    }
    // With no match at all the root stays selected, as FillTemplateTree left it, and its grid is
    // already filled.
    if (found.IsOk() && found != m_pTree->GetRootItem()) {
        m_pTree->SelectItem(found);
        OnTreeSelChanged();
    }
}
