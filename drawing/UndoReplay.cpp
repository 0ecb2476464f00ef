#include "drawing/UndoReplay.h"

#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ColumnSetters.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/vuravo/VuRaVO.h"
#include "settings/store/ProgramState.h"
#include "ui/CommandIds.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

// ---- the context ------------------------------------------------------------

struct ReplayContext::Writers {
    explicit Writers(platform::Database& db) : rows(db) {}
    std::optional<ManageFile::ElementInserter> elements;
    ManageFile::RowWriter rows;
};

ReplayContext::ReplayContext(CVeltranoView& view, CBu& step)
    : m_view(view), m_step(step), m_cad(*view.m_wndCad), m_plan(*view.m_wndCad->Dissect())
{
    m_db = &view.m_pProject->Db();
    m_store = std::make_unique<ManageFile>(view.m_strAppFolderA);
    m_tx = std::make_unique<platform::Transaction>(*m_db);
    // Inside the replay's one transaction: the row writes keep their
    // statements for all the rows a step brings back or stores again.
    m_writers = std::make_unique<Writers>(*m_db);
}

ReplayContext::~ReplayContext()
{
    if (!m_ended)
        Rollback();
}

const std::string& ReplayContext::DrawName() const
{
    return m_view.m_pDrawing->strName;
}

void ReplayContext::Require(bool holds, const char* what)
{
    if (!holds)
        throw UndoReplayStale(what);
}

RowData& ReplayContext::RequireRow(RowData* row)
{
    Require(row != nullptr, "step without its row");
    return *row;
}

bool ReplayContext::InPool(const CCeliangLine* e) const
{
    return e && m_plan.HoldsCeliang(e);
}

bool ReplayContext::IsStored(const CCeliangLine* e) const
{
    return m_plan.StoresCeliang(*e);
}

bool ReplayContext::IsSelected(const CCeliangLine* e) const
{
    return m_cad.IsSelected(e);
}

bool ReplayContext::IsCurrent(const CCeliangLine* e) const
{
    return m_cad.InCurrentMeasurement(*e);
}

void ReplayContext::StoreElement(CCeliangLine* e)
{
    StoreElements(std::span<CCeliangLine* const>(&e, 1));
}

void ReplayContext::StoreElements(std::span<CCeliangLine* const> elements)
{
    // Inside the replay's one transaction: the inserts are prepared once
    // for all the elements a step brings back.
    if (!m_writers->elements)
        m_writers->elements.emplace(*m_db);
    // The pool is asked about all of them first: its look-ups miss the
    // cache one after another rather than between the writes.
    for (const CCeliangLine* e : elements)
        Require(InPool(e), "element freed");
    std::vector<int> numbers;
    numbers.reserve(elements.size());
    try {
        std::map<int, CCeliangLine*>& stored = m_plan.m_mapCeliang;
        for (CCeliangLine* e : elements) {
            // New numbers come after every number given (a paste of
            // thousands): they go in at the end without a search.
            const std::size_t count = stored.size();
            Require(stored.try_emplace(stored.end(), e->iNum, e) != stored.end() && stored.size() != count,
                    "element number taken");
            numbers.push_back(e->iNum);
            m_writers->elements->Add(*e, DrawName());
        }
    } catch (...) {
        for (int number : numbers)
            m_plan.m_mapCeliang.erase(number);
        throw;
    }
    Journal([this, numbers = std::move(numbers)] {
        for (int number : numbers)
            m_plan.m_mapCeliang.erase(number);
    });
    m_elementsChanged = true;
}

void ReplayContext::StoreElementCount()
{
    m_store->Access_UpdataCLCount(*m_db, DrawName(), m_plan.m_iCeliangNum);
}

void ReplayContext::RaiseRowCount(int id)
{
    TableClass& table = *m_view.m_pProject->pTable;
    if (id <= table.iRowCount)
        return;
    m_store->Access_UpdataProjieRowCount(*m_db, id);
    const int old = table.iRowCount;
    table.iRowCount = id;
    Journal([&table, old] { table.iRowCount = old; });
}

void ReplayContext::RaiseElementCount(int next)
{
    if (next <= m_plan.m_iCeliangNum)
        return;
    const int old = m_plan.m_iCeliangNum;
    m_plan.m_iCeliangNum = next;
    Journal([this, old] { m_plan.m_iCeliangNum = old; });
    StoreElementCount();
}

void ReplayContext::RemoveElement(CCeliangLine* e)
{
    Require(InPool(e) && IsStored(e), "element not stored");
    m_store->Access_DelCL(*m_db, *e, DrawName());
    m_plan.m_mapCeliang.erase(e->iNum);
    Journal([this, e] { m_plan.m_mapCeliang[e->iNum] = e; });
    m_elementsChanged = true;
}

void ReplayContext::UnlistElement(CCeliangLine* e)
{
    Require(InPool(e) && IsStored(e), "element not stored");
    m_plan.m_mapCeliang.erase(e->iNum);
    Journal([this, e] { m_plan.m_mapCeliang[e->iNum] = e; });
    m_elementsChanged = true;
}

void ReplayContext::ListElement(CCeliangLine* e)
{
    Require(InPool(e) && m_plan.m_mapCeliang.try_emplace(e->iNum, e).second, "element number taken");
    Journal([this, e] { m_plan.m_mapCeliang.erase(e->iNum); });
    m_elementsChanged = true;
}

void ReplayContext::DropElementRecord(int number)
{
    CCeliangLine record;
    record.iNum = number;
    m_store->Access_DelCL(*m_db, record, DrawName());
}

std::vector<std::unique_ptr<CCeliangLine>> ReplayContext::TakeElementRecords(std::span<const int> numbers)
{
    auto records = m_store->Access_ReadCLOf(*m_db, DrawName(), numbers);
    for (const auto& record : records)
        m_store->Access_DelCL(*m_db, *record, DrawName());
    return records;
}

void ReplayContext::PutElementRecords(const std::vector<std::unique_ptr<CCeliangLine>>& records)
{
    if (!m_writers->elements)
        m_writers->elements.emplace(*m_db);
    for (const auto& record : records)
        m_writers->elements->Add(*record, DrawName());
}

void ReplayContext::StoreElementRecord(const CCeliangLine& e)
{
    m_store->Access_UpdataCL(*m_db, e, DrawName());
}

void ReplayContext::StoreElementValues(const CCeliangLine& e)
{
    m_store->Access_UpdataCLValue(*m_db, e, DrawName());
}

void ReplayContext::StoreReviewMark(const CCeliangLine& e)
{
    m_store->Access_Xiugai(*m_db, "celiangbiao", "strBeizhu", e.strBeizhu, 0, 0, 0, "iNum", "", e.iNum, 1,
                           DrawName());
    m_store->Access_Xiugai(*m_db, "celiangbiao", "strXiugaiFlag", e.strXiugaiFlag, 0, 0, 0, "iNum", "", e.iNum, 1,
                           DrawName());
}

void ReplayContext::PutCurrent(CCeliangLine* e)
{
    Require(InPool(e) && m_cad.CurrentElement(e->iNum) == nullptr, "element already current");
    m_cad.AddToCurrentMeasurement(e);
    Journal([this, e] { m_cad.RemoveFromCurrentMeasurement(*e); });
    m_elementsChanged = true;
    m_broughtCurrent = true;
}

void ReplayContext::GivePageTheStepsRule()
{
    const CChildFrame* frame = m_view.GetChildFrame();
    if (!m_broughtCurrent || m_pageRule || !m_step.m_followedRule || !frame || !frame->m_wndAddPage)
        return;
    if (frame->m_wndAddPage->m_followedRule != *m_step.m_followedRule)
        m_pageRule = *m_step.m_followedRule;
}

void ReplayContext::TakeCurrent(CCeliangLine* e)
{
    Require(InPool(e) && IsCurrent(e), "element not current");
    m_cad.RemoveFromCurrentMeasurement(*e);
    Journal([this, e] { m_cad.AddToCurrentMeasurement(e); });
    m_elementsChanged = true;
}

void ReplayContext::Select(CCeliangLine* e)
{
    Select(std::span<CCeliangLine* const>(&e, 1));
}

void ReplayContext::Select(std::span<CCeliangLine* const> elements)
{
    std::vector<CCeliangLine*> added;
    try {
        for (CCeliangLine* e : elements) {
            m_keep.KeepSelectionMark(*e);
            e->m_bSelected = 1;
            m_cad.ListSelected(e);
            added.push_back(e);
        }
    } catch (...) {
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            m_cad.UnlistSelected(*it);
        throw;
    }
    Journal([this, added = std::move(added)] {
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            m_cad.UnlistSelected(*it);
    });
}

