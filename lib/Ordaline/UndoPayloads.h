// What an undo step of the drawing window records: one payload per step
// kind, each with its records. The control builds some of them (moves,
// flips, replaced current elements, risers at tray risers) and hands them
// to the view, which takes them over; the view's history builds the others.
//
// A payload owns its records (unique_ptr). Elements stay in their drawing's
// pool and rows in the project's row table or with the step that took them
// out: the lists here only point at them.
#pragma once

#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using UndoElements = std::vector<CCeliangLine*>;

// Picked base entities by id. The entity array moves when it grows (a base
// paste appends to it), so a step never points into it: an id names the
// same entity for as long as the drawing is open.
using UndoEntities = std::vector<std::uint64_t>;

inline UndoEntities UndoEntitiesOf(const std::vector<CAD_META*>& picked)
{
    UndoEntities ids;
    ids.reserve(picked.size());
    for (const CAD_META* meta : picked)
        if (meta && meta->pEntity)
            ids.push_back(meta->pEntity->id);
    return ids;
}

// Elements stored and linked to an existing row.
struct CHEXIAO_ADD_LIGUAN {
    UndoElements elements;
    RowData* pRow = nullptr;
};

struct CHEXIAO_SHUNXU_ROW;

// What an added step (UndoAddPayload::iVariant) adds; each is replayed by
// its own pair of functions.
namespace add_variant {
inline constexpr int kToolElements = 1;      // a tool's new elements into the current measurement
inline constexpr int kPageRow = 2;           // the data-add page's row with the current measurement
inline constexpr int kEmptyRows = 3;         // empty rows inserted below a group
inline constexpr int kDescription = 4;       // a description placed
inline constexpr int kLinkCurrent = 5;       // the current measurement linked to a row of the table
inline constexpr int kRelatedRows = 6;       // related rows under rows of the table
inline constexpr int kRowsFromDrawing = 7;   // rows the control hands over with their elements
inline constexpr int kRisers = 8;            // risers at tray risers linked to their rows
}  // namespace add_variant

// Kind 1: elements, rows or child rows added.
struct CHEXIAO_XIUGAI_TUYUAN {
    std::string strColumn, strOld, strNew;
    CCeliangLine* pElement = nullptr;
    // For an element of the row in change, which the page holds as a copy
    // of its own: what the element's record held before the step (the value
    // the row as stored counts), kept by the step's first redo so that its
    // undo gives the record that back rather than the page's value.
    std::optional<std::string> strRecordOld;
};

struct UndoAddPayload {
    int iVariant = 0;   // an add_variant
    UndoElements elements;
    RowData* pRow = nullptr;
    std::vector<RowData*> rows;
    int red = 0, green = 0, blue = 0;
    std::vector<std::unique_ptr<CHEXIAO_ADD_LIGUAN>> riserRecords;
    // Empty rows inserted (variant 3) between others: the order numbers the
    // rows already there give up and take, so that an undo puts them back.
    std::vector<CHEXIAO_SHUNXU_ROW> orders;
    // Rows made from the drawing (variant 7): the elements the doing took
    // out of the current measurement (those its rows link and, for a tool's
    // pending rows, what no row took); its undo puts none of them back.
    UndoElements fromCurrent;
    // Rows a command made right after it dropped the current measurement
    // (读取管件, counting along added lines): one action of the user's, one
    // step. Its redo lets the selected elements go first (the picks stay,
    // as the command went on with them), keeping them in
    // `selectedBeforeDrop`, and takes the dropped measurement out; its undo
    // puts the measurement back and selects both again. The step owns the
    // dropped elements while it is in effect.
    UndoElements droppedCurrent, selectedBeforeDrop;
    // The data-add page's row (variant 2), the current measurement linked
    // to a row (5) and the block groups' rows (7 with letsSelectionGo): the
    // selection and picks its redo let go of, as that redo found them, which
    // the undo gives back.
    bool letsSelectionGo = false;
    UndoElements selectedBefore;
    UndoEntities pickedBefore;
    // The page's row (variant 2), the measurement linked to a row (5): each
    // element's colour before its redo gave it the row's, for the undo.
    std::vector<CeliangColor> coloursBefore;
    // The page's row (variant 2) saved over a row taken out for change: that
    // row, which the page holds for change again when the add is undone.
    RowData* pModifiedRow = nullptr;
    // The records that row's elements held in the store when the redo took
    // them out with it, which the undo stores again as they were.
    std::vector<std::unique_ptr<CCeliangLine>> modifiedRecords;
    // The page's row (variant 2): the lengths the page's rule moves into or
    // out of X as the row takes its elements. A rule the data table gave
    // the row in change moved them for that rule, not the page's; its redo
    // sets them before the elements are stored with the row, its undo gives
    // them back.
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_TUYUAN>> lengthMoves;

    // Elements linked to a row in the colour they take there: the data-add
    // page's new row (variant 2), the current measurement linked to a row
    // of the table (5).
    static std::unique_ptr<UndoAddPayload> Linking(int variant, RowData* row, UndoElements linked,
                                                   const CeliangColor& colour)
    {
        auto payload = std::make_unique<UndoAddPayload>();
        payload->iVariant = variant;
        payload->pRow = row;
        payload->elements = std::move(linked);
        payload->red = colour.red;
        payload->green = colour.green;
        payload->blue = colour.blue;
        return payload;
    }
};

