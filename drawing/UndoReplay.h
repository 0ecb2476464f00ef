// Taking an undo step back and making it again.
//
// A replay runs inside one ReplayContext: every store call goes into one
// open transaction, every change of memory (the control's maps and
// selection, the rows' links and fields, the table's rows and child lists,
// the step's owned rows) is made at once and its inverse journalled. When
// anything throws, the transaction is rolled back and the journal run
// backwards, so the step, memory and database are as before. The panes
// (data table, formula, drawing) are only noted, and redrawn after the
// commit.
//
// A step of a kind (and mode) without a replay function cannot be taken
// back: the view says so and leaves the step where it is.
//
// The context is the drawing window's only way to write the project: it
// holds the store privately and names each write the window makes, and no
// other file of the window includes the store's header (the window reads
// through Ordaline/ProjectReads.h), so a write outside a step or a
// CVeltranoView::Commit does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drawing/Chexiao.h"
#include "drawing/RowUpdates.h"
#include "Ordaline/ColumnSetters.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/UndoPayloads.h"
#include "project/ProjectRecords.h"

class CCeliangLine;
class CVeltranoView;
class DissectCadFile;
class RowData;
class COrdaline;
class ManageFile;

namespace platform {
class Database;
class Transaction;
}

// A step names an object that is no longer where the step left it.
class UndoReplayStale : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ReplayContext {
public:
    ReplayContext(CVeltranoView& view, CBu& step);
    ~ReplayContext();
    ReplayContext(const ReplayContext&) = delete;
    ReplayContext& operator=(const ReplayContext&) = delete;

    CVeltranoView& View() { return m_view; }
    CBu& Step() { return m_step; }
    const std::string& DrawName() const;

    // Throws UndoReplayStale with `what` unless `holds`.
    static void Require(bool holds, const char* what);
    // The row a step names; stale when the step names none.
    static RowData& RequireRow(RowData* row);
    // The step's payload of type P; stale when the step holds none.
    template <class P>
    static P& RequirePayload(CBu& step)
    {
        P* payload = step.Payload<P>();
        Require(payload != nullptr, "step without payload");
        return *payload;
    }

    // ---- elements -------------------------------------------------------
    // Whether the element is the drawing's stored element of its number.
    bool IsStored(const CCeliangLine* e) const;
    bool IsCurrent(const CCeliangLine* e) const;
    bool IsSelected(const CCeliangLine* e) const;
    // Into the store and the element map; the element must be the pool's and
    // its number free in the map.
    void StoreElement(CCeliangLine* e);
    // The same for a list of elements, with one inverse for all: an undo
    // brings back thousands.
    void StoreElements(std::span<CCeliangLine* const> elements);
    // The drawing's element counter into the store, so that no number of
    // an element stored is handed out again after the project reopens.
    void StoreElementCount();
    // The table's row counter raised to `id` when it is below, in memory and
    // in the store, so that no id of a row stored is handed out again.
    void RaiseRowCount(int id);
    // The same for the drawing's element counter and the element `next`
    // numbers up to.
    void RaiseElementCount(int next);
    // Out of the store and the element map; it must be stored.
    void RemoveElement(CCeliangLine* e);
    // The stored element's whole record (an area's outline rewritten), or
    // only its values (strX … strBeizhu), written as the element is in
    // memory: the work keeps what it changes itself (Keep) first; for
    // what the control changed already there is nothing to take back.
    void StoreElementRecord(const CCeliangLine& e);
    void StoreElementValues(const CCeliangLine& e);
    // The review's change mark of an element (its strBeizhu with the mark,
    // strXiugaiFlag) into its record, as the element holds them.
    void StoreReviewMark(const CCeliangLine& e);
    // A row in change keeps its records in the store until its change is
    // added, while its elements are the current measurement: they leave
    // the element map (Unlist) and come back into it (List) without a write.
    void UnlistElement(CCeliangLine* e);
    void ListElement(CCeliangLine* e);
    // The record of the element of that number out of the store, with its
    // outline (a row in change's element, which the map does not hold).
    void DropElementRecord(int number);
    // The records of the elements of those numbers out of the store, as it
    // held them (a row in change's, which hold the row as it was stored,
    // not what the page made of its elements since), and back in again
    // exactly so, the elements staying out of the map.
    std::vector<std::unique_ptr<CCeliangLine>> TakeElementRecords(std::span<const int> numbers);
    void PutElementRecords(const std::vector<std::unique_ptr<CCeliangLine>>& records);
    // Into / out of the current measurement.
    void PutCurrent(CCeliangLine* e);
    void TakeCurrent(CCeliangLine* e);
    void Select(CCeliangLine* e);
    // Each selected in list order, with one inverse for all.
    void Select(std::span<CCeliangLine* const> elements);
    // Out of the selection list; the mark is cleared when `clearMark`.
    void Deselect(CCeliangLine* e, bool clearMark = true);
    // Keeps the element's fields before they change (row id, colour).
    void Keep(CCeliangLine& e) { m_keep.Keep(e); }
    // Keeps the row's and its related rows' links, quantity, deletion mark
    // and order before they change.
    void Keep(RowData& row) { m_keep.Keep(row); }

