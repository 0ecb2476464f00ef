// Splitting quantities (drawing event 600, command 37364 "拆分工程量"):
// the selected linked elements leave their rows for new rows, one per
// source row, each a copy of its source row with the values the user
// re-sets in "数据设置". A source row that keeps elements and has a locator
// riser gives its new row a copy of it; one left with nothing but its
// locator gives the locator away and leaves the table.
//
// The project is backed up first, and a backup that fails stops the split.
// The new rows, the locator copies and the changed formulas are made on the
// UI thread beside the live records (the elements' links and the source
// rows' lists and formulas change there, kept by a RowRollback); the worker
// then writes everything in one transaction under the progress dialog,
// while the window takes no input. Only after the commit do the table, the
// element map, the grid and the undo history change; a failed write puts
// the rows and elements back and says so once.
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogZhantieSet.h"
#include "drawing/DrawingEvents.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "calc/RowFormula.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "ui/AppFrame.h"
#include "ui/DialogJindu.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSplitQuantitiesCommand = cmd::ID_SPLIT_QUANTITIES;
constexpr const char* kSplitQuantitiesFailed = "工程量未能拆分，图纸和数据没有改变。";

// The split options' texts and modes, by field.
enum SplitQuantitiesField {
    kSplitName, kSplitLocation, kSplitFloor, kSplitRoom, kSplitSystem,
    kSplitBranch, kSplitDescription, kSplitMultiple, kSplitDate,
};

// What one source row gives: the elements that move (a locator it gave
// away last), the new row and, when the source keeps its locator, the copy
// of it the new row gets.
struct SplitQuantitiesWork {
    RowData* source = nullptr;
    std::vector<CCeliangLine*> moved;
    std::unique_ptr<RowData> made;
    std::unique_ptr<CCeliangLine> locator;
    bool emptied = false;
};

bool SplitQuantitiesIsLocator(const CCeliangLine& e)
{
    return e.iFlag == element_kind::kRiser && e.strX == "0" && e.strBeizhu == "定位用";
}

// The dialog's options: an empty option keeps the old value, " " stands
// for the empty value; the text's mode 1 puts the value before the old,
// 2 after it; the multiple's mode 1 adds it, 2 multiplies by it.
std::string SplitQuantitiesReset(const std::string& old, const std::string& option, int mode)
{
    if (option.empty())
        return old;
    return ResetRowText(old, option == " " ? std::string() : option, mode);
}

std::string SplitQuantitiesMultiple(const std::string& old, const std::string& option, int mode)
{
    if (option.empty())
        return old;
    return ResetRowMultiple(old, option == " " ? std::string() : option, mode, std::string());
}

void SplitQuantitiesResetFields(RowData& made, const RowData& old, const CVeltranoView::SplitOptions& options)
{
    const auto& t = options.texts;
    const auto& m = options.modes;
    made.strMingcheng = SplitQuantitiesReset(old.strMingcheng, t[kSplitName], m[kSplitName]);
    made.strGuige = SplitQuantitiesReset(old.strGuige, t[kSplitLocation], m[kSplitLocation]);
    made.strFenbu = SplitQuantitiesReset(old.strFenbu, t[kSplitFloor], m[kSplitFloor]);
    made.strBuwei = SplitQuantitiesReset(old.strBuwei, t[kSplitRoom], m[kSplitRoom]);
    made.strXitong = SplitQuantitiesReset(old.strXitong, t[kSplitSystem], m[kSplitSystem]);
    made.strZhilu = SplitQuantitiesReset(old.strZhilu, t[kSplitBranch], m[kSplitBranch]);
    made.strBeizhu = SplitQuantitiesReset(old.strBeizhu, t[kSplitDescription], m[kSplitDescription]);
    made.strXishu = SplitQuantitiesMultiple(old.strXishu, t[kSplitMultiple], options.iMultipleMode);
}

// The new main row made from a source row, with a new related row for each
// of the source's; ids from the counter, formulas left to the caller. The
// increment and deduction are added once per row: they stay with the
// source row and go to the new row only when the source row leaves (the
// `takesIncrements` of an emptied source), so a split never changes the
// total.
std::unique_ptr<RowData> SplitQuantitiesMakeRow(const RowData& source, const CVeltranoView::SplitOptions& options,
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
    SplitQuantitiesResetFields(*made, source, options);
    made->strShijian = SplitQuantitiesReset(source.strShijian, options.texts[kSplitDate], 0);
    for (const auto& kept : source.listChild) {
        auto child = std::make_unique<RowData>();
        CopyRowFields(*child, *kept, taken | row_fields::kGong | row_fields::kShunxu);
        child->iCount = ++counter;
        SplitQuantitiesResetFields(*child, *kept, options);
        // A related row carries no date, whatever the options say.
        made->AddChild(std::move(child));
    }
    return made;
}

