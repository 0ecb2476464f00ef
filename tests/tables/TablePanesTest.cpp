// The detail, review and group panes of a quantity summary window.
#include "TablePanesFixture.h"

#include "app/MainFrame.h"
#include "ui/CommandIds.h"
#include "app/manager/WindowOpeners.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/ChildFrame.h"

#include <wx/aui/floatpane.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <chrono>

using namespace panestest;

namespace {

// The texts of a tree item's children.
std::vector<std::string> TreeChildren(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    // The cookie holds the walk's place between GetFirstChild and GetNextChild, so both calls must
    // get the same one. Only direct children are read; deeper levels need a call of their own.
    std::vector<std::string> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        texts.push_back(platform::ToUtf8(tree->GetItemText(child)));
    return texts;
}

// The first direct child whose label equals the text. Labels include the total, as in "1F：3.50",
// so a wrong sum shows up as a child that is not found.
wxTreeItemId ChildNamed(wxTreeCtrl* tree, const wxTreeItemId& item, const std::string& text)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        if (platform::ToUtf8(tree->GetItemText(child)) == text)
            return child;
    // A default wxTreeItemId is invalid: IsOk() is false for it, which a caller has to check
    // before handing it to the tree.
    return {};
}

}  // namespace

// Opens the summary with no widths set, then sets widths and the project's flag and has the panes
// build their columns again. The header row 0 shows which columns each state gives.
TEST_F(TablePanesTest, DetailColumnsFollowTheRowWidthsAndTheReviewFlag)
{
    StoreRows({{"灯具", "1", "1F", "客厅"}});
    SetRow none;
    // The unset widths leave just the three columns that do not depend on SetRow; the longer
    // header further down comes from DefaultWidths and iShenji together.
    CTableView* view = OpenSummary(none);
    ASSERT_NE(view, nullptr);
    CTableRow* pane = FrameOf(view)->GetRowPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Row(pane->m_Grid, 0), (std::vector<std::string>{"序号", "关联", "所属图纸"}));

    // Both inputs are changed in memory, so nothing in the pane moves until SetupDetailRowColumns
    // is called again.
    Project& project = *FindProject("A");
    project.iShenji = 1;
    App().AppSettings.m_setRow = DefaultWidths();
    pane->SetupDetailRowColumns(project);
    EXPECT_EQ(Row(pane->m_Grid, 0),
              (std::vector<std::string>{"序号", "关联", "所属图纸", "楼层", "房号", "用途", "项目名称", "小计",
                                        "(原)小计", "合计", "(原)合计", "改动增减量"}));
    // Column 11 is the last of the twelve, 改动增减量. DefaultWidths has no entry under that name; 60
    // is the width it gives 小计.
    EXPECT_EQ(pane->m_Grid.ColumnGetWidth(11), 60);
    // Setting up the columns leaves the header alone in the grid, so the rows have to be listed
    // again afterwards.
    EXPECT_EQ(pane->m_Grid.RowGetCount(), 1);

    CShenRow* review = FrameOf(view)->GetReviewRowPane();
    review->SetupReviewRowColumns(project);
    const std::vector<std::string> header = Row(review->m_Grid, 0);
    // Only the last three titles are compared, which keeps this check independent of the columns
    // before them.
    EXPECT_EQ(std::vector<std::string>(header.end() - 3, header.end()),
              (std::vector<std::string>{"合计", "(送审)合计", "审核增减量"}));
}

