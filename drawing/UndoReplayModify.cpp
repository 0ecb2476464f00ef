// The replays of changed element values, geometry and colours, changed row
// values and rows taken out for modification (kind 3) are registered here,
// each variant as ReplayTable::Add(3, variant, mode classes, undo, redo)
// with functions built on ReplayContext. They replay the same in every mode: the undo applies the
// old side of every record, the redo the new side.
#include "drawing/UndoReplay.h"

#include "calc/RowFormula.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ColumnSetters.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace modify_replay {
namespace {

CeliangColor ColourOf(const CHEXIAO_XIUGAI_YANSE& record, bool undo)
{
    return undo ? CeliangColor{record.oldRed, record.oldGreen, record.oldBlue}
                : CeliangColor{record.newRed, record.newGreen, record.newBlue};
}

// Rows whose quantities follow the changed elements, recomputed and stored.
void Recompute(ReplayContext& ctx, const std::vector<RowData*>& rows)
{
    for (RowData* row : rows) {
        ReplayContext::Require(ctx.IsLive(row), "row not in the table");
        ctx.RecomputeAndStore(*row);
    }
}

void Colours(ReplayContext& ctx, const UndoModifyPayload& p, bool undo)
{
    for (const auto& record : p.colourRecords) {
        CCeliangLine* e = record->pElement;
        ctx.RequireElement(e);
        ctx.SetColour(e, ColourOf(*record, undo), ctx.IsStored(e));
    }
}

// Each element value the step's last replay left must still be there (for
// an undo a column's last record's new value, for a redo its first record's
// old): a change made since without this step (a rule that moved the
// length out of X, another step's value) makes the step stale, where
// putting the recorded value back would count a length twice unseen.
void RequireElementsAsLeft(const ReplayContext& ctx, const std::vector<std::unique_ptr<CHEXIAO_XIUGAI_TUYUAN>>& records,
                           bool undo)
{
    std::map<std::pair<CCeliangLine*, std::string_view>, const std::string*> left;
    for (const auto& record : records) {
        const std::pair<CCeliangLine*, std::string_view> key{record->pElement, record->strColumn};
        if (undo)
            left[key] = &record->strNew;
        else
            left.try_emplace(key, &record->strOld);
    }
    for (const auto& [key, value] : left) {
        // A column no setter knows is refused by the write itself.
        if (!FindSettableColumn(kSettableElementColumns, key.second))
            continue;
        ctx.RequireElement(key.first);
        ReplayContext::Require(ElementColumnHolds(*key.first, key.second, *value), "element changed since the step");
    }
}

// Element values. The control's index of elements (what it keeps drawn
// from them) is rebuilt after the commit.
void Values(ReplayContext& ctx, const UndoModifyPayload& p, bool undo)
{
    SetElementValues(ctx, p.elementRecords, undo);
    Recompute(ctx, p.rowsToRecompute);
    // Lengths the page's rule moved out of X: the page shows the rule they
    // follow on either side of the step.
    if (p.pageRule)
        ctx.SetPageRule(undo ? p.pageRule->before : p.pageRule->after);
    // The page's formula reads the current measurement's values and the
    // page's rule: it is built anew only when one of them changed and no
    // tool holds the measurement, so that a formula being typed is not
    // overwritten.
    if (ctx.View().m_wndCad->AddBlocked() == 0 &&
        (p.pageRule || std::any_of(p.elementRecords.begin(), p.elementRecords.end(),
                                   [&ctx](const auto& record) { return ctx.IsCurrent(record->pElement); })))
        ctx.NoteFormula();
    Colours(ctx, p, undo);
    ctx.NoteRepaint();
}

void Geometry(ReplayContext& ctx, const UndoModifyPayload& p, bool undo)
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
    Recompute(ctx, p.rowsToRecompute);
    ctx.NoteFormula();
    ctx.NoteRepaint();
}

// The rule and the deduction decide the quantities; the other columns are
// only shown.
bool Recomputes(const CHEXIAO_XIUGAI_ROW& record)
{
    return record.strColumn == "strXGongshi" || record.strColumn == "strDian";
}