void ReplayContext::Deselect(CCeliangLine* e, bool clearMark)
{
    if (clearMark) {
        // The box mark goes with the selection, as the control's deselect
        // takes both: a cut or dropped element left boxed would come back so.
        m_keep.KeepSelectionMark(*e);
        e->m_bSelected = 0;
        e->m_bDrawSelected = 0;
    }
    const std::optional<CCeliangLine*> next = m_cad.UnlistSelected(e);
    if (!next)
        return;
    // The position is kept by its successor (null at the end), which stays
    // in the list until the inverse runs (later changes are undone first).
    Journal([this, e, before = *next] { m_cad.ListSelected(e, before); });
}

bool ReplayContext::IsLive(const RowData* row) const
{
    if (!row)
        return false;
    if (const RowData* parent = row->pParent) {
        if (!IsLive(parent))
            return false;
        return std::any_of(parent->listChild.begin(), parent->listChild.end(),
                           [row](const auto& child) { return child.get() == row; });
    }
    const TableClass& table = *m_view.m_pProject->pTable;
    if (table.FindRow(row->iCount) == row)
        return true;
    return std::any_of(table.listRow.begin(), table.listRow.end(),
                       [row](const auto& owned) { return owned.get() == row; });
}

std::size_t ReplayContext::HeldSlot(const RowData* row) const
{
    if (!m_heldSlots) {
        auto& slots = m_heldSlots.emplace();
        const auto& owned = m_step.m_ownedRows;
        slots.reserve(owned.size());
        for (std::size_t slot = 0; slot < owned.size(); ++slot)
            if (owned[slot])
                slots.emplace(owned[slot].get(), slot);
    }
    const auto it = m_heldSlots->find(row);
    return it == m_heldSlots->end() ? kNotHeld : it->second;
}

bool ReplayContext::IsHeld(const RowData* row) const
{
    return row && HeldSlot(row) != kNotHeld;
}

void ReplayContext::Link(RowData& row, int number)
{
    m_keep.Keep(row);
    row.listCL.push_back(number);
}

void ReplayContext::Link(RowData& row, std::span<CCeliangLine* const> elements)
{
    m_keep.Keep(row);
    for (const CCeliangLine* e : elements)
        row.listCL.push_back(e->iNum);
}

void ReplayContext::Unlink(RowData& row, int number)
{
    m_keep.Keep(row);
    const auto it = std::find(row.listCL.begin(), row.listCL.end(), number);
    if (it != row.listCL.end())
        row.listCL.erase(it);
}

void ReplayContext::RecomputeAndStore(RowData& row)
{
    m_keep.Keep(row);
    RecomputeRow(m_view, row);
    StoreRowWithChildren(row);
    NoteRowLine(&row);
}

void ReplayContext::StoreRowWithChildren(RowData& row)
{
    m_writers->rows.Update(row);
    for (const auto& child : row.listChild) {
        RecomputeRow(m_view, *child);
        m_writers->rows.Update(*child);
    }
}

void ReplayContext::StoreRow(const RowData& row)
{
    m_writers->rows.Update(row);
}

void ReplayContext::RegisterNewRow(RowData& row)
{
    RaiseRowCount(m_view.m_pProject->pTable->iRowCount + 1);
    Keep(row);
    row.iCount = m_view.m_pProject->pTable->iRowCount;
    row.strDrawName = DrawName();
}

void ReplayContext::StoreRowCount()
{
    m_store->Access_UpdataProjieRowCount(*m_db, m_view.m_pProject->pTable->iRowCount);
}

namespace undo_replay {
namespace {

// The list that holds a row: the table's rows or its parent's child rows.
std::vector<std::unique_ptr<RowData>>& HolderOf(CVeltranoView& view, RowData& row)
{
    return row.pParent ? row.pParent->listChild : view.m_pProject->pTable->listRow;
}

}  // namespace
}  // namespace undo_replay

const RowData* ReplayContext::RowInChange() const
{
    if (m_modifyRow)
        return *m_modifyRow;
    const CChildFrame* frame = m_view.GetChildFrame();
    return frame && frame->m_wndAddPage ? frame->m_wndAddPage->m_pRowBeingModified : nullptr;
}

void ReplayContext::TakeRowOut(RowData& row)
{
    Require(IsLive(&row), "row not in the table");
    Require(!InChange(row), "row in change");
    m_store->Access_DelRow(*m_db, row, DrawName());
    std::vector<std::unique_ptr<RowData>>& holder = undo_replay::HolderOf(m_view, row);
    const auto it = std::find_if(holder.begin(), holder.end(), [&row](const auto& owned) { return owned.get() == &row; });
    const std::size_t position = static_cast<std::size_t>(it - holder.begin());
    m_step.m_ownedRows.push_back(std::move(*it));
    ForgetHeldSlots();
    holder.erase(it);
    m_takenOut.push_back(&row);
    Journal([this, &holder, position] {
        holder.insert(holder.begin() + static_cast<std::ptrdiff_t>(position), std::move(m_step.m_ownedRows.back()));
        m_step.m_ownedRows.pop_back();
        ForgetHeldSlots();
        m_takenOut.pop_back();
    });
    NoteTable();
}

void ReplayContext::TakeRowsOut(const std::vector<RowData*>& rows)
{
    std::vector<RowData*> mains;
    for (RowData* row : rows) {
        if (row->pParent) {
            TakeRowOut(*row);
            continue;
        }
        Require(IsLive(row), "row not in the table");
        Require(!InChange(*row), "row in change");
        m_store->Access_DelRow(*m_db, *row, DrawName());
        mains.push_back(row);
    }
    if (mains.empty())
        return;
    std::vector<std::unique_ptr<RowData>>& list = m_view.m_pProject->pTable->listRow;
    const std::unordered_set<const RowData*> leaving(mains.begin(), mains.end());
    std::vector<std::size_t> positions;
    for (std::size_t at = 0; at < list.size(); ++at)
        if (leaving.count(list[at].get()))
            positions.push_back(at);
    std::vector<std::unique_ptr<RowData>> taken = m_view.m_pProject->pTable->RemoveRows(mains);
    const std::size_t first = m_step.m_ownedRows.size();
    for (auto& owned : taken) {
        m_takenOut.push_back(owned.get());
        m_step.m_ownedRows.push_back(std::move(owned));
    }
    ForgetHeldSlots();
    // Back in ascending order of their old positions, each lands where it was.
    Journal([this, &list, positions, first] {
        for (std::size_t k = 0; k < positions.size(); ++k)
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(positions[k]),
                        std::move(m_step.m_ownedRows[first + k]));
        m_step.m_ownedRows.resize(first);
        ForgetHeldSlots();
        m_takenOut.resize(m_takenOut.size() - positions.size());
    });
    NoteTable();
}

void ReplayContext::BringRowBack(RowData& row, bool recompute)
{
    const std::size_t slot = HeldSlot(&row);
    Require(slot != kNotHeld, "row not held by the step");
    Require(!row.pParent || IsLive(row.pParent), "parent row not in the table");
    m_keep.Keep(row);
    if (recompute)
        ForEachRowPart(row, [this](RowData& part) { RecomputeRow(m_view, part); });
    if (row.pParent)
        m_writers->rows.AddChild(row);
    else
        m_writers->rows.Add(row);
    std::vector<std::unique_ptr<RowData>>& holder = undo_replay::HolderOf(m_view, row);
    holder.push_back(std::move(m_step.m_ownedRows[slot]));
    m_heldSlots->erase(&row);
    Journal([this, &holder, slot] {
        m_step.m_ownedRows[slot] = std::move(holder.back());
        holder.pop_back();
        if (m_heldSlots)
            m_heldSlots->emplace(m_step.m_ownedRows[slot].get(), slot);
    });
    NoteTable();
}

void ReplayContext::BringRowsBackAtEnd(std::span<RowData* const> rows, bool recompute)
{
    const bool wholeTable = m_refreshTable;
    for (RowData* row : rows)
        BringRowBack(*row, recompute);
    m_refreshTable = wholeTable;
    m_appendedRows.insert(m_appendedRows.end(), rows.begin(), rows.end());
}

void ReplayContext::SetDeleteFlag(RowData& row, int flag)
{
    if (m_store->Access_Xiugai(*m_db, row.IsChild() ? "RowChild" : "Row", "iDelFlag", {}, flag, 0, 2, "iCount", {},
                               row.iCount, 1, row.strDrawName) == 0)
        throw std::runtime_error("no record of row " + std::to_string(row.iCount));
    const int before = row.iDelFlag;
    row.iDelFlag = flag;
    Journal([&row, before] { row.iDelFlag = before; });
    NoteRowLine(&row);
}

void ReplayContext::SetDeleteFlag(CCeliangLine& e, int flag)
{
    RequireElement(&e);
    if (m_store->Access_Xiugai(*m_db, "celiangbiao", "iDelFlag", {}, flag, 0, 2, "iNum", {}, e.iNum, 1,
                               DrawName()) == 0)
        throw std::runtime_error("no record of element " + std::to_string(e.iNum));
    const int before = e.iDelFlag;
    e.iDelFlag = flag;
    Journal([&e, before] { e.iDelFlag = before; });
    NoteRepaint();
}

