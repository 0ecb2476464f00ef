/*
 * Edits categories and variables directly in the page's records and works out at save time what
 * differs from a snapshot taken when they were read. FillVariableTree takes the snapshot, keyed by
 * record address; the selected node decides whether the grid lists the categories (level 0) or the
 * variables of m_pLeibie (level 1). SetCellText and OnDeleteTicked ask IsVariableInUse before a
 * name changes or goes. Edits() turns the differences into a list for the page. After the page has
 * read its records again, RecordsReplaced must run before a row or m_pLeibie is used, as both
 * refer to the old records.
 */
#include "libraries/DialogMobanZj.h"

#include "libraries/DataAddPage.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/treectrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A row refers to a variable as "{category&name}": a "}" in either name ends
// the reference early and an "&" splits it in the wrong place, so such a
// name could never be referred to. Refuses it with a message naming the
// field; true when the name may be taken.
bool IsReferableName(const std::string& name, const char* field, wxWindow* parent)
{
    if (name.find_first_of("}&") == std::string::npos)
        return true;
    platform::Inform(wxString::Format(platform::ToWx("%s“%s”不能含有“}”或“&”：增量和扣减以{分类&名称}引用变量，"
                                                "这个名称无法被引用。"),
                                      platform::ToWx(field), platform::ToWx(name)),
                     parent);
    return false;
}

// Whether the user moved records: the names read (`read`, in the order
// read) of the records still there differ in order from `left`, the names
// those records had when read, in the order the user left them.
bool MovedSinceRead(const std::vector<std::string>& read, const std::vector<std::string>& left)
{
    // Names no longer in `left` are dropped first, so a deletion alone is no move. With A, B, C
    // read and A, C left, kept is A, C and equals `left`: false. With C, A left, kept is still A,
    // C: true.
    std::vector<std::string> kept;
    for (const std::string& name : read)
        if (std::find(left.begin(), left.end(), name) != left.end())
            kept.push_back(name);
    return kept != left;
}

}  // namespace

int IsVariableInUse(CDialogMobanZj& editor, const std::string& category, const std::string& variable)
{
    // A record without a name counts as unused, so a row that was just added can be named or
    // deleted.
    if (variable.empty() || category.empty() || !editor.m_pOwnerPage)
        return 0;
    // For the category "墙", the variable "宽" gives "{墙&宽}", whose closing brace keeps it from
    // matching "{墙&宽度}". "空" gives the open key "{墙&", which matches a reference to whichever
    // variable of the category.
    const std::string key = variable == "空" ? "{" + category + "&" : "{" + category + "&" + variable + "}";
    return editor.m_pOwnerPage->RowsMention(key) ? 1 : 0;
}

CDialogMobanZj::CDialogMobanZj(CDataAddPage* page) : CTemplateEditorDialog(page, IDD)
{
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, [this](CVuRaVOEvent& e) {
        if (e.nCol == kTickColumn && RowRecord<void>(e.nRow))
            m_editor->PaintTick(e.nRow);
    }, IDC_GRID);
}

void CDialogMobanZj::FillVariableTree()
{
    // The snapshot is keyed by address, so entries of the previous records must go before the new
    // ones are entered. Clearing m_removed as well forgets deletions that belonged to the old
    // records.
    m_categoryOrigin.clear();
    m_variableOrigin.clear();
    m_categoryOrder.clear();
    m_variableOrder.clear();
    m_removed.clear();
    if (m_pOwnerPage)
        for (const auto& category : m_pOwnerPage->m_listIncrementCategories) {
            m_categoryOrigin[category.get()] = category->strName;
            m_categoryOrder.push_back(category->strName);
            // The reference makes an entry for a category without variables too, so its order as
            // read is an empty list.
            auto& order = m_variableOrder[category->strName];
            for (const auto& v : category->listMingcheng) {
                m_variableOrigin[v.get()] = {category->strName, v->strName, v->strVal, v->strBeizhu, 0};
                order.push_back(v->strName);
            }
        }
    m_bFillingTree = true;
    m_pTree->DeleteAllItems();
    const wxTreeItemId root = m_pTree->AddRoot(platform::ToWx("增减量模板数据"));
    if (m_pOwnerPage)
        for (const auto& category : m_pOwnerPage->m_listIncrementCategories)
            m_pTree->AppendItem(root, platform::ToWx(category->strName));
    m_pTree->Expand(root);
    m_bFillingTree = false;
}

