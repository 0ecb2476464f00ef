// The ruler (modes 3 and 4, continuous and segmented) and the cable tray
// (mode 18), driven with the real pointer and keys: each finished segment is
// one element handed over at once, the rubber band reports its length, and
// an unfinished segment never becomes an element.
#include "ToolTestSupport.h"
#include "Ordaline/DrawingEvent.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tooltest::ToolTest;
using namespace std::chrono_literals;

struct Step {
    enum Op {
        Click,       // left click at (x, y)
        RightClick,  // right click at (x, y)
        Move,        // pointer to (x, y)
        Esc,
        Enter,
        ShiftDown,
        ShiftUp,
        Band,        // the rubber band runs from the last point to (x, y) and code 4 said so
    };
    Op op;
    double x = 0, y = 0;
};

struct Segment {
    double bx, by, ex, ey;
};

struct RulerCase {
    const char* name;
    int mode;
    int segmented;
    std::vector<CadPoint> baseLine;   // a base line (two points) to snap to, or none
    std::vector<Step> steps;
    int kind;                         // of the elements made
    int code;                         // the event that hands each one over
    std::vector<Segment> segments;    // the elements, in order
    int modeAfter;
    std::vector<std::string> reports = {};   // what the status bar was told, in order
};

void PrintTo(const RulerCase& c, std::ostream* os)
{
    *os << c.name;
}

const RulerCase kCases[] = {
    {"ContinuousThreeSegments", 4, 0, {},
     {{Step::Click, 100, 100},
      {Step::Move, 160, 140},
      {Step::Band, 160, 140},
      {Step::Click, 200, 100},
      {Step::Move, 210, 250},
      {Step::Band, 210, 250},
      {Step::Click, 200, 300},
      // The same point again ends no segment.
      {Step::Click, 200, 300},
      {Step::Click, 450, 300},
      {Step::Move, 500, 420},
      {Step::RightClick, 500, 420}},
     0, 18,
     {{100, 100, 200, 100}, {200, 100, 200, 300}, {200, 300, 450, 300}},
     4},
    {"SegmentedTwoPairs", 4, 1, {},
     {{Step::Click, 100, 100},
      {Step::Click, 300, 100},
      {Step::Move, 120, 220},
      {Step::Click, 100, 200},
      {Step::Move, 100, 350},
      {Step::Band, 100, 350},
      {Step::Click, 100, 400},
      // A lone point is no segment.
      {Step::Click, 600, 400},
      {Step::Enter}},
     0, 18,
     {{100, 100, 300, 100}, {100, 200, 100, 400}},
     4},
    {"RulerModeThreeFollowsSegmented", 3, 1, {},
     {{Step::Click, 50, 50}, {Step::Click, 150, 80}, {Step::Click, 400, 80}, {Step::Click, 400, 20}},
     0, 18,
     {{50, 50, 150, 80}, {400, 80, 400, 20}},
     3},
    {"TrayIsContinuousWithKindEight", 18, 1, {},
     {{Step::Click, 100, 100},
      {Step::Click, 300, 100},
      {Step::Move, 310, 200},
      {Step::Band, 310, 200},
      {Step::Click, 300, 250},
      {Step::Move, 500, 250},
      {Step::Enter},
      // Nothing in progress: a right click leaves the mode.
      {Step::RightClick, 500, 250}},
     8, 20,
     {{100, 100, 300, 100}, {300, 100, 300, 250}},
     0,
     {"桥架线槽：请单击桥架的起点", "桥架线槽：请单击桥架的下一点；右键、回车或Esc结束",
      "桥架线槽：已画桥架2段；请单击桥架的起点"}},
    {"ShiftKeepsTheLargerOffset", 4, 0, {},
     {{Step::Click, 100, 100},
      {Step::ShiftDown},
      {Step::Move, 250, 120},
      {Step::Band, 250, 100},
      {Step::Click, 300, 130},
      {Step::Move, 320, 280},
      {Step::Band, 300, 280},
      {Step::Click, 320, 300},
      {Step::ShiftUp},
      {Step::Click, 350, 350},
      {Step::RightClick, 350, 350}},
     0, 18,
     {{100, 100, 300, 100}, {300, 100, 300, 300}, {300, 300, 350, 350}},
     4},
    {"ClickNearAnEndLandsOnIt", 4, 0, {{200, 200}, {400, 200}},
     {{Step::Click, 100, 100},
      {Step::Move, 403, 197},
      {Step::Band, 400, 200},
      {Step::Click, 403, 197},
      {Step::Esc}},
     0, 18,
     {{100, 100, 400, 200}},
     4},
    {"EscapeDropsOnlyTheOpenSegment", 4, 0, {},
     {{Step::Click, 100, 100},
      {Step::Click, 200, 100},
      {Step::Move, 250, 180},
      {Step::Band, 250, 180},
      {Step::Esc},
      // A new gesture starts afresh, not from the dropped point.
      {Step::Click, 300, 300},
      {Step::Click, 400, 300},
      {Step::Move, 420, 200},
      {Step::Esc}},
     0, 18,
     {{100, 100, 200, 100}, {300, 300, 400, 300}},
     4},
    {"SecondEscapeReturnsToSelection", 18, 0, {},
     {{Step::Click, 100, 100}, {Step::Move, 250, 180}, {Step::Band, 250, 180}, {Step::Esc}, {Step::Esc}},
     8, 20,
     {},
     0,
     {"桥架线槽：请单击桥架的起点", "桥架线槽：请单击桥架的下一点；右键、回车或Esc结束",
      "桥架线槽：没有画出桥架（至少要单击两个点）；请单击桥架的起点"}},
};

