// 修改勾选行: chosen fields of every ticked row replaced, prefixed, suffixed
// or, for the multiple, added to or multiplied, as one undo step.
#include "drawing/panes/OutputWnd.h"

#include "calc/VariableForm.h"
#include "drawing/panes/DialogXiugaiGouxuan.h"
#include "drawing/Chexiao.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ColumnSetters.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"

#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int kDataTableModifyCommand = cmd::ID_TABLE_MODIFY_TICKED;
constexpr unsigned kDataTableModifyTicked = 0x00FFFF;

// One field the dialog may change, in the order the command applies them.
struct DataTableModifyField {
    int CDialogXiugaiGouxuan::*flag;
    int CDialogXiugaiGouxuan::*pos;  // null: no placement
    wxString CDialogXiugaiGouxuan::*text;
    std::string RowData::*field;
    const char* name;    // the row column of the undo record
    const char* header;  // the grid column whose change flag it sets
};

const DataTableModifyField kDataTableModifyFields[] = {
    {&CDialogXiugaiGouxuan::m_iFenbu, &CDialogXiugaiGouxuan::m_iFenbuPos, &CDialogXiugaiGouxuan::m_strFenbu,
     &RowData::strFenbu, "strFenbu", "楼层"},
    {&CDialogXiugaiGouxuan::m_iBuwei, &CDialogXiugaiGouxuan::m_iBuweiPos, &CDialogXiugaiGouxuan::m_strBuwei,
     &RowData::strBuwei, "strBuwei", "房号"},
    {&CDialogXiugaiGouxuan::m_iXitong, &CDialogXiugaiGouxuan::m_iXitongPos, &CDialogXiugaiGouxuan::m_strXitong,
     &RowData::strXitong, "strXitong", "系统"},
    {&CDialogXiugaiGouxuan::m_iZhilu, &CDialogXiugaiGouxuan::m_iZhiluPos, &CDialogXiugaiGouxuan::m_strZhilu,
     &RowData::strZhilu, "strZhilu", "支路"},
    {&CDialogXiugaiGouxuan::m_iBeizhu, &CDialogXiugaiGouxuan::m_iBeizhuPos, &CDialogXiugaiGouxuan::m_strBeizhu,
     &RowData::strBeizhu, "strBeizhu", "用途"},
    {&CDialogXiugaiGouxuan::m_iMingcheng, &CDialogXiugaiGouxuan::m_iMingchengPos,
     &CDialogXiugaiGouxuan::m_strMingcheng, &RowData::strMingcheng, "strMingcheng", "项目名称"},
    {&CDialogXiugaiGouxuan::m_iGuige, &CDialogXiugaiGouxuan::m_iGuigePos, &CDialogXiugaiGouxuan::m_strGuige,
     &RowData::strGuige, "strGuige", "项目位置"},
    {&CDialogXiugaiGouxuan::m_iDanwei, nullptr, &CDialogXiugaiGouxuan::m_strDanwei, &RowData::strDanwei,
     "strDanwei", "单位"},
    {&CDialogXiugaiGouxuan::m_iXishu, nullptr, &CDialogXiugaiGouxuan::m_strXishu, &RowData::strXishu, "strXishu",
     "倍数"},
    {&CDialogXiugaiGouxuan::m_iGuize, nullptr, &CDialogXiugaiGouxuan::m_strGuize, &RowData::strXGongshi,
     "strXGongshi", "计算规则"},
};

RowData& DataTableModifyMain(RowData& row)
{
    return row.pParent ? *row.pParent : row;
}

}  // namespace

void COutputWnd::BindModifyCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnModifyTickedRows(); }, kDataTableModifyCommand);
    MarkBuilt(kDataTableModifyCommand);
}

void COutputWnd::RecordRowChange(UndoModifyPayload& payload, const char* column, const std::string& old,
                                 const std::string& now, RowData* row)
{
    auto change = std::make_unique<CHEXIAO_XIUGAI_ROW>();
    change->strColumn = column;
    change->strOld = old;
    change->strNew = now;
    change->pRow = row;
    payload.rowRecords.push_back(std::move(change));
}

void COutputWnd::RevertRowChanges(const UndoModifyPayload& payload)
{
    for (auto it = payload.rowRecords.rbegin(); it != payload.rowRecords.rend(); ++it)
        SetRowColumnValue(*(*it)->pRow, (*it)->strColumn, (*it)->strOld);
}

