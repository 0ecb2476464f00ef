// Reconciliation state of the quantity table view: loading it when the window
// opens, the submitted project's copy, clear-all (37525) and the link cells a
// fill leaves empty.
#include "tables/reconcile/ReconcileState.h"

#include "ui/AppFrame.h"
#include "settings/store/ProgramState.h"
#include "ui/CommandIds.h"
#include "tables/fill/TableFill.h"
#include "tables/fill/TableKinds.h"
#include "project/ProjectFolders.h"
#include "ui/DialogJindu.h"
#include "calc/Formula.h"
#include "platform/Message.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/TableChange.h"
#include "tables/TableFrame.h"
#include "tables/reconcile/ReconcileChange.h"
#include "tables/TableView.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

std::string ReconcileKeyOf(int summaryMode, bool withLocation, const std::string& name, const std::string& location,
                           const std::string& group)
{
    static const std::string none;
    std::string key;
    SummaryMaps::JoinLevelTexts(summaryMode,
                                {summaryMode == 4 ? group : none, summaryMode == 2 ? group : none,
                                 summaryMode == 3 ? group : none, name, location, none},
                                withLocation, key);
    return key;
}

bool ReconcileUnitsMeet(const std::string& submitted, const std::string& own)
{
    return submitted.empty() || own.empty() || submitted == own;
}

namespace {

// The field of the mode's group among three (2 Buwei, 3 Xitong, 4 Fenbu).
const std::string& ReconcileGroupOf(int summaryMode, const std::string& fenbu, const std::string& buwei,
                                    const std::string& xitong)
{
    static const std::string none;
    return summaryMode == 2 ? buwei : summaryMode == 3 ? xitong : summaryMode == 4 ? fenbu : none;
}

}  // namespace

std::string ReconcileOwnGroup(const RowData& row, int summaryMode)
{
    return ReconcileGroupOf(summaryMode, row.strFenbu, row.strBuwei, row.strXitong);
}

std::string ReconcileOwnKey(const RowData& row, int summaryMode, bool withLocation)
{
    return ReconcileKeyOf(summaryMode, withLocation, row.strMingcheng, row.strGuige,
                          ReconcileOwnGroup(row, summaryMode));
}

std::string ReconcileSubmittedKey(const ReconcileRowRecord& row, int summaryMode, bool withLocation)
{
    return ReconcileKeyOf(summaryMode, withLocation, row.strMingcheng, row.strGuige,
                          ReconcileGroupOf(summaryMode, row.strFenbu, row.strBuwei, row.strXitong));
}

std::string ReconcileLinkedKey(const ReconcileRowRecord& row, int summaryMode, bool withLocation)
{
    return ReconcileKeyOf(summaryMode, withLocation, row.strGLMingcheng, row.strGLGuige,
                          ReconcileGroupOf(summaryMode, row.strGLFenbu, row.strGLBuwei, row.strGLXitong));
}

fs::path ReconcileWorkFolder(const Project& project)
{
    return platform::Utf8Path(project.strFolder) / platform::Utf8Path(kReconcileFolderMark);
}

