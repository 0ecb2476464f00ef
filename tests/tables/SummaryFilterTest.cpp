// The summary filter dialog (数据过滤, 所有数据汇总) and the summary panel's
// pattern boxes, list events and selection buttons.
#include "TablePanesFixture.h"

#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/DialogHuizongGuolv.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace panestest;

namespace {

class SummaryFilterTest : public TablePanesTest {
protected:
    void StoreFloors()
    {
        StoreRows({{"灯具", "1", "3F", "客厅"}, {"开关", "1", "30F", "卧室"}, {"插座", "1", "1F", "厨房", "二层"},
                   {"灯具", "1", "三层", "客厅", "二层"}, {"风机", "1", "层层", "阳台"}});
    }

    static std::vector<std::string> Sorted(std::vector<std::string> values)
    {
        std::sort(values.begin(), values.end());
        return values;
    }
    static std::vector<std::string> Ticked(const CVuRaVO& grid)
    {
        return Sorted(CDialogHuizong::TickedValues(grid));
    }
    // The list row of a value, -1 when none.
    static long Line(const CVuRaVO& grid, const char* value)
    {
        for (long line = 1; line < grid.RowGetCount(); ++line)
            if (platform::ToUtf8(grid.CellGetValue(line, 2)) == value)
                return line;
        return -1;
    }
    // A click with the mouse on a list row's tick box, as the user gives it.
    static void ClickTick(CVuRaVO& grid, long line)
    {
        wxGrid* window = grid.GetWindow();
        window->MakeCellVisible(static_cast<int>(line), 1);
        testsupport::RunEventLoopFor(50ms);
        long l = 0, t = 0, r = 0, b = 0;
        grid.CellGetRect(line, 1, &l, &t, &r, &b);
        wxUIActionSimulator sim;
        sim.MouseMove(window->ClientToScreen(wxPoint((l + r) / 2, (t + b) / 2)));
        testsupport::RunEventLoopFor(30ms);
        sim.MouseClick();
    }
};

}  // namespace