struct CHEXIAO_DEL_TUYUAN {
    UndoElements elements;
    RowData* pRow = nullptr;
    int iType = 0;   // 1 a row's elements, 2 the current measurement, 3 unlinked stored elements
    // A row that keeps other elements: the formulas of the row and its
    // related rows before the deletion recomputed them, which the undo gives
    // back (a rule without a quantity keyword is built afresh as none).
    std::vector<std::string> formulasBefore;
};

struct CHEXIAO_DEL_ROW {
    RowData* pRow = nullptr;
    UndoElements elements;
};

// What a deleted step (UndoDeletePayload::iVariant) records.
namespace delete_variant {
inline constexpr int kElements = 1;   // element records: the Delete key, the current measurement dropped
inline constexpr int kRows = 2;       // row records: the data table's deletion
}  // namespace delete_variant

// Kind 2: elements or rows deleted, or the current measurement dropped.
struct UndoDeletePayload {
    int iVariant = 0;   // a delete_variant
    std::vector<std::unique_ptr<CHEXIAO_DEL_TUYUAN>> elementRecords;
    std::vector<std::unique_ptr<CHEXIAO_DEL_ROW>> rowRecords;
    // A deletion in review: the rows and elements it flags deleted (none
    // flagged before) and the elements the review itself had added to the
    // flagged main rows, which go for real. An undo takes the flags off and
    // brings those elements back, as it brings back the row records.
    std::vector<RowData*> flaggedRows;
    UndoElements flaggedElements, droppedElements;
    // The current measurement dropped before a command that starts over
    // (letsSelectionGo): the elements its redo let go of, as it found them,
    // which the undo selects again. The picked base entities stay, as the
    // command goes on with them.
    bool letsSelectionGo = false;
    UndoElements selectedBefore;
};

struct CHEXIAO_XIUGAI_YANSE {
    int oldRed = 0, oldGreen = 0, oldBlue = 0;
    int newRed = 0, newGreen = 0, newBlue = 0;
    CCeliangLine* pElement = nullptr;
};

// The twelve geometry values of an element, in record order, and which
// extension points it uses (a grip drag adds one, a mirror swaps them):
// without it an undo would bring the points back but not their use.
struct ElementGeometry {
    double dbBx = 0, dbBy = 0, dbEx = 0, dbEy = 0;
    double dbBBx = 0, dbBBy = 0, dbBEx = 0, dbBEy = 0;
    double dbPosX = 0, dbPosY = 0, dbAngle = 0, dbBeginAngle = 0;
    int iPointFlag = 0;

    static ElementGeometry Of(const CCeliangLine& e)
    {
        return {e.dbBx,  e.dbBy,  e.dbEx,   e.dbEy,   e.dbBBx,  e.dbBBy,       e.dbBEx,
                e.dbBEy, e.dbPosX, e.dbPosY, e.dbAngle, e.dbBeginAngle, e.iPointFlag};
    }
    void ApplyTo(CCeliangLine& e) const
    {
        e.dbBx = dbBx, e.dbBy = dbBy, e.dbEx = dbEx, e.dbEy = dbEy;
        e.dbBBx = dbBBx, e.dbBBy = dbBBy, e.dbBEx = dbBEx, e.dbBEy = dbBEy;
        e.dbPosX = dbPosX, e.dbPosY = dbPosY, e.dbAngle = dbAngle, e.dbBeginAngle = dbBeginAngle;
        e.iPointFlag = iPointFlag;
    }
};

// One element's geometry before and after a move, stretch or flip (the
// records of codes 300 and 513).
struct CHEXIAO_XIUGAI_WEIZHI {
    int iType = 1;   // 1 geometry only, 2 geometry and strX
    std::string strOldX, strNewX;
    ElementGeometry before, after;
    // Areas keep their outline in listPoints: it moves with the element.
    std::vector<CeliangPoint> outlineBefore, outlineAfter;
    // The measured length and area, which a stretch changes with the
    // geometry and the rows' quantities follow.
    std::string strOldL, strNewL, strOldS, strNewS;
    CCeliangLine* pElement = nullptr;

    // The element as it is before the change; the after side starts the same.
    void TakeBefore(const CCeliangLine& e)
    {
        strOldX = strNewX = e.strX;
        strOldL = strNewL = e.strL;
        strOldS = strNewS = e.strS;
        before = after = ElementGeometry::Of(e);
        outlineBefore = outlineAfter = e.listPoints;
    }
    // The element as the change left it, once its values were measured again.
    void TakeAfter(const CCeliangLine& e)
    {
        strNewX = e.strX;
        strNewL = e.strL;
        strNewS = e.strS;
        after = ElementGeometry::Of(e);
        outlineAfter = e.listPoints;
    }
};

struct CHEXIAO_XIUGAI_ROW {
    std::string strColumn, strOld, strNew;
    RowData* pRow = nullptr;
};

