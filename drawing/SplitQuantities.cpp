// Splitting quantities (drawing event 600, command 37364 "拆分工程量"):
// the selected linked elements leave their rows for new rows, one per
// source row, each a copy of its source row with the values the user
// re-sets in "数据设置". A source row that keeps elements and has a locator
// riser gives its new row a copy of it; one left with nothing but its
// locator gives the locator away and leaves the table.
//
// The project is backed up first, and a backup that fails stops the split.
// The command only works out the split, changing nothing: the new rows
// (held by the undo step), a locator copy per new row that gets one (in the
// pool, unstored) and, with 放在原行之后, the table's new numbering. The
// step's redo then makes it (CVeltranoView::MakeStep: one transaction, the
// rows' formulas, the links and the counters), so that the first doing and
// every redo are one piece of code; a failed write changes nothing and
// says so once.
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogZhantieSet.h"
#include "drawing/DrawingEvents.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "ui/AppFrame.h"
#include "ui/DialogJindu.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSplitFailed = "工程量未能拆分，图纸和数据没有改变。";

// The split options' texts and modes, by field.
enum SplitField {
    kSplitName, kSplitLocation, kSplitFloor, kSplitRoom, kSplitSystem,
    kSplitBranch, kSplitDescription, kSplitMultiple, kSplitDate,
};

// What one source row gives: the elements that move (a locator it gave
// away last), the numbers it keeps, the new row and, when the source keeps
// its locator, the copy of it the new row gets.
struct SplitWork {
    RowData* source = nullptr;
    std::vector<CCeliangLine*> moved;
    std::vector<int> kept;
    std::unique_ptr<RowData> made;
    std::unique_ptr<CCeliangLine> locator;
    bool emptied = false;
};

bool IsLocator(const CCeliangLine& e)
{
    return e.iFlag == element_kind::kRiser && e.strX == "0" && e.strBeizhu == "定位用";
}

// The dialog's options: an empty option keeps the old value, " " stands
// for the empty value; the text's mode 1 puts the value before the old,
// 2 after it; the multiple's mode 1 adds it, 2 multiplies by it.
std::string ResetText(const std::string& old, const std::string& option, int mode)
{
    if (option.empty())
        return old;
    return ResetRowText(old, option == " " ? std::string() : option, mode);
}

std::string ResetMultiple(const std::string& old, const std::string& option, int mode)
{
    if (option.empty())
        return old;
    return ResetRowMultiple(old, option == " " ? std::string() : option, mode, std::string());
}

void ResetFields(RowData& made, const RowData& old, const CVeltranoView::SplitOptions& options)
{
    const auto& t = options.texts;
    const auto& m = options.modes;
    made.strMingcheng = ResetText(old.strMingcheng, t[kSplitName], m[kSplitName]);
    made.strGuige = ResetText(old.strGuige, t[kSplitLocation], m[kSplitLocation]);
    made.strFenbu = ResetText(old.strFenbu, t[kSplitFloor], m[kSplitFloor]);
    made.strBuwei = ResetText(old.strBuwei, t[kSplitRoom], m[kSplitRoom]);
    made.strXitong = ResetText(old.strXitong, t[kSplitSystem], m[kSplitSystem]);
    made.strZhilu = ResetText(old.strZhilu, t[kSplitBranch], m[kSplitBranch]);
    made.strBeizhu = ResetText(old.strBeizhu, t[kSplitDescription], m[kSplitDescription]);
    made.strXishu = ResetMultiple(old.strXishu, t[kSplitMultiple], options.iMultipleMode);
}

// The new main row made from a source row, with a new related row for each
// of the source's; ids from the counter, links and formulas left to the
// step's redo. The increment and deduction are added once per row: they
// stay with the source row and go to the new row only when the source row
// leaves (the `takesIncrements` of an emptied source), so a split never
// changes the total.
std::unique_ptr<RowData> MakeSplitRow(const RowData& source, const CVeltranoView::SplitOptions& options,
                                      int& counter, int order, bool takesIncrements)
{
    // The texts the options reset are taken over first, then reset.
    const RowFields increments = row_fields::kQingdan | row_fields::kDinge;
    const RowFields taken = (takesIncrements ? row_fields::kTexts : row_fields::kTexts & ~increments) |
                            row_fields::kRowColor | row_fields::kDelFlag;
    auto made = std::make_unique<RowData>();
    CopyRowFields(*made, source, taken);
    made->iCount = ++counter;
    made->iShunxu = order;
    ResetFields(*made, source, options);
    made->strShijian = ResetText(source.strShijian, options.texts[kSplitDate], 0);
    for (const auto& kept : source.listChild) {
        auto child = std::make_unique<RowData>();
        CopyRowFields(*child, *kept, taken | row_fields::kGong | row_fields::kShunxu);
        child->iCount = ++counter;
        ResetFields(*child, *kept, options);
        // A related row carries no date, whatever the options say.
        made->AddChild(std::move(child));
    }
    return made;
}

