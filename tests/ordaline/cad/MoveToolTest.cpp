// Mode 20 (moving and stretching measurement elements) and mode 50 (placing
// copied base entities), driven through the X server on a real control.
#include "ToolTestSupport.h"

#include <cairo.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The active tool's feedback alone, painted on a clear picture of the
// control's size: how many pixels it covers on a window row or column
// between two places.
class Overlay {
public:
    // A new ARGB32 image starts fully transparent, so each pixel with some alpha afterwards was
    // painted by the tool. The size comes from the control's transform, which makes window pixels
    // and picture pixels the same.
    explicit Overlay(COrdaline& ctl)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ctl.Transform().m_iWidth, ctl.Transform().m_iHeight))
    {
        cairo_t* cr = cairo_create(m_surface);
        ctl.ActiveTool()->PaintOverlay(ctl, cr);
        cairo_destroy(cr);
        // Drawing must be flushed before Lit() reads the pixel memory directly.
        cairo_surface_flush(m_surface);
    }
    ~Overlay() { cairo_surface_destroy(m_surface); }
    // Both ends count: Row(y, 110, 290) looks at 181 pixels. Nothing is clipped, so the caller
    // must keep the places inside the control.
    int Row(int y, int x1, int x2) const
    {
        int n = 0;
        for (int x = x1; x <= x2; ++x)
            n += Lit(x, y);
        return n;
    }
    int Column(int x, int y1, int y2) const
    {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            n += Lit(x, y);
        return n;
    }

private:
    // The stride is in bytes, so the row is found on the byte pointer before the cast to 32-bit
    // pixels. Alpha is the top byte of a pixel; a faint, antialiased one counts as lit too.
    bool Lit(int x, int y) const
    {
        const auto* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
        return (reinterpret_cast<const std::uint32_t*>(row)[x] >> 24) != 0;
    }
    cairo_surface_t* m_surface;
};

// The first six values must be given. The rest default to 0, which is what a freshly placed line
// is expected to hold, so a row of expected values can leave them out.
struct Geometry {
    double bx, by, ex, ey, px, py;
    double bbx = 0, bby = 0, bex = 0, bey = 0;
    int pointFlag = 0;
};

// The initialisers are positional and must stay in the order of Geometry's members.
Geometry GeometryOf(const CCeliangLine& e)
{
    return {e.dbBx, e.dbBy, e.dbEx, e.dbEy, e.dbPosX, e.dbPosY, e.dbBBx, e.dbBBy, e.dbBEx, e.dbBEy, e.iPointFlag};
}

// Doubles are compared exactly on purpose: the drags run between whole coordinates, so even a
// small rounding drift in the tool counts as a failure.
void ExpectGeometry(const Geometry& want, const CCeliangLine& e, const std::string& what)
{
    SCOPED_TRACE(what);
    const Geometry got = GeometryOf(e);
    EXPECT_EQ(want.bx, got.bx);
    EXPECT_EQ(want.by, got.by);
    EXPECT_EQ(want.ex, got.ex);
    EXPECT_EQ(want.ey, got.ey);
    EXPECT_EQ(want.px, got.px);
    EXPECT_EQ(want.py, got.py);
    EXPECT_EQ(want.bbx, got.bbx);
    EXPECT_EQ(want.bby, got.bby);
    EXPECT_EQ(want.bex, got.bex);
    EXPECT_EQ(want.bey, got.bey);
    EXPECT_EQ(want.pointFlag, got.pointFlag);
}

// An undo record's geometry before and after the drag.
void ExpectRecord(const CHEXIAO_XIUGAI_WEIZHI& record, const CCeliangLine* element, const Geometry& before,
                  const Geometry& after)
{
    // The record must point at the element itself, not at a copy, because applying it writes
    // through this pointer.
    EXPECT_EQ(element, record.pElement);
    for (const auto& [got, want] : {std::pair{record.before, before}, std::pair{record.after, after}}) {
        // Ten values in one comparison, so a failure prints the whole geometry. Both lists put the
        // label position last, unlike Geometry; change them together.
        EXPECT_EQ((std::vector<double>{want.bx, want.by, want.ex, want.ey, want.bbx, want.bby, want.bex, want.bey,
                                       want.px, want.py}),
                  (std::vector<double>{got.dbBx, got.dbBy, got.dbEx, got.dbEy, got.dbBBx, got.dbBBy, got.dbBEx,
                                       got.dbBEy, got.dbPosX, got.dbPosY}));
        // An undo of a Ctrl+drag must also take the extension point's use back.
        EXPECT_EQ(want.pointFlag, got.iPointFlag);
    }
}

