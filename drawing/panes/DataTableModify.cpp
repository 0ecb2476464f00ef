// 修改勾选行: chosen fields of every ticked row replaced, prefixed, suffixed
// or, for the multiple, added to or multiplied, as one undo step. The
// change is worked out on drafts of the rows and made by its step.
#include "drawing/panes/OutputWnd.h"

#include "calc/VariableForm.h"
#include "drawing/panes/DialogXiugaiGouxuan.h"
#include "drawing/Chexiao.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"
#include "ui/GridLineColours.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// One field the dialog may change, in the order the command applies them.
struct ModifiableField {
    // The field is applied only when this dialog member is 1; any other value leaves it alone in
    // every ticked row.
    int CDialogXiugaiGouxuan::*flag;
    int CDialogXiugaiGouxuan::*pos;  // null: no placement
    wxString CDialogXiugaiGouxuan::*text;
    // Also tells the special cases apart: OnModifyTickedRows compares this pointer with strXishu
    // and strXGongshi to choose the multiple's arithmetic and the rebuilding of formulas.
    std::string RowData::*field;
    const char* name;    // the row column of the undo record
    const char* header;  // the grid column whose change flag it sets
};

// Member pointers let one loop serve all fields, and the order here is the order of a row's undo
// records. A further plain text field needs only an entry here and its dialog members.
const ModifiableField kModifiableFields[] = {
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

}  // namespace

void COutputWnd::BindModifyCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnModifyTickedRows(); }, cmd::ID_TABLE_MODIFY_TICKED);
    MarkBuilt(cmd::ID_TABLE_MODIFY_TICKED);
}

// Appends without merging, unlike CellWrites::Record, so a caller must record a field once per
// row. The row must be the real one, not its draft: the record goes into the undo step, which
// outlives the drafts of the command.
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

// Recomputes the groups of the given rows on the drafts, drops the groups that would lose their
// quantity and adds the formula records to the payload. The rows' own field records must already
// be in the payload, because those of refused groups are taken out again here. Returns false when
// a formula could not be built for want of parameters; refused groups are reported through
// refusals instead.
bool COutputWnd::RebuildRuleGroups(RowDrafts& drafts, const std::vector<RowData*>& rows, UndoModifyPayload& payload,
                                   std::vector<std::string>& refusals)
{
    CVeltranoView* view = View();
    if (!view)
        return true;
    // Each group once, with the first of its rows whose rule changed: the
    // rule a refusal names.
    std::vector<std::pair<RowData*, RowData*>> mains;
    // With rows A1, A2 and B1 of groups A and B, insert succeeds for A1 and B1 only, so mains
    // holds (A, A1) and (B, B1).
    std::unordered_set<const RowData*> seen;
    for (RowData* row : rows)
        if (RowData& main = row->MainRow(); seen.insert(&main).second)
            mains.emplace_back(&main, row);
    // The formulas must be copied before the recompute below overwrites them in the drafts; they
    // become the old values of the undo records. Every part of a group is taken, since a rule
    // changed in one row can change the formula of another.
    std::vector<std::pair<RowData*, std::string>> before;
    for (const auto& [main, changed] : mains)
        ForEachRowPart(drafts.Of(*main), [&](RowData& part) { before.emplace_back(&drafts.Real(part), part.strGong); });
    bool built = true;
    // Runs over the changed rows, not the groups, and does not stop at a failure: one group
    // without parameters must not keep the others from being rebuilt.
    for (RowData* row : rows)
        if (!RecomputeAfterRuleChange(*view, drafts, drafts.Of(*row)))
            built = false;
    // A rule that counts nothing of what the row counted is no change.
    std::unordered_set<const RowData*> refused;
    for (const auto& [main, changed] : mains) {
        const QuantityCause cause{"计算规则", drafts.Of(*changed).strXGongshi};
        // RowLeftUncounted compares each draft with its real row, so a group that gave no quantity
        // before is not refused for giving none now. A name the change blanked refuses the group
        // as well.
        if (std::string refusal = RowLeftUncounted(drafts, *main, &cause); !refusal.empty()) {
            refused.insert(main);
            refusals.push_back(std::move(refusal));
            drafts.Forget(*main);
        }
    }
    // Everything recorded for a refused group goes, not just its rule: if floor and rule were both
    // replaced, the floor stays as it was too. The element changes are recorded only after the
    // refused drafts are forgotten.
    std::erase_if(payload.rowRecords,
                  [&refused](const auto& record) { return refused.count(&record->pRow->MainRow()) != 0; });
    drafts.RecordElementChanges(payload);
    // These records come after all the field records, so that a replay, which may rebuild formulas
    // from a changed rule, ends on the recorded ones.
    for (const auto& [real, formula] : before) {
        if (refused.count(&real->MainRow()) != 0)
            continue;
        const RowData& draft = drafts.Of(*real);
        // Where the replay does not rebuild the formulas, the formula is recorded even if its text
        // is the same, with old and new equal.
        if (draft.strGong != formula || !ReplayRebuildsFormulas(*view, *real))
            RecordRowChange(payload, "strGong", formula, draft.strGong, real);
    }
    return built;
}

