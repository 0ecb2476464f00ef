// The drawing window's panes and tool windows as the user meets them,
// driven with the pointer and the keys: a floated data-add page shows its
// fields, stays with its tab and docks again (a double click on its caption,
// 恢复属性窗口位置); the wiring, fire and find windows leave a plan shown
// whole clear and its clicks reach it; the page's cell buttons lie inside
// the page; the main toolbar's keys, arrow and tips; a batch count named as
// the page says; on a laptop's 1280 by 760 the data table's arrow and a page
// that scrolls.
#include "drawing/DrawingWindowFixture.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/control/FindWindow.h"
#include "Ordaline/control/WiringTools.h"
#include "tables/TableFrame.h"
#include "ui/CommandIds.h"
#include "ui/MainToolBar.h"
#include "ui/ProGridButton.h"
#include "ui/ToolBarButtons.h"
#include "support/PointerWheel.h"

#include <wx/aui/auibar.h>
#include <wx/aui/dockart.h>
#include <wx/aui/floatpane.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

// Counts the presses of the left button that reach one window.
class PressWatch : public wxEventFilter {
public:
    explicit PressWatch(const wxWindow* target) : m_target(target) { wxEvtHandler::AddFilter(this); }
    ~PressWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_LEFT_DOWN && event.GetEventObject() == m_target)
            ++presses;
        return Event_Skip;
    }
    int presses = 0;

private:
    const wxWindow* m_target;
};

class DrawingWindowLayoutTest : public DrawingWindowTest {
protected:
    // A room of 10 by 6 metres with lamps, in an installation project (its
    // tools on the toolbar), opened and shown whole.
    void OpenRoom()
    {
        MakePlan({{"墙", {0, 0}, {10000, 0}}, {"墙", {10000, 0}, {10000, 6000}}, {"墙", {10000, 6000}, {0, 6000}},
                  {"墙", {0, 6000}, {0, 0}}},
                 {{2000, 3000}, {8000, 3000}});
        Start();
        ASSERT_NO_FATAL_FAILURE(OpenLoadedPlan([](const Project&) { return true; }, w));
        w.view->m_pProject->strProjectType = "电气设备安装工程";
        w.frame->Activate();
        wxActivateEvent activate(wxEVT_ACTIVATE, true, w.frame->GetId());
        w.frame->GetEventHandler()->ProcessEvent(activate);
        Command(w.frame, 32957);   // 全屏显示图纸
        testsupport::RunEventLoopFor(200ms);
    }

    wxAuiManager& Panes() { return w.frame->GetAuiManager(); }

    // Where the plan's walls are on the screen.
    wxRect PlanOnScreen() const
    {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        w.cad->Transform().WorldToScreen(0, 6000, x1, y1);
        w.cad->Transform().WorldToScreen(10000, 0, x2, y2);
        const wxPoint from = w.cad->ClientToScreen(wxPoint(int(std::floor(x1)), int(std::floor(y1))));
        const wxPoint to = w.cad->ClientToScreen(wxPoint(int(std::ceil(x2)), int(std::ceil(y2))));
        return wxRect(from, to);
    }
    wxPoint OnScreen(CadPoint p) const
    {
        double sx = 0, sy = 0;
        w.cad->Transform().WorldToScreen(p.x, p.y, sx, sy);
        return w.cad->ClientToScreen(wxPoint(int(std::lround(sx)), int(std::lround(sy))));
    }

    // Drags a docked pane out by its caption, as the user floats it.
    void DragOut(wxWindow* pane, wxPoint by)
    {
        const int caption = Panes().GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
        const wxPoint from = pane->GetScreenPosition() + wxPoint(std::min(pane->GetSize().x / 2, 60), -caption / 2);
        m_mouse.MouseMove(from);
        testsupport::RunEventLoopFor(50ms);
        m_mouse.MouseDown();
        for (int step = 1; step <= 8; ++step) {
            m_mouse.MouseMove(from + wxPoint(by.x * step / 8, by.y * step / 8));
            testsupport::RunEventLoopFor(40ms);
        }
        m_mouse.MouseUp();
        testsupport::RunEventLoopFor(300ms);
    }

