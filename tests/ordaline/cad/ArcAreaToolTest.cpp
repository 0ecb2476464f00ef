// The arc tool (mode 12) and the area tool (mode 30) driven with the
// pointer and the keys: the elements they hand to the view, the live
// length while drawing, and what Esc, Backspace and the ways of finishing do.
#include "ToolTestSupport.h"
#include "Ordaline/DrawingEvent.h"

#include <cmath>
#include <string>

namespace {

using tooltest::ToolTest;

constexpr double kPi = 3.14159265358979323846;

double Normalized(double degrees)
{
    double a = std::fmod(degrees, 360.0);
    return a < 0 ? a + 360 : a;
}

// The code-4 payload of the last length sent before `code`.
std::intptr_t LastLengthBefore(const tooltest::EventRecorder& log, int code)
{
    std::intptr_t last = 0;
    for (const tooltest::ToolEvent& e : log.events) {
        if (e.code == code)
            break;
        if (e.code == 4)
            last = e.payload;
    }
    return last;
}

class ArcToolTest : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        Show();
        m_ctl->SetMouseMode(12, -1, 12);
    }
};

struct ArcCase {
    const char* name;
    CadPoint clicks[3];
    CadPoint begin, end;   // as stored: counter-clockwise from begin to end
    double beginAngle, sweep;
};

TEST_F(ArcToolTest, ThreePointsMakeTheCounterClockwiseArcThroughTheMiddlePoint)
{
    const ArcCase cases[] = {
        {"upper half, clockwise clicks", {{100, 100}, {200, 200}, {300, 100}}, {300, 100}, {100, 100}, 0, 180},
        {"upper half, counter-clockwise clicks", {{300, 100}, {200, 200}, {100, 100}}, {300, 100}, {100, 100}, 0, 180},
        {"quarter, counter-clockwise clicks", {{300, 100}, {280, 160}, {200, 200}}, {300, 100}, {200, 200}, 0, 90},
        {"quarter, clockwise clicks", {{200, 200}, {280, 160}, {300, 100}}, {300, 100}, {200, 200}, 0, 90},
        {"major arc", {{260, 180}, {100, 100}, {300, 100}}, {260, 180}, {300, 100},
         std::atan2(80.0, 60.0) * 180 / kPi, 360 - std::atan2(80.0, 60.0) * 180 / kPi},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->events.clear();
        for (const CadPoint& p : c.clicks)
            Click(p.x, p.y);
        ASSERT_EQ(m_log->Codes(), std::vector<int>{18});
        // The chord from the first click to the pointer, sent while moving.
        const double chord = std::hypot(c.clicks[2].x - c.clicks[0].x, c.clicks[2].y - c.clicks[0].y);
        const std::intptr_t length = LastLengthBefore(*m_log, 18);
        EXPECT_NEAR(std::fabs(SegmentLengthOfPayload(length)) / m_ctl->UnitFactor(), chord, 1e-3);

        const std::vector<CCeliangLine*> made = m_log->Elements();
        ASSERT_EQ(made.size(), 1u);
        const CCeliangLine& arc = *made[0];
        EXPECT_EQ(arc.iFlag, 1);
        EXPECT_EQ(arc.iRowNum, -1);
        EXPECT_NEAR(arc.dbRadii, 100, 1e-9);
        EXPECT_NEAR(arc.dbBx, c.begin.x, 1e-9);
        EXPECT_NEAR(arc.dbBy, c.begin.y, 1e-9);
        EXPECT_NEAR(arc.dbEx, c.end.x, 1e-9);
        EXPECT_NEAR(arc.dbEy, c.end.y, 1e-9);
        EXPECT_NEAR(Normalized(arc.dbBeginAngle), c.beginAngle, 1e-9);
        EXPECT_NEAR(arc.dbAngle, c.sweep, 1e-9);
        // The centre follows from the begin point and angle, the end from the sweep.
        const double a0 = arc.dbBeginAngle * kPi / 180, a1 = (arc.dbBeginAngle + arc.dbAngle) * kPi / 180;
        const double cx = arc.dbBx - arc.dbRadii * std::cos(a0), cy = arc.dbBy - arc.dbRadii * std::sin(a0);
        EXPECT_NEAR(cx, 200, 1e-9);
        EXPECT_NEAR(cy, 100, 1e-9);
        EXPECT_NEAR(cx + arc.dbRadii * std::cos(a1), arc.dbEx, 1e-9);
        EXPECT_NEAR(cy + arc.dbRadii * std::sin(a1), arc.dbEy, 1e-9);
        // The midpoint lies on the arc halfway along the sweep.
        const double am = (arc.dbBeginAngle + arc.dbAngle / 2) * kPi / 180;
        EXPECT_NEAR(arc.dbPosX, 200 + 100 * std::cos(am), 1e-9);
        EXPECT_NEAR(arc.dbPosY, 100 + 100 * std::sin(am), 1e-9);
        // The middle click is on the stored arc: its angle is within the sweep.
        const double mid = std::atan2(c.clicks[1].y - 100, c.clicks[1].x - 200) * 180 / kPi;
        EXPECT_LT(Normalized(mid - arc.dbBeginAngle), arc.dbAngle);
        EXPECT_EQ(m_ctl->TempObject(), nullptr);
        EXPECT_EQ(m_ctl->TempPointCount(), 0u);
    }
    EXPECT_EQ(m_ctl->MouseMode(), 12);
}

