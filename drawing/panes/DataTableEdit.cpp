// Cells of the data table written back into their rows, typed or pasted
// or deleted alike: the cell's text into a draft of its row, the draft
// recomputed where its formula depends on the change, and everything of one
// change made by one undo step (kind 3, row records), whose replay stores it
// and shows the lines again. In review mode the column's change flag of the
// row is set with the same step.
#include "drawing/panes/OutputWnd.h"

#include "calc/IncrementVariables.h"
#include "calc/RuleLanguage.h"
#include "calc/VariableForm.h"
#include "drawing/panes/RowFieldChecks.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/TrimBlanks.h"
#include "platform/WxText.h"
#include "ui/GridLineColours.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// How a typed text reaches its field.
enum class FieldKind {
    Text,        // stored as typed
    Amount,      // 增量, 扣减: the row's total follows
    Multiple,    // 倍数: an empty text is refused
    Decimals,    // 小数点: empty or one of "012345", the formula follows
    Rule,        // 计算规则: the formula follows
    Formula,     // 计算式: only for rows whose formula is typed
    Thickness,   // 厚度(m)
    DValue,      // D值: the formula follows
};

struct FieldColumn {
    const char* header;
    std::string RowData::*field;
    const char* name;  // the field's name in an undo record
    int flag;          // its place in strXiugai, -1 for none
    FieldKind kind;
};

constexpr FieldColumn kFieldColumns[] = {
    {"房号", &RowData::strBuwei, "strBuwei", 0, FieldKind::Text},
    {"楼层", &RowData::strFenbu, "strFenbu", 1, FieldKind::Text},
    {"系统", &RowData::strXitong, "strXitong", 2, FieldKind::Text},
    {"支路", &RowData::strZhilu, "strZhilu", 3, FieldKind::Text},
    {"用途", &RowData::strBeizhu, "strBeizhu", 4, FieldKind::Text},
    {"增量", &RowData::strDinge, "strDinge", 5, FieldKind::Amount},
    {"扣减", &RowData::strQingdan, "strQingdan", 6, FieldKind::Amount},
    {"项目特征", &RowData::strNeirong, "strNeirong", 7, FieldKind::Text},
    {"项目名称", &RowData::strMingcheng, "strMingcheng", 8, FieldKind::Text},
    {"项目位置", &RowData::strGuige, "strGuige", 9, FieldKind::Text},
    {"计算规则", &RowData::strXGongshi, "strXGongshi", 10, FieldKind::Rule},
    {"单位", &RowData::strDanwei, "strDanwei", 11, FieldKind::Text},
    {"计算式", &RowData::strGong, "strGong", 12, FieldKind::Formula},
    {"倍数", &RowData::strXishu, "strXishu", 13, FieldKind::Multiple},
    {"D值", &RowData::strXR, "strXR", 14, FieldKind::DValue},
    {"厚度(m)", &RowData::strHoudu, "strHoudu", 15, FieldKind::Thickness},
    {"小数点", &RowData::strDian, "strDian", -1, FieldKind::Decimals},
};

const FieldColumn* FieldColumnOf(const std::string& header)
{
    for (const FieldColumn& column : kFieldColumns)
        if (header == column.header)
            return &column;
    return nullptr;
}

}  // namespace

void COutputWnd::BindEditCommands()
{
    Bind(EVT_VURAVO_CELL_END_EDIT, &COutputWnd::OnGridCellEndEdit, this, kGridId);
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, &COutputWnd::OnGridCheckBox, this, kGridId);
}

void COutputWnd::OnGridCheckBox(CVuRaVOEvent& event)
{
    if (event.nCol == 1 && event.nRow >= 1)
        m_grid.RowSetBackColor(event.nRow, event.iChecked == 1 ? frame::kTickedLineColour : frame::kPlainLineColour);
}

namespace {

// What a cell of the column shows of the field: a formula without its value.
std::string ShownText(bool formula, const std::string& field)
{
    return formula ? field.substr(0, field.find('=')) : field;
}

}  // namespace

struct COutputWnd::CellWrites {
    CellWrites(CVeltranoView& v, Project& p) : view(v), project(p), db(p.Db()) {}