    // The main toolbar's tool under the pointer, pressed.
    void ClickTool(int id)
    {
        wxAuiToolBar* bar = m_mainFrame->GetMainToolBar().GetBar();
        const wxRect tool = bar->GetToolRect(id);
        m_mouse.MouseMove(bar->ClientToScreen(wxPoint(tool.x + 6, tool.y + tool.height / 2)));
        testsupport::RunEventLoopFor(50ms);
        m_mouse.MouseClick();
        testsupport::RunEventLoopFor(300ms);
    }

    PlanWindow w;
};

TEST_F(DrawingWindowLayoutTest, AFloatedPageShowsItsFieldsGoesWithItsTabAndDocksBackInItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(OpenRoom());
    CPropertiesWnd* page = w.frame->m_wndAddPage;
    COutputWnd* table = w.frame->m_wndOutput;
    const wxRect pageDocked = page->GetScreenRect(), tableDocked = table->GetScreenRect();

    // Floated by its caption: its frame shows every field of the page.
    DragOut(page, {-500, 40});
    wxAuiPaneInfo& pane = Panes().GetPane(page);
    ASSERT_TRUE(pane.IsFloating());
    ASSERT_NE(pane.frame, nullptr);
    const wxRect frame = pane.frame->GetScreenRect();
    wxPropertyGrid* cells = page->PropertyGrid();
    EXPECT_LE(cells->GetVirtualSize().y, cells->GetClientSize().y) << "cells are scrolled out of sight";
    for (wxWindow* part : {static_cast<wxWindow*>(cells), static_cast<wxWindow*>(page->FormulaText())})
        EXPECT_TRUE(frame.Contains(part->GetScreenRect()))
            << "frame " << frame.width << "x" << frame.height << ", part ends at " << part->GetScreenRect().GetBottom();

    // Another tab shown: the page goes with its window, and comes back with it.
    m_manager->Activate();
    testsupport::RunEventLoopFor(300ms);
    EXPECT_FALSE(pane.frame && pane.frame->IsShown()) << "the page stays over the manager's tab";
    w.frame->Activate();
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return pane.frame && pane.frame->IsShown(); }, 3s));

    // A double click on its caption docks it where it was.
    const wxPoint caption = pane.frame->GetScreenPosition() + wxPoint(40, 6);
    ASSERT_LT(caption.y, pane.frame->ClientToScreen(wxPoint(0, 0)).y);
    m_mouse.MouseMove(caption);
    testsupport::RunEventLoopFor(50ms);
    m_mouse.MouseDblClick();
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !Panes().GetPane(page).IsFloating(); }, 3s));
    testsupport::RunEventLoopFor(200ms);
    EXPECT_EQ(page->GetScreenRect(), pageDocked);

    // Both the page and the data table floated: 恢复属性窗口位置 docks them.
    DragOut(page, {-500, 40});
    DragOut(table, {200, -300});
    ASSERT_TRUE(Panes().GetPane(page).IsFloating());
    ASSERT_TRUE(Panes().GetPane(table).IsFloating());
    Command(w.frame, 37541);
    testsupport::RunEventLoopFor(300ms);
    EXPECT_FALSE(Panes().GetPane(page).IsFloating());
    EXPECT_FALSE(Panes().GetPane(table).IsFloating());
    EXPECT_EQ(page->GetScreenRect(), pageDocked);
    EXPECT_EQ(table->GetScreenRect(), tableDocked);
}