// ---- selection, split, order, paste, replace, break (kinds 4, 6 to 10) --------

CAD_META& ReplayContext::Entity(std::uint64_t id) const
{
    const auto it = m_plan.m_mapIndex.find(id);
    Require(it != m_plan.m_mapIndex.end() && it->second && it->second->pEntity, "entity not in the drawing");
    return *it->second;
}

void ReplayContext::Pick(std::uint64_t id)
{
    CAD_META* entity = &Entity(id);
    const std::vector<CAD_META*> picked = m_cad.PickedEntities();
    if (std::find(picked.begin(), picked.end(), entity) != picked.end())
        return;
    m_cad.PickEntities({entity}, COrdaline::SelectHow::Add);
    Journal([this, entity] { m_cad.PickEntities({entity}, COrdaline::SelectHow::Toggle); });
}

void ReplayContext::Unpick(std::uint64_t id)
{
    CAD_META* entity = &Entity(id);
    const std::vector<CAD_META*> picked = m_cad.PickedEntities();
    const auto it = std::find(picked.begin(), picked.end(), entity);
    if (it == picked.end())
        return;
    const std::size_t position = static_cast<std::size_t>(it - picked.begin());
    m_cad.PickEntities({entity}, COrdaline::SelectHow::Toggle);
    Journal([this, entity, position] { m_cad.PickAt(entity, position); });
}

void ReplayContext::ClearSelection()
{
    const std::vector<CCeliangLine*> selected = m_cad.SelectedElements();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        Deselect(*it);
    // The picked list is the control's own: unpicked whole, picked again
    // in its order by the inverse.
    const std::vector<CAD_META*> picked = m_cad.PickedEntities();
    if (picked.empty())
        return;
    m_cad.PickEntities({}, COrdaline::SelectHow::Replace);
    Journal([this, picked] { m_cad.PickEntities(picked, COrdaline::SelectHow::Add); });
}

void ReplayContext::SetElementRowNum(CCeliangLine& e, int rowNum)
{
    Require(InPool(&e) && IsStored(&e), "element not stored");
    m_keep.Keep(e);
    e.iRowNum = rowNum;
    m_store->Access_SetElementColumn(*m_db, "iRowNum", std::to_string(rowNum), e.iNum, DrawName());
}

void ReplayContext::Commit()
{
    m_writers.reset();
    m_tx->Commit();
    m_ended = true;
    m_journal.clear();
    // The slots of the rows brought back close up, the others keep their order.
    std::erase_if(m_step.m_ownedRows, [](const auto& owned) { return !owned; });
    ForgetHeldSlots();
}

void ReplayContext::Rollback()
{
    m_ended = true;
    m_writers.reset();
    m_tx.reset();
    for (auto it = m_journal.rbegin(); it != m_journal.rend(); ++it)
        (*it)();
    m_journal.clear();
    m_keep.Restore();
}

void ReplayContext::ShowChanges()
{
    CChildFrame* frame = m_view.GetChildFrame();
    COutputWnd* table = frame ? frame->m_wndOutput : nullptr;
    // Nothing of the window keeps pointing at a row the step now holds.
    for (const RowData* row : m_takenOut) {
        std::vector<const RowData*> gone;
        ForEachRowPart(*row, [&gone](const RowData& part) { gone.push_back(&part); });
        for (const RowData* r : gone) {
            if (table)
                std::erase_if(table->m_mapSelectionRows, [r](const auto& entry) { return entry.second == r; });
            m_cad.DropCurrentRow(r);
            if (frame && frame->m_wndAddPage && frame->m_wndAddPage->m_pRowBeingModified == r)
                frame->m_wndAddPage->SetRowBeingModified(nullptr);
        }
    }
    if (m_modifyRow && frame && frame->m_wndAddPage)
        frame->m_wndAddPage->SetRowBeingModified(*m_modifyRow);
    // Rows joined, left or changed the table: every open table of the
    // project refills on its next activation, also when the change came from
    // a floating page while a table window stayed the active one.
    if (m_refreshTable || !m_takenOut.empty() || !m_appendedRows.empty() || !m_rowLines.empty())
        Program().RequestTableRefresh();
    if (table) {
        if (m_refreshTable) {
            table->RefreshDataTable();
        } else {
            if (!m_appendedRows.empty())
                table->AddRowsToTable(m_appendedRows);
            // Each row's lines once, and in review one renumbering after all
            // of them: a change of thousands of rows would otherwise renumber
            // the whole table once per row.
            std::vector<RowData*> rows;
            std::unordered_set<const RowData*> seen;
            for (RowData* row : m_rowLines)
                if (table->LineOfRow(row) > 0 && seen.insert(row).second)
                    rows.push_back(row);
            if (!rows.empty()) {
                table->UpdateRowsInTable(rows);
                if (m_view.m_pProject && m_view.m_pProject->iShenji == 1)
                    table->RenumberRows(0);
            }
        }
    }
    if (frame && frame->m_wndAddPage) {
        if (m_pageRule)
            frame->m_wndAddPage->ShowFollowedRule(*m_pageRule);
        if (m_formula)
            m_view.RefreshAddPageFormula();
        else if (m_emptyFormula && frame->m_wndAddPage->FormulaText())
            frame->m_wndAddPage->FormulaText()->ChangeValue(wxString());
    }
    for (const auto& [row, add] : m_pipeRows)
        add ? m_cad.GeipaishuiAddRow(row) : m_cad.GeipaishuiDelRow(row);
    if (m_elementsChanged)
        m_cad.ElementsChanged();
    if (m_repaint)
        m_cad.Refresh(m_erase);
}

// ---- kind 3: values, geometry, colours, a row taken out for change ------------------

void ReplayContext::RequireElement(const CCeliangLine* e) const
{
    Require(InPool(e), "element freed");
}

void ReplayContext::SetElementColumn(CCeliangLine* e, std::string_view column, const std::string& value)
{
    RequireElement(e);
    if (!FindSettableColumn(kSettableElementColumns, column))
        throw std::invalid_argument("column not settable: " + std::string(column));
    m_keep.Keep(*e);
    SetElementColumnValue(*e, column, value);
    if (IsStored(e))
        m_store->Access_SetElementColumn(*m_db, column, value, e->iNum, DrawName());
}

void ReplayContext::SetRowsElementColumn(CHEXIAO_XIUGAI_TUYUAN& record, bool undo)
{
    CCeliangLine* e = record.pElement;
    const std::string& value = undo ? record.strOld : record.strNew;
    SetElementColumn(e, record.strColumn, value);
    const RowData* row = RowInChange();
    if (!row || IsStored(e) || std::ranges::find(row->listCL, e->iNum) == row->listCL.end())
        return;
    if (!undo && !record.strRecordOld) {
        const SettableColumn<CCeliangLine>* column = FindSettableColumn(kSettableElementColumns, record.strColumn);
        const int number = e->iNum;
        const auto stored = m_store->Access_ReadCLOf(*m_db, DrawName(), {&number, 1});
        if (column && column->text && stored.size() == 1)
            record.strRecordOld = stored.front().get()->*(column->text);
    }
    m_store->Access_SetElementColumn(*m_db, record.strColumn, undo ? record.strRecordOld.value_or(value) : value,
                                     e->iNum, DrawName());
}

void ReplayContext::SetRowColumn(RowData& row, std::string_view column, const std::string& value)
{
    const ColumnValue one{column, &value};
    SetRowColumns(row, {&one, 1});
}

void ReplayContext::MoveRowOrder(const CHEXIAO_SHUNXU_ROW& order, bool undo)
{
    RowData& row = RequireRow(order.pRow);
    Require(IsLive(&row), "row not in the table");
    const int by = undo ? order.iOldShunxu - order.iNewShunxu : order.iNewShunxu - order.iOldShunxu;
    if (by != 0)
        SetRowColumn(row, "iShunxu", std::to_string(row.iShunxu + by));
}

