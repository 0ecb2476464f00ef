// The view's handlers that delete the selected elements with their rows (3)
// and take selected elements out of their rows into the current
// measurement (182).
//
// Outside review both only sort the selection into an undo step (under the
// control's lock); the step's redo (UndoReplay.cpp) makes the change in one
// transaction. A delete in review keeps no step: it collects what changes
// and writes it through the commit object (CVeltranoView::Commit) with the
// rows changed in memory; only after the commit does it free rows and
// change the control's maps, the row table and the grid. A failed write
// puts the rows and elements back and leaves everything else untouched.
//
// A selection may hold thousands of elements of thousands of rows in a
// project of many more: elements find their rows through the table's index,
// a row loses all its numbers in one pass, and the grid loses all its lines
// in one deletion run and is renumbered once.
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DrawingEvents.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Sqlite.h"

#include <wx/string.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The data table draws nothing while an event changes many of its lines,
// and draws again on every way out.
class GridPause {
public:
    explicit GridPause(COutputWnd* table) : m_table(table)
    {
        if (m_table)
            m_table->Grid().GridSetAllowDraw(0);
    }
    ~GridPause() { Resume(); }
    GridPause(const GridPause&) = delete;
    GridPause& operator=(const GridPause&) = delete;
    void Resume()
    {
        if (m_table)
            m_table->Grid().GridSetAllowDraw(1);
        m_table = nullptr;
    }

private:
    COutputWnd* m_table;
};

// One row an event changes: the numbers it loses, gathered first so that
// the row's list is filtered once however many of its elements go.
struct RowWork {
    RowData* row = nullptr;
    std::unordered_set<int> numbers;
};

class RowWorks {
public:
    // The row's work, made at the row's first element (rows keep that order).
    RowWork& Of(RowData* row)
    {
        const auto [at, fresh] = m_index.try_emplace(row, m_work.size());
        if (fresh) {
            m_work.push_back(std::make_unique<RowWork>());
            m_work.back()->row = row;
        }
        return *m_work[at->second];
    }
    const std::vector<std::unique_ptr<RowWork>>& All() const { return m_work; }

private:
    std::vector<std::unique_ptr<RowWork>> m_work;
    std::unordered_map<const RowData*, std::size_t> m_index;
};

void UnlinkNumbers(RowWork& work)
{
    if (!work.numbers.empty())
        std::erase_if(work.row->listCL, [&work](int number) { return work.numbers.count(number) != 0; });
}

void SelectNothing(COrdaline& cad)
{
    cad.SelectElements({}, COrdaline::SelectHow::Replace);
}

// Grid row 1 gets its height again. The formula pane follows the selected
// line by itself: the table's changes announce it (CChildFrame::RowsChanged).
void RefitFirstLine(COutputWnd* table)
{
    if (!table)
        return;
    CVuRaVO& grid = table->Grid();
    if (grid.RowGetCount() > 1)
        grid.RowSetHeight(1, grid.RowGetHeight(1));
}

constexpr const char* kDeleteFailed = "选中的图元未能删除，图纸和数据没有改变。";
constexpr const char* kTakeOutFailed = "选中的图元未能从数据行中取出，图纸和数据没有改变。";