TEST_F(DrawingWindowLayoutTest, ToolWindowsLeaveAWholePlanClearAndItsClicksReachIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenRoom());
    const wxRect canvas = w.cad->GetScreenRect();
    const wxRect whole = PlanOnScreen();
    ASSERT_TRUE(canvas.Contains(whole));
    const struct {
        int command;
        const char* name;
    } tools[] = {{32932, "电气快速布线"}, {32933, "消防快速布线"}, {32937, "查找"}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        ClickTool(tool.command);
        wxWindow* window = nullptr;
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
            for (wxWindow* shown : w.cad->ToolWindows())
                if (shown->IsShown())
                    window = shown;
            return window != nullptr;
        }, 3s));
        testsupport::RunEventLoopFor(200ms);
        const wxRect plan = PlanOnScreen();
        EXPECT_FALSE(window->GetScreenRect().Intersects(plan)) << "the window covers the plan";
        EXPECT_TRUE(canvas.Contains(plan));
        // The plan's far wall takes the click, not the window.
        const wxPoint wall = OnScreen({10000, 3000});
        EXPECT_EQ(wxFindWindowAtPoint(wall), w.cad);
        {
            PressWatch watch(w.cad);
            m_mouse.MouseMove(wall);
            testsupport::RunEventLoopFor(50ms);
            m_mouse.MouseClick();
            testsupport::RunEventLoopFor(200ms);
            EXPECT_EQ(watch.presses, 1);
        }
        // Closed, it gives the canvas back to the plan.
        window->Close();
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !window->IsShown(); }, 3s));
        testsupport::RunEventLoopFor(200ms);
        EXPECT_EQ(PlanOnScreen(), whole);
        w.cad->SetFocus();
        m_mouse.Char(WXK_ESCAPE);
        testsupport::RunEventLoopFor(100ms);
    }
}

TEST_F(DrawingWindowLayoutTest, ThePagesCellButtonsLieInsideThePage)
{
    ASSERT_NO_FATAL_FAILURE(OpenRoom());
    // The window over the whole display: the page ends at its right edge.
    const wxRect display = wxDisplay(m_mainFrame.get()).GetGeometry();
    m_mainFrame->SetSize(display);
    testsupport::RunEventLoopFor(400ms);
    CPropertiesWnd* page = w.frame->m_wndAddPage;
    wxPropertyGrid* cells = page->PropertyGrid();
    cells->SelectProperty(page->m_propUnit, true);
    testsupport::RunEventLoopFor(200ms);
    wxWindow* button = cells->GetEditorControlSecondary();
    ASSERT_NE(button, nullptr);
    const wxRect at = button->GetScreenRect();
    EXPECT_TRUE(page->GetScreenRect().Contains(at)) << "the button ends at " << at.GetRight() << ", the page at "
                                                    << page->GetScreenRect().GetRight();
    EXPECT_TRUE(display.Contains(at));
    // Pressed, it offers the units.
    m_mouse.MouseMove(at.GetPosition() + at.GetSize() / 2);
    testsupport::RunEventLoopFor(50ms);
    m_mouse.MouseClick();
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] {
        const wxWindow* units = page->Picker()->FindWindow(CProGridButton::IDC_LIST_UNIT);
        return page->Picker()->IsShown() && units && units->IsShown();
    }, 3s));
}

TEST_F(DrawingWindowLayoutTest, TheToolsKeysChooseTheirToolFromTheHeightBox)
{
    ASSERT_NO_FATAL_FAILURE(OpenRoom());
    CMFCToolBarLiguan* box = m_mainFrame->GetMainToolBar().GetHeightCombo();
    const struct {
        int key;
        int mode;
    } keys[] = {{WXK_F4, 4}, {WXK_F5, 30}, {WXK_F6, 7}, {WXK_F2, 8}, {WXK_F3, 0}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.key - WXK_F1 + 1);
        // Into the box, as the user clicks it to type a height.
        m_mouse.MouseMove(box->GetScreenRect().GetPosition() + wxPoint(20, box->GetSize().y / 2));
        testsupport::RunEventLoopFor(50ms);
        m_mouse.MouseClick();
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
            const wxWindow* focus = wxWindow::FindFocus();
            return focus && (focus == box || box->IsDescendant(const_cast<wxWindow*>(focus)));
        }, 3s));
        m_mouse.Char(key.key);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return w.cad->MouseMode() == key.mode; }, 3s))
            << "mode " << w.cad->MouseMode();
    }
}

