#include "tables/TableFrame.h"

#include "ui/AppFrame.h"
#include "settings/store/ProgramState.h"
#include "ui/CommandIds.h"
#include "ui/MainToolBar.h"
#include "ui/MenuResources.h"
#include "tables/fill/TableKinds.h"
#include "ui/WindowSlots.h"
#include "export/TableExport.h"
#include "settings/store/SettingsDatabase.h"
#include "ui/DialogJindu.h"
#include "ui/WindowDeletion.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "settings/DialogVtSet.h"
#include "tables/InstallStatistics.h"
#include "tables/PricingExport.h"
#include "tables/reconcile/ReconcileState.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"

#include <wx/aui/dockart.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kExportWithDetailsButton = 13;
// 表格: the project's other table kinds, one command per kind from
// cmd::ID_TABLE_KIND_FIRST on.
constexpr std::array<const char*, 4> kTableKinds = {kSummaryTable, kBillSummaryTable, kStatisticsTable, kDetailTable};

wxAuiPaneInfo DockedPane(const char* name, const char* caption)
{
    return wxAuiPaneInfo()
        .Name(name)
        .Caption(wxString::FromUTF8(caption))
        .BestSize(260, 260)
        .MinSize(100, 100)
        .CloseButton(false)
        .Floatable(true);
}

// Where each pane's size is kept in the settings.
struct PaneSizeSlot {
    const char* name;
    int SetTablePanes::*width;
    int SetTablePanes::*height;
};

constexpr PaneSizeSlot kPaneSizeSlots[] = {
    {"203", &SetTablePanes::i203Width, &SetTablePanes::i203Height},
    {"202", &SetTablePanes::i202Width, &SetTablePanes::i202Height},
    {"219", &SetTablePanes::i219Width, &SetTablePanes::i219Height},
    {"221", &SetTablePanes::i221Width, &SetTablePanes::i221Height},
    {"222", &SetTablePanes::i222Width, &SetTablePanes::i222Height},
};

}  // namespace

