#include "drawing/RowsFromDrawing.h"

#include "calc/Formula.h"
#include "calc/RowFormula.h"
#include "calc/RuleLanguage.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogPDXSet.h"
#include "drawing/DrawingEvents.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "libraries/records/LibraryRecords.h"
#include "Ordaline/CadEntities.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/CountingTools.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Sqlite.h"
#include "platform/TrimBlanks.h"
#include "platform/WxText.h"
#include "settings/store/ProgramState.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// How a new row's formula is made once its elements are linked.
enum class RowsFromDrawingFormula {
    Given,        // as the caller set it
    Built,        // the rule over the elements, evaluated: "text=value"
    Recomputed,   // as recomputing the row gives it
};

// A new row and the elements it links (their numbers already in its list).
struct RowsFromDrawingRow {
    std::unique_ptr<RowData> row;
    std::vector<CCeliangLine*> elements;
};

struct RowsFromDrawingBatch {
    std::vector<RowsFromDrawingRow> rows;
    RowsFromDrawingFormula formula = RowsFromDrawingFormula::Given;
    bool storeElementCounter = true;
    // Rows made from the page's values (labels, distribution boxes) take
    // its ticked related items as child rows; the control's groups are
    // rows of their own and take none.
    bool relatedItems = false;
    // A tool's pending rows (316) end its measurement: what no row took
    // leaves the current measurement with what the rows took.
    bool endsMeasurement = false;
    // The rows came with their ids (the block groups' rows, registered by
    // 308 before 309): a row that has one keeps it.
    bool numbered = false;
    // The count lets go of the selection (the block groups): its step's redo
    // does, recording what it found, and its undo selects that again.
    bool letsSelectionGo = false;
    // What the message says when the writes failed: nothing of the batch
    // was stored.
    std::string failure = "数据行未能保存。";
};

// Every row of the batch gets a child row for each ticked related item of
// the data-add page (below).
void RowsFromDrawingAddRelatedItems(CVeltranoView& view, RowsFromDrawingBatch& batch);

// Numbers the batch's rows and their related rows (ids above the table's
// counter, orders from the next, the drawing, the review's added mark) and
// gives them their formulas over the elements they link. Memory outside the
// batch is not changed. Returns the last id given.
int RowsFromDrawingNumber(CVeltranoView& view, RowsFromDrawingBatch& batch)
{
    Project& project = *view.m_pProject;
    DissectCadFile* d = view.m_wndCad ? view.m_wndCad->Dissect() : nullptr;
    CChildFrame* frame = view.GetChildFrame();
    // Rows added while reviewing show as added.
    const int review = project.iShenji == 1 ? 2 : 0;
    if (batch.relatedItems)
        RowsFromDrawingAddRelatedItems(view, batch);
    // The page's picked bill items take the project's 12-digit codes of them.
    std::vector<RowData*> rows;
    for (const RowsFromDrawingRow& r : batch.rows)
        rows.push_back(r.row.get());
    GiveProjectBillCodes(rows, *project.pTable);
    int id = project.pTable->iRowCount;
    int order = frame && frame->m_wndAddPage ? frame->m_wndAddPage->NextRowOrder() : 1;
    const std::string& drawName = view.m_pDrawing->strName;
    calc::ElementMap elements;
    if (batch.formula != RowsFromDrawingFormula::Given && d) {
        elements = d->m_mapCeliang;
        for (const RowsFromDrawingRow& r : batch.rows)
            for (CCeliangLine* e : r.elements)
                elements[e->iNum] = e;
    }
    for (RowsFromDrawingRow& r : batch.rows) {
        RowData& row = *r.row;
        row.iShunxu = order++;
        if (batch.numbered && row.iCount > 0)
            id = std::max(id, row.iCount);
        else
            row.iCount = ++id;
        row.strDrawName = drawName;
        if (review)
            row.iDelFlag = review;
        for (const auto& child : row.listChild) {
            child->iCount = ++id;
            child->strDrawName = drawName;
            if (review)
                child->iDelFlag = review;
        }
        if (batch.formula == RowsFromDrawingFormula::Built) {
            std::string text, value;
            BuildRowExpression(project, elements, row, text);
            // At the row's own decimals: a fitting's count row has none.
            EvaluateExpression(&project.m_mapVariables, text, 1.0, value, calc::DecimalsForValues(row.strDian));
            row.strGong = text + "=" + value;
        } else if (batch.formula == RowsFromDrawingFormula::Recomputed) {
            // A rule without a quantity keyword keeps the formula the
            // row was given.
            const std::string given = row.strGong;
            if (UpdateRowExpression(row, project, elements) != 0)
                row.strGong = given;
            for (const auto& child : row.listChild)
                UpdateRowExpression(*child, project, elements);
        }
    }
    return id;
}