TEST_F(DrawingWindowLayoutTest, TheToolbarsArrowOffersTheButtonsThatDoNotFitAndOnlyThen)
{
    ASSERT_NO_FATAL_FAILURE(OpenRoom());
    frame::CMainToolBar& tools = m_mainFrame->GetMainToolBar();
    wxAuiToolBar* bar = tools.GetBar();
    std::vector<std::string> offered;
    int presented = 0;
    int choice = wxID_NONE;
    const auto previous = frame::CMainToolBar::SetOverflowPresenter([&](wxWindow&, wxMenu& menu, const wxPoint&) {
        ++presented;
        offered.clear();
        for (const wxMenuItem* item : menu.GetMenuItems())
            offered.push_back(platform::ToUtf8(item->GetItemLabelText()));
        return choice;
    });
    const auto clickArrow = [&] {
        m_mouse.MouseMove(bar->ClientToScreen(wxPoint(bar->GetClientSize().x - 6, bar->GetClientSize().y / 2)));
        testsupport::RunEventLoopFor(50ms);
        m_mouse.MouseClick();
        testsupport::RunEventLoopFor(300ms);
    };

    // A narrow window: the buttons past the edge are in the arrow's menu,
    // and the one chosen there runs.
    m_mainFrame->SetSize(0, 0, 700, 800);
    testsupport::RunEventLoopFor(400ms);
    ASSERT_TRUE(bar->GetOverflowVisible());
    ASSERT_FALSE(bar->GetToolFits(32937));
    choice = cmd::MenuId(32937);   // 查找
    clickArrow();
    ASSERT_EQ(presented, 1);
    EXPECT_NE(std::find(offered.begin(), offered.end(), "查找"), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "切换图纸"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "刷新"), offered.end()) << "a button in sight is offered";
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] {
        auto* find = dynamic_cast<ordaline::FindWindow*>(w.cad->ToolWindows().empty() ? nullptr : w.cad->ToolWindows().back());
        return find && find->IsShown();
    }, 3s));

    // Wide enough for every button: no arrow.
    m_mainFrame->SetSize(wxDisplay(m_mainFrame.get()).GetGeometry());
    testsupport::RunEventLoopFor(400ms);
    EXPECT_TRUE(bar->GetToolFits(32941));
    EXPECT_FALSE(bar->GetOverflowVisible());
    choice = wxID_NONE;
    clickArrow();
    EXPECT_EQ(presented, 1);
    frame::CMainToolBar::SetOverflowPresenter(previous);
}