void ReplayContext::SetRowColumns(RowData& row, std::span<const ColumnValue> values)
{
    Require(IsLive(&row), "row not in the table");
    std::vector<const SettableColumn<RowData>*> entries;
    entries.reserve(values.size());
    for (const ColumnValue& value : values) {
        entries.push_back(FindSettableColumn(kSettableRowColumns, value.column));
        if (!entries.back())
            throw std::invalid_argument("column not settable: " + std::string(value.column));
    }
    // Kept before a change of what the keeper holds, so that a later keep
    // of the row (a recompute) cannot take the new formula or order number
    // for the old one; the keeper does not hold every text, so the values
    // go back themselves too.
    if (std::any_of(values.begin(), values.end(), [](const ColumnValue& v) { return RowRollback::Holds(v.column); }))
        m_keep.Keep(row);
    std::vector<std::pair<std::string_view, std::string>> olds;
    olds.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const SettableColumn<RowData>& entry = *entries[i];
        olds.emplace_back(entry.name, entry.text ? row.*(entry.text) : std::to_string(row.*(entry.integer)));
        SetRowColumnValue(row, entry.name, *values[i].value);
    }
    Journal([&row, olds = std::move(olds)] {
        for (auto it = olds.rbegin(); it != olds.rend(); ++it)
            SetRowColumnValue(row, it->first, it->second);
    });
    m_store->Access_SetRowColumns(*m_db, values, row);
}

void ReplayContext::SetRowFlag(RowData& row, const std::string& flag)
{
    Journal([&row, old = row.strFlag] { row.strFlag = old; });
    row.strFlag = flag;
    m_store->Access_UpdataRowFlag(*m_db, row);
}

void ReplayContext::RememberListText(ValueList list, const std::string& text)
{
    m_store->Access_WriteValue(*m_db, list, text);
}

void ReplayContext::RememberRiserHeight(const std::string& height)
{
    m_store->Access_DelLiguan(*m_db, height);
    m_store->Access_WriteLiguan(*m_db, std::string(), height);
}

void ReplayContext::StoreBlockName(const std::string& block, const std::string& name)
{
    m_store->Access_WriteBolckName(*m_db, block, name);
}

void ReplayContext::StorePipeMark(int number, int kind, bool add)
{
    if (add)
        m_store->Access_AddZhuguanOrZhiguan(*m_db, number, DrawName(), kind);
    else
        m_store->Access_DeleteZhuguanOrZhiguan(*m_db, number, DrawName(), kind);
}

void ReplayContext::SetElementSizes(const std::array<float, 6>& sizes)
{
    m_store->Access_WriteCeliangChicun(*m_db, DrawName(), sizes[0], sizes[1], sizes[2], sizes[3], sizes[4],
                                       sizes[5]);
    Journal([this, old = m_view.m_fCeliangChicun] { m_view.m_fCeliangChicun = old; });
    m_view.m_fCeliangChicun = sizes;
}

void ReplayContext::AddDrawing(const Drawing& drawing, int fileCount)
{
    m_store->Access_UpdataProjieFileCount(*m_db, fileCount);
    m_store->Access_AddDraw(*m_db, drawing);
    Project& project = *m_view.m_pProject;
    Journal([&project, old = project.iFileCount] { project.iFileCount = old; });
    project.iFileCount = fileCount;
}

void ReplayContext::RememberAddedItem(const RowData& r)
{
    if (!m_store->Access_FindQingdanDingeAdded(*m_db, r.strMingcheng, r.strGuige, r.strQingdan, r.strDinge,
                                               r.strDanwei))
        m_store->Access_WriteQingdanDingeAdded(*m_db, r.strMingcheng, r.strGuige, r.strQingdan, r.strDinge,
                                               r.strDanwei);
}

void ReplayContext::RememberRelatedItem(const RowData& r)
{
    if (!m_store->Access_FindXiangguanxiangAdded(*m_db, r.strMingcheng, r.strGuige, r.strXGongshi, r.strNeirong,
                                                 r.strDinge, r.strQingdan, r.strDanwei, r.strHoudu))
        m_store->Access_WriteXiangguanxiangAdded(*m_db, r.strMingcheng, r.strGuige, r.strXGongshi, r.strNeirong,
                                                 r.strDinge, r.strQingdan, r.strDanwei, r.strHoudu);
    if (!m_store->Access_FindXiangguanxiang(*m_db, r.strMingcheng, r.strGuige, r.strXGongshi, r.strNeirong,
                                            r.strDinge, r.strQingdan, r.strDanwei, r.strHoudu))
        m_store->Access_WriteXiangguanxiang(*m_db, r.strMingcheng, r.strGuige, r.strXGongshi, r.strNeirong,
                                            r.strDinge, r.strQingdan, r.strDanwei, r.strHoudu);
}

void ReplayContext::ChangeAddedMainItems(const ListChange<AddedMainItem>& change)
{
    RecordsOf(*m_view.m_pProject).WriteAddedMainChange(*m_store, *m_db, change);
}

void ReplayContext::ChangeAddedRelatedItems(const ListChange<AddedRelatedItem>& change)
{
    RecordsOf(*m_view.m_pProject).WriteAddedRelatedChange(*m_store, *m_db, change);
}

void ReplayContext::AddRelatedItems(const std::vector<std::array<std::string, 8>>& items)
{
    for (const auto& t : items)
        m_store->Access_WriteXiangguanxiang(*m_db, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
}

void ReplayContext::ChangeIncrementVariables(const std::vector<IncrementEdit>& edits)
{
    RecordsOf(*m_view.m_pProject).WriteIncrementEdits(*m_store, *m_db, edits);
}

void ReplayContext::ChangeValueList(SharedList list, const ListChange<std::string>& change)
{
    RecordsOf(*m_view.m_pProject).WriteValueChange(*m_store, *m_db, list, change);
}

void ReplayContext::SetDrawingScale(const std::string& horizontal, const std::string& vertical)
{
    Drawing& drawing = *m_view.m_pDrawing;
    Journal([&drawing, oldHorizontal = drawing.strBilichi, oldVertical = drawing.strBilichiZ] {
        drawing.strBilichi = oldHorizontal;
        drawing.strBilichiZ = oldVertical;
    });
    drawing.strBilichi = horizontal;
    drawing.strBilichiZ = vertical;
    m_store->Access_SetBilichi(*m_db, drawing.strName, drawing.strBilichi, drawing.strBilichiZ);
}

void ReplayContext::StoreDrawingExtents(bool textHeight)
{
    Drawing& drawing = *m_view.m_pDrawing;
    Journal([&drawing, before = std::array{drawing.dbMinX, drawing.dbMinY, drawing.dbMaxX, drawing.dbMaxY,
                                           drawing.dbDimTextHeight}] {
        drawing.dbMinX = before[0];
        drawing.dbMinY = before[1];
        drawing.dbMaxX = before[2];
        drawing.dbMaxY = before[3];
        drawing.dbDimTextHeight = before[4];
    });
    drawing.dbMinX = m_plan.dbMinX;
    drawing.dbMinY = m_plan.dbMinY;
    drawing.dbMaxX = m_plan.dbMaxX;
    drawing.dbMaxY = m_plan.dbMaxY;
    if (textHeight)
        drawing.dbDimTextHeight = m_plan.dbDimTextHeight;
    m_store->Access_UpdataDraw(*m_db, drawing);
}

void ReplayContext::SetColour(CCeliangLine* e, const CeliangColor& colour, bool store)
{
    RequireElement(e);
    m_keep.Keep(*e);
    e->color = colour;
    if (store)
        m_store->Access_UpdataCL_COLOR(*m_db, *e, DrawName());
}

void ReplayContext::SetGeometry(CCeliangLine* e, const ElementGeometry& geometry,
                                const std::vector<CeliangPoint>* outline, bool store)
{
    RequireElement(e);
    m_keep.Keep(*e);
    geometry.ApplyTo(*e);
    if (outline)
        e->listPoints = *outline;
    m_elementsChanged = true;
    if (store)
        m_store->Access_UpdataCL(*m_db, *e, DrawName());
}

void ReplayContext::SetModifyRow(RowData* row)
{
    // Looked for by address only: the page's row of before may be gone.
    bool known = row == nullptr;
    for (const auto& main : m_view.m_pProject->pTable->listRow)
        ForEachRowPart(*main, [&](const RowData& part) { known = known || &part == row; });
    // The step replayed holds it (a new step is in no history yet).
    known = known || std::any_of(m_step.m_ownedRows.begin(), m_step.m_ownedRows.end(),
                                 [row](const auto& owned) { return owned.get() == row; });
    if (!known && m_view.m_pChexiao)
        for (int mode = 0; mode < 4 && !known; ++mode)
            for (const StepList* list : {&m_view.m_pChexiao->UndoList(mode), &m_view.m_pChexiao->RedoList(mode)})
                for (const auto& step : *list)
                    known = known || std::any_of(step->m_ownedRows.begin(), step->m_ownedRows.end(),
                                                 [row](const auto& owned) { return owned.get() == row; });
    Require(known, "row taken out for change gone");
    m_modifyRow = row;
}

// ---- the table ----------------------------------------------------------------

void ReplayTable::Add(int kind, int variant, std::initializer_list<int> modeClasses, ReplayFunction undo,
                      ReplayFunction redo)
{
    for (int modeClass : modeClasses)
        m_entries[{kind, variant, modeClass}] = {undo, redo};
}

int ReplayTable::VariantOf(const CBu& step)
{
    // Only added, deleted and modified steps come in variants; a payload of
    // another kind than the step's is none.
    if (static_cast<int>(step.m_payload.index()) != step.m_iKind)
        return 0;
    return std::visit(
        [](const auto& held) -> int {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::unique_ptr<UndoAddPayload>> ||
                          std::is_same_v<Held, std::unique_ptr<UndoDeletePayload>> ||
                          std::is_same_v<Held, std::unique_ptr<UndoModifyPayload>>)
                return held ? held->iVariant : 0;
            else
                return 0;
        },
        step.m_payload);
}