// Each recorded text the step's last replay left in its row must still be
// there (both sides are played in record order: for an undo a column's
// last record's new value, for a redo its first record's old): a table
// window's edit of the same field since makes the step stale, where
// putting the recorded value back would drop that edit unseen. Not
// checked: the formula of a row whose group the step recomputes (a later
// recompute rewrites it, and so does this replay), and the numbers (order,
// colour), which no table window edit records here. The records are put
// in order of row and column once (a batch change records thousands of
// rows, and a tree of them cost more than the replay's own writes); each
// row and column's record the replay leaves last is then the last (undo)
// or first (redo) of its run.
void RequireRowsAsLeft(const std::vector<std::unique_ptr<CHEXIAO_XIUGAI_ROW>>& records, bool undo)
{
    std::unordered_set<const RowData*> recomputed;   // main rows
    for (const auto& record : records)
        if (record->pRow && Recomputes(*record))
            recomputed.insert(&record->pRow->MainRow());
    struct Left {
        const RowData* row;
        const SettableColumn<RowData>* column;
        const std::string* value;
    };
    std::vector<Left> left;
    left.reserve(records.size());
    for (const auto& record : records) {
        const auto* column = FindSettableColumn(kSettableRowColumns, record->strColumn);
        if (!column || !column->text)
            continue;
        RowData& row = ReplayContext::RequireRow(record->pRow);
        if (column->name == "strGong" && recomputed.count(&row.MainRow()) != 0)
            continue;
        left.push_back({&row, column, undo ? &record->strNew : &record->strOld});
    }
    const auto before = [](const Left& a, const Left& b) {
        if (a.row != b.row)
            return std::less<const RowData*>()(a.row, b.row);
        return std::less<const SettableColumn<RowData>*>()(a.column, b.column);
    };
    std::stable_sort(left.begin(), left.end(), before);
    for (std::size_t first = 0; first < left.size();) {
        std::size_t end = first + 1;
        while (end < left.size() && !before(left[first], left[end]))
            ++end;
        const Left& kept = undo ? left[end - 1] : left[first];
        ReplayContext::Require(RowColumnHolds(*kept.row, kept.column->name, *kept.value), "row changed since the step");
        first = end;
    }
}

// Row values: how the data table's cell edits, 修改勾选行 and batch modify
// make their change (worked out on drafts, recorded field by field with the
// review flags and the formulas that follow last) and how it is undone.
// The elements' values a new rule changed (lengths a keyword rule takes out
// of X) come first, so that the rows are recomputed from them either way.
void RowValues(ReplayContext& ctx, const UndoModifyPayload& p, bool undo)
{
    RequireRowsAsLeft(p.rowRecords, undo);
    RequireElementsAsLeft(ctx, p.elementRecords, undo);
    for (const auto& record : p.elementRecords)
        ctx.SetRowsElementColumn(*record, undo);
    const auto value = [undo](const CHEXIAO_XIUGAI_ROW& record) { return undo ? &record.strOld : &record.strNew; };
    const auto& records = p.rowRecords;
    std::vector<ColumnValue> shown;
    for (std::size_t i = 0; i < records.size();) {
        RowData& row = ReplayContext::RequireRow(records[i]->pRow);
        if (Recomputes(*records[i])) {
            ctx.SetRowColumn(row, records[i]->strColumn, *value(*records[i]));
            ctx.RecomputeAndStore(row);
            ++i;
            continue;
        }
        // A row's shown columns recorded one after another are stored by
        // one statement: a batch change of thousands of rows would write
        // each row once per column.
        shown.clear();
        for (; i < records.size() && records[i]->pRow == &row && !Recomputes(*records[i]); ++i)
            shown.push_back({records[i]->strColumn, value(*records[i])});
        ctx.SetRowColumns(row, shown);
        ctx.NoteRowLine(&row);
    }
}

// The row's elements come back into the element map from the current
// measurement, in the colour they had in the table, linked to the row as
// their records in the store still are; the window's state before the row
// was taken into the page comes back.
void PutBack(ReplayContext& ctx, const CHEXIAO_XIUGAI_SHUJUHANG& record)
{
    RowData& row = ReplayContext::RequireRow(record.pRow);
    ReplayContext::Require(ctx.IsLive(&row), "row not in the table");
    for (const auto& colour : record.rowElements) {
        CCeliangLine* e = colour->pElement;
        ctx.SetColour(e, ColourOf(*colour, true), false);
        ctx.Keep(*e);
        e->iRowNum = row.iCount;
        ctx.TakeCurrent(e);
        ctx.ListElement(e);
    }
    for (CCeliangLine* e : record.currentBefore)
        ctx.PutCurrent(e);
    for (CCeliangLine* e : record.selectedBefore) {
        ctx.RequireElement(e);
        ReplayContext::Require(ctx.IsStored(e) || ctx.IsCurrent(e), "element not in the drawing");
        if (!ctx.IsSelected(e))
            ctx.Select(e);
    }
    for (std::uint64_t entity : record.pickedBefore)
        ctx.Pick(entity);
    ctx.SetModifyRow(record.pModifyRowBefore);
}