TEST_F(SummaryFilterTest, PatternsAndADrawingsTicksNarrowTheRowsOfTheTable)
{
    StoreFloors();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_ScopeRows.size(), 5u);
    using L = CDialogHuizongGuolv;

    // "3*" keeps the floors beginning with 3, ticked.
    WithFilterDialog(view, [&](CDialogHuizongGuolv& dialog) {
        EXPECT_EQ(Ticked(dialog.Grid(L::Floors)), Sorted({"3F", "30F", "1F", "三层", "层层"}));
        dialog.PatternBox(L::Floors)->SetValue("3*");
        EXPECT_EQ(Ticked(dialog.Grid(L::Floors)), Sorted({"3F", "30F"}));
        dialog.PatternBox(L::Floors)->SetValue(wxString::FromUTF8("*层"));
        EXPECT_EQ(Ticked(dialog.Grid(L::Floors)), (std::vector<std::string>{"三层"}));
        dialog.PatternBox(L::Floors)->SetValue(wxString());
        // 取消, Escape and Enter leave the view as it was: Enter presses
        // nothing, the dialog stays open.
        wxKeyEvent enter(wxEVT_CHAR_HOOK);
        enter.m_keyCode = WXK_RETURN;
        dialog.GetEventHandler()->ProcessEvent(enter);
        EXPECT_TRUE(dialog.IsModal());
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        dialog.GetEventHandler()->ProcessEvent(escape);
    });
    EXPECT_EQ(view->m_ScopeRows.size(), 5u);
    EXPECT_EQ(view->m_strFloorPattern, "");
    EXPECT_EQ(view->m_KeySets.floors.Tick("1F"), 1);

    // An unticked drawing drops its floors and, after 过滤, its rows.
    WithFilterDialog(view, [&](CDialogHuizongGuolv& dialog) {
        CVuRaVO& drawings = dialog.Grid(L::Drawings);
        for (long line = 1; line < drawings.RowGetCount(); ++line)
            if (platform::ToUtf8(drawings.CellGetValue(line, 2)) == "二层")
                drawings.CellSetChecked(line, 1, 0);
        dialog.Cascade(L::Drawings);
        EXPECT_EQ(Ticked(dialog.Grid(L::Floors)), Sorted({"3F", "30F", "层层"}));
        dialog.PatternBox(L::Rooms)->SetValue(wxString::FromUTF8("客"));
        EXPECT_EQ(Ticked(dialog.Grid(L::Rooms)), (std::vector<std::string>{"客厅"}));
        ASSERT_TRUE(testsupport::PressButton(dialog, L::IDC_APPLY));
    });
    EXPECT_EQ(view->m_strRoomPattern, "客");
    EXPECT_EQ(view->m_iFiltered, 1);
    EXPECT_EQ(view->m_ScopeRows.size(), 1u);
    ASSERT_EQ(view->m_Grid.RowGetCount(), 2);
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(1, 1)), "灯具");

    // Reopened, the dialog shows the last patterns and ticks; 取消 keeps them.
    WithFilterDialog(view, [&](CDialogHuizongGuolv& dialog) {
        EXPECT_EQ(platform::ToUtf8(dialog.PatternBox(L::Rooms)->GetValue()), "客");
        EXPECT_EQ(Ticked(dialog.Grid(L::Drawings)), (std::vector<std::string>{"一层"}));
        EXPECT_EQ(Ticked(dialog.Grid(L::Rooms)), (std::vector<std::string>{"客厅"}));
        ASSERT_TRUE(testsupport::PressButton(dialog, L::IDC_CANCEL));
    });
    EXPECT_EQ(view->m_ScopeRows.size(), 1u);

    // 所有数据汇总 brings every row back.
    wxCommandEvent all(wxEVT_MENU, 37356);
    FrameOf(view)->GetEventHandler()->ProcessEvent(all);
    EXPECT_EQ(view->m_iFiltered, 0);
    EXPECT_EQ(view->m_strRoomPattern, "");
    EXPECT_EQ(view->m_ScopeRows.size(), 5u);
    EXPECT_EQ(view->m_Grid.RowGetCount(), 5);
}

TEST_F(SummaryFilterTest, TheDialogsButtonsTickAndCascade)
{
    StoreFloors();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    using L = CDialogHuizongGuolv;
    WithFilterDialog(view, [&](CDialogHuizongGuolv& dialog) {
        // 反 on a list all ticked empties every list below it.
        ASSERT_TRUE(testsupport::PressButton(dialog, L::IDC_FLOOR_INVERT));
        EXPECT_TRUE(Ticked(dialog.Grid(L::Floors)).empty());
        EXPECT_EQ(dialog.Grid(L::Rooms).RowGetCount(), 1);
        EXPECT_EQ(dialog.Grid(L::Systems).RowGetCount(), 1);
        EXPECT_TRUE(dialog.m_Keys.names.Values().empty());
        ASSERT_TRUE(testsupport::PressButton(dialog, L::IDC_FLOOR_ALL));
        EXPECT_EQ(Ticked(dialog.Grid(L::Rooms)), Sorted({"客厅", "卧室", "厨房", "阳台"}));
        // A ticked floor's tick event relists the rooms of the ticked floors.
        CVuRaVO& floors = dialog.Grid(L::Floors);
        for (long line = 1; line < floors.RowGetCount(); ++line)
            floors.CellSetChecked(line, 1, platform::ToUtf8(floors.CellGetValue(line, 2)) == "1F" ? 1 : 0);
        Send(floors, EVT_VURAVO_CELL_CHECKBOX_CHECKED, 1, 1);
        EXPECT_EQ(Ticked(dialog.Grid(L::Rooms)), (std::vector<std::string>{"厨房"}));
        EXPECT_EQ(dialog.m_Keys.names.Values(), (std::vector<std::string>{"插座"}));
        ASSERT_TRUE(testsupport::PressButton(dialog, L::IDC_ROOM_NONE));
        EXPECT_TRUE(dialog.m_Keys.systems.Values().empty());
        // The item names have no list and no pattern box: asking for them
        // is refused, not read past the lists.
        EXPECT_THROW(dialog.Grid(L::Names), std::out_of_range);
        EXPECT_THROW(dialog.PatternBox(L::Names), std::out_of_range);
        ASSERT_TRUE(testsupport::PressButton(dialog, L::IDC_APPLY));
    });
    EXPECT_EQ(view->m_ScopeRows.size(), 0u);
    EXPECT_EQ(view->m_Grid.RowGetCount(), 1);
}