CTableFrame::CTableFrame(wxDocument* doc, CTableView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName()),
      m_strTableKind(view->TableKind()),
      m_iRefreshSeen(Program().m_iTableRefreshRequests)
{
    // The menu bar of this window kind shows while it is the active child.
    SetMenuBar(frame::CreateMenuBar(cmd::IDR_TABLE));
    AddTableKindMenu();
    m_aui.SetManagedWindow(this);
    m_wndCanvas = new wxPanel(this, wxID_ANY);
    m_wndCanvas->SetBackgroundColour(*wxWHITE);
    m_aui.AddPane(m_wndCanvas, wxAuiPaneInfo().Name("view").CenterPane());

    m_wndGuolv = new CTableGuolv(this);
    m_aui.AddPane(m_wndGuolv, DockedPane("203", "过滤设置").Left().Layer(1).LeftDockable(true)
                                  .RightDockable(false).TopDockable(false).BottomDockable(false));
    const bool summary = m_strTableKind == kSummaryTable;
    if (summary || m_strTableKind == kBillSummaryTable) {
        m_wndRow = new CTableRow(this);
        m_wndFenzu = new CFenzu(this);
        m_wndShenRow = new CShenRow(this);
        m_wndShenFenzu = new CShenFenzu(this);
        m_aui.AddPane(m_wndRow, DockedPane("202", "明细窗口").Bottom().BestSize(100, 260).Row(0)
                                    .LeftDockable(false).RightDockable(false).TopDockable(false));
        m_aui.AddPane(m_wndFenzu, DockedPane("219", "明细统计").Bottom().Row(0).Position(1));
        // The review twins show only while a submitted project is
        // reconciled; in the bill summary they are never docked in view.
        m_aui.AddPane(m_wndShenRow, DockedPane("221", "(送审)明细窗口").Bottom().Row(1).Hide());
        m_aui.AddPane(m_wndShenFenzu, DockedPane("222", "(送审)明细统计").Bottom().Row(1).Position(1).Hide());
    }
    ApplyKeptPaneSizes();
    m_aui.Update();
    m_aui.SizeDocksWhenSized([this] {
        m_bPanesSized = true;
        FitRowPaneToColumns(m_wndRow, m_wndFenzu);
        FitRowPaneToColumns(m_wndShenRow, m_wndShenFenzu);
    });

    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSaveCurrentOrder(); }, cmd::ID_SAVE_ORDER);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnToggleEditState(); }, cmd::ID_EDIT_STATE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OpenSettingsWindow(this, nullptr, 2); }, cmd::ID_TABLE_SETTINGS);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CTableView* view = ActiveTableView())
            view->SortByDefaultOrder();
    }, cmd::ID_SORT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CTableView* view = ActiveTableView())
            view->OnRestoreDefaultOrder();
    }, cmd::ID_RESTORE_ORDER);
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        if (event.GetActive())
            OnChildActivate();
        event.Skip();
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CTableView* view = ActiveTableView())
            view->OnExportToExcel();
    }, cmd::ID_EXPORT_TO_EXCEL);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CTableView* view = ActiveTableView())
            view->OnExportWithDetails();
    }, cmd::ID_EXPORT_WITH_DETAILS);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CTableView* view = ActiveTableView(); view && !IsJinduRunning())
            view->OnFilterData();
    }, cmd::ID_FILTER_DATA);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CTableView* view = ActiveTableView(); view && !IsJinduRunning())
            view->OnSummarizeAll();
    }, cmd::ID_SUMMARIZE_ALL);
    AppFrame::MarkCommandsBuilt({cmd::ID_SAVE_ORDER, cmd::ID_EDIT_STATE, cmd::ID_TABLE_SETTINGS, cmd::ID_SORT,
                                   cmd::ID_RESTORE_ORDER, cmd::ID_EXPORT_TO_EXCEL, cmd::ID_EXPORT_WITH_DETAILS,
                                   cmd::ID_FILTER_DATA, cmd::ID_SUMMARIZE_ALL});
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CTableView* view = ActiveTableView())
            view->OnExportPricingFormat();
    }, cmd::ID_PRICING_EXPORT);
    // Only the summaries hold the entries the pricing lines are made of.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(m_strTableKind == kSummaryTable || m_strTableKind == kBillSummaryTable);
    }, cmd::ID_PRICING_EXPORT);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(OffersExportWithDetails(m_strTableKind));
    }, cmd::ID_EXPORT_WITH_DETAILS);
    // The statistics is laid out anew from its rows at every fill: it keeps
    // no order of its own and stores no cell edit, so it offers neither.
    for (const int command : {cmd::ID_SORT, cmd::ID_SAVE_ORDER, cmd::ID_EDIT_STATE})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            event.Enable(m_strTableKind != kStatisticsTable);
        }, command);
    for (const int command : {cmd::ID_RISER_STATISTICS, cmd::ID_Y_PART_STATISTICS, cmd::ID_DUCT_STATISTICS})
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) {
            if (CTableView* view = ActiveTableView())
                view->OnInstallationStatistics(command);
        }, command);
    AppFrame::MarkCommandsBuilt(
        {cmd::ID_PRICING_EXPORT, cmd::ID_RISER_STATISTICS, cmd::ID_Y_PART_STATISTICS, cmd::ID_DUCT_STATISTICS});
    BindAutoAssignCommands(*this);
    BindReconcileCommands(*this);
}

CTableFrame::~CTableFrame()
{
    KeepPaneSizes();
    m_aui.UnInit();
}

void CTableFrame::ApplyKeptPaneSizes()
{
    const SetTablePanes& kept = Program().AppSettings.m_setTablePanes;
    // A size the user gave is taken as given, up to four fifths of the window.
    if (kept != SetTablePanes{})
        m_aui.SetDockSizeConstraint(0.8, 0.8);
    for (const PaneSizeSlot& slot : kPaneSizeSlots) {
        wxAuiPaneInfo& pane = m_aui.GetPane(slot.name);
        const int width = kept.*slot.width;
        const int height = kept.*slot.height;
        if (!pane.IsOk() || width <= 0 || height <= 0)
            continue;
        // A dock takes the size of its panes' best size; panes side by side
        // in one dock share its length in proportion to their widths.
        pane.BestSize(width, height);
        pane.dock_proportion = width;
    }
}