namespace {

// The decimals a figure's text gives ("3.02" 2, "10" 0).
int ReconcileFigureDecimals(std::string_view text)
{
    const size_t point = text.find('.');
    if (point == std::string_view::npos)
        return 0;
    int decimals = 0;
    for (size_t i = point + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        ++decimals;
    return decimals;
}

}  // namespace

void WriteReconcileLinkCells(CTableView& view, long row, const std::vector<const DUILIANG_ROW*>& links)
{
    if (links.empty())
        return;
    CVuRaVO& grid = view.m_Grid;
    auto set = [&](const char* title, const std::string& text) {
        const long col = view.FindViewColumnByHeader(wxString::FromUTF8(title));
        if (col >= 0)
            grid.CellSetValue(row, col, platform::ToWx(text));
        return col;
    };
    auto textOf = [&](const char* title) {
        const long col = view.FindViewColumnByHeader(wxString::FromUTF8(title));
        return col >= 0 ? platform::ToUtf8(grid.CellGetValue(row, col)) : std::string();
    };
    const DUILIANG_ROW& first = *links.front();
    double submitted = 0;
    bool oneSpec = true;
    for (const DUILIANG_ROW* link : links) {
        submitted += calc::ReadNumber(link->strGongchengliang);
        oneSpec = oneSpec && link->strGuige == first.strGuige;
    }
    // The entry's quantity, not its two-decimal text: 10.004 against 10 is
    // a difference the estimator must see.
    const auto* entry = grid.CellGetItemPtr<HUIZONG_VAL>(row, 1);
    double own = entry ? entry->dbQuantity : calc::ReadNumber(textOf("工程量"));
    // A figure read from a sheet is only as precise as its text: the own
    // quantity is compared at that precision (at least the two decimals a
    // table shows), so a sheet written from the same rows shows no change.
    if (first.listRow.empty()) {
        int decimals = 2;
        for (const DUILIANG_ROW* link : links)
            decimals = std::max(decimals, ReconcileFigureDecimals(link->strGongchengliang));
        own = calc::ReadNumber(platform::FormatFixed(own, decimals));
    }
    // The confirmed quantity as typed, not the figure its cell shows.
    const QuantityChange compared =
        CompareQuantities(own, entry ? entry->strConfirmed : textOf("确认量"), submitted);
    // Shown as the 工程量 beside it: one figure against the other reads
    // at a glance only with the same decimals.
    set("(送审)工程量", SummaryQuantityFigure(submitted));
    set("审核增减量", compared.change);
    set("审核增减比例", compared.ratio);
    set("(送审)规格", oneSpec ? first.strGuige : std::string());
    set("(送审)单位", first.strDanwei);
    const long nameCol = set("(送审)名称", first.strMingcheng);
    if (nameCol >= 0)
        grid.CellSetItemPtr(row, nameCol, const_cast<DUILIANG_ROW*>(&first));
}

void CTableView::ShowReconcileLinks()
{
    TableClass* table = GetTable();
    const int mode = m_iReconcileSummaryMode;
    if (!table || TableKind() != kSummaryTable || mode < 1 || mode > 4 || m_iSummaryMode != mode)
        return;
    const long nameCol = FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
    if (nameCol < 0)
        return;
    // The linked submitted rows of each own key, in list order: the own
    // row is compared with all of them.
    const bool withLocation = m_iNameWithLocation == 1;
    std::unordered_map<std::string, std::vector<const DUILIANG_ROW*>> linkOf;
    for (const auto& submitted : m_listDuiliangRow)
        if (submitted->iFlag == 1)
            linkOf[ReconcileLinkedKey(*submitted, mode, withLocation)].push_back(submitted.get());
    // Own group value → the submitted value that corresponds to it.
    const std::map<std::string, std::string>* groups = mode == 2 ? &m_mapBuwei : mode == 3 ? &m_mapXitong
                                                    : mode == 4 ? &m_mapFenbu : nullptr;
    const long groupCol = groups ? FindViewColumnByHeader(wxString::FromUTF8(SubmittedGroupTitle(mode))) : -1;
    std::unordered_map<std::string, std::string> submittedOfOwn;
    if (groupCol >= 0)
        for (const auto& [submitted, own] : *groups)
            submittedOfOwn[own] = submitted;

    // A link made on a line of a name's several units shows on that line
    // while there is one; else a linked row shows on the line of its very
    // unit when there is one, so that the order of a name's lines of
    // several units does not decide where a row without a unit shows.
    // Without either, it shows on the line of the least unit it meets: a
    // line moved in the open window (or placed by the saved order in one
    // opened again) takes no row from another.
    const auto placeOn = [](const DUILIANG_ROW& submitted, const std::string& unit) -> std::pair<int, std::string> {
        if (!submitted.strGLDanwei.empty() && unit == submitted.strGLDanwei)
            return {0, unit};
        return {unit == submitted.strDanwei ? 1 : 2, unit};
    };
    std::unordered_map<const DUILIANG_ROW*, std::pair<int, std::string>> placeOf;
    for (long row = 1; row < m_Grid.RowGetCount(); ++row) {
        const auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(row, 1);
        if (!entry || entry->listRow.empty())
            continue;
        const RowData& own = *entry->listRow.front();
        if (const auto link = linkOf.find(ReconcileOwnKey(own, mode, withLocation)); link != linkOf.end())
            for (const DUILIANG_ROW* submitted : link->second) {
                if (!ReconcileUnitsMeet(submitted->strDanwei, own.strDanwei))
                    continue;
                auto place = placeOn(*submitted, own.strDanwei);
                if (const auto best = placeOf.find(submitted); best == placeOf.end())
                    placeOf.emplace(submitted, std::move(place));
                else if (place < best->second)
                    best->second = std::move(place);
            }
    }
    std::unordered_set<const DUILIANG_ROW*> shown;
    for (long row = 1; row < m_Grid.RowGetCount(); ++row) {
        const auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(row, 1);
        if (!entry || entry->listRow.empty())
            continue;
        // The drop-downs that open the match tree and the submitted values.
        m_Grid.CellSetControl(row, nameCol, platform::kVuRaVODropDownButton);
        if (groupCol >= 0)
            m_Grid.CellSetControl(row, groupCol, platform::kVuRaVODropDownButton);
        const RowData& own = *entry->listRow.front();
        if (groupCol >= 0) {
            const auto found = submittedOfOwn.find(ReconcileOwnGroup(own, mode));
            if (found != submittedOfOwn.end())
                m_Grid.CellSetValue(row, groupCol, platform::ToWx(found->second));
        }
        // The line is compared with the linked rows of its unit (or of
        // none: a sheet without a unit column), each shown once.
        const auto link = linkOf.find(ReconcileOwnKey(own, mode, withLocation));
        if (link == linkOf.end())
            continue;
        std::vector<const DUILIANG_ROW*> links;
        for (const DUILIANG_ROW* submitted : link->second)
            if (!shown.count(submitted) && ReconcileUnitsMeet(submitted->strDanwei, own.strDanwei) &&
                placeOf.at(submitted) == placeOn(*submitted, own.strDanwei))
                links.push_back(submitted);
        for (const DUILIANG_ROW* submitted : links)
            shown.insert(submitted);
        WriteReconcileLinkCells(*this, row, links);
    }
}

void CTableView::SaveReconcileFlags()
{
    if (!m_Database)
        throw std::runtime_error("无法打开工程数据库。");
    ManageFile().Access_SaveReconcileFlags(*m_Database, m_iReconcileMode, m_iReconcileSummaryMode);
}

void CTableView::LoadReconciliationState()
{
    TableClass* table = GetTable();
    if (!m_Database || !table || !table->pProject)
        return;
    ReconcileState state;
    try {
        state = ManageFile().Access_ReadReconcileState(*m_Database);
    } catch (const std::exception& e) {
        platform::ShowFailure(GetFrame(), wxString::FromUTF8("无法读取对量数据："), e);
        return;
    }
    AdoptReconcileState(std::move(state));
    if (m_iReconcileMode == 1)
        ReadReviewedProject(ReconcileWorkFolder(*table->pProject));
}

void CTableView::AdoptReconcileState(ReconcileState&& state)
{
    DropMatchTree();
    m_listDuiliangRow.clear();
    m_mapBuwei.clear();
    m_mapXitong.clear();
    m_mapFenbu.clear();
    m_mapMingGui.clear();
    m_iReconcileMode = state.iDuiliang;
    m_iReconcileSummaryMode = state.iDuiliangHz;
    for (auto& [submitted, own] : state.buwei)
        m_mapBuwei[submitted] = own;
    for (auto& [submitted, own] : state.xitong)
        m_mapXitong[submitted] = own;
    for (auto& [submitted, own] : state.fenbu)
        m_mapFenbu[submitted] = own;
    for (auto& [key, correspondence] : state.mingGui)
        m_mapMingGui[key] = std::make_unique<BIDUI_MING_GUI>(correspondence);
    for (ReconcileRowRecord& record : state.rows) {
        auto row = std::make_unique<DUILIANG_ROW>();
        static_cast<ReconcileRowRecord&>(*row) = std::move(record);
        m_listDuiliangRow.push_back(std::move(row));
    }
    AttachSubmittedSourceRows();
}

void CTableView::AttachSubmittedSourceRows()
{
    const int mode = m_iReconcileSummaryMode;
    // Keyed as the submitted rows were summed.
    const bool withLocation = m_iSubmittedWithLocation == 1;
    std::unordered_map<std::string, std::vector<RowData*>> rowsOfKey;
    // A submitted row sums the copy's rows of its unit.
    if (m_iReconcileMode == 1 && m_pReviewedProject)
        ForEachSubmittedProjectRow(*m_pReviewedProject, [&](RowData& row) {
            std::string key = ReconcileOwnKey(row, mode, withLocation);
            AppendKeyPart(key, row.strDanwei);
            rowsOfKey[key].push_back(&row);
        });
    for (const auto& submitted : m_listDuiliangRow) {
        std::string key = ReconcileSubmittedKey(*submitted, mode, withLocation);
        AppendKeyPart(key, submitted->strDanwei);
        const auto found = rowsOfKey.find(key);
        submitted->listRow = found == rowsOfKey.end() ? std::vector<RowData*>() : found->second;
    }
}

platform::Database& CTableView::ReconcileDatabase()
{
    if (!m_Database)
        throw std::runtime_error("无法打开工程数据库。");
    return *m_Database;
}

bool CTableView::ApplyReconcileChange(ReconcileChange& change)
{
    if (change.Empty())
        return true;
    const TableClass* table = GetTable();
    TableChange stored;
    stored.records = [&change](platform::Database& db) { change.Write(db); };
    stored.after = [&] { change.Give(m_mapMingGui); };
    // The submitted rows are this view's own: no other window holds them.
    return MakeTableChange(table ? table->pProject : nullptr, stored, GetTableFrame(), GetFrame(),
                           wxString::FromUTF8("无法保存对量数据："));
}

std::unique_ptr<Project> ReadSubmittedProjectCopy(const fs::path& folder, std::string& reason)
{
    ManageFile store(Program().m_strAppFolderA);
    std::unique_ptr<Project> copy = store.ReadProjectFromFile(platform::PathUtf8(folder), &reason);
    if (!copy)
        return nullptr;
    store.Access_Open(*copy);
    store.Access_ReadRows(copy->Db(), *copy->pTable);
    return copy;
}

bool CTableView::ReadReviewedProject(const fs::path& folder)
{
    std::unique_ptr<Project> copy;
    std::string reason;
    try {
        RunWithJindu(GetFrame(), [&](JinduState&) { copy = ReadSubmittedProjectCopy(folder, reason); });
    } catch (const std::exception& e) {
        reason = e.what();
        copy.reset();
    }
    if (!copy) {
        wxString text = wxString::FromUTF8("读取被审工程出错！");
        if (!reason.empty())
            text += "\n" + platform::ToWx(reason);
        platform::Inform(text, GetFrame());
        return false;
    }
    AdoptReviewedProject(std::move(copy));
    return true;
}

void CTableView::AdoptReviewedProject(std::unique_ptr<Project> copy)
{
    // The panes list rows of the copy replaced here.
    if (CTableFrame* frame = GetTableFrame())
        frame->ClearEntryPanes();
    m_pReviewedProject = copy.get();
    m_pReviewedProjectCopy = std::move(copy);
    m_pReviewedIncrementsOf = nullptr;
    // The submitted rows pointed into the copy replaced here. A state
    // stored before its rows were summed has none: they are summed at the
    // next refill.
    AttachSubmittedSourceRows();
    if (m_listDuiliangRow.empty())
        m_bSummarizeSubmitted = true;
}

void CTableView::OnClearReconciliation()
{
    if (!m_Database)
        return;
    try {
        ManageFile().Access_ClearReconciliation(*m_Database);
    } catch (const std::exception& e) {
        platform::ShowFailure(GetFrame(), wxString::FromUTF8("无法清除对量数据："), e);
        return;
    }
    if (CTableFrame* frame = GetTableFrame()) {
        frame->ClearEntryPanes();
        frame->ShowReviewPanes(false);
    }
    // The grid's link cells and the tree point at the submitted rows: they
    // go first.
    DropMatchTree();
    m_Grid.RowSetCount(1);
    AdoptReconcileState(ReconcileState());
    m_listSubmittedValue.clear();
    RefreshTableGrid();
}

void BindReconcileCommands(CTableFrame& frame)
{
    const std::pair<int, void (CTableView::*)()> commands[] = {
        {cmd::ID_IMPORT_REVIEW_EXCEL, &CTableView::OnImportExcelForReconcile},
        {cmd::ID_IMPORT_REVIEW_PROJECT, &CTableView::OnImportReviewedProject},
        {cmd::ID_CLEAR_RECONCILIATION, &CTableView::OnClearReconciliation},
        {cmd::ID_SHOW_UNMATCHED, &CTableView::OnShowUnmatched}};
    for (const auto& [id, handler] : commands)
        frame.Bind(wxEVT_MENU, [&frame, handler = handler](wxCommandEvent&) {
            if (auto* view = dynamic_cast<CTableView*>(frame.GetView()); view && !IsJinduRunning())
                (view->*handler)();
        }, id);
    // The unlinking range less 37506 and 37508, which are commands of their
    // own. The grid's menu reaches the frame under its item's alias.
    for (int id = cmd::ID_UNLINK; id <= cmd::ID_UNLINK_LAST; ++id) {
        if (id == cmd::ID_SHOW_UNMATCHED || id == cmd::ID_RESTORE_ORDER)
            continue;
        auto unlink = [&frame](wxCommandEvent&) {
            if (auto* view = dynamic_cast<CTableView*>(frame.GetView()); view && !IsJinduRunning())
                view->OnUnlinkCorrespondence();
        };
        frame.Bind(wxEVT_MENU, unlink, id);
        frame.Bind(wxEVT_MENU, unlink, cmd::MenuId(id));
        AppFrame::MarkCommandsBuilt({id});
    }
    AppFrame::MarkCommandsBuilt({cmd::ID_IMPORT_REVIEW_EXCEL, cmd::ID_IMPORT_REVIEW_PROJECT,
                                 cmd::ID_CLEAR_RECONCILIATION, cmd::ID_SHOW_UNMATCHED});
}
