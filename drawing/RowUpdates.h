// What the drawing window's element and row events share (an element's
// row is CVeltranoView::FindRowOfElement): recomputing a row from its
// linked elements, storing a row with its related rows, working a change
// out on copies of rows (RowDrafts) before its undo step makes it, and
// putting rows and elements back as they were (RowRollback, which the
// commit object's ReplayContext uses to journal them: a handler changes the
// project only through CVeltranoView::MakeStep or Commit).
#pragma once

#include "Ordaline/Records.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CVeltranoView;
class RowDrafts;
struct UndoModifyPayload;

// The row's formula from its rule and the drawing's elements (the main
// row's elements for a related row); holds the control's lock.
void RecomputeRow(CVeltranoView& view, RowData& row);

// What a change of a row's rule, decimals, D value or typed formula does to
// the formulas of its group, in memory only: the cell edit and the batch
// changes of the data table work it out on RowDrafts and record the
// formulas in their undo step, whose replay stores them. A group whose main
// row has elements is rebuilt from them. A group without keeps what was
// typed: a main row's expression is evaluated again and its related rows
// follow from their rules over its value; a related row alone follows from
// its rule.
// False when a formula of a group without elements could not be built for
// want of its parameters (a main row with no formula, a related rule mixing
// G with element values): that row keeps its formula, and the caller tells
// the user kParametersEmptyMessage once its change is stored.
// Under a keyword rule of the group's main row, its lines', trays' and
// arcs' lengths X still holds (written there while the rule read them from
// X) go back to L with X 1 on copies of the elements (RowDrafts::OfElement),
// and the formulas are built from the copies: the caller's step records
// the elements' changes with the rows' (RowDrafts::RecordElementChanges).
bool RecomputeAfterRuleChange(CVeltranoView& view, RowDrafts& drafts, RowData& row);
// Whether the row gives a quantity other than 0: in a group with elements,
// as its rule counts them when 重新计算 builds its formula (RecalcValue, the
// elements as `drafts` leaves them when given); in a group whose formulas
// were typed, as its formula evaluates.
bool RowGivesQuantity(CVeltranoView& view, const RowData& row, const RowDrafts* drafts = nullptr);
// Whether the row's group takes its formulas from elements; otherwise its
// formulas were typed.
bool RowGroupHasElements(const RowData& row);
// Whether the undo replay of a change of the group's rule, decimals or D
// value, which rebuilds its formulas from what it counts, ends on the
// formulas the group had: not for a group whose formulas were typed, nor
// for the row in change, stored counting its elements as their records
// hold them while the replay counts the page's copies (a rule typed on the
// page since moved a length out of X). Such a group's formulas are
// recorded in the step even when they stay the same.
bool ReplayRebuildsFormulas(CVeltranoView& view, const RowData& row);

// A text field of a row re-set by a dialog's answer (the split's and the
// paste's): `how` 0 puts the value in place of the old text, 1 before it,
// 2 after it.
std::string ResetRowText(const std::string& old, const std::string& value, int how);
// The multiple re-set: `how` 0 replaces it, 1 adds the value, 2 multiplies
// by it (a sum, difference or quotient in brackets first, so that the
// product covers all of it). An empty value counts as `emptyAs`.
std::string ResetRowMultiple(const std::string& old, const std::string& value, int how, const std::string& emptyAs);

// Copies of the row groups a change touches (a main row with its related
// rows, every field): a command works its change out on them, and the
// rows themselves stay as they are until the undo step made from the
// differences changes them (CVeltranoView::MakeStep).
class RowDrafts {
public:
    RowDrafts();
    ~RowDrafts();
    RowDrafts(const RowDrafts&) = delete;
    RowDrafts& operator=(const RowDrafts&) = delete;

    // The copy of the row; its whole group is copied at the first call.
    RowData& Of(RowData& row);
    // The table's row that a copy stands for.
    RowData& Real(const RowData& draft) const;
    // Whether `draft` is the copy of that table's row.
    bool Copies(const RowData& draft, const RowData& row) const;

    // The copy of an element whose values the change sets; made at the
    // first call.
    CCeliangLine& OfElement(CCeliangLine& element);
    // The copy of the element, or the element itself when it has none.
    CCeliangLine* Current(CCeliangLine* element) const;
    // Each value a copy changed (L, X and the remark the review's
    // recalculation marks) as an element record of the step,
    // in the order the copies were made.
    void RecordElementChanges(UndoModifyPayload& payload) const;
    // Drops the copies of the row's group and of its main row's elements:
    // a change refused for that group records nothing of it.
    void Forget(const RowData& row);

private:
    std::vector<std::unique_ptr<RowData>> m_groups;
    std::unordered_map<const RowData*, RowData*> m_draftOf, m_realOf;
    std::vector<std::pair<CCeliangLine*, std::unique_ptr<CCeliangLine>>> m_elements;
    std::unordered_map<const CCeliangLine*, CCeliangLine*> m_elementDraftOf;
};

// Copies of what an event may change in rows (texts, linked elements,
// review state, order, id, drawing) and in elements (every field), kept
// before the change; Restore writes them back in reverse order.
class RowRollback {
public:
    RowRollback();
    ~RowRollback();
    RowRollback(const RowRollback&) = delete;
    RowRollback& operator=(const RowRollback&) = delete;

    // Keeps a row and its related rows; a row kept twice keeps its first copy.
    void Keep(RowData& row);
    void Keep(CCeliangLine& element);
    // Keeps only the element's selection mark: no copy of the element,
    // for the thousands an undo selects again.
    void KeepSelectionMark(CCeliangLine& element);
    void Restore();
    // Whether a settable column of a row (ColumnSetters.h) is one of the
    // fields Keep(RowData&) copies: a change of any other needs no keep.
    static bool Holds(std::string_view column);

private:
    struct Saved;
    std::vector<std::unique_ptr<Saved>> m_saved;
    std::unordered_set<const RowData*> m_keptRows;
    // Kept selection marks, each with the number of entries of m_saved
    // before it: Restore goes back through both in the order they were kept.
    struct Mark {
        CCeliangLine* element;
        int selected;
        int drawSelected;   // the box mark, which goes with the selection mark
        std::size_t after;
        void Put() const
        {
            element->m_bSelected = selected;
            element->m_bDrawSelected = drawSelected;
        }
    };
    std::vector<Mark> m_marks;
};