const std::pair<ReplayFunction, ReplayFunction>* ReplayTable::Find(const CBu& step, int mode) const
{
    const auto it = m_entries.find({step.m_iKind, VariantOf(step), ModeClass(mode)});
    return it == m_entries.end() ? nullptr : &it->second;
}

// ---- kinds 1, 2 and 5 ----------------------------------------------------------

void FlagRowsDeletedInReview(ReplayContext& ctx, const UndoDeletePayload& p)
{
    for (RowData* row : p.flaggedRows)
        ctx.SetDeleteFlag(*row, 1);
    for (CCeliangLine* e : p.flaggedElements)
        ctx.SetDeleteFlag(*e, 1);
    for (CCeliangLine* e : p.droppedElements) {
        if (!ctx.IsStored(e))
            continue;
        ctx.RemoveElement(e);
        for (RowData* row : p.flaggedRows)
            ctx.Unlink(*row, e->iNum);
    }
    ctx.NoteRepaint();
}

namespace undo_replay {
namespace {

// The undo of FlagRowsDeletedInReview: the review's own elements come back
// into their rows, the flags go back to none (only unflagged rows and
// elements are flagged).
void UnflagRowsDeletedInReview(ReplayContext& ctx, const UndoDeletePayload& p)
{
    for (CCeliangLine* e : p.droppedElements) {
        ctx.StoreElement(e);
        for (RowData* row : p.flaggedRows)
            if (!row->IsChild() && row->iCount == e->iRowNum) {
                ctx.Link(*row, e->iNum);
                break;
            }
    }
    for (CCeliangLine* e : p.flaggedElements)
        ctx.SetDeleteFlag(*e, 0);
    for (RowData* row : p.flaggedRows)
        ctx.SetDeleteFlag(*row, 0);
    ctx.NoteRepaint();
}

void SetRowNumAndColour(ReplayContext& ctx, CCeliangLine* e, int rowNum, const CeliangColor* colour)
{
    ctx.Keep(*e);
    e->iRowNum = rowNum;
    if (colour)
        e->color = *colour;
}

// The current measurement dropped before a command that starts over: the
// selected elements let go first (kept in `selectedBefore` for the undo),
// the picks kept, as the command goes on with them.
void LetSelectedElementsGo(ReplayContext& ctx, UndoElements& selectedBefore)
{
    selectedBefore = ctx.View().m_wndCad->SelectedElements();
    for (auto it = selectedBefore.rbegin(); it != selectedBefore.rend(); ++it)
        ctx.Deselect(*it);
}

// The dropped measurement out; a selected element of neither the store nor
// the current measurement goes with the step all the same.
void TakeDroppedOut(ReplayContext& ctx, const UndoElements& dropped)
{
    for (CCeliangLine* e : dropped) {
        ctx.RequireElement(e);
        if (ctx.IsCurrent(e))
            ctx.TakeCurrent(e);
        ctx.Deselect(e);
    }
}

void PutDroppedBack(ReplayContext& ctx, const UndoElements& dropped)
{
    for (CCeliangLine* e : dropped) {
        ctx.PutCurrent(e);
        ctx.Select(e);
    }
    ctx.NoteFormula();
}

// ---- kind 1, added ----

// New elements of a tool join the current measurement (18, 19, 20, 33):
// the first doing is this redo too. The selection stays as it is, so that
// drawing does not let go of what the user selected.
void RedoToolElements(ReplayContext& ctx, CBu& step)
{
    for (CCeliangLine* e : ReplayContext::RequirePayload<UndoAddPayload>(step).elements)
        ctx.PutCurrent(e);
    ctx.NoteFormula();
    ctx.NoteRepaint();
}

// The doing left the selection as it was: only the new elements leave it
// (a discarded step frees them), the rest stays selected. One that a
// tool's rows took and their undo took away with them is measured no more:
// there is nothing to take.
void UndoToolElements(ReplayContext& ctx, CBu& step)
{
    for (CCeliangLine* e : ReplayContext::RequirePayload<UndoAddPayload>(step).elements) {
        ReplayContext::Require(!ctx.IsStored(e), "element stored");
        ctx.Deselect(e);
        if (ctx.IsCurrent(e))
            ctx.TakeCurrent(e);
    }
    ctx.NoteFormula();
    ctx.NoteRepaint();
}

// Whether the row sorts after every line the data table shows, so that its
// lines may be appended where they stand.
bool GoesLast(CVeltranoView& view, const RowData& row)
{
    CChildFrame* frame = view.GetChildFrame();
    COutputWnd* table = frame ? frame->m_wndOutput : nullptr;
    if (!table)
        return false;
    const RowData* last = table->RowOfLine(table->Grid().RowGetCount() - 1);
    if (last && last->pParent)
        last = last->pParent;
    return !last || last->iShunxu < row.iShunxu;
}

// The data-add page's row with the current measurement (添加): the first
// doing is this redo too.
void RedoPageRow(ReplayContext& ctx, CBu& step)
{
    UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    RowData& row = ReplayContext::RequireRow(p.pRow);
    const CeliangColor colour{p.red, p.green, p.blue};
    // The selection goes, as the user may have changed it since the step
    // was undone: this redo's undo gives back what it finds.
    LetSelectionGo(ctx, p.selectedBefore, p.pickedBefore);
    ctx.StoreElementCount();
    // A row saved over the row in change replaces it: that row leaves the
    // table and the store into the step, with the records its elements kept
    // there (the row's elements still measured are stored again below, as
    // they are now, linked to the row made).
    if (p.pModifiedRow) {
        ctx.SetModifyRow(nullptr);
        p.modifiedRecords = ctx.TakeElementRecords(p.pModifiedRow->listCL);
        ctx.TakeRowOut(*p.pModifiedRow);
    }
    SetElementValues(ctx, p.lengthMoves, false);
    p.coloursBefore.clear();
    for (CCeliangLine* e : p.elements) {
        p.coloursBefore.push_back(e->color);
        SetRowNumAndColour(ctx, e, row.iCount, &colour);
        ctx.TakeCurrent(e);
        ctx.StoreElement(e);
    }
    int last = row.iCount;
    ForEachRowPart(row, [&last](const RowData& part) { last = std::max(last, part.iCount); });
    ctx.RaiseRowCount(last);
    // The item the row names joins the page's list of added items once.
    ctx.RememberAddedItem(row);
    // The row as the page made it, its formula with the value the page
    // showed: counting it again would write the formula without it. A new
    // row takes the project's next order number: its lines are appended to
    // the data table as they are. A row saved over one taken out for change
    // keeps that row's place, and the table is laid out again.
    if (GoesLast(ctx.View(), row)) {
        RowData* const rows[] = {&row};
        ctx.BringRowsBackAtEnd(rows, false);
    } else {
        ctx.BringRowBack(row, false);
    }
    ctx.NoteEmptyFormula();
    ctx.NoteRepaint();
}

void UndoPageRow(ReplayContext& ctx, CBu& step)
{
    UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    RowData& row = ReplayContext::RequireRow(p.pRow);
    // Each element goes back in the colour it was drawn in: a line and a
    // count mark of the measurement need not have shared one.
    for (std::size_t k = 0; k < p.elements.size(); ++k) {
        CCeliangLine* e = p.elements[k];
        ctx.RemoveElement(e);
        ctx.PutCurrent(e);
        SetRowNumAndColour(ctx, e, -1, k < p.coloursBefore.size() ? &p.coloursBefore[k] : &kCurrentColour);
    }
    SetElementValues(ctx, p.lengthMoves, true);
    ctx.TakeRowOut(row);
    // A row saved over the row in change gives it back to the table and the
    // store, in change again, with its elements' records as the add found
    // them: what the page made of those elements meanwhile (a length its
    // rule moved into X) and one it deleted from the measurement stay a
    // change not added.
    if (RowData* was = p.pModifiedRow) {
        ctx.BringRowBack(*was, false);
        ctx.PutElementRecords(p.modifiedRecords);
        ctx.SetModifyRow(was);
    }
    // What the doing let go of is selected again, the page's elements among
    // it back in the current measurement.
    SwapSelection(ctx, {}, p.selectedBefore, {}, p.pickedBefore);
    ctx.NoteFormula();
    ctx.NoteRepaint();
}

// The row counter raised to the highest id of the rows (made by the
// command, stored with them).
void RaiseRowCountOver(ReplayContext& ctx, const std::vector<RowData*>& rows)
{
    int top = 0;
    for (RowData* row : rows)
        top = std::max(top, ReplayContext::RequireRow(row).iCount);
    ctx.RaiseRowCount(top);
}

// Empty rows inserted below a group (the data table's 添加): the first
// inserting is this redo too. Their ids are the counter's next, stored with
// them; they come back as they were made, and the rows below them move
// down by their order numbers.
void RedoEmptyRows(ReplayContext& ctx, CBu& step)
{
    UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    RaiseRowCountOver(ctx, p.rows);
    for (const CHEXIAO_SHUNXU_ROW& order : p.orders)
        ctx.MoveRowOrder(order, false);
    for (RowData* row : p.rows)
        ctx.BringRowBack(ReplayContext::RequireRow(row), false);
    ctx.NoteTable();
}

// The empty rows leave, and the rows they were inserted between take their
// order numbers back.
void UndoEmptyRows(ReplayContext& ctx, CBu& step)
{
    UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    for (RowData* row : p.rows)
        ctx.TakeRowOut(ReplayContext::RequireRow(row));
    for (const CHEXIAO_SHUNXU_ROW& order : p.orders)
        ctx.MoveRowOrder(order, true);
    ctx.NoteTable();
}

// A description placed (511).
void RedoDescription(ReplayContext& ctx, CBu& step)
{
    for (CCeliangLine* e : ReplayContext::RequirePayload<UndoAddPayload>(step).elements)
        ctx.StoreElement(e);
    ctx.NoteRepaint();
}

void UndoDescription(ReplayContext& ctx, CBu& step)
{
    for (CCeliangLine* e : ReplayContext::RequirePayload<UndoAddPayload>(step).elements)
        ctx.RemoveElement(e);
    ctx.NoteRepaint();
}

// The current measurement linked to a row of the table (the data table's
// 关联): the first doing is this redo too. The selection goes, whatever the
// user selected since an undo.
void RedoLinkCurrent(ReplayContext& ctx, CBu& step)
{
    UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    RowData& row = ReplayContext::RequireRow(p.pRow);
    ReplayContext::Require(ctx.IsLive(&row), "row not in the table");
    const CeliangColor colour{p.red, p.green, p.blue};
    LetSelectionGo(ctx, p.selectedBefore, p.pickedBefore);
    ctx.StoreElementCount();
    p.coloursBefore.clear();
    for (CCeliangLine* e : p.elements) {
        p.coloursBefore.push_back(e->color);
        SetRowNumAndColour(ctx, e, row.iCount, &colour);
        ctx.TakeCurrent(e);
        ctx.StoreElement(e);
        ctx.Link(row, e->iNum);
    }
    ctx.RecomputeAndStore(row);
    ctx.NoteFormula();
    ctx.NoteRepaint();
}

void UndoLinkCurrent(ReplayContext& ctx, CBu& step)
{
    UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    RowData& row = ReplayContext::RequireRow(p.pRow);
    ReplayContext::Require(ctx.IsLive(&row), "row not in the table");
    for (std::size_t k = 0; k < p.elements.size(); ++k) {
        CCeliangLine* e = p.elements[k];
        ctx.RemoveElement(e);
        ctx.PutCurrent(e);
        SetRowNumAndColour(ctx, e, -1, k < p.coloursBefore.size() ? &p.coloursBefore[k] : nullptr);
        ctx.Unlink(row, e->iNum);
    }
    ctx.RecomputeAndStore(row);
    SwapSelection(ctx, {}, p.selectedBefore, {}, p.pickedBefore);
    ctx.NoteFormula();
    ctx.NoteRepaint();
}

// The data-add page's ticked related items under rows of the table
// (添加页上勾选的相关项添加到本组 / 勾选组): the first doing is this redo
// too. The rows come back as made (their formulas with the values shown),
// their ids the counter's next; each item joins the project's lists of
// related items once, which no undo takes back.
void RedoRelatedRows(ReplayContext& ctx, CBu& step)
{
    UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    RaiseRowCountOver(ctx, p.rows);
    for (RowData* row : p.rows) {
        ctx.RememberRelatedItem(*row);
        ctx.BringRowBack(*row, false);
    }
    ctx.NoteTable();
}

void UndoRelatedRows(ReplayContext& ctx, CBu& step)
{
    for (RowData* row : ReplayContext::RequirePayload<UndoAddPayload>(step).rows)
        ctx.TakeRowOut(ReplayContext::RequireRow(row));
    ctx.NoteTable();
}

// Rows made from the drawing with the elements they link (count groups, a
// tool's pending rows, circuits): the first doing is this redo too. Each
// element takes its row's id and the measurement colour and the review's
// added mark with its row; what the doing found in the current measurement
// leaves it.
void RedoRowsFromDrawing(ReplayContext& ctx, CBu& step)
{
    UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    if (!p.droppedCurrent.empty()) {
        LetSelectedElementsGo(ctx, p.selectedBeforeDrop);
        TakeDroppedOut(ctx, p.droppedCurrent);
    }
    if (p.letsSelectionGo)
        LetSelectionGo(ctx, p.selectedBefore, p.pickedBefore);
    std::unordered_map<int, CCeliangLine*> byNumber;
    for (CCeliangLine* e : p.elements)
        byNumber.emplace(e->iNum, e);
    const CeliangColor colour{p.red, p.green, p.blue};
    ctx.StoreElementCount();
    int last = 0;
    for (RowData* row : p.rows) {
        RowData& made = ReplayContext::RequireRow(row);
        for (int number : made.listCL)
            if (const auto at = byNumber.find(number); at != byNumber.end()) {
                SetRowNumAndColour(ctx, at->second, made.iCount, &colour);
                if (made.iDelFlag == 2)
                    at->second->iDelFlag = 2;
            }
        ForEachRowPart(made, [&last](const RowData& part) { last = std::max(last, part.iCount); });
    }
    // After an undo the tool's elements are measured no more (unless the
    // step that measured them was undone and made again).
    for (CCeliangLine* e : p.fromCurrent)
        if (ctx.IsCurrent(e))
            ctx.TakeCurrent(e);
    for (CCeliangLine* e : p.elements)
        ctx.StoreElement(e);
    ctx.RaiseRowCount(last);
    for (RowData* row : p.rows)
        ctx.BringRowBack(ReplayContext::RequireRow(row), false);
    ctx.NoteTable();
    ctx.NoteFormula();
    ctx.NoteRepaint();
}

// The tool's elements go with its rows, out of the drawing: none goes back
// into the current measurement, where the next 添加 would sweep it into a
// row of the user's (the history that could take it out again may be gone
// by then).
void UndoRowsFromDrawing(ReplayContext& ctx, CBu& step)
{
    UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    for (CCeliangLine* e : p.elements) {
        ctx.Deselect(e);
        ctx.RemoveElement(e);
        SetRowNumAndColour(ctx, e, -1, nullptr);
    }
    for (RowData* row : p.rows)
        ctx.TakeRowOut(ReplayContext::RequireRow(row));
    if (p.letsSelectionGo)
        SwapSelection(ctx, {}, p.selectedBefore, {}, p.pickedBefore);
    if (!p.droppedCurrent.empty()) {
        PutDroppedBack(ctx, p.droppedCurrent);
        SwapSelection(ctx, {}, p.selectedBeforeDrop, {}, {});
    }
    ctx.NoteTable();
    ctx.NoteFormula();
    ctx.NoteRepaint();
}

// Risers placed at tray risers (514), each record a row and its new risers.
void RedoRisers(ReplayContext& ctx, CBu& step)
{
    for (const auto& record : ReplayContext::RequirePayload<UndoAddPayload>(step).riserRecords) {
        RowData& row = ReplayContext::RequireRow(record->pRow);
        ReplayContext::Require(ctx.IsLive(&row), "row not in the table");
        for (CCeliangLine* e : record->elements) {
            ctx.Link(row, e->iNum);
            ctx.StoreElement(e);
            ctx.Select(e);
        }
        ctx.RecomputeAndStore(row);
    }
    ctx.NoteTable();
    ctx.NoteRepaint(true);
}

// The selection list emptied with the marks left as they are.
void EmptySelectionList(ReplayContext& ctx)
{
    const std::vector<CCeliangLine*> selected = ctx.View().m_wndCad->SelectedElements();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        ctx.Deselect(*it, false);
}

void UndoRisers(ReplayContext& ctx, CBu& step)
{
    for (const auto& record : ReplayContext::RequirePayload<UndoAddPayload>(step).riserRecords) {
        RowData& row = ReplayContext::RequireRow(record->pRow);
        ReplayContext::Require(ctx.IsLive(&row), "row not in the table");
        for (CCeliangLine* e : record->elements) {
            ctx.Unlink(row, e->iNum);
            ctx.RemoveElement(e);
            EmptySelectionList(ctx);
        }
        ctx.RecomputeAndStore(row);
    }
    ctx.NoteTable();
    ctx.NoteRepaint(true);
}

// ---- kind 2, deleted ----

// Elements deleted (the Delete key) or the current measurement dropped.
void RedoDeletedElements(ReplayContext& ctx, CBu& step)
{
    UndoDeletePayload& p = ReplayContext::RequirePayload<UndoDeletePayload>(step);
    if (p.letsSelectionGo)
        LetSelectedElementsGo(ctx, p.selectedBefore);
    std::vector<RowData*> emptied;
    for (const auto& record : p.elementRecords) {
        switch (record->iType) {
        case 1: {
            RowData& row = ReplayContext::RequireRow(record->pRow);
            ReplayContext::Require(ctx.IsLive(&row), "row not in the table");
            for (CCeliangLine* e : record->elements) {
                ctx.RemoveElement(e);
                ctx.Unlink(row, e->iNum);
                ctx.Deselect(e);
            }
            record->formulasBefore.clear();
            if (row.listCL.empty()) {
                emptied.push_back(&row);
                break;
            }
            ForEachRowPart(row, [&record](const RowData& part) { record->formulasBefore.push_back(part.strGong); });
            ctx.RecomputeAndStore(row);
            break;
        }
        case 2:
            TakeDroppedOut(ctx, record->elements);
            break;
        case 3:
            for (CCeliangLine* e : record->elements) {
                ctx.RemoveElement(e);
                ctx.Deselect(e);
            }
            break;
        default:
            break;
        }
    }
    ctx.TakeRowsOut(emptied);
    // The page's formula is built from the selection, which lost them.
    ctx.NoteFormula();
    ctx.NoteTable();
    ctx.NoteRepaint();
}

// A row that kept some of its elements has them all again: the formulas
// it and its related rows had before the deletion, as recorded, unless the
// step recorded none (it is recomputed then).
void GiveFormulasBack(ReplayContext& ctx, RowData& row, const std::vector<std::string>& formulas)
{
    std::size_t parts = 0;
    ForEachRowPart(row, [&parts](const RowData&) { ++parts; });
    if (formulas.size() != parts) {
        ctx.RecomputeAndStore(row);
        return;
    }
    std::size_t at = 0;
    ForEachRowPart(row, [&ctx, &formulas, &at](RowData& part) {
        ctx.Keep(part);
        // A related row links what its main row links, as a recompute sets.
        if (part.pParent)
            part.listCL = part.pParent->listCL;
        part.strGong = formulas[at++];
        ctx.StoreRow(part);
    });
    ctx.NoteRowLine(&row);
}

void UndoDeletedElements(ReplayContext& ctx, CBu& step)
{
    const UndoDeletePayload& p = ReplayContext::RequirePayload<UndoDeletePayload>(step);
    for (const auto& record : p.elementRecords) {
        switch (record->iType) {
        case 1: {
            RowData& row = ReplayContext::RequireRow(record->pRow);
            // A row that lost its last element is the step's; any other
            // must still be in the table.
            const bool held = ctx.IsHeld(&row);
            ReplayContext::Require(held || ctx.IsLive(&row), "row not in the table");
            ctx.StoreElements(record->elements);
            ctx.Link(row, record->elements);
            ctx.Select(record->elements);
            if (held)
                ctx.BringRowBack(row, false);
            else
                GiveFormulasBack(ctx, row, record->formulasBefore);
            break;
        }
        case 2:
            PutDroppedBack(ctx, record->elements);
            break;
        case 3:
            ctx.StoreElements(record->elements);
            ctx.Select(record->elements);
            break;
        default:
            break;
        }
    }
    // What the dropping let go of is selected again.
    if (p.letsSelectionGo)
        SwapSelection(ctx, {}, p.selectedBefore, {}, {});
    ctx.NoteTable();
    ctx.NoteRepaint();
}

// The data table's deletion (the first deleting is this redo too): what a
// review flags, then the rows that go with their elements, related rows
// before their main rows, the main rows out of the table in one pass
// however many they are.
void RedoDeletedRows(ReplayContext& ctx, CBu& step)
{
    UndoDeletePayload& p = ReplayContext::RequirePayload<UndoDeletePayload>(step);
    FlagRowsDeletedInReview(ctx, p);
    std::vector<RowData*> rows;
    for (const auto& record : p.rowRecords) {
        for (CCeliangLine* e : record->elements) {
            ctx.RemoveElement(e);
            ctx.Deselect(e, false);
        }
        rows.push_back(&ReplayContext::RequireRow(record->pRow));
    }
    ctx.TakeRowsOut(rows);
    ctx.NoteTable();
    ctx.NoteRepaint();
}

void UndoDeletedRows(ReplayContext& ctx, CBu& step)
{
    UndoDeletePayload& p = ReplayContext::RequirePayload<UndoDeletePayload>(step);
    for (const auto& record : p.rowRecords) {
        ctx.StoreElements(record->elements);
        ctx.BringRowBack(ReplayContext::RequireRow(record->pRow), false);
    }
    UnflagRowsDeletedInReview(ctx, p);
    ctx.NoteTable();
    ctx.NoteRepaint();
}

// ---- kind 5, taken out of rows ----

// The elements go back into the row they were taken out of, with the
// colour they had there; a row they had emptied comes back with them.
void UndoChange(ReplayContext& ctx, CBu& step)
{
    UndoChangePayload& p = ReplayContext::RequirePayload<UndoChangePayload>(step);
    for (const auto& record : p.records) {
        const CeliangColor colour{record->red, record->green, record->blue};
        if (!record->pRow) {
            for (CCeliangLine* e : record->elements) {
                SetRowNumAndColour(ctx, e, e->iRowNum, &colour);
                ctx.TakeCurrent(e);
                ctx.StoreElement(e);
            }
            continue;
        }
        RowData& row = *record->pRow;
        const bool held = ctx.IsHeld(&row);
        ReplayContext::Require(held || ctx.IsLive(&row), "row not in the table");
        for (CCeliangLine* e : record->elements) {
            SetRowNumAndColour(ctx, e, row.iCount, &colour);
            ctx.TakeCurrent(e);
            ctx.Link(row, e->iNum);
            ctx.StoreElement(e);
        }
        if (held)
            ctx.BringRowBack(row, false);
        else
            ctx.RecomputeAndStore(row);
    }
    for (CCeliangLine* e : p.droppedCurrent)
        ctx.PutCurrent(e);
    ctx.NoteFormula();
    ctx.NoteTable();
    ctx.NoteRepaint();
}

void RedoChange(ReplayContext& ctx, CBu& step)
{
    UndoChangePayload& p = ReplayContext::RequirePayload<UndoChangePayload>(step);
    std::vector<RowData*> emptied;
    for (const auto& record : p.records) {
        // Taken out, an element leaves the selection too.
        if (!record->pRow) {
            for (CCeliangLine* e : record->elements) {
                SetRowNumAndColour(ctx, e, -1, &kCurrentColour);
                ctx.RemoveElement(e);
                ctx.PutCurrent(e);
                ctx.Deselect(e);
            }
            continue;
        }
        RowData& row = *record->pRow;
        ReplayContext::Require(ctx.IsLive(&row), "row not in the table");
        for (CCeliangLine* e : record->elements) {
            SetRowNumAndColour(ctx, e, -1, &kCurrentColour);
            ctx.RemoveElement(e);
            ctx.PutCurrent(e);
            ctx.Unlink(row, e->iNum);
            ctx.Deselect(e);
        }
        if (row.listCL.empty())
            emptied.push_back(&row);
        else
            ctx.RecomputeAndStore(row);
    }
    ctx.TakeRowsOut(emptied);
    for (CCeliangLine* e : p.droppedCurrent)
        ctx.TakeCurrent(e);
    ctx.NoteFormula();
    ctx.NoteTable();
    ctx.NoteRepaint();
}

bool IsLinked(const RowData& row, int number)
{
    return std::find(row.listCL.begin(), row.listCL.end(), number) != row.listCL.end();
}

// ---- the control's pipe-row mode ----

// The control's pipe-row mode: nothing is stored; the elements are the
// current measurement's and the rows the control's pipe rows.
void UndoPipeAdd(ReplayContext& ctx, CBu& step)
{
    const UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    RowData& row = ReplayContext::RequireRow(p.pRow);
    for (CCeliangLine* e : p.elements) {
        if (!IsLinked(row, e->iNum))
            continue;
        ctx.Unlink(row, e->iNum);
        ctx.TakeCurrent(e);
    }
    if (row.listCL.empty())
        ctx.NotePipeRow(row, false);
    ctx.NoteRepaint(true);
}

void RedoPipeAdd(ReplayContext& ctx, CBu& step)
{
    const UndoAddPayload& p = ReplayContext::RequirePayload<UndoAddPayload>(step);
    RowData& row = ReplayContext::RequireRow(p.pRow);
    ctx.NotePipeRow(row, true);
    for (CCeliangLine* e : p.elements) {
        ctx.Link(row, e->iNum);
        ctx.PutCurrent(e);
    }
    ctx.NoteRepaint(true);
}

const ReplayTable& Replays()
{
    static const ReplayTable table = [] {
        ReplayTable t;
        RegisterAddDeleteReplays(t);
        RegisterModifyReplays(t);
        RegisterOtherReplays(t);
        return t;
    }();
    return table;
}

constexpr const char* kNotYet[2] = {"这一步暂时不能重复。", "这一步暂时不能撤销。"};
constexpr const char* kFailed[2] = {"未能重复，图纸和数据没有改变。", "未能撤销，图纸和数据没有改变。"};
constexpr const char* kStaleText =
    "这一步涉及的图元或数据行已经改变，不能再撤销或重复；撤销记录已清空。";

// Runs one replay function over the step as one whole under the control's
// lock. On success the context is committed and handed back for
// ShowChanges in `ctx`; otherwise memory and the database are as before,
// `ctx` is empty and the exception that stopped it is rethrown.
void Run(CVeltranoView& view, CBu& step, const std::function<void(ReplayContext&, CBu&)>& run,
         std::optional<ReplayContext>& ctx)
{
    const auto lock = view.m_wndCad->LockData();
    try {
        ctx.emplace(view, step);
        run(*ctx, step);
        ctx->Commit();
    } catch (...) {
        if (ctx)
            ctx->Rollback();
        ctx.reset();
        throw;
    }
}

bool IsReady(const CVeltranoView& view)
{
    return view.m_pChexiao && view.m_wndCad && view.m_wndCad->Dissect() && view.m_pProject && view.m_pDrawing;
}

// The newest step of the current mode's undo (or redo) list, replayed as
// one whole; only a replay that committed moves the step to the other list.
void PlayNewest(CVeltranoView& view, bool undo)
{
    if (!IsReady(view))
        return;
    CChexiao& history = *view.m_pChexiao;
    const int mode = history.m_iMode;
    const StepList& from = undo ? history.UndoList(mode) : history.RedoList(mode);
    if (from.empty())
        return;
    CBu& step = *from.front();
    CChildFrame* frame = view.GetChildFrame();
    const auto* entry = Replays().Find(step, mode);
    if (!entry) {
        platform::Inform(wxString::FromUTF8(kNotYet[undo ? 1 : 0]), frame);
        return;
    }
    std::optional<ReplayContext> ctx;
    try {
        Run(view, step, undo ? entry->first : entry->second, ctx);
    } catch (const UndoReplayStale&) {
        platform::Inform(wxString::FromUTF8(kStaleText), frame);
        view.ClearUndoHistories();
        return;
    } catch (const std::exception& e) {
        platform::ShowFailure(frame, wxString::FromUTF8(kFailed[undo ? 1 : 0]), e);
        return;
    }
    ctx->GivePageTheStepsRule();
    history.MoveNewest(mode, undo);
    step.m_iUndone = undo ? 1 : 0;
    if (frame) {
        frame->m_iUndoEnabled = history.UndoList(mode).empty() ? 0 : 1;
        frame->m_iRedoEnabled = history.RedoList(mode).empty() ? 0 : 1;
    }
    ctx->ShowChanges();
}

}  // namespace
}  // namespace undo_replay