// Numbers, links and stores the batch in one commit (element counter,
// elements, rows, row counter): the elements join the drawing's element
// map and the rows the project's table (in batch order) inside it, and the
// rows' lines are appended to the data table after it. Returns the rows now
// the table's; nothing after one message when the writes failed: the rows
// are freed and the elements are as they were. The elements keep the colour
// they were made with. The caller holds the control's lock.
std::optional<std::vector<RowData*>> RowsFromDrawingStore(CVeltranoView& view, RowsFromDrawingBatch& batch)
{
    if (!view.m_pProject || !view.m_pDrawing)
        return std::nullopt;
    Project& project = *view.m_pProject;
    COrdaline* cad = view.m_wndCad;
    DissectCadFile* d = cad ? cad->Dissect() : nullptr;
    CChildFrame* frame = view.GetChildFrame();
    const int review = project.iShenji == 1 ? 2 : 0;

    const int id = RowsFromDrawingNumber(view, batch);
    std::vector<RowData*> made;
    for (const RowsFromDrawingRow& r : batch.rows)
        made.push_back(r.row.get());
    // No undo step: these rows are the drawing's own (text rows, boxes).
    // They join the table from the step the commit plays, which frees
    // them with itself when the writes fail.
    const bool stored = view.Commit(
        [&](ReplayContext& ctx) {
            if (batch.storeElementCounter && d)
                ctx.StoreElementCount();
            for (RowsFromDrawingRow& r : batch.rows) {
                for (CCeliangLine* e : r.elements) {
                    ctx.Keep(*e);
                    e->iRowNum = r.row->iCount;
                    if (review)
                        e->iDelFlag = review;
                }
                ctx.StoreElements(r.elements);
                ctx.Step().m_ownedRows.push_back(std::move(r.row));
            }
            ctx.BringRowsBackAtEnd(made, false);
            ctx.RaiseRowCount(id);
            ctx.NoteRepaint();
        },
        wxString::FromUTF8(batch.failure), frame);
    batch.rows.clear();
    if (!stored)
        return std::nullopt;
    if (!made.empty())
        project.iChanged = 1;
    return made;
}

// Makes the batch through its undo step (kind 1, variant 7: undo takes the
// rows and their elements out of the drawing, redo stores them again): the step's redo links,
// colours and stores the elements, takes what the step found in the
// current measurement out of it, brings the rows into the table in one
// transaction and rebuilds the page's formula. Returns the rows now the
// table's; nothing after one message when the step could not be made,
// nothing changed. Every element of the batch's rows takes the control's
// measurement colour. The caller holds the control's lock.
std::optional<std::vector<RowData*>> RowsFromDrawingMakeStep(CVeltranoView& view, RowsFromDrawingBatch& batch)
{
    if (!view.m_pProject || !view.m_pDrawing || !view.m_wndCad || batch.rows.empty())
        return std::nullopt;
    const CAD_COLOR colour = view.m_wndCad->CurrentColour();
    RowsFromDrawingNumber(view, batch);
    auto payload = std::make_unique<UndoAddPayload>();
    payload->iVariant = add_variant::kRowsFromDrawing;
    payload->red = colour.red;
    payload->green = colour.green;
    payload->blue = colour.blue;
    payload->letsSelectionGo = batch.letsSelectionGo;
    std::unique_ptr<CBu> step = view.NewUndoStep();
    const std::map<int, CCeliangLine*> current = view.m_wndCad->CurrentMeasurement();
    for (RowsFromDrawingRow& r : batch.rows) {
        payload->rows.push_back(r.row.get());
        payload->elements.insert(payload->elements.end(), r.elements.begin(), r.elements.end());
        if (!batch.endsMeasurement)
            for (CCeliangLine* e : r.elements)
                if (const auto at = current.find(e->iNum); at != current.end() && at->second == e)
                    payload->fromCurrent.push_back(e);
        step->m_ownedRows.push_back(std::move(r.row));
    }
    if (batch.endsMeasurement)
        for (const auto& [number, e] : current)
            payload->fromCurrent.push_back(e);
    batch.rows.clear();
    std::vector<RowData*> made = payload->rows;
    step->m_iKind = undo_kind::kAdd;
    step->m_payload = std::move(payload);
    if (!view.MakeStep(std::move(step), wxString::FromUTF8(batch.failure)))
        return std::nullopt;
    view.m_pProject->iChanged = 1;
    return made;
}