// The detail pane opens wide enough to show its columns, 小计 and 合计 at
// the end, without scrolling: it takes the width from the group pane beside
// it, which keeps its least width. A kept width that shows them already
// stays as the user left it.
TEST_F(TablePanesTest, TheDetailPaneOpensWideEnoughToShowItsColumns)
{
    StoreRows({{"灯具", "1.25", "1F", "客厅"}, {"开关", "2", "1F", "卧室"}});
    // Started here and not through OpenSummary, because each case must put its pane sizes into the
    // settings before its window opens.
    Start();
    SetRow widths = DefaultWidths();
    widths.iGuige = 100;  // 项目位置
    widths.iGong = 200;   // 计算式
    App().AppSettings.m_setRow = widths;
    DoubleClick(Find({"A", "一层"}));
    ASSERT_NE(FindProject("A"), nullptr);
    // The heights stay the same in every case, so that only the split of the width differs.
    auto kept = [](int rows, int groups) {
        SetTablePanes panes;
        panes.i202Width = rows;
        panes.i202Height = 200;
        panes.i219Width = groups;
        panes.i219Height = 200;
        return panes;
    };
    struct Case {
        const char* kept;
        SetTablePanes panes;
        bool keptWider;
    };
    // The set widths alone come to 40+40+60+80+60+100+200 = 580, so 300 is too narrow and 900 is
    // meant to be enough. Both kept cases share out the same 1000 pixels.
    const Case cases[] = {{"no kept sizes", {}, false},
                          {"kept narrower than the columns", kept(300, 700), false},
                          {"kept wider", kept(900, 100), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        App().AppSettings.m_setTablePanes = c.panes;
        // Opened from the project tree, as the user opens it.
        DoubleClick(Find({"A", kSummaryTable}));
        CTableFrame* frame = nullptr;
        // The cast passes over child windows that are not table windows, and the pane check passes
        // over tables without a detail pane.
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* table = dynamic_cast<CTableFrame*>(child); table && table->GetRowPane())
                frame = table;
        ASSERT_NE(frame, nullptr);
        frame->Activate();
        CTableRow* rows = frame->GetRowPane();
        const CVuRaVO& grid = rows->m_Grid;
        long columns = 0;
        for (long col = 0; col < grid.ColumnGetCount(); ++col)
            columns += grid.ColumnGetWidth(col);
        // 合计 has to be the last column, or the check of its right edge would not prove that the
        // totals can be seen.
        const long last = grid.ColumnGetCount() - 1;
        ASSERT_EQ(platform::ToUtf8(grid.CellGetValue(0, last)), "合计");
        // The last column ends inside the grid: nothing to scroll to.
        long l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(grid.CellGetRect(0, last, &l, &t, &r, &b), 1);
        // The layout may settle only after several events, so the width is polled for up to three
        // seconds. It must cover both the sum of the column widths and the right edge of 合计.
        EXPECT_TRUE(testsupport::RunEventLoopUntil(
            [&] { return grid.GetWindow()->GetClientSize().x >= std::max(columns, r); }, 3s))
            << grid.GetWindow()->GetClientSize().x << " pixels for " << columns;
        const int groups = frame->GetGroupPane()->GetSize().x;
        EXPECT_GE(groups, 100);
        // With 900 kept for the rows, a group pane still under 200 shows that the detail pane was
        // not cut back to the width of its columns.
        if (c.keptWider) {
            EXPECT_LT(groups, 200);
        }
        // The window must be gone before the next case, or the search above could find this one
        // again with its old sizes. The event loop runs so that the close can finish.
        frame->Close(true);
        testsupport::RunEventLoopFor(100ms);
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Follows one click from the summary row to the detail rows and on to the group tree, then clicks
// back from a group to the detail rows. The 开关 row is there to show that other items stay out.
TEST_F(TablePanesTest, ASummaryRowClickListsItsRowsAndGroupsThem)
{
    StoreRows({{"灯具", "1.25", "1F", "客厅"}, {"灯具", "2.25", "1F", "卧室"}, {"灯具", "1", "2F", "客厅"},
               {"开关", "5", "1F", "客厅"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    // The grouping fields are set before the click because the tree is built from them then. Their
    // order gives the levels: floors first, rooms inside each floor.
    App().AppSettings.m_listFenzu = {"楼层", "房号"};
    CTableFrame* frame = FrameOf(view);
    const long lamps = SummaryLine(view, "灯具");
    ASSERT_GT(lamps, 0);
    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, lamps, 1);

    CVuRaVO& rows = frame->GetRowPane()->m_Grid;
    // Row 0 is the header, so three listed rows make four.
    ASSERT_EQ(rows.RowGetCount(), 4);
    EXPECT_EQ(Row(rows, 1), (std::vector<std::string>{"", "☆", "一层", "1F", "客厅", "", "灯具", "1.25", "1.25"}));
    EXPECT_EQ(Column(rows, 4), (std::vector<std::string>{"客厅", "卧室", "客厅"}));

    wxTreeCtrl* tree = frame->GetGroupPane()->GetTree();
    const wxTreeItemId root = tree->GetRootItem();
    EXPECT_EQ(platform::ToUtf8(tree->GetItemText(root)), "所有明细数据");
    // 1F adds up 1.25 + 2.25 = 3.50. The 5 of 开关 is also on 1F and would make it 8.50 if it were
    // let in.
    EXPECT_EQ(TreeChildren(tree, root), (std::vector<std::string>{"1F：3.50", "2F：1.00"}));
    const wxTreeItemId first = ChildNamed(tree, root, "1F：3.50");
    std::vector<std::string> rooms = TreeChildren(tree, first);
    // Sorted so that the check does not depend on the order of the rooms.
    std::sort(rooms.begin(), rooms.end());
    EXPECT_EQ(rooms, (std::vector<std::string>{"卧室：2.25", "客厅：1.25"}));

    // A click on a group lists its rows; on the root all of them.
    tree->Expand(first);
    // GetBoundingRect fails for an item that is not visible, which is why the floor is expanded
    // first. The point used is two pixels inside the label, at half its height.
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(ChildNamed(tree, first, "客厅：1.25"), rect, true));
    frame->GetGroupPane()->OnGroupClick(rect.GetPosition() + wxPoint(2, rect.height / 2));
    EXPECT_EQ(Column(rows, 4), (std::vector<std::string>{"客厅"}));
    ASSERT_TRUE(tree->GetBoundingRect(root, rect, true));
    frame->GetGroupPane()->OnGroupClick(rect.GetPosition() + wxPoint(2, rect.height / 2));
    EXPECT_EQ(rows.RowGetCount(), 4);

    // A refill empties what pointed at the old entries.
    frame->GetFilterPane()->OnResetFilter();
    EXPECT_EQ(rows.RowGetCount(), 1);
    EXPECT_TRUE(tree->IsEmpty());
    // The refill replaces the entries, so a pointer kept here would refer to one that no longer
    // belongs to the table.
    EXPECT_EQ(frame->GetGroupPane()->m_pEntry, nullptr);
}

// The panes floated out of the window, as a drag of their captions leaves
// them, still reach their window: the summary row lists its rows and groups,
// a group's click lists its rows, 重新汇总 empties what pointed at the old
// entries.
TEST_F(TablePanesTest, FloatingPanesListAndGroupRowsAndResummarizeAsDocked)
{
    StoreRows({{"灯具", "1.25", "1F", "客厅"}, {"灯具", "2.25", "1F", "卧室"}, {"灯具", "1", "2F", "客厅"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    App().AppSettings.m_listFenzu = {"楼层", "房号"};
    CTableFrame* frame = FrameOf(view);
    wxAuiManager& docks = frame->GetAuiManager();
    const std::vector<wxWindow*> panes{frame->GetFilterPane(), frame->GetRowPane(), frame->GetGroupPane()};
    // Each pane is floated 40 pixels further along, so that no window covers another completely.
    int offset = 40;
    for (wxWindow* pane : panes) {
        docks.GetPane(pane).Float().FloatingPosition(frame->GetScreenPosition() + wxPoint(offset, offset));
        offset += 40;
    }
    // wxAuiManager applies changed pane settings only in Update(); before that the panes are still
    // docked.
    docks.Update();
    testsupport::RunEventLoopFor(50ms);
    // Proves that each pane now has a floating frame as its parent. Without this, the rest could
    // pass with docked panes and show nothing new.
    for (wxWindow* pane : panes)
        ASSERT_NE(dynamic_cast<wxAuiFloatingFrame*>(pane->GetParent()), nullptr);

    const long lamps = SummaryLine(view, "灯具");
    ASSERT_GT(lamps, 0);
    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, lamps, 1);
    CVuRaVO& rows = frame->GetRowPane()->m_Grid;
    ASSERT_EQ(rows.RowGetCount(), 4);
    wxTreeCtrl* tree = frame->GetGroupPane()->GetTree();
    const wxTreeItemId first = ChildNamed(tree, tree->GetRootItem(), "1F：3.50");
    // Expanding an invalid item is an error in wxWidgets, so a missing or wrongly totalled floor
    // has to end the test here.
    ASSERT_TRUE(first.IsOk());
    tree->Expand(first);
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(ChildNamed(tree, first, "客厅：1.25"), rect, true));
    frame->GetGroupPane()->OnGroupClick(rect.GetPosition() + wxPoint(2, rect.height / 2));
    EXPECT_EQ(Column(rows, 4), (std::vector<std::string>{"客厅"}));

    // The press is sent through the button's own handler, so it must find its way up through the
    // floating frame; a direct call to the pane would not test that path.
    PressResummarize(view);
    EXPECT_EQ(rows.RowGetCount(), 1);
    EXPECT_TRUE(tree->IsEmpty());
}

// Compares two kinds of gap: an increment that cannot be evaluated, which is marked and counts 0,
// and an empty multiple, which is an ordinary 1. It then supplies the variable and fills the table
// again.
TEST_F(TablePanesTest, RowsWithoutAValueAreMarkedAndAnEmptyMultipleCountsOnce)
{
    // 地砖 at 89 names a door variable the project does not have yet; one 灯具
    // row was stored without a multiple.
    StoreRows({{"地砖楼地面", "100", "1F", "客厅", "一层", "", "", "1", "5"},
               {"地砖楼地面", "89", "1F", "卧室", "一层", "", "", "1", "{门洞&宽}"},
               {"灯具", "2", "1F", "客厅", "一层", "", "", ""},
               {"灯具", "3", "2F", "客厅", "一层", "", "", "2"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    App().AppSettings.m_listFenzu = {"楼层"};
    CTableFrame* frame = FrameOf(view);
    wxStatusBar* bar = m_mainFrame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    const long quantity = view->FindViewColumnByHeader(wxString::FromUTF8("工程量"));
    ASSERT_GT(quantity, 0);
    wxGrid& grid = *view->m_Grid.GetWindow();
    const wxColour marked(255, 200, 200);

    // The row without a value counts 0, and its entry says so in its colours;
    // the status bar counts it.
    const long tiles = SummaryLine(view, "地砖楼地面");
    const long lamps = SummaryLine(view, "灯具");
    ASSERT_GT(tiles, 0);
    ASSERT_GT(lamps, 0);
    // 100 + 5 from the first row; the second row adds nothing, not even its 89, because its
    // increment has no value.
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(tiles, quantity)), "105.00");
    EXPECT_EQ(grid.GetCellBackgroundColour(tiles, 1), marked);
    EXPECT_EQ(grid.GetCellTextColour(tiles, quantity), wxColour(255, 0, 0));
    EXPECT_EQ(platform::ToUtf8(bar->GetStatusText(0)),
              "1行算不出工程量（计算式、增量、扣减或倍数没有值），按0计入，其汇总行以粉红底色标出");
    // An empty multiple multiplies by 1: 2 + 3*2.
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(lamps, quantity)), "8.00");
    EXPECT_NE(grid.GetCellBackgroundColour(lamps, 1), marked);
    // Blue is the ordinary colour of a quantity and red the one for an entry with a row that has
    // no value.
    EXPECT_EQ(grid.GetCellTextColour(lamps, quantity), wxColour(0, 0, 255));

    // The detail pane shows what the row names, as the data table does; its
    // totals and the group totals take the empty multiple as 1 too.
    CVuRaVO& rows = frame->GetRowPane()->m_Grid;
    // Looked up by title, since the columns shown depend on the widths in the settings.
    const long subtotal = frame->GetRowPane()->ColumnOf("小计");
    const long total = frame->GetRowPane()->ColumnOf("合计");
    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, tiles, 1);
    ASSERT_EQ(rows.RowGetCount(), 3);
    EXPECT_EQ(platform::ToUtf8(rows.CellGetValue(1, subtotal)), "105.00");
    // The prefix 增 says that the increment is the part that failed. The total beside it stays
    // empty rather than showing 0.
    EXPECT_EQ(platform::ToUtf8(rows.CellGetValue(2, subtotal)), "(增)错误：门洞&宽没有匹配值");
    EXPECT_EQ(platform::ToUtf8(rows.CellGetValue(2, total)), "");
    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, lamps, 1);
    ASSERT_EQ(rows.RowGetCount(), 3);
    // 2 × 1 for the empty multiple and 3 × 2 for the other row, the same two sums the tree shows
    // per floor.
    EXPECT_EQ(Column(rows, total), (std::vector<std::string>{"2.00", "6.00"}));
    wxTreeCtrl* tree = frame->GetGroupPane()->GetTree();
    EXPECT_EQ(TreeChildren(tree, tree->GetRootItem()), (std::vector<std::string>{"1F：2.00", "2F：6.00"}));

    // The variable given a value, the next fill counts the row and the
    // notice goes; a notice of something else stays.
    {
        // A second Project object writes to the same folder while the window keeps its own open.
        // It is closed before the refill, which has to pick up the new value from the database.
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        const std::vector<std::string> categories = {"门洞"};
        const std::vector<ZJ_Val> values = {{"门洞", "宽", "1.5", "", 1}};
        store.Access_WriteZJ(project.Db(), categories, values);
        store.Access_Close(project);
    }
    frame->GetFilterPane()->OnResetFilter();
    // Looked up again because the refill builds the rows anew and the old line number need not
    // hold.
    const long refilled = SummaryLine(view, "地砖楼地面");
    // 105 from the first row plus 89 + 1.5 from the second.
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(refilled, quantity)), "195.50");
    EXPECT_NE(grid.GetCellBackgroundColour(refilled, 1), marked);
    EXPECT_EQ(bar->GetStatusText(0), wxString());
    // A text that is not the table's own notice: a refill with nothing to report may clear only
    // its own.
    bar->SetStatusText("other", 0);
    frame->GetFilterPane()->OnResetFilter();
    EXPECT_EQ(bar->GetStatusText(0), "other");
}