TEST_F(SummaryFilterTest, ThePanelsPatternsListsAndButtons)
{
    StoreFloors();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
    ASSERT_TRUE(testsupport::ClickCheckBox(panel, CDialogHuizong::IDC_FLOOR_SWITCH, true));
    ASSERT_TRUE(testsupport::ClickCheckBox(panel, CDialogHuizong::IDC_ROOM_SWITCH, true));

    auto* floorPattern = testsupport::FindControl<wxTextCtrl>(&panel, CDialogHuizong::IDC_FLOOR_PATTERN);
    ASSERT_NE(floorPattern, nullptr);
    floorPattern->SetValue(wxString::FromUTF8("*层"));
    EXPECT_EQ(CDialogHuizong::Values(panel.FloorList()), (std::vector<std::string>{"三层"}));
    EXPECT_EQ(CDialogHuizong::Values(panel.RoomList()), (std::vector<std::string>{"客厅"}));
    EXPECT_EQ(CDialogHuizong::TickedValues(panel.NameList()), (std::vector<std::string>{"灯具"}));
    floorPattern->SetValue(wxString());
    EXPECT_EQ(panel.FloorList().RowGetCount(), 6);

    // A header double click sorts and numbers the list.
    Send(panel.FloorList(), EVT_VURAVO_DBLCLICK, 0, 2);
    EXPECT_EQ(CDialogHuizong::Values(panel.FloorList()), Sorted({"3F", "30F", "1F", "三层", "层层"}));
    EXPECT_EQ(Column(panel.FloorList(), 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // A value's double click toggles it and relists the rooms.
    Send(panel.FloorList(), EVT_VURAVO_DBLCLICK, 1, 2);  // 1F
    EXPECT_EQ(Sorted(CDialogHuizong::Values(panel.RoomList())), Sorted({"客厅", "卧室", "阳台"}));

    // 反选 on all floors empties the lower lists; 全选 refills them.
    ASSERT_TRUE(testsupport::PressButton(panel, CDialogHuizong::IDC_FLOOR_ALL));
    EXPECT_EQ(panel.RoomList().RowGetCount(), 5);
    ASSERT_TRUE(testsupport::PressButton(panel, CDialogHuizong::IDC_FLOOR_INVERT));
    EXPECT_TRUE(CDialogHuizong::TickedValues(panel.FloorList()).empty());
    EXPECT_EQ(panel.RoomList().RowGetCount(), 1);
    EXPECT_EQ(panel.NameList().RowGetCount(), 1);
    ASSERT_TRUE(testsupport::PressButton(panel, CDialogHuizong::IDC_FLOOR_ALL));
    // A room's untick narrows the names; 取消 on the names only unticks.
    CVuRaVO& rooms = panel.RoomList();
    for (long line = 1; line < rooms.RowGetCount(); ++line)
        rooms.CellSetChecked(line, 1, platform::ToUtf8(rooms.CellGetValue(line, 2)) == "客厅" ? 1 : 0);
    Send(rooms, EVT_VURAVO_CELL_CHECKBOX_CHECKED, 1, 1);
    EXPECT_EQ(Sorted(CDialogHuizong::Values(panel.NameList())), (std::vector<std::string>{"灯具"}));
    ASSERT_TRUE(testsupport::PressButton(panel, CDialogHuizong::IDC_NAME_NONE));
    EXPECT_EQ(panel.NameList().RowGetCount(), 2);
    EXPECT_TRUE(CDialogHuizong::TickedValues(panel.NameList()).empty());
}

// A filtered table hides the confirmed quantities; 所有数据汇总 brings back
// every row and the 确认量 column with them.
TEST_F(SummaryFilterTest, SummarizingAllAfterAFilterBringsBackEveryRowAndTheConfirmedQuantities)
{
    StoreFloors();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    App().AppSettings.m_setHuizong.iQueren = 1;
    CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
    ASSERT_TRUE(testsupport::ClickCheckBox(panel, CDialogHuizong::IDC_LOCATION_SWITCH, true));
    view->RefreshTableGrid();
    auto confirmedShown = [&] { return platform::FindVuRaVOColumn(view->m_Grid, wxString::FromUTF8("确认量"), 1) > 0; };
    ASSERT_TRUE(confirmedShown());
    const long rows = view->m_Grid.RowGetCount();

    using L = CDialogHuizongGuolv;
    WithFilterDialog(view, [&](CDialogHuizongGuolv& dialog) {
        dialog.PatternBox(L::Rooms)->SetValue(wxString::FromUTF8("客"));
        ASSERT_TRUE(testsupport::PressButton(dialog, L::IDC_APPLY));
    });
    ASSERT_EQ(view->m_iFiltered, 1);
    EXPECT_FALSE(confirmedShown());
    EXPECT_LT(view->m_Grid.RowGetCount(), rows);

    wxCommandEvent all(wxEVT_MENU, 37356);
    FrameOf(view)->GetEventHandler()->ProcessEvent(all);
    EXPECT_EQ(view->m_iFiltered, 0);
    EXPECT_TRUE(confirmedShown());
    EXPECT_EQ(view->m_Grid.RowGetCount(), rows);
    EXPECT_EQ(view->m_ScopeRows.size(), 5u);
}

// A filter on drawings alone filters like the others: the summary row of the
// ticked drawing's part shows no confirmed quantity for the whole.
TEST_F(SummaryFilterTest, ADrawingLeftOutHidesTheConfirmedQuantity)
{
    StoreRows({{"灯具", "1", "1F", "客厅", "一层"}, {"灯具", "2", "1F", "客厅", "二层"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    App().AppSettings.m_setHuizong.iQueren = 1;
    CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
    ASSERT_TRUE(testsupport::ClickCheckBox(panel, CDialogHuizong::IDC_LOCATION_SWITCH, true));
    PressResummarize(view);
    ASSERT_EQ(Cell(view, 1, "工程量"), "3.00");
    Edit(view, 1, "确认量", "3");
    ASSERT_EQ(Cell(view, 1, "确认量"), "3.00");

    using L = CDialogHuizongGuolv;
    WithFilterDialog(view, [&](CDialogHuizongGuolv& dialog) {
        CVuRaVO& drawings = dialog.Grid(L::Drawings);
        for (long line = 1; line < drawings.RowGetCount(); ++line)
            if (platform::ToUtf8(drawings.CellGetValue(line, 2)) == "二层") {
                drawings.CellSetChecked(line, 1, 0);
                Send(drawings, EVT_VURAVO_CELL_CHECKBOX_CHECKED, line, 1);
            }
        ASSERT_TRUE(testsupport::PressButton(dialog, L::IDC_APPLY));
    });
    EXPECT_EQ(view->m_iFiltered, 1);
    ASSERT_EQ(view->m_Grid.RowGetCount(), 2);
    EXPECT_EQ(Cell(view, 1, "工程量"), "1.00");
    EXPECT_EQ(Cell(view, 1, "确认量"), "(none)");
}

// The systems are chosen in the dialog as the other levels are: their list
// stands beside the others with its caption, pattern box and buttons, and
// a system left out (unticked with the mouse, or kept out by the pattern)
// filters the rows like the others; the filter pane says that a filter is
// on until 所有数据汇总 lifts it.
TEST_F(SummaryFilterTest, ASystemLeftOutFiltersTheRowsAndThePaneShowsTheFilter)
{
    StoreRows({{"灯具", "1", "1F", "客厅", "一层", "照明"}, {"灯具", "2", "1F", "客厅", "一层", "弱电"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    App().AppSettings.m_setHuizong.iQueren = 1;
    CTableGuolv& pane = *FrameOf(view)->GetFilterPane();
    ASSERT_TRUE(testsupport::ClickCheckBox(*pane.GetPanel(), CDialogHuizong::IDC_LOCATION_SWITCH, true));
    PressResummarize(view);
    ASSERT_EQ(Cell(view, 1, "工程量"), "3.00");
    Edit(view, 1, "确认量", "3");
    ASSERT_EQ(Cell(view, 1, "确认量"), "3.00");
    EXPECT_FALSE(pane.FilterNotice()->IsShown());

    using L = CDialogHuizongGuolv;
    struct Case {
        const char* how;
        std::function<void(CDialogHuizongGuolv&)> leaveOut;  // leaves 弱电 out
    };
    const Case cases[] = {
        {"unticked with the mouse",
         [](CDialogHuizongGuolv& dialog) {
             CVuRaVO& systems = dialog.Grid(L::Systems);
             const long line = Line(systems, "弱电");
             ASSERT_GT(line, 0);
             ClickTick(systems, line);
             // The grid reports the tick after the click; the dialog then
             // reads the list again.
             EXPECT_TRUE(
                 testsupport::RunEventLoopUntil([&] { return dialog.m_Keys.systems.Tick("弱电") == 0; }, 3s));
             EXPECT_EQ(CDialogHuizong::TickedValues(systems), (std::vector<std::string>{"照明"}));
         }},
        {"kept out by the pattern",
         [](CDialogHuizongGuolv& dialog) {
             dialog.PatternBox(L::Systems)->SetValue(wxString::FromUTF8("照"));
             EXPECT_EQ(CDialogHuizong::Values(dialog.Grid(L::Systems)), (std::vector<std::string>{"照明"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        WithFilterDialog(view, [&](CDialogHuizongGuolv& dialog) {
            // Each list is captioned by what it lists, and shown with its
            // pattern box, buttons and caption.
            std::vector<std::string> captions;
            for (L::Level level : {L::Drawings, L::Floors, L::Rooms, L::Systems})
                captions.push_back(platform::ToUtf8(dialog.Grid(level).CellGetValue(0, 2)));
            EXPECT_EQ(captions,
                      (std::vector<std::string>{"图纸过滤选项", "楼层过滤选项", "房号过滤选项", "系统过滤选项"}));
            wxWindow* systems = dialog.Grid(L::Systems).GetWindow();
            ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return systems->IsShownOnScreen(); }, 3s));
            EXPECT_EQ(systems->GetSize(), dialog.Grid(L::Floors).GetWindow()->GetSize());
            EXPECT_TRUE(dialog.PatternBox(L::Systems)->IsShownOnScreen());
            wxWindow* caption = wxWindow::FindWindowByLabel(wxString::FromUTF8("系统过滤项"), &dialog);
            EXPECT_TRUE(caption && caption->IsShownOnScreen());
            for (const int id : {L::IDC_SYSTEM_ALL, L::IDC_SYSTEM_INVERT, L::IDC_SYSTEM_NONE})
                EXPECT_TRUE(dialog.FindWindow(id) && dialog.FindWindow(id)->IsShownOnScreen()) << id;
            c.leaveOut(dialog);
            ASSERT_TRUE(testsupport::PressButton(dialog, L::IDC_APPLY));
        });
        EXPECT_EQ(view->m_iFiltered, 1);
        EXPECT_EQ(view->m_ScopeRows.size(), 1u);
        ASSERT_EQ(view->m_Grid.RowGetCount(), 2);
        EXPECT_EQ(Cell(view, 1, "工程量"), "1.00");
        EXPECT_EQ(Cell(view, 1, "确认量"), "(none)");
        EXPECT_TRUE(pane.FilterNotice()->IsShown());
        EXPECT_EQ(platform::ToUtf8(pane.FilterNotice()->GetLabel()),
                  "已过滤：表中只汇总数据过滤所选的行（所有数据汇总可取消）");

        wxCommandEvent all(wxEVT_MENU, 37356);
        FrameOf(view)->GetEventHandler()->ProcessEvent(all);
        EXPECT_EQ(Cell(view, 1, "工程量"), "3.00");
        EXPECT_FALSE(pane.FilterNotice()->IsShown());
    }
}

// After 过滤 the panel lists only the floors and rooms the dialog left ticked,
// whichever lists the panel shows.
TEST_F(SummaryFilterTest, ThePanelListsWhatTheDialogChose)
{
    StoreFloors();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
    using L = CDialogHuizongGuolv;
    auto untick = [](CVuRaVO& grid, const char* value) {
        for (long line = 1; line < grid.RowGetCount(); ++line)
            if (platform::ToUtf8(grid.CellGetValue(line, 2)) == value) {
                grid.CellSetChecked(line, 1, 0);
                Send(grid, EVT_VURAVO_CELL_CHECKBOX_CHECKED, line, 1);
            }
    };
    struct Case {
        bool floors;
        std::vector<std::string> floorList;
    };
    const Case cases[] = {{true, Sorted({"3F", "30F", "三层", "层层"})}, {false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floors ? "floors and rooms" : "rooms");
        ASSERT_TRUE(testsupport::ClickCheckBox(panel, CDialogHuizong::IDC_FLOOR_SWITCH, c.floors));
        ASSERT_TRUE(testsupport::ClickCheckBox(panel, CDialogHuizong::IDC_ROOM_SWITCH, true));
        WithFilterDialog(view, [&](CDialogHuizongGuolv& dialog) {
            untick(dialog.Grid(L::Floors), "1F");
            untick(dialog.Grid(L::Rooms), "阳台");
            ASSERT_TRUE(testsupport::PressButton(dialog, L::IDC_APPLY));
        });
        // Every value listed is ticked.
        EXPECT_EQ(Sorted(CDialogHuizong::Values(panel.FloorList())), c.floorList);
        EXPECT_EQ(Ticked(panel.FloorList()), c.floorList);
        EXPECT_EQ(Sorted(CDialogHuizong::Values(panel.RoomList())), Sorted({"客厅", "卧室"}));
        EXPECT_EQ(Ticked(panel.RoomList()), Sorted({"客厅", "卧室"}));
        EXPECT_EQ(Ticked(panel.NameList()), Sorted({"灯具", "开关"}));

        wxCommandEvent all(wxEVT_MENU, 37356);
        FrameOf(view)->GetEventHandler()->ProcessEvent(all);
    }
}

// On a laptop's 1280 by 760, as an estimator opens the summary with wide
// text columns and filters it: the detail pane shows every quantity column
// whole (小计 and 合计, and their twins in review), the filter pane's notice
// shows all of its text, and the status bar field holds the text it shows.
TEST_F(SummaryFilterTest, OnALaptopTheQuantitiesTheFilterNoticeAndTheStatusTextShowWhole)
{
    // A row without value puts the long notice into the status bar.
    StoreRows({{"灯具", "1", "1F", "客厅", "一层", "照明"}, {"灯具", "2", "1F", "客厅", "一层", "弱电"},
               {"风机", "无值", "1F", "客厅", "一层", "照明"}});
    Start();
    m_mainFrame->SetSize(0, 0, 1280, 760);
    testsupport::RunEventLoopFor(300ms);
    SetRow widths = DefaultWidths();
    widths.iGuige = 100;  // 项目位置
    widths.iGong = 200;   // 计算式
    for (const int review : {0, 1}) {
        SCOPED_TRACE(review ? "in review" : "not in review");
        DoubleClick(Find({"A", "一层"}));
        ASSERT_NE(FindProject("A"), nullptr);
        FindProject("A")->iShenji = review;
        CTableView* view = OpenSummary(widths);
        ASSERT_NE(view, nullptr);
        CTableFrame* frame = FrameOf(view);
        frame->Activate();
        testsupport::RunEventLoopFor(300ms);
        const CVuRaVO& grid = frame->GetRowPane()->m_Grid;
        std::vector<std::string> captions = {"小计", "合计"};
        if (review)
            captions.insert(captions.end(), {"(原)小计", "(原)合计", "改动增减量"});
        for (const std::string& caption : captions) {
            const long col = frame->GetRowPane()->ColumnOf(caption.c_str());
            ASSERT_GE(col, 0) << caption;
            long l = 0, t = 0, r = 0, b = 0;
            ASSERT_EQ(grid.CellGetRect(0, col, &l, &t, &r, &b), 1);
            EXPECT_TRUE(testsupport::RunEventLoopUntil([&] {
                grid.CellGetRect(0, col, &l, &t, &r, &b);
                return l >= 0 && r <= grid.GetWindow()->GetClientSize().x;
            }, 3s)) << caption << " spans " << l << ".." << r << " of " << grid.GetWindow()->GetClientSize().x;
            EXPECT_GE(r - l, grid.ColumnGetWidth(col) - 1) << caption;
        }
        if (review)
            break;

        // 弱电 left out: the notice shows, on lines that fit the pane.
        WithFilterDialog(view, [&](CDialogHuizongGuolv& dialog) {
            dialog.PatternBox(CDialogHuizongGuolv::Systems)->SetValue(wxString::FromUTF8("照"));
            ASSERT_TRUE(testsupport::PressButton(dialog, CDialogHuizongGuolv::IDC_APPLY));
        });
        ASSERT_EQ(view->m_iFiltered, 1);
        CTableGuolv& pane = *frame->GetFilterPane();
        wxStaticText* notice = pane.FilterNotice();
        testsupport::RunEventLoopFor(200ms);
        ASSERT_TRUE(notice->IsShownOnScreen());
        EXPECT_EQ(platform::ToUtf8(notice->GetLabel()), "已过滤：表中只汇总数据过滤所选的行（所有数据汇总可取消）");
        const wxSize shown = notice->GetSize();
        const wxSize needed = notice->GetBestSize();
        EXPECT_LE(needed.x, shown.x) << "the notice is cut";
        EXPECT_LE(needed.y, shown.y) << "the notice's lines are cut";
        EXPECT_TRUE(wxRect(pane.GetClientSize()).Contains(notice->GetRect()));
        // The status bar's fields hold their texts.
        wxStatusBar* status = m_mainFrame->GetStatusBar();
        ASSERT_NE(status, nullptr);
        for (int field = 0; field < status->GetFieldsCount(); ++field) {
            wxRect rect;
            ASSERT_TRUE(status->GetFieldRect(field, rect));
            const wxString text = status->GetStatusText(field);
            if (field == 0)
                EXPECT_FALSE(text.empty()) << "no notice of the row without value";
            EXPECT_LE(status->GetTextExtent(text).x, rect.width) << platform::ToUtf8(text);
        }
        frame->Close(true);
        testsupport::RunEventLoopFor(100ms);
    }
}
