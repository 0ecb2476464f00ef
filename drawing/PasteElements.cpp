// Copy and paste of measurement elements with their rows (301, 302, 320).
//
// A paste builds its elements and rows apart from the drawing into its undo
// step, and the step's redo makes it (MakeStep): stored in one transaction,
// they join the drawing's maps, the project's table and the control's
// selection as one, and the grid and the undo history after the commit; a
// failed write leaves everything as it was.
#include "drawing/PasteElements.h"

#include "settings/store/ProgramState.h"
#include "calc/RowFormula.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogZhantieSet.h"
#include "drawing/DrawingEvents.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/CadEntities.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/CadRenderer.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Clipboard.h"
#include "platform/Message.h"
#include "platform/SideBySide.h"
#include "platform/WxText.h"


#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kPasteFailed = "图元未能粘贴，图纸和数据没有改变。";

// ---- the copy buffer --------------------------------------------------------------

// The buffered copy of a row: what a pasted row takes over. The id, order
// and drawing say where it came from; formula, review state and change
// marks are the new row's own.
std::unique_ptr<RowData> BufferRow(const RowData& s, int order)
{
    auto r = std::make_unique<RowData>();
    CopyRowFields(*r, s, row_fields::kTexts | row_fields::kCount | row_fields::kShijian);
    r->iShunxu = order;
    return r;
}

// A pasted element: the copy at its new place, with a new number, linked to
// `rowId`, picked and highlighted.
std::unique_ptr<CCeliangLine> PlacedCopy(const CCeliangLine& copy, double dx, double dy, int number,
                                         int rowId, const std::string& drawName, int delFlag)
{
    auto e = std::make_unique<CCeliangLine>(copy);
    e->iID = 0;
    e->iNum = number;
    e->iRowNum = rowId;
    e->strDrawName = drawName;
    e->iDelFlag = delFlag;
    e->strXiugaiFlag = CCeliangLine().strXiugaiFlag;
    e->dbBx -= dx, e->dbBy -= dy;
    e->dbEx -= dx, e->dbEy -= dy;
    e->dbBBx -= dx, e->dbBBy -= dy;
    e->dbBEx -= dx, e->dbBEy -= dy;
    e->dbPosX -= dx, e->dbPosY -= dy;
    for (CeliangPoint& p : e->listPoints) {
        p.x -= dx;
        p.y -= dy;
    }
    e->m_bSelected = 1;
    e->m_bHighlight = 1;
    e->m_bDrawSelected = 0;
    e->m_bShown = 1;
    return e;
}

// The lower left corner of the buffered elements: risers, counts and
// descriptions by their position, areas by their outline, the others by
// their ends.
void LowerLeftCorner(const std::map<int, std::unique_ptr<CCeliangLine>>& copies, double& x, double& y)
{
    x = y = std::numeric_limits<double>::max();
    const auto take = [&x, &y](double px, double py) {
        x = std::min(x, px);
        y = std::min(y, py);
    };
    for (const auto& [number, e] : copies) {
        if (e->iFlag == element_kind::kRiser || e->iFlag == element_kind::kCount ||
            e->iFlag == element_kind::kDescription) {
            take(e->dbPosX, e->dbPosY);
        } else if (e->iFlag == element_kind::kArea) {
            for (const CeliangPoint& p : e->listPoints)
                take(p.x, p.y);
        } else {
            take(e->dbBx, e->dbBy);
            take(e->dbEx, e->dbEy);
        }
    }
    if (x == std::numeric_limits<double>::max())
        x = y = 0;
}

bool AnyLinked(const std::map<int, std::unique_ptr<CCeliangLine>>& copies)
{
    return std::any_of(copies.begin(), copies.end(), [](const auto& entry) { return entry.second->iRowNum != -1; });
}