    // A field's change for the undo step; a field changed twice keeps its
    // first old text. Formulas go after every other field, so that the
    // replay, which rebuilds a changed rule from elements, ends on them.
    void Record(const char* name, const std::string& old, const std::string& now, RowData* row)
    {
        auto& list = std::string_view(name) == "strGong" ? formulas : fields;
        for (auto& record : list)
            if (record->pRow == row && record->strColumn == name) {
                record->strNew = now;
                return;
            }
        auto change = std::make_unique<CHEXIAO_XIUGAI_ROW>();
        change->strColumn = name;
        change->strOld = old;
        change->strNew = now;
        change->pRow = row;
        list.push_back(std::move(change));
    }

    struct Cell {
        RowData* row;
        long line, column;
        std::string RowData::*field;
        bool formula;
        // How the row's quantity follows the cell: 0 not at all, 1 its rule,
        // 2 its typed formula, 3 its decimals or D value.
        int recompute;
    };

    CVeltranoView& view;
    Project& project;
    platform::Database& db;
    // The rows as this change leaves them; the table's rows change only
    // when the step is made.
    RowDrafts drafts;
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_ROW>> fields, formulas;
    std::vector<Cell> cells;   // every cell written (its table row), in order
    // Cells given a value of the change although nothing of theirs was
    // written: they show the row again when the change is not made.
    std::vector<Cell> shown;
    // The groups (by their main rows) of which a formula could not be built
    // for want of its parameters (kept as it was); the user is told once the
    // edit is stored.
    std::vector<const RowData*> parametersMissing;
    // Why cells were put back, with the group of each, told after the write.
    struct Refusal {
        const RowData* group;
        std::string text;
    };
    std::vector<Refusal> refusals;
};

int COutputWnd::WriteBackCell(long line, long at, const wxString& cellText, CellSource source, CellWrites& writes)
{
    RowData* real = RowOfLine(line);
    if (line < 1 || at < kFirstFieldColumn || !real)
        return 0;
    const FieldColumn* column = FieldColumnOf(platform::ToUtf8(m_grid.CellGetValue(0, at)));
    if (!column)
        return 0;
    // Earlier cells of the same change are already in the draft.
    RowData* row = &writes.drafts.Of(*real);
    const bool typed = source == CellSource::Typed;
    Project& project = writes.project;
    RowData& main = row->MainRow();
    const bool fromElements = RowGroupHasElements(main);
    std::string& field = (*row).*(column->field);
    const std::string whole = platform::ToUtf8(cellText);
    std::string text = platform::TrimBlanks(whole);
    // Refused input: the stored value goes back into the cell.
    const auto putBack = [&](const std::string& value) {
        m_grid.CellSetValue(line, at, platform::ToWx(value));
        writes.shown.push_back({real, line, at, column->field, column->kind == FieldKind::Formula, 0});
        return 0;
    };
    const auto refuse = [&](const std::string& refusal) {
        writes.refusals.push_back({&real->MainRow(), refusal});
        return putBack(field);
    };
    bool recompute = false;
    // A pasted thickness only changes how the row is shown.
    bool flags = column->flag >= 0;
    switch (column->kind) {
    case FieldKind::Multiple:
        // A multiple, increment or deduction the quantities could not be counted by is no change.
        if (std::string refusal = MultipleRefusal(&project.m_mapVariables, text); !refusal.empty())
            return refuse(refusal);
        break;
    case FieldKind::Amount: {
        IncrementVariables increments;
        LoadIncrementVariables(increments, writes.db);
        if (std::string refusal = AmountRefusal(column->header, increments, &project.m_mapVariables, text);
            !refusal.empty())
            return refuse(refusal);
        break;
    }
    case FieldKind::Decimals:
        // Empty is the rows' own default of 2 decimals, as on the data-add page.
        if (std::string refusal = text.empty() ? std::string() : DecimalsRefusal(text); !refusal.empty())
            return refuse(refusal);
        recompute = true;
        break;
    case FieldKind::Rule:
        if (!typed)
            text = calc::FoldEnteredRule(text);
        if (text.empty()) {
            text = typed ? "面积" : "X";
            putBack(text);
        }
        recompute = true;
        break;
    case FieldKind::Formula:
        if (fromElements)
            return putBack(ShownText(true, field));
        text = platform::TrimBlanks(whole.substr(0, whole.find('=')));
        recompute = true;
        break;
    case FieldKind::DValue:
        recompute = true;
        break;
    case FieldKind::Thickness:
        flags = typed;
        break;
    default:
        break;
    }
    const std::string expressionBefore = ShownText(true, field);
    // A typed formula is recomputed even when unchanged: its variables may
    // have changed since. A pasted one that reads the same changes nothing.
    if (column->kind == FieldKind::Formula ? !typed && text == expressionBefore : text == field)
        return 0;

    // The rows whose texts this write may change, as they are now.
    std::vector<RowData*> group;
    ForEachRowPart(main, [&](RowData& part) { group.push_back(&part); });
    std::vector<std::string> formulasBefore;
    for (const RowData* r : group)
        formulasBefore.push_back(r->strGong);
    const int quantityFollows = column->kind == FieldKind::Rule      ? 1
                                : column->kind == FieldKind::Formula ? 2
                                : recompute                          ? 3
                                                                     : 0;
    writes.cells.push_back({real, line, at, column->field, column->kind == FieldKind::Formula, quantityFollows});
    const std::string before = field;
    const std::string flagsBefore = row->strXiugai;

    field = text;
    const bool flagged = flags && project.iShenji == 1 && row->iDelFlag != 1 && row->iDelFlag != 2 &&
                         (column->kind != FieldKind::Formula || text != expressionBefore);
    if (flagged) {
        if (row->strXiugai.size() < 16)
            row->strXiugai.resize(16, '0');
        row->strXiugai[static_cast<std::size_t>(column->flag)] = '1';
    }
    if (recompute && !RecomputeAfterRuleChange(writes.view, writes.drafts, *row))
        writes.parametersMissing.push_back(&real->MainRow());

    writes.Record(column->name, before, field, real);
    if (row->strXiugai != flagsBefore)
        writes.Record("strXiugai", flagsBefore, row->strXiugai, real);
    // The replay rebuilds a changed rule or decimals from what the group
    // counts, which may not give back the formulas it had.
    const bool rebuilt = ReplayRebuildsFormulas(writes.view, *real);
    for (std::size_t i = 0; i < group.size(); ++i)
        if ((recompute && !rebuilt) || group[i]->strGong != formulasBefore[i])
            if (!(column->kind == FieldKind::Formula && group[i] == row))
                writes.Record("strGong", formulasBefore[i], group[i]->strGong, &writes.drafts.Real(*group[i]));
    return 1;
}