    // ---- rows -----------------------------------------------------------
    // Whether the row is in the table (a main row) or in its parent's
    // child rows (a related row).
    bool IsLive(const RowData* row) const;
    bool IsHeld(const RowData* row) const;   // by the step's m_ownedRows
    void Link(RowData& row, int number);
    // Links each element's number in list order.
    void Link(RowData& row, std::span<CCeliangLine* const> elements);
    void Unlink(RowData& row, int number);
    // Recomputes the row and its related rows and stores them over their records.
    void RecomputeAndStore(RowData& row);
    // The row (main or related) stored over its record as it is in memory;
    // the work keeps it first (Keep).
    void StoreRow(const RowData& row);
    // The same for a main row, then each of its related rows recomputed and
    // stored in list order; the caller shows the lines (an event that
    // arrives once per element moved would lay the table out each time).
    void StoreRowWithChildren(RowData& row);
    // A new row of the control's own: the table's counter raised by one, in
    // memory and in the store, and the row given that id and the drawing.
    void RegisterNewRow(RowData& row);
    // The table's row counter as it is in memory, into the store.
    void StoreRowCount();
    // Out of the store, out of the table (or its parent's child rows) into
    // the step's m_ownedRows. Never the row in change, which stays the
    // project's until its change is added (the add lets it go first).
    void TakeRowOut(RowData& row);
    // The same for many rows at once: the main rows leave the table in one
    // pass (a large table would otherwise shift its tail once per row).
    void TakeRowsOut(const std::vector<RowData*>& rows);
    // Out of the step's m_ownedRows to the tail of the table (or of its
    // parent's child rows), and into the store with its related rows;
    // recomputed first only when its elements changed while the step held
    // it (a split's new row): a row that comes back as it was taken out
    // keeps the formula, quantity and values it had, which a rule without
    // a quantity keyword or a count row's formula would not give again.
    void BringRowBack(RowData& row, bool recompute = true);
    // The same for main rows that come after every row of the table in
    // order (a paste's new rows): their lines are appended to the data
    // table after the commit, which a table of tens of thousands of rows
    // fills anew only in seconds, unless the whole table was noted anyway.
    void BringRowsBackAtEnd(std::span<RowData* const> rows, bool recompute = true);
    // A review's deletion flag (iDelFlag) of a row (RowChild for a related
    // row) or a stored element, in memory and in its record; a record that
    // is not there fails the whole change.
    void SetDeleteFlag(RowData& row, int flag);
    void SetDeleteFlag(CCeliangLine& e, int flag);