std::string CDialogMobanZj::ShownCategory() const
{
    return m_iLevel == 1 && m_pLeibie ? m_pLeibie->strName : std::string();
}

void CDialogMobanZj::RecordsReplaced(const std::string& shown)
{
    // The pointer and the grid rows still refer to records the page has replaced, so both are
    // dropped before anything else. One row stays: row 0 is the heading, records start at row 1.
    m_pLeibie = nullptr;
    m_Grid.RowSetCount(1);
    FillVariableTree();
    // The root is the fallback when no category was shown or when the one shown has been renamed
    // or removed in the new records.
    wxTreeItemId select = m_pTree->GetRootItem();
    if (!shown.empty()) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = m_pTree->GetFirstChild(select, cookie); c.IsOk(); c = m_pTree->GetNextChild(select, cookie))
            if (platform::ToUtf8(m_pTree->GetItemText(c)) == shown) {
                select = c;
                break;
            }
    }
    m_bFillingTree = true;
    m_pTree->SelectItem(select);
    m_bFillingTree = false;
    // The level is shown by this direct call, after the flag is down again, so the grid is filled
    // even if the node was already the selected one.
    OnTreeSelChanged();
}

void CDialogMobanZj::RefreshTree()
{
    // Category names and their order change at level 0. At level 1 the selected node is one of the
    // children deleted below, so a rebuild there would lose the selection.
    if (m_iLevel != 0 || !m_pOwnerPage)
        return;
    m_bFillingTree = true;
    const wxTreeItemId root = m_pTree->GetRootItem();
    m_pTree->DeleteChildren(root);
    for (const auto& category : m_pOwnerPage->m_listIncrementCategories)
        m_pTree->AppendItem(root, platform::ToWx(category->strName));
    m_pTree->Expand(root);
    m_bFillingTree = false;
}

void CDialogMobanZj::OnTreeSelChanged()
{
    // No level is valid until m_pLeibie matches the new selection; 0 or 1 is set again just before
    // the grid is filled.
    m_iLevel = -1;
    m_editor->m_bCutPending = false;
    const wxTreeItemId selected = m_pTree->GetSelection();
    const bool category = selected.IsOk() && selected != m_pTree->GetRootItem();
    m_pLeibie = nullptr;
    if (category && m_pOwnerPage) {
        // The last category of the name (there is one: names are not taken twice).
        const std::string name = platform::ToUtf8(m_pTree->GetItemText(selected));
        for (const auto& c : m_pOwnerPage->m_listIncrementCategories)
            if (c->strName == name)
                m_pLeibie = c.get();
    }
    m_iLevel = category ? 1 : 0;
    ShowLevel();
}

void CDialogMobanZj::ShowLevel()
{
    if (m_iLevel == 0)
        platform::LayOutVuRaVO(m_Grid, {{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}, {platform::ToWx("变量分类"), 600}},
                               1);
    else
        platform::LayOutVuRaVO(m_Grid,
                               {{platform::ToWx("序号"), 30},
                                {platform::ToWx("选"), 21},
                                {platform::ToWx("变量名称"), 100},
                                {platform::ToWx("值"), 100},
                                {platform::ToWx("描述"), 380}},
                               1);
    m_Grid.GridSetAllowDraw(0);
    if (m_iLevel == 0 && m_pOwnerPage) {
        for (const auto& category : m_pOwnerPage->m_listIncrementCategories) {
            const long row = platform::AppendVuRaVORow(m_Grid);
            PrepareRow(row);
            // The row carries the address of its record in the tick column, so it still leads to
            // that record when its position in the grid no longer matches the position in the
            // list.
            m_Grid.CellSetItemPtr(row, kTickColumn, category.get());
            m_Grid.CellSetText(row, 2, category->strName);
        }
    } else if (m_iLevel == 1 && m_pLeibie) {
        for (const auto& variable : m_pLeibie->listMingcheng) {
            const long row = platform::AppendVuRaVORow(m_Grid);
            PrepareRow(row);
            m_Grid.CellSetItemPtr(row, kTickColumn, variable.get());
            m_Grid.CellSetText(row, 2, variable->strName);
            m_Grid.CellSetText(row, 3, variable->strVal);
            m_Grid.CellSetText(row, 4, variable->strBeizhu);
        }
    }
    NumberRows();
    m_Grid.GridSetAllowDraw(1);
}