// The copy of a source row's locator for its new row, a quarter of the
// first measurement size to the right (a riser's point is its position and
// both ends alike).
std::unique_ptr<CCeliangLine> CopyLocator(const CCeliangLine& kept, int number, int rowId, double shift)
{
    auto copy = std::make_unique<CCeliangLine>();
    copy->iFlag = kept.iFlag;
    copy->strX = kept.strX;
    copy->strL = kept.strL;
    copy->strW = kept.strW;
    copy->strR = kept.strR;
    copy->strC = kept.strC;
    copy->strS = kept.strS;
    copy->strV = kept.strV;
    copy->strY = kept.strY;
    copy->strXiugaiFlag = kept.strXiugaiFlag;
    copy->strBeizhu = kept.strBeizhu;
    copy->color = kept.color;
    copy->strDrawName = kept.strDrawName;
    copy->iNum = number;
    copy->iRowNum = rowId;
    copy->dbPosX = copy->dbBx = copy->dbEx = kept.dbPosX + shift;
    copy->dbPosY = copy->dbBy = copy->dbEy = kept.dbPosY;
    copy->m_bShown = 1;
    return copy;
}

}  // namespace

bool CVeltranoView::TakeSplitOptions()
{
    m_splitOptions.texts.fill(std::string());
    m_splitOptions.iMultipleMode = 0;
    CDialogZhantieSet dialog(GetChildFrame());
    dialog.m_bShowAppendOption = 1;
    dialog.m_pVariables = m_pProject ? &m_pProject->m_mapVariables : nullptr;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    SplitOptions& o = m_splitOptions;
    const auto text = [](int use, const wxString& value) {
        if (!use)
            return std::string();
        const std::string narrow = platform::ToUtf8(value);
        return narrow.empty() ? std::string(" ") : narrow;
    };
    const auto pair = [](int before, int after) { return before && !after ? 1 : after && !before ? 2 : 0; };
    o.texts[kSplitName] = text(dialog.m_iUseName, dialog.m_strName);
    o.texts[kSplitLocation] = text(dialog.m_iUseLocation, dialog.m_strLocation);
    o.texts[kSplitFloor] = text(dialog.m_iUseFloor, dialog.m_strFloor);
    o.texts[kSplitRoom] = text(dialog.m_iUseRoom, dialog.m_strRoom);
    o.texts[kSplitSystem] = text(dialog.m_iUseSystem, dialog.m_strSystem);
    o.texts[kSplitBranch] = text(dialog.m_iUseBranch, dialog.m_strBranch);
    o.texts[kSplitDescription] = text(dialog.m_iUseDescription, dialog.m_strDescription);
    o.texts[kSplitMultiple] = dialog.m_iUseMultiple ? platform::ToUtf8(dialog.m_strMultiple) : std::string();
    o.texts[kSplitDate] = text(dialog.m_iUseDate, dialog.m_strDate);
    o.modes[kSplitName] = dialog.m_iBeforeName ? 1 : dialog.m_iAfterName ? 2 : 0;
    o.modes[kSplitLocation] = dialog.m_iBeforeLocation ? 1 : dialog.m_iAfterLocation ? 2 : 0;
    o.modes[kSplitFloor] = pair(dialog.m_iBeforeFloor, dialog.m_iAfterFloor);
    o.modes[kSplitRoom] = pair(dialog.m_iBeforeRoom, dialog.m_iAfterRoom);
    o.modes[kSplitSystem] = pair(dialog.m_iBeforeSystem, dialog.m_iAfterSystem);
    o.modes[kSplitBranch] = pair(dialog.m_iBeforeBranch, dialog.m_iAfterBranch);
    o.modes[kSplitDescription] = pair(dialog.m_iBeforeDescription, dialog.m_iAfterDescription);
    o.iMultipleMode = dialog.m_iMultiplyMultiple ? 2 : dialog.m_iAddMultiple ? 1 : 0;
    o.iAppendAfter = dialog.m_iAppendAfter;
    return true;
}

