// The quantity table window as a user opens it from the project tree.
#include "app/manager/ManagerFixture.h"
#include "settings/store/SettingsSchema.h"
#include "support/GridClipboard.h"
#include "ui/MainToolBar.h"
#include "app/manager/ManageTreeWnd.h"
#include "settings/store/SettingsPageStore.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/ChildFrame.h"
#include "settings/DialogVtSet.h"
#include "settings/SettingsPages.h"
#include "tables/DialogHuizong.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/aui/dockart.h>
#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <vector>
#include <cstdlib>
#include <functional>

namespace {

using namespace managertest;

// Fixture that drives quantity table windows of two projects, A and B, each with one drawing 一层. A
// test first writes rows into a project's file with StoreRows, then calls Start() and OpenTable,
// so the program reads those rows as it opens the project. From there it acts on the window with
// grid and menu events handed straight to the handlers, and checks three places that have to
// agree: the grid's texts, the live rows in the project's pTable, and the file read back on a
// connection of its own. The toolbar, status bar and captured messages come from the base
// fixture's main frame.
class TableWindowTest : public ManagerTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the project folders and the register are made with
        // its helpers.
        ManagerTest::SetUp();
        folder = MakeProject("A", {"一层"});
        other = MakeProject("B", {"一层"});
        WriteRegister([&](platform::Database& db) {
            AddRoot(db, folder);
            AddRoot(db, other);
        });
    }

    // Stores main rows (name, formula, increment, deduction) in a project.
    void StoreRows(const std::vector<std::array<const char*, 4>>& rows, const std::string& in = {},
                   const std::vector<ZJ_Val>& variables = {})
    {
        // Writes through a Project and a ManageFile of its own and closes them again, so the rows
        // lie in the file before the program opens it. Called once the project is open, it would
        // not touch the live rows a window shows.
        Project project;
        // An empty `in` stands for project A. A test that needs different data in B passes
        // `other`.
        project.strFolder = in.empty() ? folder : in;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        int id = 0;
        for (const auto& [name, formula, increment, deduction] : rows) {
            RowData row;
            // Rows are numbered from 1 in the order given, in both iCount and iShunxu. Tests count
            // on this when they address a row in SQL: "WHERE iCount=2" is the second row of the
            // list.
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = name;
            row.strGong = formula;
            row.strDinge = increment;
            row.strQingdan = deduction;
            // A multiplier of "1" leaves a row's total equal to its subtotal, and the one floor,
            // room and drawing put the rows into a single group. Tests that need another
            // multiplier or number of decimals update the file afterwards.
            row.strXishu = "1";
            row.strFenbu = "1F";
            row.strBuwei = "卫生间";
            row.strDrawName = "一层";
            store.Access_AddRow(project.Db(), row);
        }
        // The category list passed along holds only the first variable's category, so the
        // variables of one call have to share it. A formula refers to a variable as
        // {category&name}: with {"类", "增", "5", "", 1} stored, the increment {类&增} counts as 5.
        if (!variables.empty())
            store.Access_WriteZJ(project.Db(), std::vector<std::string>{variables[0].strLeibie}, variables);
        store.Access_Close(project);
    }

    // Opens the project from the tree, then the table window of that kind.
    CTableView* OpenTable(const char* kind, const char* projectName = "A")
    {
        // The double click on the drawing opens the project together with its drawing window, and
        // only then is there a pTable to open a table on. The result is null if the project did
        // not open or the window is of another type, so callers assert on it before use.
        DoubleClick(Find({projectName, "一层"}));
        Project* project = FindProject(projectName);
        if (!project || !project->database)
            return nullptr;
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), kind));
        // Lets events posted while the window opened run before a test reads its grid.
        testsupport::RunEventLoopFor(50ms);
        return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
    }

    // Row 0 of a grid holds the titles, so RowTexts(grid, 0) gives the header and rows from 1 give
    // data.
    static std::vector<std::string> RowTexts(const CVuRaVO& grid, long row)
    {
        std::vector<std::string> texts;
        for (long col = 0; col < grid.ColumnGetCount(); ++col)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        return texts;
    }

    // Starts below the titles, so element 0 of the result is grid row 1.
    static std::vector<std::string> Column(const CVuRaVO& grid, long col)
    {
        std::vector<std::string> texts;
        for (long row = 1; row < grid.RowGetCount(); ++row)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        return texts;
    }

    // A key or click of the table grid, as the grid reports it to its parent.
    static void SendGrid(CTableView* view, wxEventType type, long key, long flags, long row = -1, long col = -1)
    {
        // The event goes to the grid's parent and is handled before this returns, so a test can
        // check the outcome on the next line. It only reports: the grid's own part of an action,
        // such as selecting cells, changing a text or widening a column, has to be done
        // beforehand. Row and column -1 mean no cell, as for keys.
        CVuRaVOEvent event(type, CTableView::IDC_TABLE_GRID);
        event.nChar = key;
        event.nFlags = flags;
        event.nRow = row;
        event.nCol = col;
        view->m_Grid.GetWindow()->GetParent()->GetEventHandler()->ProcessEvent(event);
    }
    static void Select(CTableView* view, long top, long left, long bottom, long right)
    {
        testsupport::SelectGridBlock(*view->m_Grid.GetWindow(), top, left, bottom, right);
    }
    static void SetClipboard(const wxString& text) { testsupport::SetClipboardText(text); }
    static std::string Clipboard() { return testsupport::ClipboardText(); }
    // The stored mark flags of the project's main rows, by row number.
    std::vector<std::string> StoredFlags()
    {
        // A second, read-only connection sees only what has been committed. Flags that were
        // changed in memory, or written in a transaction still open, would not show here.
        auto db = platform::Database::Open(std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadOnly);
        std::vector<std::string> flags;
        auto query = db.Prepare("SELECT strFlag FROM Row ORDER BY iCount");
        while (query.Step())
            flags.push_back(query.GetText(0));
        return flags;
    }

    static CTableFrame* FrameOf(CTableView* view) { return dynamic_cast<CTableFrame*>(view->GetFrame()); }

    // 表格显示设置 (37259) of a table window; the settings window is modal,
    // so `use` runs inside its loop, after which it is closed.
    static void OpenTableSettings(CTableView* view, const std::function<void(CDialogVtSet&)>& use)
    {
        // Queued before the command is sent, because the command does not return until the modal
        // loop ends; queued afterwards, the function would come too late to close the window. For
        // the same reason `use` may refer to the caller's local variables: they outlive the loop
        // it runs in.
        wxTheApp->CallAfter([use] {
            for (wxWindow* top : wxTopLevelWindows) {
                auto* window = dynamic_cast<CDialogVtSet*>(top);
                // Only a window that is running modally can take EndModal, so others are passed
                // over.
                if (!window || !window->IsModal())
                    continue;
                use(*window);
                window->EndModal(wxID_CANCEL);
            }
        });
        wxCommandEvent open(wxEVT_MENU, 37259);
        FrameOf(view)->GetEventHandler()->ProcessEvent(open);
    }

    // A left drag with the real pointer from `from` by `by`, in steps, as a hand
    // drags a sash.
    static void DragBy(wxPoint from, wxSize by)
    {
        wxUIActionSimulator mouse;
        mouse.MouseMove(from);
        // Simulated mouse input passes through the system's event queue, so the loop has to run
        // between the steps for the window to see the move, the press and the release one after
        // the other.
        testsupport::RunEventLoopFor(50ms);
        mouse.MouseDown();
        testsupport::RunEventLoopFor(50ms);
        // Multiplying before dividing makes the last step land exactly on the target: for -30 the
        // steps are -7, -15, -22 and -30, whereas adding up a rounded quarter four times would
        // stop at -28.
        for (int step = 1; step <= 4; ++step) {
            mouse.MouseMove(from + wxSize(by.x * step / 4, by.y * step / 4));
            testsupport::RunEventLoopFor(30ms);
        }
        mouse.MouseUp();
        testsupport::RunEventLoopFor(200ms);
    }

    // Brings the window's tab to the front and gives the handlers of that activation, such as a
    // requested refill or the toolbar's change of buttons, time to finish.
    void Activate(CTableView* view)
    {
        FrameOf(view)->Activate();
        testsupport::RunEventLoopFor(100ms);
    }

    // Folder of project A, the default target of StoreRows and the project whose file StoredFlags
    // reads.
    std::string folder;
    // Folder of project B, needed where two projects' windows are compared.
    std::string other;
};

}  // namespace