// The copy of a source row's locator for its new row, a quarter of the
// first measurement size to the right (a riser's point is its position and
// both ends alike).
std::unique_ptr<CCeliangLine> SplitQuantitiesCopyLocator(const CCeliangLine& kept, int number, int rowId,
                                                         double shift)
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

// What the worker writes, made on the UI thread: the counters, and per
// source row its moved elements, its locator copy, the source row (stored
// anew or deleted) and the new row with its related rows; in place also
// the new order number of every other row of the table.
struct SplitQuantitiesWrites {
    std::string appFolder;
    std::string drawName;
    int rowCounter = 0;
    int elementCounter = 0;
    std::vector<SplitQuantitiesWork>* works = nullptr;
    std::vector<std::pair<RowData*, int>> orders;   // in place only
};

// The caller holds the transaction. A moved element is stored under its new
// row before an emptied source row goes, so the delete unlinks nothing.
void SplitQuantitiesWriteRows(platform::Database& db, ManageFile& store, const SplitQuantitiesWrites& w,
                              JinduState& progress)
{
    store.Access_UpdataProjieRowCount(db, w.rowCounter);
    store.Access_UpdataCLCount(db, w.drawName, w.elementCounter);
    for (const SplitQuantitiesWork& work : *w.works) {
        for (const CCeliangLine* e : work.moved)
            store.Access_UpdataCL(db, *e, w.drawName);
        if (work.locator)
            store.Access_AddCL(db, *work.locator, w.drawName);
        if (work.emptied) {
            store.Access_DelRow(db, *work.source, work.source->strDrawName);
        } else {
            store.Access_UpdataRow(db, *work.source);
            for (const auto& child : work.source->listChild)
                store.Access_UpdataRow(db, *child);
        }
        store.Access_AddRow(db, *work.made);
        progress.Step();
    }
}

// The new rows follow their source rows: every row's order is stored anew.
void SplitRowsInPlace(platform::Database& db, const SplitQuantitiesWrites& w, JinduState& progress)
{
    progress.SetCaption("正在拆分工程量");
    progress.SetTotal(static_cast<int>(w.works->size() + w.orders.size()));
    ManageFile store(w.appFolder);
    platform::Transaction tx(db);
    SplitQuantitiesWriteRows(db, store, w, progress);
    for (const auto& [row, order] : w.orders) {
        store.Access_SetRowColumn(db, "iShunxu", std::to_string(order), *row);
        progress.Step();
    }
    tx.Commit();
}