// A new main row with the count-group defaults: rule "X", no decimals, the
// number of its elements as its formula, the elements' numbers linked. Each
// mark counts one under the rule, as a mark placed by hand does, so that a
// recalculation gives the same number.
RowsFromDrawingRow RowsFromDrawingCountRow(const std::list<CCeliangLine*>& group)
{
    RowsFromDrawingRow r;
    r.row = std::make_unique<RowData>();
    r.row->strXGongshi = "X";
    r.row->strDian = "0";
    r.row->strGong = std::to_string(group.size());
    for (CCeliangLine* e : group) {
        if (e->strX.empty())
            e->strX = "1";
        r.row->listCL.push_back(e->iNum);
        r.elements.push_back(e);
    }
    return r;
}

// ---- rows from texts -----------------------------------------------------------

// The data-add page's values that every row from texts takes.
struct RowsFromDrawingPage {
    std::string feature, name, increment, deduction, unit, floor, room, system, branch, use, rule, multiple,
        decimals, normCode, billCode;
};

RowsFromDrawingPage RowsFromDrawingReadPage(CVeltranoView& view)
{
    RowsFromDrawingPage page;
    CChildFrame* frame = view.GetChildFrame();
    const CPropertiesWnd* p = frame ? frame->m_wndAddPage : nullptr;
    if (!p)
        return page;
    const auto text = [p](const wxPGProperty* property) {
        return PageQuoted(platform::TrimBlanks(p->PropertyText(property)));
    };
    page.feature = text(p->m_propFeature);
    page.name = text(p->m_propName);
    page.increment = platform::TrimBlanks(p->PropertyText(p->m_propIncrement));
    page.deduction = platform::TrimBlanks(p->PropertyText(p->m_propDeduction));
    page.unit = text(p->m_propUnit);
    page.floor = text(p->m_propFloor);
    page.room = text(p->m_propRoom);
    page.system = text(p->m_propSystem);
    page.branch = text(p->m_propBranch);
    page.use = text(p->m_propUse);
    page.rule = text(p->m_propRule);
    page.multiple = PageQuoted(calc::FoldFullWidth(p->PropertyText(p->m_propMultiple), false));
    page.decimals = p->PropertyText(p->m_propDecimals);
    page.normCode = p->m_strDingeCode;
    page.billCode = p->m_strQingdanCode;
    return page;
}

void RowsFromDrawingAddRelatedItems(CVeltranoView& view, RowsFromDrawingBatch& batch)
{
    CChildFrame* frame = view.GetChildFrame();
    CPropertiesWnd* page = frame ? frame->m_wndAddPage : nullptr;
    if (!page || batch.rows.empty())
        return;
    std::vector<RelatedItemInput> items = page->TickedRelatedItems();
    for (RelatedItemInput& item : items)
        if (item.rule.empty())
            item.rule = "(X+Y)*I";
    if (items.empty())
        return;
    const RowsFromDrawingPage values = RowsFromDrawingReadPage(view);
    for (RowsFromDrawingRow& r : batch.rows) {
        RowData& row = *r.row;
        for (const RelatedItemInput& item : items)
            row.AddChild(MakeRelatedRow(item, row, {row.strGuige, values.multiple, values.decimals, row.strBeizhu}));
    }
}

RowsFromDrawingRow RowsFromDrawingPageRow(const RowsFromDrawingPage& page, const std::string& location,
                                          const std::string& branch)
{
    RowsFromDrawingRow r;
    r.row = std::make_unique<RowData>();
    RowData& row = *r.row;
    row.strNeirong = page.feature;
    row.strMingcheng = page.name;
    row.strDinge = page.increment;
    row.strQingdan = page.deduction;
    row.strDingeCode = page.normCode;
    row.strQingdanCode = page.billCode;
    row.strDanwei = page.unit;
    row.strFenbu = page.floor;
    row.strBuwei = page.room;
    row.strXitong = page.system;
    row.strZhilu = branch;
    row.strBeizhu = page.use;
    row.strXGongshi = page.rule;
    row.strXishu = page.multiple;
    row.strDian = page.decimals;
    row.strGuige = location;
    return r;
}

