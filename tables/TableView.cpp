#include "tables/TableView.h"

#include "ui/AppFrame.h"
#include "settings/store/ProgramState.h"
#include "ui/VeltranoDoc.h"
#include "tables/fill/TableKinds.h"
#include "ui/DialogJindu.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/DialogGrid.h"
#include "tables/TableFrame.h"
#include "ui/CommandIds.h"

#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <string>
#include <vector>

wxIMPLEMENT_DYNAMIC_CLASS(CTableView, wxView);

namespace {

// A column's style before the summary styles it: the grid's own look, the
// number column centred, the others left, both vertically centred.
constexpr long kPlainFixedAlign = 5;
constexpr long kPlainAlign = 4;
constexpr unsigned kPlainTextColour = 0x000000;

// The columns a reconciliation adds to the quantity summary of its mode, after
// every column the fill writes; mode 5 has none.
std::vector<TableColumn> ReconcileColumns(int mode, const SetKuandu& widths)
{
    if (mode != 1 && mode != 2 && mode != 4)
        return {};
    std::vector<TableColumn> columns{
        {"(送审)工程量", widths.iGong}, {"审核增减量", widths.iGong}, {"审核增减比例", widths.iGong}};
    if (mode == 2)
        columns.push_back({"(送审)楼层", widths.iBuwei});
    else if (mode == 4)
        columns.push_back({"(送审)分部", widths.iFenbu});
    columns.push_back({"(送审)名称", widths.iMing, false, true});
    columns.push_back({"(送审)规格", widths.iGuige, false, true});
    columns.push_back({"(送审)单位", widths.iDanwei});
    return columns;
}

constexpr char kUnevaluatedNotice[] = "行算不出工程量（计算式、增量、扣减或倍数没有值），按0计入，";

// After a fill, in the main frame's status bar: how many rows it counted 0
// for want of a value, and where the table marks them (a summary its
// lines, the calculation detail the rows themselves). When every row
// evaluates, an earlier fill's notice is taken away, anything else in the
// bar left. The notice is the table window's own (`frame`): it shows while
// that window is the active one.
void ReportUnevaluatedRows(int count, bool rowsListed, const wxWindow* frame)
{
    AppFrame* mainFrame = GetAppFrame();
    if (!mainFrame)
        return;
    const wxString notice = wxString::FromUTF8(kUnevaluatedNotice);
    if (count > 0)
        mainFrame->SetStatusPaneText(wxString::Format("%d", count) + notice +
                                         wxString::FromUTF8(rowsListed ? "以粉红底色标出" : "其汇总行以粉红底色标出"),
                                     frame);
    else if (mainFrame->StatusPaneTextOf(frame).Contains(notice))
        mainFrame->SetStatusPaneText(wxString(), frame);
}

}  // namespace

bool CTableView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    AppFrame* mainFrame = GetAppFrame();
    if (!mainFrame)
        return false;
    // The opener names the kind of the window it is about to create.
    m_strTableKind = Program().m_strTableName;
    auto* frame = new CTableFrame(doc, this, mainFrame->MdiParent());
    wxWindow* canvas = frame->GetCanvas();
    m_Grid.Create(wxRect(wxPoint(0, 0), canvas->GetClientSize()), canvas, IDC_TABLE_GRID);
    platform::SetUpVuRaVO(m_Grid);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Grid.GetWindow(), 1, wxEXPAND);
    canvas->SetSizer(sizer);
    m_Grid.RowSetCount(1);
    BindGridEvents();
    // The commands that show their results in a window of their own write
    // into this one, kept hidden for the view's life.
    m_pGridDialog = new CDialogGrid(frame, this);
    // The view's own commands: the frame's menu and the main toolbar reach
    // the active window's view.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFilePrintPreview(); }, cmd::ID_PRINT_PREVIEW);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFilePrint(); }, cmd::ID_PRINT);
    AppFrame::MarkCommandsBuilt({cmd::ID_PRINT_PREVIEW, cmd::ID_PRINT});
    m_onMatchTreeClick = [this](long row, long col, wxTreeItemData* node) {
        if (auto* item = dynamic_cast<MatchTreeItem*>(node); item && item->m_pRow)
            OnMatchTreeClick(row, col, item->m_pRow);
    };
    m_onCorrespondencePick = [this](long row, long col, const wxString& text) {
        OnCorrespondencePick(row, col, platform::ToUtf8(text));
    };
    frame->Show(true);
    return true;
}

