// What the user sees over the base drawing in the drawing window inside the
// main frame (menu, toolbars, tabs and panes above and beside the canvas): a
// measured line and the snap marker are drawn on the screen where their
// points are, on the base lines they were measured on.
#include "drawing/DrawingWindowFixture.h"
#include "app/MainFrame.h"
#include "app/shell/ScreenPicture.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <cmath>
#include <vector>

using namespace managertest;

namespace {

class DrawnOverlaysTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // Two base lines far apart: one is measured, the other is left bare.
        MakePlan({{"0", {0, 0}, {5000, 0}}, {"0", {0, 3000}, {5000, 3000}}});
    }

    void OpenWindow()
    {
        Start();
        m_mainFrame->SetSize(1400, 900);
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        cad = frame->GetCadControl();
        ASSERT_NE(cad, nullptr);
        testsupport::RunEventLoopFor(200ms);
        // The canvas sits below the menu, toolbars and tabs, as the user sees it.
        const wxPoint canvas = cad->GetScreenPosition(), top = m_mainFrame->GetScreenPosition();
        ASSERT_GT(canvas.y - top.y, 40);
    }

    // The screen point of a drawing point.
    wxPoint Screen(double x, double y) const
    {
        double sx = 0, sy = 0;
        cad->Transform().WorldToScreen(x, y, sx, sy);
        return cad->ClientToScreen(wxPoint(int(std::lround(sx)), int(std::lround(sy))));
    }
    void MoveTo(double x, double y)
    {
        m_mouse.MouseMove(Screen(x, y));
        testsupport::RunEventLoopFor(80ms);
    }
    void ClickAt(double x, double y)
    {
        MoveTo(x, y);
        m_mouse.MouseClick();
        testsupport::RunEventLoopFor(80ms);
    }

    // Pixels of `colour` in the square of side 2 * reach + 1 around a
    // drawing point, as the screen shows them.
    int ColourAround(double x, double y, const wxColour& colour, int reach = 3, int slack = 40)
    {
        const wxPoint at = Screen(x, y);
        const wxImage picture =
            testsupport::ScreenPicture(wxRect(at.x - reach, at.y - reach, 2 * reach + 1, 2 * reach + 1));
        return picture.IsOk() ? testsupport::CountColour(picture, colour, slack) : -1;
    }
    // Pixels there that are not the canvas's black.
    int LitAround(double x, double y)
    {
        const wxPoint at = Screen(x, y);
        const wxImage picture = testsupport::ScreenPicture(wxRect(at.x - 3, at.y - 3, 7, 7));
        return picture.IsOk() ? 49 - testsupport::CountColour(picture, *wxBLACK, 60) : -1;
    }

    CChildFrame* frame = nullptr;
    COrdaline* cad = nullptr;
    wxUIActionSimulator m_mouse;
};

TEST_F(DrawnOverlaysTest, AMeasuredLineAndTheSnapMarkerAreDrawnWhereTheirPointsAre)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    cad->SetFocus();
    m_mouse.Char(WXK_F4);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 4; }, 3s));

    // Resting on the end of the bare line: the snap marker (a green square
    // around the point) is there.
    MoveTo(5000, 3000);
    const wxColour snapGreen(0x00, 0xE0, 0x00);
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return ColourAround(5000, 3000, snapGreen, 8) > 8; }, 3s))
        << ColourAround(5000, 3000, snapGreen, 8);

    // The first base line measured end to end.
    ClickAt(0, 0);
    ClickAt(5000, 0);
    wxColour colour;
    {
        const auto lock = cad->LockData();
        ASSERT_EQ(cad->CurrentCount(), 1u);
        const CCeliangLine& line = *cad->CurrentElements().front();
        colour = wxColour(line.color.red, line.color.green, line.color.blue);
    }
    ASSERT_NE(colour, *wxBLACK);
    m_mouse.Char(WXK_ESCAPE);
    // The pointer off the canvas: nothing but the drawing is over it.
    m_mouse.MouseMove(m_mainFrame->GetScreenPosition() + wxPoint(5, 5));
    testsupport::RunEventLoopFor(100ms);
    cad->Refresh(false);
    cad->Update();

    // Along the measured line: its colour on the screen where the line is.
    for (const double x : {1000.0, 2500.0, 4000.0}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return ColourAround(x, 0, colour) > 0; }, 3s))
            << ColourAround(x, 0, colour);
        // The bare line is drawn where it is, and nothing measured lies on it.
        EXPECT_GT(LitAround(x, 3000), 0);
        EXPECT_EQ(ColourAround(x, 3000, colour), 0);
    }
    EXPECT_TRUE(m_messages.Shown().empty());
}

}  // namespace
