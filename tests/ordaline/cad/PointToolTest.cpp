// The point tools: risers and tray risers at the toolbar's height, count
// marks (on a block reference at its insertion point) and descriptions typed
// into an entry at the click.
#include "ToolTestSupport.h"

#include "Ordaline/control/PointTools.h"
#include "platform/WxText.h"

#include <wx/textctrl.h>

namespace {

using tooltest::ToolTest;
using namespace std::chrono_literals;

class PointToolTest : public ToolTest {
protected:
    // A block reference at `at` whose block is a short line well below its
    // insertion point.
    void AddInsert(CadPoint at)
    {
        auto block = std::make_unique<CAD_BLOCK>();
        block->strName = "灯";
        auto line = std::make_unique<CAD_LINE>();
        line->id = Model().NewId();
        line->strLayer = "0";
        line->ptBegin = {-15, -30};
        line->ptEnd = {15, -30};
        block->listEntities.push_back(CAD_META{CAD_KIND_LINE, std::move(line)});
        Model().m_mapBlocks[block->strName] = std::move(block);
        auto insert = std::make_unique<CAD_INSERT>();
        insert->id = Model().NewId();
        insert->strLayer = "0";
        insert->strBlockName = "灯";
        insert->ptInsert = at;
        Model().m_arrEntities.push_back(CAD_META{CAD_KIND_INSERT, std::move(insert)});
        Model().LinkBlocks();
    }
    void ExpectPointAt(const CCeliangLine& e, double x, double y)
    {
        EXPECT_NEAR(e.dbPosX, x, 1e-9);
        EXPECT_NEAR(e.dbPosY, y, 1e-9);
        EXPECT_NEAR(e.dbBx, x, 1e-9);
        EXPECT_NEAR(e.dbBy, y, 1e-9);
        EXPECT_NEAR(e.dbEx, x, 1e-9);
        EXPECT_NEAR(e.dbEy, y, 1e-9);
    }
    ordaline::DescriptionTool* Description()
    {
        return dynamic_cast<ordaline::DescriptionTool*>(m_ctl->ActiveTool());
    }
};

struct RiserCase {
    int mode;
    int kind;
};

class RiserToolTest : public PointToolTest, public ::testing::WithParamInterface<RiserCase> {};

TEST_P(RiserToolTest, EachClickReadsTheHeightThenPlacesOneRiserAtTheSnappedPoint)
{
    AddLine({100, 100}, {200, 100});
    Show();
    float answer = 3250;
    m_log->onEvent = [&](DrawingEvent& e) {
        if (e.GetCode() == 504) {
            m_ctl->SetHeightValue(answer, true);
        }
    };
    m_ctl->SetMouseMode(GetParam().mode);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{205}));

    Click(203, 102);   // beside the line's end
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{205, 504, 19}));
    answer = 3250;
    Click(600, 300);   // nothing to snap to, the same height
    answer = 4000;
    Click(150, 103);   // near the middle of the line: only ends and insertion points count
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{205, 504, 19, 504, 19, 504, 205, 19}));

    const auto made = m_log->Elements();
    ASSERT_EQ(made.size(), 3u);
    for (const CCeliangLine* e : made) {
        EXPECT_EQ(e->iFlag, GetParam().kind);
        EXPECT_EQ(e->iRowNum, -1);
        EXPECT_TRUE(e->strBeizhu.empty());
    }
    ExpectPointAt(*made[0], 200, 100);
    ExpectPointAt(*made[1], 600, 300);
    ExpectPointAt(*made[2], 150, 103);
    EXPECT_EQ(made[0]->strW, "3.25");
    EXPECT_EQ(made[1]->strW, "3.25");
    EXPECT_EQ(made[2]->strW, "4");
    EXPECT_NE(made[0]->iNum, made[1]->iNum);

    // Nothing in progress: Esc leaves the mode and makes nothing.
    Key(WXK_ESCAPE);
    EXPECT_EQ(m_ctl->MouseMode(), 0);
    EXPECT_EQ(m_log->Elements().size(), 3u);
}