void CTableFrame::KeepPaneSizes()
{
    ProgramState& app = Program();
    SetTablePanes sizes = app.AppSettings.m_setTablePanes;
    for (const PaneSizeSlot& slot : kPaneSizeSlots) {
        const wxAuiPaneInfo& pane = m_aui.GetPane(slot.name);
        // A hidden or floating pane keeps the size it had docked in view.
        if (!pane.IsOk() || !pane.IsShown() || !pane.IsDocked() || !pane.window)
            continue;
        const wxSize size = pane.window->GetSize();
        if (size.x <= 0 || size.y <= 0)
            continue;
        sizes.*slot.width = size.x;
        sizes.*slot.height = size.y;
    }
    if (!app.m_dbSet || sizes == app.AppSettings.m_setTablePanes)
        return;
    try {
        StoreTablePanes(*app.m_dbSet, app.AppSettings, sizes);
    } catch (const std::exception&) {
        // The window is going away, maybe with the program: the panes open
        // in their last kept sizes again, which is all that is lost.
    }
}

CTableView* CTableFrame::ActiveTableView() const
{
    return dynamic_cast<CTableView*>(GetView());
}

void CTableFrame::ClearEntryPanes()
{
    for (CFenzu* pane : {m_wndFenzu, static_cast<CFenzu*>(m_wndShenFenzu)})
        if (pane)
            pane->Clear();
    for (CDetailGridPane* pane : {static_cast<CDetailGridPane*>(m_wndRow), static_cast<CDetailGridPane*>(m_wndShenRow)})
        if (pane)
            pane->ClearRows();
    if (m_wndRow)
        m_wndRow->m_LocateRows.clear();
    if (CTableView* view = ActiveTableView())
        view->ForgetEntryRows();
}

void CTableFrame::ShowReviewPanes(bool shown)
{
    bool appeared = false;
    for (wxWindow* pane : {static_cast<wxWindow*>(m_wndShenRow), static_cast<wxWindow*>(m_wndShenFenzu)})
        if (pane) {
            wxAuiPaneInfo& info = m_aui.GetPane(pane);
            appeared = appeared || (shown && !info.IsShown());
            info.Show(shown);
        }
    m_aui.Update();
    if (appeared && m_bPanesSized)
        FitRowPaneToColumns(m_wndShenRow, m_wndShenFenzu);
}

void CTableFrame::FitRowPaneToColumns(CDetailGridPane* rows, wxWindow* groups)
{
    if (!rows || !groups)
        return;
    wxAuiPaneInfo& rowsPane = m_aui.GetPane(rows);
    wxAuiPaneInfo& groupsPane = m_aui.GetPane(groups);
    // The two share a width only side by side in one row of docked panes.
    if (!rowsPane.IsOk() || !groupsPane.IsOk() || !rowsPane.IsShown() || !groupsPane.IsShown() ||
        !rowsPane.IsDocked() || !groupsPane.IsDocked() || rowsPane.dock_direction != groupsPane.dock_direction ||
        rowsPane.dock_layer != groupsPane.dock_layer || rowsPane.dock_row != groupsPane.dock_row)
        return;
    const int now = rows->GetSize().x;
    const int both = now + groups->GetSize().x;
    // The rows' columns first (小计 and 合计 come last); the group tree
    // keeps at least its least width.
    const int width = std::min(rows->ColumnsWidth(), both - std::max(groupsPane.min_size.x, 0));
    if (width <= now)
        return;
    // A dock shares its length in proportion, borders included: proportions
    // of the widths with their borders give the panes these widths.
    const int border = m_aui.GetArtProvider()->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE);
    rowsPane.dock_proportion = width + (rowsPane.HasBorder() ? 2 * border : 0);
    groupsPane.dock_proportion = both - width + (groupsPane.HasBorder() ? 2 * border : 0);
    m_aui.Update();
}