// Goes from the detail pane outwards: a selection of subtotals gives a sum in the status bar, and
// a click on a detail row finds and selects its summary row.
TEST_F(TablePanesTest, SelectedSubtotalsAddUpAndADetailRowSelectsItsSummaryRow)
{
    // Sixty summary rows before the one whose rows are listed.
    std::vector<std::string> names;
    // Numbers from 100 to 159 have three digits each, so the names sort alike as text and as
    // numbers.
    for (int i = 0; i < 60; ++i)
        names.push_back("A" + std::to_string(100 + i));
    std::vector<PaneRow> stored;
    // PaneRow keeps the bare pointers from c_str(), so names must stay alive and unchanged until
    // StoreRows has run.
    for (const std::string& name : names)
        stored.push_back({name.c_str(), "1", "1F", "客厅"});
    stored.push_back({"最后", "1", "1F", "客厅"});
    stored.push_back({"最后", "2", "1F", "客厅"});
    StoreRows(stored);
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    CTableFrame* frame = FrameOf(view);
    CVuRaVO& table = view->m_Grid;
    const long last = SummaryLine(view, "最后");
    ASSERT_GT(last, 0);
    Send(table, EVT_VURAVO_LCLICK_UP, last, 1);
    CVuRaVO& rows = frame->GetRowPane()->m_Grid;
    ASSERT_EQ(rows.RowGetCount(), 3);

    wxStatusBar* bar = m_mainFrame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    const long subtotal = frame->GetRowPane()->ColumnOf("小计");
    // Adds a third line so that the selection can also hold a text that is not a number.
    rows.RowInsert(2, 1, 1);
    rows.CellSetText(1, subtotal, "1.25");
    rows.CellSetText(2, subtotal, "2.5");
    rows.CellSetText(3, subtotal, "abc");
    // Emptied before each click, so that a text left from an earlier step cannot pass for the
    // result.
    bar->SetStatusText(wxString(), 0);
    Select(rows, 1, subtotal, 3, subtotal);
    Send(rows, EVT_VURAVO_LCLICK_UP, 3, subtotal);
    // 1.25 + 2.5; "abc" is left out and does not spoil the sum.
    EXPECT_EQ(platform::ToUtf8(bar->GetStatusText(0)), "选中单元格合计：3.75");
    bar->SetStatusText(wxString(), 0);
    // The same subtotals with the column before them also selected: the sum is given only for a
    // selection within the subtotal column.
    Select(rows, 1, subtotal - 1, 3, subtotal);
    Send(rows, EVT_VURAVO_LCLICK_UP, 3, subtotal);
    EXPECT_EQ(bar->GetStatusText(0), wxString());

    // The summary row out of view comes to the top, selected.
    table.RowSetTop(1);
    // The earlier click may have left the summary row selected, which would make the selection
    // check pass without the detail click.
    table.GetWindow()->ClearSelection();
    Select(rows, 1, 3, 1, 3);
    Send(rows, EVT_VURAVO_LCLICK_UP, 1, 3);
    EXPECT_TRUE(table.GetWindow()->IsInSelection(last, 1));
    // A range and not an exact line, because a grid cannot scroll past its end and a row near the
    // bottom may not reach the very top.
    EXPECT_GT(table.RowGetTop(), 1);
    EXPECT_LE(table.RowGetTop(), last);
    // StoreRows numbers the rows from 1, so the two rows of 最后 have the ids 61 and 62. EntryOfRow
    // takes such an id, not a grid line.
    EXPECT_EQ(view->EntryOfRow(62), table.CellGetItemPtr<HUIZONG_VAL>(last, 1));
}