class RulerToolTest : public ToolTest, public ::testing::WithParamInterface<RulerCase> {
protected:
    // The length code 4 reports for a segment: (L·F)², negative when steep.
    static std::intptr_t LengthCode(double dx, double dy, double factor)
    {
        return SegmentLengthPayload(std::hypot(dx, dy) * factor, std::fabs(dy) > std::fabs(dx));
    }

    // The tool's overlay, painted alone, covers the middle of the band.
    bool BandPainted(const CCeliangLine& band)
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 500);
        cairo_t* cr = cairo_create(surface);
        m_ctl->ActiveTool()->PaintOverlay(*m_ctl, cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        double sx = 0, sy = 0;
        m_ctl->Transform().WorldToScreen((band.dbBx + band.dbEx) / 2, (band.dbBy + band.dbEy) / 2, sx, sy);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        bool painted = false;
        for (int y = static_cast<int>(sy) - 1; y <= static_cast<int>(sy) + 1; ++y)
            for (int x = static_cast<int>(sx) - 1; x <= static_cast<int>(sx) + 1; ++x)
                if (x >= 0 && y >= 0 && x < 800 && y < 500)
                    painted = painted || reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] >> 24 != 0;
        cairo_surface_destroy(surface);
        return painted;
    }

    void Run(const Step& step)
    {
        switch (step.op) {
        case Step::Click:
            Click(step.x, step.y);
            break;
        case Step::RightClick:
            Click(step.x, step.y, wxMOUSE_BTN_RIGHT);
            break;
        case Step::Move:
            m_eventsBeforeMove = m_log->events.size();
            MoveTo(step.x, step.y);
            break;
        case Step::Esc:
            Key(WXK_ESCAPE);
            break;
        case Step::Enter:
            Key(WXK_RETURN);
            break;
        case Step::ShiftDown:
            wxUIActionSimulator().KeyDown(WXK_SHIFT);
            testsupport::RunEventLoopFor(40ms);
            break;
        case Step::ShiftUp:
            wxUIActionSimulator().KeyUp(WXK_SHIFT);
            testsupport::RunEventLoopFor(40ms);
            break;
        case Step::Band: {
            const auto lock = m_ctl->LockData();
            ASSERT_NE(m_ctl->TempObject(), nullptr);
            ASSERT_NE(m_ctl->TempPointCount(), 0u);
            const CadPoint from = *ordaline::gesture::Points(*m_ctl).back();
            const CCeliangLine& band = *m_ctl->TempObject();
            EXPECT_EQ(band.dbBx, from.x);
            EXPECT_EQ(band.dbBy, from.y);
            EXPECT_EQ(band.dbEx, step.x);
            EXPECT_EQ(band.dbEy, step.y);
            EXPECT_TRUE(BandPainted(band));
            ASSERT_GT(m_log->events.size(), m_eventsBeforeMove);
            EXPECT_EQ(m_log->events.back().code, 4);
            EXPECT_EQ(m_log->events.back().payload,
                      LengthCode(step.x - from.x, step.y - from.y, m_ctl->UnitFactor()));
            break;
        }
        }
    }

    std::size_t m_eventsBeforeMove = 0;
};

TEST_P(RulerToolTest, MakesOneElementPerFinishedSegment)
{
    const RulerCase& c = GetParam();
    if (c.baseLine.size() == 2)
        AddLine(c.baseLine[0], c.baseLine[1]);
    Show();
    std::vector<std::string> reports;
    m_ctl->SetPromptSink([&](const wxString& text) {
        if (!text.empty())
            reports.push_back(text.utf8_string());
    });
    m_ctl->SetMouseMode(c.mode, c.segmented);

    for (const Step& step : c.steps)
        Run(step);
    // The tray says each next step, and how many trays a run made once it
    // ends; the ruler leaves the pane to its live length.
    EXPECT_EQ(reports, c.reports);

    // Each segment is handed over alone, at once, in clicking order.
    EXPECT_EQ(m_log->Codes(), std::vector<int>(c.segments.size(), c.code));
    for (const tooltest::ToolEvent& e : m_log->events)
        if (e.code == c.code) {
            EXPECT_EQ(e.elements.size(), 1u);
        }
    const std::vector<CCeliangLine*> made = m_log->Elements();
    ASSERT_EQ(made.size(), c.segments.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        const CCeliangLine& e = *made[i];
        const Segment& s = c.segments[i];
        EXPECT_EQ(e.iFlag, c.kind);
        EXPECT_EQ(e.dbBx, s.bx);
        EXPECT_EQ(e.dbBy, s.by);
        EXPECT_EQ(e.dbEx, s.ex);
        EXPECT_EQ(e.dbEy, s.ey);
        EXPECT_EQ(e.dbPosX, (s.bx + s.ex) / 2);
        EXPECT_EQ(e.dbPosY, (s.by + s.ey) / 2);
        EXPECT_EQ(e.iPointFlag, 0);
        EXPECT_EQ(e.iRowNum, -1);
        if (i > 0) {
            EXPECT_NE(e.iNum, made[i - 1]->iNum);
        }
    }
    // The rubber band reported its length before the first segment ended.
    if (!c.segments.empty()) {
        const std::vector<int> all = m_log->Codes(true);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front(), 4);
    }

    // Nothing of the gesture is left over, and the mode is as expected.
    EXPECT_EQ(m_ctl->MouseMode(), c.modeAfter);
    const auto lock = m_ctl->LockData();
    EXPECT_EQ(m_ctl->TempObject(), nullptr);
    EXPECT_EQ(m_ctl->TempPointCount(), 0u);
    EXPECT_EQ(m_ctl->TempState(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RulerToolTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RulerCase>& info) { return std::string(info.param.name); });

}  // namespace