// The row stays in the table and in the store as it is, counted by every
// table until its change is added: a program that ends meanwhile, however
// it ends, keeps it. Its elements leave the element map (their records stay
// the row's) into the current measurement in the current colour, and the
// page holds the row for change. The row still names its elements: they
// are its own until its change is added (RedoPageRow) or the change ends
// (CVeltranoView::EndRowChange).
void TakeOut(ReplayContext& ctx, const CHEXIAO_XIUGAI_SHUJUHANG& record)
{
    RowData& row = ReplayContext::RequireRow(record.pRow);
    ReplayContext::Require(ctx.IsLive(&row), "row not in the table");
    for (const auto& colour : record.rowElements) {
        CCeliangLine* e = colour->pElement;
        ctx.SetColour(e, ColourOf(*colour, false), false);
        ctx.Keep(*e);
        e->iRowNum = -1;
        ctx.UnlistElement(e);
        ctx.PutCurrent(e);
    }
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

void ColoursShown(ReplayContext& ctx, const UndoModifyPayload& p, bool undo)
{
    Colours(ctx, p, undo);
    ctx.NoteRepaint();
}

void TakenOutRows(ReplayContext& ctx, const UndoModifyPayload& p, bool undo)
{
    // The lengths the row's rule moved into or out of X are set while the
    // row's elements are the page's, out of the element map: their records
    // stay as the row was stored.
    RequireElementsAsLeft(ctx, p.elementRecords, undo);
    const auto lengths = [&] {
        for (const auto& record : p.elementRecords)
            ctx.SetElementColumn(record->pElement, record->strColumn, undo ? record->strOld : record->strNew);
    };
    if (undo)
        lengths();
    for (const auto& record : p.takenOutRows)
        undo ? PutBack(ctx, *record) : TakeOut(ctx, *record);
    if (!undo)
        lengths();
    // The page takes the row's rule with the row: the measurement given
    // back is shown (and coloured) under the rule it had.
    if (p.pageRule)
        ctx.SetPageRule(undo ? p.pageRule->before : p.pageRule->after);
    Colours(ctx, p, undo);
    ctx.NoteFormula();
    ctx.NoteRepaint();
    ctx.NoteTable();
}

// A change's undo applies the old side of every record, its redo the new.
template <void (*change)(ReplayContext&, const UndoModifyPayload&, bool), bool undo>
void Replay(ReplayContext& ctx, CBu& step)
{
    change(ctx, ReplayContext::RequirePayload<UndoModifyPayload>(step), undo);
}

// The record of the step that took the row out, while the history holds it.
const CHEXIAO_XIUGAI_SHUJUHANG* TakeOutRecordOf(const CVeltranoView& view, const RowData& row)
{
    if (!view.m_pChexiao)
        return nullptr;
    for (int mode = 0; mode < 4; ++mode)
        for (const auto& step : view.m_pChexiao->UndoList(mode))
            if (const auto* p = step->m_iKind == undo_kind::kModify ? step->Payload<UndoModifyPayload>() : nullptr;
                p && p->iVariant == modify_variant::kTakenOut)
                for (const auto& record : p->takenOutRows)
                    if (record->pRow == &row)
                        return record.get();
    return nullptr;
}

}  // namespace
}  // namespace modify_replay

void SetElementValues(ReplayContext& ctx, const std::vector<std::unique_ptr<CHEXIAO_XIUGAI_TUYUAN>>& records,
                      bool undo)
{
    modify_replay::RequireElementsAsLeft(ctx, records, undo);
    for (const auto& record : records)
        ctx.SetElementColumn(record->pElement, record->strColumn, undo ? record->strOld : record->strNew);
}