    // ---- the project's lists and the drawing's records ---------------------
    // A text into one of the project's lists (the data-add page's floors,
    // rooms, …, the texts looked for in the base drawing), stored once: a
    // text the list holds stays where it is.
    void RememberListText(ValueList list, const std::string& text);
    // The row's bill and norm item into the project's added items, once.
    void RememberAddedItem(const RowData& row);
    // The related row's item into the project's added related items and
    // its related items, once each.
    void RememberRelatedItem(const RowData& row);
    // What the page's library dialogs change (CDataAddPage), each made by
    // the project's owner of the record (RecordsOf) on what is stored now:
    // 已添加数据 and 已添加相关项, the increment variables and a value list
    // of 配置文件管理器 as the user's change; related items added.
    void ChangeAddedMainItems(const ListChange<AddedMainItem>& change);
    void ChangeAddedRelatedItems(const ListChange<AddedRelatedItem>& change);
    void AddRelatedItems(const std::vector<std::array<std::string, 8>>& items);
    void ChangeIncrementVariables(const std::vector<IncrementEdit>& edits);
    void ChangeValueList(SharedList list, const ListChange<std::string>& change);
    // A riser height into the project's riser-height list, in the place of
    // an entry of the same text.
    void RememberRiserHeight(const std::string& height);
    // The name of a block whose group made a row.
    void StoreBlockName(const std::string& block, const std::string& name);
    // A base line (entity `number`) marked a main (kind 0) or branch (1)
    // pipe, or the mark taken off.
    void StorePipeMark(int number, int kind, bool add);
    // The drawing's six element sizes (store order) in the view and in the
    // drawing's record; the control hears of them from the caller after
    // the commit.
    void SetElementSizes(const std::array<float, 6>& sizes);
    // A drawing split off into the project: its record into the store, and
    // the project's drawing-file counter set to `fileCount` in memory and
    // in the store.
    void AddDrawing(const Drawing& drawing, int fileCount);

    // ---- the control's own modes ------------------------------------------
    // A pipe row given to or taken from the control's pipe-row mode; the
    // control hears of it after the commit.
    void NotePipeRow(RowData& row, bool add) { m_pipeRows.emplace_back(&row, add); }

    // ---- selection, split, order, paste, replace, break (kinds 4, 6 to 10) ----
    // The drawing's top-level entity of that id; stale when it has none.
    CAD_META& Entity(std::uint64_t id) const;
    // Picks the entity (mark set, appended to the picked list) or unpicks it
    // (mark cleared, out of the list), as the control's PickEntities does.
    void Pick(std::uint64_t id);
    void Unpick(std::uint64_t id);
    // The control's QuXiaoXuanZe: every selected element deselected (marks
    // cleared), every entity unpicked.
    void ClearSelection();
    // The stored element's row id, in memory and in the store; the row
    // lists are the caller's (Link, Unlink).
    void SetElementRowNum(CCeliangLine& e, int rowNum);
    // ---- kind 3: values, geometry, colours, a row taken out for change ------
    // A settable column (ColumnSetters.h) of an element in memory, and in
    // its record when the element is stored: the element map says so, not
    // iRowNum (an unlinked stored element has a record too). A column
    // outside the table throws std::invalid_argument before anything changes.
    void SetElementColumn(CCeliangLine* e, std::string_view column, const std::string& value);
    // The same for a change of the stored rows (cell edits, the rule
    // commands, 重新计算): an element of the row in change, out of the map
    // while the page holds it, has its record written too, as the row stays
    // stored counting the value set; the undo gives the record the value it
    // held before (CHEXIAO_XIUGAI_TUYUAN::strRecordOld), which the page's
    // copy may not have held. The page's own changes reach the store only
    // with 添加.
    void SetRowsElementColumn(CHEXIAO_XIUGAI_TUYUAN& record, bool undo);
    // A settable column of a row in memory and in its record (RowChild for
    // a related row); the row must be in the table.
    void SetRowColumn(RowData& row, std::string_view column, const std::string& value);
    // Several, set in turn, stored by one statement; a column outside the
    // table throws std::invalid_argument before anything changes.
    void SetRowColumns(RowData& row, std::span<const ColumnValue> values);
    // A row's order number moved by what the step changed it by (its redo
    // adds new - old, its undo takes it away), from where the row stands
    // now: the other drawing's window may have numbered the rows anew since
    // the step, and its undo followed by its redo must give that order back.
    void MoveRowOrder(const CHEXIAO_SHUNXU_ROW& order, bool undo);
    // The row's mark (strFlag) in memory and in its record.
    void SetRowFlag(RowData& row, const std::string& flag);
    // The drawing's two scale texts ("drawing:real") in memory and in its record.
    void SetDrawingScale(const std::string& horizontal, const std::string& vertical);
    // The drawing record's extents (and its dimension text height when
    // asked) taken from the base drawing as it is now, in memory and in the
    // record.
    void StoreDrawingExtents(bool textHeight);
    // For what a change does beside memory and the store that has no setter
    // here (a file written beside the records, base entities placed):
    // `inverse` runs if the change is rolled back, after the inverses of
    // everything done later.
    void OnRollback(std::function<void()> inverse) { Journal(std::move(inverse)); }
    void SetColour(CCeliangLine* e, const CeliangColor& colour, bool store);
    // The twelve values with the extension flag, and an area's outline when
    // given; stored (every column) when `store`.
    void SetGeometry(CCeliangLine* e, const ElementGeometry& geometry, const std::vector<CeliangPoint>* outline,
                     bool store);
    // Throws UndoReplayStale unless the element is still in the drawing's pool.
    void RequireElement(const CCeliangLine* e) const;
    // The data-add page's row taken out for change. It takes effect after
    // the commit, once the window has forgotten the rows this replay took
    // out (the row set may be one of them). A row must be in the table or
    // held by the step replayed or another step of the history.
    void SetModifyRow(RowData* row);
    // The data-add page's rule, shown after the commit (a replay that fails
    // shows none) as the rule the current measurement follows, without
    // following it again: the replay set the values that follow it.
    void SetPageRule(const std::string& rule) { m_pageRule = rule; }
    // After an undo or a redo that brought elements back into the current
    // measurement, unless the replay set the page's rule itself: the rule
    // they followed when the step was made, where the page follows another.
    void GivePageTheStepsRule();

