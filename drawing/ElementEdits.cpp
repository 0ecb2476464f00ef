// The view catching up after its elements changed: an edit made in the
// attribute box (30), the measured values of the drawing's linked lines,
// arcs and trays after its scale changed (重新计算 37300), the whole
// drawing enlarged (317, 放大底图及底图上的测量图元), and the colours the
// settings give to each I value (37463).
//
// Each operation is made as one whole by the commit object: an edit of the
// box through its undo step (CVeltranoView::MakeStep), the others, which
// keep no step, through CVeltranoView::Commit. A failed write leaves memory
// (the box's edit itself included), store and history as they were, with
// one message.
#include "drawing/DrawingEvents.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"

#include "Ordaline/BaseDrawingOps.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/ColumnSetters.h"
#include "Ordaline/ElementEdit.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "ui/AppFrame.h"
#include "calc/Formula.h"
#include "calc/Recalc.h"
#include "calc/RowFormula.h"
#include "settings/store/ProgramState.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/MeasuredValues.h"
#include "drawing/RowUpdates.h"
#include "drawing/panes/OutputWnd.h"
#include "platform/Message.h"
#include "ui/PendingMeasurement.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"
#include "ui/CommandIds.h"

#include <wx/string.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Only in this kind of project does an element's I value (the number of
// wires or pipes it stands for) decide its colour.
constexpr const char* kColourByIProject = "给排水、采暖、燃气工程";

// The colour the settings give to an I value; none outside 0 to 9.
std::optional<CeliangColor> ColourOfI(int value)
{
    if (value < 0 || value > 9)
        return std::nullopt;
    const SetColor& c = Program().AppSettings.m_setColorI[static_cast<std::size_t>(value)];
    return CeliangColor{c.iRed, c.iGreen, c.iBlue};
}

