// Batch modify: the rows of the drawing that meet the dialog's conditions
// shown, or changed together as one undo step, worked out on drafts of the
// rows and made by the step.
#include "drawing/panes/OutputWnd.h"

#include "calc/IncrementVariables.h"
#include "calc/RuleLanguage.h"
#include "drawing/panes/PLXiugaiDlg.h"
#include "drawing/panes/RowFieldChecks.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

bool DataTableBatchMatches(const std::vector<CPLXiugaiDlg::Condition>& conditions, const RowData& row)
{
    for (const auto& condition : conditions)
        if (row.*(condition.field) != condition.text)
            return false;
    return true;
}

}  // namespace

void COutputWnd::BindBatchCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnBatchModifyCommand(); }, cmd::ID_TABLE_BATCH_MODIFY);
    MarkBuilt(cmd::ID_TABLE_BATCH_MODIFY);
}

void COutputWnd::MakeBatchModifyDialog()
{
    m_pBatchModifyDlg = new CPLXiugaiDlg(this);
    m_pBatchModifyDlg->m_pOutputWnd = this;
}

void COutputWnd::OnBatchModifyCommand()
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject)
        return;
    if (view->m_pProject->iShenji == 1) {
        platform::Inform(wxString::FromUTF8("审核状态下不允许使用此功能！"), this);
        return;
    }
    const RowData* row = RowOfLine(SelectedLine());
    if (!row) {
        platform::Inform(wxString::FromUTF8("请选中一行要修改的数据，用作初始化，这样可以减少您的输入工作！"), this);
        return;
    }
    if (!m_pBatchModifyDlg)
        MakeBatchModifyDialog();
    m_pBatchModifyDlg->FillNormTree();
    m_pBatchModifyDlg->ClearFields();
    m_pBatchModifyDlg->PreloadConditions(*row);
    m_pBatchModifyDlg->Show();
    m_pBatchModifyDlg->Raise();
}

void COutputWnd::PreviewBatchModify()
{
    if (!m_pBatchModifyDlg)
        return;
    const std::vector<CPLXiugaiDlg::Condition> conditions = m_pBatchModifyDlg->Conditions();
    if (conditions.empty()) {
        platform::Inform(wxString::FromUTF8("请设置修改条件！"), m_pBatchModifyDlg);
        return;
    }
    m_iShowAll = 0;
    PlaceRows([&](const RowData& row) { return DataTableBatchMatches(conditions, row); }, RowPlacing::MatchingOnly);
    ShowElementsOfShownRows();
}

void COutputWnd::ApplyBatchModify()
{
    CVeltranoView* view = View();
    if (!m_pBatchModifyDlg || !view || !view->m_pProject)
        return;
    Project& project = *view->m_pProject;
    // Review may have begun while the dialog stayed open.
    if (project.iShenji == 1) {
        platform::Inform(wxString::FromUTF8("审核状态下不允许使用此功能！"), m_pBatchModifyDlg);
        return;
    }
    const std::vector<CPLXiugaiDlg::Condition> conditions = m_pBatchModifyDlg->Conditions();
    if (conditions.empty()) {
        platform::Inform(wxString::FromUTF8("请设置修改条件！"), m_pBatchModifyDlg);
        return;
    }
    std::vector<CPLXiugaiDlg::Change> changes = m_pBatchModifyDlg->Changes();
    if (changes.empty()) {
        platform::Inform(wxString::FromUTF8("请设置要修改的数据！"), m_pBatchModifyDlg);
        return;
    }
    for (auto& change : changes)
        if (change.field == &RowData::strXGongshi)
            change.text = calc::FoldEnteredRule(change.text);
    // A figure the rows could not be counted by would drop them out of
    // every total: refused with the dialog still open.
    std::optional<IncrementVariables> increments;
    for (const auto& change : changes) {
        const bool increment = change.field == &RowData::strDinge;
        std::string refusal;
        if (change.field == &RowData::strXishu) {
            refusal = MultipleRefusal(&project.m_mapVariables, change.text);
        } else if (increment || change.field == &RowData::strQingdan) {
            if (!increments) {
                try {
                    LoadIncrementVariables(increments.emplace(), project);
                } catch (const std::exception& ex) {
                    platform::ShowFailure(m_pBatchModifyDlg, wxString::FromUTF8("批量修改没有保存。"), ex);
                    return;
                }
            }
            refusal = AmountRefusal(increment ? "增量" : "扣减", *increments, &project.m_mapVariables, change.text);
        }
        if (!refusal.empty()) {
            platform::Inform(platform::ToWx(refusal), m_pBatchModifyDlg);
            return;
        }
    }

    // Judged before anything changes: a change of a tested field does not
    // make a row match, or stop matching, half-way.
    std::vector<RowData*> matched;
    for (RowData* row : DrawingRows())
        ForEachRowPart(*row, [&](RowData& part) {
            if (DataTableBatchMatches(conditions, part))
                matched.push_back(&part);
        });
    // The change takes no row out and puts none in: the rows matched before
    // it are the lines shown after it, in table order.
    const auto place = [&] {
        m_iShowAll = 0;
        std::vector<std::pair<RowData*, bool>> lines;
        lines.reserve(matched.size());
        for (RowData* row : matched)
            lines.emplace_back(row, false);
        PlaceRows(lines);
        ShowElementsOfShownRows();
    };
    if (matched.empty()) {
        place();
        return;
    }

    // An empty rule is no rule: it is left as it was.
    const auto ignored = [](const CPLXiugaiDlg::Change& change) {
        return change.field == &RowData::strXGongshi && change.text.empty();
    };
    // Only a new rule rebuilds formulas, from the rows as changed: drafts
    // of thousands of whole rows are made for it alone. Each field changes
    // once, so the other changes compare with the rows themselves.
    const bool rules = std::any_of(changes.begin(), changes.end(), [&](const CPLXiugaiDlg::Change& change) {
        return change.field == &RowData::strXGongshi && !ignored(change);
    });
    RowDrafts drafts;
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kRowValues;
    std::vector<RowData*> ruleChanged;
    for (RowData* row : matched) {
        RowData* draft = rules ? &drafts.Of(*row) : nullptr;
        for (const auto& change : changes) {
            if (ignored(change))
                continue;
            const std::string& field = (draft ? *draft : *row).*(change.field);
            if (field == change.text)
                continue;
            RecordRowChange(*payload, change.column, field, change.text, row);
            if (draft)
                draft->*(change.field) = change.text;
            if (change.field == &RowData::strXGongshi)
                ruleChanged.push_back(row);
        }
    }
    std::vector<std::string> refusals;
    const bool built = RebuildRuleGroups(drafts, ruleChanged, *payload, refusals);
    TellRefusals(refusals, m_pBatchModifyDlg);
    if (payload->rowRecords.empty()) {
        place();
        return;
    }
    // The matching rows are placed afresh after the step, so the step finds
    // no line of theirs to draw: thousands of rows are drawn once, not twice.
    // The grid stays frozen until they are placed, also behind a refusal.
    CancelMove();
    m_grid.GridSetAllowDraw(0);
    m_grid.RowSetCount(1);
    IndexLines();
    MakeRowChanges(std::move(payload), built, m_pBatchModifyDlg, "批量修改没有保存。");
    place();
}
