#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DrawingEvents.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/PropertiesWnd.h"

#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/string.h>

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The elements a discarded step owns: what its change took out while it is
// in effect, what it brought in while it is undone. Rows are not listed:
// the step holds the ones it owns in m_ownedRows.
UndoElements UndoOwnedElements(const CBu& step)
{
    UndoElements owned;
    const auto add = [&owned](const UndoElements& elements) {
        owned.insert(owned.end(), elements.begin(), elements.end());
    };
    const bool undone = step.m_iUndone != 0;
    switch (step.m_iKind) {
    case undo_kind::kAdd:
        if (const UndoAddPayload* p = step.Payload<UndoAddPayload>(); p && undone) {
            if (p->iVariant == add_variant::kToolElements)
                add(p->elements);
            for (const auto& record : p->riserRecords)
                add(record->elements);
        } else if (p) {
            add(p->droppedCurrent);
        }
        break;
    case undo_kind::kDelete:
        if (const UndoDeletePayload* p = step.Payload<UndoDeletePayload>(); !undone && p) {
            if (p->iVariant == delete_variant::kElements)
                for (const auto& record : p->elementRecords)
                    add(record->elements);
            else {
                for (const auto& record : p->rowRecords)
                    add(record->elements);
                add(p->droppedElements);
            }
        }
        break;
    case undo_kind::kModify:
        // Values, geometry and colours change in place, and a row taken out
        // for change leaves its elements in the current measurement: the
        // step owns no element in either state (only that row, in
        // m_ownedRows, while it is taken out).
        break;
    case undo_kind::kChange:
        if (const UndoChangePayload* p = step.Payload<UndoChangePayload>(); !undone && p)
            add(p->droppedCurrent);
        break;
    case undo_kind::kPaste:
        if (const UndoPastePayload* p = step.Payload<UndoPastePayload>(); undone && p) {
            add(p->elements);
            add(p->descriptions);
            for (const auto& record : p->rows)
                add(record->elements);
        }
        break;
    case undo_kind::kReplace:
        if (const UndoReplacePayload* p = step.Payload<UndoReplacePayload>())
            add(undone ? p->after : p->before);
        break;
    case undo_kind::kBreak:
        if (const UndoBreakPayload* p = step.Payload<UndoBreakPayload>()) {
            add(undone ? p->after : p->before);
            if (!undone)
                add(p->droppedCurrent);
        }
        break;
    default:
        break;
    }
    return owned;
}

void SetUndoFlags(CVeltranoView& view, bool undo, bool redo)
{
    if (CChildFrame* frame = view.GetChildFrame()) {
        frame->m_iUndoEnabled = undo ? 1 : 0;
        frame->m_iRedoEnabled = redo ? 1 : 0;
    }
}

void ClearUndoMode(CChexiao& history, int mode)
{
    history.TakeSteps(mode, true);
    history.TakeSteps(mode, false);
}

// Code 522: the control enters (x1) or leaves (x0) one of its own modes, or
// (40, 41) discards the normal history.
void SwitchUndoMode(CVeltranoView& view, std::intptr_t request)
{
    CChexiao& history = *view.m_pChexiao;
    if (request == 40 || request == 41) {
        ClearUndoMode(history, 0);
        SetUndoFlags(view, false, false);
        return;
    }
    int mode = 0;
    switch (request / 10) {
    case 1: mode = 2; break;
    case 2: mode = 1; break;
    case 3: mode = 3; break;
    default: return;
    }
    switch (request % 10) {
    case 1:
        ClearUndoMode(history, 0);
        history.m_iMode = mode;
        SetUndoFlags(view, false, false);
        ClearUndoMode(history, mode);
        break;
    case 0:
        // Leaving does not look at the mode in force: the named mode's
        // history goes, mode 0's state is shown.
        history.m_iMode = 0;
        SetUndoFlags(view, !history.UndoList(0).empty(), !history.RedoList(0).empty());
        ClearUndoMode(history, mode);
        break;
    default:
        break;
    }
}