TEST_F(ArcToolTest, CollinearPointsMakeNothingAndTheNextThreeMakeAnArc)
{
    Click(100, 100);
    Click(200, 150);
    Click(300, 200);
    EXPECT_TRUE(m_log->Elements().empty());
    EXPECT_EQ(m_ctl->TempPointCount(), 0u);
    EXPECT_EQ(m_ctl->TempObject(), nullptr);

    Click(100, 100);
    Click(200, 200);
    Click(300, 100);
    ASSERT_EQ(m_log->Elements().size(), 1u);
    EXPECT_NEAR(m_log->Elements()[0]->dbRadii, 100, 1e-9);
}

TEST_F(ArcToolTest, EscDropsTheArcInProgressAndASecondEscLeavesTheMode)
{
    Click(100, 100);
    Click(200, 200);
    MoveTo(300, 100);
    ASSERT_NE(m_ctl->TempObject(), nullptr);
    EXPECT_EQ(m_ctl->TempObject()->iFlag, 1);   // the rubber band is the arc so far
    Key(WXK_ESCAPE);
    EXPECT_EQ(m_ctl->TempObject(), nullptr);
    EXPECT_EQ(m_ctl->TempPointCount(), 0u);
    EXPECT_EQ(m_ctl->MouseMode(), 12);
    // A click after the Esc starts a new arc rather than finishing the old one.
    Click(300, 100);
    EXPECT_TRUE(m_log->Elements().empty());
    Key(WXK_ESCAPE);
    Key(WXK_ESCAPE);
    EXPECT_TRUE(m_log->Elements().empty());
    EXPECT_EQ(m_ctl->MouseMode(), 0);
}

class AreaToolTest : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        Show();
        m_ctl->SetMouseMode(30);
    }
    void ClickAll(const std::vector<CadPoint>& points)
    {
        for (const CadPoint& p : points)
            Click(p.x, p.y);
    }
    // The one area handed over, with the outline and centroid of `outline`.
    void ExpectArea(const std::vector<CadPoint>& outline, double area, CadPoint centroid)
    {
        ASSERT_EQ(m_log->Codes(), std::vector<int>{20});
        const std::vector<CCeliangLine*> made = m_log->Elements();
        ASSERT_EQ(made.size(), 1u);
        const CCeliangLine& e = *made[0];
        EXPECT_EQ(e.iFlag, 30);
        EXPECT_EQ(e.iRowNum, -1);
        ASSERT_EQ(e.listPoints.size(), outline.size());
        for (std::size_t i = 0; i < outline.size(); ++i) {
            EXPECT_EQ(e.listPoints[i].x, outline[i].x) << i;
            EXPECT_EQ(e.listPoints[i].y, outline[i].y) << i;
        }
        double twice = 0;
        for (std::size_t i = 0; i < e.listPoints.size(); ++i) {
            const CeliangPoint& a = e.listPoints[i];
            const CeliangPoint& b = e.listPoints[(i + 1) % e.listPoints.size()];
            twice += a.x * b.y - b.x * a.y;
        }
        EXPECT_NEAR(std::fabs(twice) / 2, area, 1e-9 * area);
        EXPECT_EQ(e.dbBx, outline.front().x);
        EXPECT_EQ(e.dbBy, outline.front().y);
        EXPECT_EQ(e.dbEx, outline.back().x);
        EXPECT_EQ(e.dbEy, outline.back().y);
        EXPECT_NEAR(e.dbPosX, centroid.x, 1e-9);
        EXPECT_NEAR(e.dbPosY, centroid.y, 1e-9);
        EXPECT_TRUE(e.strS.empty());
        EXPECT_EQ(m_ctl->TempObject(), nullptr);
        EXPECT_EQ(m_ctl->TempPointCount(), 0u);
        EXPECT_EQ(m_ctl->MouseMode(), 30);
    }

    // A rectangle 300 × 200 with a triangle of base 300 and height 100 on top.
    const std::vector<CadPoint> m_house{{100, 100}, {400, 100}, {400, 300}, {250, 400}, {100, 300}};
    static constexpr double kHouseArea = 75000;
    const CadPoint m_houseCentroid{250, (200.0 * 60000 + (1000.0 / 3) * 15000) / 75000};
};