// A picked single-line text with its extent.
struct RowsFromDrawingText {
    std::string text;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float CentreX() const { return (x1 + x2) / 2; }
    float CentreY() const { return (y1 + y2) / 2; }
};

std::vector<RowsFromDrawingText> RowsFromDrawingPickedTexts(COrdaline& cad)
{
    std::vector<RowsFromDrawingText> texts;
    for (const CAD_META* meta : cad.PickedEntities()) {
        if (!meta || meta->iKind != CAD_KIND_TEXT)
            continue;
        const auto* t = dynamic_cast<const CAD_TEXT*>(meta->pEntity.get());
        if (!t)
            continue;
        texts.push_back({t->strText, static_cast<float>(t->x1), static_cast<float>(t->y1),
                         static_cast<float>(t->x2), static_cast<float>(t->y2)});
    }
    return texts;
}

// Texts gathered by a shared y-extent (a line) or x-extent (a column): each
// group seeded by the leftmost text not yet taken, touching counts. Lines
// run bottom to top, each left to right; columns keep the order they
// formed in and their texts the picked order.
std::vector<std::vector<std::size_t>> RowsFromDrawingGroups(const std::vector<RowsFromDrawingText>& texts,
                                                            bool lines)
{
    std::vector<bool> done(texts.size(), false);
    std::vector<std::vector<std::size_t>> groups;
    for (;;) {
        std::size_t seed = texts.size();
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!done[i] && (seed == texts.size() || texts[i].x1 < texts[seed].x1))
                seed = i;
        if (seed == texts.size())
            break;
        const float low = lines ? texts[seed].y1 : texts[seed].x1;
        const float high = lines ? texts[seed].y2 : texts[seed].x2;
        std::vector<std::size_t> group;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const float from = lines ? texts[i].y1 : texts[i].x1;
            const float to = lines ? texts[i].y2 : texts[i].x2;
            if (!done[i] && from <= high && to >= low) {
                group.push_back(i);
                done[i] = true;
            }
        }
        groups.push_back(std::move(group));
    }
    if (lines) {
        std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
            return texts[a.front()].CentreY() < texts[b.front()].CentreY();
        });
        for (auto& group : groups)
            std::stable_sort(group.begin(), group.end(),
                             [&](std::size_t a, std::size_t b) { return texts[a].CentreX() < texts[b].CentreX(); });
    }
    return groups;
}

// A new element of the text operations: red, one line, at (x, y), linked
// later; null without a drawing.
CCeliangLine* RowsFromDrawingMark(COrdaline& cad, int kind, const char* description, const char* multiple, double x,
                                  double y)
{
    CCeliangLine* e = cad.NewElement(kind);
    if (!e)
        return nullptr;
    e->iLineCount = 1;
    e->strBeizhu = description;
    e->strX = multiple;
    e->color = {255, 0, 0};
    e->dbPosX = e->dbBx = e->dbEx = static_cast<float>(x);
    e->dbPosY = e->dbBy = e->dbEy = static_cast<float>(y);
    return e;
}

void RowsFromDrawingAttach(RowsFromDrawingRow& r, CCeliangLine* e)
{
    r.row->listCL.push_back(e->iNum);
    r.elements.push_back(e);
}

}  // namespace

void CommitPendingGroups(CVeltranoView& view)
{
    COrdaline* cad = view.m_wndCad;
    if (!cad)
        return;
    const auto lock = cad->LockData();
    RowsFromDrawingBatch batch;
    for (const auto& [key, group] : cad->CountGroups()) {
        RowsFromDrawingRow r = RowsFromDrawingCountRow(group.listElements);
        RowData& row = *r.row;
        row.strMingcheng = group.strItemName;
        row.strGuige = group.strLocation;
        row.strFenbu = group.strFloor;
        row.strBuwei = group.strRoom;
        row.strXitong = group.strSystem;
        row.strZhilu = group.strBranch;
        row.strBeizhu = group.strUse;
        row.strDanwei = group.strUnit;
        row.strXishu = group.strMultiple;
        batch.rows.push_back(std::move(r));
    }
    RowsFromDrawingMakeStep(view, batch);
}