void CTableFrame::RowsChangedHere()
{
    ProgramState& app = Program();
    // A request this window has not answered yet (its activation came while
    // a worker held the rows) stays unanswered.
    const bool answered = m_iRefreshSeen == app.m_iTableRefreshRequests;
    app.RequestTableRefresh();
    if (answered)
        m_iRefreshSeen = app.m_iTableRefreshRequests;
}

std::vector<CTableFrame*> CTableFrame::OpenOver(const TableClass* table)
{
    std::vector<CTableFrame*> frames;
    AppFrame* mainFrame = GetAppFrame();
    if (!table || !mainFrame)
        return frames;
    for (wxMDIChildFrame* child : mainFrame->ChildFrames()) {
        auto* tableFrame = dynamic_cast<CTableFrame*>(child);
        const CTableView* view = tableFrame ? tableFrame->ActiveTableView() : nullptr;
        if (view && view->GetTable() == table && !frame::IsClosing(*tableFrame))
            frames.push_back(tableFrame);
    }
    return frames;
}

void CTableFrame::ShowReviewStarted()
{
    CTableView* view = ActiveTableView();
    const TableClass* table = view ? view->GetTable() : nullptr;
    if (!table || !table->pProject || frame::IsClosing(*this))
        return;
    if (m_wndRow)
        m_wndRow->SetupDetailRowColumns(*table->pProject);
    if (m_wndShenRow)
        m_wndShenRow->SetupReviewRowColumns(*table->pProject);
    view->RefreshTableGrid();
}

void CTableFrame::OnChildActivate()
{
    // An activation as the windows go (the program or this window closing)
    // starts nothing: the main frame may be half gone, and a refill would
    // run its progress dialog under windows on their way out.
    if (frame::IsClosing(*this))
        return;
    ProgramState& app = Program();
    if (AppFrame* mainFrame = GetAppFrame()) {
        mainFrame->ShowStatusOf(this);
        frame::CMainToolBar& bar = mainFrame->GetMainToolBar();
        const int count = bar.GetCount();
        auto show = [&](int position, bool visible) {
            if (position < count)
                bar.SetButtonVisible(position, visible);
        };
        for (int position = 0; position < kFirstTableButton; ++position)
            show(position, false);
        if (m_strTableKind == kDetailTable) {
            for (int position = kFirstTableButton; position <= kLastTableButton; ++position)
                show(position, position == 9 || (position >= 15 && position <= 17));
        } else {
            // 10, 11 and 14 (print, preview, pricing export) keep their state.
            for (int position : {9, 12, 13, 15, 16, 17, 18, 19, 20})
                show(position, position != kExportWithDetailsButton || OffersExportWithDetails(m_strTableKind));
            if (kEditStateButton < count)
                bar.SetButtonImage(kEditStateButton, cmd::IMAGE_EDIT_OFF);
        }
        for (int position = 21; position <= 71; ++position)
            show(position, false);
        bar.AdjustLayout();
    }

    // Every table window answers each request once: one window's activation
    // never leaves another showing rows that were freed meanwhile.
    const int requests = app.m_iTableRefreshRequests;
    app.m_iTableRefreshFlag = 0;
    // While a task's worker holds the rows the request waits for the next
    // activation.
    if (IsJinduRunning())
        return;
    if (requests != m_iRefreshSeen) {
        m_iRefreshSeen = requests;
        if (ActiveTableView() && m_wndGuolv) {
            m_wndGuolv->FillFilterGrids();
            m_wndGuolv->OnResetFilter();
        }
    }
    // Back from a located row's drawing: its group shows again.
    if (CTableView* view = ActiveTableView())
        view->ShowPendingRowsOnActivate();
}

