// What the drawing window tells a user who measures with the real pointer
// and keys: a rule that gives the measurement no quantity is refused with
// its true cause (a value the elements lack, or the rule that fits them),
// and doing what the message says adds the row; the arc tool shows the
// length its arc will get while the pointer moves, and the cable tray says
// each next click in the status bar as the other tools of several clicks do.
#include "drawing/DrawingWindowFixture.h"
#include "app/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/ToolBarButtons.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

class DrawingGuidanceTest : public PlanOnScreenTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // Two walls meeting at a corner, a post whose foot is the top of a
        // half circle over the first wall, and a room of 1000 by 1000: the
        // clicks snap to their ends.
        MakePlan({{"0", {0, 0}, {5000, 0}},
                  {"0", {5000, 0}, {5000, 3000}},
                  {"0", {2500, 2500}, {2500, 4000}},
                  {"0", {6000, 1000}, {7000, 1000}},
                  {"0", {7000, 1000}, {7000, 2000}},
                  {"0", {7000, 2000}, {6000, 2000}},
                  {"0", {6000, 2000}, {6000, 1000}}});
        ASSERT_NO_FATAL_FAILURE(OpenScaledPlan());
    }

    std::size_t CurrentCount()
    {
        return cad->CurrentElements().size();
    }
    std::vector<CCeliangLine*> Current(int kind)
    {
        std::vector<CCeliangLine*> found;
        for (CCeliangLine* e : cad->CurrentElements())
            if (e->iFlag == kind)
                found.push_back(e);
        return found;
    }
    wxString Status() { return m_mainFrame->GetStatusBar()->GetStatusText(0); }
    // Waits a while for the status bar to show `text`, which a busy machine
    // may deliver late.
    void ExpectStatus(const char* text)
    {
        const wxString expected = wxString::FromUTF8(text);
        testsupport::RunEventLoopUntil([&] { return Status() == expected; }, 3s);
        EXPECT_EQ(Status(), expected);
    }
    void SetHeight(const char* text)
    {
        m_mainFrame->GetMainToolBar().GetHeightCombo()->SetValue(wxString::FromUTF8(text));
    }
    void Key(int key, int mode)
    {
        cad->SetFocus();
        m_mouse.Char(key);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == mode; }, 3s));
    }
    void Tool(int command, int mode)
    {
        Command(frame, command);
        ASSERT_EQ(cad->MouseMode(), mode);
    }

    // The measurements, each leaving its elements in the current measurement.
    void Walls()   // 5 and 3 long, with the ruler (F4)
    {
        Key(WXK_F4, 4);
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {5000.0, 0.0}, {5000.0, 3000.0}})
            ClickOver(*cad, x, y);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return CurrentCount() == 2; }, 3s));
    }
    void Room()   // 1 by 1, with the area tool (F5)
    {
        Key(WXK_F5, 30);
        for (const auto& [x, y] : {std::pair{6000.0, 1000.0}, {7000.0, 1000.0}, {7000.0, 2000.0}, {6000.0, 2000.0}})
            ClickOver(*cad, x, y);
        m_mouse.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return CurrentCount() == 1; }, 3s));
    }
    void Riser()   // at a wall's end, as high as the height box says
    {
        Tool(32927, 6);
        ClickOver(*cad, 5000, 3000);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return CurrentCount() == 1; }, 3s));
    }
    // Back to the selection state (鼠标选择测量状态); the measurement stays.
    void Select()
    {
        Command(frame, 32924);
        testsupport::RunEventLoopFor(50ms);
    }

    // The page's name and rule, and 添加数据到工程; the messages it gave.
    std::vector<wxString> Add(const char* name, const char* rule)
    {
        Select();
        page->SetPropertyText(page->m_propName, wxString::FromUTF8(name));
        page->SetPropertyText(page->m_propRule, wxString::FromUTF8(rule));
        page->SetPropertyText(page->m_propDecimals, wxString::FromUTF8("2"));
        view->RefreshAddPageFormula();
        m_messages.Clear();
        Command(frame, 33023);
        return m_messages.Texts();
    }

};