// Takes over a payload the control handed over with its event.
template <class Payload>
std::unique_ptr<Payload> TakeUndoPayload(std::intptr_t lParam)
{
    return std::unique_ptr<Payload>(reinterpret_cast<Payload*>(lParam));
}

// Makes a change the control handed over unmade as a step of `kind` that
// takes the payload: MakeStep plays the kind's redo, or shows `failure` and
// changes nothing.
template <class Payload>
bool MakeHandedOver(CVeltranoView& view, int kind, std::unique_ptr<Payload> payload, const char* failure)
{
    std::unique_ptr<CBu> step = view.NewUndoStep();
    step->m_iKind = kind;
    step->m_payload = std::move(payload);
    return view.MakeStep(std::move(step), wxString::FromUTF8(failure));
}

// The control's pipe row that names every one of the elements, or none: a
// replace in the pipe-row mode moves that row's numbers with its elements.
RowData* PipeRowOfReplaced(COrdaline& cad, const UndoElements& elements)
{
    if (elements.empty())
        return nullptr;
    const auto lock = cad.LockData();
    for (RowData* row : cad.PipeRows()) {
        const auto names = [row](const CCeliangLine* e) {
            return std::find(row->listCL.begin(), row->listCL.end(), e->iNum) != row->listCL.end();
        };
        if (row && std::all_of(elements.begin(), elements.end(), names))
            return row;
    }
    return nullptr;
}

}  // namespace

CBu::~CBu()
{
    if (m_iMode != 0 || !m_pDrawing || !m_pDrawing->pCadManage)
        return;
    // The pool refuses an element the drawing still stores and one freed
    // before (listed twice, or by another step). Each is looked up by
    // address before it is read, and those the pool holds go in number
    // order: the check against the drawing's map of stored elements then
    // follows neighbouring paths, which a large step in a large drawing
    // finds in the cache rather than in memory.
    DissectCadFile& dissect = m_pDrawing->pCadManage->Dissect();
    UndoElements owned = UndoOwnedElements(*this);
    std::sort(owned.begin(), owned.end());
    owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
    std::erase_if(owned, [&dissect](const CCeliangLine* element) { return !dissect.HoldsCeliang(element); });
    std::sort(owned.begin(), owned.end(),
              [](const CCeliangLine* a, const CCeliangLine* b) { return a->iNum < b->iNum; });
    for (CCeliangLine* element : owned)
        dissect.ReleaseCeliang(element);
}

CChexiao::~CChexiao()
{
    // Mode 0's undo list first, then its redo list, mode 2's, mode 1's, mode 3's.
    for (StepList* list : {&m_listUndo0, &m_listRedo0, &m_listUndo2, &m_listRedo2, &m_listUndo1, &m_listRedo1,
                           &m_listUndo3, &m_listRedo3})
        list->clear();
}

StepList& CChexiao::Steps(int mode, bool undo)
{
    switch (mode) {
    case 1: return undo ? m_listUndo1 : m_listRedo1;
    case 2: return undo ? m_listUndo2 : m_listRedo2;
    case 3: return undo ? m_listUndo3 : m_listRedo3;
    default: return undo ? m_listUndo0 : m_listRedo0;
    }
}

const StepList& CChexiao::UndoList(int mode) const
{
    return const_cast<CChexiao&>(*this).Steps(mode, true);
}

const StepList& CChexiao::RedoList(int mode) const
{
    return const_cast<CChexiao&>(*this).Steps(mode, false);
}

void CChexiao::MoveNewest(int mode, bool undo)
{
    StepList& from = Steps(mode, undo);
    if (!from.empty()) {
        StepList& to = Steps(mode, !undo);
        to.splice(to.begin(), from, from.begin());
    }
}

StepList CChexiao::TakeSteps(int mode, bool undo)
{
    return std::exchange(Steps(mode, undo), StepList());
}