void CommitNamedGroups(CVeltranoView& view)
{
    COrdaline* cad = view.m_wndCad;
    if (!cad)
        return;
    const auto lock = cad->LockData();
    RowsFromDrawingBatch batch;
    for (const auto& [key, group] : cad->NamedGroups()) {
        RowsFromDrawingRow r = RowsFromDrawingCountRow(group.listElements);
        r.row->strMingcheng = group.strItemName;
        r.row->strGuige = group.strLocation;
        r.row->strDanwei = group.strUnit;
        r.row->strXishu = "1";
        batch.rows.push_back(std::move(r));
    }
    RowsFromDrawingMakeStep(view, batch);
}

void CommitBlockGroups(CVeltranoView& view, std::map<std::string, BlockGroup>& groups)
{
    COrdaline* cad = view.m_wndCad;
    if (!cad || !view.m_pProject || !view.m_pDrawing)
        return;
    const auto lock = cad->LockData();
    RowsFromDrawingBatch batch;
    batch.numbered = true;
    batch.letsSelectionGo = true;
    std::vector<std::string> blocks;
    for (auto& [name, group] : groups) {
        if (!group.pRow)
            continue;
        RowsFromDrawingRow r;
        r.row.reset(group.pRow);   // ours from here on, stored or not
        group.pRow = nullptr;
        for (const auto& [number, e] : group.mapElements)
            RowsFromDrawingAttach(r, e);
        blocks.push_back(group.strBlockName);
        batch.rows.push_back(std::move(r));
    }
    if (batch.rows.empty())
        return;
    // The item name each block goes by from now on: kept when the count is
    // taken back, as a name the user gave it.
    const bool named = view.Commit(
        [&](ReplayContext& ctx) {
            for (std::size_t i = 0; i < blocks.size(); ++i)
                ctx.StoreBlockName(blocks[i], batch.rows[i].row->strMingcheng);
        },
        wxString::FromUTF8(batch.failure), view.GetChildFrame());
    if (named)
        RowsFromDrawingMakeStep(view, batch);
}

namespace {

// The newest step when it is the one that brought the tool's elements into
// the current measurement (variant 1, in effect): every element it brought
// is measured still, and the current measurement is the tool's alone while
// the tool hands its rows over (COrdaline::SendPendingRows).
const CBu* RowsFromDrawingToolElementsStep(CVeltranoView& view, COrdaline& cad)
{
    if (!view.m_pChexiao)
        return nullptr;
    const StepList& steps = view.m_pChexiao->UndoList(view.m_pChexiao->m_iMode);
    if (steps.empty())
        return nullptr;
    const CBu& step = *steps.front();
    const UndoAddPayload* p = step.Payload<UndoAddPayload>();
    if (step.m_iKind != undo_kind::kAdd || step.m_iUndone != 0 || !p || p->iVariant != add_variant::kToolElements ||
        p->elements.empty())
        return nullptr;
    const std::map<int, CCeliangLine*> current = cad.CurrentMeasurement();
    for (const CCeliangLine* e : p->elements)
        if (const auto at = current.find(e->iNum); at == current.end() || at->second != e)
            return nullptr;
    return &step;
}

// The ready-made rows of 316 from the list they came in.
void RowsFromDrawingCommitPending(CVeltranoView& view, std::list<RowData*>& pending)
{
    // The rows are ours from here on, stored or not.
    RowsFromDrawingBatch batch;
    for (RowData* row : pending)
        batch.rows.push_back({std::unique_ptr<RowData>(row), {}});
    pending.clear();
    COrdaline* cad = view.m_wndCad;
    if (!cad)
        return;
    const auto lock = cad->LockData();
    batch.formula = RowsFromDrawingFormula::Built;
    // The tool's measurement is over: what no row took is dropped with it.
    batch.endsMeasurement = true;
    for (RowsFromDrawingRow& r : batch.rows) {
        r.row->pParent = nullptr;
        for (int number : r.row->listCL) {
            CCeliangLine* at = cad->CurrentElement(number);
            if (!at)
                continue;   // the row keeps the number; nothing of it is stored
            r.elements.push_back(at);
        }
    }
    // The tool handed its new elements over (33) just before its rows of
    // them: both are one action of the user's, and the rows' step, whose
    // undo takes the elements out of the drawing and leaves them measured
    // no more, takes the place of the elements' step. Kept apart, an undo
    // of both and a redo of the first would put the tool's marks back into
    // the current measurement, where the next 添加 would sweep them into a
    // row of the user's.
    const CBu* elementsStep = RowsFromDrawingToolElementsStep(view, *cad);
    if (RowsFromDrawingMakeStep(view, batch) && elementsStep && view.m_pChexiao)
        view.m_pChexiao->DropUnderNewest(view.m_pChexiao->m_iMode, *elementsStep);
}

}  // namespace