TEST_F(DrawingWindowLayoutTest, EveryButtonOfTheBarsSaysWhatItDoes)
{
    ASSERT_NO_FATAL_FAILURE(OpenRoom());
    m_mainFrame->SetSize(wxDisplay(m_mainFrame.get()).GetGeometry());
    testsupport::RunEventLoopFor(300ms);
    // Each tool in sight, pointed at: the tip its bar shows.
    const auto tips = [&](wxAuiToolBar& bar) {
        std::vector<std::string> silent;
        for (size_t i = 0; i < bar.GetToolCount(); ++i) {
            wxAuiToolBarItem* tool = bar.FindToolByIndex(static_cast<int>(i));
            if (tool->GetKind() == wxITEM_SEPARATOR || !bar.GetToolFitsByIndex(static_cast<int>(i)))
                continue;
            const wxRect rect = bar.GetToolRect(tool->GetId());
            m_mouse.MouseMove(bar.ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
            // The bar sets its tip as the pointer's motion reaches it, which
            // a loaded machine may deliver late.
            const auto says = [&] {
                const wxString tip = tool->GetWindow() ? tool->GetWindow()->GetToolTipText() : bar.GetToolTipText();
                return !tip.empty() && (tool->GetWindow() || tip == tool->GetShortHelp());
            };
            if (!testsupport::RunEventLoopUntil(says, 2s))
                silent.push_back(std::to_string(tool->GetId()));
        }
        return silent;
    };
    EXPECT_EQ(tips(w.frame->m_wndOutput->ToolBar()), std::vector<std::string>{}) << "the data table's bar";
    EXPECT_EQ(tips(*m_mainFrame->GetMainToolBar().GetBar()), std::vector<std::string>{}) << "in the drawing window";
    // The table window's part of the main toolbar: its edit switch and its close button.
    DoubleClick(Find({"A", "工程量汇总表"}));
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
        return dynamic_cast<CTableFrame*>(m_mainFrame->GetActiveChild()) != nullptr;
    }, 5s));
    testsupport::RunEventLoopFor(200ms);
    frame::CMainToolBar& tools = m_mainFrame->GetMainToolBar();
    for (int id : {33085, 37473})
        ASSERT_TRUE(tools.IsButtonVisible(tools.CommandToIndex(id))) << id;
    EXPECT_EQ(tips(*tools.GetBar()), std::vector<std::string>{}) << "in the table window";
}

TEST_F(DrawingWindowLayoutTest, ABatchCountIsNamedAsThePageSaysElseAsTheBlockIs)
{
    ASSERT_NO_FATAL_FAILURE(OpenRoom());
    CPropertiesWnd* page = w.frame->m_wndAddPage;
    TableClass& rows = *w.view->m_pProject->pTable;
    const struct {
        const char* page;
        const char* row;
    } counts[] = {
        {"", "LAMP"},             // nothing on the page: the block's own name
        {"吸顶灯", "吸顶灯"},     // the page's name, which the block keeps
        {"", "吸顶灯"},           // the name the block was given last
    };
    for (const auto& count : counts) {
        SCOPED_TRACE(count.page);
        page->SetPropertyText(page->m_propName, wxString::FromUTF8(count.page));
        Command(w.frame, 32922);   // 底图选择状态
        ClickOver(*w.cad, 2000 + 50, 3000);
        ASSERT_FALSE(!w.cad->HasPicks()) << "the lamp was not picked";
        const std::size_t before = rows.listRow.size();
        Command(w.frame, 32934);   // 批量数数量
        ASSERT_EQ(rows.listRow.size(), before + 1);
        const RowData& row = *rows.listRow.back();
        EXPECT_EQ(row.strMingcheng, count.row);
        EXPECT_EQ(row.listCL.size(), 2u);
        EXPECT_EQ(ManageFile().Access_ReadBolckName(w.view->m_pProject->Db(), "LAMP"), count.row);
        // 撤销: the lamps are counted afresh by the next count (a count over
        // lamps counted already adds nothing); the block keeps its name.
        Command(w.frame, 37436);
        ASSERT_EQ(rows.listRow.size(), before);
        w.cad->SetFocus();
        m_mouse.Char(WXK_ESCAPE);
        testsupport::RunEventLoopFor(100ms);
    }
    EXPECT_TRUE(m_messages.Shown().empty());
}