CTableView::~CTableView()
{
    // What the window said in the status bar goes with it.
    if (AppFrame* mainFrame = GetAppFrame())
        mainFrame->ForgetStatusOf(GetFrame());
    // The frame may outlive the view for a moment: the dialog must not call
    // back into it meanwhile.
    if (m_pGridDialog) {
        m_pGridDialog->m_pTableView = nullptr;
        m_pGridDialog->Destroy();
    }
}

CTableFrame* CTableView::GetTableFrame() const
{
    return dynamic_cast<CTableFrame*>(GetFrame());
}

TableClass* CTableView::GetTable() const
{
    auto* document = dynamic_cast<CVeltranoDoc*>(GetDocument());
    return document ? document->m_pTable : nullptr;
}

bool CTableView::OpenProjectDatabase(const Project& project)
{
    if (m_Database)
        return true;
    try {
        // The whole file was read and checked when the project's rows were
        // loaded, which comes before any table window; reading it all again
        // made a large project's first summary wait for every page.
        m_Database = ordaline::OpenProjectDatabase(
            platform::PathInside(std::filesystem::path(project.strFolder), ordaline::kProjectDatabaseName),
            ordaline::ProjectCheck::Light);
    } catch (const std::exception&) {
        // The refresh then says once that the table cannot be built.
        m_Database.reset();
        return false;
    }
    return true;
}

void CTableView::CollectKeySets()
{
    const TableClass* table = GetTable();
    if (!table)
        return;
    // Rows in order mostly repeat the drawing, floor, room and system of the
    // row before: a value equal to the last one a set met is not looked up.
    struct Last {
        KeySet& set;
        const std::string* value = nullptr;
        void Add(const std::string& text)
        {
            if (value && *value == text)
                return;
            set.Add(text);
            value = &text;
        }
    };
    Last drawings{m_KeySets.drawings}, floors{m_KeySets.floors}, rooms{m_KeySets.rooms},
        systems{m_KeySets.systems}, names{m_KeySets.names};
    auto collect = [&](const RowData& row) {
        drawings.Add(row.strDrawName);
        floors.Add(row.strFenbu);
        rooms.Add(row.strBuwei);
        systems.Add(row.strXitong);
        names.Add(row.strMingcheng);
    };
    for (const auto& row : table->listRow)
        ForEachRowPart(*row, collect);
}

void CTableView::LayOutColumns(const std::vector<TableColumn>& columns, bool autoSizeRows)
{
    m_Grid.GridSetAllowAutoSizeRow(autoSizeRows ? 1 : 0);
    m_Grid.ColumnSetCount(static_cast<long>(columns.empty() ? 13 : columns.size()));
    m_Grid.RowSetCount(1);
    m_Grid.RowSetFixedCount(1);
    m_Grid.ColumnSetFixedCount(1);
    m_Grid.GridSetBackColor(0xFFFFFF);
    m_Grid.GridSetDrawTopLeftMost(0);
    m_Grid.GridSetSelBoxLineWidth(2);
    // Only the two summaries carry a typed text back to their rows; in the
    // statistics and the calculation detail no cell opens for a text that
    // would be lost.
    m_Grid.GridSetReadOnly(TableKind() == kSummaryTable || TableKind() == kBillSummaryTable ? 0 : 1);
    for (size_t i = 0; i < columns.size(); ++i) {
        const long col = static_cast<long>(i);
        m_Grid.CellSetText(0, col, columns[i].title);
        m_Grid.CellSetItemData(0, col, columns[i].textColumn ? 1 : 0);
        m_Grid.ColumnSetWidth(col, columns[i].width);
        // Every column starts from the plain style: what another mode or
        // kind styled at this place (a red, right-aligned, locked quantity)
        // must not stay on the column that stands here now.
        CDiDaColumn column = m_Grid.ColumnGetObject(col);
        column.SetiTextWrap(columns[i].wrap ? 1 : 0);
        column.SetnAlign(col == 0 ? kPlainFixedAlign : kPlainAlign);
        column.SetcrTextColor(kPlainTextColour);
        column.SetiReadOnly(0);
    }
}