// Sorts the selection into a delete's records: linked elements by their
// row, descriptions, and the current measurement (a stored element among
// it recorded as stored). The wiring window keeps what it works on.
std::unique_ptr<UndoDeletePayload> PlanDelete(CVeltranoView& view, COrdaline& cad, DissectCadFile& plan)
{
    const bool wiringOpen = cad.FireWiringOpen() == 1;
    auto payload = std::make_unique<UndoDeletePayload>();
    payload->iVariant = delete_variant::kElements;
    std::vector<std::unique_ptr<CHEXIAO_DEL_TUYUAN>> rowRecords;
    std::unordered_map<const RowData*, CHEXIAO_DEL_TUYUAN*> recordOfRow;
    CHEXIAO_DEL_TUYUAN* current = nullptr;
    for (CCeliangLine* e : cad.SelectedElements()) {
        const bool linked = e->iRowNum != -1;
        const bool description = e->iFlag == element_kind::kDescription;
        if (linked && !description) {
            if (wiringOpen)
                continue;
            RowData* row = view.FindRowOfElement(*e);
            if (!row)
                continue;
            CHEXIAO_DEL_TUYUAN*& record = recordOfRow[row];
            if (!record) {
                rowRecords.push_back(std::make_unique<CHEXIAO_DEL_TUYUAN>());
                record = rowRecords.back().get();
                record->iType = 1;
                record->pRow = row;
            }
            record->elements.push_back(e);
        } else if (!linked && description) {
            if (wiringOpen)
                continue;
            auto record = std::make_unique<CHEXIAO_DEL_TUYUAN>();
            record->iType = 3;
            record->elements.push_back(e);
            payload->elementRecords.push_back(std::move(record));
        } else {
            // The current measurement; a stored element among it leaves the
            // store with the map, and stays while the wiring window is open.
            const bool stored = plan.StoresCeliang(*e);
            if (stored && wiringOpen)
                continue;
            // A stored element is recorded as stored, so that taking the
            // step back stores it again; one only of the current
            // measurement goes back there.
            if (stored) {
                auto record = std::make_unique<CHEXIAO_DEL_TUYUAN>();
                record->iType = 3;
                record->elements.push_back(e);
                payload->elementRecords.push_back(std::move(record));
            }
            const bool inCurrent = cad.InCurrentMeasurement(*e);
            if (!stored || inCurrent) {
                if (!current) {
                    payload->elementRecords.push_back(std::make_unique<CHEXIAO_DEL_TUYUAN>());
                    current = payload->elementRecords.back().get();
                    current->iType = 2;
                }
                current->elements.push_back(e);
            }
        }
    }
    for (auto& record : rowRecords)
        payload->elementRecords.push_back(std::move(record));
    return payload;
}

// After a step made from the selection: what the step left selected (an
// element it skipped) is let go as well, and none of the elements that were
// selected stays marked as boxed on the drawing. Says whether any was left.
bool LetGoOfSelection(COrdaline& cad, const std::vector<CCeliangLine*>& selected)
{
    const auto lock = cad.LockData();
    for (CCeliangLine* e : selected)
        e->m_bDrawSelected = 0;
    const bool left = cad.HasSelection();
    SelectNothing(cad);
    return left;
}

// Code 3 outside review: the elements and the rows they emptied go into
// one undo step, which owns them from then on.
void DeleteOutsideReview(CVeltranoView& view, COrdaline& cad, DissectCadFile& plan, COutputWnd* table,
                         std::unique_lock<std::recursive_mutex>& lock)
{
    std::unique_ptr<CBu> step = view.NewUndoStep();
    step->m_iKind = undo_kind::kDelete;
    step->m_payload = PlanDelete(view, cad, plan);
    const std::vector<CCeliangLine*> selected = cad.SelectedElements();
    lock.unlock();
    if (!view.MakeStep(std::move(step), wxString::FromUTF8(kDeleteFailed)))
        return;
    // The page's formula is built from the selection: it follows the
    // elements the step let go of too.
    if (LetGoOfSelection(cad, selected))
        view.RefreshAddPageFormula();
    RefitFirstLine(table);
}

// Sorts the selection of a delete in review: what the review added is
// `removed`, what was there before is `marked`; `rows` the rows that lose
// elements. The wiring window keeps what it works on.
void PlanReviewDelete(CVeltranoView& view, COrdaline& cad, RowWorks& rows,
                      std::vector<CCeliangLine*>& removed, std::vector<CCeliangLine*>& marked)
{
    const bool wiringOpen = cad.FireWiringOpen() == 1;
    for (CCeliangLine* e : cad.SelectedElements()) {
        const bool linked = e->iRowNum != -1;
        const bool description = e->iFlag == element_kind::kDescription;
        if (linked && !description) {
            if (wiringOpen)
                continue;
            RowData* row = view.FindRowOfElement(*e);
            if (!row || row->iDelFlag == 1)
                continue;
            RowWork& work = rows.Of(row);
            if (row->iDelFlag == 2 || e->iDelFlag == 2) {
                work.numbers.insert(e->iNum);
                removed.push_back(e);
            } else {
                marked.push_back(e);
            }
        } else if (!linked && description) {
            if (wiringOpen)
                continue;
            if (e->iDelFlag == 2)
                removed.push_back(e);
            else
                marked.push_back(e);
        }
    }
}