void CTableFrame::AddTableKindMenu()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    auto* menu = new wxMenu;
    for (std::size_t i = 0; i < kTableKinds.size(); ++i) {
        if (m_strTableKind == kTableKinds[i])
            continue;
        const int command = cmd::ID_TABLE_KIND_FIRST + static_cast<int>(i);
        menu->Append(cmd::MenuId(command), wxString::FromUTF8(kTableKinds[i]));
        AppFrame::MarkCommandsBuilt({command});
        Bind(wxEVT_MENU, [this, kind = std::string(kTableKinds[i])](wxCommandEvent&) {
            const CTableView* view = ActiveTableView();
            if (view && view->GetTable() && !IsJinduRunning())
                openers::OpenTable(view->GetTable(), kind);
        }, command);
    }
    // After 操作, before the menus every window shares.
    const int operations = bar->FindMenu(wxString::FromUTF8("操作"));
    bar->Insert(operations == wxNOT_FOUND ? bar->GetMenuCount() : static_cast<std::size_t>(operations) + 1, menu,
                wxString::FromUTF8("表格"));
}

void CTableFrame::OnSaveCurrentOrder()
{
    CTableView* view = ActiveTableView();
    if (!view)
        return;
    PaixuKind kind;
    if (m_strTableKind == kSummaryTable)
        kind = PaixuKind::Quantity;
    else if (m_strTableKind == kBillSummaryTable)
        kind = PaixuKind::Bill;
    else
        return;
    if (view->m_iSummaryMode < 1 || view->m_iSummaryMode > 6 || !view->m_Database)
        return;
    std::vector<PaixuRecord> records;
    for (long row = 1; row < view->m_Grid.RowGetCount(); ++row) {
        const auto* entry = view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(row, 1);
        // A norm line goes with its bill row.
        if (entry && !entry->listRow.empty() && !entry->bNormLine)
            records.push_back(PaixuRecordOf(*entry->listRow.front(), kind));
    }
    try {
        ManageFile().Access_WritePaixu(*view->m_Database, kind, view->m_iSummaryMode, records);
    } catch (const std::exception& e) {
        platform::ShowMessage(wxString::FromUTF8("无法保存当前顺序：") + platform::ToWx(platform::FailureText(e)),
                              platform::MessageButtons::Ok, platform::MessageIcon::Error, this);
        return;
    }
    platform::Inform(wxString::FromUTF8("保存完毕"), this);
}

void CTableFrame::OnToggleEditState()
{
    CTableView* view = ActiveTableView();
    if (!view || m_strTableKind == kStatisticsTable)
        return;
    view->m_iEditable = view->m_iEditable == 0 ? 1 : 0;
    const short readOnly = view->m_iEditable ? 0 : 1;
    if (AppFrame* mainFrame = GetAppFrame()) {
        frame::CMainToolBar& bar = mainFrame->GetMainToolBar();
        if (kEditStateButton < bar.GetCount())
            bar.SetButtonImage(kEditStateButton, view->m_iEditable ? cmd::IMAGE_EDIT_ON : cmd::IMAGE_EDIT_OFF);
    }
    CVuRaVO& grid = view->m_Grid;
    for (long col = 0; col < grid.ColumnGetCount(); ++col) {
        const std::string title = platform::ToUtf8(grid.CellGetValue(0, col));
        if (title != "项目名称" && title != "项目位置" && title != "单位" && title != "项目编码" &&
            title != "项目特征描述" && title != "计量单位")
            continue;
        grid.ColumnGetObject(col).SetiReadOnly(readOnly);
        // Cells written by the fill carry their own state; a norm line's
        // and a heading's stay read-only.
        const bool entries = m_strTableKind == kSummaryTable || m_strTableKind == kBillSummaryTable;
        for (long row = 1; row < grid.RowGetCount(); ++row) {
            const auto* entry = entries ? grid.CellGetItemPtr<HUIZONG_VAL>(row, 1) : nullptr;
            grid.CellSetReadOnly(row, col, entries && (!entry || entry->bNormLine) ? 1 : readOnly);
        }
    }
}