TEST_F(AreaToolTest, AnOutlineIsFinishedByEachWayOfClosingIt)
{
    enum class Close { RightClick, DoubleClick, Enter, FirstVertex };
    const struct {
        const char* name;
        Close how;
    } cases[] = {
        {"right click", Close::RightClick},
        {"double click on the last vertex", Close::DoubleClick},
        {"Enter", Close::Enter},
        {"click on the first vertex", Close::FirstVertex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->events.clear();
        ClickAll({m_house.begin(), m_house.end() - 1});
        if (c.how == Close::DoubleClick) {
            DoubleClick(m_house.back().x, m_house.back().y);
        } else {
            Click(m_house.back().x, m_house.back().y);
            // The rubber edge from the last vertex is sent while moving.
            MoveTo(m_house.back().x, m_house.back().y - 50);
            EXPECT_EQ(LastLengthBefore(*m_log, 20), SegmentLengthPayload(50.0 * 1000, true)) << "50 units upright";
            ASSERT_NE(m_ctl->TempObject(), nullptr);
            EXPECT_EQ(m_ctl->TempObject()->listPoints.size(), m_house.size() + 1);
            if (c.how == Close::RightClick)
                Click(250, 250, wxMOUSE_BTN_RIGHT);
            else if (c.how == Close::Enter)
                Key(WXK_RETURN);
            else
                Click(m_house.front().x + 2, m_house.front().y + 2);
        }
        ExpectArea(m_house, kHouseArea, m_houseCentroid);
    }
}

TEST_F(AreaToolTest, BackspaceTakesBackTheLastVertexAndShiftKeepsEdgesOrthogonal)
{
    ClickAll({m_house[0], m_house[1], m_house[2], {300, 450}});
    Key(WXK_BACK);
    Click(m_house[3].x, m_house[3].y);
    // From (250, 400) the pointer is further off sideways than up or down:
    // with Shift the edge stays horizontal.
    wxUIActionSimulator().KeyDown(WXK_SHIFT);
    testsupport::RunEventLoopFor(std::chrono::milliseconds(50));
    Click(100, 410);
    wxUIActionSimulator().KeyUp(WXK_SHIFT);
    testsupport::RunEventLoopFor(std::chrono::milliseconds(50));
    Click(250, 250, wxMOUSE_BTN_RIGHT);
    // The rectangle, (100,300)-(400,300)-(250,400) and (100,300)-(250,400)-(100,400).
    const double area = 60000 + 15000 + 7500;
    const CadPoint centroid{(250.0 * 60000 + 250.0 * 15000 + 150.0 * 7500) / area,
                            (200.0 * 60000 + (1000.0 / 3) * 15000 + (1100.0 / 3) * 7500) / area};
    ExpectArea({m_house[0], m_house[1], m_house[2], m_house[3], {100, 400}}, area, centroid);
}

TEST_F(AreaToolTest, OutlinesWithoutAnAreaMakeNothingAndEscLeavesNothing)
{
    // Two vertices; three in a line; then Esc in the middle of a good one.
    ClickAll({{100, 100}, {300, 100}});
    Click(300, 100, wxMOUSE_BTN_RIGHT);
    ClickAll({{100, 100}, {200, 200}, {300, 300}});
    Key(WXK_RETURN);
    EXPECT_TRUE(m_log->Elements().empty());
    EXPECT_EQ(m_ctl->MouseMode(), 30);

    ClickAll({m_house[0], m_house[1], m_house[2]});
    MoveTo(200, 350);
    ASSERT_NE(m_ctl->TempObject(), nullptr);
    Key(WXK_ESCAPE);
    EXPECT_EQ(m_ctl->TempObject(), nullptr);
    EXPECT_EQ(m_ctl->TempPointCount(), 0u);
    EXPECT_EQ(m_ctl->MouseMode(), 30);
    Key(WXK_ESCAPE);
    EXPECT_EQ(m_ctl->MouseMode(), 0);
    EXPECT_TRUE(m_log->Elements().empty());
}

}  // namespace