void CommitPendingRows(CVeltranoView& view)
{
    if (view.m_wndCad)
        {
        std::list<RowData*> pending = view.m_wndCad->TakePendingRows();
        RowsFromDrawingCommitPending(view, pending);
    }
}

void CommitLineGroups(CVeltranoView& view, LineGroups& circuits)
{
    COrdaline* cad = view.m_wndCad;
    if (!cad || circuits.groups.empty())
        return;
    const auto lock = cad->LockData();
    RowsFromDrawingBatch batch;
    // A circuit's row is its wire: every run's and riser's length times the
    // wires it carries, computed as any row's is in the one transaction
    // that stores all the circuits.
    batch.formula = RowsFromDrawingFormula::Recomputed;
    batch.failure = "布线的回路未能保存，这次布线的" + std::to_string(circuits.groups.size()) + "个回路都没有保存。";
    std::vector<RowData*> slots;
    for (const LineGroup& group : circuits.groups) {
        RowsFromDrawingRow r;
        r.row = std::make_unique<RowData>();
        RowData& row = *r.row;
        row.strBuwei = group.strRoom;
        row.strMingcheng = group.strItemName;
        row.strGuige = group.strLocation;
        row.strDanwei = "m";
        row.strXishu = "1";
        const int wires = group.mapLines.empty() ? 1 : std::max(group.mapLines.rbegin()->first, 1);
        row.strXGongshi = wires > 1 ? "长度*" + std::to_string(wires) : std::string("长度");
        row.strDian = "2";
        // The circuit's own elements that are still measured, by the line
        // numbers the group names (key 0: its risers).
        for (CCeliangLine* e : group.listElements) {
            if (cad->CurrentElement(e->iNum) != e)
                continue;
            const bool takes = std::any_of(group.mapLines.begin(), group.mapLines.end(), [e](const auto& key) {
                return key.first == 0 ? e->iFlag == element_kind::kRiser : e->iLineCount == key.first;
            });
            if (takes && std::find(r.elements.begin(), r.elements.end(), e) == r.elements.end())
                RowsFromDrawingAttach(r, e);
        }
        slots.push_back(r.row.get());
        batch.rows.push_back(std::move(r));
    }
    if (!RowsFromDrawingMakeStep(view, batch))
        return;
    for (std::size_t i = 0; i < circuits.groups.size(); ++i)
        circuits.groups[i].pRow = slots[i];
}

void GenerateRowsFromTexts(CVeltranoView& view, std::intptr_t lParam)
{
    COrdaline* cad = view.m_wndCad;
    if (!cad)
        return;
    const auto lock = cad->LockData();
    const RowsFromDrawingPage page = RowsFromDrawingReadPage(view);
    RowsFromDrawingBatch batch;
    batch.relatedItems = true;
    int number = 1;
    if (lParam != 0) {
        batch.storeElementCounter = false;
        for (const std::string& text : cad->FoundTexts())
            batch.rows.push_back(RowsFromDrawingPageRow(page, text, page.branch + std::to_string(number++)));
    } else {
        // Locator risers need a drawing to stand on.
        if (!cad->Dissect())
            return;
        const std::vector<RowsFromDrawingText> texts = RowsFromDrawingPickedTexts(*cad);
        auto labels = RowsFromDrawingGroups(texts, true);
        if (auto columns = RowsFromDrawingGroups(texts, false); columns.size() > labels.size())
            labels = std::move(columns);
        for (const auto& label : labels) {
            std::string text;
            double x = 0, y = 0;
            for (std::size_t i : label) {
                text += texts[i].text;
                x += texts[i].CentreX();
                y += texts[i].CentreY();
            }
            RowsFromDrawingRow r = RowsFromDrawingPageRow(page, text, page.branch + std::to_string(number++));
            const double n = static_cast<double>(label.size());
            CCeliangLine* e = RowsFromDrawingMark(*cad, 2, "定位用", "0", x / n, y / n);
            if (!e)
                return;
            RowsFromDrawingAttach(r, e);
            batch.rows.push_back(std::move(r));
        }
    }
    if (RowsFromDrawingStore(view, batch))
        cad->QuXiaoXuanZe();
}

