#include "libraries/DialogMobanZj.h"

#include "libraries/DataAddPage.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/treectrl.h>

#include <set>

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

}  // namespace

int IsVariableInUse(CDialogMobanZj& editor, const std::string& category, const std::string& variable)
{
    if (variable.empty() || category.empty())
        return 0;
    const std::string key = variable == "空" ? "{" + category + "&" : "{" + category + "&" + variable + "}";
    Project* project = editor.m_pOwnerPage ? editor.m_pOwnerPage->PageProject() : nullptr;
    if (!project || !project->pTable)
        return 0;
    const auto uses = [&key](const RowData& row) {
        return row.strDinge.find(key) != std::string::npos || row.strQingdan.find(key) != std::string::npos;
    };
    for (const auto& row : project->pTable->listRow) {
        if (uses(*row))
            return 1;
        for (const auto& child : row->listChild)
            if (uses(*child))
                return 1;
    }
    return 0;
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
    m_bFillingTree = true;
    m_pTree->DeleteAllItems();
    const wxTreeItemId root = m_pTree->AddRoot(platform::ToWx("增减量模板数据"));
    if (m_pOwnerPage)
        for (const auto& category : m_pOwnerPage->m_listIncrementCategories)
            m_pTree->AppendItem(root, platform::ToWx(category->strName));
    m_pTree->Expand(root);
    m_bFillingTree = false;
}

void CDialogMobanZj::RefreshTree()
{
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
    m_bEdited = 1;
    if (m_pOwnerPage)
        m_pOwnerPage->MarkIncrementTreesStale();
}

void CDialogMobanZj::SetCellText(long row, long col, const std::string& text)
{
    if (row < 1 || row >= m_Grid.RowGetCount() || col < kFirstText || !m_pOwnerPage)
        return;
    const wxString inUse = platform::ToWx("%s……已经被工程使用，不允许被修改！");
    if (m_iLevel == 0 && col == 2) {
        auto* category = RowRecord<LEIBIE>(row);
        if (!category)
            return;
        if (text != category->strName) {
            if (IsVariableInUse(*this, category->strName, "空"))
                platform::Inform(wxString::Format(inUse, platform::ToWx(category->strName)), this);
            else if (IsReferableName(text, "变量分类", this) && !FindTemplateCategory(m_pOwnerPage->m_listIncrementCategories, text))
                category->strName = text;
        }
        m_Grid.CellSetText(row, col, category->strName);
        if (!m_bPasting)
            RefreshTree();
        return;
    }
    auto* variable = m_iLevel == 1 && m_pLeibie ? RowRecord<MINGCHENG>(row) : nullptr;
    if (!variable)
        return;
    if (col == 2) {
        if (text != variable->strName) {
            if (IsVariableInUse(*this, m_pLeibie->strName, variable->strName))
                platform::Inform(wxString::Format(inUse, platform::ToWx(variable->strName)), this);
            else if (IsReferableName(text, "变量名称", this) && !FindTemplateItem(m_pLeibie, text))
                variable->strName = text;
        }
        m_Grid.CellSetText(row, col, variable->strName);
    } else if (col == 3) {
        variable->strVal = text;
        m_Grid.CellSetText(row, col, text);
    } else if (col == 4) {
        variable->strBeizhu = text;
        m_Grid.CellSetText(row, col, text);
    }
}

void CDialogMobanZj::OnGridCellEndEdit(long row, long col)
{
    Changed();
    SetCellText(row, col, platform::ToUtf8(m_Grid.CellGetValue(row, col)));
}

void CDialogMobanZj::TakeGridOrder()
{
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
        InsertRecordRow(m_pOwnerPage->m_listIncrementCategories, std::make_unique<LEIBIE>());
    } else {
        auto variable = std::make_unique<MINGCHENG>();
        variable->pLeibie = m_pLeibie;
        InsertRecordRow(m_pLeibie->listMingcheng, std::move(variable));
    }
}

bool CDialogMobanZj::SaveIncrementTemplates()
{
    m_editor->m_bCutPending = false;
    Project* project = m_pOwnerPage ? m_pOwnerPage->PageProject() : nullptr;
    if (!project)
        return false;
    // A category name is written once (new, still unnamed categories share
    // the empty one), so reading the tables back doubles nothing.
    std::vector<std::string> categories;
    std::set<std::string> written;
    std::vector<ZJ_Val> values;
    IncrementVariables map;
    for (const auto& category : m_pOwnerPage->m_listIncrementCategories) {
        if (written.insert(category->strName).second)
            categories.push_back(category->strName);
        for (const auto& variable : category->listMingcheng) {
            values.push_back({category->strName, variable->strName, variable->strVal, variable->strBeizhu,
                              static_cast<int>(values.size())});
            map.values[category->strName + "&" + variable->strName] = variable->strVal;
        }
    }
    if (!m_pOwnerPage->SaveIncrementTemplates(categories, values, platform::ToWx("增减量模板数据没有保存"), this))
        return false;
    m_pOwnerPage->m_mapIncrementValues = std::move(map);
    m_pOwnerPage->MarkIncrementTreesStale();
    m_bEdited = 0;
    return true;
}