namespace {

// What the steps of one split share: the source rows' works, the counters
// new ids come from and, in place, the table's new numbering.
struct SplitRun {
    SplitRun(DissectCadFile& p, TableClass& t, bool place) : plan(p), table(t), inPlace(place) {}

    DissectCadFile& plan;
    TableClass& table;
    bool inPlace = false;
    std::vector<SplitWork> works;
    int rowCounter = 0;
    int elementCounter = 0;
    std::vector<SplitRowOrder> orders;   // in place only
};

// Which elements leave which row, rows in the order of their first
// element in the selection; nothing changes. The caller holds the
// control's data lock.
void TakeSplitElements(CVeltranoView& view, COrdaline& cad, SplitRun& run)
{
    std::vector<SplitWork>& works = run.works;
    std::map<const RowData*, std::size_t> workOf;
    std::unordered_set<const CCeliangLine*> taken;
    for (CCeliangLine* e : cad.SelectedElements()) {
        if (e->iRowNum == -1 || taken.count(e))
            continue;
        RowData* source = view.FindRowOfElement(*e);
        if (!source || std::find(source->listCL.begin(), source->listCL.end(), e->iNum) == source->listCL.end())
            continue;
        auto [it, added] = workOf.emplace(source, works.size());
        if (added) {
            works.push_back({});
            works.back().source = source;
        }
        taken.insert(e);
        works[it->second].moved.push_back(e);
    }
    for (SplitWork& work : works) {
        std::set<int> leaving;
        for (const CCeliangLine* e : work.moved)
            leaving.insert(e->iNum);
        for (int number : work.source->listCL)
            if (!leaving.count(number))
                work.kept.push_back(number);
    }
}

// Each source row's new row and its locator copy; `base` comes before the
// new rows' order numbers. The caller holds the control's data lock.
void MakeSplitRows(CVeltranoView& view, SplitRun& run, int base)
{
    DissectCadFile& plan = run.plan;
    int& rowCounter = run.rowCounter;
    int& elementCounter = run.elementCounter;
    // A copied locator sits a quarter of the control's first size (s3) to the
    // right of its source, so the two never cover each other.
    const double shift = view.m_wndCad ? 0.25 * static_cast<double>(view.m_wndCad->ElementSizes()[0]) : 0.0;
    for (SplitWork& work : run.works) {
        const RowData& source = *work.source;
        // A row left with only its locator has nothing to mark: the locator
        // goes along with the elements.
        if (work.kept.size() == 1) {
            const auto found = plan.m_mapCeliang.find(work.kept.front());
            if (found != plan.m_mapCeliang.end() && !found->second->m_bSelected &&
                IsLocator(*found->second)) {
                work.moved.push_back(found->second);
                work.kept.clear();
            }
        }
        work.emptied = work.kept.empty();
        work.made = MakeSplitRow(source, view.m_splitOptions, rowCounter, source.iShunxu + base, work.emptied);
        for (int number : work.kept) {
            const auto found = plan.m_mapCeliang.find(number);
            if (found != plan.m_mapCeliang.end() && IsLocator(*found->second)) {
                // The counter is the next number; one the drawing already
                // uses is passed over rather than stored twice.
                while (plan.m_mapCeliang.count(elementCounter))
                    ++elementCounter;
                work.locator = CopyLocator(*found->second, elementCounter++, work.made->iCount, shift);
                break;
            }
        }
    }
}

// In place, each new row takes its source's place in the order (an
// emptied source leaves it) and every row of the table is numbered anew,
// in the order the table shows: a row added back after 修改选中行 stands
// last in the list with its old number.
void OrderSplitRows(SplitRun& run)
{
    if (!run.inPlace)
        return;
    std::map<const RowData*, SplitWork*> bySource;
    for (SplitWork& work : run.works)
        bySource[work.source] = &work;
    std::vector<RowData*> shown;
    shown.reserve(run.table.listRow.size());
    for (const auto& row : run.table.listRow)
        shown.push_back(row.get());
    std::stable_sort(shown.begin(), shown.end(),
                     [](const RowData* l, const RowData* r) { return l->iShunxu < r->iShunxu; });
    int number = 0;
    for (RowData* row : shown) {
        const auto it = bySource.find(row);
        if (it == bySource.end() || !it->second->emptied) {
            ++number;
            run.orders.push_back({row->iCount, row->iShunxu, number});
        }
        if (it != bySource.end())
            it->second->made->iShunxu = ++number;
    }
}

// The step that makes the split: a record per source row, the new rows
// held by the step, the locator copies taken into the pool unstored (into
// `copies`, which the caller frees when the step is not made). The caller
// holds the control's data lock.
std::unique_ptr<CBu> BuildSplitStep(CVeltranoView& view, SplitRun& run, std::vector<CCeliangLine*>& copies)
{
    std::unique_ptr<CBu> step = view.NewUndoStep();
    step->m_iKind = undo_kind::kSplit;
    UndoSplitPayload& records = step->NewPayload<UndoSplitPayload>();
    for (SplitWork& work : run.works) {
        auto record = std::make_unique<CHEXIAO_CAIFEN_CL>();
        record->elements = work.moved;
        if (work.locator) {
            copies.push_back(run.plan.AdoptCeliang(std::move(work.locator)));
            record->madeElements.push_back(copies.back());
        }
        record->pSourceRow = work.source;
        record->pNewRow = work.made.get();
        record->bInPlace = run.inPlace;
        step->m_ownedRows.push_back(std::move(work.made));
        records.push_back(std::move(record));
    }
    records.front()->orders = std::move(run.orders);
    return step;
}

}  // namespace