void CTableView::ShowFilledRows(const std::vector<FilledRow>& rows)
{
    if (rows.empty())
        return;
    m_Grid.RowInsert(0, static_cast<long>(rows.size()), 1);
    long r = 0;
    for (const FilledRow& row : rows) {
        ++r;
        if (row.back)
            m_Grid.RowSetBackColor(r, *row.back);
        if (row.unevaluated)
            m_Grid.CellSetItemData(r, 0, kUnevaluatedRowMark);
        if (row.mergeTo > 1)
            m_Grid.GridMergeCells(r, 1, r, row.mergeTo);
        if (row.entry)
            m_Grid.CellSetItemPtr(r, 1, row.entry);
        else if (row.row)
            m_Grid.CellSetItemPtr(r, 1, row.row);
        for (const FilledCell& cell : row.cells) {
            m_Grid.CellSetText(r, cell.col, cell.text);
            if (cell.colour)
                m_Grid.CellSetTextColor(r, cell.col, *cell.colour);
            m_Grid.CellSetReadOnly(r, cell.col, cell.readOnly ? 1 : 0);
            if (cell.align >= 0)
                m_Grid.CellSetAlign(r, cell.col, cell.align);
            if (cell.dropDown)
                m_Grid.CellSetControl(r, cell.col, platform::kVuRaVODropDownButton);
        }
    }
}

void CTableView::RefreshTableGrid()
{
    TableClass* table = GetTable();
    if (!table || !table->pProject || !m_Grid.GetWindow())
        return;
    Project& project = *table->pProject;
    const std::string kind = TableKind();
    const SettingsBlock& settings = Program().AppSettings;

    // A tree of another summary mode's rows no longer fits.
    if (m_pMatchTree && m_iSummaryMode != m_iLastFillMode)
        DropMatchTree();
    // Everything that points at the entries of the last fill lets go before
    // they are replaced.
    m_Grid.GridSetAllowDraw(0);
    m_Grid.RowSetCount(1);
    if (CTableFrame* frame = GetTableFrame())
        frame->ClearEntryPanes();
    m_CutEntries.clear();
    m_bCutPending = 0;

    m_ScopeRows = ScopeRowsOf(*table, m_KeySets);
    FillSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.mode = m_iSummaryMode;
    snapshot.withLocation = m_iNameWithLocation == 1;
    snapshot.review = project.iShenji == 1;
    // The bill summary never keys by location: its 确认量 does not wait for it.
    snapshot.confirmed = settings.m_setHuizong.iQueren == 1 && m_iFiltered == 0 &&
                         (m_iNameWithLocation == 1 || kind == kBillSummaryTable);
    snapshot.editable = m_iEditable == 1;
    snapshot.show = settings.m_setHuizong;
    snapshot.widths = settings.m_setKuandu;
    snapshot.scopeRows = m_ScopeRows;
    snapshot.lists = m_FilterLists;
    snapshot.variables = &project.m_mapVariables;
    snapshot.billLibrary = &Program().m_listFenlei;

    // An imported submitted project is compared in whatever mode is shown;
    // an imported Excel summary only in the mode it was made in. Every fill
    // of the summary links the submitted project's rows again, as a window
    // opened afresh does: a line renamed, joined or made in a drawing
    // window is linked as the table opened again links it.
    if (kind == kSummaryTable && m_iReconcileMode == 1) {
        m_bSummarizeSubmitted = true;
        m_iReconcileSummaryMode = m_iSummaryMode;
    }
    if (kind == kSummaryTable) {
        std::vector<TableColumn> columns = SummaryLayout(m_iSummaryMode, snapshot.withLocation, snapshot.confirmed,
                                                         snapshot.review, settings.m_setHuizong, settings.m_setKuandu);
        if (!columns.empty() && m_iSummaryMode == m_iReconcileSummaryMode) {
            std::vector<TableColumn> reconcile = ReconcileColumns(m_iSummaryMode, settings.m_setKuandu);
            columns.insert(columns.end(), reconcile.begin(), reconcile.end());
        }
        LayOutColumns(columns, true);
    }
    else if (kind == kBillSummaryTable)
        LayOutColumns(BillSummaryLayout(m_iSummaryMode, snapshot.confirmed, snapshot.review, settings.m_setHuizong,
                                        settings.m_setKuandu),
                      true);
    else if (kind == kDetailTable)
        LayOutColumns(DetailLayout(m_iSummaryMode), false);
    m_iLastFillMode = m_iSummaryMode;

    FillResult result;
    try {
        if (!m_Database)
            throw std::runtime_error("无法打开工程数据库。");
        RunWithJindu(GetFrame(), [&](JinduState& progress) { result = FillTable(snapshot, *m_Database, progress); });
    } catch (const std::exception& e) {
        m_SummaryMaps.Clear();
        m_Grid.GridSetAllowDraw(1);
        platform::ShowMessage(wxString::FromUTF8("无法生成工程量表：") + platform::ToWx(platform::FailureText(e)),
                              platform::MessageButtons::Ok, platform::MessageIcon::Error, GetFrame());
        return;
    }
    m_SummaryMaps = std::move(result.maps);
    // The fill read its variables a moment ago; a read failing now leaves
    // the panes' subtotals without them rather than the table unfilled.
    m_PaneIncrements = IncrementVariables();
    try {
        LoadIncrementVariables(m_PaneIncrements, *m_Database);
    } catch (const std::exception&) {
    }
    m_pReviewedIncrementsOf = nullptr;
    // The statistics' columns are known only once its rows are grouped.
    if (!result.columns.empty())
        LayOutColumns(result.columns, false);
    ShowFilledRows(result.rows);
    ReportUnevaluatedRows(result.unevaluatedRows, kind == kDetailTable, GetFrame());
    if (kind == kSummaryTable || kind == kBillSummaryTable) {
        if (kind == kSummaryTable && m_bSummarizeSubmitted)
            SummarizeReviewedProject();
        // Styled and fitted while drawing is off: every row, the header too,
        // is measured once and the grid lays out and paints once.
        ApplySummaryColumnStyles();
        if (kind == kSummaryTable)
            ShowReconcileLinks();
        m_Grid.GridAutoSizeRows(0, m_Grid.RowGetCount() - 1);
        m_Grid.GridSetAllowDraw(1);
        return;
    }
    m_Grid.GridSetAllowDraw(1);
    m_Grid.RowSetHeight(0, m_Grid.RowGetHeight(0));
    if (kind != kDetailTable)
        SetupSummaryColumns();
}