void CDialogMobanZj::Changed()
{
    // The page's increment trees go stale at the edit, not at the save, because the edit already
    // changes the records the page holds.
    m_bEdited = 1;
    if (m_pOwnerPage)
        m_pOwnerPage->MarkIncrementTreesStale();
}

void CDialogMobanZj::SetCellText(long row, long col, const std::string& text)
{
    // Row 0 is the heading, and columns before kFirstText hold the number and the tick, so neither
    // takes text.
    if (row < 1 || row >= m_Grid.RowGetCount() || col < kFirstText || !m_pOwnerPage)
        return;
    const wxString inUse = platform::ToWx("%s……已经被工程使用，不允许被修改！");
    if (m_iLevel == 0 && col == 2) {
        auto* category = RowRecord<LEIBIE>(row);
        if (!category)
            return;
        // An unchanged text skips the checks; otherwise merely leaving the cell of a category in
        // use would bring up the refusal.
        if (text != category->strName) {
            // The order matters: use by the project is tested first, then the characters, then
            // whether another category has the name. Only strName changes here; m_categoryOrigin
            // keeps the name as read, from which Edits() tells the rename.
            if (IsVariableInUse(*this, category->strName, "空"))
                platform::Inform(wxString::Format(inUse, platform::ToWx(category->strName)), this);
            else if (IsReferableName(text, "变量分类", this) && !FindTemplateCategory(m_pOwnerPage->m_listIncrementCategories, text))
                category->strName = text;
        }
        // Written back in both cases, so a refused text gives way to the name the record still
        // has.
        m_Grid.CellSetText(row, col, category->strName);
        // A paste sets many cells in a row; the tree is not rebuilt for each of them.
        if (!m_bPasting)
            RefreshTree();
        return;
    }
    auto* variable = m_iLevel == 1 && m_pLeibie ? RowRecord<MINGCHENG>(row) : nullptr;
    if (!variable)
        return;
    if (col == 2) {
        if (text != variable->strName) {
            // The category's current name is enough for this test: a category that rows refer to
            // is refused a rename, so references cannot still hold an older name.
            if (IsVariableInUse(*this, m_pLeibie->strName, variable->strName))
                platform::Inform(wxString::Format(inUse, platform::ToWx(variable->strName)), this);
            else if (IsReferableName(text, "变量名称", this) && !FindTemplateItem(m_pLeibie, text))
                variable->strName = text;
        }
        m_Grid.CellSetText(row, col, variable->strName);
    } else if (col == 3) {
        // References name the category and the variable, not the value or remark, so these two are
        // taken without a check.
        variable->strVal = text;
        m_Grid.CellSetText(row, col, text);
    } else if (col == 4) {
        variable->strBeizhu = text;
        m_Grid.CellSetText(row, col, text);
    }
}

void CDialogMobanZj::OnGridCellEndEdit(long row, long col)
{
    // Called before the text is checked, so a refused name also raises the edited state. Edits()
    // compares with the snapshot and has nothing to tell for it.
    Changed();
    SetCellText(row, col, platform::ToUtf8(m_Grid.CellGetValue(row, col)));
}