void RegisterAddDeleteReplays(ReplayTable& table)
{
    using namespace undo_replay;
    // The system wiring windows keep their circuits to themselves until they
    // hand them over: what their mode records is the drawing's and the
    // project's, replayed as in the normal mode. So, in the pipe-row mode
    // too, are a tool's new elements (joining the current measurement with
    // no pipe row), the data table's empty rows and deleted rows, the
    // elements the Delete key deletes and risers placed at tray risers: they
    // are the drawing's and the project's, never the control's pipe rows.
    table.Add(undo_kind::kAdd, add_variant::kToolElements, {0, 1, 3}, UndoToolElements, RedoToolElements);
    table.Add(undo_kind::kAdd, add_variant::kEmptyRows, {0, 1, 3}, UndoEmptyRows, RedoEmptyRows);
    table.Add(undo_kind::kAdd, add_variant::kRisers, {0, 1, 3}, UndoRisers, RedoRisers);
    table.Add(undo_kind::kAdd, add_variant::kPageRow, {0, 3}, UndoPageRow, RedoPageRow);
    table.Add(undo_kind::kAdd, add_variant::kDescription, {0, 3}, UndoDescription, RedoDescription);
    table.Add(undo_kind::kAdd, add_variant::kLinkCurrent, {0, 3}, UndoLinkCurrent, RedoLinkCurrent);
    table.Add(undo_kind::kAdd, add_variant::kRelatedRows, {0, 3}, UndoRelatedRows, RedoRelatedRows);
    table.Add(undo_kind::kAdd, add_variant::kRowsFromDrawing, {0, 3}, UndoRowsFromDrawing, RedoRowsFromDrawing);
    // The control's own pipe rows record their additions with no variant.
    for (const int variant : {0, add_variant::kPageRow, add_variant::kDescription, add_variant::kLinkCurrent,
                              add_variant::kRelatedRows, add_variant::kRowsFromDrawing})
        table.Add(undo_kind::kAdd, variant, {1}, UndoPipeAdd, RedoPipeAdd);
    table.Add(undo_kind::kDelete, delete_variant::kElements, {0, 1, 3}, UndoDeletedElements, RedoDeletedElements);
    table.Add(undo_kind::kDelete, delete_variant::kRows, {0, 1, 3}, UndoDeletedRows, RedoDeletedRows);
    table.Add(undo_kind::kChange, {0, 1, 3}, UndoChange, RedoChange);
}