void GenerateDistributionBoxRows(CVeltranoView& view)
{
    COrdaline* cad = view.m_wndCad;
    if (!cad || !cad->Dissect())
        return;
    CDialogPDXSet dialog(view.GetChildFrame());
    if (dialog.ShowModal() != wxID_OK || dialog.m_iMode < 1 || dialog.m_iMode > 3)
        return;
    const auto lock = cad->LockData();
    const RowsFromDrawingPage page = RowsFromDrawingReadPage(view);
    const std::vector<RowsFromDrawingText> texts = RowsFromDrawingPickedTexts(*cad);
    // Ways 1 and 2: one entry per distinct text, in the order first picked.
    std::vector<std::vector<std::size_t>> entries;
    if (dialog.m_iMode == 3) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            entries.push_back({i});
    } else {
        std::map<std::string, std::size_t> entryOf;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto [at, fresh] = entryOf.try_emplace(texts[i].text, entries.size());
            if (fresh)
                entries.emplace_back();
            entries[at->second].push_back(i);
        }
    }
    // A box row counts its marks: a rule that reads another quantity of
    // them (an area or a length, the page's default 面积 among them) would
    // give it nothing, so such a row counts them instead.
    std::string rule = page.rule;
    if (const std::string keyword = FormulaKeyword(calc::FoldFullWidth(rule)); rule.empty() || (!keyword.empty() && keyword != "个数"))
        rule = "个数";
    RowsFromDrawingBatch batch;
    batch.formula = RowsFromDrawingFormula::Recomputed;
    batch.relatedItems = true;
    for (const auto& entry : entries) {
        RowsFromDrawingRow r = RowsFromDrawingPageRow(page, texts[entry.front()].text, page.branch);
        r.row->strXGongshi = rule;
        if (dialog.m_iMode == 2) {
            r.row->strXGongshi = "1";
            r.row->strGong = "1";
        } else {
            r.row->strGong = std::to_string(entry.size());
        }
        for (std::size_t i : entry) {
            CCeliangLine* e = RowsFromDrawingMark(*cad, 3, "配电箱", "1", texts[i].CentreX(), texts[i].CentreY());
            if (!e)
                return;
            // A box's mark carries the measuring defaults (L, W, R, C, S), as
            // the positioning riser of a label does; a count mark of the
            // counting tools carries none.
            const auto& defaults = cad->ElementDefaults();
            e->strL = defaults[0], e->strW = defaults[1], e->strR = defaults[2];
            e->strC = defaults[3], e->strS = defaults[4];
            RowsFromDrawingAttach(r, e);
        }
        batch.rows.push_back(std::move(r));
    }
    if (RowsFromDrawingStore(view, batch))
        cad->QuXiaoXuanZe();
}

void RegisterRowsFromDrawingEvents(DrawingEventTable& table)
{
    table.Add(507, [](CVeltranoView& view, std::intptr_t) { CommitPendingGroups(view); });
    table.Add(508, [](CVeltranoView& view, std::intptr_t) { CommitNamedGroups(view); });
    table.Add(316, [](CVeltranoView& view, std::intptr_t lParam) {
        if (auto* pending = reinterpret_cast<std::list<RowData*>*>(lParam))
            RowsFromDrawingCommitPending(view, *pending);
        else
            CommitPendingRows(view);
    });
    table.Add(311, [](CVeltranoView& view, std::intptr_t lParam) {
        if (auto* circuits = reinterpret_cast<LineGroups*>(lParam))
            CommitLineGroups(view, *circuits);
    });
    table.Add(650, GenerateRowsFromTexts);
    // The batch count asks before it counts which item a count of one block
    // takes: the page's, whose rows it must not count again.
    table.Add(324, [](CVeltranoView& view, std::intptr_t lParam) {
        if (auto* query = reinterpret_cast<CountItemQuery*>(lParam))
            query->name = RowsFromDrawingReadPage(view).name;
    });
}