// What lies past a pane's edge on a laptop's screen.
class LaptopLayoutTest : public DrawingWindowLayoutTest {
protected:
    void OpenOnLaptop()
    {
        ASSERT_NO_FATAL_FAILURE(OpenRoom());
        m_mainFrame->SetSize(0, 0, 1280, 760);
        testsupport::RunEventLoopFor(400ms);
    }
    // A part lies within what the page's pane shows.
    bool InSight(const wxRect& part) const
    {
        const CPropertiesWnd* page = w.frame->m_wndAddPage;
        return wxRect(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize()).Contains(part);
    }
    // The pointer over the part of the page's cells in sight.
    void PointAtCells()
    {
        const CPropertiesWnd* page = w.frame->m_wndAddPage;
        const wxRect cells = page->PropertyGrid()->GetScreenRect();
        m_mouse.MouseMove(wxPoint(cells.x + cells.width / 2, std::max(cells.y, page->GetScreenPosition().y) + 30));
        testsupport::RunEventLoopFor(50ms);
    }
    // The wheel turned a notch at a time until `done` (at most 40 notches).
    void WheelUntil(bool up, const std::function<bool()>& done)
    {
        for (int notch = 0; notch < 40 && !done(); ++notch) {
            testsupport::Wheel(up);
            testsupport::RunEventLoopFor(60ms);
        }
    }
    wxRect CellOnScreen(wxPGProperty* cell) const
    {
        wxPropertyGrid* cells = w.frame->m_wndAddPage->PropertyGrid();
        wxRect rect = cells->GetPropertyRect(cell, cell);
        rect.SetPosition(cells->ClientToScreen(rect.GetPosition()));
        return rect;
    }
};

// The data table's arrow on a laptop's screen: on screen, nothing lies over
// it (the free-text find box, which has no room, lies behind it), the edit
// switch chosen in its menu makes the table editable, and 查找内容… there
// asks for the text and finds it. On the whole display the switch is in
// reach as well.
TEST_F(LaptopLayoutTest, TheDataTablesArrowIsInSightAndItsMenuRunsTheEditSwitchAndTheFind)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnLaptop());
    COutputWnd* table = w.frame->m_wndOutput;
    wxAuiToolBar& bar = table->ToolBar();
    int presented = 0;
    int choice = wxID_NONE;
    std::function<void()> answer;   // answers the window the choice opens
    std::vector<std::string> offered;
    struct Restore {
        frame::CMainToolBar::MenuPresenter previous;
        ~Restore() { frame::CMainToolBar::SetOverflowPresenter(std::move(previous)); }
    } restore{frame::CMainToolBar::SetOverflowPresenter([&](wxWindow&, wxMenu& menu, const wxPoint&) {
        ++presented;
        offered.clear();
        for (const wxMenuItem* item : menu.GetMenuItems())
            offered.push_back(platform::ToUtf8(item->GetItemLabelText()));
        if (answer)
            wxTheApp->CallAfter(std::exchange(answer, {}));
        return choice;
    })};
    const int arrowWidth = bar.GetArtProvider()->GetElementSize(wxAUI_TBART_OVERFLOW_SIZE);
    const auto arrowRect = [&] {
        return wxRect(bar.GetClientSize().x - arrowWidth, 0, arrowWidth, bar.GetClientSize().y);
    };
    const auto clickAt = [&](const wxPoint& at) {
        m_mouse.MouseMove(at);
        testsupport::RunEventLoopFor(50ms);
        m_mouse.MouseClick();
        testsupport::RunEventLoopFor(300ms);
    };

    ASSERT_FALSE(bar.GetToolFits(cmd::ID_TABLE_EDITABLE)) << "the bar is " << bar.GetClientSize().x << " wide";
    ASSERT_TRUE(bar.GetOverflowVisible());
    // The arrow's pixels belong to the bar, within the window's screen.
    const wxRect arrow = arrowRect();
    const wxPoint centre = bar.ClientToScreen(arrow.GetPosition() + arrow.GetSize() / 2);
    EXPECT_TRUE(m_mainFrame->GetScreenRect().Contains(centre));
    EXPECT_EQ(wxFindWindowAtPoint(centre), &bar) << "something lies over the arrow";
    // Each box in sight ends before the arrow.
    for (size_t i = 0; i < bar.GetToolCount(); ++i) {
        const wxWindow* box = bar.FindToolByIndex(static_cast<int>(i))->GetWindow();
        if (box && box->GetPosition().x < bar.GetClientSize().x)
            EXPECT_LE(box->GetRect().GetRight(), arrow.x) << platform::ToUtf8(box->GetToolTipText());
    }

    // The arrow clicked as the user clicks it: its menu offers the
    // buttons past the edge, and the switch chosen there runs.
    const bool editable = table->IsEditable();
    choice = cmd::MenuId(cmd::ID_TABLE_EDITABLE);
    clickAt(centre);
    ASSERT_EQ(presented, 1);
    for (const char* label : {"查找内容…", "表格编辑状态切换", "设置数据行颜色", "打开或关闭计算式显示窗口"})
        EXPECT_NE(std::find(offered.begin(), offered.end(), label), offered.end()) << label;
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "刷新"), offered.end()) << "a button in sight is offered";
    EXPECT_NE(table->IsEditable(), editable) << "the switch chosen in the menu did not run";

    // 查找内容… asks for the text, which goes into the box, and finds it.
    bool asked = false;
    choice = cmd::MenuId(37439);
    answer = [&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxTextEntryDialog*>(window); dialog && dialog->IsModal()) {
                asked = true;
                dialog->SetValue(wxString::FromUTF8("灯"));
                dialog->EndModal(wxID_OK);
            }
    };
    clickAt(centre);
    EXPECT_EQ(presented, 2);
    EXPECT_TRUE(asked);
    EXPECT_EQ(platform::ToUtf8(table->FindTextBox().GetValue()), "灯");
    // A find keeps the text it looked for among the box's entries.
    EXPECT_NE(table->FindTextBox().FindString(wxString::FromUTF8("灯"), true), wxNOT_FOUND);

    // On the whole display the switch is in reach: on the bar, or else
    // behind its arrow.
    m_mainFrame->SetSize(wxDisplay(m_mainFrame.get()).GetGeometry());
    testsupport::RunEventLoopFor(400ms);
    const bool before = table->IsEditable();
    choice = cmd::MenuId(cmd::ID_TABLE_EDITABLE);
    if (bar.GetToolFits(cmd::ID_TABLE_EDITABLE)) {
        const wxRect tool = bar.GetToolRect(cmd::ID_TABLE_EDITABLE);
        clickAt(bar.ClientToScreen(tool.GetPosition() + tool.GetSize() / 2));
    } else {
        ASSERT_TRUE(bar.GetOverflowVisible());
        const wxRect wide = arrowRect();
        const wxPoint at = bar.ClientToScreen(wide.GetPosition() + wide.GetSize() / 2);
        EXPECT_EQ(wxFindWindowAtPoint(at), &bar) << "something lies over the arrow";
        clickAt(at);
    }
    EXPECT_NE(table->IsEditable(), before);
    // The pointer leaves the bar as the test found it: over no window.
    m_mouse.MouseMove(wxPoint(0, 0));
    testsupport::RunEventLoopFor(50ms);
}