// The new rows come after every row, ordered above all of them.
void SplitRowsAtEnd(platform::Database& db, const SplitQuantitiesWrites& w, JinduState& progress)
{
    progress.SetCaption("正在拆分工程量");
    progress.SetTotal(static_cast<int>(w.works->size()));
    ManageFile store(w.appFolder);
    platform::Transaction tx(db);
    SplitQuantitiesWriteRows(db, store, w, progress);
    tx.Commit();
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

// What the steps of one split share: the source rows' works, what puts
// them back, what the worker writes and the counters new ids come from.
struct SplitRun {
    SplitRun(DissectCadFile& p, TableClass& t, bool place) : plan(p), table(t), inPlace(place) {}

    DissectCadFile& plan;
    TableClass& table;
    bool inPlace = false;
    std::vector<SplitQuantitiesWork> works;
    RowRollback keep;
    SplitQuantitiesWrites writes;
    int rowCounter = 0;
    int elementCounter = 0;
    std::map<const RowData*, SplitQuantitiesWork*> bySource;
    std::vector<RowData*> order;
};

// Which elements leave which row, rows in the order of their first
// element in the selection. The caller holds the control's data lock.
void TakeSplitElements(CVeltranoView& view, COrdaline& cad, SplitRun& run)
{
    std::vector<SplitQuantitiesWork>& works = run.works;
    RowRollback& keep = run.keep;
    std::map<const RowData*, std::size_t> workOf;
    for (CCeliangLine* e : cad.m_listSelected) {
        if (e->iRowNum == -1)
            continue;
        RowData* source = view.FindRowOfElement(*e);
        if (!source || std::find(source->listCL.begin(), source->listCL.end(), e->iNum) == source->listCL.end())
            continue;
        auto [it, added] = workOf.emplace(source, works.size());
        if (added) {
            works.push_back({});
            works.back().source = source;
            keep.Keep(*source);
        }
        keep.Keep(*e);
        std::erase(source->listCL, e->iNum);
        works[it->second].moved.push_back(e);
    }
}

// Each source row's new row with its elements, its locator copy and the
// formulas of both; `base` comes before the new rows' order numbers. The
// caller holds the control's data lock.
void MakeSplitRows(CVeltranoView& view, SplitRun& run, int base)
{
    DissectCadFile& plan = run.plan;
    RowRollback& keep = run.keep;
    Project& project = *view.m_pProject;
    int& rowCounter = run.rowCounter;
    int& elementCounter = run.elementCounter;
    // A copied locator sits a quarter of the control's first size (s3) to the
    // right of its source, so the two never cover each other.
    const double shift = view.m_wndCad ? 0.25 * static_cast<double>(view.m_wndCad->m_fSizes[0]) : 0.0;
    for (SplitQuantitiesWork& work : run.works) {
        RowData& source = *work.source;
        // A row left with only its locator has nothing to mark: the locator
        // goes along with the elements.
        if (source.listCL.size() == 1) {
            const auto found = plan.m_mapCeliang.find(source.listCL.front());
            if (found != plan.m_mapCeliang.end() && !found->second->m_bSelected &&
                SplitQuantitiesIsLocator(*found->second)) {
                keep.Keep(*found->second);
                work.moved.push_back(found->second);
                source.listCL.clear();
            }
        }
        work.emptied = source.listCL.empty();
        work.made = SplitQuantitiesMakeRow(source, view.m_splitOptions, rowCounter, source.iShunxu + base,
                                           work.emptied);
        RowData& made = *work.made;
        for (CCeliangLine* e : work.moved) {
            e->iRowNum = made.iCount;
            made.listCL.push_back(e->iNum);
        }
        for (int number : source.listCL) {
            const auto found = plan.m_mapCeliang.find(number);
            if (found != plan.m_mapCeliang.end() && SplitQuantitiesIsLocator(*found->second)) {
                // The counter is the next number; one the drawing already
                // uses is passed over rather than stored twice.
                while (plan.m_mapCeliang.count(elementCounter))
                    ++elementCounter;
                work.locator = SplitQuantitiesCopyLocator(*found->second, elementCounter++, made.iCount, shift);
                made.listCL.push_back(work.locator->iNum);
                break;
            }
        }
        // The new row's formula counts its own elements, the locator copy
        // among them before it is the drawing's.
        calc::ElementMap own;
        for (CCeliangLine* e : work.moved)
            own[e->iNum] = e;
        if (work.locator)
            own[work.locator->iNum] = work.locator.get();
        ForEachRowPart(made, [&](RowData& part) { UpdateRowExpression(part, project, own); });
        if (!work.emptied)
            ForEachRowPart(source, [&](RowData& part) { UpdateRowExpression(part, project, plan.m_mapCeliang); });
    }
}

// In place, each new row takes its source's place in the order (an
// emptied source leaves it) and every row of the project is numbered anew.
void OrderSplitRows(SplitRun& run)
{
    std::vector<SplitQuantitiesWork>& works = run.works;
    std::map<const RowData*, SplitQuantitiesWork*>& bySource = run.bySource;
    std::vector<RowData*>& order = run.order;
    for (SplitQuantitiesWork& work : works)
        bySource[work.source] = &work;
    if (run.inPlace) {
        std::set<const RowData*> made;
        for (const SplitQuantitiesWork& work : works)
            made.insert(work.made.get());
        for (const auto& row : run.table.listRow) {
            const auto it = bySource.find(row.get());
            if (it == bySource.end() || !it->second->emptied)
                order.push_back(row.get());
            if (it != bySource.end())
                order.push_back(it->second->made.get());
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            if (made.count(order[i]))
                order[i]->iShunxu = number;
            else
                run.writes.orders.emplace_back(order[i], number);
        }
    }
}

// After the commit: the locator copies join the drawing and the new rows
// the table (an emptied source row leaves it into `emptiedRows`); the undo
// records into `payload`. The caller holds the control's data lock.
void ApplySplitRows(SplitRun& run, std::vector<std::unique_ptr<CHEXIAO_CAIFEN_CL>>& payload,
                    std::vector<std::unique_ptr<RowData>>& emptiedRows)
{
    DissectCadFile& plan = run.plan;
    TableClass& table = run.table;
    std::vector<SplitQuantitiesWork>& works = run.works;
    std::map<const RowData*, SplitQuantitiesWork*>& bySource = run.bySource;
    for (SplitQuantitiesWork& work : works) {
        auto record = std::make_unique<CHEXIAO_CAIFEN_CL>();
        record->elements = work.moved;
        if (work.locator) {
            CCeliangLine* copy = plan.AdoptCeliang(std::move(work.locator));
            plan.m_mapCeliang[copy->iNum] = copy;
            record->madeElements.push_back(copy);
        }
        record->pSourceRow = work.source;
        record->pNewRow = work.made.get();
        payload.push_back(std::move(record));
    }
    if (run.inPlace) {
        for (const auto& [row, number] : run.writes.orders)
            row->iShunxu = number;
        std::vector<std::unique_ptr<RowData>> listed;
        listed.reserve(run.order.size());
        for (auto& row : table.listRow) {
            const auto it = bySource.find(row.get());
            if (it == bySource.end()) {
                listed.push_back(std::move(row));
                continue;
            }
            SplitQuantitiesWork& work = *it->second;
            if (work.emptied)
                emptiedRows.push_back(std::move(row));
            else
                listed.push_back(std::move(row));
            listed.push_back(std::move(work.made));
        }
        table.listRow = std::move(listed);
    } else {
        std::vector<RowData*> emptied;
        for (SplitQuantitiesWork& work : works)
            if (work.emptied)
                emptied.push_back(work.source);
        emptiedRows = table.RemoveRows(emptied);
        for (SplitQuantitiesWork& work : works)
            table.listRow.push_back(std::move(work.made));
    }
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
        std::scoped_lock lock(cad.m_csData);
        return std::any_of(cad.m_listSelected.begin(), cad.m_listSelected.end(),
                           [](const CCeliangLine* e) { return e->iRowNum != -1; });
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
    const std::string drawName = m_pDrawing->strName;
    const bool inPlace = m_splitOptions.iAppendAfter == 1;
    const int base = frame && frame->m_wndAddPage ? frame->m_wndAddPage->NextRowOrder() : 1;

    SplitRun run{plan, table, inPlace};
    std::vector<SplitQuantitiesWork>& works = run.works;
    RowRollback& keep = run.keep;
    SplitQuantitiesWrites& writes = run.writes;
    std::unique_lock lock(cad.m_csData);
    TakeSplitElements(*this, cad, run);
    // New ids follow the selection; the records and the rows placed at the
    // end follow the source rows' ids.
    run.rowCounter = table.iRowCount;
    run.elementCounter = plan.m_iCeliangNum;
    MakeSplitRows(*this, run, base);
    lock.unlock();
    // Only elements whose rows are not this drawing's: nothing to split.
    if (works.empty())
        return;
    std::stable_sort(works.begin(), works.end(), [](const SplitQuantitiesWork& l, const SplitQuantitiesWork& r) {
        return l.source->iCount < r.source->iCount;
    });

    OrderSplitRows(run);
    writes.appFolder = m_strAppFolderA;
    writes.drawName = drawName;
    writes.rowCounter = run.rowCounter;
    writes.elementCounter = run.elementCounter;
    writes.works = &works;
    try {
        platform::Database& db = m_pProject->Db();
        RunWithJindu(frame, [&](JinduState& progress) {
            if (inPlace)
                SplitRowsInPlace(db, writes, progress);
            else
                SplitRowsAtEnd(db, writes, progress);
        });
    } catch (const std::exception& e) {
        keep.Restore();
        platform::ShowFailure(frame, wxString::FromUTF8(kSplitQuantitiesFailed), e);
        return;
    }

    // Committed: the table, the drawing and the history follow.
    lock.lock();
    table.iRowCount = run.rowCounter;
    plan.m_iCeliangNum = run.elementCounter;
    m_pProject->iChanged = 1;
    auto payload = std::make_unique<std::vector<std::unique_ptr<CHEXIAO_CAIFEN_CL>>>();
    std::vector<std::unique_ptr<RowData>> emptiedRows;
    ApplySplitRows(run, *payload, emptiedRows);
    cad.ElementsChanged();
    lock.unlock();
    cad.QuXiaoXuanZe();

    CBu* step = BeginUndoStep();
    step->m_iKind = undo_kind::kSplit;
    step->m_pSplit = std::move(payload);
    // A source row the split emptied is the step's while the split is in effect.
    for (auto& row : emptiedRows)
        step->m_ownedRows.push_back(std::move(row));
    if (frame && frame->m_wndOutput)
        frame->m_wndOutput->RefreshDataTable();
    cad.Refresh(false);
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
    }, kSplitQuantitiesCommand);
    AppFrame::MarkCommandsBuilt({kSplitQuantitiesCommand});
}
