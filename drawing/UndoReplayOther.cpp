// The replays of the selected, split, reordered, pasted, replaced and broken
// steps (kinds 4 and 6 to 10), each registered as ReplayTable::Add(kind,
// mode classes, undo, redo) with functions built on ReplayContext: they
// check that every object of the step is still where the step left it
// before they change it, and change memory and store only through the
// context, so that a failure leaves step, memory and database as they were.
#include "drawing/UndoReplay.h"

#include "drawing/Chexiao.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace other_replay {
namespace {

// ---- kind 4: the selection and the picked entities ----------------------------

void UndoCurrent(ReplayContext& ctx, CBu& step)
{
    const UndoCurrentPayload& p = ReplayContext::RequirePayload<UndoCurrentPayload>(step);
    SwapSelection(ctx, p.selected, p.selectedBefore, p.picked, p.pickedBefore);
}

// The command's selection takes the place of whatever is selected: the
// first doing and a redo after the user selected something else alike.
void RedoCurrent(ReplayContext& ctx, CBu& step)
{
    UndoCurrentPayload& p = ReplayContext::RequirePayload<UndoCurrentPayload>(step);
    LetSelectionGo(ctx, p.selectedBefore, p.pickedBefore);
    SwapSelection(ctx, {}, p.selected, {}, p.picked);
}

// ---- kind 6: split quantities ---------------------------------------------------
//
// The split's first doing is its redo: the command builds the new rows
// (held by the step), the locator copies (in the pool, unstored) and, in
// place, the table's new numbering, and the redo makes them the project's.

// Each renumbered row moved back (`undo`) or on by the split's renumbering.
// A row of another drawing that drawing's window has taken out of the
// table since is passed over: it is that window's history's, which gives
// it back with the number it had when it left.
void SetSplitOrders(ReplayContext& ctx, const CHEXIAO_CAIFEN_CL& first, bool undo)
{
    const TableClass& table = *ctx.View().m_pProject->pTable;
    for (const SplitRowOrder& order : first.orders)
        if (RowData* row = table.FindRow(order.rowId))
            ctx.MoveRowOrder(CHEXIAO_SHUNXU_ROW{row, order.iOldShunxu, order.iNewShunxu}, undo);
}

// In place the table lists its rows in their new order, each new row after
// its source, as the renumbering counted them.
void ListInOrder(ReplayContext& ctx)
{
    std::vector<std::unique_ptr<RowData>>& list = ctx.View().m_pProject->pTable->listRow;
    std::vector<const RowData*> was;
    was.reserve(list.size());
    for (const auto& row : list)
        was.push_back(row.get());
    std::stable_sort(list.begin(), list.end(), [](const auto& l, const auto& r) { return l->iShunxu < r->iShunxu; });
    ctx.OnRollback([&list, was = std::move(was)] {
        std::unordered_map<const RowData*, std::size_t> at;
        for (std::size_t k = 0; k < was.size(); ++k)
            at.emplace(was[k], k);
        std::stable_sort(list.begin(), list.end(),
                         [&at](const auto& l, const auto& r) { return at.at(l.get()) < at.at(r.get()); });
    });
}

// The elements go back to the source row, which comes back when the split
// had emptied it; the new row leaves the table and is the step's while the
// split is undone. The counters stay raised: no id is handed out twice.
void UndoSplit(ReplayContext& ctx, CBu& step)
{
    const UndoSplitPayload& records = ReplayContext::RequirePayload<UndoSplitPayload>(step);
    ReplayContext::Require(!records.empty(), "step without payload");
    for (const auto& record : records) {
        RowData& source = ReplayContext::RequireRow(record->pSourceRow);
        RowData& made = ReplayContext::RequireRow(record->pNewRow);
        ReplayContext::Require(ctx.IsLive(&made), "new row not in the table");
        const bool held = ctx.IsHeld(&source);
        ReplayContext::Require(held || ctx.IsLive(&source), "source row not in the table");
        for (CCeliangLine* e : record->elements) {
            ctx.SetElementRowNum(*e, source.iCount);
            ctx.Link(source, e->iNum);
            ctx.Unlink(made, e->iNum);
        }
        for (CCeliangLine* e : record->madeElements) {
            ctx.Unlink(made, e->iNum);
            ctx.RemoveElement(e);
        }
        ctx.TakeRowOut(made);
        if (held)
            ctx.BringRowBack(source, false);
        else
            ctx.RecomputeAndStore(source);
    }
    CHEXIAO_CAIFEN_CL& first = *records.front();
    SetSplitOrders(ctx, first, true);
    SwapSelection(ctx, {}, first.selectedBefore, {}, first.pickedBefore);
    ctx.NoteTable();
    ctx.NoteRepaint();
}

// The elements leave their source rows for the new rows, a source row left
// with nothing leaves the table; the new ids are never handed out again
// after the project reopens. The emptied rows' records go before the new
// rows' are written, so that the new records take the same places in the
// store however often the split is undone and made again.
void RedoSplit(ReplayContext& ctx, CBu& step)
{
    const UndoSplitPayload& records = ReplayContext::RequirePayload<UndoSplitPayload>(step);
    ReplayContext::Require(!records.empty(), "step without payload");
    CHEXIAO_CAIFEN_CL& first = *records.front();
    // The selection goes, whatever the user selected since an undo.
    LetSelectionGo(ctx, first.selectedBefore, first.pickedBefore);
    std::vector<RowData*> emptied;
    for (const auto& record : records) {
        RowData& source = ReplayContext::RequireRow(record->pSourceRow);
        RowData& made = ReplayContext::RequireRow(record->pNewRow);
        ReplayContext::Require(ctx.IsHeld(&made), "new row not held by the step");
        ReplayContext::Require(ctx.IsLive(&source), "source row not in the table");
        for (CCeliangLine* e : record->elements) {
            ctx.SetElementRowNum(*e, made.iCount);
            ctx.Link(made, e->iNum);
            ctx.Unlink(source, e->iNum);
        }
        if (source.listCL.empty())
            emptied.push_back(&source);
    }
    ctx.TakeRowsOut(emptied);
    int lastRow = 0;
    int nextElement = 0;
    for (const auto& record : records) {
        RowData& source = *record->pSourceRow;
        RowData& made = *record->pNewRow;
        for (CCeliangLine* e : record->madeElements) {
            ctx.StoreElement(e);
            ctx.Link(made, e->iNum);
            nextElement = std::max(nextElement, e->iNum + 1);
        }
        ForEachRowPart(made, [&lastRow](const RowData& part) { lastRow = std::max(lastRow, part.iCount); });
        ctx.BringRowBack(made);
        if (!source.listCL.empty())
            ctx.RecomputeAndStore(source);
    }
    ctx.RaiseRowCount(lastRow);
    ctx.RaiseElementCount(nextElement);
    SetSplitOrders(ctx, first, false);
    if (first.bInPlace)
        ListInOrder(ctx);
    ctx.NoteTable();
    ctx.NoteRepaint();
}

// ---- kind 7: row order ------------------------------------------------------------

void SetOrders(ReplayContext& ctx, CBu& step, bool undo)
{
    for (const auto& record : ReplayContext::RequirePayload<UndoOrderPayload>(step))
        ctx.MoveRowOrder(*record, undo);
    ctx.NoteTable();
}

void UndoOrder(ReplayContext& ctx, CBu& step)
{
    SetOrders(ctx, step, true);
}

void RedoOrder(ReplayContext& ctx, CBu& step)
{
    SetOrders(ctx, step, false);
}

// ---- kind 8: elements pasted with their rows ------------------------------------------

void UndoPaste(ReplayContext& ctx, CBu& step)
{
    const UndoPastePayload& p = ReplayContext::RequirePayload<UndoPastePayload>(step);
    ctx.ClearSelection();
    for (CCeliangLine* e : p.elements)
        ctx.TakeCurrent(e);
    for (CCeliangLine* e : p.descriptions)
        ctx.RemoveElement(e);
    ctx.NoteFormula();
    for (const auto& record : p.rows) {
        RowData& row = ReplayContext::RequireRow(record->pRow);
        for (CCeliangLine* e : record->elements)
            ctx.RemoveElement(e);
        ctx.TakeRowOut(row);
    }
    ctx.NoteTable();
    ctx.NoteRepaint();
}

// Also the paste itself (MakeStep): its rows and elements come made and
// unstored, the rows held by the step, the elements in the drawing's pool.
void RedoPaste(ReplayContext& ctx, CBu& step)
{
    const UndoPastePayload& p = ReplayContext::RequirePayload<UndoPastePayload>(step);
    ctx.ClearSelection();
    int nextElement = 0;
    const auto numbered = [&nextElement](const UndoElements& elements) {
        for (const CCeliangLine* e : elements)
            nextElement = std::max(nextElement, e->iNum + 1);
    };
    for (CCeliangLine* e : p.elements)
        ctx.PutCurrent(e);
    ctx.StoreElements(p.descriptions);
    numbered(p.elements);
    numbered(p.descriptions);
    ctx.NoteFormula();
    std::vector<RowData*> rows;
    rows.reserve(p.rows.size());
    int lastRow = 0;
    for (const auto& record : p.rows) {
        RowData& row = ReplayContext::RequireRow(record->pRow);
        ctx.StoreElements(record->elements);
        numbered(record->elements);
        rows.push_back(&row);
        ForEachRowPart(row, [&lastRow](const RowData& part) { lastRow = std::max(lastRow, part.iCount); });
    }
    // The rows come with their values: computed over these elements when
    // the paste made them, and taken out unchanged with them by an undo.
    ctx.BringRowsBackAtEnd(rows, false);
    // The new ids and numbers are never handed out again.
    ctx.RaiseRowCount(lastRow);
    ctx.RaiseElementCount(nextElement);
    ctx.NoteRepaint();
}

// ---- kind 9: elements of the current measurement replaced ------------------------------
//
// Also the first doing (MakeStep): a duct extension's copies come made, in
// the pool and outside the current measurement. What leaves the current
// measurement leaves the selection too, its mark cleared (a discarded step
// frees it, and nothing may keep pointing at it); what comes is selected
// after what stays selected, as the extension selects its copies. In the
// pipe-row mode the pipe row that names the elements moves its numbers with
// them; a replace that names no pipe row replays as in mode 0.

// The pipe row of a replace in the pipe-row mode; it must still be one.
RowData& PipeRowOf(ReplayContext& ctx, const UndoReplacePayload& p)
{
    RowData& row = ReplayContext::RequireRow(p.pPipeRow);
    const std::list<RowData*>& pipeRows = ctx.View().m_wndCad->PipeRows();
    ReplayContext::Require(std::find(pipeRows.begin(), pipeRows.end(), &row) != pipeRows.end(),
                           "pipe row gone");
    return row;
}

void ReplaceElements(ReplayContext& ctx, CBu& step, bool undo, bool pipeMode)
{
    const UndoReplacePayload& p = ReplayContext::RequirePayload<UndoReplacePayload>(step);
    RowData* pipe = pipeMode && p.pPipeRow ? &PipeRowOf(ctx, p) : nullptr;
    const UndoElements& leaving = undo ? p.after : p.before;
    const UndoElements& coming = undo ? p.before : p.after;
    for (CCeliangLine* e : leaving) {
        ctx.TakeCurrent(e);
        ctx.Deselect(e);
        if (pipe)
            ctx.Unlink(*pipe, e->iNum);
    }
    for (CCeliangLine* e : coming) {
        ctx.PutCurrent(e);
        if (!ctx.IsSelected(e))
            ctx.Select(e);
        if (pipe)
            ctx.Link(*pipe, e->iNum);
    }
    // A wiring tool holds the measurement of a pipe row: its formula stays.
    if (!pipe)
        ctx.NoteFormula();
    ctx.NoteRepaint();
}

void UndoReplace(ReplayContext& ctx, CBu& step)
{
    ReplaceElements(ctx, step, true, false);
}

void RedoReplace(ReplayContext& ctx, CBu& step)
{
    ReplaceElements(ctx, step, false, false);
}

void UndoPipeReplace(ReplayContext& ctx, CBu& step)
{
    ReplaceElements(ctx, step, true, true);
}

void RedoPipeReplace(ReplayContext& ctx, CBu& step)
{
    ReplaceElements(ctx, step, false, true);
}

// ---- kind 10: broken elements -------------------------------------------------------------
//
// A break cuts stored elements only: what leaves and what comes back is the
// drawing's, linked to its row when it names one. A cutting line of the
// current measurement leaves it with the break and comes back with its undo.

void BreakElements(ReplayContext& ctx, CBu& step, bool undo)
{
    const UndoBreakPayload& p = ReplayContext::RequirePayload<UndoBreakPayload>(step);
    const UndoElements& leaving = undo ? p.after : p.before;
    const UndoElements& coming = undo ? p.before : p.after;
    for (const auto& [id, row] : p.rows)
        ReplayContext::Require(row != nullptr && ctx.IsLive(row), "row not in the table");
    // The pieces took new numbers, which must not be handed out again after
    // the project reopens.
    if (!undo)
        ctx.StoreElementCount();
    const auto rowOf = [&p](const CCeliangLine* e) -> RowData* {
        const auto it = e->iRowNum == -1 ? p.rows.end() : p.rows.find(e->iRowNum);
        return it == p.rows.end() ? nullptr : it->second;
    };

    for (CCeliangLine* e : leaving) {
        ctx.RequireElement(e);
        ctx.Deselect(e);
        ctx.RemoveElement(e);
        if (RowData* row = rowOf(e))
            ctx.Unlink(*row, e->iNum);
    }
    for (CCeliangLine* e : coming) {
        ctx.RequireElement(e);
        ctx.StoreElement(e);
        if (RowData* row = rowOf(e))
            ctx.Link(*row, e->iNum);
    }
    for (CCeliangLine* e : p.droppedCurrent) {
        ctx.RequireElement(e);
        if (undo) {
            ctx.PutCurrent(e);
        } else {
            ctx.Deselect(e);
            ctx.TakeCurrent(e);
        }
    }
    for (const auto& [id, row] : p.rows)
        ctx.RecomputeAndStore(*row);
    ctx.NoteRepaint();
}

void UndoBreak(ReplayContext& ctx, CBu& step)
{
    BreakElements(ctx, step, true);
}

void RedoBreak(ReplayContext& ctx, CBu& step)
{
    BreakElements(ctx, step, false);
}

}  // namespace
}  // namespace other_replay