bool CVeltranoView::EndRowChange()
{
    using namespace modify_replay;
    CChildFrame* frame = GetChildFrame();
    CPropertiesWnd* page = frame ? frame->m_wndAddPage : nullptr;
    RowData* row = page ? page->m_pRowBeingModified : nullptr;
    if (!row || !m_wndCad || !m_pProject || !m_pProject->database)
        return true;
    // A row the table does not hold has no elements of the drawing's to
    // give back.
    if (std::ranges::none_of(m_pProject->pTable->listRow, [row](const auto& owned) { return owned.get() == row; })) {
        page->SetRowBeingModified(nullptr);
        return true;
    }
    // The change ends: the row never left the table or the store, and its
    // elements still measured come back into the element map, each in the
    // colour it had in the table (the current one when the step that knew
    // it has gone).
    CHEXIAO_XIUGAI_SHUJUHANG record;
    record.pRow = row;
    std::vector<int> gone;
    {
        const auto lock = m_wndCad->LockData();
        for (int number : row->listCL) {
            CCeliangLine* e = m_wndCad->CurrentElement(number);
            if (!e) {
                gone.push_back(number);
                continue;
            }
            auto colour = std::make_unique<CHEXIAO_XIUGAI_YANSE>();
            colour->pElement = e;
            const CeliangColor before = ColourBeforeChange(*this, *row, *e);
            colour->oldRed = before.red, colour->oldGreen = before.green, colour->oldBlue = before.blue;
            colour->newRed = e->color.red, colour->newGreen = e->color.green, colour->newBlue = e->color.blue;
            record.rowElements.push_back(std::move(colour));
        }
    }
    // No step may take the row into the page again once the change ended.
    ClearUndoHistories();
    const bool done = Commit(
        [&](ReplayContext& ctx) {
            // The elements take back the values and geometry their records
            // hold, as the row was stored: what the page made of them
            // meanwhile (a length its rule moved into X, a drag) is a change
            // not added. The row's formula follows them: an edit of the row
            // in the table meanwhile (its rule, its decimals) worked it out
            // over the page's values.
            bool valuesBack = false;
            std::map<int, std::unique_ptr<CCeliangLine>> stored;
            for (auto& e :
                 ManageFile(m_strAppFolderA).Access_ReadCLOf(m_pProject->Db(), m_pDrawing->strName, row->listCL))
                stored[e->iNum] = std::move(e);
            // A keyword rule typed on the row meanwhile judged the page's
            // copies of its lines only: a record still holding the length
            // a rule of X read into it (the page having since put X back)
            // would count that length as a factor of itself.
            if (!FormulaKeyword(DrawingWindowRule(row->strXGongshi)).empty())
                for (auto& [number, was] : stored)
                    if (LengthHeldInX(*was))
                        TakeLengthOutOfX(*was);
            PutBack(ctx, record);
            for (const auto& colour : record.rowElements) {
                CCeliangLine* e = colour->pElement;
                const auto was = stored.find(e->iNum);
                if (was == stored.end())
                    continue;
                for (const SettableColumn<CCeliangLine>& column : kSettableElementColumns)
                    if (column.text && e->*(column.text) != was->second.get()->*(column.text)) {
                        ctx.SetElementColumn(e, column.name, was->second.get()->*(column.text));
                        valuesBack = true;
                    }
                const bool outlined = e->iFlag == element_kind::kArea;
                ctx.SetGeometry(e, ElementGeometry::Of(*was->second), outlined ? &was->second->listPoints : nullptr,
                                false);
            }
            // Each record as its element is now, so that the store and the
            // drawing shown agree; an element deleted since leaves the row
            // and the store, and the row's quantity follows.
            for (const auto& colour : record.rowElements)
                ctx.StoreElementRecord(*colour->pElement);
            for (int number : gone) {
                ctx.Unlink(*row, number);
                ctx.DropElementRecord(number);
            }
            if (!gone.empty() || valuesBack)
                ctx.RecomputeAndStore(*row);
            ctx.NoteFormula();
            ctx.NoteRepaint();
            ctx.NoteTable();
        },
        wxString::FromUTF8("未能结束数据行的修改。"));
    if (!done)
        return false;
    m_pProject->iChanged = 1;
    return true;
}

CeliangColor ColourBeforeChange(const CVeltranoView& view, const RowData& row, const CCeliangLine& e)
{
    if (const CHEXIAO_XIUGAI_SHUJUHANG* takenOut = modify_replay::TakeOutRecordOf(view, row))
        for (const auto& was : takenOut->rowElements)
            if (was->pElement == &e)
                return modify_replay::ColourOf(*was, true);
    return e.color;
}

void RegisterModifyReplays(ReplayTable& table)
{
    using namespace modify_replay;
    table.Add(undo_kind::kModify, modify_variant::kValues, {0, 1, 3}, Replay<Values, true>, Replay<Values, false>);
    table.Add(undo_kind::kModify, modify_variant::kGeometry, {0, 1, 3}, Replay<Geometry, true>,
              Replay<Geometry, false>);
    table.Add(undo_kind::kModify, modify_variant::kColours, {0, 1, 3}, Replay<ColoursShown, true>,
              Replay<ColoursShown, false>);
    table.Add(undo_kind::kModify, modify_variant::kRowValues, {0, 1, 3}, Replay<RowValues, true>,
              Replay<RowValues, false>);
    table.Add(undo_kind::kModify, modify_variant::kTakenOut, {0, 1, 3}, Replay<TakenOutRows, true>,
              Replay<TakenOutRows, false>);
}