void CChexiao::DropUnderNewest(int mode, const CBu& under)
{
    StepList& steps = Steps(mode, true);
    if (steps.size() >= 2 && std::next(steps.begin())->get() == &under)
        steps.erase(std::next(steps.begin()));
}

void CVeltranoView::ClearUndoHistories()
{
    for (CChexiao* history : {m_pChexiao.get(), m_pChexiao2.get(), m_pChexiao3.get(), m_pChexiao4.get()})
        if (history)
            for (int mode = 0; mode < 4; ++mode)
                ClearUndoMode(*history, mode);
    SetUndoFlags(*this, false, false);
}

std::unique_ptr<CBu> CVeltranoView::NewUndoStep()
{
    auto step = std::make_unique<CBu>();
    step->m_pView = this;
    step->m_pFrame = GetChildFrame();
    step->m_pDrawing = m_pDrawing;
    step->m_pProject = m_pDrawing ? m_pDrawing->pProject : nullptr;
    step->m_iMode = m_pChexiao->m_iMode;
    return step;
}

CBu* CVeltranoView::PushUndoStep(std::unique_ptr<CBu> step)
{
    CChildFrame* frame = GetChildFrame();
    if (frame) {
        frame->m_iUndoEnabled = 1;
        frame->m_iRedoEnabled = 0;
    }
    if (frame && frame->m_wndAddPage)
        step->m_followedRule = frame->m_wndAddPage->m_followedRule;
    CChexiao& history = *m_pChexiao;
    StepList& undo = history.Steps(history.m_iMode, true);
    undo.push_front(std::move(step));
    CBu* pushed = undo.front().get();
    if (history.m_iMode == 0 && undo.size() > CChexiao::kMode0Limit)
        undo.pop_back();
    history.TakeSteps(history.m_iMode, false);
    return pushed;
}

CBu* CVeltranoView::DropCurrentMeasurementWithUndo()
{
    if (!m_wndCad)
        return nullptr;
    auto record = std::make_unique<CHEXIAO_DEL_TUYUAN>();
    record->iType = 2;
    // The elements of a row taken out for change are that row's, not a
    // measurement to start over from: they stay for its 添加.
    {
        const auto lock = m_wndCad->LockData();
        for (CCeliangLine* e : m_wndCad->CurrentElements())
            if (!m_wndCad->OfRowInChange(*e))
                record->elements.push_back(e);
    }
    if (record->elements.empty())
        return nullptr;
    auto payload = std::make_unique<UndoDeletePayload>();
    payload->iVariant = delete_variant::kElements;
    payload->elementRecords.push_back(std::move(record));
    // A command that starts over starts with nothing selected: the step's
    // redo takes the elements out of the current measurement and lets the
    // whole selection go, and its undo selects again what it let go of.
    payload->letsSelectionGo = true;
    std::unique_ptr<CBu> step = NewUndoStep();
    step->m_iKind = undo_kind::kDelete;
    step->m_payload = std::move(payload);
    CBu* made = step.get();
    return MakeStep(std::move(step), wxString::FromUTF8("当前测量没有放下，图纸没有改变。")) ? made : nullptr;
}