// Runs the edits of the detail pane one after another on two rows and reads the database after
// each, so every step builds on what the one before it stored.
TEST_F(TablePanesTest, MarksColoursUseTextsAndTheClipboardAreStored)
{
    StoreRows({{"灯具", "1", "1F", "客厅"}, {"灯具", "2", "1F", "卧室"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    CTableFrame* frame = FrameOf(view);
    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, 1, 1);
    CTableRow* pane = frame->GetRowPane();
    CVuRaVO& rows = pane->m_Grid;
    ASSERT_EQ(rows.RowGetCount(), 3);

    // 序号: each double click marks a row; the last one marks the summary row.
    Send(rows, EVT_VURAVO_DBLCLICK, 1, 0);
    EXPECT_EQ(Stored("strFlag"), (std::vector<std::string>{"1", ""}));
    // One marked row of two is not enough: the summary row gets its √ only when all its rows have
    // one.
    EXPECT_NE(platform::ToUtf8(view->m_Grid.CellGetValue(1, 0)), "√");
    Send(rows, EVT_VURAVO_DBLCLICK, 2, 0);
    EXPECT_EQ(Stored("strFlag"), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(1, 0)), "√");
    // A second double click takes the mark off again, and the summary row goes back to showing its
    // number.
    Send(rows, EVT_VURAVO_DBLCLICK, 1, 0);
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(1, 0)), "1");
    EXPECT_EQ(platform::ToUtf8(rows.CellGetValue(1, 0)), "1");

    // 红色 from the menu stores 255 for the selected rows.
    Select(rows, 1, 3, 2, 3);
    const MenuItems items = RightClickOver(rows, 1, 3, ItemNamed("红色"));
    // Checked before items are read by index. Separators are not counted.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[1].first, "查看图纸“一层”中此表数据来源");
    EXPECT_TRUE(items[0].second);
    EXPECT_EQ(Stored("iRowColor"), (std::vector<std::string>{"255", "255"}));
    // Both selected rows are in the list, not just the one under the mouse.
    EXPECT_EQ(view->m_PendingRowIds, (std::vector<int>{1, 2}));
    // A double click on a coloured row clears the selection's colour.
    Send(rows, EVT_VURAVO_DBLCLICK, 1, 3);
    // Only row 1 was double clicked; row 2 loses its colour because it is still part of the
    // selection.
    EXPECT_EQ(Stored("iRowColor"), (std::vector<std::string>{"0", "0"}));

    // 用途: an edit is stored trimmed with its line feed.
    const long purpose = pane->ColumnOf("用途");
    rows.CellSetText(1, purpose, " 门口 ");
    Send(rows, EVT_VURAVO_CELL_END_EDIT, 1, purpose);
    EXPECT_EQ(Stored("strBeizhu"), (std::vector<std::string>{"门口\n", ""}));
    // The line feed belongs to the stored text alone; the cell shows neither it nor the spaces
    // typed around the word.
    EXPECT_EQ(platform::ToUtf8(rows.CellGetValue(1, purpose)), "门口");

    // Ctrl+C of 2×3 cells; Ctrl+V of a last line without CR LF.
    const char* texts[2][3] = {{"a", "b", "c"}, {"d", "e", "f"}};
    for (long r = 0; r < 2; ++r)
        for (long c = 0; c < 3; ++c)
            rows.CellSetText(r + 1, c + 3, texts[r][c]);
    Select(rows, 1, 3, 2, 5);
    Send(rows, EVT_VURAVO_KEY_PRESS, -1, -1, 'C', CVuRaVOEvent::kKeyControl);
    // Tabs separate the cells and CR LF ends every line, the last one included.
    EXPECT_EQ(Clipboard(), "a\tb\tc\r\nd\te\tf\r\n");
    SetClipboard("x");
    Select(rows, 2, purpose, 2, purpose);
    // The event names no cell (-1, -1), so the paste goes to the selection.
    Send(rows, EVT_VURAVO_KEY_PRESS, -1, -1, 'V', CVuRaVOEvent::kKeyControl);
    EXPECT_EQ(Stored("strBeizhu"), (std::vector<std::string>{"门口\n", "x\n"}));
    // Without Ctrl the key pastes nothing; Delete clears the selected 用途.
    SetClipboard("y");
    Send(rows, EVT_VURAVO_KEY_PRESS, -1, -1, 'V', 0);
    EXPECT_EQ(Stored("strBeizhu")[1], "x\n");
    Select(rows, 1, purpose, 2, purpose);
    // 46 is the key code of Delete in Windows. It is handled on release, while the copy and paste
    // keys are handled on the press.
    Send(rows, EVT_VURAVO_KEY_UP, -1, -1, 46, 0);
    // A cleared text is stored as a lone line feed, by the same rule that adds one to every edit.
    EXPECT_EQ(Stored("strBeizhu"), (std::vector<std::string>{"\n", "\n"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Inside the program's main frame the detail pane's menu opens on a right
// click with the mouse, and its colour items colour the clicked row.
TEST_F(TablePanesTest, TheDetailPaneMenuOpensUnderTheMouse)
{
    StoreRows({{"灯具", "1", "1F", "客厅"}, {"灯具", "2", "1F", "卧室"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, 1, 1);
    CVuRaVO& rows = FrameOf(view)->GetRowPane()->m_Grid;
    ASSERT_EQ(rows.RowGetCount(), 3);
    const MenuItems items = RightClickOver(rows, 2, 3, ItemNamed("红色"));
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0], (std::pair<std::string, bool>{"查找本行数据来源", true}));
    // Nothing was selected by hand before the click, so the colour goes to row 2, which the mouse
    // is over, and row 1 keeps 0.
    EXPECT_EQ(Stored("iRowColor"), (std::vector<std::string>{"0", "255"}));
}

// Deletes the record behind a listed row, then tries a text edit and a colour change. Each must
// report once and leave the cell and the RowData as they were.
TEST_F(TablePanesTest, AFailedStoreShowsOneMessageAndKeepsTheRow)
{
    StoreRows({{"灯具", "1", "1F", "客厅"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, 1, 1);
    CTableRow* pane = FrameOf(view)->GetRowPane();
    CVuRaVO& rows = pane->m_Grid;
    ASSERT_EQ(rows.RowGetCount(), 2);
    // The row's record is gone from the database.
    FindProject("A")->Db().Execute("DELETE FROM Row");
    // The pane still lists the row, because deleting the record does not touch the RowData it
    // holds in memory.
    const long purpose = pane->ColumnOf("用途");
    rows.CellSetText(1, purpose, "门口");
    Send(rows, EVT_VURAVO_CELL_END_EDIT, 1, purpose);
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    // The typed text is taken back from the cell, and the RowData does not have it either, so the
    // window does not show something that was not stored.
    EXPECT_EQ(platform::ToUtf8(rows.CellGetValue(1, purpose)), "");
    EXPECT_EQ(rows.CellGetItemPtr<RowData>(1, 1)->strBeizhu, "");
    Select(rows, 1, 3, 1, 3);
    pane->SetDetailRowColour(kRowColourOrange);
    // Two in total, so the colour change added exactly one message to that of the edit.
    EXPECT_EQ(m_messages.Texts().size(), 2u);
    EXPECT_EQ(rows.CellGetItemPtr<RowData>(1, 1)->iRowColor, 0);
}

// Both projects have a row with the id 1, so a colour written to the wrong database would show up
// in project A's own row.
TEST_F(TablePanesTest, TheReviewPaneColoursTheSubmittedCopy)
{
    StoreRows({{"灯具", "1", "1F", "客厅"}});
    StoreRows({{"灯具", "3", "1F", "客厅"}, {"灯具", "4", "1F", "卧室"}, {"灯具", "5", "2F", "客厅"}}, other);
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    // The panes are given a pointer to this link, so it has to live as long as they are used in
    // the test.
    DUILIANG_ROW link;
    CShenRow* pane = ListSubmittedProject(view, link);
    ASSERT_NE(pane, nullptr);
    CTableFrame* frame = FrameOf(view);
    ASSERT_EQ(pane->m_Grid.RowGetCount(), 4);
    EXPECT_EQ(Column(pane->m_Grid, 1), (std::vector<std::string>{"1", "2", "3"}));

    // Walking down, rows turn orange up to the first coloured one.
    link.listRow[1]->iRowColor = kRowColourRed;
    Select(pane->m_Grid, 1, 3, 3, 3);
    pane->ToggleReviewRowColour();
    // The walk colours the first row and stops at the second, whose red was set only in memory and
    // so still reads 0 in the file. The third row is never reached.
    EXPECT_EQ(Stored("iRowColor", other), (std::vector<std::string>{std::to_string(kRowColourOrange), "0", "0"}));
    EXPECT_EQ(Stored("iRowColor"), (std::vector<std::string>{"0"}));

    App().AppSettings.m_listFenzu = {"项目位置"};
    link.listRow[0]->strGuige = "东";
    CShenFenzu* groups = frame->GetReviewGroupPane();
    groups->m_pSubmittedRow = &link;
    groups->BuildGroupTree();
    // Rows without a location share the group 空: 4 + 5 = 9.00. The 东 was set only in memory, so
    // the tree is built from the linked rows and not from the database.
    EXPECT_EQ(TreeChildren(groups->GetTree(), groups->GetTree()->GetRootItem()),
              (std::vector<std::string>{"东：3.00", "空：9.00"}));
}

// Both projects use the same variable name with different values, so the results tell which
// project's variables were used.
TEST_F(TablePanesTest, SubmittedRowsAreEvaluatedWithTheSubmittedProjectsIncrementVariables)
{
    StoreRows({{"灯具", "10", "1F", "客厅"}});
    StoreRows({{"灯具", "10", "1F", "客厅"}, {"灯具", "2", "2F", "客厅"}}, other);
    // The same increment variable on every row, 1 in the own project and 3
    // in the submitted one.
    for (const auto& [in, value] : {std::pair{folder, "1"}, std::pair{other, "3"}}) {
        // Written before the program starts, so that both projects already have their variables
        // when they are opened.
        auto db = platform::Database::Open(fs::path(in) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
        db.Execute("UPDATE Row SET strDinge='{类&增}'");
        const std::string categories[] = {"类"};
        const ZJ_Val values[] = {{"类", "增", value, "", 1}};
        ManageFile().Access_WriteZJ(db, categories, values);
    }
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    DUILIANG_ROW link;
    CShenRow* pane = ListSubmittedProject(view, link);
    ASSERT_NE(pane, nullptr);
    CTableFrame* frame = FrameOf(view);
    ASSERT_EQ(pane->m_Grid.RowGetCount(), 3);
    // 10 + 3 and 2 + 3. With the own project's value of 1 they would be 11.00 and 3.00.
    EXPECT_EQ(Column(pane->m_Grid, pane->ColumnOf("小计")), (std::vector<std::string>{"13.00", "5.00"}));
    EXPECT_EQ(Column(pane->m_Grid, pane->ColumnOf("合计")), (std::vector<std::string>{"13.00", "5.00"}));

    // The submitted group tree totals the rows alike.
    App().AppSettings.m_listFenzu = {"楼层"};
    CShenFenzu* groups = frame->GetReviewGroupPane();
    groups->m_pSubmittedRow = &link;
    groups->BuildGroupTree();
    EXPECT_EQ(TreeChildren(groups->GetTree(), groups->GetTree()->GetRootItem()),
              (std::vector<std::string>{"1F：13.00", "2F：5.00"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Chooses the two source commands in the detail pane's menu and reads back which rows the
// drawing's output pane then lists.
TEST_F(TablePanesTest, FindingARowsSourceShowsOnlyItsRowsInItsDrawing)
{
    // The ids are 1 to 4 in this order. Row 3 lies on the second drawing and row 4 belongs to
    // another item, so each must stay out of the first drawing's list for its own reason.
    StoreRows({{"灯具", "1", "1F", "客厅"}, {"灯具", "2", "1F", "卧室"}, {"灯具", "3", "2F", "客厅", "二层"},
               {"开关", "4", "1F", "客厅"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    const long lamps = SummaryLine(view, "灯具");
    ASSERT_GT(lamps, 0);
    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, lamps, 1);
    CTableRow* pane = FrameOf(view)->GetRowPane();
    ASSERT_EQ(pane->m_Grid.RowGetCount(), 4);

    // The table window in front again, as its tab's click brings it.
    auto choose = [&](const char* item, long line) {
        // Looking up a source may leave the drawing's window in front, and the simulated mouse
        // click reaches only what is visible on the screen.
        FrameOf(view)->Activate();
        testsupport::RunEventLoopFor(50ms);
        EXPECT_FALSE(RightClickOver(pane->m_Grid, line, 3, ItemNamed(item)).empty()) << item;
        testsupport::RunEventLoopFor(50ms);
    };
    auto shownRows = [&](const char* drawingName) {
        Drawing* drawing = FindProject("A")->FindDrawing(drawingName);
        // Opening by name also gives access to a drawing that the command has already opened, so
        // its output pane can be read.
        auto* frame = dynamic_cast<CChildFrame*>(OpenDrawingWindow(m_mainFrame, drawing, nullptr));
        std::vector<int> ids;
        // An empty list makes the comparison in the test fail with a readable difference instead
        // of a crash on a null pointer.
        if (!frame || !frame->m_wndOutput)
            return ids;
        for (long line = 1; line < frame->m_wndOutput->Grid().RowGetCount(); ++line)
            if (const RowData* row = frame->m_wndOutput->RowOfLine(line))
                ids.push_back(row->iCount);
        return ids;
    };
    // 查找本行数据来源: that row alone; the drawing's rows of this table: all of them.
    choose("查找本行数据来源", 2);
    EXPECT_EQ(shownRows("一层"), (std::vector<int>{2}));
    EXPECT_EQ(pane->m_LocateRows.size(), 1u);
    choose("查看图纸“一层”中此表数据来源", 1);
    // Wider than the lookup before it, which had left only row 2: the list is filled anew and not
    // narrowed further.
    EXPECT_EQ(shownRows("一层"), (std::vector<int>{1, 2}));
    choose("查找本行数据来源", 3);
    EXPECT_EQ(shownRows("二层"), (std::vector<int>{3}));
}
