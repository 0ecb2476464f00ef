// Sorting, moving and pasting the rows of the quantity summary in its window.
#include "app/manager/ManagerFixture.h"
#include "support/GridClipboard.h"
#include "ui/CommandIds.h"
#include "tables/DialogGrid.h"
#include "tables/DialogHuizong.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace managertest;

// The defaults make a row an aggregate that may stop early: {"A"} is A with formula 1 on floor 1F,
// without unit or flag. Rows that must not be summed together have to differ in a field that is
// written out.
struct GivenRow {
    const char* name;
    const char* formula = "1";
    const char* floor = "1F";
    const char* room = "卫生间";
    const char* unit = "";
    const char* flag = "";
};

// Each test stores its rows first, then opens the summary, and from there drives the view by the
// same key, menu and toolbar events a user would cause. ProcessEvent handles an event before it
// returns, so results can be checked on the next line.
class TableSortTest : public ManagerTest {
protected:
    void SetUp() override
    {
        // The base class sets up first, because the project folder and the register entry made
        // here build on it. Both must exist before OpenSummary starts the program.
        ManagerTest::SetUp();
        folder = MakeProject("A", {"一层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, folder); });
    }

    void StoreRows(const std::vector<GivenRow>& rows)
    {
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        // Numbers start at 1 in each call, so a second call in one test would give rows the same
        // iCount and iShunxu as the first.
        int id = 0;
        for (const GivenRow& given : rows) {
            RowData row;
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = given.name;
            row.strGong = given.formula;
            row.strXishu = "1";
            row.strFenbu = given.floor;
            row.strBuwei = given.room;
            row.strDanwei = given.unit;
            row.strFlag = given.flag;
            // This has to be the drawing that SetUp creates and that OpenSummary double-clicks.
            row.strDrawName = "一层";
            store.Access_AddRow(project.Db(), row);
        }
        // The store is closed before the program opens the same project, so that the test holds no
        // connection of its own to it.
        store.Access_Close(project);
    }

    // Starts the program and opens the project's quantity summary in a mode.
    CTableView* OpenSummary(int mode = 1, bool review = false)
    {
        Start();
        DoubleClick(Find({"A", "一层"}));
        Project* project = FindProject("A");
        // A null result stands for any step that failed on the way, so callers assert on the view
        // before they touch its grid.
        if (!project || !project->database)
            return nullptr;
        // The mode is set before the table window opens; the sort test then relies on the extra
        // (原)工程量 column being there.
        project->iShenji = review ? 1 : 0;
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), "工程量汇总表"));
        testsupport::RunEventLoopFor(50ms);
        auto* view = frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
        if (!view)
            return nullptr;
        // The floor switch gives mode 4, floor and room mode 5.
        CDialogHuizong& panel = *frame->GetFilterPane()->GetPanel();
        // SetValue changes the box without sending an event, so each handler is called by hand
        // after it. Mode 5 needs both switches on, mode 4 the floor switch alone, and any other
        // mode leaves both off.
        panel.FloorSwitch()->SetValue(mode == 4 || mode == 5);
        panel.OnFloorSwitch();
        panel.RoomSwitch()->SetValue(mode == 5);
        panel.OnRoomSwitch();
        Refill(view);
        // A view that ended up in another mode counts as a failure, since saved orders are kept
        // per mode and the test would look at the wrong one.
        return view->m_iSummaryMode == mode ? view : nullptr;
    }

    static long ColumnTitled(const CVuRaVO& grid, const char* title)
    {
        // Row 0 holds the titles. An absent title gives -1, which Column turns into an empty list
        // instead of reading a wrong column.
        for (long col = 0; col < grid.ColumnGetCount(); ++col)
            if (grid.CellGetValue(0, col) == wxString::FromUTF8(title))
                return col;
        return -1;
    }
    static std::vector<std::string> Column(const CVuRaVO& grid, const char* title)
    {
        std::vector<std::string> texts;
        const long col = ColumnTitled(grid, title);
        // Data starts at row 1, so the text of grid row r is element r - 1 of the result.
        for (long row = 1; col >= 0 && row < grid.RowGetCount(); ++row)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        return texts;
    }
    static std::vector<std::string> Names(const CVuRaVO& grid) { return Column(grid, "项目名称"); }
    // Every cell of a row but its number, and the entry it carries.
    static std::pair<std::vector<std::string>, const void*> WholeRow(const CVuRaVO& grid, long row)
    {
        std::vector<std::string> texts;
        // Column 0 is left out because its number belongs to the place, not to the row, and
        // changes with a sort.
        for (long col = 1; col < grid.ColumnGetCount(); ++col)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        // The entry pointer is compared along with the texts, so a sort that moved only the cell
        // texts and left the entries behind would be noticed.
        return {texts, grid.CellGetItemPtr<HUIZONG_VAL>(row, 1)};
    }

    static void Key(CTableView* view, long key, long flags)
    {
        CVuRaVOEvent event(EVT_VURAVO_KEY_PRESS, CTableView::IDC_TABLE_GRID);
        event.nChar = key;
        event.nFlags = flags;
        view->m_Grid.GetWindow()->GetParent()->GetEventHandler()->ProcessEvent(event);
    }
    static void Select(CTableView* view, long top, long left, long bottom, long right)
    {
        testsupport::SelectGridBlock(*view->m_Grid.GetWindow(), top, left, bottom, right);
    }
    // A main toolbar button, which reaches the active table window.
    void ToolbarCommand(CTableView* view, int id)
    {
        // The main frame hands the command to the active table window, so the window is activated
        // and the event loop given time to take note before the command is sent.
        dynamic_cast<CTableFrame*>(view->GetFrame())->Activate();
        testsupport::RunEventLoopFor(50ms);
        wxCommandEvent event(wxEVT_MENU, id);
        m_mainFrame->GetEventHandler()->ProcessEvent(event);
    }
    static void Refill(CTableView* view)
    {
        // Resetting the filter fills the grid anew and applies the order saved for the mode, so a
        // sort that lives in the grid alone is lost here and a saved one comes back.
        dynamic_cast<CTableFrame*>(view->GetFrame())->GetFilterPane()->OnResetFilter();
    }
    static void SetClipboard(const char* text) { testsupport::SetClipboardText(wxString::FromUTF8(text)); }

    platform::Database ProjectDatabase(platform::OpenMode mode = platform::OpenMode::ReadWrite)
    {
        return platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), mode);
    }
    std::vector<std::string> SavedNames(int mode)
    {
        // The names are read from the project file through a separate read-only connection, so
        // they show what was really stored and not what the view holds in memory.
        auto db = ProjectDatabase(platform::OpenMode::ReadOnly);
        std::vector<std::string> names;
        for (const PaixuRecord& record : ManageFile().Access_ReadPaixu(db, PaixuKind::Quantity, mode))
            names.push_back(record.strMing);
        return names;
    }

    std::string folder;
};

}  // namespace

