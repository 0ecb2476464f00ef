// The view's handler of the break (510): the control has made the cutting
// element its current element; every highlighted line and tray of the
// drawing that it cuts leaves the store, the element map and its row, and
// the pieces take its place there. The rows concerned (with their related
// rows) get their formulas again, and the whole break is one undo step:
// a cutting line drawn for it is the break's helper, not a measurement, and
// leaves the current measurement in that step, so that the next row never
// counts it and 撤销 gives it back.
//
// The handler only finds what is cut and measures the pieces; the step's
// redo (UndoReplayOther.cpp) makes the break in one transaction, so that a
// refused write leaves the map, the rows and the selection as they were.
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DrawingEvents.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/string.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

void CVeltranoView::BreakByCurrentElement()
{
    if (!m_wndCad || !m_pProject || !m_pDrawing)
        return;
    COrdaline& cad = *m_wndCad;
    DissectCadFile* plan = cad.Dissect();
    if (!plan)
        return;

    // Every piece is recorded, linked or not, so that taking the step back
    // leaves none of them stored beside the element it came from.
    auto payload = std::make_unique<UndoBreakPayload>();
    {
        const auto lock = cad.LockData();
        // Pieces an earlier break left in the control's list are not this
        // break's: they are never linked, stored or mapped again.
        cad.ClearBreakPieces();
        for (const auto& [number, e] : plan->m_mapCeliang)
            if ((e->iFlag == element_kind::kLine || e->iFlag == element_kind::kTray) && e->m_bHighlight == 1 &&
                cad.DaduanWidthNowCeliang(e) == 1)
                payload->before.push_back(e);
        payload->after = cad.BreakPieces();
        cad.ClearBreakPieces();
        for (CCeliangLine* piece : payload->after)
            ComputeElementLength(*piece);
        for (const UndoElements* list : {&payload->before, &payload->after})
            for (CCeliangLine* e : *list)
                if (RowData* row = FindRowOfElement(*e))
                    payload->rows[row->iCount] = row;
        if (CCeliangLine* cutter = cad.CuttingElement(); cutter && cad.InCurrentMeasurement(*cutter))
            payload->droppedCurrent.push_back(cutter);
    }
    if (payload->before.empty())
        return;
    const bool rowsChanged = !payload->rows.empty();
    std::unique_ptr<CBu> step = NewUndoStep();
    step->m_iKind = undo_kind::kBreak;
    step->m_payload = std::move(payload);
    if (!MakeStep(std::move(step), wxString::FromUTF8("图元未能打断，图纸和数据没有改变。")))
        return;
    CChildFrame* frame = GetChildFrame();
    if (COutputWnd* table = frame ? frame->m_wndOutput : nullptr; table && rowsChanged)
        table->RenumberRows(1);
}

void RegisterBreakEvents(DrawingEventTable& table)
{
    table.Add(510, [](CVeltranoView& view, std::intptr_t) { view.BreakByCurrentElement(); });
}