// Every bar of the drawing window on a laptop's screen (the main toolbar,
// the data table's, the data-add page's): what does not fit lies behind an
// arrow, and no box lies over the arrow.
TEST_F(LaptopLayoutTest, EveryBarShowsWhatDoesNotFitBehindItsArrow)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnLaptop());
    std::vector<wxAuiToolBar*> bars;
    const std::function<void(wxWindow*)> collect = [&](wxWindow* window) {
        if (auto* bar = dynamic_cast<wxAuiToolBar*>(window); bar && bar->IsShownOnScreen())
            bars.push_back(bar);
        // The page's bars are the toolkit's own, with an arrow of their own:
        // they keep within the page.
        if (auto* bar = dynamic_cast<wxToolBar*>(window); bar && bar->IsShownOnScreen())
            EXPECT_LE(bar->GetRect().GetRight(), bar->GetParent()->GetClientSize().x) << bar->GetId();
        for (wxWindow* child : window->GetChildren())
            collect(child);
    };
    collect(m_mainFrame.get());
    ASSERT_GE(bars.size(), 2u);
    for (wxAuiToolBar* bar : bars) {
        const std::string name = platform::ToUtf8(bar->GetName() + "/" + bar->GetParent()->GetName());
        SCOPED_TRACE(name);
        const wxRect onScreen = bar->GetScreenRect();
        EXPECT_TRUE(m_mainFrame->GetScreenRect().Contains(onScreen)) << "the bar lies past the window";
        if (bar->GetToolBarFits())
            continue;
        ASSERT_TRUE(bar->HasFlag(wxAUI_TB_OVERFLOW)) << "tools past the edge and no arrow";
        EXPECT_TRUE(bar->GetOverflowVisible());
        const int arrow = bar->GetClientSize().x - bar->GetArtProvider()->GetElementSize(wxAUI_TBART_OVERFLOW_SIZE);
        for (size_t i = 0; i < bar->GetToolCount(); ++i)
            if (const wxWindow* box = bar->FindToolByIndex(static_cast<int>(i))->GetWindow();
                box && box->GetPosition().x < bar->GetClientSize().x)
                EXPECT_LE(box->GetRect().GetRight(), arrow) << platform::ToUtf8(box->GetToolTipText());
    }
}