    // ---- panes, after the commit ----------------------------------------
    void NoteTable() { m_refreshTable = true; }
    void NoteRowLine(RowData* row) { m_rowLines.push_back(row); }
    void NoteFormula() { m_formula = true; }
    void NoteEmptyFormula() { m_emptyFormula = true; }
    void NoteRepaint(bool erase = false)
    {
        m_repaint = true;
        m_erase = m_erase || erase;
    }

    // Commits the transaction; then nothing can be taken back.
    void Commit();
    // Rolls the transaction back and puts memory back as it was. A context
    // that ends without Commit or Rollback (an exception passing through
    // its owner) rolls back both as well: the store alone would leave
    // memory showing what no record holds.
    void Rollback();
    // Redraws what the replay noted; only after Commit.
    void ShowChanges();

private:
    void Journal(std::function<void()> inverse) { m_journal.push_back(std::move(inverse)); }
    bool InPool(const CCeliangLine* e) const;
    // The slot of m_step.m_ownedRows that holds the row, or kNotHeld.
    static constexpr std::size_t kNotHeld = static_cast<std::size_t>(-1);
    std::size_t HeldSlot(const RowData* row) const;
    // A row taken out or put back at the tail of m_step.m_ownedRows: the
    // slots are looked up afresh.
    void ForgetHeldSlots() const { m_heldSlots.reset(); }

    CVeltranoView& m_view;
    CBu& m_step;
    COrdaline& m_cad;
    DissectCadFile& m_plan;
    platform::Database* m_db = nullptr;
    std::unique_ptr<ManageFile> m_store;
    std::unique_ptr<platform::Transaction> m_tx;
    // Committed or rolled back: the destructor has nothing left to undo.
    bool m_ended = false;
    // The element inserter, made at the first element stored, and the row
    // writer, whose statements are kept for the replay.
    struct Writers;
    std::unique_ptr<Writers> m_writers;
    std::vector<std::function<void()>> m_journal;
    RowRollback m_keep;
    std::vector<const RowData*> m_takenOut;
    bool m_refreshTable = false, m_formula = false, m_emptyFormula = false, m_repaint = false, m_erase = false;
    // The control's element index is built over the element map, the current
    // measurement and each element's extent: only a change of those makes it
    // stale (a store-only commit arrives once per moved element).
    bool m_elementsChanged = false;
    bool m_broughtCurrent = false;   // an element put into the current measurement
    std::vector<RowData*> m_rowLines;
    std::vector<RowData*> m_appendedRows;   // lines to append, see BringRowsBackAtEnd
    std::vector<std::pair<RowData*, bool>> m_pipeRows;
    std::optional<RowData*> m_modifyRow;   // the page's row, set after the commit
    // The page's row in change as the replay leaves it, or null; whether the
    // row is that one.
    const RowData* RowInChange() const;
    bool InChange(const RowData& row) const { return RowInChange() == &row; }
    std::optional<std::string> m_pageRule;   // the page's rule, shown after the commit
    // The held rows by slot, made at the first look-up: a step brings back
    // hundreds of the rows it holds. A row brought back leaves its slot
    // empty until the commit, so that no other slot moves.
    mutable std::optional<std::unordered_map<const RowData*, std::size_t>> m_heldSlots;
};

