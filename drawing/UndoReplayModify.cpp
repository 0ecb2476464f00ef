// The replays of changed element values, geometry and colours, changed row
// values and rows taken out for modification (kind 3) are registered here,
// each as ReplayTable::Add(3, mode classes, undo, redo) with functions built
// on ReplayContext. They replay the same in every mode: the undo applies the
// old side of every record, the redo the new side.
#include "drawing/UndoReplay.h"

#include "drawing/Chexiao.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr CeliangColor kUndoReplayModifyCurrentColour{0, 255, 0};

UndoModifyPayload& UndoReplayModifyPayload(CBu& step)
{
    ReplayContext::Require(step.m_pModify != nullptr, "step without payload");
    return *step.m_pModify;
}

CeliangColor UndoReplayModifyColour(const CHEXIAO_XIUGAI_YANSE& record, bool undo)
{
    return undo ? CeliangColor{record.oldRed, record.oldGreen, record.oldBlue}
                : CeliangColor{record.newRed, record.newGreen, record.newBlue};
}

// Rows whose quantities follow the changed elements, recomputed and stored.
void UndoReplayModifyRecompute(ReplayContext& ctx, const std::vector<RowData*>& rows)
{
    for (RowData* row : rows) {
        ReplayContext::Require(ctx.IsLive(row), "row not in the table");
        ctx.RecomputeAndStore(*row);
    }
}

void UndoReplayModifyColours(ReplayContext& ctx, const UndoModifyPayload& p, bool undo)
{
    for (const auto& record : p.colourRecords) {
        CCeliangLine* e = record->pElement;
        ctx.RequireElement(e);
        ctx.SetColour(e, UndoReplayModifyColour(*record, undo), ctx.IsStored(e));
    }
}

// Element values. The control's index of elements (what it keeps drawn
// from them) is rebuilt after the commit.
void UndoReplayModifyValues(ReplayContext& ctx, const UndoModifyPayload& p, bool undo)
{
    for (const auto& record : p.elementRecords)
        ctx.SetElementColumn(record->pElement, record->strColumn, undo ? record->strOld : record->strNew);
    UndoReplayModifyRecompute(ctx, p.rowsToRecompute);
    // The page's formula reads the current measurement's values: it is
    // built anew only when one of them changed and no tool holds the
    // measurement, so that a formula being typed is not overwritten.
    if (ctx.View().m_wndCad->m_iAddBlocked == 0 &&
        std::any_of(p.elementRecords.begin(), p.elementRecords.end(),
                    [&ctx](const auto& record) { return ctx.IsCurrent(record->pElement); }))
        ctx.NoteFormula();
    UndoReplayModifyColours(ctx, p, undo);
    ctx.NoteRepaint();
}

void UndoReplayModifyGeometry(ReplayContext& ctx, const UndoModifyPayload& p, bool undo)
{
    for (const auto& record : p.geometryRecords) {
        CCeliangLine* e = record->pElement;
        ctx.RequireElement(e);
        if (record->iType == 2)
            ctx.SetElementColumn(e, "strX", undo ? record->strOldX : record->strNewX);
        // A stretch measured the element again: its length and area go with
        // its geometry, so that its rows' quantities follow.
        const auto value = [&](const char* column, const std::string& before, const std::string& after) {
            if (before != after)
                ctx.SetElementColumn(e, column, undo ? before : after);
        };
        value("strL", record->strOldL, record->strNewL);
        value("strS", record->strOldS, record->strNewS);
        // Only an area records an outline; the others keep their points.
        const bool outlined = !record->outlineBefore.empty() || !record->outlineAfter.empty();
        const std::vector<CeliangPoint>& outline = undo ? record->outlineBefore : record->outlineAfter;
        ctx.SetGeometry(e, undo ? record->before : record->after, outlined ? &outline : nullptr, ctx.IsStored(e));
    }
    UndoReplayModifyRecompute(ctx, p.rowsToRecompute);
    ctx.NoteFormula();
    ctx.NoteRepaint();
}

// Row values: how the data table's cell edits, 修改勾选行 and batch modify
// make their change (worked out on drafts, recorded field by field with the
// review flags and the formulas that follow last) and how it is undone.
// The elements' values a new rule changed (lengths a keyword rule takes out
// of X) come first, so that the rows are recomputed from them either way.
void UndoReplayModifyRows(ReplayContext& ctx, const UndoModifyPayload& p, bool undo)
{
    for (const auto& record : p.elementRecords)
        ctx.SetElementColumn(record->pElement, record->strColumn, undo ? record->strOld : record->strNew);
    // The rule and the deduction decide the quantities; the other
    // columns are only shown.
    const auto recomputes = [](const CHEXIAO_XIUGAI_ROW& record) {
        return record.strColumn == "strXGongshi" || record.strColumn == "strDian";
    };
    const auto value = [undo](const CHEXIAO_XIUGAI_ROW& record) { return undo ? &record.strOld : &record.strNew; };
    const auto& records = p.rowRecords;
    std::vector<ColumnValue> shown;
    for (std::size_t i = 0; i < records.size();) {
        ReplayContext::Require(records[i]->pRow != nullptr, "step without its row");
        RowData& row = *records[i]->pRow;
        if (recomputes(*records[i])) {
            ctx.SetRowColumn(row, records[i]->strColumn, *value(*records[i]));
            ctx.RecomputeAndStore(row);
            ++i;
            continue;
        }
        // A row's shown columns recorded one after another are stored by
        // one statement: a batch change of thousands of rows would write
        // each row once per column.
        shown.clear();
        for (; i < records.size() && records[i]->pRow == &row && !recomputes(*records[i]); ++i)
            shown.push_back({records[i]->strColumn, value(*records[i])});
        ctx.SetRowColumns(row, shown);
        ctx.NoteRowLine(&row);
    }
}

