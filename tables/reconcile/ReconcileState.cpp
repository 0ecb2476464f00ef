// Reconciliation state of the quantity table view: loading it when the window
// opens, the submitted project's copy, clear-all (37525) and the link cells a
// fill leaves empty.
#include "tables/reconcile/ReconcileState.h"

#include "ui/AppFrame.h"
#include "settings/store/ProgramState.h"
#include "ui/CommandIds.h"
#include "tables/fill/TableKinds.h"
#include "project/ProjectFolders.h"
#include "ui/DialogJindu.h"
#include "calc/Formula.h"
#include "platform/Message.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

std::string ReconcileKeyOf(const std::string& name, const std::string& location, const std::string& group)
{
    std::string key;
    AppendKeyPart(key, name);
    AppendKeyPart(key, location);
    AppendKeyPart(key, group);
    return key;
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

std::string ReconcileOwnKey(const RowData& row, int summaryMode)
{
    return ReconcileKeyOf(row.strMingcheng, row.strGuige, ReconcileOwnGroup(row, summaryMode));
}

std::string ReconcileSubmittedKey(const ReconcileRowRecord& row, int summaryMode)
{
    return ReconcileKeyOf(row.strMingcheng, row.strGuige,
                          ReconcileGroupOf(summaryMode, row.strFenbu, row.strBuwei, row.strXitong));
}

std::string ReconcileLinkedKey(const ReconcileRowRecord& row, int summaryMode)
{
    return ReconcileKeyOf(row.strGLMingcheng, row.strGLGuige,
                          ReconcileGroupOf(summaryMode, row.strGLFenbu, row.strGLBuwei, row.strGLXitong));
}

fs::path ReconcileWorkFolder(const Project& project)
{
    return platform::Utf8Path(project.strFolder) / platform::Utf8Path(kReconcileFolderMark);
}

void WriteReconcileLinkCells(CTableView& view, long row, const DUILIANG_ROW& link)
{
    CVuRaVO& grid = view.m_Grid;
    auto set = [&](const char* title, const std::string& text) {
        const long col = view.FindViewColumnByHeader(wxString::FromUTF8(title));
        if (col >= 0)
            grid.CellSetValue(row, col, platform::ToWx(text));
        return col;
    };
    // The entry's quantity, not its two-decimal text: 10.004 against 10 is
    // a difference the estimator must see.
    double own = 0;
    if (const auto* entry = grid.CellGetItemPtr<HUIZONG_VAL>(row, 1)) {
        own = entry->dbQuantity;
    } else {
        const long ownCol = view.FindViewColumnByHeader(wxString::FromUTF8("工程量"));
        own = ownCol >= 0 ? calc::ReadNumber(platform::ToUtf8(grid.CellGetValue(row, ownCol))) : 0.0;
    }
    const double submitted = calc::ReadNumber(link.strGongchengliang);
    const double difference = own - submitted;
    std::string change, ratio;
    if (difference > 0.003 || difference < -0.003) {
        change = platform::FormatFixed(difference, 2);
        ratio = submitted == 0 ? std::string("新增") : platform::FormatFixed(difference * 100 / submitted, 2) + "%";
    }
    set("(送审)工程量", link.strGongchengliang);
    set("审核增减量", change);
    set("审核增减比例", ratio);
    set("(送审)规格", link.strGuige);
    set("(送审)单位", link.strDanwei);
    const long nameCol = set("(送审)名称", link.strMingcheng);
    if (nameCol >= 0)
        grid.CellSetItemPtr(row, nameCol, const_cast<DUILIANG_ROW*>(&link));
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
    // The first linked submitted row of each own key, in list order.
    std::unordered_map<std::string, DUILIANG_ROW*> linkOf;
    for (const auto& submitted : m_listDuiliangRow)
        if (submitted->iFlag == 1)
            linkOf.try_emplace(ReconcileLinkedKey(*submitted, mode), submitted.get());
    // Own group value → the submitted value that corresponds to it.
    const std::map<std::string, std::string>* groups = mode == 2 ? &m_mapBuwei : mode == 3 ? &m_mapXitong
                                                    : mode == 4 ? &m_mapFenbu : nullptr;
    const long groupCol = groups ? FindViewColumnByHeader(wxString::FromUTF8(SubmittedGroupTitle(mode))) : -1;
    std::unordered_map<std::string, std::string> submittedOfOwn;
    if (groupCol >= 0)
        for (const auto& [submitted, own] : *groups)
            submittedOfOwn[own] = submitted;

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
        const auto link = linkOf.find(ReconcileOwnKey(own, mode));
        if (link != linkOf.end() && shown.insert(link->second).second)
            WriteReconcileLinkCells(*this, row, *link->second);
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
    std::unordered_map<std::string, std::vector<RowData*>> rowsOfKey;
    if (m_iReconcileMode == 1 && m_pReviewedProject)
        ForEachSubmittedProjectRow(*m_pReviewedProject,
                                   [&](RowData& row) { rowsOfKey[ReconcileOwnKey(row, mode)].push_back(&row); });
    for (const auto& submitted : m_listDuiliangRow) {
        const auto found = rowsOfKey.find(ReconcileSubmittedKey(*submitted, mode));
        submitted->listRow = found == rowsOfKey.end() ? std::vector<RowData*>() : found->second;
    }
}

platform::Database& CTableView::ReconcileDatabase()
{
    if (!m_Database)
        throw std::runtime_error("无法打开工程数据库。");
    return *m_Database;
}

void CTableView::UpdateReconcileRow(const DUILIANG_ROW& row)
{
    ManageFile().Access_UpdateReconcileRow(ReconcileDatabase(), row);
}

void CTableView::SaveGroupCorrespondence(const std::string& submitted, const std::string& own, const std::string& kind,
                                         const std::string& previous)
{
    ManageFile().Access_SaveGroupCorrespondence(ReconcileDatabase(), kind, submitted, own, previous);
}

void CTableView::SaveNameSpecCorrespondence(const std::string& key, const BIDUI_MING_GUI& correspondence)
{
    ManageFile().Access_SaveNameSpecCorrespondence(ReconcileDatabase(), key, correspondence);
}

void CTableView::DeleteCorrespondence(const std::string& kind, const std::string& value)
{
    ManageFile().Access_DeleteCorrespondence(ReconcileDatabase(), kind, value);
}

bool CTableView::ApplyReconcileChange(const std::function<void()>& change)
{
    try {
        platform::Transaction tx(ReconcileDatabase());
        change();
        tx.Commit();
        return true;
    } catch (const std::exception& e) {
        // Memory and grid may hold part of the change: the store, rolled
        // back, is what they become again.
        platform::ShowFailure(GetFrame(), wxString::FromUTF8("无法保存对量数据："), e);
    }
    DropMatchTree();
    m_Grid.RowSetCount(1);
    try {
        AdoptReconcileState(ManageFile().Access_ReadReconcileState(ReconcileDatabase()));
    } catch (const std::exception&) {
        // Unreadable now: nothing of the reconciliation is shown rather than
        // rows that disagree with the store.
        AdoptReconcileState(ReconcileState());
    }
    RefreshTableGrid();
    return false;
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
    const std::pair<int, void (CTableView::*)()> commands[] = {{37502, &CTableView::OnImportExcelForReconcile},
                                                                {37504, &CTableView::OnImportReviewedProject},
                                                                {37525, &CTableView::OnClearReconciliation},
                                                                {37506, &CTableView::OnShowUnmatched}};
    for (const auto& [id, handler] : commands)
        frame.Bind(wxEVT_MENU, [&frame, handler = handler](wxCommandEvent&) {
            if (auto* view = dynamic_cast<CTableView*>(frame.GetView()); view && !IsJinduRunning())
                (view->*handler)();
        }, id);
    // The unlinking range less 37506 and 37508, which are commands of their
    // own. The grid's menu reaches the frame under its item's alias.
    for (int id = 37505; id <= 37515; ++id) {
        if (id == 37506 || id == 37508)
            continue;
        auto unlink = [&frame](wxCommandEvent&) {
            if (auto* view = dynamic_cast<CTableView*>(frame.GetView()); view && !IsJinduRunning())
                view->OnUnlinkCorrespondence();
        };
        frame.Bind(wxEVT_MENU, unlink, id);
        frame.Bind(wxEVT_MENU, unlink, cmd::MenuId(id));
        AppFrame::MarkCommandsBuilt({id});
    }
    AppFrame::MarkCommandsBuilt({37502, 37504, 37525, 37506});
}