// Each measurement added under a rule that gives it nothing is refused with
// the cause, and nothing is added; then the user does what the message says
// (measures again after typing the height, or takes the rule it names) and
// the row is added with the quantity that was meant.
TEST_F(DrawingGuidanceTest, ARefusedRuleNamesWhatTheMeasurementLacksAndTheMendAddsTheRow)
{
    struct Case {
        const char* name;
        std::function<void()> measure;
        const char* height;      // in the toolbar's box while measuring
        const char* rule;
        const char* refusal;
        const char* mendHeight;  // the measurement taken back and made again with this height, or null
        const char* mendRule;    // the rule the page takes then
        const char* formula;     // the added row's
    };
    const Case cases[] = {
        {"lines measured before the height was typed", [&] { Walls(); }, "", "长度*高度",
         "选中的测量图元没有计算规则“长度*高度”所需的高度（W值）：请先在工具栏的高度选择输入框中输入高度再测量，"
         "或选中它们在“测量图元属性”中填写W值！",
         "3", "长度*高度", "5.00*3+3.00*3=24.00"},
        {"a room measured before the height was typed", [&] { Room(); }, "", "体积",
         "选中的测量图元没有计算规则“体积”所需的高度（W值）：请先在工具栏的高度选择输入框中输入高度再测量，"
         "或选中它们在“测量图元属性”中填写W值！",
         "0.5", "体积", "1.00*0.5=0.50"},
        {"a riser under 长度", [&] { Riser(); }, "2.8", "长度",
         "计算规则“长度”从选中的测量图元得不出工程量：立管请用“个数”（个数取立管的高度）！",
         nullptr, "个数", "1*2.8=2.80"},
        {"lines under 面积", [&] { Walls(); }, "3", "面积",
         "计算规则“面积”从选中的测量图元得不出工程量：线请用“长度”！",
         nullptr, "长度", "5.00+3.00=8.00"},
    };
    auto& rows = view->m_pProject->pTable->listRow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetHeight(c.height);
        ASSERT_NO_FATAL_FAILURE(c.measure());
        const std::size_t rowsBefore = rows.size();
        const std::size_t measured = CurrentCount();
        EXPECT_EQ(Add(c.name, c.rule), std::vector<wxString>{wxString::FromUTF8(c.refusal)});
        EXPECT_EQ(rows.size(), rowsBefore);
        EXPECT_EQ(CurrentCount(), measured) << "the measurement is kept for the mend";

        if (c.mendHeight) {
            // 撤销 takes the measurement back, one element a step.
            for (std::size_t i = 0; i < measured; ++i)
                Command(frame, 37436);
            ASSERT_EQ(CurrentCount(), 0u);
            SetHeight(c.mendHeight);
            ASSERT_NO_FATAL_FAILURE(c.measure());
        }
        EXPECT_TRUE(Add(c.name, c.mendRule).empty());
        ASSERT_EQ(rows.size(), rowsBefore + 1);
        EXPECT_EQ(rows.back()->strGong, c.formula);
        EXPECT_EQ(CurrentCount(), 0u);
    }
}

// While an arc is drawn the status bar keeps the step and shows, after it,
// the length the arc will get as an element: the arc's own length, or its
// chord where the project measures straight distances. Before the end is
// chosen there is no arc yet, and the distance from the start is shown as a
// straight one.
TEST_F(DrawingGuidanceTest, TheArcToolShowsTheLengthItsArcWillGet)
{
    const struct {
        int straight;        // the project's 按最短距离计算
        const char* shown;   // while the pointer is over the end
        const char* stored;  // the arc's length
    } cases[] = {
        {0, "长度：7.8540", "7.853981"},   // a half circle of radius 2.5 (π as 3.1415926)
        {1, "长度：5.0000", "5.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.straight);
        view->m_pProject->iZuiduanFlag = c.straight;
        Tool(32926, 12);
        ExpectStatus("画圆弧：请单击圆弧的起点");
        ClickOver(*cad, 0, 0);
        MoveOver(*cad, 2500, 2500);
        ExpectStatus("画圆弧：请单击圆弧经过的一点；右键取消　　直线长度：3.5355");
        ClickOver(*cad, 2500, 2500);
        MoveOver(*cad, 5000, 0);
        ExpectStatus((std::string("画圆弧：请单击圆弧的终点；右键取消　　") + c.shown).c_str());
        const std::size_t arcs = Current(1).size();
        ClickOver(*cad, 5000, 0);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Current(1).size() == arcs + 1; }, 3s));
        EXPECT_EQ(Current(1).back()->strL, c.stored) << "the newest arc";
        ExpectStatus("画圆弧：请单击圆弧的起点");
        Tool(32924, 0);
    }
    EXPECT_TRUE(m_messages.Shown().empty());
}

// 桥架线槽 says its next click from the moment it is chosen, keeps it while
// the live length follows the pointer, says how many trays a run made once
// it ends, and leaves the pane empty when the tool is left.
TEST_F(DrawingGuidanceTest, TheCableTraySaysEachNextClick)
{
    SetHeight("");
    Tool(32929, 18);
    ExpectStatus("桥架线槽：请单击桥架的起点");
    ClickOver(*cad, 0, 0);
    ExpectStatus("桥架线槽：请单击桥架的下一点；右键、回车或Esc结束");
    MoveOver(*cad, 5000, 0);
    ExpectStatus("桥架线槽：请单击桥架的下一点；右键、回车或Esc结束　　长度：5.0000");
    ClickOver(*cad, 5000, 0);
    ClickOver(*cad, 5000, 3000);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Current(8).size() == 2; }, 3s));
    m_mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    ExpectStatus("桥架线槽：已画桥架2段；请单击桥架的起点");
    std::vector<std::string> lengths;
    for (const CCeliangLine* e : Current(8))
        lengths.push_back(e->strL);
    EXPECT_EQ(lengths, (std::vector<std::string>{"5.000000", "3.000000"}));

    cad->SetFocus();
    m_mouse.Char(WXK_ESCAPE);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 0; }, 3s));
    ExpectStatus("");
    EXPECT_TRUE(m_messages.Shown().empty());
}

}  // namespace