bool UndoReplayModifySelected(ReplayContext& ctx, const CCeliangLine* e)
{
    const auto& selected = ctx.View().m_wndCad->m_listSelected;
    return std::find(selected.begin(), selected.end(), e) != selected.end();
}

// The row goes back into the table with its elements, stored and linked in
// the colour they had there; the window's state before the row was taken
// out comes back.
void UndoReplayModifyPutBack(ReplayContext& ctx, const CHEXIAO_XIUGAI_SHUJUHANG& record)
{
    ReplayContext::Require(record.pRow != nullptr, "step without its row");
    RowData& row = *record.pRow;
    ReplayContext::Require(ctx.IsHeld(&row), "row not held by the step");
    for (int number : std::vector<int>(row.listCL))
        ctx.Unlink(row, number);
    for (const auto& colour : record.rowElements) {
        CCeliangLine* e = colour->pElement;
        ctx.SetColour(e, UndoReplayModifyColour(*colour, true), false);
        ctx.Keep(*e);
        e->iRowNum = row.iCount;
        ctx.TakeCurrent(e);
        ctx.StoreElement(e);
        ctx.Link(row, e->iNum);
    }
    ctx.BringRowBack(row);
    for (CCeliangLine* e : record.currentBefore)
        ctx.PutCurrent(e);
    for (CCeliangLine* e : record.selectedBefore) {
        ctx.RequireElement(e);
        ReplayContext::Require(ctx.IsStored(e) || ctx.IsCurrent(e), "element not in the drawing");
        if (!UndoReplayModifySelected(ctx, e))
            ctx.Select(e);
    }
    for (std::uint64_t entity : record.pickedBefore)
        ctx.Pick(entity);
    ctx.SetModifyRow(record.pModifyRowBefore);
}

// The row leaves the table into the step, its elements into the current
// measurement in the current colour; the page holds the row for change.
void UndoReplayModifyTakeOut(ReplayContext& ctx, const CHEXIAO_XIUGAI_SHUJUHANG& record)
{
    ReplayContext::Require(record.pRow != nullptr, "step without its row");
    RowData& row = *record.pRow;
    ReplayContext::Require(ctx.IsLive(&row), "row not in the table");
    for (int number : std::vector<int>(row.listCL))
        ctx.Unlink(row, number);
    for (const auto& colour : record.rowElements) {
        CCeliangLine* e = colour->pElement;
        ctx.SetColour(e, UndoReplayModifyColour(*colour, false), false);
        ctx.Keep(*e);
        e->iRowNum = -1;
        ctx.RemoveElement(e);
        ctx.PutCurrent(e);
    }
    ctx.TakeRowOut(row);
    for (CCeliangLine* e : record.currentBefore)
        ctx.TakeCurrent(e);
    for (CCeliangLine* e : record.selectedBefore) {
        ctx.RequireElement(e);
        ctx.Deselect(e);
    }
    for (std::uint64_t entity : record.pickedBefore)
        ctx.Unpick(entity);
    ctx.SetModifyRow(&row);
}

void UndoReplayModify(ReplayContext& ctx, CBu& step, bool undo)
{
    UndoModifyPayload& p = UndoReplayModifyPayload(step);
    switch (p.iVariant) {
    case 1:
        UndoReplayModifyValues(ctx, p, undo);
        break;
    case 2:
        UndoReplayModifyGeometry(ctx, p, undo);
        break;
    case 3:
        UndoReplayModifyColours(ctx, p, undo);
        ctx.NoteRepaint();
        break;
    case 4:
        UndoReplayModifyRows(ctx, p, undo);
        break;
    case 5:
        for (const auto& record : p.takenOutRows)
            undo ? UndoReplayModifyPutBack(ctx, *record) : UndoReplayModifyTakeOut(ctx, *record);
        ctx.NoteFormula();
        ctx.NoteRepaint();
        ctx.NoteTable();
        break;
    default:
        break;
    }
}

void UndoModify(ReplayContext& ctx, CBu& step)
{
    UndoReplayModify(ctx, step, true);
}

void RedoModify(ReplayContext& ctx, CBu& step)
{
    UndoReplayModify(ctx, step, false);
}

}  // namespace

void RegisterModifyReplays(ReplayTable& table)
{
    table.Add(undo_kind::kModify, {0, 1, 3}, UndoModify, RedoModify);
}