void CVeltranoView::JoinDroppedMeasurement(const CBu* dropped)
{
    if (!m_pChexiao || !dropped)
        return;
    CChexiao& history = *m_pChexiao;
    const int mode = history.m_iMode;
    const StepList& steps = history.UndoList(mode);
    // Only a step still in the history is looked at: the tool may have
    // emptied it. The pipe-row mode replays rows of the drawing as its own.
    if (mode == 1 || steps.size() < 2 || std::next(steps.begin())->get() != dropped)
        return;
    CBu& newest = *steps.front();
    CBu& under = *std::next(steps.begin())->get();
    UndoAddPayload* rows = newest.Payload<UndoAddPayload>();
    const UndoDeletePayload* drop = under.Payload<UndoDeletePayload>();
    if (newest.m_iKind != undo_kind::kAdd || !rows || rows->iVariant != add_variant::kRowsFromDrawing ||
        !rows->droppedCurrent.empty() || under.m_iKind != undo_kind::kDelete || !drop || !drop->letsSelectionGo)
        return;
    for (const auto& record : drop->elementRecords)
        rows->droppedCurrent.insert(rows->droppedCurrent.end(), record->elements.begin(), record->elements.end());
    rows->selectedBeforeDrop = drop->selectedBefore;
    // The dropped elements are the rows' step's now: the dropping's step
    // goes owning nothing.
    under.m_iKind = 0;
    history.DropUnderNewest(mode, under);
}

void RegisterUndoEvents(DrawingEventTable& table)
{
    // A description the control made, in its pool and not yet in the
    // drawing: the step's redo stores it and puts it into the element map.
    // A step that cannot be made frees it again, and the drawing is as it was.
    table.Add(511, [](CVeltranoView& view, std::intptr_t lParam) {
        auto* element = reinterpret_cast<CCeliangLine*>(lParam);
        if (!element)
            return;
        auto payload = std::make_unique<UndoAddPayload>();
        payload->iVariant = add_variant::kDescription;
        payload->elements.push_back(element);
        if (MakeHandedOver(view, undo_kind::kAdd, std::move(payload), "图元未能保存。"))
            return;
        if (COrdaline* cad = view.m_wndCad) {
            const auto lock = cad->LockData();
            if (DissectCadFile* plan = cad->Dissect())
                plan->ReleaseCeliang(element);
        }
    });
    // Risers a tool placed at tray risers (variant 8, the only one the
    // control sends) come unstored: the step's redo stores and links them
    // and recomputes their rows in one transaction, and only then is it
    // recorded; a failure leaves rows and drawing as they were. A payload of
    // another variant is no change of the drawing: it goes.
    table.Add(514, [](CVeltranoView& view, std::intptr_t lParam) {
        std::unique_ptr<UndoAddPayload> payload = TakeUndoPayload<UndoAddPayload>(lParam);
        if (payload && payload->iVariant == add_variant::kRisers)
            MakeHandedOver(view, undo_kind::kAdd, std::move(payload), "未能布置立管，数据没有改变。");
    });
    // Duct lines extended to the walls (通风管道延伸) come as copies the
    // control only made: the step's redo puts them in their lines' places in
    // the current measurement and the selection; a failure leaves them in
    // the pool, outside the drawing. In the pipe-row mode the pipe row that
    // names the lines follows them. The copies are measured before the step
    // takes them, as no other line's values change with it: an undo gives
    // back the measurement exactly as it was.
    table.Add(515, [](CVeltranoView& view, std::intptr_t lParam) {
        std::unique_ptr<UndoReplacePayload> payload = TakeUndoPayload<UndoReplacePayload>(lParam);
        if (!payload)
            return;
        view.MeasureLinesIntoX(payload->after);
        if (view.m_pChexiao->m_iMode == 1 && !payload->pPipeRow && view.m_wndCad)
            payload->pPipeRow = PipeRowOfReplaced(*view.m_wndCad, payload->before);
        MakeHandedOver(view, undo_kind::kReplace, std::move(payload),
                       "通风管道没有延伸，图纸没有改变。");
    });
    // Duplicates given a colour (查找重复测量图元) come as their old and new
    // colours: the step's redo sets them and stores those of the stored
    // elements, all of them or none.
    table.Add(519, [](CVeltranoView& view, std::intptr_t lParam) {
        if (std::unique_ptr<UndoModifyPayload> payload = TakeUndoPayload<UndoModifyPayload>(lParam))
            MakeHandedOver(view, undo_kind::kModify, std::move(payload),
                           "重复测量图元的颜色没有保存。");
    });
    table.Add(522, SwitchUndoMode);
}