void CDialogMobanZj::TakeGridOrder()
{
    // Edits() reads moves from the order of these lists, so an order that exists only in the grid
    // would not be saved.
    if (m_iLevel == 0 && m_pOwnerPage)
        TakeGridOrderOf(m_pOwnerPage->m_listIncrementCategories);
    else if (m_iLevel == 1 && m_pLeibie)
        TakeGridOrderOf(m_pLeibie->listMingcheng);
}

void CDialogMobanZj::OnDeleteTicked()
{
    if (!m_pOwnerPage)
        return;
    Changed();
    m_editor->m_bCutPending = false;
    const wxString inUse = platform::ToWx("%s……已经被工程使用，不允许被删除！");
    m_Grid.GridSetAllowDraw(0);
    // From the bottom up, so deleting a row does not shift the ones still to be visited: with rows
    // 2 and 3 ticked, 3 goes first and 2 keeps its number.
    for (long row = m_Grid.RowGetCount() - 1; row >= 1; --row) {
        if (!m_Grid.CellGetChecked(row, kTickColumn))
            continue;
        if (m_iLevel == 0) {
            const auto* category = RowRecord<LEIBIE>(row);
            if (!category)
                continue;
            if (IsVariableInUse(*this, category->strName, "空")) {
                platform::Inform(wxString::Format(inUse, platform::ToWx(category->strName)), this);
                continue;
            }
            m_Grid.RowDelete(row, 1);
            // Only a category that was read is in the map and needs a stored removal, under its
            // name as read. One added since then was never stored and simply disappears.
            if (const auto origin = m_categoryOrigin.find(category); origin != m_categoryOrigin.end()) {
                m_removed.push_back({IncrementEdit::Kind::RemoveCategory, origin->second, {}, {}, {}, {}});
                m_categoryOrigin.erase(origin);
            }
            // The variables are freed with their category, so their addresses leave the map first;
            // a later record could get the same address and would pass for a read one. Removing
            // the category covers them, so they get no removals of their own.
            for (const auto& v : category->listMingcheng)
                m_variableOrigin.erase(v.get());
            // Comes last, because the name, the variables and the map key above are still taken
            // from the record.
            EraseRecord(m_pOwnerPage->m_listIncrementCategories, category);
        } else if (m_iLevel == 1 && m_pLeibie) {
            const auto* variable = RowRecord<MINGCHENG>(row);
            if (!variable)
                continue;
            if (IsVariableInUse(*this, m_pLeibie->strName, variable->strName)) {
                platform::Inform(wxString::Format(inUse, platform::ToWx(variable->strName)), this);
                continue;
            }
            m_Grid.RowDelete(row, 1);
            if (const auto origin = m_variableOrigin.find(variable); origin != m_variableOrigin.end()) {
                // A category renamed before the removal is stored under its old name.
                m_removed.push_back({IncrementEdit::Kind::RemoveVariable, origin->second.strLeibie,
                                     origin->second.strName, {}, {}, {}});
                m_variableOrigin.erase(origin);
            }
            EraseRecord(m_pLeibie->listMingcheng, variable);
        }
    }
    NumberRows();
    m_Grid.GridSetAllowDraw(1);
    RefreshTree();
}

void CDialogMobanZj::OnAddRow()
{
    m_editor->m_bCutPending = false;
    if (!m_pOwnerPage || (m_iLevel == 1 && !m_pLeibie) || (m_iLevel != 0 && m_iLevel != 1))
        return;
    Changed();
    if (m_iLevel == 0) {
        // The new record is not entered in m_categoryOrigin, and by that Edits() recognises it as
        // added.
        InsertRecordRow(m_pOwnerPage->m_listIncrementCategories, std::make_unique<LEIBIE>());
    } else {
        auto variable = std::make_unique<MINGCHENG>();
        variable->pLeibie = m_pLeibie;
        InsertRecordRow(m_pLeibie->listMingcheng, std::move(variable));
    }
}