// The selected texts of the table copy, with their boxes as drawn.
std::vector<PasteTextCell> PickedTextCells(COrdaline& cad)
{
    std::vector<PasteTextCell> texts;
    for (CAD_META* meta : cad.PickedEntities()) {
        if (!meta || meta->iKind != CAD_KIND_TEXT || !meta->pEntity)
            continue;
        auto& text = static_cast<CAD_TEXT&>(*meta->pEntity);
        CadPoint corners[4];
        ordaline::MeasureText(text, corners);
        PasteTextCell cell{corners[0].x, corners[0].y, corners[0].x, corners[0].y, text.strText};
        for (const CadPoint& c : corners) {
            cell.minX = std::min(cell.minX, c.x);
            cell.minY = std::min(cell.minY, c.y);
            cell.maxX = std::max(cell.maxX, c.x);
            cell.maxY = std::max(cell.maxY, c.y);
        }
        texts.push_back(std::move(cell));
    }
    return texts;
}

void CopyTexts(COrdaline& cad)
{
    std::vector<PasteTextCell> texts;
    {
        const auto lock = cad.LockData();
        texts = PickedTextCells(cad);
    }
    const std::string table = PasteTextTable(texts);
    if (table.empty())
        return;
    platform::WriteClipboardText(table);
}

// Groups the texts by overlapping extents: each group starts at the leftmost
// text not yet placed and takes, in list order, every text not yet placed
// whose extent [low, high] touches the seed's.
template <class Low, class High>
std::vector<std::vector<std::size_t>> OverlapGroups(const std::vector<PasteTextCell>& texts, Low low, High high)
{
    std::vector<std::vector<std::size_t>> groups;
    std::vector<bool> placed(texts.size(), false);
    for (std::size_t left = texts.size(); left > 0;) {
        std::size_t seed = texts.size();
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!placed[i] && (seed == texts.size() || texts[i].minX < texts[seed].minX))
                seed = i;
        std::vector<std::size_t> group;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!placed[i] && low(texts[i]) <= high(texts[seed]) && high(texts[i]) >= low(texts[seed])) {
                placed[i] = true;
                group.push_back(i);
                --left;
            }
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace

// ---- the text table --------------------------------------------------------------------

std::string PasteTextTable(const std::vector<PasteTextCell>& texts)
{
    if (texts.empty())
        return {};
    auto rows = OverlapGroups(
        texts, [](const PasteTextCell& t) { return t.minY; }, [](const PasteTextCell& t) { return t.maxY; });
    const auto columns = OverlapGroups(
        texts, [](const PasteTextCell& t) { return t.minX; }, [](const PasteTextCell& t) { return t.maxX; });
    std::vector<std::size_t> columnOf(texts.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t i : columns[c])
            columnOf[i] = c;
    const auto middleY = [&texts](const std::vector<std::size_t>& row) {
        return (texts[row.front()].minY + texts[row.front()].maxY) / 2;
    };
    // The drawing's y grows upwards: the top row is read first.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return middleY(a) > middleY(b); });
    const std::size_t last = columns.size() - 1;
    std::string out;
    const auto cell = [&out, last](std::size_t column, const std::string& text) {
        out += text;
        out += column == last ? "\r\n" : "\t";
    };
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [&texts](std::size_t a, std::size_t b) {
            return texts[a].minX + texts[a].maxX < texts[b].minX + texts[b].maxX;
        });
        std::size_t next = 0;
        for (std::size_t i : row) {
            // A second text in a column already written finds no column
            // ahead: the rest of the row stays empty.
            const std::size_t target = columnOf[i] >= next ? columnOf[i] : columns.size();
            for (; next < columns.size() && next < target; ++next)
                cell(next, {});
            if (next < columns.size()) {
                cell(next, texts[i].text);
                ++next;
            }
        }
        for (; next < columns.size(); ++next)
            cell(next, {});
    }
    return out;
}

// ---- the re-set table ----------------------------------------------------------------

std::string PasteResetMultiple(const std::string& old, const std::string& value, bool add, bool multiply)
{
    // A multiple left empty multiplies by 1.
    return ResetRowMultiple(old, value, add ? 1 : multiply ? 2 : 0, "1");
}