TEST_P(RiserToolTest, WithoutAHeightTheRiserLeavesItToTheViewAndARightClickEndsTheMode)
{
    Show();
    m_ctl->SetMouseMode(GetParam().mode);
    Click(300, 200);
    const auto made = m_log->Elements();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->iFlag, GetParam().kind);
    EXPECT_TRUE(made[0]->strW.empty());
    ExpectPointAt(*made[0], 300, 200);

    Click(400, 200, wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(m_ctl->MouseMode(), 0);
    EXPECT_EQ(m_log->Elements().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, RiserToolTest,
                         ::testing::Values(RiserCase{6, 2}, RiserCase{28, 28}),
                         [](const auto& info) { return info.param.kind == 2 ? "Riser" : "TrayRiser"; });

TEST_F(PointToolTest, CountMarksOnePerClickAndOnABlockAtItsInsertionPoint)
{
    AddLine({100, 100}, {200, 100});
    AddInsert({400, 250});
    Show();
    m_ctl->SetMouseMode(7);
    Click(203, 102);   // beside a line end: a mark stays where it was clicked
    Click(404, 253);   // on the block
    Click(600, 120);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{20, 20, 20}));
    ASSERT_EQ(m_log->events.size(), 3u);
    for (const auto& event : m_log->events)
        EXPECT_EQ(event.elements.size(), 1u);

    const auto made = m_log->Elements();
    ASSERT_EQ(made.size(), 3u);
    for (const CCeliangLine* e : made)
        EXPECT_EQ(e->iFlag, 3);
    ExpectPointAt(*made[0], 203, 102);
    ExpectPointAt(*made[1], 400, 250);
    ExpectPointAt(*made[2], 600, 120);

    Click(300, 300, wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(m_ctl->MouseMode(), 0);
    EXPECT_EQ(m_log->Elements().size(), 3u);
}

// The description is handed over unmade: the view places it through its
// undo step (the drawing window's tests follow it into the drawing), so the
// control leaves it in its pool, outside the element map.
TEST_F(PointToolTest, ADescriptionTypedAndEnteredIsHandedOverAtTheClick)
{
    Show();
    m_ctl->SetMouseMode(9);
    Click(300, 200);
    ASSERT_NE(Description(), nullptr);
    wxTextCtrl* entry = Description()->Entry();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->HasFocus());
    wxUIActionSimulator().Text("pump 2");
    testsupport::RunEventLoopFor(100ms);
    wxUIActionSimulator().Char(WXK_RETURN);
    testsupport::RunEventLoopFor(100ms);

    EXPECT_EQ(Description()->Entry(), nullptr);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{511}));
    ASSERT_EQ(m_log->events.size(), 1u);
    auto* e = reinterpret_cast<CCeliangLine*>(m_log->events[0].payload);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->iFlag, 9);
    EXPECT_EQ(e->iRowNum, -1);
    EXPECT_EQ(e->strBeizhu, "pump 2");
    ExpectPointAt(*e, 300, 200);
    EXPECT_TRUE(Model().HoldsCeliang(e));
    EXPECT_EQ(Model().m_mapCeliang.count(e->iNum), 0u);
}

TEST_F(PointToolTest, EscDropsTheDescriptionAndASecondEscEndsTheMode)
{
    Show();
    m_ctl->SetMouseMode(9);
    const std::size_t stored = Model().m_mapCeliang.size();
    Click(300, 200);
    ASSERT_NE(Description()->Entry(), nullptr);
    wxUIActionSimulator().Text("abc");
    testsupport::RunEventLoopFor(100ms);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    testsupport::RunEventLoopFor(100ms);

    ASSERT_NE(Description(), nullptr);
    EXPECT_EQ(Description()->Entry(), nullptr);
    EXPECT_EQ(m_ctl->MouseMode(), 9);
    EXPECT_TRUE(m_log->Codes().empty());
    EXPECT_EQ(Model().m_mapCeliang.size(), stored);

    Key(WXK_ESCAPE);
    EXPECT_EQ(m_ctl->MouseMode(), 0);
    EXPECT_TRUE(m_log->Codes().empty());
}

TEST_F(PointToolTest, LeavingADescriptionKeepsItsTextAndAnEmptyOneGoesUnmade)
{
    Show();
    m_ctl->SetMouseMode(9);
    Click(100, 100);
    ASSERT_NE(Description()->Entry(), nullptr);
    Description()->Entry()->SetValue(wxString::FromUTF8("配电箱"));
    Click(500, 300);   // the first entry loses its focus; a new one opens here
    ASSERT_NE(Description()->Entry(), nullptr);
    Click(600, 400);   // left empty: nothing made
    ASSERT_NE(Description()->Entry(), nullptr);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    testsupport::RunEventLoopFor(100ms);

    EXPECT_EQ(m_log->Codes(), (std::vector<int>{511}));
    ASSERT_FALSE(m_log->events.empty());
    auto* e = reinterpret_cast<CCeliangLine*>(m_log->events[0].payload);
    EXPECT_EQ(e->strBeizhu, platform::ToUtf8(wxString::FromUTF8("配电箱")));
    EXPECT_NEAR(e->dbPosX, 100, 1e-9);
    EXPECT_NEAR(e->dbPosY, 100, 1e-9);
    EXPECT_EQ(Description()->Entry(), nullptr);
}

}  // namespace
