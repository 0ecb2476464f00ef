// The view's handlers that store what the control changed or made: an
// element it changed (32), pipe entries (192–195), block rows (308, 309), a
// selection it flipped (300), elements it dragged (513) and the row counter
// with the table shown again (313).
//
// Each event's writes are one commit (CVeltranoView::Commit) that keeps no
// undo step; moved elements (300, 513) are made by their modify step
// (CVeltranoView::MakeStep), the block rows of 309 by their add step
// (CommitBlockGroups). Rows, counters, the element map and the data
// table change only once it committed; what a handler has to change before
// (a row's formula, an element's link) is kept by the context and put back
// when the writes fail, after one message.
#include "drawing/DrawingEvents.h"
#include "drawing/RowUpdates.h"
#include "drawing/RowsFromDrawing.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"

#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Sqlite.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs an event's writes as one commit (no undo step: the control already
// made the change); false after one message when they fail, and false
// without one when the window shows no drawing of an open project (there is
// nothing to write to). Memory the writes change is kept with ctx.Keep.
bool RowEventsStore(CVeltranoView& view, const char* what, const std::function<void(ReplayContext&)>& writes)
{
    return view.Commit(writes, wxString::FromUTF8(what));
}

COutputWnd* RowEventsTable(CVeltranoView& view)
{
    CChildFrame* frame = view.GetChildFrame();
    return frame ? frame->m_wndOutput : nullptr;
}

// A main or branch pipe entry for a base line or light-weight polyline.
void RowEventsPipe(CVeltranoView& view, std::intptr_t lParam, bool add, int kind)
{
    const auto* meta = reinterpret_cast<const CAD_META*>(lParam);
    if (!meta || !meta->pEntity || (meta->iKind != CAD_KIND_LINE && meta->iKind != CAD_KIND_LWPOLYLINE))
        return;
    if (meta->pEntity->id > static_cast<std::uint64_t>(INT_MAX))
        return;
    const int number = static_cast<int>(meta->pEntity->id);
    RowEventsStore(view, "管道记录未能保存。", [&](ReplayContext& ctx) { ctx.StorePipeMark(number, kind, add); });
}

// A new row's id: the table's counter raised by one, in memory and in the
// store together.
bool RowEventsRegister(CVeltranoView& view, RowData& row)
{
    return RowEventsStore(view, "数据行未能保存。", [&row](ReplayContext& ctx) { ctx.RegisterNewRow(row); });
}

// What the window shows of an element once its change is stored: an
// element of the current measurement marked in the data-add page's formula
// built anew; a linked one's row line and formula, the element marked in
// the formula window. `row` is the element's row of this drawing, if any.
void RowEventsShowChanged(CVeltranoView& view, const CCeliangLine& e, RowData* row)
{
    CChildFrame* frame = view.GetChildFrame();
    if (e.iRowNum == -1) {
        bool current = false;
        if (COrdaline* cad = view.m_wndCad; cad) {
            const auto lock = cad->LockData();
            current = cad->InCurrentMeasurement(e);
        }
        if (current) {
            view.RefreshAddPageFormula();
            if (frame && frame->m_wndAddPage)
                frame->m_wndAddPage->HighlightElementInFormula(e.iNum);
        }
        return;
    }
    COutputWnd* output = frame ? frame->m_wndOutput : nullptr;
    if (row) {
        view.m_pProject->iChanged = 1;
        if (output)
            if (const long line = output->LineOfRow(row); line >= 0)
                output->UpdateRowInTable(row, line);
    }
    if (output)
        output->ShowRowFormula(e.iRowNum);
    if (frame && frame->m_wndJisuanshi)
        frame->m_wndJisuanshi->HighlightElementFormula(e.iNum);
}

}  // namespace

void CVeltranoView::StoreUpdatedElement(CCeliangLine& e)
{
    if (!m_pProject || !m_pDrawing)
        return;
    if (e.iRowNum == -1) {
        // Only a description is stored while it is not linked.
        if (e.iFlag == element_kind::kDescription &&
            !RowEventsStore(*this, "图元的修改未能保存。", [&e](ReplayContext& ctx) { ctx.StoreElementRecord(e); }))
            return;
        RowEventsShowChanged(*this, e, nullptr);
        return;
    }
    RowData* row = FindRowOfElement(e);
    // The element's record with an area's outline written anew, and the
    // row's formula that follows its values.
    const bool stored = RowEventsStore(*this, "图元的修改未能保存。", [&](ReplayContext& ctx) {
        ctx.StoreElementRecord(e);
        if (!row)
            return;
        ctx.Keep(*row);
        RecomputeRow(*this, *row);
        ctx.StoreRowWithChildren(*row);
    });
    if (!stored)
        return;
    RowEventsShowChanged(*this, e, row);
}