void PasteResetRow(const CDialogZhantieSet& d, RowData& row)
{
    struct Field {
        int use;
        std::string* field;
        const wxString* value;
        int before, after;
    };
    const Field fields[] = {
        {d.m_iUseName, &row.strMingcheng, &d.m_strName, d.m_iBeforeName, d.m_iAfterName},
        {d.m_iUseLocation, &row.strGuige, &d.m_strLocation, d.m_iBeforeLocation, d.m_iAfterLocation},
        {d.m_iUseFloor, &row.strFenbu, &d.m_strFloor, d.m_iBeforeFloor, d.m_iAfterFloor},
        {d.m_iUseRoom, &row.strBuwei, &d.m_strRoom, d.m_iBeforeRoom, d.m_iAfterRoom},
        {d.m_iUseSystem, &row.strXitong, &d.m_strSystem, d.m_iBeforeSystem, d.m_iAfterSystem},
        {d.m_iUseBranch, &row.strZhilu, &d.m_strBranch, d.m_iBeforeBranch, d.m_iAfterBranch},
        {d.m_iUseDescription, &row.strBeizhu, &d.m_strDescription, d.m_iBeforeDescription, d.m_iAfterDescription},
    };
    for (const Field& f : fields)
        if (f.use)
            *f.field = ResetRowText(*f.field, platform::ToUtf8(*f.value), f.before ? 1 : f.after ? 2 : 0);
    if (d.m_iUseMultiple)
        row.strXishu = PasteResetMultiple(row.strXishu, platform::ToUtf8(d.m_strMultiple), d.m_iAddMultiple != 0,
                                          d.m_iMultiplyMultiple != 0);
    if (d.m_iUseDate)
        row.strShijian = platform::ToUtf8(d.m_strDate);
}

// ---- copy --------------------------------------------------------------------------------

void CopyElementsWithRows(CVeltranoView& view)
{
    COrdaline* cad = view.m_wndCad;
    if (!cad)
        return;
    if (!cad->HasSelection()) {
        CopyTexts(*cad);
        return;
    }
    ProgramState& app = Program();
    ProgramState::m_iElementsCopied = 1;
    app.m_mapCopyRows.clear();
    app.m_mapCopyElements.clear();
    const auto lock = cad->LockData();
    for (CCeliangLine* e : cad->SelectedElements()) {
        if (!e)
            continue;
        auto copy = std::make_unique<CCeliangLine>(*e);
        copy->iID = 0;
        copy->strXiugaiFlag = CCeliangLine().strXiugaiFlag;
        app.m_mapCopyElements[e->iNum] = std::move(copy);
        RowData* row = view.FindRowOfElement(*e);
        if (!row)
            continue;
        if (const auto buffered = app.m_mapCopyRows.find(row->iCount); buffered != app.m_mapCopyRows.end()) {
            buffered->second->listCL.push_back(e->iNum);
            continue;
        }
        auto copyRow = BufferRow(*row, row->iShunxu);
        copyRow->listCL.push_back(e->iNum);
        for (const auto& child : row->listChild)
            copyRow->AddChild(BufferRow(*child, 0));
        app.m_mapCopyRows[row->iCount] = std::move(copyRow);
    }
}

// ---- paste ---------------------------------------------------------------------------------

namespace {

// The grid draws nothing while a paste fills it, and lays its lines out
// once at the end.
class GridFillPause {
public:
    explicit GridFillPause(COutputWnd* table) : m_table(table)
    {
        if (m_table)
            m_table->Grid().GridSetAllowDraw(0);
    }
    ~GridFillPause()
    {
        if (!m_table)
            return;
        CVuRaVO& grid = m_table->Grid();
        grid.GridSetAllowDraw(1);
        grid.RowSetHeight(1, grid.RowGetHeight(1));
    }
    GridFillPause(const GridFillPause&) = delete;
    GridFillPause& operator=(const GridFillPause&) = delete;

private:
    COutputWnd* m_table;
};

// A pasted row filled from its buffered copy; the re-set answers come after.
std::unique_ptr<RowData> NewRow(const RowData& b, const std::string& drawName, int id, int delFlag)
{
    auto r = BufferRow(b, 0);
    r->listCL.clear();
    r->strDrawName = drawName;
    r->iCount = id;
    r->iDelFlag = delFlag;
    return r;
}

// A pasted row with the elements that come with it, the drawing's once stored.
struct PastedRow {
    std::unique_ptr<RowData> row;
    std::vector<std::unique_ptr<CCeliangLine>> elements;
};

// What the made rows and elements depend on besides the copies: where the
// user pasted, the review state and the counters new ids follow.
struct PasteStart {
    double pickX = 0;
    double pickY = 0;
    int delFlag = 0;
    int rowCounter = 0;
    int elementCounter = 0;