void CVeltranoView::Undo()
{
    undo_replay::PlayNewest(*this, true);
}

void CVeltranoView::Redo()
{
    undo_replay::PlayNewest(*this, false);
}

bool CVeltranoView::MakeStep(std::unique_ptr<CBu> step, const wxString& failure)
{
    if (!step)
        return false;
    // A step that is not made owns nothing it names: what it would have
    // taken out is still the drawing's, and discarding it must free none of
    // it. A step of no kind frees nothing.
    const auto notMade = [&step] {
        step->m_iKind = 0;
        return false;
    };
    if (!undo_replay::IsReady(*this))
        return notMade();
    const auto* entry = undo_replay::Replays().Find(*step, m_pChexiao->m_iMode);
    if (!entry)
        return notMade();
    std::optional<ReplayContext> ctx;
    try {
        undo_replay::Run(*this, *step, entry->second, ctx);
    } catch (const std::exception& e) {
        platform::ShowFailure(GetChildFrame(), failure, e);
        return notMade();
    }
    PushUndoStep(std::move(step));
    ctx->ShowChanges();
    return true;
}

bool CVeltranoView::Commit(const std::function<void(ReplayContext&)>& work, const wxString& failure,
                           wxWindow* parent)
{
    if (!m_wndCad || !m_wndCad->Dissect() || !m_pProject || !m_pDrawing)
        return false;
    // The context plays a step; a change the history does not take back
    // has none, so it plays one that no history ever holds. A row the work
    // takes out goes for good with it, once the window has forgotten it;
    // rows the work brings into the table it hands this step first.
    CBu unrecorded;
    std::optional<ReplayContext> ctx;
    try {
        undo_replay::Run(*this, unrecorded, [&work](ReplayContext& c, CBu&) { work(c); }, ctx);
    } catch (const std::exception& e) {
        platform::ShowFailure(parent ? parent : GetChildFrame(), failure, e);
        return false;
    }
    ctx->ShowChanges();
    return true;
}

void CChildFrame::BindUndoCommands()
{
    for (const bool undo : {true, false}) {
        const int id = undo ? cmd::ID_UNDO : cmd::ID_REDO;
        Bind(wxEVT_MENU, [this, undo](wxCommandEvent&) {
            if (RefusedInReview())
                return;
            if ((undo ? m_iUndoEnabled : m_iRedoEnabled) == 0)
                return;
            if (CVeltranoView* view = DrawingView())
                undo ? view->Undo() : view->Redo();
        }, id);
        // In review both stay as they are, so that using one says why
        // it is refused.
        Bind(wxEVT_UPDATE_UI, [this, undo](wxUpdateUIEvent& event) {
            const CVeltranoView* view = DrawingView();
            if (view && view->m_pProject && view->m_pProject->iShenji == 1)
                return;
            event.Enable((undo ? m_iUndoEnabled : m_iRedoEnabled) != 0);
        }, id);
    }
}