// An I value typed as exactly one digit; "12" or "3 " name no colour.
std::optional<int> SingleDigit(const std::string& text)
{
    if (text.size() != 1 || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    return text[0] - '0';
}

std::unique_ptr<CHEXIAO_XIUGAI_YANSE> ColourRecord(CCeliangLine& e, const CeliangColor& to)
{
    auto record = std::make_unique<CHEXIAO_XIUGAI_YANSE>();
    record->oldRed = e.color.red;
    record->oldGreen = e.color.green;
    record->oldBlue = e.color.blue;
    record->newRed = to.red;
    record->newGreen = to.green;
    record->newBlue = to.blue;
    record->pElement = &e;
    return record;
}

bool SameColour(const CeliangColor& a, const CeliangColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The set-scale command's event (30 without a record): the selection's
// stored elements are stored as they are and their rows recomputed, with
// no step.
void StoreSelected(CVeltranoView& view, COrdaline& control, DissectCadFile& plan)
{
    bool stored = false;
    bool current = false;
    const bool done = view.Commit(
        [&](ReplayContext& ctx) {
            std::map<int, RowData*> rows;   // by row id: each row once, in id order
            for (CCeliangLine* e : control.SelectedElements()) {
                // Stored is what the element map holds, linked or not: a
                // review purge or a break leaves stored elements without a row.
                if (plan.StoresCeliang(*e)) {
                    ctx.StoreElementRecord(*e);
                    stored = true;
                }
                if (e->iRowNum != -1 && e->iFlag != element_kind::kDescription)
                    if (RowData* row = view.FindRowOfElement(*e))
                        rows.emplace(row->iCount, row);
                current = current || (e->iRowNum == -1 && control.InCurrentMeasurement(*e));
            }
            for (const auto& [id, row] : rows)
                ctx.RecomputeAndStore(*row);
        },
        wxString::FromUTF8("测量图元的修改没有保存。"));
    if (!done)
        return;
    if (stored)
        view.m_pProject->iChanged = 1;
    if (control.AddBlocked() == 0 && current)
        view.RefreshAddPageFormula();
}

}  // namespace

void CVeltranoView::OnElementEdited(std::unique_ptr<ElementEditRecord> record)
{
    COrdaline* control = m_wndCad;
    DissectCadFile* plan = control ? control->Dissect() : nullptr;
    if (!plan || !m_pProject || !m_pDrawing)
        return;
    // Without a record (the set-scale command's event) the selection's
    // stored elements are stored as they are and their rows recomputed;
    // nothing is recorded.
    if (!record || record->entries.empty()) {
        StoreSelected(*this, *control, *plan);
        return;
    }
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kValues;
    bool stored = false;
    {
        const auto lock = control->LockData();
        std::map<int, RowData*> rows;   // by row id: each row once, in id order
        for (CCeliangLine* e : control->SelectedElements()) {
            stored = stored || plan->StoresCeliang(*e);
            if (e->iRowNum != -1 && e->iFlag != element_kind::kDescription)
                if (RowData* row = FindRowOfElement(*e))
                    rows.emplace(row->iCount, row);
        }
        for (const auto& [id, row] : rows)
            payload->rowsToRecompute.push_back(row);
        const bool byI =
            m_pProject->strProjectType == kColourByIProject && record->strAttribute == "iLineCount";
        const auto note = [&payload](CCeliangLine* e, const std::string& column, const std::string& old,
                                     const std::string& now) {
            auto change = std::make_unique<CHEXIAO_XIUGAI_TUYUAN>();
            change->strColumn = column;
            change->strOld = old;
            change->strNew = now;
            change->pElement = e;
            payload->elementRecords.push_back(std::move(change));
        };
        for (const auto& [key, entry] : record->entries) {
            CCeliangLine* e = entry->pElement;
            if (!e)
                continue;
            const std::string& column = entry->strAttribute.empty() ? record->strAttribute : entry->strAttribute;
            note(e, column, entry->strOld, entry->strNew);
            // The box changed the element before it told the view: it takes
            // its old value back, and the step's redo gives it the new one
            // in memory and store together.
            SetElementColumnValue(*e, column, entry->strOld);
            // A length measured into L under a keyword rule is not to be
            // multiplied by one X still holds: X becomes 1 in the same step.
            if (column == "strL" &&
                !FormulaKeyword(DrawingWindowRule(RuleOfElement(*this, *e))).empty() && LengthHeldInX(*e))
                note(e, "strX", e->strX, "1");
            stored = stored || plan->StoresCeliang(*e);
            const std::optional<int> digit = byI && e->iNum != -1 ? SingleDigit(entry->strNew) : std::nullopt;
            if (digit)
                payload->colourRecords.push_back(ColourRecord(*e, *ColourOfI(*digit)));
        }
    }
    std::unique_ptr<CBu> step = NewUndoStep();
    step->m_iKind = undo_kind::kModify;
    step->m_payload = std::move(payload);
    if (!MakeStep(std::move(step), wxString::FromUTF8("测量图元的修改没有保存。"))) {
        control->Refresh(false);
        return;
    }
    if (stored)
        m_pProject->iChanged = 1;
}

void CVeltranoView::RecalculationRecords(UndoModifyPayload& payload, RecalcOutcome& outcome,
                                         const std::unordered_set<const CCeliangLine*>& given)
{
    DissectCadFile& plan = *m_wndCad->Dissect();
    const Drawing& drawing = *m_pDrawing;
    const LengthMode mode = MeasureMode(true);
    const bool review = m_pProject->iShenji == 1;
    static const std::string kScaleMark = "(比例)";
    const auto lock = m_wndCad->LockData();
    RowDrafts drafts;
    std::vector<std::pair<RowData*, std::string>> formulas;   // each draft row with its formula before
    for (const auto& owned : m_pProject->pTable->listRow) {
        RowData& row = *owned;
        if (row.strDrawName != drawing.strName || row.listCL.empty())
            continue;
        RowData& draft = drafts.Of(row);
        // The row's elements as the recalculation leaves them.
        calc::ElementMap elements;
        for (int number : row.listCL) {
            const auto found = plan.m_mapCeliang.find(number);
            if (found == plan.m_mapCeliang.end())
                continue;
            CCeliangLine* e = found->second;
            elements[number] = e;
            if ((e->iFlag != element_kind::kLine && e->iFlag != element_kind::kArc && e->iFlag != element_kind::kTray) ||
                given.count(e) != 0)
                continue;
            // A scale that gives no length leaves the value as it
            // was: "inf" or "nan" would poison every formula.
            const std::optional<double> value = MeasuredLength(*e, drawing, mode);
            if (!value) {
                ++outcome.skipped;
                continue;
            }
            CCeliangLine& copy = drafts.OfElement(*e);
            elements[number] = &copy;
            std::string& measured = LengthTextUnder(copy, row.strXGongshi);
            // In review a value the new scale changed is marked for
            // the reviewer, once.
            if (review && copy.iDelFlag != 2 && copy.iRowNum != -1) {
                const double difference = std::strtod(measured.c_str(), nullptr) - *value;
                if ((difference >= 0.01 || difference <= -0.01) && copy.strBeizhu.find(kScaleMark) == std::string::npos)
                    copy.strBeizhu += kScaleMark;
            }
            measured = MeasureValueText(*value);
        }
        const RecalcContext context{*m_pProject, elements, true};
        // A formula that would have no value is kept, never emptied.
        ForEachRowPart(draft, [&](RowData& part) {
            formulas.emplace_back(&part, part.strGong);
            if (RecalcRowKeepingFormula(part, context, HandedDownThickness(part)))
                ++outcome.recomputed;
            else
                outcome.kept.push_back(&drafts.Real(part));
        });
    }
    // The elements first, so that either way the rows' formulas are set
    // beside the values they were built from.
    drafts.RecordElementChanges(payload);
    for (const auto& [draft, before] : formulas)
        if (draft->strGong != before)
            COutputWnd::RecordRowChange(payload, "strGong", before, draft->strGong, &drafts.Real(*draft));
}

void CVeltranoView::RecalculateInto(ReplayContext& ctx, RecalcOutcome& outcome,
                                    const std::unordered_set<const CCeliangLine*>& given)
{
    UndoModifyPayload payload;
    RecalculationRecords(payload, outcome, given);
    for (const auto& record : payload.elementRecords)
        ctx.SetElementColumn(record->pElement, record->strColumn, record->strNew);
    for (const auto& record : payload.rowRecords) {
        ctx.SetRowColumn(*record->pRow, record->strColumn, record->strNew);
        ctx.NoteRowLine(record->pRow);
    }
    outcome.changed = !payload.elementRecords.empty() || !payload.rowRecords.empty();
    ctx.NoteRepaint();
}

void CVeltranoView::ReportRecalculation(const RecalcOutcome& outcome)
{
    if (outcome.changed)
        m_pProject->iChanged = 1;
    CChildFrame* frame = GetChildFrame();
    // The run changes numbers the user may not be looking at: the status
    // bar says that it ran and what became of the rows.
    wxString said = outcome.recomputed == 0 && outcome.kept.empty()
                        ? wxString::FromUTF8("重新计算：本图纸没有连接测量图元的数据行")
                        : wxString::Format(wxString::FromUTF8("重新计算：已重新计算%d行"), outcome.recomputed);
    if (!outcome.kept.empty())
        said += wxString::Format(wxString::FromUTF8("，%d行算不出工程量，保留了原来的计算式"),
                                 static_cast<int>(outcome.kept.size()));
    ShowDrawingStatus(said);
    if (outcome.skipped > 0)
        platform::Inform(wxString::Format(wxString::FromUTF8("比例无效，%d个测量图元的长度没有重新计算，请先进行比例设置。"),
                                          outcome.skipped),
                         frame);
    if (!outcome.kept.empty())
        platform::Inform(wxString::FromUTF8(KeptRowsText(outcome.kept)), frame);
}

void CVeltranoView::RecalculateElements()
{
    COrdaline* control = m_wndCad;
    DissectCadFile* d = control ? control->Dissect() : nullptr;
    if (!d || !m_pProject || !m_pProject->pTable || !m_pDrawing)
        return;
    RecalcOutcome outcome;
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kRowValues;
    RecalculationRecords(*payload, outcome);
    // One step of the values it changed, so that 撤销 takes the
    // recalculation back before any step under it; a run that changed
    // nothing is no step, but says that it ran.
    outcome.changed = !payload->elementRecords.empty() || !payload->rowRecords.empty();
    if (outcome.changed) {
        std::unique_ptr<CBu> step = NewUndoStep();
        step->m_iKind = undo_kind::kModify;
        step->m_payload = std::move(payload);
        if (!MakeStep(std::move(step), wxString::FromUTF8("重新计算的结果没有保存。")))
            return;
    }
    ReportRecalculation(outcome);
}

std::vector<CCeliangLine*> CVeltranoView::DrawingAndCurrentElements()
{
    std::vector<CCeliangLine*> elements;
    DissectCadFile* d = m_wndCad ? m_wndCad->Dissect() : nullptr;
    if (!d)
        return elements;
    std::unordered_set<const CCeliangLine*> seen;
    for (const auto& [number, e] : d->m_mapCeliang)
        if (e && seen.insert(e).second)
            elements.push_back(e);
    for (CCeliangLine* e : m_wndCad->CurrentElements())
        if (e && seen.insert(e).second)
            elements.push_back(e);
    return elements;
}

void CVeltranoView::MeasureAgainInto(ReplayContext& ctx, RecalcOutcome& outcome,
                                     const std::unordered_set<const CCeliangLine*>& given)
{
    DissectCadFile& plan = *m_wndCad->Dissect();
    const Drawing& record = *m_pDrawing;
    const LengthMode mode = MeasureMode(true);
    for (CCeliangLine* e : DrawingAndCurrentElements()) {
        if (given.count(e) != 0)
            continue;
        // An area's values and the length of a line no row holds follow
        // here; a linked length is measured again with its row below. A
        // scale that gives no value leaves the value as it was.
        std::string* text = nullptr;
        std::string value, perimeter;
        if (e->iFlag == element_kind::kArea) {
            const std::optional<AreaValues> values = MeasuredArea(*e, record);
            if (!values) {
                ++outcome.skipped;
                continue;
            }
            value = MeasureValueText(values->area);
            perimeter = MeasureValueText(values->perimeter);
            if (e->strS == value && e->strL == perimeter)
                continue;
            ctx.Keep(*e);
            e->strS = value;
            e->strL = perimeter;
        } else if ((e->iFlag == element_kind::kLine || e->iFlag == element_kind::kArc ||
                    e->iFlag == element_kind::kTray) &&
                   !FindRowOfElement(*e)) {
            const std::optional<double> length = MeasuredLength(*e, record, mode);
            if (!length) {
                ++outcome.skipped;
                continue;
            }
            text = &LengthTextOf(*this, *e);
            value = MeasureValueText(*length);
            if (*text == value)
                continue;
            ctx.Keep(*e);
            *text = value;
        } else {
            continue;
        }
        outcome.changed = true;
        if (plan.StoresCeliang(*e))
            ctx.StoreElementValues(*e);
    }
    const bool measured = outcome.changed;
    RecalculateInto(ctx, outcome, given);
    outcome.changed = outcome.changed || measured;
}

void CVeltranoView::EnlargeDrawing(double factor)
{
    COrdaline* control = m_wndCad;
    DissectCadFile* d = control ? control->Dissect() : nullptr;
    if (!d || !m_pProject || !m_pProject->pTable || !m_pDrawing)
        return;
    // A row in change ends its change first, its elements back among the
    // drawing's as their records hold them: the enlargement then scales
    // and stores them with the rest. Kept in change, only the page's
    // copies would grow, and the change's end would put their records'
    // old size and values back under the enlarged plan. What the page made
    // of the row is lost then, so the user is asked first.
    if (CChildFrame* frame = GetChildFrame()) {
        const std::string row = frame->RowInChangeName();
        if (!row.empty() && !platform::AskYesNo(wxString::FromUTF8(RowInChangeQuestion(row, "放大底图")), frame))
            return;
    }
    if (!EndRowChange())
        return;
    Drawing& record = *m_pDrawing;
    RecalcOutcome outcome;
    const bool done = Commit(
        [&](ReplayContext& ctx) {
            // The stored elements and the current measurement, each kept
            // whole first, so that a failure puts back exactly what was
            // there; then measured again at their new size.
            for (CCeliangLine* e : DrawingAndCurrentElements()) {
                ctx.Keep(*e);
                ordaline::ScaleElement(*e, factor);
                if (d->StoresCeliang(*e))
                    ctx.StoreElementRecord(*e);
            }
            MeasureAgainInto(ctx, outcome);
            if (control->HoldsCurrentElements())
                ctx.NoteFormula();

            // The base drawing, its record's extents and its entity file.
            // Undone last: the entities are put back as they were kept and
            // the old state is written back over a file already replaced.
            auto keep = std::make_shared<ordaline::DrawingScaleKeep>();
            auto fileWritten = std::make_shared<bool>(false);
            const std::filesystem::path file =
                record.strFileName.empty()
                    ? std::filesystem::path()
                    : platform::PathInside(platform::Utf8Path(m_strProjectFolder), record.strFileName);
            ctx.OnRollback([control, d, keep, file, fileWritten] {
                keep->Restore(*d);
                if (*fileWritten) {
                    try {
                        ordaline::WriteDrawingFile(file, *d);
                    } catch (const std::exception&) {
                        // The message of the failure is all the user can be told.
                    }
                }
                control->BaseIndex().Build(*d);
            });
            ordaline::ScaleDrawing(*d, factor, keep.get());
            ctx.StoreDrawingExtents(true);
            if (!file.empty()) {
                ordaline::WriteDrawingFile(file, *d);
                *fileWritten = true;
            }
            control->BaseIndex().Build(*d);
        },
        wxString::FromUTF8("图纸没有放大。"));
    if (!done)
        return;
    // Every step recorded places and values at the old size: taking one
    // back would put its elements where the drawing no longer is.
    ClearUndoHistories();
    control->ElementsChanged();
    control->ReSetBitmap();
    control->FullShow();
    m_pProject->iChanged = 1;
    ReportRecalculation(outcome);
}

void CVeltranoView::RecolourElementsByIValue()
{
    COrdaline* control = m_wndCad;
    DissectCadFile* d = control ? control->Dissect() : nullptr;
    if (!d || !m_pProject || !m_pDrawing)
        return;
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kColours;
    {
        const auto lock = control->LockData();
        // Shown lines, arcs and risers; one that has its colour already is
        // neither stored nor recorded.
        for (const auto& [number, e] : d->m_mapCeliang) {
            if ((e->iFlag != element_kind::kLine && e->iFlag != element_kind::kArc &&
                 e->iFlag != element_kind::kRiser) ||
                e->m_bShown != 1)
                continue;
            const std::optional<CeliangColor> colour = ColourOfI(e->iLineCount);
            if (colour && !SameColour(e->color, *colour))
                payload->colourRecords.push_back(ColourRecord(*e, *colour));
        }
    }
    // The step's redo gives the colours and stores them.
    if (!payload->colourRecords.empty()) {
        std::unique_ptr<CBu> step = NewUndoStep();
        step->m_iKind = undo_kind::kModify;
        step->m_payload = std::move(payload);
        if (MakeStep(std::move(step), wxString::FromUTF8("测量图元的颜色没有保存。")))
            m_pProject->iChanged = 1;
    }
    control->Refresh(false);
    control->SetFocus();
}

void RegisterElementEditEvents(DrawingEventTable& table)
{
    // The attribute box hands its record over; the view frees it.
    table.Add(30, [](CVeltranoView& view, std::intptr_t lParam) {
        view.OnElementEdited(std::unique_ptr<ElementEditRecord>(reinterpret_cast<ElementEditRecord*>(lParam)));
    });
    // The control's enlargement, handed over unmade; the view frees it.
    table.Add(317, [](CVeltranoView& view, std::intptr_t lParam) {
        const std::unique_ptr<ordaline::DrawingEnlargement> enlargement(
            reinterpret_cast<ordaline::DrawingEnlargement*>(lParam));
        if (enlargement)
            view.EnlargeDrawing(enlargement->factor);
    });
}

void CChildFrame::BindElementEditCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CVeltranoView* view = DrawingView(); view && GetCadControl())
            view->RecalculateElements();
    }, cmd::ID_RECALCULATE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (RefusedInReview())
            return;
        if (CVeltranoView* view = DrawingView(); view && GetCadControl())
            view->RecolourElementsByIValue();
    }, cmd::ID_COLOUR_BY_WIRE_COUNT);
    AppFrame::MarkCommandsBuilt({cmd::ID_RECALCULATE, cmd::ID_COLOUR_BY_WIRE_COUNT});
}