    bool operator==(const PasteStart&) const = default;
};

// What the steps of one paste share: where the copies go, the counters new
// ids come from and the rows and elements made of the copies.
struct PasteRun {
    PasteRun(Project& p, const std::string& name) : project(p), drawName(name) {}

    Project& project;
    const std::string& drawName;
    PasteStart start;
    // The counters after the paste.
    int rowCounter = 0;
    int elementCounter = 0;
    std::vector<PastedRow> rows;
    std::vector<std::unique_ptr<CCeliangLine>> unlinked;
};

// One element to make: the copy, its new number and the row it links to.
struct ElementJob {
    const CCeliangLine* copy;
    int number;
    int rowId;
};

// One row to make: its buffered copy, its id (its related rows take the
// ids after it) and its elements' jobs [firstJob, endJob).
struct RowJob {
    const RowData* copy;
    int id;
    std::size_t firstJob;
    std::size_t endJob;
};

// The parts a paste makes its rows in, beside 数据设置 or after it: the
// dialog is made ahead, so nothing of the paste's own competes with them.
constexpr std::size_t kPasteParts = 8;

// The rows in ascending order of their copies, each with its elements,
// then the copies of no row, as `run.start` places and numbers them, in up
// to `mostParts` parts. Reads nothing but the copies and `run`, so it may
// run beside the window's thread.
void MakePastedRows(PasteRun& run, const std::map<int, std::unique_ptr<RowData>>& copyRows,
                    const std::map<int, std::unique_ptr<CCeliangLine>>& copies, std::size_t mostParts)
{
    run.rows.clear();
    run.unlinked.clear();
    run.rowCounter = run.start.rowCounter;
    run.elementCounter = run.start.elementCounter;
    double cornerX = 0, cornerY = 0;
    LowerLeftCorner(copies, cornerX, cornerY);
    const double dx = cornerX - run.start.pickX;
    const double dy = cornerY - run.start.pickY;
    const int delFlag = run.start.delFlag;

    std::vector<const RowData*> buffered;
    buffered.reserve(copyRows.size());
    for (const auto& [id, row] : copyRows)
        buffered.push_back(row.get());
    std::stable_sort(buffered.begin(), buffered.end(),
                     [](const RowData* a, const RowData* b) { return a->iShunxu < b->iShunxu; });
    // The copies by number in one list: the look-ups of thousands of
    // elements stay in the cache, where the buffer's tree is spread over
    // the memory of its elements.
    std::vector<std::pair<int, const CCeliangLine*>> byNumber;
    byNumber.reserve(copies.size());
    for (const auto& [number, copy] : copies)
        byNumber.emplace_back(number, copy.get());
    // Ids and element numbers first, in paste order; the rows and elements
    // are made after, all at once.
    std::vector<ElementJob> jobs;
    jobs.reserve(copies.size());
    std::vector<RowJob> rowJobs;
    rowJobs.reserve(buffered.size());
    for (const RowData* b : buffered) {
        RowJob& rowJob = rowJobs.emplace_back();
        rowJob.copy = b;
        rowJob.id = ++run.rowCounter;
        run.rowCounter += static_cast<int>(b->listChild.size());
        rowJob.firstJob = jobs.size();
        for (int number : b->listCL) {
            const auto copy = std::lower_bound(byNumber.begin(), byNumber.end(), number,
                                               [](const auto& entry, int n) { return entry.first < n; });
            if (copy != byNumber.end() && copy->first == number)
                jobs.push_back({copy->second, run.elementCounter++, rowJob.id});
        }
        rowJob.endJob = jobs.size();
    }
    // Unlinked copies: descriptions are stored at once, the measured ones
    // wait in the current measurement for the next data addition.
    const std::size_t linked = jobs.size();
    for (const auto& [number, copy] : byNumber)
        if (copy->iRowNum == -1)
            jobs.push_back({copy, run.elementCounter++, -1});

    std::vector<PastedRow>& rows = run.rows;
    rows.resize(rowJobs.size());
    run.unlinked.resize(jobs.size() - linked);
    const std::string& drawName = run.drawName;
    const auto place = [&](const ElementJob& job) {
        return PlacedCopy(*job.copy, dx, dy, job.number, job.rowId, drawName, delFlag);
    };
    // Each is a copy of large records into new memory, which is where the
    // time goes, and no copy depends on another.
    constexpr std::size_t kPerPart = 256;
    platform::ForEachSideBySide(rowJobs.size() + run.unlinked.size(), kPerPart, mostParts, [&](std::size_t i) {
        if (i >= rowJobs.size()) {
            run.unlinked[i - rowJobs.size()] = place(jobs[linked + i - rowJobs.size()]);
            return;
        }
        const RowJob& rowJob = rowJobs[i];
        PastedRow& pasted = rows[i];
        pasted.row = NewRow(*rowJob.copy, drawName, rowJob.id, delFlag);
        RowData& r = *pasted.row;
        pasted.elements.reserve(rowJob.endJob - rowJob.firstJob);
        r.listCL.reserve(rowJob.endJob - rowJob.firstJob);
        for (std::size_t k = rowJob.firstJob; k < rowJob.endJob; ++k) {
            pasted.elements.push_back(place(jobs[k]));
            r.listCL.push_back(jobs[k].number);
        }
        int childId = rowJob.id;
        for (const auto& k : rowJob.copy->listChild) {
            RowData& m = r.AddChild(NewRow(*k, drawName, ++childId, delFlag));
            m.listCL = r.listCL;
        }
    });
}

// The made rows take their order from `order` on, the re-set answers and
// their formulas' values.
void FinishRows(PasteRun& run, const CDialogZhantieSet* answers, int order)
{
    for (PastedRow& pasted : run.rows) {
        pasted.row->iShunxu = order++;
        if (answers)
            ForEachRowPart(*pasted.row, [answers](RowData& part) { PasteResetRow(*answers, part); });
        calc::ElementMap own;
        for (const auto& e : pasted.elements)
            own[e->iNum] = e.get();
        ForEachRowPart(*pasted.row, [&](RowData& part) { UpdateRowExpression(part, run.project, own); });
    }
}

// Hands a closed 数据设置 to the framework's scheduled deletions.
struct DialogDestroyer {
    void operator()(CDialogZhantieSet* dialog) const { dialog->Destroy(); }
};

// A 数据设置 made ahead for the next paste into a drawing window: hidden,
// made while the program waits after a copy or a paste, since making its
// controls is most of what the dialog costs, and a paste follows a copy.
// It is a child of the window's frame, so it goes with the window.
const wxString kPasteSpareDialogName = "PasteElementsSpareDialog";

CDialogZhantieSet* TakeSpareDialog(wxWindow& frame)
{
    for (wxWindow* child : frame.GetChildren())
        if (auto* dialog = dynamic_cast<CDialogZhantieSet*>(child);
            dialog && dialog->GetName() == kPasteSpareDialogName && !dialog->IsBeingDeleted()) {
            dialog->SetName(wxDialogNameStr);
            return dialog;
        }
    return nullptr;
}

void MakeSpareDialogLater(CChildFrame* frame)
{
    if (!frame)
        return;
    // Pending calls go with the frame when it is destroyed first.
    frame->CallAfter([frame] {
        if (frame->IsBeingDeleted() || frame->FindWindow(kPasteSpareDialogName))
            return;
        auto* spare = new CDialogZhantieSet(frame);
        spare->SetName(kPasteSpareDialogName);
    });
}

// The paste as its step: the rows held by the step, the elements taken
// into the drawing's pool (`adopted`, to be let go should the step not be
// made), neither stored nor in any map; the step's redo makes the paste.
std::unique_ptr<CBu> MakePasteStep(CVeltranoView& view, PasteRun& run, DissectCadFile& plan,
                                   std::vector<CCeliangLine*>& adopted)
{
    auto step = view.NewUndoStep();
    step->m_iKind = undo_kind::kPaste;
    auto payload = std::make_unique<UndoPastePayload>();
    payload->rows.reserve(run.rows.size());
    for (PastedRow& pasted : run.rows) {
        auto record = std::make_unique<CHEXIAO_ZHANTIE_ROW>();
        record->elements.reserve(pasted.elements.size());
        for (auto& owned : pasted.elements) {
            CCeliangLine* e = plan.AdoptCeliang(std::move(owned));
            adopted.push_back(e);
            record->elements.push_back(e);
        }
        record->pRow = pasted.row.get();
        step->m_ownedRows.push_back(std::move(pasted.row));
        payload->rows.push_back(std::move(record));
    }
    // The descriptions are stored in the drawing, the measured ones wait in
    // the current measurement.
    for (auto& owned : run.unlinked) {
        CCeliangLine* e = plan.AdoptCeliang(std::move(owned));
        adopted.push_back(e);
        (e->iFlag == element_kind::kDescription ? payload->descriptions : payload->elements).push_back(e);
    }
    run.rows.clear();
    run.unlinked.clear();
    step->m_payload = std::move(payload);
    return step;
}

}  // namespace