std::vector<IncrementEdit> CDialogMobanZj::Edits() const
{
    using Kind = IncrementEdit::Kind;
    // Removals come first, so a name they free can be taken by an addition or rename after them.
    // m_removed is copied and not emptied, so a refused save can be tried again with the same
    // changes.
    std::vector<IncrementEdit> edits = m_removed;
    if (!m_pOwnerPage)
        return edits;
    // Removals of variables name their category as read; a category renamed
    // since is renamed after them.
    std::vector<std::string> categoryOrder;    // the read categories as the user left them
    for (const auto& category : m_pOwnerPage->m_listIncrementCategories) {
        const std::string& name = category->strName;
        const auto origin = m_categoryOrigin.find(category.get());
        if (origin == m_categoryOrigin.end()) {
            edits.push_back({Kind::AddCategory, name, {}, {}, {}, {}});
        } else {
            categoryOrder.push_back(origin->second);
            // Placed before the category's variables, since their edits use the new name. Renaming
            // "墙" to "墙体" and setting "宽" to 2 gives RenameCategory 墙 to 墙体, then SetValue on 墙体,
            // 宽.
            if (origin->second != name)
                edits.push_back({Kind::RenameCategory, origin->second, {}, name, {}, {}});
        }
        std::vector<std::string> variableOrder;
        for (const auto& v : category->listMingcheng) {
            const auto was = m_variableOrigin.find(v.get());
            if (was == m_variableOrigin.end()) {
                // An added variable carries its value and remark with it, so the comparisons below
                // do not apply to it.
                edits.push_back({Kind::AddVariable, name, v->strName, v->strVal, v->strBeizhu, {}});
                continue;
            }
            // The name as read is kept here, not the current one, so a rename does not look like a
            // move.
            variableOrder.push_back(was->second.strName);
            if (was->second.strName != v->strName)
                edits.push_back({Kind::RenameVariable, name, was->second.strName, v->strName, {}, {}});
            if (was->second.strVal != v->strVal)
                edits.push_back({Kind::SetValue, name, v->strName, v->strVal, {}, {}});
            if (was->second.strBeizhu != v->strBeizhu)
                edits.push_back({Kind::SetRemark, name, v->strName, v->strBeizhu, {}, {}});
        }
        // A move is told only when the user moved: the order another
        // window left stays otherwise.
        if (origin != m_categoryOrigin.end()) {
            const auto known = m_variableOrder.find(origin->second);
            if (MovedSinceRead(known != m_variableOrder.end() ? known->second : std::vector<std::string>(),
                               variableOrder)) {
                // The order is told in current names and includes added variables, as the renames
                // and additions precede it in the list.
                std::vector<std::string> names;
                for (const auto& v : category->listMingcheng)
                    names.push_back(v->strName);
                edits.push_back({Kind::OrderVariables, name, {}, {}, {}, std::move(names)});
            }
        }
    }
    if (MovedSinceRead(m_categoryOrder, categoryOrder)) {
        std::vector<std::string> names;
        for (const auto& category : m_pOwnerPage->m_listIncrementCategories)
            names.push_back(category->strName);
        edits.push_back({Kind::OrderCategories, {}, {}, {}, {}, std::move(names)});
    }
    return edits;
}

bool CDialogMobanZj::SaveIncrementTemplates()
{
    m_editor->m_bCutPending = false;
    if (!m_pOwnerPage || !m_pOwnerPage->HasProject())
        return false;
    // The page reads the variables again after the commit, and this editor
    // with them (RecordsReplaced).
    m_bEdited = 0;
    // Edits() returns its own copies of the strings before the call begins, so the list stays
    // valid while the page replaces the records it was made from.
    if (!m_pOwnerPage->ChangeIncrementVariables(Edits(), platform::ToWx("增减量模板数据没有保存"), this)) {
        // The records and the snapshot are untouched after a refusal, so the state goes back to
        // edited and the changes remain to be saved.
        m_bEdited = 1;
        return false;
    }
    m_pOwnerPage->MarkIncrementTreesStale();
    return true;
}