struct CHEXIAO_XIUGAI_SHUJUHANG {
    RowData* pRow = nullptr;
    UndoElements currentBefore;
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_YANSE>> rowElements;
    UndoElements selectedBefore;
    UndoEntities pickedBefore;
    RowData* pModifyRowBefore = nullptr;
};

// What a modified step (UndoModifyPayload::iVariant) changes.
namespace modify_variant {
inline constexpr int kValues = 1;      // elements' values (the attribute box)
inline constexpr int kGeometry = 2;    // elements' geometry (a drag, a flip)
inline constexpr int kColours = 3;     // elements' colours
inline constexpr int kRowValues = 4;   // rows' fields (cells, 修改勾选行, 批量修改)
inline constexpr int kTakenOut = 5;    // a row taken into the data-add page for change
}  // namespace modify_variant

// Kind 3: values, geometry or colours of elements or rows changed.
struct UndoModifyPayload {
    int iVariant = 0;   // a modify_variant
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_YANSE>> colourRecords;
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_WEIZHI>> geometryRecords;
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_TUYUAN>> elementRecords;
    std::vector<RowData*> rowsToRecompute;
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_ROW>> rowRecords;
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_SHUJUHANG>> takenOutRows;
    // The data-add page's rule before and after, for the lengths a rule
    // typed or picked there moved out of X and for a row taken into the
    // page with its rule: each side of the step shows the rule its values
    // follow.
    struct PageRule {
        std::string before, after;
    };
    std::optional<PageRule> pageRule;
};

// Kind 4: elements selected and base entities picked.
struct UndoCurrentPayload {
    int iVariant = 1;
    UndoElements selected, selectedBefore;
    UndoEntities picked, pickedBefore;
};

// Kind 9: elements of the current measurement replaced by others.
struct UndoReplacePayload {
    UndoElements before, after;
    RowData* pPipeRow = nullptr;   // the pipe row whose numbers change with them (pipe-row mode)
};

// Kind 10: stored elements broken, with their links to rows.
struct UndoBreakPayload {
    UndoElements before, after;
    std::map<int, RowData*> rows;   // row id → row
    // The cutting line drawn for the break, which leaves the current
    // measurement once it cut (none when the cutter is a stored element).
    UndoElements droppedCurrent;
};

struct CHEXIAO_BIANGENG_CL {
    UndoElements elements;   // taken out of one row
    int red = 0, green = 0, blue = 0;   // their colour in the row
    RowData* pRow = nullptr;   // null: one stored element of no row
};

// Kind 5: current elements taken out of their rows.
struct UndoChangePayload {
    UndoElements droppedCurrent;   // the current measurement the change dropped
    std::vector<std::unique_ptr<CHEXIAO_BIANGENG_CL>> records;
};

struct CHEXIAO_SHUNXU_ROW;

// A row's order number before and after a split's renumbering. The split
// numbers the rows of every drawing anew, and another drawing's window may
// delete one of them, or give it a new record (修改选中行 and 添加), and
// free the old one with its history (设置比例, the window closed): the row
// is named by its id and looked for in the table when the step replays.
struct SplitRowOrder {
    int rowId = 0;
    int iOldShunxu = 0, iNewShunxu = 0;
};

// Kind 6, one record per source row.
struct CHEXIAO_CAIFEN_CL {
    UndoElements elements;
    RowData* pSourceRow = nullptr;
    RowData* pNewRow = nullptr;
    // The locator the split made for the new row (the source row kept its
    // own): it leaves the drawing with the undo instead of joining the
    // source row as a second locator.
    UndoElements madeElements;
    // 放在原行之后: the new row follows its source (or takes its place when
    // the split empties it), and every other row of the table is numbered
    // anew; the step's first record holds that renumbering.
    bool bInPlace = false;
    std::vector<SplitRowOrder> orders;
    // The selection and picks the split's redo let go of, as it found them
    // (held by the first record), which the undo gives back.
    UndoElements selectedBefore;
    UndoEntities pickedBefore;
};

// Kind 6: quantities split off into new rows.
using UndoSplitPayload = std::vector<std::unique_ptr<CHEXIAO_CAIFEN_CL>>;

// Kind 7, one record per row moved.
struct CHEXIAO_SHUNXU_ROW {
    RowData* pRow = nullptr;
    int iOldShunxu = 0, iNewShunxu = 0;
};

// Kind 7: rows given other order numbers.
using UndoOrderPayload = std::vector<std::unique_ptr<CHEXIAO_SHUNXU_ROW>>;

struct CHEXIAO_ZHANTIE_ROW {
    UndoElements elements;
    RowData* pRow = nullptr;
};

// Kind 8: elements pasted with their rows.
struct UndoPastePayload {
    UndoElements elements;       // into the current measurement
    UndoElements descriptions;   // unlinked descriptions, stored
    std::vector<std::unique_ptr<CHEXIAO_ZHANTIE_ROW>> rows;
};

// Frees an event's payload that no handler took over (SendHandOver).
template <class Payload>
void DisposePayload(std::intptr_t payload)
{
    delete reinterpret_cast<Payload*>(payload);
}