void CTableView::SetupSummaryColumns()
{
    ApplySummaryColumnStyles();
    m_Grid.GridAutoSizeRows(1, m_Grid.RowGetCount() - 1);
}

void CTableView::ApplySummaryColumnStyles()
{
    if (TableKind() == kSummaryTable || TableKind() == kBillSummaryTable) {
        for (long col = 0; col < m_Grid.ColumnGetCount(); ++col) {
            const std::string title = platform::ToUtf8(m_Grid.CellGetValue(0, col));
            CDiDaColumn column = m_Grid.ColumnGetObject(col);
            if (title == "项目名称" || title == "项目位置" || title == "项目特征描述") {
                column.SetiTextWrap(1);
            } else if (title == "项目名称及规格" || title == "(送审)名称" || title == "(送审)规格") {
                column.SetiTextWrap(1);
                column.SetiReadOnly(1);
            } else if (title == "确认量") {
                column.SetnAlign(6);
                column.SetcrTextColor(0xFF0000);
            } else if (title == "工程量" || title == "(原)工程量" || title == "改动增减量" || title == "改动增减比例" ||
                       title == "(送审)工程量" || title == "审核增减量" || title == "审核增减比例") {
                column.SetnAlign(6);
                column.SetcrTextColor(0xFF0000);
                column.SetiReadOnly(1);
            } else if (title == "(送审)分部" || title == "(送审)楼层" || title == "(送审)系统" || title == "(送审)单位") {
                column.SetiReadOnly(1);
            }
        }
    }
}

const IncrementVariables& CTableView::PaneIncrementsOf(const Project* project)
{
    static const IncrementVariables kNone;
    const TableClass* table = GetTable();
    if (project && table && project == table->pProject)
        return m_PaneIncrements;
    if (!project || project != m_pReviewedProject)
        return kNone;
    if (m_pReviewedIncrementsOf != project) {
        m_ReviewedIncrements = IncrementVariables();
        try {
            LoadIncrementVariables(m_ReviewedIncrements, *m_pReviewedProject);
        } catch (const std::exception&) {
        }
        m_pReviewedIncrementsOf = project;
    }
    return m_ReviewedIncrements;
}