TEST_F(TableSortTest, SortsCarryWholeRowsAndOnlyTheGridChanges)
{
    StoreRows({{"A", "1", "1F", "9", "m"},
               {"B", "2", "2F", "10", "个"},
               {"C", "3", "1F", "2-9", "m2"},
               {"D", "4", "1F", "客厅", "m", "1"},
               {"E", "5", "2F", "2-10", "套"},
               {"F", "6", "1F", "厨房", "m"}});
    CTableView* view = OpenSummary(5, true);
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    ASSERT_EQ(grid.RowGetCount(), 7);
    ASSERT_GE(ColumnTitled(grid, "(原)工程量"), 0);
    const std::vector<std::string> filled = Names(grid);
    // The names serve as keys, which works because the six rows have six different ones.
    std::map<std::string, std::pair<std::vector<std::string>, const void*>> before;
    for (long row = 1; row < 7; ++row)
        before[filled[static_cast<size_t>(row - 1)]] = WholeRow(grid, row);
    grid.RowSetBackColor(1, 0x123456);

    // 房号 orders by the room alone (floors interleave), as rooms are listed
    // everywhere: numbers by value (2-9, 2-10, 9, 10), then names.
    view->SortByColumnTitle(static_cast<int>(ColumnTitled(grid, "房号")));
    EXPECT_EQ(Names(grid), (std::vector<std::string>{"C", "E", "A", "B", "F", "D"}));
    for (long row = 1; row < 7; ++row)
        EXPECT_EQ(WholeRow(grid, row), before[Names(grid)[static_cast<size_t>(row - 1)]]) << row;
    // D carries the flag and shows √ in place of a number. It is listed last here, so the five
    // others count 1 to 5 above it.
    EXPECT_EQ(Column(grid, "序号"), (std::vector<std::string>{"1", "2", "3", "4", "5", "√"}));
    EXPECT_EQ(grid.GetWindow()->GetCellTextColour(6, 0), wxColour(255, 0, 0));
    EXPECT_EQ(grid.RowGetBackColor(1), 0x123456);  // backgrounds stay in place

    // A title without a sort key changes nothing.
    for (const char* title : {"工程量", "(原)工程量", "序号"}) {
        // The quantities run 1 to 6 from A to F, so a sort by them would turn C, E, A, B, F, D
        // into A to F and be seen.
        view->SortByColumnTitle(static_cast<int>(ColumnTitled(grid, title)));
        EXPECT_EQ(Names(grid), (std::vector<std::string>{"C", "E", "A", "B", "F", "D"})) << title;
    }

    // 排序 by the 排序设置 columns the table shows.
    struct Case {
        std::vector<std::string> columns;
        std::vector<std::string> names;
    };
    // The cases run in this order on one grid, each starting from the result before it. The second
    // sorts by floor alone: 1F keeps A, D, F, C and 2F keeps B, E, exactly as the first case left
    // them. Started from the 房号 order it would give C, A, F, D, E, B instead.
    const Case cases[] = {
        {{"单位", "项目名称"}, {"A", "D", "F", "C", "B", "E"}},  // m, m2, 个, 套
        {{"项目位置", "楼层"}, {"A", "D", "F", "C", "B", "E"}},  // 项目位置 not shown; ties keep their order
        {{}, {"A", "B", "C", "D", "E", "F"}},                    // name and location
    };
    for (const Case& c : cases) {
        App().AppSettings.m_listPaixu = c.columns;
        ToolbarCommand(view, 37446);
        EXPECT_EQ(Names(grid), c.names);
    }
    EXPECT_TRUE(m_messages.Texts().empty());

    // A settings database that refuses the scratch rows: one message, the
    // grid as it was.
    const fs::path settings = App().m_dbSet->Path();
    App().m_dbSet = platform::Database::Open(settings, platform::OpenMode::ReadOnly);
    view->SortByColumnTitle(static_cast<int>(ColumnTitled(grid, "房号")));
    // The last case left A to F, while 房号 would put C first, so an unchanged grid shows that the
    // sort was given up as a whole.
    EXPECT_EQ(Names(grid), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    // The writable connection is put back so that whatever runs after this point finds the
    // settings as usual.
    App().m_dbSet = platform::Database::Open(settings, platform::OpenMode::ReadWrite);

    // Nothing was saved: a refill brings back the order of the fill.
    Refill(view);
    EXPECT_EQ(Names(view->m_Grid), filled);
}

TEST_F(TableSortTest, RestoringTheDefaultOrderEmptiesOnlyTheModesSavedOrder)
{
    StoreRows({{"风机"}, {"开关"}, {"配电箱"}});
    CTableView* view = OpenSummary(4);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Names(view->m_Grid), (std::vector<std::string>{"配电箱", "开关", "风机"}));
    {
        // The block ends the test's own connection before the refill reads the saved order.
        auto db = ProjectDatabase();
        // Only two of the three names are listed. After the refill they come first in this order,
        // and 配电箱, which has no place in the list, follows them.
        const std::vector<PaixuRecord> saved = {
            {"1F", "", "", "", "风机", "", "", ""}, {"1F", "", "", "", "开关", "", "", ""}};
        ManageFile().Access_WritePaixu(db, PaixuKind::Quantity, 4, saved);
        // The same list under mode 1 is the control: restoring mode 4 must leave it alone.
        ManageFile().Access_WritePaixu(db, PaixuKind::Quantity, 1, saved);
    }
    Refill(view);
    EXPECT_EQ(Names(view->m_Grid), (std::vector<std::string>{"风机", "开关", "配电箱"}));

    // Chosen on the window's 操作 menu, as the main frame passes it on.
    wxMenuBar* menus = dynamic_cast<CTableFrame*>(view->GetFrame())->GetMenuBar();
    ASSERT_NE(menus, nullptr);
    wxMenu* owner = nullptr;
    // FindItem also fills owner with the menu that holds the item; it becomes the event object
    // below, as it would be for a real click.
    wxMenuItem* item = menus->FindItem(cmd::MenuId(37508), &owner);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(CMainFrame::IsCommandBuilt(37508));
    EXPECT_TRUE(CMainFrame::IsCommandBuilt(37446));
    dynamic_cast<CTableFrame*>(view->GetFrame())->Activate();
    testsupport::RunEventLoopFor(50ms);
    wxCommandEvent click(wxEVT_MENU, item->GetId());
    click.SetEventObject(owner);
    m_mainFrame->GetEventHandler()->ProcessEvent(click);
    // The default order shows at once, without a refill by the test.
    EXPECT_EQ(Names(view->m_Grid), (std::vector<std::string>{"配电箱", "开关", "风机"}));
    EXPECT_TRUE(SavedNames(4).empty());
    EXPECT_EQ(SavedNames(1), (std::vector<std::string>{"风机", "开关"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(TableSortTest, CutRowsMoveToTheSelectedPlaceAndKeepTheirOrder)
{
    // The quotes in B 'x' check that such a name survives being saved and read back. D is flagged,
    // so its √ can be followed through a move.
    StoreRows({{"A"}, {"B 'x'"}, {"C"}, {"D", "1", "1F", "卫生间", "", "1"}, {"E"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    const std::vector<std::string> filled = {"A", "B 'x'", "C", "D", "E"};
    ASSERT_EQ(Names(grid), filled);
    const long last = grid.ColumnGetCount() - 1;

    // Ctrl let go outside the grid: a bare X is no cut.
    Key(view, 17, CVuRaVOEvent::kKeyControl);
    Select(view, 3, 0, 4, last);
    Key(view, 'X', 0);
    // The cut must go by the flags that come with the X itself, not by a Ctrl press remembered
    // from before.
    EXPECT_EQ(view->m_bCutPending, 0);
    EXPECT_NE(grid.RowGetBackColor(3), 0xC8C8C8);

    // Rows first to lastCut are cut, at is the row selected for the paste, and firstMoved is where
    // the block should begin afterwards.
    struct Case {
        long first, lastCut, at;
        std::vector<std::string> names;
        long firstMoved;
    };
    // The block lands below the selected row. Cutting C and D (3 to 4) and pasting at A (1) puts
    // them in rows 2 and 3. Pasting at a row inside the block changes no order, but the rows are
    // still marked as moved and the order is still saved.
    const Case cases[] = {
        {3, 4, 1, {"A", "C", "D", "B 'x'", "E"}, 2},
        {2, 2, 0, {"B 'x'", "A", "C", "D", "E"}, 1},  // the title row: to the top
        {4, 5, 4, {"A", "B 'x'", "C", "D", "E"}, 4},  // onto itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // Each paste saves its order, so it is deleted and the grid refilled; otherwise a case
        // would start from the result of the one before.
        ManageFile().Access_DelPaixu(*view->m_Database, PaixuKind::Quantity, 1);
        Refill(view);
        // The clipboard needs some text beforehand, or the empty one expected below could not be
        // told from a cut that never touched it.
        SetClipboard("kept?");
        Select(view, c.first, 0, c.lastCut, last);
        Key(view, 'X', CVuRaVOEvent::kKeyControl);
        for (long row = 1; row < grid.RowGetCount(); ++row)
            EXPECT_EQ(grid.RowGetBackColor(row), row >= c.first && row <= c.lastCut ? 0xC8C8C8 : 0xFFFFFF);
        EXPECT_EQ(testsupport::ClipboardText(), "");  // a cut puts nothing there
        Select(view, c.at, 0, c.at, 0);
        Key(view, 'V', CVuRaVOEvent::kKeyControl);
        EXPECT_EQ(Names(grid), c.names);
        // Both ends count: 4 - 3 + 1 = 2 rows, so the first case expects green in rows 2 and 3 and
        // nowhere else.
        const long moved = c.lastCut - c.first + 1;
        for (long row = 1; row < grid.RowGetCount(); ++row) {
            const bool isMoved = row >= c.firstMoved && row < c.firstMoved + moved;
            EXPECT_EQ(grid.RowGetBackColor(row) == 0x00FF00, isMoved) << row;
            if (isMoved) {
                // A moved row shows no number until the next fill; a flagged one keeps its √.
                EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(row, 0)), Names(grid)[row - 1] == "D" ? "√" : "");
            }
        }
        EXPECT_EQ(view->m_bCutPending, 0);
        // The paste itself stores the order, and the refill below proves that it is read back the
        // same.
        EXPECT_EQ(SavedNames(1), c.names);
        Refill(view);
        EXPECT_EQ(Names(grid), c.names);
    }

    // A store that refuses the new order: one message, nothing moves, the cut
    // still waits.
    ManageFile().Access_DelPaixu(*view->m_Database, PaixuKind::Quantity, 1);
    Refill(view);
    const fs::path file = view->m_Database->Path();
    view->m_Database = platform::Database::Open(file, platform::OpenMode::ReadOnly);
    Select(view, 3, 0, 4, last);
    Key(view, 'X', CVuRaVOEvent::kKeyControl);
    Select(view, 1, 0, 1, 0);
    Key(view, 'V', CVuRaVOEvent::kKeyControl);
    EXPECT_EQ(Names(grid), filled);
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    // Because the cut is still pending, the user can paste again without selecting the rows anew.
    EXPECT_EQ(view->m_bCutPending, 1);
    EXPECT_TRUE(SavedNames(1).empty());
}

TEST_F(TableSortTest, PastedUnitsReachEveryRowBehindTheirSummaryRow)
{
    // The two lamps agree in name, floor, room and unit and share one summary row, so the grid has
    // two rows for three stored ones.
    StoreRows({{"灯具", "1", "1F", "卫生间", "个"}, {"开关"}, {"灯具", "2", "1F", "卫生间", "个"}});
    CTableView* view = OpenSummary(1, true);
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    ASSERT_EQ(Names(grid), (std::vector<std::string>{"灯具", "开关"}));
    const long unit = ColumnTitled(grid, "单位");
    ASSERT_EQ(unit, 2);
    auto stored = [&] {
        auto db = ProjectDatabase(platform::OpenMode::ReadOnly);
        std::vector<std::string> rows;
        // Ordered by iCount, the result lists lamp, switch, lamp, as the rows were entered.
        auto query = db.Prepare("SELECT strDanwei, strXiugai FROM Row ORDER BY iCount");
        while (query.Step())
            rows.push_back(query.GetText(0) + "|" + query.GetText(1));
        return rows;
    };
    // The expected strXiugai after a unit change: sixteen characters with the twelfth set. It is
    // empty as long as nothing was changed.
    const std::string unitChanged = "0000000000010000";

    // A read-only database: one message, rows and grid as they were.
    platform::Database& db = FindProject("A")->Db();
    db.Execute("PRAGMA query_only=1");
    SetClipboard("m2\r\n");
    Select(view, 1, unit, 1, unit);
    Key(view, 'V', CVuRaVOEvent::kKeyControl);
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_EQ(Column(grid, "单位"), (std::vector<std::string>{"个", ""}));
    // The rows in memory must not run ahead of the store: when the write is refused, they keep
    // both unit and change marks.
    EXPECT_EQ(FindProject("A")->pTable->listRow[0]->strDanwei, "个");
    EXPECT_EQ(FindProject("A")->pTable->listRow[0]->strXiugai, "");
    db.Execute("PRAGMA query_only=0");

    // The detail pane lists the lamps' rows: their unit cells take the
    // changed colour as soon as the paste is stored.
    SetRow widths;
    // The widths are set before the click that fills the detail pane, where the unit column is
    // looked up next.
    widths.iMingcheng = widths.iDanwei = 60;
    App().AppSettings.m_setRow = widths;
    CVuRaVOEvent click(EVT_VURAVO_LCLICK_UP, CTableView::IDC_TABLE_GRID);
    click.nRow = 1;
    click.nCol = 1;
    grid.GetWindow()->GetParent()->GetEventHandler()->ProcessEvent(click);
    CVuRaVO& pane = dynamic_cast<CTableFrame*>(view->GetFrame())->GetRowPane()->m_Grid;
    // The title row and the two lamps.
    ASSERT_EQ(pane.RowGetCount(), 3);
    const long paneUnit = ColumnTitled(pane, "单位");
    ASSERT_GT(paneUnit, 0);
    EXPECT_NE(pane.CellGetBackColor(1, paneUnit), 0xF0B0F9);
    Select(view, 1, unit, 1, unit);

    // The clipboard still holds the m2 of the refused paste, so this is the same paste with the
    // database writable again.
    Key(view, 'V', CVuRaVOEvent::kKeyControl);
    EXPECT_EQ(Column(grid, "单位"), (std::vector<std::string>{"m2", ""}));
    EXPECT_EQ(pane.CellGetBackColor(1, paneUnit), 0xF0B0F9);
    EXPECT_EQ(pane.CellGetBackColor(2, paneUnit), 0xF0B0F9);
    EXPECT_EQ(stored(), (std::vector<std::string>{"m2|" + unitChanged, "|", "m2|" + unitChanged}));
    for (const RowData* row : grid.CellGetItemPtr<HUIZONG_VAL>(1, 1)->listRow)
        EXPECT_EQ(row->strDanwei + "|" + row->strXiugai, "m2|" + unitChanged);

    // From the name column: the name cells are dropped, each line goes to its
    // row, a line past the last row is dropped.
    SetClipboard("x\tm\r\ny\tset\r\nz\tgone\r\n");
    // Pasting from column 1 puts the first field of a line on the name and the second on the unit:
    // x is dropped and m goes to row 1, y is dropped and set goes to row 2, and the z line finds
    // no row.
    Select(view, 1, 1, 1, 1);
    Key(view, 'V', CVuRaVOEvent::kKeyControl);
    EXPECT_EQ(Names(grid), (std::vector<std::string>{"灯具", "开关"}));
    EXPECT_EQ(Column(grid, "单位"), (std::vector<std::string>{"m", "set"}));
    EXPECT_EQ(stored(), (std::vector<std::string>{"m|" + unitChanged, "set|" + unitChanged, "m|" + unitChanged}));
    // This is still the one message of the refused paste; dropping names and surplus lines raises
    // none.
    EXPECT_EQ(m_messages.Texts().size(), 1u);
}

// The pink of a summary row with a row counted 0 for want of a value is the
// row's: 排序 takes it along and leaves the stripes where they were.
TEST_F(TableSortTest, TheMarkOfARowWithoutValueGoesWithItsRow)
{
    StoreRows({{"A", "1", "1F", "卫生间", "个"}, {"B", "2*长", "1F", "卫生间", "m"}, {"C", "3", "1F", "卫生间", "m2"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    constexpr long kPink = 0xC8C8FF;
    // Collecting names instead of line numbers shows whether the colour followed its row.
    auto pinkNames = [&] {
        std::vector<std::string> names;
        for (long line = 1; line < grid.RowGetCount(); ++line)
            if (grid.RowGetBackColor(line) == kPink)
                names.push_back(platform::ToUtf8(grid.CellGetValue(line, ColumnTitled(grid, "项目名称"))));
        return names;
    };
    ASSERT_EQ(pinkNames(), (std::vector<std::string>{"B"}));

    // By unit: m, m2, 个 puts B first.
    App().AppSettings.m_listPaixu = {"单位"};
    ToolbarCommand(view, 37446);
    ASSERT_EQ(Names(grid), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(pinkNames(), (std::vector<std::string>{"B"}));
    // The other rows take the stripes of their places.
    for (long line = 2; line < grid.RowGetCount(); ++line)
        EXPECT_EQ(grid.RowGetBackColor(line), line % 2 ? 0xFFFFFF : 0xFFFF96) << line;

    // By name again: B back in the middle, still pink.
    App().AppSettings.m_listPaixu = {"项目名称"};
    ToolbarCommand(view, 37446);
    ASSERT_EQ(Names(grid), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(pinkNames(), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Sorted by its name title, a summary grouped by floor shows the floors'
// lines mixed; 计价格式导出 still writes each floor once, all its lines
// under it in the grid's order.
TEST_F(TableSortTest, AGroupedSummarySortedByItsNameTitleExportsEachFloorOnce)
{
    // In name order the floors alternate 1F, 2F, 1F, 2F, so an export that began a new floor at
    // each change would write four headings instead of two. The quantities all differ, which ties
    // each exported line to its row.
    StoreRows({{"插座", "1", "1F"}, {"灯具", "2", "2F"}, {"风机", "4", "1F"}, {"开关", "8", "2F"}});
    CTableView* view = OpenSummary(4);
    ASSERT_NE(view, nullptr);
    view->SortByColumnTitle(static_cast<int>(ColumnTitled(view->m_Grid, "项目名称")));
    ASSERT_EQ(Names(view->m_Grid), (std::vector<std::string>{"插座", "灯具", "风机", "开关"}));

    ToolbarCommand(view, cmd::ID_PRICING_EXPORT);
    ASSERT_NE(view->m_pGridDialog, nullptr);
    const CVuRaVO& lines = view->m_pGridDialog->m_wndGrid;
    const long name = ColumnTitled(lines, "项目名称"), quantity = ColumnTitled(lines, "工程量");
    ASSERT_GE(name, 0);
    ASSERT_GE(quantity, 0);
    std::vector<std::string> written;
    // Name and quantity are joined by a space. A floor line has no quantity, which is why its
    // expected text ends in the bare space, as in "1F ".
    for (long line = 1; line < lines.RowGetCount(); ++line)
        written.push_back(platform::ToUtf8(lines.CellGetValue(line, name)) + " " +
                          platform::ToUtf8(lines.CellGetValue(line, quantity)));
    EXPECT_EQ(written, (std::vector<std::string>{"1F ", "插座 1.00", "风机 4.00", "2F ", "灯具 2.00", "开关 8.00"}));
}