class MoveToolTest : public tooltest::ToolTest {
protected:
    // The line goes into the stored map under its own number. The tests call this before Show().
    CCeliangLine* StoredLine(CadPoint b, CadPoint e)
    {
        CCeliangLine* line = Model().NewCeliang();
        Place(*line, b, e);
        Model().m_mapCeliang[line->iNum] = line;
        return line;
    }
    static void Place(CCeliangLine& line, CadPoint b, CadPoint e)
    {
        // The extension points and iPointFlag are not set here; the expected geometries count on
        // them being 0 in a new element.
        line.iFlag = 0;
        line.dbBx = b.x, line.dbBy = b.y, line.dbEx = e.x, line.dbEy = e.y;
        line.dbPosX = (b.x + e.x) / 2, line.dbPosY = (b.y + e.y) / 2;
    }
    // The window row of a drawing height (the view is at zoom 1).
    int WindowRow(double y) const
    {
        double sx = 0, sy = 0;
        // Just the row is wanted, so the x passed in does not matter.
        m_ctl->Transform().WorldToScreen(0, y, sx, sy);
        return static_cast<int>(std::lround(sy));
    }
    // A left drag in steps; Esc while the button is still down when asked.
    void Drag(CadPoint from, CadPoint to, bool ctrl, bool escapeMidway)
    {
        wxUIActionSimulator sim;
        // Ctrl goes down before the press and comes up after the release, so the tool sees it for
        // the whole gesture.
        if (ctrl) {
            sim.KeyDown(WXK_CONTROL);
            testsupport::RunEventLoopFor(20ms);
        }
        MoveTo(from.x, from.y);
        sim.MouseDown();
        testsupport::RunEventLoopFor(40ms);
        // Multiplying before dividing makes the last step land exactly on the target: 200 to 250
        // goes 212.5, 225, 237.5, 250.
        for (int step = 1; step <= 4; ++step)
            MoveTo(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
        // The pointer moves on after Esc with the button still held, and the release follows. A
        // drag that was not really dropped would pick up again here or be sent on release.
        if (escapeMidway) {
            Key(WXK_ESCAPE);
            MoveTo(to.x + 10, to.y + 10);
        }
        sim.MouseUp();
        testsupport::RunEventLoopFor(80ms);
        if (ctrl) {
            sim.KeyUp(WXK_CONTROL);
            testsupport::RunEventLoopFor(20ms);
        }
        // The pause keeps the next press from pairing with this one as a double click, for
        // instance when a second drag starts where the first ended.
        testsupport::RunEventLoopFor(450ms);
    }
};

// One line A (100,100)–(300,100) and one line C (100,300)–(300,300); A is
// stored or in the current measurement.
struct MoveCase {
    const char* name;
    bool aCurrent;            // A in the current measurement instead of stored
    bool selectA, selectC;    // selection before the drag
    CadPoint from, to;
    bool ctrl, escape;
    // Compared with the "after" side of the undo records, so a value is read just for the elements
    // named in sent.
    Geometry a, c;            // after the drag
    // Empty means that no event at all may arrive, not merely no 513.
    std::vector<char> sent;   // 'a' / 'c': the elements handed over with 513, in order
};

TEST_F(MoveToolTest, DraggingMovesStretchesAndExtendsExactlyAndEscPutsBack)
{
    const Geometry a0{100, 100, 300, 100, 200, 100};
    const Geometry c0{100, 300, 300, 300, 200, 300};
    // The move by (50,40) takes x 100 to 150 and y 100 to 140, and shifts the unused extension
    // points from 0 to (50,40) as well. Stretching the end to (320,180) puts the label at
    // ((100+320)/2, (100+180)/2) = (210,140). With Ctrl the ends and the label stay, and the
    // extension point takes the pointer's place (340,60) with flag 2.
    const std::vector<MoveCase> cases = {
        {"a stored line moves by the drag, every point of it", false, false, false, {200, 100}, {250, 140}, false, false,
         {150, 140, 350, 140, 250, 140, 50, 40, 50, 40, 0}, c0, {'a'}},
        {"a current line moves the same", true, false, false, {200, 100}, {250, 140}, false, false,
         {150, 140, 350, 140, 250, 140, 50, 40, 50, 40, 0}, c0, {'a'}},
        {"an end grip stretches that end only, the label to the middle", false, false, false, {300, 100}, {320, 180},
         false, false, {100, 100, 320, 180, 210, 140}, c0, {'a'}},
        {"a begin grip stretches the begin", false, false, false, {100, 100}, {60, 40}, false, false,
         {60, 40, 300, 100, 180, 70}, c0, {'a'}},
        {"Ctrl on the end grip places the end's extension point", false, false, false, {300, 100}, {340, 60}, true,
         false, {100, 100, 300, 100, 200, 100, 0, 0, 340, 60, 2}, c0, {'a'}},
        {"the selection moves together", false, true, true, {200, 100}, {250, 140}, false, false,
         {150, 140, 350, 140, 250, 140, 50, 40, 50, 40, 0}, {150, 340, 350, 340, 250, 340, 50, 40, 50, 40, 0},
         {'a', 'c'}},
        {"an element outside the selection moves alone", false, false, true, {200, 100}, {250, 140}, false, false,
         {150, 140, 350, 140, 250, 140, 50, 40, 50, 40, 0}, c0, {'a'}},
        {"Esc in the middle of a move puts everything back", false, true, true, {200, 100}, {250, 140}, false, true, a0,
         c0, {}},
        {"Esc in the middle of a stretch puts the end back", false, false, false, {300, 100}, {320, 180}, false, true,
         a0, c0, {}},
        {"a press on empty space moves nothing", false, false, false, {500, 400}, {550, 440}, false, false, a0, c0, {}},
    };
    for (const MoveCase& k : cases) {
        SCOPED_TRACE(k.name);
        CCeliangLine* a = nullptr;
        CCeliangLine* c = nullptr;
        // Lines of the previous case lie at the same coordinates and could be picked instead of
        // the new ones.
        Model().m_mapCeliang.clear();
        if (!k.aCurrent)
            a = StoredLine({100, 100}, {300, 100});
        c = StoredLine({100, 300}, {300, 300});
        Show();
        // A current line stays out of the stored map and joins after the drawing is shown;
        // ElementsChanged() then tells the control about it.
        if (k.aCurrent) {
            a = Model().NewCeliang();
            Place(*a, {100, 100}, {300, 100});
            m_ctl->AddToCurrentMeasurement(a);
            m_ctl->ElementsChanged();
        }
        std::vector<CCeliangLine*> selection;
        if (k.selectA)
            selection.push_back(a);
        if (k.selectC)
            selection.push_back(c);
        // Replacing with an empty list also drops what the previous case had selected.
        m_ctl->SelectElements(selection, COrdaline::SelectHow::Replace);
        m_ctl->SetMouseMode(20);
        // Cleared last, so that events from the setup do not show up in Codes().
        m_log->events.clear();

        Drag(k.from, k.to, k.ctrl, k.escape);

        // The tool hands the drag over unmade (the view makes it by its
        // undo step): the elements are where they were, and the records say
        // where each is to go.
        ExpectGeometry(a0, *a, "A");
        ExpectGeometry(c0, *c, "C");
        EXPECT_EQ(k.sent.empty() ? std::vector<int>{} : std::vector<int>{513}, m_log->Codes());
        if (!k.sent.empty()) {
            const auto* payload = m_log->PayloadOf<UndoModifyPayload>(513);
            ASSERT_NE(nullptr, payload);
            EXPECT_EQ(2, payload->iVariant);
            // The sizes must match before the loop indexes the records by the positions in sent.
            ASSERT_EQ(k.sent.size(), payload->geometryRecords.size());
            for (std::size_t i = 0; i < k.sent.size(); ++i) {
                const bool isA = k.sent[i] == 'a';
                ExpectRecord(*payload->geometryRecords[i], isA ? a : c, isA ? a0 : c0, isA ? k.a : k.c);
            }
        }
        EXPECT_EQ(20, m_ctl->MouseMode());
        // Otherwise the current line would still lie under the stored line A of the next case.
        m_ctl->ClearCurrentMeasurement();
        m_ctl->SetMouseMode(0);
    }
}

// The second drag starts at height 200, where the line lies only once the first move has been
// applied and the control has been told. Had picking still used the old place, the second press
// would find nothing and no second 513 would come.
TEST_F(MoveToolTest, TheMovedElementIsPickedAtItsNewPlace)
{
    CCeliangLine* a = StoredLine({100, 100}, {300, 100});
    Show();
    // The parent moves the elements as the view's step does.
    m_log->onEvent = [this](DrawingEvent& e) {
        if (e.GetCode() != 513)
            return;
        for (const auto& record : reinterpret_cast<UndoModifyPayload*>(e.GetPayload())->geometryRecords)
            record->after.ApplyTo(*record->pElement);
        m_ctl->ElementsChanged();
    };
    m_ctl->SetMouseMode(20);
    Drag({200, 100}, {200, 200}, false, false);
    Drag({200, 200}, {200, 250}, false, false);   // the index follows the first move
    // The drags add up to 150: y goes 100, 200, 250, and the extension points go from 0 to 150
    // along with it.
    ExpectGeometry({100, 250, 300, 250, 200, 250, 0, 150, 0, 150, 0}, *a, "A");
    EXPECT_EQ((std::vector<int>{513, 513}), m_log->Codes());
}

TEST_F(MoveToolTest, TheDraggedElementIsShownAtItsNewPlaceDuringTheDrag)
{
    StoredLine({100, 100}, {300, 100});
    Show();
    m_ctl->SetMouseMode(20);
    wxUIActionSimulator sim;
    MoveTo(200, 100);
    sim.MouseDown();
    testsupport::RunEventLoopFor(40ms);
    MoveTo(200, 150);
    MoveTo(200, 200);
    {
        // The range stays 10 pixels clear of the line's ends. More than 150 of its 181 pixels must
        // be lit on the new row and none on the old one, so the tool may not draw the line at both
        // places.
        const Overlay overlay(*m_ctl);
        EXPECT_GT(overlay.Row(WindowRow(200), 110, 290), 150);
        EXPECT_EQ(0, overlay.Row(WindowRow(100), 110, 290));
    }
    Key(WXK_ESCAPE);
    // Checked with the button still down: Esc alone must clear the feedback.
    EXPECT_EQ(0, Overlay(*m_ctl).Row(WindowRow(200), 110, 290));
    sim.MouseUp();
    testsupport::RunEventLoopFor(450ms);
}

// The frame of a copy 100 wide and 50 high keeps its lower left corner on
// the pointer, dashed.
TEST_F(MoveToolTest, ThePasteFrameFollowsThePointerByItsLowerLeftCorner)
{
    Show();
    m_ctl->SetMouseMode(0);
    // The bounds read left, right, bottom, top: 1100 - 1000 = 100 wide and 2050 - 2000 = 50 high.
    m_ctl->ArmBasePaste({1000, 1100, 2000, 2050});
    for (const CadPoint at : {CadPoint{300, 200}, CadPoint{500, 100}}) {
        SCOPED_TRACE(at.x);
        MoveTo(at.x, at.y);
        const Overlay overlay(*m_ctl);
        const int left = static_cast<int>(at.x), right = left + 100;
        // Drawing heights grow upwards and window rows downwards, so the upper edge at y + 50 has
        // the smaller row number.
        const int bottom = WindowRow(at.y), top = WindowRow(at.y + 50);
        for (const int y : {top, bottom}) {
            // The corners are left out because the side edges light them too; 97 pixels remain.
            const int lit = overlay.Row(y, left + 2, right - 2);
            EXPECT_GT(lit, 25);   // dashed: about half of the edge
            EXPECT_LT(lit, 75);
        }
        for (const int x : {left, right})
            EXPECT_GT(overlay.Column(x, top + 2, bottom - 2), 10);
        // Rows just outside the frame must be empty, which catches a frame that is too high or was
        // left behind at another place.
        EXPECT_EQ(0, overlay.Row(top - 5, left, right));
        EXPECT_EQ(0, overlay.Row(bottom + 5, left, right));
    }
    Key(WXK_ESCAPE);
}

// Mode 50 from mode 8: a click pastes at the pointer, Esc leaves without.
TEST_F(MoveToolTest, PastePlacementPicksThePointOrLeavesAndReturnsToTheSavedMode)
{
    struct Case {
        const char* name;
        bool click;
        std::vector<int> codes;
        float pickX, pickY;
    };
    const std::vector<Case> cases = {
        {"a click picks the point and pastes", true, {321}, 400, 250},
        {"Esc leaves without pasting", false, {}, -1, -1},
    };
    Show();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Set before arming, as this is the mode the placement has to return to.
        m_ctl->SetMouseMode(8);
        m_ctl->ArmBasePaste({1000, 1100, 2000, 2050});
        // A mark no click produces: it removes the point of the previous case and shows that Esc
        // leaves the point alone.
        m_ctl->SetPickedPoint({-1, -1});
        m_log->events.clear();
        // What the paste sees when 321 arrives.
        float seenX = 0, seenY = 0;
        // The point is read inside the handler because it must already be set when 321 arrives; a
        // check after the click could not tell a point set too late.
        m_log->onEvent = [&](DrawingEvent& e) {
            if (e.GetCode() == 321)
                seenX = m_ctl->PickedPoint().x, seenY = m_ctl->PickedPoint().y;
        };
        // The pointer first rests away from the click, so a paste that used an earlier pointer
        // position would give the wrong point.
        MoveTo(380, 230);
        if (k.click)
            Click(400, 250);
        else
            Key(WXK_ESCAPE);
        // The handler holds references to seenX and seenY, which end with this pass of the loop.
        m_log->onEvent = nullptr;
        EXPECT_EQ(k.codes, m_log->Codes());
        EXPECT_EQ(k.pickX, m_ctl->PickedPoint().x);
        EXPECT_EQ(k.pickY, m_ctl->PickedPoint().y);
        if (k.click) {
            EXPECT_EQ(400, seenX);
            EXPECT_EQ(250, seenY);
        }
        EXPECT_EQ(8, m_ctl->MouseMode());
    }
}

}  // namespace