// Code 3 in review: elements and rows from before the review are marked
// deleted and stay; what the review added goes for good. No undo step.
void DeleteInReview(CVeltranoView& view, COrdaline& cad, DissectCadFile& plan, COutputWnd* table,
                    std::unique_lock<std::recursive_mutex>& lock)
{
    RowWorks rows;
    std::vector<CCeliangLine*> removed;   // added in the review: leave the store and the map
    std::vector<CCeliangLine*> marked;
    PlanReviewDelete(view, cad, rows, removed, marked);
    lock.unlock();

    bool dropped = false, flagged = false;
    // No step: the change is made as one whole. The rows that go for good
    // leave the table inside it with the unrecorded step the commit plays,
    // and are freed with it once the commit is done.
    const auto make = [&](ReplayContext& ctx) {
        for (const auto& work : rows.All())
            ctx.Keep(*work->row);
        for (CCeliangLine* e : marked)
            ctx.Keep(*e);
        // The elements added in the review stay in the drawing's pool,
        // which owns every element of the drawing, so nothing else may
        // still point at freed memory.
        for (CCeliangLine* e : removed)
            if (ctx.IsStored(e))
                ctx.RemoveElement(e);
        for (CCeliangLine* e : marked)
            ctx.SetDeleteFlag(*e, 1);
        std::vector<RowData*> emptied;
        for (const auto& work : rows.All()) {
            RowData& row = *work->row;
            UnlinkNumbers(*work);
            if (row.iDelFlag == 2 && row.listCL.empty()) {
                emptied.push_back(&row);
                continue;
            }
            const bool live = row.iDelFlag == 2 || std::any_of(row.listCL.begin(), row.listCL.end(), [&plan](int n) {
                                  const auto it = plan.m_mapCeliang.find(n);
                                  return it != plan.m_mapCeliang.end() && it->second->iDelFlag != 1;
                              });
            if (live) {
                ctx.RecomputeAndStore(row);
                continue;
            }
            // The row keeps no live element: its formula, emptied, is
            // stored with its flag, as memory holds it.
            ctx.RecomputeAndStore(row);
            ctx.SetDeleteFlag(row, 1);
            flagged = true;
            std::vector<RowData*> droppedChildren;
            for (const auto& child : row.listChild) {
                if (child->iDelFlag == 0)
                    ctx.SetDeleteFlag(*child, 1);
                else if (child->iDelFlag == 2)
                    droppedChildren.push_back(child.get());
            }
            for (RowData* child : droppedChildren)
                ctx.TakeRowOut(*child);
            dropped = dropped || !droppedChildren.empty();
        }
        if (!emptied.empty())
            ctx.TakeRowsOut(emptied);
        dropped = dropped || !emptied.empty();
        // The unlinked elements of the selection leave the current measurement.
        for (CCeliangLine* e : cad.SelectedElements())
            if (e->iRowNum == -1 && ctx.IsCurrent(e))
                ctx.TakeCurrent(e);
    };
    if (!view.Commit(make, wxString::FromUTF8(kDeleteFailed)))
        return;

    const auto relock = cad.LockData();
    GridPause pause(table);
    // Rows the review added and that lost their last element went for good:
    // nothing can bring them back, and no older step may still name them.
    if (dropped)
        view.ClearUndoHistories();
    SelectNothing(cad);
    view.RefreshAddPageFormula();

    if (table)
        table->RenumberRows(dropped || flagged ? 0 : 1);
    pause.Resume();
    RefitFirstLine(table);
}