TEST_F(LaptopLayoutTest, TheWheelScrollsThePageToTheMultipleTheFormulaAndTheRelatedItems)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnLaptop());
    CPropertiesWnd* page = w.frame->m_wndAddPage;
    const auto formula = [&] { return page->FormulaText()->GetScreenRect(); };
    const auto addBar = [&] { return page->FindWindow(CPropertiesWnd::kAddBarId)->GetScreenRect(); };
    ASSERT_FALSE(InSight(formula())) << "the pane shows the whole page: nothing to scroll";
    EXPECT_GT(page->GetScrollRange(wxVERTICAL), page->GetScrollThumb(wxVERTICAL)) << "no scroll bar";

    // The add button stays in sight at the pane's bottom; the wheel over
    // the cells, down until the related items show.
    EXPECT_TRUE(InSight(addBar()));
    wxWindow* related = page->RelatedGrid().GetWindow();
    PointAtCells();
    WheelUntil(false, [&] { return InSight(related->GetScreenRect()); });
    EXPECT_TRUE(InSight(addBar()));
    EXPECT_TRUE(InSight(formula()));
    EXPECT_TRUE(InSight(related->GetScreenRect())) << "related items at " << related->GetScreenRect().y;
    EXPECT_GE(related->GetSize().y, 3 * page->PropertyGrid()->GetRowHeight());

    // Back up until 倍数 shows, and a click there selects it.
    WheelUntil(true, [&] { return InSight(CellOnScreen(page->m_propMultiple)); });
    const wxRect multiple = CellOnScreen(page->m_propMultiple);
    ASSERT_TRUE(InSight(multiple));
    m_mouse.MouseMove(wxPoint(multiple.GetRight() - 40, multiple.y + multiple.height / 2));
    testsupport::RunEventLoopFor(50ms);
    m_mouse.MouseClick();
    testsupport::RunEventLoopFor(200ms);
    ASSERT_EQ(page->PropertyGrid()->GetSelection(), page->m_propMultiple);

    // The window made larger with the page scrolled: its fields are laid
    // out where the scroll bar says, the wheel reaches the add button and
    // brings the page's top back.
    m_mainFrame->SetSize(wxDisplay(m_mainFrame.get()).GetGeometry());
    testsupport::RunEventLoopFor(400ms);
    PointAtCells();
    WheelUntil(false, [&] { return InSight(related->GetScreenRect()); });
    EXPECT_TRUE(InSight(addBar()));
    EXPECT_TRUE(InSight(formula()));
    WheelUntil(true, [&] { return page->GetViewStart().y == 0; });
    EXPECT_TRUE(InSight(page->ToolBar()->GetScreenRect()));
    // The pointer leaves the page as the test found it: over no window.
    m_mouse.MouseMove(wxPoint(0, 0));
    testsupport::RunEventLoopFor(50ms);
}

}  // namespace