std::string COutputWnd::RowLeftUncounted(RowDrafts& drafts, const RowData& row, const QuantityCause* cause) const
{
    CVeltranoView* view = View();
    if (!view)
        return {};
    std::string refusal;
    ForEachRowPart(row.MainRow(), [&](const RowData& real) {
        if (!refusal.empty())
            return;
        const RowData& draft = drafts.Of(const_cast<RowData&>(real));
        std::string why;
        if (platform::IsBlank(draft.strMingcheng) && !platform::IsBlank(real.strMingcheng)) {
            why = "的项目名称不能为空";
        } else if (cause && RowGivesQuantity(*view, real) && !RowGivesQuantity(*view, draft, &drafts)) {
            why = "的" + cause->header +
                  (platform::TrimBlanks(cause->shown).empty() ? "不能为空" : "为“" + cause->shown + "”时算不出工程量");
        }
        if (why.empty())
            return;
        const long line = LineOfRow(&real);
        const std::string number =
            line >= 1 ? "第" + platform::ToUtf8(m_grid.CellGetValue(line, 0)) + "行" : std::string();
        refusal = number + "“" + real.strMingcheng + "”" + why + "，这一行没有修改！";
    });
    return refusal;
}

void COutputWnd::WriteBackCells(const std::function<void(CellWrites&)>& write)
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pProject->database)
        return;
    CellWrites writes(*view, *view->m_pProject);
    // A cell written shows its row again, as the row still is.
    const auto showStored = [this](const CellWrites::Cell& cell) {
        m_grid.CellSetValue(cell.line, cell.column, platform::ToWx(ShownText(cell.formula, (*cell.row).*(cell.field))));
    };
    const auto putBack = [&writes, &showStored] {
        for (const auto* list : {&writes.cells, &writes.shown})
            for (const auto& cell : *list)
                showStored(cell);
    };
    try {
        write(writes);
    } catch (const std::exception& e) {
        putBack();
        platform::ShowFailure(this, wxString::FromUTF8("修改没有保存。"), e);
        return;
    }
    // A row the change would leave without its name, or with a rule and
    // formula that count nothing, keeps every cell of the change, and that
    // alone is told of it; the other rows go ahead.
    // The quantity of a group follows only a change of its rule, typed
    // formula, decimals or D value; the one named is the rule's before a
    // typed formula's before the others'.
    std::vector<const RowData*> groups;
    std::unordered_map<const RowData*, long> causeOf;
    for (std::size_t i = 0; i < writes.cells.size(); ++i) {
        const CellWrites::Cell& cell = writes.cells[i];
        const auto [it, fresh] = causeOf.try_emplace(&cell.row->MainRow(), -1);
        if (fresh)
            groups.push_back(it->first);
        if (cell.recompute &&
            (it->second < 0 || cell.recompute < writes.cells[static_cast<std::size_t>(it->second)].recompute))
            it->second = static_cast<long>(i);
    }
    std::unordered_set<const RowData*> refused;
    std::vector<std::string> rowRefusals;
    for (const RowData* group : groups) {
        std::optional<QuantityCause> cause;
        if (const long at = causeOf.at(group); at >= 0) {
            const CellWrites::Cell& cell = writes.cells[static_cast<std::size_t>(at)];
            cause = QuantityCause{platform::ToUtf8(m_grid.CellGetValue(0, cell.column)),
                                  ShownText(cell.formula, writes.drafts.Of(*cell.row).*(cell.field))};
        }
        if (std::string refusal = RowLeftUncounted(writes.drafts, *group, cause ? &*cause : nullptr);
            !refusal.empty()) {
            refused.insert(group);
            rowRefusals.push_back(std::move(refusal));
        }
    }
    const auto isRefused = [&refused](const RowData* row) { return row && refused.count(&row->MainRow()) != 0; };
    for (auto* list : {&writes.fields, &writes.formulas})
        std::erase_if(*list, [&](const auto& record) { return isRefused(record->pRow); });
    for (const RowData* group : refused)
        writes.drafts.Forget(*group);
    std::erase_if(writes.refusals, [&](const CellWrites::Refusal& r) { return isRefused(r.group); });
    std::erase_if(writes.parametersMissing, isRefused);
    for (const auto* list : {&writes.cells, &writes.shown})
        for (const auto& cell : *list)
            if (isRefused(cell.row))
                showStored(cell);
    std::erase_if(writes.cells, [&](const CellWrites::Cell& cell) { return isRefused(cell.row); });

    // The cells put back are told as the page tells them, after what was
    // stored: each cause once, the refused rows first.
    const auto tellRefusals = [this, &writes, &rowRefusals] {
        std::vector<std::string> told = rowRefusals;
        for (const auto& refusal : writes.refusals)
            if (std::find(told.begin(), told.end(), refusal.text) == told.end())
                told.push_back(refusal.text);
        TellRefusals(told, this);
    };
    if (writes.fields.empty() && writes.formulas.empty()) {
        tellRefusals();
        return;
    }

    // The step's redo stores the rows and shows their lines again (in
    // review renumbered, the changed cells coloured): the first doing and
    // every redo are one piece of code.
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kRowValues;
    for (auto* list : {&writes.fields, &writes.formulas})
        for (auto& record : *list)
            payload->rowRecords.push_back(std::move(record));
    writes.drafts.RecordElementChanges(*payload);
    // The refusals come before a want of parameters, so that is told here.
    if (!MakeRowChanges(std::move(payload), true, this, "修改没有保存。")) {
        putBack();
        return;
    }
    tellRefusals();
    if (!writes.parametersMissing.empty())
        platform::Inform(wxString::FromUTF8(calc::kParametersEmptyMessage.data(), calc::kParametersEmptyMessage.size()),
                         this);
}

void COutputWnd::OnGridCellEndEdit(CVuRaVOEvent& event)
{
    const long line = event.nRow;
    const long column = event.nCol;
    WriteBackCells([&](CellWrites& writes) {
        WriteBackCell(line, column, m_grid.CellGetValue(line, column), CellSource::Typed, writes);
    });
}