void PasteElementsWithRows(CVeltranoView& view)
{
    COrdaline* cad = view.m_wndCad;
    DissectCadFile* plan = cad ? cad->Dissect() : nullptr;
    if (!plan || !view.m_pProject || !view.m_pDrawing)
        return;
    ProgramState& app = Program();
    const auto& copies = app.m_mapCopyElements;
    if (copies.empty())
        return;
    Project& project = *view.m_pProject;
    const std::string& drawName = view.m_pDrawing->strName;
    CChildFrame* frame = view.GetChildFrame();
    COutputWnd* table = frame ? frame->m_wndOutput : nullptr;

    // Where the user pasted and the counters, as the rows are made now;
    // read again once 数据设置 is answered.
    const auto startNow = [&] {
        PasteStart start;
        start.pickX = cad->PickedPoint().x;
        start.pickY = cad->PickedPoint().y;
        start.delFlag = project.iShenji == 1 ? 2 : 0;
        start.rowCounter = project.pTable->iRowCount;
        start.elementCounter = plan->m_iCeliangNum;
        return start;
    };
    PasteRun run{project, drawName};
    {
        const auto lock = cad->LockData();
        run.start = startNow();
    }
    // The rows and elements are made on a thread of their own while the user
    // reads 数据设置: they are the same whatever the answer, which only
    // re-sets fields afterwards. The copies and the run stay untouched until
    // Wait.
    platform::WorkBeside making(
        [&run, &app] { MakePastedRows(run, app.m_mapCopyRows, app.m_mapCopyElements, kPasteParts); });

    // Its answers when "重新设置" was pressed; else the copied texts stay.
    // The closed dialog is deleted by idle time, as closed windows are:
    // taking its windows down need not hold up the paste.
    const CDialogZhantieSet* answers = nullptr;
    std::unique_ptr<CDialogZhantieSet, DialogDestroyer> dialog;
    if (AnyLinked(copies)) {
        CDialogZhantieSet* spare = frame ? TakeSpareDialog(*frame) : nullptr;
        dialog.reset(spare ? spare : new CDialogZhantieSet(frame));
        dialog->m_pVariables = &project.m_mapVariables;
        if (dialog->ShowModal() == wxID_OK)
            answers = dialog.get();
    }
    making.Wait();

    GridFillPause pause(table);
    auto lock = cad->LockData();
    // Anything the made rows followed that changed while the dialog was
    // open has them made again.
    if (const PasteStart now = startNow(); !(now == run.start)) {
        run.start = now;
        MakePastedRows(run, app.m_mapCopyRows, copies, kPasteParts);
    }
    FinishRows(run, answers, frame && frame->m_wndAddPage ? frame->m_wndAddPage->NextRowOrder() : 1);

    if (run.rows.empty() && run.unlinked.empty())
        return;
    std::vector<CCeliangLine*> adopted;
    std::unique_ptr<CBu> step = MakePasteStep(view, run, *plan, adopted);
    lock.unlock();

    if (!view.MakeStep(std::move(step), wxString::FromUTF8(kPasteFailed))) {
        // The made elements never joined the drawing.
        const auto relock = cad->LockData();
        for (CCeliangLine* e : adopted)
            plan->ReleaseCeliang(e);
        return;
    }
    project.iChanged = 1;
    // What was pasted stays selected, to be moved on at once: the rows'
    // elements in row order, then the unlinked by number (the redo of a
    // paste taken back selects nothing).
    {
        const auto relock = cad->LockData();
        cad->SelectElements(adopted, COrdaline::SelectHow::Add);
        cad->ElementsChanged();
    }
    cad->Refresh(true);
}