// Sorts the selection of a take-out: each linked element into its row's
// record, a stored element of no row into a record of its own.
void PlanTakeOut(CVeltranoView& view, COrdaline& cad, DissectCadFile& plan, UndoChangePayload& payload)
{
    std::unordered_map<const RowData*, CHEXIAO_BIANGENG_CL*> recordOfRow;
    const auto keepColour = [](CHEXIAO_BIANGENG_CL& record, const CCeliangLine& e) {
        record.red = e.color.red;
        record.green = e.color.green;
        record.blue = e.color.blue;
    };
    for (CCeliangLine* e : cad.SelectedElements()) {
        RowData* row = e->iRowNum != -1 ? view.FindRowOfElement(*e) : nullptr;
        if (row) {
            CHEXIAO_BIANGENG_CL*& record = recordOfRow[row];
            if (!record) {
                payload.records.push_back(std::make_unique<CHEXIAO_BIANGENG_CL>());
                record = payload.records.back().get();
                record->pRow = row;
            }
            record->elements.push_back(e);
            keepColour(*record, *e);
        } else if (plan.StoresCeliang(*e)) {
            // Every selected element joins the current measurement, so a
            // stored one leaves the store; one of no row gets a record of
            // its own (no row, its colour), so that taking the step back
            // stores it again.
            payload.records.push_back(std::make_unique<CHEXIAO_BIANGENG_CL>());
            payload.records.back()->elements.push_back(e);
            keepColour(*payload.records.back(), *e);
        }
    }
}

}  // namespace

void CVeltranoView::DeleteSelectedElements()
{
    if (!m_wndCad || !m_pProject || !m_pDrawing)
        return;
    COrdaline& cad = *m_wndCad;
    DissectCadFile* plan = cad.Dissect();
    if (!plan)
        return;
    auto lock = cad.LockData();
    if (!cad.HasSelection())
        return;
    CChildFrame* frame = GetChildFrame();
    COutputWnd* table = frame ? frame->m_wndOutput : nullptr;
    if (m_pProject->iShenji == 1) {
        DeleteInReview(*this, cad, *plan, table, lock);
    } else {
        DeleteOutsideReview(*this, cad, *plan, table, lock);
    }
    if (lock.owns_lock())
        lock.unlock();
    cad.ElementsChanged();
    cad.Refresh(false);
}

void CVeltranoView::TakeElementsOutOfRows(std::intptr_t flag)
{
    if (!m_wndCad || !m_pProject || !m_pDrawing)
        return;
    COrdaline& cad = *m_wndCad;
    DissectCadFile* plan = cad.Dissect();
    if (!plan)
        return;
    std::unique_ptr<CBu> step = NewUndoStep();
    step->m_iKind = undo_kind::kChange;
    UndoChangePayload& change = step->NewPayload<UndoChangePayload>();
    std::vector<CCeliangLine*> selected;
    {
        const auto lock = cad.LockData();
        // Nothing to take out and nothing to drop is no step.
        if (!cad.HasSelection() && (flag != 1 || !cad.HoldsCurrentElements()))
            return;
        PlanTakeOut(*this, cad, *plan, change);
        selected = cad.SelectedElements();
        if (flag == 1) {
            // A selected element of the current measurement stays in it, so
            // the step never owns an element the current measurement holds.
            const std::unordered_set<const CCeliangLine*> chosen(selected.begin(), selected.end());
            for (CCeliangLine* e : cad.CurrentElements())
                if (!chosen.count(e))
                    change.droppedCurrent.push_back(e);
        }
    }
    if (!MakeStep(std::move(step), wxString::FromUTF8(kTakeOutFailed)))
        return;
    {
        // A selected element the current measurement held already shows
        // as the others taken out do.
        const auto lock = cad.LockData();
        for (CCeliangLine* e : selected)
            if (cad.InCurrentMeasurement(*e)) {
                e->iRowNum = -1;
                e->color = CeliangColor{0, 255, 0};
            }
    }
    if (LetGoOfSelection(cad, selected))
        RefreshAddPageFormula();
}

void RegisterElementEvents(DrawingEventTable& table)
{
    table.Add(3, [](CVeltranoView& view, std::intptr_t) { view.DeleteSelectedElements(); });
    table.Add(182, [](CVeltranoView& view, std::intptr_t flag) { view.TakeElementsOutOfRows(flag); });
}