using ReplayFunction = void (*)(ReplayContext&, CBu&);

// Replay functions by kind, variant and mode class (0 for modes 0 and 2,
// 1, 3). The added, deleted and modified steps (kinds 1 to 3) have a pair
// for each variant of their payload (add_variant, delete_variant,
// modify_variant); every other kind has one pair, under variant 0.
class ReplayTable {
public:
    void Add(int kind, std::initializer_list<int> modeClasses, ReplayFunction undo, ReplayFunction redo)
    {
        Add(kind, 0, modeClasses, undo, redo);
    }
    void Add(int kind, int variant, std::initializer_list<int> modeClasses, ReplayFunction undo,
             ReplayFunction redo);
    // Null when the step (its kind and variant) cannot be replayed in that mode.
    const std::pair<ReplayFunction, ReplayFunction>* Find(const CBu& step, int mode) const;
    static int ModeClass(int mode) { return mode == 2 ? 0 : mode; }
    // The variant of the step's payload; 0 for a kind without variants.
    static int VariantOf(const CBu& step);

private:
    std::map<std::tuple<int, int, int>, std::pair<ReplayFunction, ReplayFunction>> m_entries;
};

// The colour of the current measurement's elements.
inline constexpr CeliangColor kCurrentColour{0, 255, 0};

// The added, deleted and taken-out steps (kinds 1, 2 and 5).
void RegisterAddDeleteReplays(ReplayTable& table);
// The review's part of a data-table deletion (the payload's flagged and
// dropped lists): rows and elements flagged deleted, the review's own
// elements of the flagged rows gone for real. A deletion that only flags
// keeps no step (CVeltranoView::Commit); one that also removes rows plays
// it in its step's redo, and its undo takes the flags off and brings those
// elements back into their rows.
void FlagRowsDeletedInReview(ReplayContext& ctx, const UndoDeletePayload& p);
// The changed values, geometry, colours and taken-out rows (kind 3,
// UndoReplayModify.cpp).
void RegisterModifyReplays(ReplayTable& table);
// The elements' values as the records leave them (their old values for an
// undo), refused as stale when an element no longer holds what the records
// found (UndoReplayModify.cpp).
void SetElementValues(ReplayContext& ctx, const std::vector<std::unique_ptr<CHEXIAO_XIUGAI_TUYUAN>>& records,
                      bool undo);
// The colour the element had in the table before the step still in the
// window's history took its row into the data-add page for change; its
// colour now when no such step holds it.
CeliangColor ColourBeforeChange(const CVeltranoView& view, const RowData& row, const CCeliangLine& e);
// The selected, split, reordered, pasted, replaced and broken steps (kinds 4
// and 6 to 10, UndoReplayOther.cpp).
void RegisterOtherReplays(ReplayTable& table);
// Lets every selected element and picked entity go, keeping them as they
// were in `selected` and `picked` for the undo to select again
// (SwapSelection): a redo lets go of what it finds, as the doing did.
void LetSelectionGo(ReplayContext& ctx, UndoElements& selected, UndoEntities& picked);
// Deselects `leaving`, selects `coming` (never listing one twice), unpicks
// `unpicked` and picks `picked`.
void SwapSelection(ReplayContext& ctx, const UndoElements& leaving, const UndoElements& coming,
                   const UndoEntities& unpicked, const UndoEntities& picked);