void SwapSelection(ReplayContext& ctx, const UndoElements& leaving, const UndoElements& coming,
                   const UndoEntities& unpicked, const UndoEntities& picked)
{
    for (const UndoElements* list : {&leaving, &coming})
        for (const CCeliangLine* e : *list)
            ctx.RequireElement(e);
    for (CCeliangLine* e : leaving)
        ctx.Deselect(e);
    for (CCeliangLine* e : coming)
        if (!ctx.IsSelected(e))
            ctx.Select(e);
    for (std::uint64_t entity : unpicked)
        ctx.Unpick(entity);
    for (std::uint64_t entity : picked)
        ctx.Pick(entity);
    ctx.NoteRepaint();
}

void LetSelectionGo(ReplayContext& ctx, UndoElements& selected, UndoEntities& picked)
{
    COrdaline& cad = *ctx.View().m_wndCad;
    selected = cad.SelectedElements();
    picked = UndoEntitiesOf(cad.PickedEntities());
    ctx.ClearSelection();
}

void RegisterOtherReplays(ReplayTable& table)
{
    using namespace other_replay;
    table.Add(undo_kind::kCurrent, {0, 1, 3}, UndoCurrent, RedoCurrent);
    table.Add(undo_kind::kSplit, {0, 1, 3}, UndoSplit, RedoSplit);
    table.Add(undo_kind::kOrder, {0, 1, 3}, UndoOrder, RedoOrder);
    table.Add(undo_kind::kPaste, {0, 1, 3}, UndoPaste, RedoPaste);
    table.Add(undo_kind::kReplace, {0, 3}, UndoReplace, RedoReplace);
    table.Add(undo_kind::kReplace, {1}, UndoPipeReplace, RedoPipeReplace);
    table.Add(undo_kind::kBreak, {0, 1, 3}, UndoBreak, RedoBreak);
}