// Joins the refusals into one message, a line for each. An empty list shows nothing, so callers
// need not check first.
void COutputWnd::TellRefusals(const std::vector<std::string>& refusals, wxWindow* parent)
{
    std::string text;
    for (const std::string& line : refusals)
        text += (text.empty() ? "" : "\n") + line;
    if (!text.empty())
        platform::Inform(platform::ToWx(text), parent);
}

// Shared by the cell edit and the batch modify, which have both checked the view and its project
// before calling. The payload passes to the step, and false means the step was not made and the
// project is not marked as changed. The cell edit passes built as true because it tells of missing
// parameters itself, after its refusals.
bool COutputWnd::MakeRowChanges(std::unique_ptr<UndoModifyPayload> payload, bool built, wxWindow* parent,
                                const char* failure)
{
    CVeltranoView* view = View();
    std::unique_ptr<CBu> step = view->NewUndoStep();
    step->m_iKind = undo_kind::kModify;
    step->m_payload = std::move(payload);
    if (!view->MakeStep(std::move(step), wxString::FromUTF8(failure)))
        return false;
    view->m_pProject->iChanged = 1;
    if (!built)
        platform::Inform(wxString::FromUTF8(calc::kParametersEmptyMessage.data(), calc::kParametersEmptyMessage.size()),
                         parent);
    return true;
}

// Works in two stages: drafts and records are prepared for all ticked rows, then a single step
// stores them. Until MakeRowChanges runs, the real rows keep their values.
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
    Project& project = *view->m_pProject;
    CDialogXiugaiGouxuan dialog(this);
    dialog.m_pVariables = &project.m_mapVariables;
    if (dialog.ShowModal() != wxID_OK)
        return;

    const bool review = project.iShenji == 1;
    std::vector<RowData*> rows;
    for (long line : lines)
        rows.push_back(RowOfLine(line));
    RowDrafts drafts;
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kRowValues;
    std::vector<RowData*> ruleChanged;
    for (RowData* real : rows) {
        RowData* row = &drafts.Of(*real);
        // Taken once per row, before any field, so that several flagged fields give one flag
        // record from the first state to the last.
        const std::string flagsBefore = row->strXiugai;
        for (const ModifiableField& f : kModifiableFields) {
            if (dialog.*f.flag != 1)
                continue;
            std::string& field = (*row).*f.field;
            const std::string old = field;
            const std::string text = platform::ToUtf8(dialog.*f.text);
            if (f.field == &RowData::strXishu)
                field = ResetRowMultiple(old, text, dialog.m_iXishuMode, text);
            else
                field = ResetRowText(old, text, f.pos ? dialog.*f.pos : 0);
            // Recorded even when the new text equals the old one, so the payload is empty only if
            // no field was chosen or every row was refused.
            RecordRowChange(*payload, f.name, old, field, real);
            // Goes by the field, not by a difference in text: replacing a rule with the same rule
            // still recomputes its group.
            if (f.field == &RowData::strXGongshi)
                ruleChanged.push_back(real);
            // In review a changed field is flagged as a typed edit flags it;
            // rows the review deleted or added carry no flags.
            const int flag = ChangeFlagIndex(wxString::FromUTF8(f.header));
            if (review && field != old && flag >= 0 && row->iDelFlag != 1 && row->iDelFlag != 2) {
                // Pads a short or empty flag string so the index below exists, keeping flags
                // already set. With indexes 0 and 1 changed, an empty string ends as
                // 1100000000000000.
                if (row->strXiugai.size() < 16)
                    row->strXiugai.resize(16, '0');
                row->strXiugai[static_cast<std::size_t>(flag)] = '1';
            }
        }
        if (row->strXiugai != flagsBefore)
            RecordRowChange(*payload, "strXiugai", flagsBefore, row->strXiugai, real);
    }
    std::vector<std::string> refusals;
    // Must follow the loop over all rows: rows of one group share a recompute, which should see
    // every changed field in the drafts.
    const bool built = RebuildRuleGroups(drafts, ruleChanged, *payload, refusals);
    // The step's redo shows the changed rows and the groups whose formulas
    // were rebuilt again; the ticks stay. Refused rows are told after.
    if (payload->rowRecords.empty() || !MakeRowChanges(std::move(payload), built, this, "修改没有保存。")) {
        TellRefusals(refusals, this);
        return;
    }
    TellRefusals(refusals, this);
    m_grid.GridSetAllowDraw(0);
    RenumberRows(1);
    // RenumberRows gives lines their usual colours, so the ticked colour has to be set after it.
    for (long line : lines) {
        m_grid.CellSetChecked(line, 1, 1);
        m_grid.RowSetBackColor(line, frame::kTickedLineColour);
    }
    m_grid.GridSetAllowDraw(1);
    m_grid.GridRefresh();
}