void CVeltranoView::SplitQuantities()
{
    CChildFrame* frame = GetChildFrame();
    if (!m_wndCad || !m_pProject || !m_pDrawing || !m_wndCad->Dissect() || IsJinduRunning())
        return;
    if (m_pProject->iShenji == 1) {
        platform::Inform(wxString::FromUTF8("审核状态下不允许使用此功能！"), frame);
        return;
    }
    COrdaline& cad = *m_wndCad;
    const auto anyLinked = [&cad] {
        const std::vector<CCeliangLine*> selected = cad.SelectedElements();
        return std::any_of(selected.begin(), selected.end(), [](const CCeliangLine* e) { return e->iRowNum != -1; });
    };
    if (!BackupProject())
        return;
    if (!anyLinked()) {
        platform::Inform(wxString::FromUTF8("请选中要拆分的已添加测量图元！"), frame);
        return;
    }
    TakeSplitOptions();

    DissectCadFile& plan = *cad.Dissect();
    TableClass& table = *m_pProject->pTable;
    const bool inPlace = m_splitOptions.iAppendAfter == 1;
    const int base = frame && frame->m_wndAddPage ? frame->m_wndAddPage->NextRowOrder() : 1;

    SplitRun run{plan, table, inPlace};
    std::vector<SplitWork>& works = run.works;
    std::vector<CCeliangLine*> copies;
    std::unique_ptr<CBu> step;
    {
        const auto lock = cad.LockData();
        TakeSplitElements(*this, cad, run);
        // Only elements whose rows are not this drawing's: nothing to split.
        if (works.empty())
            return;
        // New ids follow the selection; the records and the rows placed at
        // the end follow the source rows' ids.
        run.rowCounter = table.iRowCount;
        run.elementCounter = plan.m_iCeliangNum;
        MakeSplitRows(*this, run, base);
        std::stable_sort(works.begin(), works.end(),
                         [](const SplitWork& l, const SplitWork& r) {
                             return l.source->iCount < r.source->iCount;
                         });
        OrderSplitRows(run);
        step = BuildSplitStep(*this, run, copies);
    }
    if (!MakeStep(std::move(step), wxString::FromUTF8(kSplitFailed))) {
        // The locator copies never joined the drawing.
        const auto lock = cad.LockData();
        for (CCeliangLine* copy : copies)
            plan.ReleaseCeliang(copy);
        return;
    }
    m_pProject->iChanged = 1;
}

void RegisterSplitEvents(DrawingEventTable& table)
{
    table.Add(600, [](CVeltranoView& view, std::intptr_t) { view.SplitQuantities(); });
}

void CChildFrame::BindSplitCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (IsJinduRunning() || RefusedInReview())
            return;
        if (CVeltranoView* view = DrawingView(); view && GetCadControl())
            view->SplitQuantities();
    }, cmd::ID_SPLIT_QUANTITIES);
    AppFrame::MarkCommandsBuilt({cmd::ID_SPLIT_QUANTITIES});
}