TEST_F(TableWindowTest, TheSummaryOpensFilledWithOneRowPerItem)
{
    // A row counts formula plus increment less deduction. The first lamp gives 6, its "=6" being a
    // result written behind the formula; the second gives 4 + 1 - 0.5 = 4.5. Together they make
    // the 10.50 expected below, while the switch stays at 2.00.
    StoreRows({{"灯具", "2*3=6", "", ""}, {"灯具", "4", "1", "0.5"}, {"开关", "2", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    const CVuRaVO& grid = view->m_Grid;
    EXPECT_EQ(RowTexts(grid, 0), (std::vector<std::string>{"序号", "项目名称", "单位", "工程量"}));
    ASSERT_EQ(grid.RowGetCount(), 3);
    // Lights before switches: the category order of a summary without a
    // saved order.
    EXPECT_EQ(RowTexts(grid, 1), (std::vector<std::string>{"1", "灯具", "", "10.50"}));
    EXPECT_EQ(RowTexts(grid, 2), (std::vector<std::string>{"2", "开关", "", "2.00"}));
    // Each summary row carries its entry, whose rows are the project's.
    auto* entry = grid.CellGetItemPtr<HUIZONG_VAL>(1, 1);
    // The entry hangs on the cell in column 1, the name in this layout. Two rows behind it show
    // that the lamps were merged into one line and are still reachable one by one.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->listRow.size(), 2u);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(TableWindowTest, AFailedFillShowsOneMessageAndAnEmptyTable)
{
    StoreRows({{"灯具", "1", "", ""}});
    {
        // A table the fill reads is gone: the store fails under the fill.
        auto db = platform::Database::Open(std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadWrite);
        // Done before Start(), so the window's very first fill runs into the failure and there is
        // no earlier content that could stay on show.
        db.Execute("DROP TABLE ZJ_Val");
    }
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    // One row is the title row alone: a fill that fails midway may leave neither lines in the grid
    // nor entries in the maps.
    EXPECT_EQ(view->m_Grid.RowGetCount(), 1);
    EXPECT_TRUE(view->m_SummaryMaps.Empty());
    // The double-click that opened the project opened its drawing too, whose
    // data-add page says on its own that it cannot read the increments.
    std::vector<wxString> table;
    for (const wxString& text : m_messages.Texts())
        if (!text.StartsWith(U("增量数据无法读取")))
            table.push_back(text);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_TRUE(table[0].StartsWith(U("无法生成工程量表")));
}

TEST_F(TableWindowTest, PanesAndToolbarButtonsFollowTheTableKind)
{
    StoreRows({{"灯具", "1", "", ""}});
    Start();
    struct Case {
        const char* kind;
        // Panes that exist but stay hidden are listed with false, because the check below counts
        // them too.
        std::vector<std::pair<const char*, bool>> panes;  // name, shown
        std::vector<int> shownButtons;
    };
    const Case cases[] = {
        {"工程量汇总表", {{"203", true}, {"202", true}, {"219", true}, {"221", false}, {"222", false}},
         {9, 12, 13, 15, 16, 17, 18, 19, 20}},
        {"工程量计算明细表", {{"203", true}}, {9, 15, 16, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CTableView* view = OpenTable(c.kind);
        ASSERT_NE(view, nullptr);
        CTableFrame* frame = FrameOf(view);
        wxAuiManager& aui = frame->GetAuiManager();
        size_t docked = 0;
        for (const auto& [name, shown] : c.panes) {
            wxAuiPaneInfo& pane = aui.GetPane(name);
            ASSERT_TRUE(pane.IsOk()) << name;
            EXPECT_EQ(pane.IsShown(), shown) << name;
            EXPECT_FALSE(pane.HasCloseButton()) << name;
            ++docked;
        }
        // The total catches a pane nobody listed. For the summary it is five named panes plus the
        // table, six in all; for the detail one plus the table.
        EXPECT_EQ(aui.GetAllPanes().GetCount(), docked + 1);  // and the table itself
        EXPECT_EQ(aui.GetPane("203").dock_direction, wxAUI_DOCK_LEFT);

        frame::CMainToolBar& bar = m_mainFrame->GetMainToolBar();
        // The toolbar belongs to the main frame and is shared by its windows, so the table window
        // has to be active before the buttons are read.
        Activate(view);
        std::vector<int> shown;
        // Positions 10, 11 and 14 are left out of the comparison, whatever their state; 12 and 13
        // inside that range are still compared. The bound on GetCount() keeps the loop within the
        // bar.
        for (int position = 0; position <= 71 && position < bar.GetCount(); ++position)
            if (bar.IsButtonVisible(position) && !(position >= 10 && position <= 14 && position != 12 && position != 13))
                shown.push_back(position);
        EXPECT_EQ(shown, c.shownButtons);
        // Closed before the next kind opens, so each case starts without the previous table
        // window.
        frame->Close(true);
        testsupport::RunEventLoopFor(100ms);
    }
}

// The filter pane and the detail pane keep the sizes the user dragged them
// to: the table window opened again shows them so, from the settings.
TEST_F(TableWindowTest, PanesOpenAgainInTheSizesTheUserDraggedThemTo)
{
    StoreRows({{"灯具", "1", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    Activate(view);
    CTableFrame* frame = FrameOf(view);
    // The positions of the sashes are worked out from the art provider's own metrics, so the drags
    // hit them whatever border, sash and caption sizes are in use.
    wxAuiDockArt* art = frame->GetAuiManager().GetArtProvider();
    const int border = art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE);
    const int sash = art->GetMetric(wxAUI_DOCKART_SASH_SIZE);
    const int caption = art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
    const wxSize filterBefore = frame->GetFilterPane()->GetSize();
    const wxSize rowsBefore = frame->GetRowPane()->GetSize();

    // The sash right of the filter pane, 40 pixels to the left; the sash
    // above the detail pane's caption, 30 pixels up.
    const wxRect filter = frame->GetFilterPane()->GetScreenRect();
    // GetRight() is the last pixel inside the pane. One more pixel and the border lead to the
    // start of the sash, and half the sash to its middle. Halfway down the pane, the pointer is
    // clear of the corners.
    DragBy({filter.GetRight() + 1 + border + sash / 2, filter.y + filter.height / 2}, {-40, 0});
    // Read after the first drag, which may have moved or resized the detail pane. The way up from
    // its top edge crosses the caption, the border and half the sash.
    const wxRect rows = frame->GetRowPane()->GetScreenRect();
    DragBy({rows.x + rows.width / 2, rows.y - caption - border - sash / 2 - 1}, {0, -30});
    const wxSize filterDragged = frame->GetFilterPane()->GetSize();
    const wxSize rowsDragged = frame->GetRowPane()->GetSize();
    // Two pixels of play are allowed between the pointer's way and the resulting size. The later
    // checks compare with the size actually reached and allow none.
    EXPECT_NEAR(filterDragged.x, filterBefore.x - 40, 2);
    EXPECT_NEAR(rowsDragged.y, rowsBefore.y + 30, 2);

    // The sizes are looked up in the settings after the window has closed, with the loop run first
    // so that the close is complete.
    frame->Close(true);
    testsupport::RunEventLoopFor(100ms);
    {
        auto db = platform::Database::Open(settingsdb::SettingsDatabasePath(Folder()), platform::OpenMode::ReadOnly);
        auto query = db.Prepare("SELECT i203Width, i202Height FROM Set_TablePanes");
        ASSERT_TRUE(query.Step());
        EXPECT_EQ(query.GetText(0), std::to_string(filterDragged.x));
        EXPECT_EQ(query.GetText(1), std::to_string(rowsDragged.y));
    }
    view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    Activate(view);
    EXPECT_EQ(FrameOf(view)->GetFilterPane()->GetSize().x, filterDragged.x);
    EXPECT_EQ(FrameOf(view)->GetRowPane()->GetSize().y, rowsDragged.y);
}

TEST_F(TableWindowTest, TheSavedOrderComesBackAfterARefillAndAFailedSaveKeepsIt)
{
    StoreRows({{"A灯", "1", "", ""}, {"B 'x'", "2", "", ""}, {"C开关", "3", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    // Without a saved order the lamp and the switch come in category order, and the name that fits
    // neither goes last. The quotes in B 'x' show that such a name survives being stored and
    // matched again.
    EXPECT_EQ(Column(view->m_Grid, 1), (std::vector<std::string>{"A灯", "C开关", "B 'x'"}));
    ManageFile store;
    // An order the user arranged, as the row moves store it.
    std::vector<PaixuRecord> arranged;
    // Only the name field is filled. The comparison after 保存当前顺序 covers whole records, so saving
    // must leave the other fields of this summary empty as well.
    for (const char* name : {"C开关", "B 'x'", "A灯"})
        arranged.push_back({"", "", "", "", name, "", "", ""});
    store.Access_WritePaixu(*view->m_Database, PaixuKind::Quantity, 1, arranged);
    // Resetting the filter refills the grid, and the refill is what reads the stored order and
    // applies it.
    FrameOf(view)->GetFilterPane()->OnResetFilter();
    EXPECT_EQ(Column(view->m_Grid, 1), (std::vector<std::string>{"C开关", "B 'x'", "A灯"}));

    // 保存当前顺序 stores the grid's order as it stands.
    store.Access_DelPaixu(*view->m_Database, PaixuKind::Quantity, 1);
    // The stored order was deleted just before, so what is read back below can only come from this
    // command.
    wxCommandEvent save(wxEVT_MENU, 37433);
    FrameOf(view)->GetEventHandler()->ProcessEvent(save);
    EXPECT_EQ(store.Access_ReadPaixu(*view->m_Database, PaixuKind::Quantity, 1), arranged);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("保存完毕")});
    m_messages.Clear();

    // A read-only database: one message, the stored order kept.
    const std::filesystem::path file = view->m_Database->Path();
    // Swaps the window's connection for a read-only one on the same file, so the next save fails
    // in the store and not in the window.
    view->m_Database = platform::Database::Open(file, platform::OpenMode::ReadOnly);
    {
        auto writable = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        // Cuts the stored order down to one record over a separate connection. The grid still has
        // three rows, so a count of 1 at the end proves that the failed save neither replaced nor
        // deleted the order; with three records stored, the two outcomes would look alike.
        store.Access_WritePaixu(writable, PaixuKind::Quantity, 1, std::vector<PaixuRecord>{arranged[0]});
    }
    FrameOf(view)->GetEventHandler()->ProcessEvent(save);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts()[0].StartsWith(U("无法保存当前顺序："))) << m_messages.Texts()[0];
    EXPECT_EQ(store.Access_ReadPaixu(*view->m_Database, PaixuKind::Quantity, 1).size(), 1u);
}

TEST_F(TableWindowTest, TheEditStateUnlocksNameLocationAndUnit)
{
    StoreRows({{"灯具", "1", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    wxGrid* grid = view->m_Grid.GetWindow();
    // Asks the wxGrid itself, since that is where locking takes effect for the user. Row 1 stands
    // for the data rows.
    auto editable = [&](int col) { return !grid->IsReadOnly(1, col); };
    EXPECT_FALSE(editable(1));  // 项目名称
    // The command is a toggle: the same event sent twice enters the edit state and leaves it
    // again.
    wxCommandEvent toggle(wxEVT_MENU, 37473);
    FrameOf(view)->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_EQ(view->m_iEditable, 1);
    EXPECT_TRUE(editable(1));
    EXPECT_TRUE(editable(2));   // 单位
    EXPECT_FALSE(editable(3));  // 工程量 stays locked
    // The button at position 20 shows the state as well: image 84 while editing, its usual image
    // 20 otherwise.
    EXPECT_EQ(m_mainFrame->GetMainToolBar().GetButtonImage(20), 84);
    FrameOf(view)->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_FALSE(editable(1));
    EXPECT_EQ(m_mainFrame->GetMainToolBar().GetButtonImage(20), 20);
}

TEST_F(TableWindowTest, EveryTableWindowRefillsWithItsOwnProjectOnItsActivation)
{
    // Both projects hold the same rows and differ only in the variable 增. A gives 1 + 1 = 2.00 and
    // B gives 1 + 5 = 6.00, so a window filled with the other project's variables would show at
    // once.
    StoreRows({{"灯具", "1", "{类&增}", ""}, {"开关", "1", "", ""}}, folder, {{"类", "增", "1", "", 1}});
    StoreRows({{"灯具", "1", "{类&增}", ""}, {"开关", "1", "", ""}}, other, {{"类", "增", "5", "", 1}});
    Start();
    CTableView* a = OpenTable("工程量汇总表", "A");
    CTableView* b = OpenTable("工程量汇总表", "B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    EXPECT_EQ(Column(a->m_Grid, 3), (std::vector<std::string>{"2.00", "1.00"}));
    EXPECT_EQ(Column(b->m_Grid, 3), (std::vector<std::string>{"6.00", "1.00"}));

    // Rows deleted (as a drawing window deletes them) and a row of a drawing
    // added later, in both projects; then one request for a refresh.
    for (const char* name : {"A", "B"}) {
        TableClass& table = *FindProject(name)->pTable;
        // The list owns its rows, so erasing one destroys it. Summary entries built earlier still
        // point at it and must not be read until the refill has made new ones.
        table.listRow.erase(table.listRow.begin());
        auto row = std::make_unique<RowData>();
        // 99 stays clear of the numbers StoreRows gave out. The row is added in memory only, so it
        // can appear in the grid only if the refill works from the live rows and not from the
        // file.
        row->iCount = 99;
        row->strMingcheng = "插座";
        row->strGong = "7";
        row->strXishu = "1";
        row->strFenbu = "1F";
        row->strBuwei = "卫生间";
        row->strDrawName = "二层";
        table.listRow.push_back(std::move(row));
    }
    // One request has to serve both windows: each refills when it is activated, and the first to
    // do so must not use the request up for the second.
    App().RequestTableRefresh();
    for (CTableView* view : {a, b}) {
        Activate(view);
        // The lamp is gone and the socket is there in both windows. Equal results are right here,
        // as the row that used the differing variable was the deleted one.
        EXPECT_EQ(Column(view->m_Grid, 1), (std::vector<std::string>{"插座", "开关"}));
        EXPECT_EQ(Column(view->m_Grid, 3), (std::vector<std::string>{"7.00", "1.00"}));
    }
}

TEST_F(TableWindowTest, TableSettingsOpenTheSettingsWindowOnItsTablePages)
{
    StoreRows({{"灯具", "1", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    std::vector<std::string> pages;
    OpenTableSettings(view, [&](CDialogVtSet& window) {
        wxTreeCtrl& tree = *window.Tree();
        // Visits an item before its children, so the list has the order in which the open tree
        // reads from top to bottom, beginning with the root.
        std::function<void(wxTreeItemId)> walk = [&](wxTreeItemId item) {
            pages.push_back(platform::ToUtf8(tree.GetItemText(item)));
            // The cookie keeps the place among one item's children, so every level of the
            // recursion needs its own.
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
                 child = tree.GetNextChild(item, cookie))
                walk(child);
        };
        walk(tree.GetRootItem());
    });
    EXPECT_EQ(pages, (std::vector<std::string>{"设置项", "汇总表、统计表、明细表", "汇总表设置", "统计表设置",
                                               "明细表设置", "排序设置", "汇总表明细统计设置"}));
}

TEST_F(TableWindowTest, CtrlCCopiesTheSelectionAndOnlyWhileTheKeySaysCtrl)
{
    StoreRows({{"灯具", "1", "", ""}, {"开关", "2", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    ASSERT_EQ(grid.RowGetCount(), 3);
    const char* texts[2][3] = {{"a", "b", "c"}, {"d", "x\ny", "f"}};
    for (long r = 0; r < 2; ++r)
        for (long c = 0; c < 3; ++c)
            grid.CellSetText(r + 1, c + 1, texts[r][c]);
    // Selects columns 1 to 3 of both data rows, leaving the number column out of the copy.
    Select(view, 1, 1, 2, 3);
    SetClipboard("old");
    // Ctrl pressed, then let go outside the grid: a bare C is only a C.
    SendGrid(view, EVT_VURAVO_KEY_PRESS, 17, CVuRaVOEvent::kKeyControl);
    SendGrid(view, EVT_VURAVO_KEY_PRESS, 'C', 0);
    EXPECT_EQ(Clipboard(), "old");
    SendGrid(view, EVT_VURAVO_KEY_PRESS, 'C', CVuRaVOEvent::kKeyControl);
    // Tabs separate the cells and CR LF ends each row, the last one included. The cell with a line
    // break inside is put in quotes, so that pasting does not split it into two rows.
    EXPECT_EQ(Clipboard(), "a\tb\tc\r\nd\t\"x\ny\"\tf\r\n");
}

TEST_F(TableWindowTest, EscClearsTheMarksOfTheSelectedRowsAsOneStoredChange)
{
    StoreRows({{"A", "1", "", ""}, {"B", "1", "", ""}, {"C", "1", "", ""},
               {"D", "1", "", ""}, {"E", "1", "", ""}, {"F", "1", "", ""}});
    {
        auto db = platform::Database::Open(std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadWrite);
        // Marks are set in the file before Start(), so all six rows are loaded as marked and
        // column 0 shows √ in place of the numbers.
        db.Execute("UPDATE Row SET strFlag='1'");
    }
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    const CVuRaVO& grid = view->m_Grid;
    ASSERT_EQ(grid.RowGetCount(), 7);
    const std::vector<std::string> allMarked(6, "√");
    ASSERT_EQ(Column(grid, 0), allMarked);

    // A read-only database: one message, marks kept in grid, rows and store.
    // Marks are stored on the project's connection, as every change of rows.
    platform::Database& db = FindProject("A")->Db();
    // query_only makes SQLite refuse writes on this one connection, which is the one marks are
    // stored on. StoredFlags uses another and can still read.
    db.Execute("PRAGMA query_only=ON");
    // Rows 0 to 5 take in the title row, which has no mark to clear, and leave out row 6, whose
    // mark has to survive.
    Select(view, 0, 0, 5, 3);
    SendGrid(view, EVT_VURAVO_KEY_PRESS, 27, 0);
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_EQ(Column(grid, 0), allMarked);
    EXPECT_EQ(StoredFlags(), std::vector<std::string>(6, "1"));
    // The live rows must keep their flags too. Cleared before the store refused, they would no
    // longer match the file.
    for (const auto& row : FindProject("A")->pTable->listRow)
        EXPECT_EQ(row->strFlag, "1");

    db.Execute("PRAGMA query_only=OFF");
    // The selection made above still stands, so the same key now does its work on the same five
    // rows.
    SendGrid(view, EVT_VURAVO_KEY_PRESS, 27, 0);
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "2", "3", "4", "5", "√"}));
    std::vector<std::string> flags;
    for (long r = 1; r <= 6; ++r)
        for (const RowData* row : grid.CellGetItemPtr<HUIZONG_VAL>(r, 1)->listRow)
            flags.push_back(row->strFlag);
    EXPECT_EQ(flags, (std::vector<std::string>{"", "", "", "", "", "1"}));
    const std::vector<std::string> stored = StoredFlags();
    // Counted and not compared by position, so the check does not depend on how the summary's
    // order maps to the stored numbers.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), ""), 5);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "1"), 1);
    EXPECT_EQ(m_messages.Texts().size(), 1u);
}

TEST_F(TableWindowTest, SelectedQuantitiesAddUpInTheStatusBar)
{
    StoreRows({{"A", "1", "", ""}, {"B", "1", "", ""}, {"C", "1", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    ASSERT_EQ(grid.RowGetCount(), 4);
    wxStatusBar* bar = m_mainFrame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        // An empty text is read by atof as 0, so it adds nothing to the sum.
        std::array<const char*, 3> cells;  // the quantities of rows 1 to 3
        long left;                         // the selection's first column
        const char* shown;                 // the status text, "" for none
    };
    // 1.5 + 2 + 0 gives 3.50. 16777217 is 2^24 + 1, which a float would round to 16777216. As a
    // double, 1.115 lies just below its decimal value, so plain two-digit formatting would give
    // 1.11 and not the 1.12 expected. The last case starts at column 2, so the selection spans
    // unit and quantity and no sum is shown.
    const Case cases[] = {
        {{"1.5", "2", ""}, 3, "选中单元格合计：3.50"},
        {{"16777217", "", ""}, 3, "选中单元格合计：16777217.00"},  // beyond a float's digits
        {{"1.115", "", ""}, 3, "选中单元格合计：1.12"},              // half away from zero
        {{"1.5", "2", ""}, 2, ""},                                    // two columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The sum reads the rows' entries, not the cells' texts.
        for (long r = 1; r <= 3; ++r)
            grid.CellGetItemPtr<HUIZONG_VAL>(r, 1)->dbQuantity = std::atof(c.cells[r - 1]);
        // Cleared before each click, so that a sum left over from the previous case cannot pass
        // for this one's.
        bar->SetStatusText(wxString(), 0);
        Select(view, 1, c.left, 3, 3);
        SendGrid(view, EVT_VURAVO_LCLICK_UP, 0, 0, 3, 3);
        EXPECT_EQ(platform::ToUtf8(bar->GetStatusText(0)), c.shown);
    }
    // A click outside the cells changes nothing.
    bar->SetStatusText(wxString(), 0);
    Select(view, 1, 3, 3, 3);
    // Row and column -1 report a click beside the cells. The quantities are still selected, so
    // only the position of the click keeps the sum away.
    SendGrid(view, EVT_VURAVO_LCLICK_UP, 0, 0, -1, -1);
    EXPECT_EQ(bar->GetStatusText(0), wxString());
}

TEST_F(TableWindowTest, ADoubleClickOnTheNumberTogglesTheMarkOfEveryRowBehindIt)
{
    // The lamp rows are the first and third stored, with the switch between them. A toggle that
    // went by position and not by the entry's rows would hit the wrong ones.
    StoreRows({{"灯具", "1", "", ""}, {"开关", "1", "", ""}, {"灯具", "2", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    ASSERT_EQ(Column(grid, 1), (std::vector<std::string>{"灯具", "开关"}));
    // Reads the flags of the live rows through the summary entry, in the entry's order.
    auto flagsOf = [&](long line) {
        std::vector<std::string> flags;
        for (const RowData* row : grid.CellGetItemPtr<HUIZONG_VAL>(line, 1)->listRow)
            flags.push_back(row->strFlag);
        return flags;
    };
    // Marks are stored on the project's connection, as every change of rows.
    platform::Database& db = FindProject("A")->Db();
    struct Case {
        bool readOnly;
        const char* number;                // the cell's text after the double click
        std::vector<std::string> stored;   // rows 1 to 3 of the project
        // Counted since the start of the test, not per case: the refused change in the second case
        // adds the only message, and the third still finds it there.
        size_t messages;
    };
    // The cases build on each other. The first marks the row, the second tries to unmark it and is
    // refused, and the third unmarks it once writing is allowed again.
    const Case cases[] = {
        {false, "√", {"1", "", "1"}, 0},
        {true, "√", {"1", "", "1"}, 1},  // the store refuses: nothing changes
        {false, "1", {"", "", ""}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        db.Execute(c.readOnly ? "PRAGMA query_only=ON" : "PRAGMA query_only=OFF");
        SendGrid(view, EVT_VURAVO_DBLCLICK, 0, 0, 1, 0);
        EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(1, 0)), c.number);
        EXPECT_EQ(grid.GetWindow()->GetCellTextColour(1, 0),
                  c.stored[0] == "1" ? wxColour(255, 0, 0) : wxColour(0, 0, 0));
        // The entry holds rows 1 and 3 of the project, so stored[1], the switch, is left out here
        // and checked separately below.
        EXPECT_EQ(flagsOf(1), (std::vector<std::string>{c.stored[0], c.stored[2]}));
        EXPECT_EQ(StoredFlags(), c.stored);
        EXPECT_EQ(m_messages.Texts().size(), c.messages);
        EXPECT_EQ(flagsOf(2), std::vector<std::string>{""});
    }
}

TEST_F(TableWindowTest, AResizedSummaryColumnKeepsItsWidthAndTheDetailKeepsNone)
{
    StoreRows({{"灯具", "1", "", ""}});
    Start();
    // Reads all twelve widths from the settings database, so that a change to any column other
    // than the one resized shows as well. Index 10 is iQueren.
    auto stored = [&] {
        auto query = App().m_dbSet->Prepare(
            "SELECT iDinge,iQingdan,iTezheng,iFenbu,iBuwei,iXitong,iMing,iGuige,iDanwei,iGong,iQueren,iShijian "
            "FROM Set_Kuandu");
        std::vector<int> widths;
        while (query.Step())
            for (int i = 0; i < 12; ++i)
                widths.push_back(query.GetInt(i));
        return widths;
    };
    const std::vector<int> before = stored();
    ASSERT_EQ(before.size(), 12u);

    // The calculation detail keeps no widths.
    CTableView* detail = OpenTable("工程量计算明细表");
    ASSERT_NE(detail, nullptr);
    // The detail goes through the same resize and click as the summary does later, so the
    // unchanged widths are due to the kind of table.
    detail->m_Grid.ColumnSetWidth(1, 141);
    SendGrid(detail, EVT_VURAVO_COLUMN_RESIZE, 0, 0, -1, 1);
    SendGrid(detail, EVT_VURAVO_LCLICK_UP, 0, 0, 1, 1);
    EXPECT_EQ(stored(), before);
    FrameOf(detail)->Close(true);
    testsupport::RunEventLoopFor(100ms);

    App().AppSettings.m_setHuizong.iQueren = 1;
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    view->m_iNameWithLocation = 1;
    view->RefreshTableGrid();
    CVuRaVO& grid = view->m_Grid;
    long confirmed = -1;
    // The refresh lays the columns out anew, so 确认量 is looked up by its title and not by a fixed
    // index.
    for (long col = 0; col < grid.ColumnGetCount(); ++col)
        if (grid.CellGetValue(0, col) == wxString::FromUTF8("确认量"))
            confirmed = col;
    ASSERT_GE(confirmed, 0);
    // Taken from the stored width plus 37, so it is sure to differ from what is already there.
    const int width = before[10] + 37;
    grid.ColumnSetWidth(confirmed, width);
    // A click without a resize before it stores nothing.
    SendGrid(view, EVT_VURAVO_LCLICK_UP, 0, 0, 1, confirmed);
    EXPECT_EQ(stored(), before);
    // A resize has to be reported before the button comes up for the width to be stored. The click
    // above, with the column already wider but no resize reported, stored nothing.
    SendGrid(view, EVT_VURAVO_COLUMN_RESIZE, 0, 0, -1, confirmed);
    SendGrid(view, EVT_VURAVO_LCLICK_UP, 0, 0, 1, confirmed);
    std::vector<int> expected = before;
    expected[10] = width;
    EXPECT_EQ(stored(), expected);
    // The settings in memory must follow the database, as windows opened later in the same run
    // read them from there.
    EXPECT_EQ(App().AppSettings.m_setKuandu.iQueren, width);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(TableWindowTest, AClickOnAReviewFigureOrADoubleClickSelectsTheRow)
{
    StoreRows({{"灯具", "1", "", ""}, {"开关", "2", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    // Review is switched on directly on the project. The columns (原)工程量 and 改动增减量 appear only once
    // the grid has been laid out again.
    FindProject("A")->iShenji = 1;
    view->RefreshTableGrid();
    CVuRaVO& grid = view->m_Grid;
    wxGrid* window = grid.GetWindow();
    auto columnOf = [&](const char* title) {
        for (long col = 0; col < grid.ColumnGetCount(); ++col)
            if (grid.CellGetValue(0, col) == wxString::FromUTF8(title))
                return col;
        return -1L;
    };
    // First and last column together stand for the whole row. The cell selected beforehand covers
    // one column only and cannot satisfy both.
    auto rowSelected = [&](long row) {
        return window->IsInSelection(row, 0) && window->IsInSelection(row, grid.ColumnGetCount() - 1);
    };
    struct Case {
        wxEventType type;
        const char* title;
        bool selects;
    };
    // A single click selects the row only on the review's own figures. On name or quantity it
    // leaves the selection as it is, while a double click selects the row there too.
    const Case cases[] = {
        {EVT_VURAVO_LCLICK_UP, "(原)工程量", true},
        {EVT_VURAVO_LCLICK_UP, "改动增减量", true},
        {EVT_VURAVO_LCLICK_UP, "工程量", false},
        {EVT_VURAVO_LCLICK_UP, "项目名称", false},
        {EVT_VURAVO_DBLCLICK, "项目名称", true},
        {EVT_VURAVO_DBLCLICK, "工程量", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const long col = columnOf(c.title);
        ASSERT_GE(col, 0);
        // Selecting the one cell replaces the selection of the previous case, so a row that was
        // selected then cannot make this case pass.
        Select(view, 2, col, 2, col);
        SendGrid(view, c.type, 0, 0, 2, col);
        EXPECT_EQ(rowSelected(2), c.selects);
        EXPECT_FALSE(rowSelected(1));
    }
    // A double click in edit state selects nothing.
    wxCommandEvent toggle(wxEVT_MENU, 37473);
    FrameOf(view)->GetEventHandler()->ProcessEvent(toggle);
    // In the edit state a double click belongs to the cell, so the selection has to stay the
    // single cell set here.
    Select(view, 2, 1, 2, 1);
    SendGrid(view, EVT_VURAVO_DBLCLICK, 0, 0, 2, 1);
    EXPECT_FALSE(rowSelected(2));
}

namespace {

// Position of the column with this title, negative if the grid has none.
long TitleColumn(const CVuRaVO& grid, const char* title)
{
    return platform::FindVuRaVOColumn(grid, wxString::FromUTF8(title));
}

// 明细窗口 laid out with these titles, as its layout would choose them.
}  // namespace

TEST_F(TableWindowTest, TheSummaryColumnsFollowTheModeReviewAndReconciliation)
{
    StoreRows({{"灯具", "1", "", ""}});
    Start();
    App().AppSettings.m_setHuizong = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    using Titles = std::vector<std::string>;
    struct Case {
        int mode;
        bool review;
        int reconcile;      // 1 a submitted project, 2 an Excel summary
        int reconcileMode;  // the mode an Excel summary was made in
        Titles titles;
    };
    // Mode 2 adds 房号, mode 4 楼层 and mode 5 both. The review's columns come right behind 工程量, and
    // the reconciliation's behind those. Of the submitted project, the floor is named in mode 2
    // and the 分部 in mode 4, where one line can stand for several. Mode 5 gets no reconciliation
    // columns, nor does an Excel summary made in mode 2 while the view is in mode 4.
    const Case cases[] = {
        {1, false, 0, 0, {"序号", "项目名称", "单位", "工程量"}},
        {1, true, 0, 0, {"序号", "项目名称", "单位", "工程量", "(原)工程量", "改动增减量", "改动增减比例"}},
        {1, false, 1, 0,
         {"序号", "项目名称", "单位", "工程量", "(送审)工程量", "审核增减量", "审核增减比例", "(送审)名称", "(送审)规格",
          "(送审)单位"}},
        {2, false, 1, 0,
         {"序号", "房号", "项目名称", "单位", "工程量", "(送审)工程量", "审核增减量", "审核增减比例", "(送审)楼层",
          "(送审)名称", "(送审)规格", "(送审)单位"}},
        {4, true, 1, 0,
         {"序号", "楼层", "项目名称", "单位", "工程量", "(原)工程量", "改动增减量", "改动增减比例", "(送审)工程量",
          "审核增减量", "审核增减比例", "(送审)分部", "(送审)名称", "(送审)规格", "(送审)单位"}},
        {5, false, 1, 0, {"序号", "楼层", "房号", "项目名称", "单位", "工程量"}},
        // An Excel summary keeps the mode it was made in.
        {2, false, 2, 2,
         {"序号", "房号", "项目名称", "单位", "工程量", "(送审)工程量", "审核增减量", "审核增减比例", "(送审)楼层",
          "(送审)名称", "(送审)规格", "(送审)单位"}},
        {4, false, 2, 2, {"序号", "楼层", "项目名称", "单位", "工程量"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " reconcile " << c.reconcile);
        // One view serves all the cases, so each sets every value the layout depends on; a value
        // left out would carry over from the case before. The refresh has to come last, since it
        // reads them.
        FindProject("A")->iShenji = c.review ? 1 : 0;
        view->m_iReconcileMode = c.reconcile;
        view->m_iReconcileSummaryMode = c.reconcileMode;
        view->m_iSummaryMode = c.mode;
        view->RefreshTableGrid();
        EXPECT_EQ(RowTexts(view->m_Grid, 0), c.titles);
    }
    // The number column is not among those found by title. In the last layout 工程量 stands fifth,
    // behind number, floor, name and unit, which makes its index 4.
    EXPECT_EQ(view->FindViewColumnByHeader(wxString::FromUTF8("序号")), -1);
    EXPECT_EQ(view->FindViewColumnByHeader(wxString::FromUTF8("工程量")), 4);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(TableWindowTest, TheHomeDetailGroupsByFloorAndRoomAndLeavesFormulasAsStored)
{
    StoreRows({{"灯具", "3*4=12", "", "1+2"}, {"开关", "2", "1", "x"}});
    Start();
    CTableView* view = OpenTable("工程量计算明细表");
    ASSERT_NE(view, nullptr);
    const CVuRaVO& grid = view->m_Grid;
    ASSERT_EQ(RowTexts(grid, 0), (std::vector<std::string>{"序号", "项目名称", "项目位置", "备注", "单位", "计算式", "扣减",
                                                      "增量", "小计", "倍数", "合计"}));
    // Title row, one heading for the floor and room the rows share, and the two rows themselves.
    ASSERT_EQ(grid.RowGetCount(), 4);
    EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(1, 1)), "楼层->房号：1F->卫生间");
    // Looked up by name from row 2 on, below the heading, so the check does not depend on the
    // order within the group.
    long lamp = -1;
    for (long r = 2; r < grid.RowGetCount(); ++r)
        if (grid.CellGetValue(r, 1) == wxString::FromUTF8("灯具"))
            lamp = r;
    ASSERT_GE(lamp, 2);
    const std::vector<std::string> texts = RowTexts(grid, lamp);
    // Column 5 is the formula. It is shown as "3*4" without its stored result, and 12 less the
    // deduction 1+2 = 3 gives 9.00.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 5, texts.end()),
              (std::vector<std::string>{"3*4", "1+2", "", "9.00", "1", "9.00"}));
    const RowData* row = grid.CellGetItemPtr<RowData>(lamp, 1);
    ASSERT_NE(row, nullptr);
    // The shortened formula exists on the screen only: neither the live row nor the file may lose
    // the "=12".
    EXPECT_EQ(row->strGong, "3*4=12");
    auto db = platform::Database::Open(std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt"),
                                       platform::OpenMode::ReadOnly);
    auto query = db.Prepare("SELECT strGong FROM Row WHERE iCount = 1");
    ASSERT_TRUE(query.Step());
    EXPECT_EQ(query.GetText(0), "3*4=12");
}

// The detail shows each row's 小计 and 合计 with the row's own 小数点 ("" the
// usual 2), as the data table and the detail panes show the row: a 1.005
// row with 3 decimals is not cut to 1.01, nor a 2-decimal total written
// with 3.
TEST_F(TableWindowTest, TheDetailShowsEachRowWithItsOwnDecimals)
{
    struct Case {
        const char* name;
        const char* formula;
        const char* decimals;
        const char* multiple;
        const char* subtotal;
        const char* total;
    };
    // The subtotal is rounded first and then multiplied. 1.0005 with 3 decimals becomes 1.001, and
    // twice that is 2.002, where the unrounded value would give 2.001; likewise 0.125 becomes 0.1
    // and then 0.2. With decimals "0" the value is cut and not rounded, so 2.6 gives 2 and three
    // times that is 6.
    const Case cases[] = {
        {"灯具", "1.005", "", "1", "1.01", "1.01"},
        {"开关", "1.005", "3", "1", "1.005", "1.005"},
        {"插座", "1.0005", "3", "2", "1.001", "2.002"},
        {"面板", "2.6", "0", "3", "2", "6"},
        {"筒灯", "0.125", "1", "2", "0.1", "0.2"},
    };
    std::vector<std::array<const char*, 4>> rows;
    for (const Case& c : cases)
        rows.push_back({c.name, c.formula, "", ""});
    StoreRows(rows);
    {
        auto db = platform::Database::Open(std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadWrite);
        // StoreRows has no place for decimals and gives every row the multiplier 1, so both are
        // set in the file. The names are unique, so each update hits one row.
        for (const Case& c : cases)
            db.Execute(std::string("UPDATE Row SET strDian='") + c.decimals + "', strXishu='" + c.multiple +
                       "' WHERE strMingcheng='" + c.name + "'");
    }
    Start();
    CTableView* view = OpenTable("工程量计算明细表");
    ASSERT_NE(view, nullptr);
    const CVuRaVO& grid = view->m_Grid;
    const long subtotal = view->FindViewColumnByHeader(wxString::FromUTF8("小计"));
    const long total = view->FindViewColumnByHeader(wxString::FromUTF8("合计"));
    // The smaller of the two being above 0 means both columns were found.
    ASSERT_GT(std::min(subtotal, total), 0);
    for (const Case& c : cases) {
        long line = -1;
        for (long r = 1; r < grid.RowGetCount(); ++r)
            if (grid.CellGetValue(r, 1) == wxString::FromUTF8(c.name))
                line = r;
        ASSERT_GT(line, 0) << c.name;
        EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(line, subtotal)), c.subtotal) << c.name;
        EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(line, total)), c.total) << c.name;
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(TableWindowTest, AClickListsTheRowsBehindASummaryRowUnderTheirTitles)
{
    StoreRows({{"灯具", "3*4=12", "", "1+2"}, {"灯具", "2.5", "", ""}, {"开关", "1", "", ""}});
    {
        auto db = platform::Database::Open(std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadWrite);
        // Only the first of the two lamps is marked, so the listing has to show the mark per row
        // and not one for the whole entry.
        db.Execute("UPDATE Row SET strFlag='1' WHERE iCount=1");
        db.Execute("UPDATE Row SET strDian='0', strXishu='3' WHERE iCount=2");
    }
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Column(view->m_Grid, 1), (std::vector<std::string>{"灯具", "开关"}));
    // No 楼层 column: the floor is left out, everything else under its title.
    SetRow widths;
    // Eight columns are given a width and show. The row mark, the ☆ and the drawing name come with
    // them without one set here, which makes the eleven texts expected below.
    widths.iBuwei = widths.iMingcheng = widths.iGong = widths.iDinge = widths.iQingdan = 60;
    widths.iXiaoji = widths.iBeishu = widths.iHeji = 60;
    App().AppSettings.m_setRow = widths;
    CVuRaVO& pane = dynamic_cast<CTableFrame*>(view->GetFrame())->GetRowPane()->m_Grid;
    SendGrid(view, EVT_VURAVO_LCLICK_UP, 0, 0, 1, 1);
    ASSERT_EQ(pane.RowGetCount(), 3);
    EXPECT_EQ(RowTexts(pane, 1), (std::vector<std::string>{"√", "☆", "一层", "卫生间", "灯具", "3*4", "", "1+2",
                                                           "9.00", "1", "9.00"}));
    // Decimals "0": 2.5 is cut to its whole number, 2, and its total is 6.
    EXPECT_EQ(RowTexts(pane, 2), (std::vector<std::string>{"", "☆", "一层", "卫生间", "灯具", "2.5", "", "", "2",
                                                           "3", "6"}));
    EXPECT_EQ(pane.GetWindow()->GetCellTextColour(1, 0), wxColour(255, 0, 0));
    // In the listing, column 0 carries the summary entry the rows belong to and column 1 the row
    // itself. Both are the same objects the summary uses, not copies, so a change made in one
    // place is a change for both.
    auto* entry = view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(1, 1);
    EXPECT_EQ(pane.CellGetItemPtr<HUIZONG_VAL>(1, 0), entry);
    EXPECT_EQ(pane.CellGetItemPtr<RowData>(2, 1), entry->listRow[1]);
    EXPECT_EQ(entry->listRow[0]->strGong, "3*4=12");
    // Marking the summary row marks the rows listed for it.
    SendGrid(view, EVT_VURAVO_DBLCLICK, 0, 0, 1, 0);
    // One of the two rows was marked and the other not. The double click on such a mixed entry
    // marks both, and the listing already on show follows without a new click.
    EXPECT_EQ(Column(pane, 0), (std::vector<std::string>{"√", "√"}));

    // Another summary row replaces the listing; a click on the titles lists nothing.
    SendGrid(view, EVT_VURAVO_LCLICK_UP, 0, 0, 2, 1);
    ASSERT_EQ(pane.RowGetCount(), 2);
    EXPECT_EQ(platform::ToUtf8(pane.CellGetValue(1, 4)), "开关");
    // Row 0 is the title row and has no entry behind it, so the previous listing stays.
    SendGrid(view, EVT_VURAVO_LCLICK_UP, 0, 0, 0, 1);
    EXPECT_EQ(pane.RowGetCount(), 2);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(TableWindowTest, ReviewEditsFlagTheLiveRowsBehindACellAndColourTheirCells)
{
    StoreRows({{"灯具", "1", "", ""}, {"灯具", "2", "", ""}, {"灯具", "3", "", ""}, {"开关", "1", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    Project& project = *FindProject("A");
    project.iShenji = 1;
    view->RefreshTableGrid();
    auto* lamps = view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(1, 1);
    auto* switches = view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(2, 1);
    ASSERT_TRUE(lamps && switches);
    ASSERT_EQ(lamps->listRow.size(), 3u);
    // Set on the live row only, so the file still holds it as an ordinary row. It remains in the
    // entry's list, and the edits below have to pass it by.
    lamps->listRow[2]->iDelFlag = 1;  // deleted in review: no flags of its own
    const std::filesystem::path file = std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt");
    // Opens the file anew each time, so it reports what has been committed and not what the window
    // holds in memory.
    auto stored = [&] {
        auto db = platform::Database::Open(file, platform::OpenMode::ReadOnly);
        std::vector<std::string> flags;
        auto query = db.Prepare("SELECT strXiugai FROM Row ORDER BY iCount");
        while (query.Step())
            flags.push_back(query.GetText(0));
        return flags;
    };
    // The user types over summary cells in the edit state, as the window
    // lets him.
    wxCommandEvent editState(wxEVT_MENU, 37473);
    FrameOf(view)->GetEventHandler()->ProcessEvent(editState);
    ASSERT_EQ(view->m_iEditable, 1);
    // Puts the text in the cell first and reports the end of the edit afterwards, in the order the
    // grid does it, since the handler reads the new text from the cell. The ASSERT leaves only
    // this lambda; the test itself would go on.
    const auto type = [](CTableView* table, long line, const char* title, const char* text) {
        const long col = table->FindViewColumnByHeader(wxString::FromUTF8(title));
        ASSERT_GE(col, 0) << title;
        table->m_Grid.CellSetText(line, col, text);
        SendGrid(table, EVT_VURAVO_CELL_END_EDIT, 0, 0, line, col);
    };
    // Sixteen places, one character each; the twelfth is the one an edited unit sets.
    const std::string unit = "0000000000010000";
    type(view, 1, "单位", "套");
    EXPECT_EQ(stored(), (std::vector<std::string>{unit, unit, "", ""}));
    EXPECT_EQ(lamps->listRow[2]->strXiugai, "");

    // The store refuses: the flags stay as they were and the user hears of it.
    {
        auto db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        // The trigger aborts any UPDATE that sets strXiugai and leaves other columns writable. It
        // stays in the file for the rest of the test, so the later edits that raise no message
        // also show that they did not try to write the flags.
        db.Execute("CREATE TRIGGER refuse BEFORE UPDATE OF strXiugai ON Row BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    type(view, 1, "项目名称", "灯");
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    m_messages.Clear();
    // A refused edit is undone as a whole: the cell, the rows' names and their flags all go back,
    // and the flags keep the unit edit made before.
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(1, 1)), "灯具");
    EXPECT_EQ(lamps->listRow[0]->strMingcheng, "灯具");
    EXPECT_EQ(lamps->listRow[0]->strXiugai, unit);
    EXPECT_EQ(lamps->listRow[1]->strXiugai, unit);
    EXPECT_EQ(stored(), (std::vector<std::string>{unit, unit, "", ""}));
    // Outside review nothing changes.
    project.iShenji = 0;
    // The unit is stored although the trigger still refuses strXiugai, so outside review the flags
    // are not even part of the write.
    type(view, 2, "单位", "个");
    EXPECT_EQ(switches->listRow[0]->strDanwei, "个");
    EXPECT_EQ(switches->listRow[0]->strXiugai, "");
    EXPECT_EQ(stored()[3], "");
    project.iShenji = 1;

    SetRow widths;
    widths.iMingcheng = widths.iDanwei = widths.iGong = widths.iXiaoji = widths.iHeji = 60;
    App().AppSettings.m_setRow = widths;
    CVuRaVO& pane = dynamic_cast<CTableFrame*>(view->GetFrame())->GetRowPane()->m_Grid;
    SendGrid(view, EVT_VURAVO_LCLICK_UP, 0, 0, 1, 1);
    // Title row and three lamps: the row deleted in review is still listed.
    ASSERT_EQ(pane.RowGetCount(), 4);
    const long unitColumn = TitleColumn(pane, "单位");
    const long nameColumn = TitleColumn(pane, "项目名称");
    // Each edited cell has the change colour by itself: in the same row the unit has it and the
    // name does not. The deleted row is grey and has no change colour, matching its empty flags.
    EXPECT_EQ(pane.CellGetBackColor(1, unitColumn), 0xF0B0F9);
    EXPECT_NE(pane.CellGetBackColor(1, nameColumn), 0xF0B0F9);
    EXPECT_NE(pane.CellGetBackColor(3, unitColumn), 0xF0B0F9);
    EXPECT_EQ(pane.CellGetBackColor(3, nameColumn), 0x9E9E9E);
    // The deleted row says so before its formula, the others show theirs.
    const long formulaColumn = TitleColumn(pane, "计算式");
    EXPECT_EQ(platform::ToUtf8(pane.CellGetValue(3, formulaColumn)), "（已删除）3");
    EXPECT_EQ(platform::ToUtf8(pane.CellGetValue(2, formulaColumn)), "2");
    // No formula before review: the whole quantity is the change.
    EXPECT_EQ(platform::ToUtf8(pane.CellGetValue(2, TitleColumn(pane, "改动增减量"))), "2.00");

    // A bill code given in the bill summary sets no flag; the switch's empty
    // flags still take their sixteen places, as the panes show them.
    auto* bills = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project.pTable.get(), "工程量清单汇总表"));
    ASSERT_NE(bills, nullptr);
    testsupport::RunEventLoopFor(50ms);
    auto* billView = dynamic_cast<CTableView*>(bills->GetView());
    ASSERT_NE(billView, nullptr);
    // Row number 4 is the switch, the last of the four stored.
    RowData* switchRow = project.pTable->FindRow(4);
    long switchLine = -1;
    // The line is found by its content, since the order of the bill summary is not what is tested
    // here. Norm lines are passed over, and the entry has to hold the switch and nothing else.
    for (long line = 1; line < billView->m_Grid.RowGetCount() && switchLine < 0; ++line)
        if (auto* entry = billView->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
            entry && !entry->bNormLine && entry->listRow == std::vector<RowData*>{switchRow})
            switchLine = line;
    ASSERT_GT(switchLine, 0);
    type(billView, switchLine, "项目编码", "030404034001");
    EXPECT_EQ(switchRow->strQingdanCode, "030404034001");
    // The sixteen zeros exist in memory only. The file keeps its empty text, and no message
    // appears even though the trigger would have refused a write.
    EXPECT_EQ(switchRow->strXiugai, std::string(16, '0'));
    EXPECT_EQ(stored(), (std::vector<std::string>{unit, unit, "", ""}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(TableWindowTest, RowsSwitchedIntoReviewWithIncrementAndDeductionShowNoChangeAnywhere)
{
    // 4 with an increment of 1, and 2*3 less a variable deduction of 0.5.
    StoreRows({{"灯具", "4", "1", ""}, {"灯具", "2*3=6", "", "{类&扣}"}}, {}, {{"类", "扣", "0.5", "", 1}});
    Start();
    SetRow widths;
    widths.iMingcheng = widths.iXiaoji = widths.iBeishu = 60;
    App().AppSettings.m_setRow = widths;
    // Grouping by floor alone puts both rows under 1F, so the group's figure can be compared with
    // the summary line.
    App().AppSettings.m_listFenzu = {"楼层"};
    Click(Find({"A"}));
    // A single click opens the project without its drawing, and the rows may arrive later, so the
    // test waits until both are there. Switching to review before that would leave rows without
    // their original figures.
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
        const Project* project = FindProject("A");
        return project && project->database && project->pTable->listRow.size() == 2;
    }, 10s));
    // Switched through the tree's command and not by setting iShenji, because the command is what
    // records the rows' figures from before the review.
    ASSERT_TRUE(ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_SWITCH_REVIEW));
    ASSERT_EQ(FindProject("A")->iShenji, 1);
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);

    auto cells = [](const CVuRaVO& grid, long row, std::initializer_list<const char*> titles) {
        std::vector<std::string> texts;
        for (const char* title : titles) {
            const long col = platform::FindVuRaVOColumn(grid, wxString::FromUTF8(title), 1);
            texts.push_back(col < 0 ? "<none>" : platform::ToUtf8(grid.CellGetValue(row, col)));
        }
        return texts;
    };
    using Texts = std::vector<std::string>;
    ASSERT_EQ(view->m_Grid.RowGetCount(), 2);
    // 4 + 1 = 5.00 and 6 - 0.5 = 5.50 add up to 10.50, before and after alike. No change is shown
    // as an empty text, not as 0.00.
    EXPECT_EQ(cells(view->m_Grid, 1, {"工程量", "(原)工程量", "改动增减量", "改动增减比例"}),
              (Texts{"10.50", "10.50", "", ""}));

    // The rows behind it, and its group, which adds up to it.
    SendGrid(view, EVT_VURAVO_LCLICK_UP, 0, 0, 1, 1);
    CTableFrame* frame = FrameOf(view);
    CVuRaVO& pane = frame->GetRowPane()->m_Grid;
    ASSERT_EQ(pane.RowGetCount(), 3);
    EXPECT_EQ(cells(pane, 1, {"合计", "(原)合计", "改动增减量"}), (Texts{"5.00", "5.00", ""}));
    EXPECT_EQ(cells(pane, 2, {"合计", "(原)合计", "改动增减量"}), (Texts{"5.50", "5.50", ""}));
    wxTreeCtrl* tree = frame->GetGroupPane()->GetTree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), cookie);
    ASSERT_TRUE(group.IsOk());
    EXPECT_EQ(platform::ToUtf8(tree->GetItemText(group)), "1F：10.50");

    // The drawing window's data table, opened in review, agrees.
    CChildFrame* drawing = nullptr;
    // OpenTable's double click opened the drawing as well, so its window is among the main frame's
    // children and only has to be told apart from the table window by type.
    for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
        if (auto* found = dynamic_cast<CChildFrame*>(child))
            drawing = found;
    ASSERT_TRUE(drawing && drawing->m_wndOutput);
    CVuRaVO& data = drawing->m_wndOutput->Grid();
    ASSERT_EQ(data.RowGetCount(), 3);
    EXPECT_EQ(cells(data, 1, {"合计", "(原)合计", "改动增减量"}), (Texts{"5.00", "5.00", ""}));
    EXPECT_EQ(cells(data, 2, {"合计", "(原)合计", "改动增减量"}), (Texts{"5.50", "5.50", ""}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(TableWindowTest, DeleteInEditStateAsksThenStoresTheEmptiedCellsOrPutsThemBack)
{
    StoreRows({{"开关", "1", "", ""}, {"灯具", "2", "", ""}});
    {
        auto db = platform::Database::Open(std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadWrite);
        // Both rows get a unit, so an emptied one can be told from one that was never filled.
        db.Execute("UPDATE Row SET strDanwei='个'");
    }
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    ASSERT_EQ(RowTexts(grid, 1), (std::vector<std::string>{"1", "灯具", "个", "2.00"}));
    // What the grid itself does on Delete: the editable cells selected emptied.
    auto deleteCells = [&] {
        // Rows are selected by the summary's order: row 1 is the lamp, though it was stored
        // second. 46 is the Delete key; the program acts when it comes up, after the grid has
        // emptied the cells.
        Select(view, 1, 1, 1, 2);
        grid.CellSetText(1, 1, "");
        grid.CellSetText(1, 2, "");
        SendGrid(view, EVT_VURAVO_KEY_UP, 46, 0);
    };
    // Outside edit state the program adds nothing to it.
    deleteCells();
    EXPECT_TRUE(m_messages.Texts().empty());

    wxCommandEvent toggle(wxEVT_MENU, 37473);
    FrameOf(view)->GetEventHandler()->ProcessEvent(toggle);
    // No puts back what the rows hold; Yes gives the name back (a summary
    // row keeps its name) and stores the emptied unit in every row behind.
    const std::pair<platform::MessageAnswer, const char*> answers[] = {{platform::MessageAnswer::No, "个"},
                                                                       {platform::MessageAnswer::Yes, ""}};
    for (const auto& [answer, unit] : answers) {
        m_messages.Clear();
        // The answer is laid ready first, since the question is asked and answered while the key
        // event is being handled.
        m_messages.Answer(answer);
        deleteCells();
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        EXPECT_EQ(platform::ToUtf8(m_messages.Texts()[0]), "是否删除选中单元格内容？");
        // The number and the quantity are the same for both answers. The name comes back either
        // way; only the unit depends on the answer.
        EXPECT_EQ(RowTexts(grid, 1), (std::vector<std::string>{"1", "灯具", unit, "2.00"}));
    }
    EXPECT_EQ(RowTexts(grid, 2), (std::vector<std::string>{"2", "开关", "个", "1.00"}));
    {
        auto db = platform::Database::Open(std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadOnly);
        auto query = db.Prepare("SELECT strDanwei FROM Row ORDER BY iCount");
        std::vector<std::string> units;
        while (query.Step())
            units.push_back(query.GetText(0));
        // In stored order the switch comes first and keeps its unit, and the lamp's is now empty.
        EXPECT_EQ(units, (std::vector<std::string>{"个", ""}));
    }

    // The detail's rows carry calculation rows, not entries: Delete asks nothing there.
    CTableView* detail = OpenTable("工程量计算明细表");
    ASSERT_NE(detail, nullptr);
    // Set directly, so the missing question can be put down to the kind of row and not to the
    // window being outside the edit state.
    detail->m_iEditable = 1;
    m_messages.Clear();
    Select(detail, 1, 1, 2, 2);
    SendGrid(detail, EVT_VURAVO_KEY_UP, 46, 0);
    EXPECT_TRUE(m_messages.Texts().empty());
}

namespace {

// Adds to the fixture what tests of several table kinds or summary modes need: pressing 重新汇总,
// sending a window's menu command, and reading a stored column. PressResummarize uses ASSERT,
// which ends only the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as
// well.
class TableKindWindowTest : public TableWindowTest {
protected:
    // 重新汇总 of the window's filter pane, pressed as the user presses it.
    static void PressResummarize(CTableView* view)
    {
        CTableGuolv* pane = FrameOf(view)->GetFilterPane();
        ASSERT_NE(pane, nullptr);
        // The button is found by its window name inside this window's own filter pane; a search
        // without that parent could return the button of another open table window.
        auto* button = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("37427", pane));
        ASSERT_NE(button, nullptr);
        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
        press.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(press);
    }
    static void Command(CTableView* view, int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        FrameOf(view)->GetEventHandler()->ProcessEvent(command);
    }
    std::vector<std::string> StoredColumn(const char* sql)
    {
        // Reads over its own read-only connection and returns the statement's first column as
        // text, one element per row.
        auto db = platform::Database::Open(std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadOnly);
        auto query = db.Prepare(sql);
        std::vector<std::string> values;
        while (query.Step())
            values.push_back(query.GetText(0));
        return values;
    }
};

}  // namespace

TEST_F(TableKindWindowTest, TheSummaryAndTheDetailOfAProjectStandSideBySide)
{
    // The lamp is stored second, so the unit typed later has to turn up in the middle of the
    // stored column.
    StoreRows({{"开关", "2", "", ""}, {"灯具", "1", "", ""}, {"插座", "3", "", ""}});
    Start();
    CTableView* summary = OpenTable("工程量汇总表");
    CTableView* detail = OpenTable("工程量计算明细表");
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(summary, detail);
    EXPECT_EQ(summary->TableKind(), "工程量汇总表");
    EXPECT_EQ(detail->TableKind(), "工程量计算明细表");
    // Only the summary has a pane for the rows behind a line; the detail shows those rows itself.
    EXPECT_TRUE(FrameOf(summary)->GetRowPane());
    EXPECT_FALSE(FrameOf(detail)->GetRowPane());

    const std::vector<std::string> summaryHeader{"序号", "项目名称", "单位", "工程量"};
    const std::vector<std::string> detailHeader{"序号", "项目名称", "项目位置", "备注", "单位", "计算式",
                                                "扣减", "增量", "小计", "倍数", "合计"};
    std::vector<std::string> names;
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(RowTexts(summary->m_Grid, 0), summaryHeader);
        // Sorted before comparing, so the check holds in whatever order the summary stands. The
        // order itself is compared separately at the end.
        std::vector<std::string> shown = Column(summary->m_Grid, 1);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (std::vector<std::string>{"开关", "插座", "灯具"}));
        EXPECT_EQ(RowTexts(detail->m_Grid, 0), detailHeader);
        // One floor and room heading over the three calculation rows.
        EXPECT_EQ(detail->m_Grid.RowGetCount(), 5);
        EXPECT_EQ(platform::ToUtf8(detail->m_Grid.CellGetValue(1, 1)), "楼层->房号：1F->卫生间");
    };
    check("opened");

    // 重新汇总 in each window, each active in turn.
    Activate(detail);
    ASSERT_NO_FATAL_FAILURE(PressResummarize(detail));
    Activate(summary);
    ASSERT_NO_FATAL_FAILURE(PressResummarize(summary));
    check("summarized again");

    // A unit typed in the summary's edit state reaches the rows behind it.
    Command(summary, 37473);
    // The lamp's line depends on the summary's order. The saved order keeps it in place, which is
    // why the same line can be read again at the end.
    const long lamp = [&] {
        for (long r = 1; r < summary->m_Grid.RowGetCount(); ++r)
            if (summary->m_Grid.CellGetValue(r, 1) == wxString::FromUTF8("灯具"))
                return r;
        return -1L;
    }();
    ASSERT_GT(lamp, 0);
    summary->m_Grid.CellSetText(lamp, 2, "套");
    SendGrid(summary, EVT_VURAVO_CELL_END_EDIT, 0, 0, lamp, 2);
    EXPECT_EQ(StoredColumn("SELECT strDanwei FROM Row ORDER BY iCount"), (std::vector<std::string>{"", "套", ""}));

    // 保存当前顺序 in both: the summary stores its rows in grid order, the
    // detail has no order to store and leaves every stored one alone.
    names = Column(summary->m_Grid, 1);
    Activate(summary);
    Command(summary, 37433);
    Activate(detail);
    Command(detail, 37433);
    // The names are stored in the order the grid showed before saving. The detail's command comes
    // after the summary's and must not clear or replace them.
    EXPECT_EQ(StoredColumn("SELECT strMing FROM Paixu_Ming"), names);
    EXPECT_TRUE(StoredColumn("SELECT strMing FROM Paixu_Fenbu").empty());
    Activate(summary);
    check("saved");
    EXPECT_EQ(Column(summary->m_Grid, 1), names);
    EXPECT_EQ(platform::ToUtf8(summary->m_Grid.CellGetValue(lamp, 2)), "套");
    // Only the summary had an order to store, and says so.
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("保存完毕")});
}

TEST_F(TableKindWindowTest, OpeningTheDetailLeavesTheUsersSortSettingsAlone)
{
    StoreRows({{"灯具", "1", "", ""}});
    Start();
    const std::vector<std::string> chosen{"单位", "楼层"};
    // Stored in the database and in the settings in memory, in an order the test chose itself, so
    // any default list written later would show in either place.
    settingsdb::StorePaixu(*App().m_dbSet, App().AppSettings, chosen);
    CTableView* summary = OpenTable("工程量汇总表");
    CTableView* detail = OpenTable("工程量计算明细表");
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(detail, nullptr);
    // Every style of the detail, each filled.
    CDialogHuizong& panel = *FrameOf(detail)->GetFilterPane()->GetPanel();
    // The boxes are ticked one after the other without unticking the first, and each is followed
    // by a fill. That leads through the detail's styles to mode 3, checked below.
    for (const int box : {CDialogHuizong::IDC_ROOM_SWITCH, CDialogHuizong::IDC_LOCATION_SWITCH}) {
        ASSERT_TRUE(testsupport::ClickCheckBox(panel, box, true));
        ASSERT_NO_FATAL_FAILURE(PressResummarize(detail));
    }
    EXPECT_EQ(detail->m_iSummaryMode, 3);
    EXPECT_EQ(App().AppSettings.m_listPaixu, chosen);

    // The settings window from the summary: its sort page shown and left.
    std::vector<std::string> shown;
    OpenTableSettings(summary, [&](CDialogVtSet& window) {
        wxTreeCtrl& tree = *window.Tree();
        // Depth-first search for the first item with this text, with the blanks around it ignored.
        // An item that is not valid means there is none.
        std::function<wxTreeItemId(wxTreeItemId, const char*)> find = [&](wxTreeItemId item, const char* text) {
            if (tree.GetItemText(item).Strip(wxString::both) == wxString::FromUTF8(text))
                return item;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
                 child = tree.GetNextChild(item, cookie))
                if (const wxTreeItemId found = find(child, text); found.IsOk())
                    return found;
            return wxTreeItemId();
        };
        tree.SelectItem(find(tree.GetRootItem(), "排序设置"));
        // The page object is looked for only after its tree item has been selected, and `shown`
        // stays empty if there is none, which fails the comparison below.
        if (window.m_paixu)
            shown = window.m_paixu->Entries();
        // Moving on to another page is the moment at which the sort page could write its entries
        // back, so the stored list is checked after it.
        tree.SelectItem(find(tree.GetRootItem(), "汇总表明细统计设置"));
    });
    EXPECT_EQ(shown, chosen);
    auto query = App().m_dbSet->Prepare("SELECT strName FROM Set_Paixu ORDER BY rowid");
    std::vector<std::string> stored;
    while (query.Step())
        stored.push_back(query.GetText(0));
    EXPECT_EQ(stored, chosen);
    EXPECT_EQ(App().AppSettings.m_listPaixu, chosen);
}

TEST_F(TableKindWindowTest, ASummaryColumnTakesNoStyleFromAnEarlierMode)
{
    StoreRows({{"灯具", "1", "", ""}, {"开关", "2", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_iSummaryMode, 1);
    // 1 → 4 → 5 as the user switches the panel: floors, then rooms as well.
    CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
    ASSERT_TRUE(testsupport::ClickCheckBox(panel, CDialogHuizong::IDC_FLOOR_SWITCH, true));
    ASSERT_NO_FATAL_FAILURE(PressResummarize(view));
    ASSERT_EQ(view->m_iSummaryMode, 4);
    ASSERT_TRUE(testsupport::ClickCheckBox(panel, CDialogHuizong::IDC_ROOM_SWITCH, true));
    ASSERT_NO_FATAL_FAILURE(PressResummarize(view));
    ASSERT_EQ(view->m_iSummaryMode, 5);
    ASSERT_EQ(RowTexts(view->m_Grid, 0), (std::vector<std::string>{"序号", "楼层", "房号", "项目名称", "单位", "工程量"}));

    wxGrid* grid = view->m_Grid.GetWindow();
    // Column 3 held 工程量 in mode 1, 单位 in mode 4 and holds 项目名称 in mode 5; column 4 held 工程量 in
    // mode 4 and holds 单位 now. A right alignment or blue text left behind by an earlier layout
    // would therefore show in exactly these columns.
    struct Look {
        long col;
        int align;
        const char* colour;
    };
    // 项目名称 and 单位 stand where 工程量 and 单位 stood in earlier modes;
    // only 工程量 itself is right-aligned and blue.
    for (const Look& look : {Look{3, wxALIGN_LEFT, "#000000"}, Look{4, wxALIGN_LEFT, "#000000"},
                             Look{5, wxALIGN_RIGHT, "#0000FF"}}) {
        SCOPED_TRACE(look.col);
        for (long row = 1; row < grid->GetNumberRows(); ++row) {
            int horizontal = 0;
            int vertical = 0;
            grid->GetCellAlignment(row, look.col, &horizontal, &vertical);
            EXPECT_EQ(horizontal, look.align);
            EXPECT_EQ(grid->GetCellTextColour(row, look.col).GetAsString(wxC2S_HTML_SYNTAX), look.colour);
            // Outside the edit state all three are locked, name and unit included, so what the
            // edit state unlocks below is its own doing.
            EXPECT_TRUE(grid->IsReadOnly(row, look.col));
        }
    }
    // The edit state unlocks name and unit; the quantity stays locked.
    Command(view, 37473);
    for (long row = 1; row < grid->GetNumberRows(); ++row) {
        EXPECT_FALSE(grid->IsReadOnly(row, 3));
        EXPECT_FALSE(grid->IsReadOnly(row, 4));
        EXPECT_TRUE(grid->IsReadOnly(row, 5));
    }
    // and a refill in the edit state keeps them open.
    ASSERT_NO_FATAL_FAILURE(PressResummarize(view));
    // CanEnableCellControl answers for the cell under the cursor, so the cursor is first put on a
    // name. It asks more than IsReadOnly does, as the grid as a whole has to be editable too.
    grid->SetGridCursor(1, 3);
    EXPECT_TRUE(grid->CanEnableCellControl());
    EXPECT_FALSE(grid->IsReadOnly(1, 4));
}