bool COutputWnd::RebuildRuleGroups(ManageFile& store, platform::Database& db, const std::vector<RowData*>& rows,
                                   UndoModifyPayload& payload)
{
    CVeltranoView* view = View();
    if (!view)
        return true;
    std::vector<RowData*> mains;
    std::unordered_set<const RowData*> seen;
    for (RowData* row : rows)
        if (RowData& main = DataTableModifyMain(*row); seen.insert(&main).second)
            mains.push_back(&main);
    std::vector<std::pair<RowData*, std::string>> before;
    for (RowData* main : mains)
        ForEachRowPart(*main, [&](RowData& part) { before.emplace_back(&part, part.strGong); });
    bool built = true;
    for (RowData* row : rows)
        if (!RecomputeAfterRuleChange(*view, store, db, *row))
            built = false;
    for (const auto& [row, formula] : before)
        if (row->strGong != formula || !RowGroupHasElements(*row))
            RecordRowChange(payload, "strGong", formula, row->strGong, row);
    return built;
}

bool COutputWnd::StoreRowChanges(const std::vector<RowData*>& rows, const std::vector<RowData*>& ruleChanged,
                                 UndoModifyPayload& payload, RowRollback& keep, wxWindow* parent,
                                 const char* failure)
{
    CVeltranoView* view = View();
    try {
        platform::Database& db = view->m_pProject->Db();
        ManageFile store(view->m_strAppFolderA);
        platform::Transaction tx(db);
        for (RowData* row : rows)
            store.Access_UpdataRow(db, *row);
        const bool built = RebuildRuleGroups(store, db, ruleChanged, payload);
        tx.Commit();
        if (!built)
            platform::Inform(
                wxString::FromUTF8(calc::kParametersEmptyMessage.data(), calc::kParametersEmptyMessage.size()), parent);
        return true;
    } catch (const std::exception& e) {
        RevertRowChanges(payload);
        keep.Restore();
        platform::ShowFailure(parent, wxString::FromUTF8(failure), e);
        return false;
    }
}

void COutputWnd::OnModifyTickedRows()
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject)
        return;
    std::vector<long> lines;
    for (long line = 1; line < m_grid.RowGetCount(); ++line)
        if (m_grid.CellGetChecked(line, 1) == 1 && RowOfLine(line))
            lines.push_back(line);
    if (lines.empty()) {
        platform::Inform(wxString::FromUTF8("没有数据行被勾选"), this);
        return;
    }
    CDialogXiugaiGouxuan dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;

    Project& project = *view->m_pProject;
    const bool review = project.iShenji == 1;
    std::vector<RowData*> rows;
    for (long line : lines)
        rows.push_back(RowOfLine(line));
    RowRollback keep;
    std::vector<std::string> flagsBefore;
    for (RowData* row : rows) {
        keep.Keep(DataTableModifyMain(*row));
        flagsBefore.push_back(row->strXiugai);
    }
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = 4;
    std::vector<RowData*> ruleChanged;
    for (RowData* row : rows) {
        for (const DataTableModifyField& f : kDataTableModifyFields) {
            if (dialog.*f.flag != 1)
                continue;
            std::string& field = (*row).*f.field;
            const std::string old = field;
            const std::string text = platform::ToUtf8(dialog.*f.text);
            if (f.field == &RowData::strXishu)
                field = ResetRowMultiple(old, text, dialog.m_iXishuMode, text);
            else
                field = ResetRowText(old, text, f.pos ? dialog.*f.pos : 0);
            RecordRowChange(*payload, f.name, old, field, row);
            if (f.field == &RowData::strXGongshi)
                ruleChanged.push_back(row);
            // In review a changed field is flagged as a typed edit flags it;
            // rows the review deleted or added carry no flags.
            const int flag = ChangeFlagIndex(wxString::FromUTF8(f.header));
            if (review && field != old && flag >= 0 && row->iDelFlag != 1 && row->iDelFlag != 2) {
                if (row->strXiugai.size() < 16)
                    row->strXiugai.resize(16, '0');
                row->strXiugai[static_cast<std::size_t>(flag)] = '1';
            }
        }
    }
    if (!StoreRowChanges(rows, ruleChanged, *payload, keep, this, "修改没有保存。")) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i]->strXiugai = flagsBefore[i];
        return;
    }
    CBu* step = view->BeginUndoStep();
    step->m_iKind = undo_kind::kModify;
    step->m_pModify = std::move(payload);
    project.iChanged = 1;

    // The changed rows and the groups whose formulas were rebuilt shown
    // again; the ticks stay.
    m_grid.GridSetAllowDraw(0);
    std::unordered_set<RowData*> shown(rows.begin(), rows.end());
    for (RowData* row : ruleChanged) {
        ForEachRowPart(DataTableModifyMain(*row), [&](RowData& part) { shown.insert(&part); });
    }
    for (RowData* row : shown)
        if (const long line = LineOfRow(row); line >= 1)
            RenderDataRow(line, row, false);
    RenumberRows(1);
    for (long line : lines) {
        m_grid.CellSetChecked(line, 1, 1);
        m_grid.RowSetBackColor(line, kDataTableModifyTicked);
    }
    m_grid.GridSetAllowDraw(1);
    m_grid.GridRefresh();
}