namespace {

// An element's stored state after the control changed it: 32, and the
// pipe events 192–195.
void RegisterStoreEvents(DrawingEventTable& table)
{
    table.Add(32, [](CVeltranoView& view, std::intptr_t lParam) {
        if (auto* e = reinterpret_cast<CCeliangLine*>(lParam))
            view.StoreUpdatedElement(*e);
    });
    table.Add(192, [](CVeltranoView& view, std::intptr_t lParam) { RowEventsPipe(view, lParam, true, 0); });
    table.Add(193, [](CVeltranoView& view, std::intptr_t lParam) { RowEventsPipe(view, lParam, false, 0); });
    table.Add(194, [](CVeltranoView& view, std::intptr_t lParam) { RowEventsPipe(view, lParam, true, 1); });
    table.Add(195, [](CVeltranoView& view, std::intptr_t lParam) { RowEventsPipe(view, lParam, false, 1); });
}

// The block groups' rows: 308 and 309.
void RegisterNewRowEvents(DrawingEventTable& table)
{
    // A block group's row: its id and drawing; 309 takes it into the table.
    table.Add(308, [](CVeltranoView& view, std::intptr_t lParam) {
        auto* row = reinterpret_cast<RowData*>(lParam);
        if (row && view.m_pProject && view.m_pDrawing)
            RowEventsRegister(view, *row);
    });
    // The block groups' rows with their marks: one undo step.
    table.Add(309, [](CVeltranoView& view, std::intptr_t lParam) {
        if (auto* groups = reinterpret_cast<std::map<std::string, BlockGroup>*>(lParam))
            CommitBlockGroups(view, *groups);
    });
}

// The geometry step (a modify step of variant 2) of elements the control
// hands over unmade (300: a flip, 513: a drag): the step's redo sets each
// element's geometry and values, writes the stored ones and recomputes the
// rows the payload names. True once it is made; otherwise one message, and
// the drawing is as it was.
bool RowEventsMakeGeometryStep(CVeltranoView& view, COrdaline& cad, std::unique_ptr<UndoModifyPayload> payload)
{
    payload->iVariant = modify_variant::kGeometry;
    {
        const auto lock = cad.LockData();
        // A stored element of the selection is written with the others
        // even when the control recorded no move of it: it is recorded
        // where it stands, so that the step writes it and an undo leaves it.
        if (const DissectCadFile* plan = cad.Dissect()) {
            auto& records = payload->geometryRecords;
            const auto recorded = [&records](const CCeliangLine* e) {
                return std::any_of(records.begin(), records.end(), [e](const auto& r) { return r && r->pElement == e; });
            };
            for (CCeliangLine* e : cad.SelectedElements())
                if (plan->StoresCeliang(*e) && !recorded(e)) {
                    auto record = std::make_unique<CHEXIAO_XIUGAI_WEIZHI>();
                    record->TakeBefore(*e);
                    record->pElement = e;
                    records.push_back(std::move(record));
                }
        }
    }
    std::unique_ptr<CBu> step = view.NewUndoStep();
    step->m_iKind = undo_kind::kModify;
    step->m_payload = std::move(payload);
    return view.MakeStep(std::move(step), wxString::FromUTF8("图元的修改未能保存。"));
}

// 513: the elements the move tool dragged, handed over unmade with their
// geometry before and after. Each is measured again at its new place on a
// copy (length, area; a tray's extension point goes), so that the step
// records the values with the geometry and its rows follow on redo and
// undo; only a made step changes the drawing.
void RowEventsMoveElements(CVeltranoView& view, std::intptr_t lParam)
{
    std::unique_ptr<UndoModifyPayload> payload(reinterpret_cast<UndoModifyPayload*>(lParam));
    COrdaline* cad = view.m_wndCad;
    if (!payload || !cad)
        return;
    std::vector<CCeliangLine*> moved;
    for (const auto& record : payload->geometryRecords) {
        if (!record || !record->pElement)
            continue;
        CCeliangLine measured;
        {
            const auto lock = cad->LockData();
            measured = *record->pElement;
        }
        record->after.ApplyTo(measured);
        measured.listPoints = record->outlineAfter;
        view.MeasureElementValues(measured);
        record->iType = 2;
        record->TakeAfter(measured);
        moved.push_back(record->pElement);
        RowData* row = view.FindRowOfElement(*record->pElement);
        std::vector<RowData*>& rows = payload->rowsToRecompute;
        if (row && std::find(rows.begin(), rows.end(), row) == rows.end())
            rows.push_back(row);
    }
    if (moved.empty() || !RowEventsMakeGeometryStep(view, *cad, std::move(payload)))
        return;
    for (CCeliangLine* e : moved) {
        // The review's change mark of a linked element, kept without a step
        // as for every element whose values the control measured again.
        view.RecomputeElementValues(*e);
        RowEventsShowChanged(view, *e, view.FindRowOfElement(*e));
    }
}

// 300 and 513: the elements the control moved.
void RegisterMoveEvent(DrawingEventTable& table)
{
    // The selection the control flipped, handed over unmade: one modify
    // step, whose redo moves the elements and writes the stored ones. A
    // failure changes nothing and the records go with the payload.
    table.Add(300, [](CVeltranoView& view, std::intptr_t lParam) {
        std::unique_ptr<UndoModifyPayload> payload(reinterpret_cast<UndoModifyPayload*>(lParam));
        if (payload && view.m_wndCad)
            RowEventsMakeGeometryStep(view, *view.m_wndCad, std::move(payload));
    });
    table.Add(513, RowEventsMoveElements);
}

// The counter and the table: 313.
void RegisterRowTableEvents(DrawingEventTable& table)
{
    table.Add(313, [](CVeltranoView& view, std::intptr_t) {
        if (!view.m_pProject)
            return;
        if (!RowEventsStore(view, "数据行未能保存。", [](ReplayContext& ctx) { ctx.StoreRowCount(); }))
            return;
        if (COutputWnd* output = RowEventsTable(view))
            output->RefreshDataTable();
    });
}

}  // namespace

void RegisterRowEvents(DrawingEventTable& table)
{
    RegisterStoreEvents(table);
    RegisterNewRowEvents(table);
    RegisterMoveEvent(table);
    RegisterRowTableEvents(table);
}