void PasteElementsIntoRows(CVeltranoView& view)
{
    COrdaline* cad = view.m_wndCad;
    DissectCadFile* plan = cad ? cad->Dissect() : nullptr;
    if (!plan || !view.m_pProject || !view.m_pDrawing)
        return;
    ProgramState& app = Program();
    const auto& copies = app.m_mapCopyElements;
    const std::string& drawName = view.m_pDrawing->strName;
    const bool sameDrawing = !app.m_mapCopyRows.empty() && app.m_mapCopyRows.begin()->second->strDrawName == drawName;
    if (sameDrawing && AnyLinked(copies)) {
        Project& project = *view.m_pProject;
        auto lock = cad->LockData();
        const int delFlag = project.iShenji == 1 ? 2 : 0;
        double cornerX = 0, cornerY = 0;
        LowerLeftCorner(copies, cornerX, cornerY);
        const double dx = cornerX - cad->PickedPoint().x;
        const double dy = cornerY - cad->PickedPoint().y;
        int elementCounter = plan->m_iCeliangNum;
        std::vector<std::pair<RowData*, std::unique_ptr<CCeliangLine>>> pasted;
        for (const auto& [number, copy] : copies)
            if (copy->iRowNum != -1)
                if (RowData* row = view.FindRowOfElement(*copy))
                    pasted.emplace_back(row, PlacedCopy(*copy, dx, dy, elementCounter++, row->iCount,
                                                        drawName, delFlag));
        if (!pasted.empty()) {
            // In the drawing's pool, to be let go should the change fail.
            std::vector<CCeliangLine*> adopted;
            std::vector<RowData*> rows;
            adopted.reserve(pasted.size());
            for (auto& [row, owned] : pasted) {
                adopted.push_back(plan->AdoptCeliang(std::move(owned)));
                if (std::find(rows.begin(), rows.end(), row) == rows.end())
                    rows.push_back(row);
            }
            lock.unlock();
            // The pasted elements' values and their rows' formulas follow
            // the drawing's scale in the same change: one action of the
            // user's, taken as one whole.
            CVeltranoView::RecalcOutcome recalculated;
            const bool done = view.Commit(
                [&](ReplayContext& ctx) {
                    ctx.StoreElements(adopted);
                    for (std::size_t k = 0; k < adopted.size(); ++k)
                        ctx.Link(*pasted[k].first, adopted[k]->iNum);
                    ctx.RaiseElementCount(elementCounter);
                    for (RowData* row : rows)
                        ctx.RecomputeAndStore(*row);
                    view.RecalculateInto(ctx, recalculated);
                    ctx.NoteTable();
                },
                wxString::FromUTF8(kPasteFailed));
            lock.lock();
            if (!done) {
                for (CCeliangLine* e : adopted)
                    plan->ReleaseCeliang(e);
                return;
            }
            project.iChanged = 1;
            cad->SelectElements(adopted, COrdaline::SelectHow::Add);
            cad->ElementsChanged();
            lock.unlock();
            view.ReportRecalculation(recalculated);
        }
    }
    cad->Refresh(true);
}

void RegisterPasteEvents(DrawingEventTable& table)
{
    table.Add(301, [](CVeltranoView& view, std::intptr_t) {
        CopyElementsWithRows(view);
        if (view.m_wndCad)
            view.m_wndCad->QuXiaoXuanZe();
        if (AnyLinked(Program().m_mapCopyElements))
            MakeSpareDialogLater(view.GetChildFrame());
    });
    table.Add(302, [](CVeltranoView& view, std::intptr_t) {
        if (view.m_wndCad)
            view.m_wndCad->QuXiaoXuanZe();
        PasteElementsWithRows(view);
        if (AnyLinked(Program().m_mapCopyElements))
            MakeSpareDialogLater(view.GetChildFrame());
    });
    table.Add(320, [](CVeltranoView& view, std::intptr_t) {
        if (view.m_wndCad)
            view.m_wndCad->QuXiaoXuanZe();
        PasteElementsIntoRows(view);
    });
}
