// The view's handlers that delete the selected elements with their rows (3)
// and take selected elements out of their rows into the current
// measurement (182).
//
// Both work in three stages: collect what changes (under the control's
// lock), write it in one transaction with the rows changed in memory, and
// only after the commit change the control's maps, the row table, the grid
// and the undo history. A failed write puts the rows and elements back and
// leaves everything else untouched.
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
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"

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
class ElementEventsGridPause {
public:
    explicit ElementEventsGridPause(COutputWnd* table) : m_table(table)
    {
        if (m_table)
            m_table->Grid().GridSetAllowDraw(0);
    }
    ~ElementEventsGridPause() { Resume(); }
    ElementEventsGridPause(const ElementEventsGridPause&) = delete;
    ElementEventsGridPause& operator=(const ElementEventsGridPause&) = delete;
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
struct ElementEventsRowWork {
    RowData* row = nullptr;
    std::unordered_set<int> numbers;
};

class ElementEventsRows {
public:
    // The row's work, made at the row's first element (rows keep that order).
    ElementEventsRowWork& Of(RowData* row, bool* made = nullptr)
    {
        const auto [at, fresh] = m_index.try_emplace(row, m_work.size());
        if (fresh) {
            m_work.push_back(std::make_unique<ElementEventsRowWork>());
            m_work.back()->row = row;
        }
        if (made)
            *made = fresh;
        return *m_work[at->second];
    }
    const std::vector<std::unique_ptr<ElementEventsRowWork>>& All() const { return m_work; }

private:
    std::vector<std::unique_ptr<ElementEventsRowWork>> m_work;
    std::unordered_map<const RowData*, std::size_t> m_index;
};

void ElementEventsUnlink(ElementEventsRowWork& work)
{
    if (!work.numbers.empty())
        std::erase_if(work.row->listCL, [&work](int number) { return work.numbers.count(number) != 0; });
}

void ElementEventsLeaveMap(std::map<int, CCeliangLine*>& map, const CCeliangLine* e)
{
    const auto it = map.find(e->iNum);
    if (it != map.end() && it->second == e)
        map.erase(it);
}

// The selected elements that are not linked leave the current measurement.
void ElementEventsPruneCurrent(COrdaline& cad)
{
    if (!cad.m_pCurrentMap)
        return;
    for (const CCeliangLine* e : cad.m_listSelected)
        if (e->iRowNum == -1)
            ElementEventsLeaveMap(*cad.m_pCurrentMap, e);
}

void ElementEventsClearSelection(COrdaline& cad)
{
    cad.SelectElements({}, COrdaline::SelectHow::Replace);
}

// Grid row 1 gets its height again. The formula pane follows the selected
// line by itself: the table's changes announce it (CChildFrame::RowsChanged).
void ElementEventsRefitFirstLine(COutputWnd* table)
{
    if (!table)
        return;
    CVuRaVO& grid = table->Grid();
    if (grid.RowGetCount() > 1)
        grid.RowSetHeight(1, grid.RowGetHeight(1));
}

// Nothing of the window keeps pointing at a row that is freed.
void ElementEventsForgetRow(CVeltranoView& view, COutputWnd* table, const RowData* row)
{
    if (table)
        std::erase_if(table->m_mapSelectionRows, [row](const auto& entry) { return entry.second == row; });
    if (view.m_wndCad && view.m_wndCad->m_pCurrentRow == row)
        view.m_wndCad->m_pCurrentRow = nullptr;
    if (CChildFrame* frame = view.GetChildFrame(); frame && frame->m_wndAddPage && frame->m_wndAddPage->m_pRowBeingModified == row)
        frame->m_wndAddPage->m_pRowBeingModified = nullptr;
}

void ElementEventsMark(ManageFile& store, platform::Database& db, const char* table, const char* keyColumn,
                       int key, const std::string& drawName)
{
    store.Access_Xiugai(db, table, "iDelFlag", {}, 1, 0, 2, keyColumn, {}, key, 1, drawName);
}

// A write failed: memory goes back, the lock and the grid are let go before
// the one message, so nothing waits on the message box.
void ElementEventsFailed(CVeltranoView& view, RowRollback& keep, std::unique_lock<std::recursive_mutex>& lock,
                         ElementEventsGridPause& pause, const char* what, const std::exception& e)
{
    keep.Restore();
    lock.unlock();
    pause.Resume();
    platform::ShowFailure(view.GetChildFrame(), wxString::FromUTF8(what), e);
}

constexpr const char* kElementEventsDeleteFailed = "选中的图元未能删除，图纸和数据没有改变。";
constexpr const char* kElementEventsTakeOutFailed = "选中的图元未能从数据行中取出，图纸和数据没有改变。";

// What a delete outside review takes: the undo step's records, the rows
// that lose elements, the elements that leave the map and those that lose
// their stored record.
struct ElementEventsDeletePlan {
    std::unique_ptr<UndoDeletePayload> payload;
    ElementEventsRows rows;
    std::vector<CCeliangLine*> deleted;      // leave the element map
    std::vector<CCeliangLine*> unstored;     // lose their stored record
};

// Sorts the selection into a delete's records: linked elements by their
// row, descriptions, and the current measurement (a stored element among
// it recorded as stored). The wiring window keeps what it works on.
void ElementEventsPlanDelete(CVeltranoView& view, COrdaline& cad, DissectCadFile& plan, ElementEventsDeletePlan& out)
{
    const bool wiringOpen = cad.m_iFireWiringOpen == 1;
    std::unique_ptr<UndoDeletePayload>& payload = out.payload;
    payload = std::make_unique<UndoDeletePayload>();
    payload->iVariant = 1;
    ElementEventsRows& rows = out.rows;
    std::vector<std::unique_ptr<CHEXIAO_DEL_TUYUAN>> rowRecords;
    std::unordered_map<const RowData*, CHEXIAO_DEL_TUYUAN*> recordOfRow;
    CHEXIAO_DEL_TUYUAN* current = nullptr;
    std::vector<CCeliangLine*>& deleted = out.deleted;
    std::vector<CCeliangLine*>& unstored = out.unstored;
    for (CCeliangLine* e : cad.m_listSelected) {
        const bool linked = e->iRowNum != -1;
        const bool description = e->iFlag == element_kind::kDescription;
        if (linked && !description) {
            if (wiringOpen)
                continue;
            RowData* row = view.FindRowOfElement(*e);
            if (!row)
                continue;
            bool made = false;
            rows.Of(row, &made).numbers.insert(e->iNum);
            if (made) {
                rowRecords.push_back(std::make_unique<CHEXIAO_DEL_TUYUAN>());
                rowRecords.back()->iType = 1;
                rowRecords.back()->pRow = row;
                recordOfRow[row] = rowRecords.back().get();
            }
            recordOfRow[row]->elements.push_back(e);
            unstored.push_back(e);
        } else if (!linked && description) {
            if (wiringOpen)
                continue;
            auto record = std::make_unique<CHEXIAO_DEL_TUYUAN>();
            record->iType = 3;
            record->elements.push_back(e);
            payload->elementRecords.push_back(std::move(record));
            unstored.push_back(e);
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
                unstored.push_back(e);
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
        deleted.push_back(e);
    }
    for (auto& record : rowRecords)
        payload->elementRecords.push_back(std::move(record));
}

// Code 3 outside review: the elements and the rows they emptied go into
// one undo step, which owns them from then on.
void ElementEventsDelete(CVeltranoView& view, COrdaline& cad, DissectCadFile& plan, COutputWnd* table,
                         ElementEventsGridPause& pause, std::unique_lock<std::recursive_mutex>& lock)
{
    const std::string& drawName = view.m_pDrawing->strName;

    ElementEventsDeletePlan planned;
    ElementEventsPlanDelete(view, cad, plan, planned);
    std::unique_ptr<UndoDeletePayload>& payload = planned.payload;
    ElementEventsRows& rows = planned.rows;
    const std::vector<CCeliangLine*>& deleted = planned.deleted;
    const std::vector<CCeliangLine*>& unstored = planned.unstored;

    RowRollback keep;
    for (const auto& work : rows.All())
        keep.Keep(*work->row);
    std::vector<RowData*> emptied, changed;
    try {
        platform::Database& db = view.m_pProject->Db();
        ManageFile store(view.m_strAppFolderA);
        platform::Transaction tx(db);
        for (const CCeliangLine* e : unstored)
            store.Access_DelCL(db, *e, drawName);
        for (const auto& work : rows.All()) {
            RowData& row = *work->row;
            ElementEventsUnlink(*work);
            RecomputeRow(view, row);
            if (!row.listCL.empty()) {
                StoreRowWithChildren(view, db, row);
                changed.push_back(&row);
            } else {
                store.Access_DelRow(db, row, drawName);
                emptied.push_back(&row);
            }
        }
        tx.Commit();
    } catch (const std::exception& e) {
        ElementEventsFailed(view, keep, lock, pause, kElementEventsDeleteFailed, e);
        return;
    }

    CBu* step = view.BeginUndoStep();
    step->m_iKind = undo_kind::kDelete;
    step->m_pDelete = std::move(payload);
    for (auto& owned : view.m_pProject->pTable->RemoveRows(emptied))
        step->m_ownedRows.push_back(std::move(owned));
    if (table) {
        table->RemoveRowsFromTable(emptied);
        table->UpdateRowsInTable(changed);
    }

    ElementEventsPruneCurrent(cad);
    // The step owns what it deleted: none of it stays in either map.
    for (const CCeliangLine* e : deleted) {
        ElementEventsLeaveMap(plan.m_mapCeliang, e);
        if (cad.m_pCurrentMap)
            ElementEventsLeaveMap(*cad.m_pCurrentMap, e);
    }
    ElementEventsClearSelection(cad);
    // The page's formula is built from the selection, so it follows once
    // the deleted elements have left it.
    view.RefreshAddPageFormula();

    if (table)
        table->RenumberRows(emptied.empty() ? 1 : 0);
    pause.Resume();
    ElementEventsRefitFirstLine(table);
}

// Sorts the selection of a delete in review: what the review added is
// `removed`, what was there before is `marked` with its drawing's name;
// `rows` the rows that lose elements. The wiring window keeps what it works on.
void ElementEventsPlanReviewDelete(CVeltranoView& view, COrdaline& cad, ElementEventsRows& rows,
                                   std::vector<CCeliangLine*>& removed,
                                   std::vector<std::pair<CCeliangLine*, const std::string*>>& marked)
{
    const bool wiringOpen = cad.m_iFireWiringOpen == 1;
    const std::string& drawName = view.m_pDrawing->strName;
    for (CCeliangLine* e : cad.m_listSelected) {
        const bool linked = e->iRowNum != -1;
        const bool description = e->iFlag == element_kind::kDescription;
        if (linked && !description) {
            if (wiringOpen)
                continue;
            RowData* row = view.FindRowOfElement(*e);
            if (!row || row->iDelFlag == 1)
                continue;
            ElementEventsRowWork& work = rows.Of(row);
            if (row->iDelFlag == 2 || e->iDelFlag == 2) {
                work.numbers.insert(e->iNum);
                removed.push_back(e);
            } else {
                marked.emplace_back(e, &row->strDrawName);
            }
        } else if (!linked && description) {
            if (wiringOpen)
                continue;
            if (e->iDelFlag == 2)
                removed.push_back(e);
            else
                marked.emplace_back(e, &drawName);
        }
    }
}

// After a delete in review: the rows that went for good leave the table,
// the window and the undo histories; the changed and marked rows show anew.
void ElementEventsDropReviewRows(CVeltranoView& view, COutputWnd* table, const std::vector<RowData*>& emptied,
                                 std::vector<RowData*>& changed, const std::vector<RowData*>& markedRows,
                                 const std::vector<RowData*>& droppedChildren)
{
    if (table) {
        std::vector<RowData*> gone = emptied;
        gone.insert(gone.end(), droppedChildren.begin(), droppedChildren.end());
        table->RemoveRowsFromTable(gone);
    }
    // Rows the review added and that lost their last element go for good:
    // nothing can bring them back, and no older step may still name them.
    if (!droppedChildren.empty() || !emptied.empty())
        view.ClearUndoHistories();
    for (RowData* child : droppedChildren) {
        ElementEventsForgetRow(view, table, child);
        RowData* parent = child->pParent;
        std::erase_if(parent->listChild, [child](const auto& owned) { return owned.get() == child; });
    }
    for (RowData* row : emptied)
        ForEachRowPart(*row, [&](RowData& part) { ElementEventsForgetRow(view, table, &part); });
    view.m_pProject->pTable->RemoveRows(emptied);
    if (table) {
        changed.insert(changed.end(), markedRows.begin(), markedRows.end());
        table->UpdateRowsInTable(changed);
    }
}

// Code 3 in review: elements and rows from before the review are marked
// deleted and stay; what the review added goes for good. No undo step.
void ElementEventsDeleteInReview(CVeltranoView& view, COrdaline& cad, DissectCadFile& plan, COutputWnd* table,
                                 ElementEventsGridPause& pause, std::unique_lock<std::recursive_mutex>& lock)
{
    const std::string& drawName = view.m_pDrawing->strName;

    ElementEventsRows rows;
    std::vector<CCeliangLine*> removed;   // added in the review: leave the store and the map
    std::vector<std::pair<CCeliangLine*, const std::string*>> marked;
    ElementEventsPlanReviewDelete(view, cad, rows, removed, marked);

    RowRollback keep;
    for (const auto& work : rows.All())
        keep.Keep(*work->row);
    for (const auto& [e, name] : marked)
        keep.Keep(*e);
    std::vector<RowData*> emptied, changed, markedRows;
    std::vector<RowData*> droppedChildren;
    try {
        platform::Database& db = view.m_pProject->Db();
        ManageFile store(view.m_strAppFolderA);
        platform::Transaction tx(db);
        for (const CCeliangLine* e : removed)
            store.Access_DelCL(db, *e, drawName);
        for (const auto& [e, name] : marked) {
            e->iDelFlag = 1;
            ElementEventsMark(store, db, "celiangbiao", "iNum", e->iNum, *name);
        }
        for (const auto& work : rows.All()) {
            RowData& row = *work->row;
            ElementEventsUnlink(*work);
            RecomputeRow(view, row);
            if (row.iDelFlag == 2 && row.listCL.empty()) {
                store.Access_DelRow(db, row, drawName);
                emptied.push_back(&row);
                continue;
            }
            const bool live = row.iDelFlag == 2 || std::any_of(row.listCL.begin(), row.listCL.end(), [&plan](int n) {
                                  const auto it = plan.m_mapCeliang.find(n);
                                  return it != plan.m_mapCeliang.end() && it->second->iDelFlag != 1;
                              });
            if (live) {
                StoreRowWithChildren(view, db, row);
                changed.push_back(&row);
                continue;
            }
            row.iDelFlag = 1;
            ElementEventsMark(store, db, "Row", "iCount", row.iCount, drawName);
            for (const auto& child : row.listChild) {
                if (child->iDelFlag == 0) {
                    child->iDelFlag = 1;
                    ElementEventsMark(store, db, "RowChild", "iCount", child->iCount, drawName);
                } else if (child->iDelFlag == 2) {
                    store.Access_DelRow(db, *child, drawName);
                    droppedChildren.push_back(child.get());
                }
            }
            markedRows.push_back(&row);
        }
        tx.Commit();
    } catch (const std::exception& e) {
        ElementEventsFailed(view, keep, lock, pause, kElementEventsDeleteFailed, e);
        return;
    }

    ElementEventsDropReviewRows(view, table, emptied, changed, markedRows, droppedChildren);

    // The elements added in the review stay in the drawing's pool, which
    // owns every element of the drawing, so nothing else may still point
    // at freed memory.
    ElementEventsPruneCurrent(cad);
    for (const CCeliangLine* e : removed)
        ElementEventsLeaveMap(plan.m_mapCeliang, e);
    ElementEventsClearSelection(cad);
    view.RefreshAddPageFormula();

    if (table)
        table->RenumberRows(emptied.empty() && droppedChildren.empty() && markedRows.empty() ? 1 : 0);
    pause.Resume();
    ElementEventsRefitFirstLine(table);
}

// Sorts the selection of a take-out: each linked element into its row's
// record, a stored element of no row into a record of its own; `unstored`
// the elements that leave the store.
void ElementEventsPlanTakeOut(CVeltranoView& view, COrdaline& cad, DissectCadFile& plan, UndoChangePayload& payload,
                              ElementEventsRows& rows, std::vector<CCeliangLine*>& unstored)
{
    std::unordered_map<const RowData*, CHEXIAO_BIANGENG_CL*> recordOfRow;
    for (CCeliangLine* e : cad.m_listSelected) {
        RowData* row = e->iRowNum != -1 ? view.FindRowOfElement(*e) : nullptr;
        if (row) {
            bool made = false;
            rows.Of(row, &made).numbers.insert(e->iNum);
            if (made) {
                payload.records.push_back(std::make_unique<CHEXIAO_BIANGENG_CL>());
                payload.records.back()->pRow = row;
                recordOfRow[row] = payload.records.back().get();
            }
            CHEXIAO_BIANGENG_CL& record = *recordOfRow[row];
            record.elements.push_back(e);
            record.red = e->color.red;
            record.green = e->color.green;
            record.blue = e->color.blue;
        }
        // Every selected element joins the current measurement, so a stored
        // one leaves the store; one of no row gets a record of its own
        // (no row, its colour), so that taking the step back stores it again.
        const bool stored = plan.StoresCeliang(*e);
        if (!row && stored) {
            payload.records.push_back(std::make_unique<CHEXIAO_BIANGENG_CL>());
            CHEXIAO_BIANGENG_CL& record = *payload.records.back();
            record.elements.push_back(e);
            record.red = e->color.red;
            record.green = e->color.green;
            record.blue = e->color.blue;
        }
        if (row || stored)
            unstored.push_back(e);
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
    std::unique_lock lock(cad.m_csData);
    if (cad.m_listSelected.empty())
        return;
    CChildFrame* frame = GetChildFrame();
    COutputWnd* table = frame ? frame->m_wndOutput : nullptr;
    ElementEventsGridPause pause(table);
    if (m_pProject->iShenji == 1)
        ElementEventsDeleteInReview(*this, cad, *plan, table, pause, lock);
    else
        ElementEventsDelete(*this, cad, *plan, table, pause, lock);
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
    if (!plan || !cad.m_pCurrentMap)
        return;
    const std::string& drawName = m_pDrawing->strName;
    CChildFrame* frame = GetChildFrame();
    COutputWnd* table = frame ? frame->m_wndOutput : nullptr;
    std::unique_lock lock(cad.m_csData);
    // Nothing to take out and nothing to drop is no step.
    if (cad.m_listSelected.empty() && (flag != 1 || cad.m_pCurrentMap->empty()))
        return;
    ElementEventsGridPause pause(table);

    auto payload = std::make_unique<UndoChangePayload>();
    ElementEventsRows rows;
    std::vector<CCeliangLine*> unstored;
    ElementEventsPlanTakeOut(*this, cad, *plan, *payload, rows, unstored);
    RowRollback keep;
    for (const auto& work : rows.All())
        keep.Keep(*work->row);
    std::vector<RowData*> emptied, changed;
    try {
        platform::Database& db = m_pProject->Db();
        ManageFile store(m_strAppFolderA);
        platform::Transaction tx(db);
        for (const CCeliangLine* e : unstored)
            store.Access_DelCL(db, *e, drawName);
        for (const auto& work : rows.All()) {
            RowData& row = *work->row;
            ElementEventsUnlink(*work);
            RecomputeRow(*this, row);
            if (row.listCL.empty()) {
                store.Access_DelRow(db, row, drawName);
                emptied.push_back(&row);
            } else {
                StoreRowWithChildren(*this, db, row);
                changed.push_back(&row);
            }
        }
        tx.Commit();
    } catch (const std::exception& e) {
        ElementEventsFailed(*this, keep, lock, pause, kElementEventsTakeOutFailed, e);
        return;
    }

    std::map<int, CCeliangLine*>& current = *cad.m_pCurrentMap;
    if (flag == 1) {
        // A selected element of the current measurement stays in it (it is
        // taken out again below), so the step never owns an element the
        // current measurement holds.
        const std::unordered_set<const CCeliangLine*> selected(cad.m_listSelected.begin(), cad.m_listSelected.end());
        for (const auto& [number, e] : current)
            if (!selected.count(e))
                payload->droppedCurrent.push_back(e);
        current.clear();
    }
    CBu* step = BeginUndoStep();
    step->m_iKind = undo_kind::kChange;
    step->m_pChange = std::move(payload);
    for (auto& owned : m_pProject->pTable->RemoveRows(emptied))
        step->m_ownedRows.push_back(std::move(owned));
    if (table) {
        table->RemoveRowsFromTable(emptied);
        table->UpdateRowsInTable(changed);
        table->RenumberRows(emptied.empty() ? 1 : 0);
    }

    for (CCeliangLine* e : cad.m_listSelected) {
        ElementEventsLeaveMap(plan->m_mapCeliang, e);
        current[e->iNum] = e;
        e->iRowNum = -1;
        e->color = CeliangColor{0, 255, 0};
    }
    ElementEventsClearSelection(cad);
    lock.unlock();
    pause.Resume();
    cad.ElementsChanged();
    cad.Refresh(false);
    RefreshAddPageFormula();
}

void RegisterElementEvents(DrawingEventTable& table)
{
    table.Add(3, [](CVeltranoView& view, std::intptr_t) { view.DeleteSelectedElements(); });
    table.Add(182, [](CVeltranoView& view, std::intptr_t flag) { view.TakeElementsOutOfRows(flag); });
}
