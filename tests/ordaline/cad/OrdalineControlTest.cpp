// The drawing control driven like a user drives it: real pointer and keys
// through the X server (wxUIActionSimulator, XTest for the wheel) on a
// small drawing, with its parent recording the drawing events as they come.
#include "Ordaline/DrawingEvent.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "app/shell/ScreenPicture.h"
#include "platform/Message.h"
#include "support/PointerWheel.h"
#include "support/WxTestUtil.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using testsupport::RunEventLoopFor;
using testsupport::RunEventLoopUntil;
using testsupport::Wheel;

namespace {

struct LoggedEvent {
    int code = 0;
    std::intptr_t payload = 0;
    std::size_t selectedWhenSent = 0;   // the control's selection as the handler saw it
};

// The control's parent: it records every drawing event it is sent.
class EventLog : public wxWindow {
public:
    explicit EventLog(wxWindow* parent) : wxWindow(parent, wxID_ANY)
    {
        Bind(EVT_DRAWING_EVENT, [this](DrawingEvent& e) {
            auto* ctl = dynamic_cast<COrdaline*>(e.GetEventObject());
            events.push_back({e.GetCode(), e.GetPayload(), ctl ? ctl->SelectionCount() : 0});
        });
    }
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const LoggedEvent& e : events)
            codes.push_back(e.code);
        return codes;
    }
    bool Has(int code) const
    {
        return std::any_of(events.begin(), events.end(), [code](const LoggedEvent& e) { return e.code == code; });
    }
    std::vector<LoggedEvent> events;
};

CAD_META& AddEntity(DissectCadFile& d, int kind, std::unique_ptr<CAD_ENTITY> entity)
{
    entity->id = d.NewId();
    entity->strLayer = "0";
    d.m_arrEntities.push_back(CAD_META{kind, std::move(entity)});
    return d.m_arrEntities.back();
}

std::uint64_t AddLine(DissectCadFile& d, double x1, double y1, double x2, double y2)
{
    auto line = std::make_unique<CAD_LINE>();
    line->ptBegin = {x1, y1};
    line->ptEnd = {x2, y2};
    return AddEntity(d, CAD_KIND_LINE, std::move(line)).pEntity->id;
}

CCeliangLine* AddElement(DissectCadFile& d, std::map<int, CCeliangLine*>& map, int kind, double x1, double y1,
                         double x2, double y2, int rowNum)
{
    CCeliangLine* e = d.NewCeliang();
    e->iFlag = kind;
    e->dbBx = x1;
    e->dbBy = y1;
    e->dbEx = x2;
    e->dbEy = y2;
    e->dbPosX = (x1 + x2) / 2;
    e->dbPosY = (y1 + y2) / 2;
    e->iRowNum = rowNum;
    map[e->iNum] = e;
    return e;
}

class CadControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "cad", wxPoint(40, 40), wxSize(900, 640));
        m_log = new EventLog(m_frame);
        m_ctl = new COrdaline();
        ASSERT_TRUE(m_ctl->Create(wxRect(0, 0, 800, 500), m_log, 1035, 0x5081000D));
        m_frame->Show();
        ASSERT_TRUE(RunEventLoopUntil([&] { return m_ctl->IsShownOnScreen(); }));
        RunEventLoopFor(100ms);
    }
    void TearDown() override
    {
        wxUIActionSimulator().KeyUp(WXK_CONTROL);
        // The window goes before the fixture's drawing: it must not paint a
        // model that is gone (a frame's destruction waits for idle time).
        wxWeakRef<wxFrame> frame(m_frame);
        m_frame->Destroy();
        ASSERT_TRUE(RunEventLoopUntil([&] { return !frame; }));
    }

    // Base drawing: two lines left, a block reference right, a line far up
    // right; elements: an added line, a current line, a count mark and a
    // riser. Extents (0,0)–(1000,600).
    void ShowTestDrawing()
    {
        m_drawing.strName = "一层";
        m_drawing.pCadManage = std::make_unique<CCadManage>(std::string());
        DissectCadFile& d = m_drawing.pCadManage->Dissect();
        m_inside = AddLine(d, 100, 100, 200, 100);
        m_crossing = AddLine(d, 150, 300, 450, 300);
        auto block = std::make_unique<CAD_BLOCK>();
        block->strName = "B";
        auto part = std::make_unique<CAD_LINE>();
        part->ptEnd = {50, 0};
        part->id = d.NewId();
        part->strLayer = "0";
        block->listEntities.push_back(CAD_META{CAD_KIND_LINE, std::move(part)});
        auto circle = std::make_unique<CAD_CIRCLE>();
        circle->ptCenter = {25, 25};
        circle->dbRadius = 10;
        circle->id = d.NewId();
        circle->strLayer = "0";
        block->listEntities.push_back(CAD_META{CAD_KIND_CIRCLE, std::move(circle)});
        d.m_mapBlocks["B"] = std::move(block);
        auto insert = std::make_unique<CAD_INSERT>();
        insert->strBlockName = "B";
        insert->ptInsert = {700, 200};
        m_insert = AddEntity(d, CAD_KIND_INSERT, std::move(insert)).pEntity->id;
        AddLine(d, 0, 0, 0, 1);
        AddLine(d, 900, 500, 1000, 600);
        d.LinkBlocks();
        d.RebuildIndex();
        d.ComputeExtents();
        m_added = AddElement(d, d.m_mapCeliang, 0, 100, 500, 300, 500, 5);
        m_mark = AddElement(d, d.m_mapCeliang, 3, 500, 520, 500, 520, -1);
        m_riser = AddElement(d, d.m_mapCeliang, 2, 400, 150, 400, 150, -1);
        ASSERT_TRUE(m_ctl->ShowDrawing(m_drawing, "", ""));
        // The view puts what is being measured into the current map, after the drawing is shown.
        std::map<int, CCeliangLine*> measured;
        m_current = AddElement(d, measured, 0, 600, 450, 800, 450, -1);
        m_ctl->AddToCurrentMeasurement(m_current);
        m_ctl->FullShow();
        RunEventLoopFor(50ms);
    }

    CAD_META* Entity(std::uint64_t id) { return m_drawing.pCadManage->Dissect().m_mapIndex.at(id); }

    // The screen point of a drawing point.
    wxPoint Screen(double x, double y) const
    {
        double sx = 0, sy = 0;
        m_ctl->Transform().WorldToScreen(x, y, sx, sy);
        return m_ctl->ClientToScreen(wxPoint(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy))));
    }
    CadPoint WorldUnder(const wxPoint& screen) const
    {
        const wxPoint client = m_ctl->ScreenToClient(screen);
        return m_ctl->Transform().ScreenToWorld(client.x, client.y);
    }

    void MoveTo(const wxPoint& at)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        RunEventLoopFor(30ms);
    }
    void Click(const wxPoint& at, bool ctrl = false)
    {
        wxUIActionSimulator sim;
        if (ctrl) {
            sim.KeyDown(WXK_CONTROL);
            RunEventLoopFor(20ms);
        }
        MoveTo(at);
        sim.MouseClick();
        RunEventLoopFor(80ms);
        if (ctrl) {
            sim.KeyUp(WXK_CONTROL);
            RunEventLoopFor(20ms);
        }
        // Two clicks at one place never make a double click here.
        RunEventLoopFor(std::chrono::milliseconds(m_clickPause));
    }
    void Drag(const wxPoint& from, const wxPoint& to, int button = wxMOUSE_BTN_LEFT)
    {
        wxUIActionSimulator sim;
        MoveTo(from);
        sim.MouseDown(button);
        RunEventLoopFor(30ms);
        for (int step = 1; step <= 5; ++step) {
            sim.MouseMove(from + (to - from) * step / 5);
            RunEventLoopFor(30ms);
        }
        sim.MouseUp(button);
        RunEventLoopFor(80ms);
    }
    void Key(int key)
    {
        m_ctl->SetFocus();
        RunEventLoopFor(30ms);
        wxUIActionSimulator().Char(key);
        RunEventLoopFor(80ms);
    }
    std::vector<CCeliangLine*> Selected() const { return m_ctl->SelectedElements(); }
    std::vector<CAD_META*> Picked() const { return m_ctl->PickedEntities(); }

    wxFrame* m_frame = nullptr;
    EventLog* m_log = nullptr;
    COrdaline* m_ctl = nullptr;
    Drawing m_drawing;
    std::uint64_t m_inside = 0, m_crossing = 0, m_insert = 0;
    CCeliangLine *m_added = nullptr, *m_mark = nullptr, *m_riser = nullptr, *m_current = nullptr;
    int m_clickPause = 450;
};

// The settings are read by tools and may be asked from another thread: a
// reader sees one group as one call gave it, never half of the last one.
TEST_F(CadControlTest, AReaderOnAnotherThreadSeesTheWiringSettingsWhole)
{
    // Texts longer than a short string's inline room, so a torn copy reads
    // freed or half-written memory.
    const ordaline::WiringSettings a{1, 2, 3, std::string(40, 'a'), std::string(40, 'b'), 1, 0, 1, 0};
    const ordaline::WiringSettings b{4, 5, 6, std::string(50, 'c'), std::string(50, 'd'), 0, 1, 0, 1};
    m_ctl->SetWiringSettings(a);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            m_ctl->SetWiringSettings(i % 2 ? a : b);
        done = true;
    });
    int torn = 0, reads = 0;
    while (!done || reads == 0) {
        const ordaline::WiringSettings seen = m_ctl->WiringSettingsNow();
        torn += !(seen == a) && !(seen == b);
        ++reads;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

// What the measuring tools build on: a new element takes the next number
// and the current colour; finished elements go to the parent in a list it
// takes over (freed by the control when nobody handles it); code 4 carries
// the squared length, negative for a steep segment.
TEST_F(CadControlTest, NewElementsListsAndLengthsReachTheParent)
{
    ShowTestDrawing();
    DissectCadFile& d = m_drawing.pCadManage->Dissect();
    const int next = d.m_iCeliangNum;
    m_ctl->SetCurrentColour({10, m_ctl->CurrentColour().green, m_ctl->CurrentColour().blue});
    CCeliangLine* e = m_ctl->NewElement(3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->iNum, next);
    EXPECT_EQ(d.m_iCeliangNum, next + 1);
    EXPECT_EQ(e->iFlag, 3);
    EXPECT_EQ(e->iRowNum, -1);
    EXPECT_EQ(e->color.red, 10);
    EXPECT_EQ(d.m_mapCeliang.count(e->iNum), 0u) << "the view puts it into the current measurement";

    m_log->events.clear();
    m_ctl->SendNewElements(20, {e});
    ASSERT_EQ(m_log->Codes(), std::vector<int>{20});
    std::unique_ptr<std::vector<CCeliangLine*>> list(reinterpret_cast<std::vector<CCeliangLine*>*>(m_log->events[0].payload));
    EXPECT_EQ(*list, std::vector<CCeliangLine*>{e});

    // The segment's length times the unit factor, negative when steep, for
    // every length a drawing holds: 1e7 units (10 km in millimetres) once
    // overflowed its square.
    struct Case {
        double dx, dy;
        double sent;
    };
    m_ctl->SetUnitFactor(1000);
    const Case cases[] = {
        {3, 4, -5000}, {4, 3, 5000}, {-2, 0, 2000}, {0, 0, 0},
        {1e7, 0, 1e10}, {0, -1e7, -1e10}, {3e6, 4e6, -5e9}, {-1e7, 1e6, std::hypot(1e7, 1e6) * 1000},
        {2e10, 2e10, std::hypot(2e10, 2e10) * 1000},
    };
    for (const Case& c : cases) {
        m_log->events.clear();
        m_ctl->SendLength(c.dx, c.dy);
        ASSERT_EQ(m_log->Codes(), std::vector<int>{4});
        EXPECT_DOUBLE_EQ(SegmentLengthOfPayload(m_log->events[0].payload), c.sent) << c.dx << "," << c.dy;
    }
    // A length no number holds is not sent.
    m_log->events.clear();
    m_ctl->SendLength(1e308, 1e308);
    EXPECT_TRUE(m_log->events.empty());

    // A parent that handles nothing: the list is freed (the leak check sees it).
    auto* quiet = new wxPanel(m_frame);
    auto* other = new COrdaline();
    ASSERT_TRUE(other->Create(wxRect(0, 0, 50, 50), quiet, 1036, 0));
    other->SendNewElements(18, {e});
}

TEST_F(CadControlTest, AGivenDrawingIsFramedAndAnnouncedToTheParentInOrder)
{
    ShowTestDrawing();
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{197, 196, 314}));
    EXPECT_EQ(m_ctl->Model(), m_drawing.pCadManage.get());
    EXPECT_EQ(m_ctl->DrawingName(), "一层");
    // The whole drawing is in the window.
    const wxRect client(m_ctl->ClientToScreen(wxPoint(0, 0)), m_ctl->GetClientSize());
    for (const wxPoint& corner : {Screen(0, 0), Screen(1000, 600), Screen(800, 450)})
        EXPECT_TRUE(client.Contains(corner)) << corner.x << "," << corner.y;

    // Send reaches the parent before it returns: the handler has run.
    m_log->events.clear();
    m_ctl->Send(777, 42);
    ASSERT_EQ(m_log->events.size(), 1u);
    EXPECT_EQ(m_log->events[0].payload, 42);
}

TEST_F(CadControlTest, TheWheelZoomsAboutThePointerAndTheMiddleButtonPansByTheDrag)
{
    ShowTestDrawing();
    const wxPoint at = Screen(300, 200);
    MoveTo(at);
    const CadPoint before = WorldUnder(at);
    const double zoom = m_ctl->Transform().m_dZoom;
    Wheel(true);
    ASSERT_TRUE(RunEventLoopUntil([&] { return m_ctl->Transform().m_dZoom != zoom; }, 3s));
    EXPECT_NEAR(m_ctl->Transform().m_dZoom / zoom, 1.2, 1e-9);
    EXPECT_NEAR(WorldUnder(at).x, before.x, 1e-6);
    EXPECT_NEAR(WorldUnder(at).y, before.y, 1e-6);
    Wheel(false);
    ASSERT_TRUE(RunEventLoopUntil([&] { return std::abs(m_ctl->Transform().m_dZoom - zoom) < 1e-9 * zoom; }, 3s));
    EXPECT_NEAR(WorldUnder(at).x, before.x, 1e-6);

    // The drawing point under the press ends up under the release.
    const wxPoint to = at + wxPoint(120, -70);
    Drag(at, to, wxMOUSE_BTN_MIDDLE);
    EXPECT_NEAR(WorldUnder(to).x, before.x, 1e-6);
    EXPECT_NEAR(WorldUnder(to).y, before.y, 1e-6);
    EXPECT_TRUE(m_log->Codes() == (std::vector<int>{197, 196, 314}));  // navigation reports nothing

    // A middle double click shows everything again.
    wxUIActionSimulator sim;
    MoveTo(Screen(500, 300));
    ordaline::ViewTransform zoomed = m_ctl->Transform();
    zoomed.ZoomAt(10, 10, 8);
    m_ctl->SetTransform(zoomed);
    sim.MouseDblClick(wxMOUSE_BTN_MIDDLE);
    const wxRect client(m_ctl->ClientToScreen(wxPoint(0, 0)), m_ctl->GetClientSize());
    ASSERT_TRUE(RunEventLoopUntil([&] { return client.Contains(Screen(0, 0)) && client.Contains(Screen(1000, 600)); }, 3s));
}

TEST_F(CadControlTest, TheViewNeverLosesTheDrawing)
{
    ShowTestDrawing();
    const wxRect client(wxPoint(0, 0), m_ctl->GetClientSize());
    auto drawingOnScreen = [&] {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        m_ctl->Transform().WorldToScreen(0, 0, x1, y1);
        m_ctl->Transform().WorldToScreen(1000, 600, x2, y2);
        // Zoomed in at a corner the drawing's far side lies some 1e12 pixels
        // away, beyond int: clamped, the box still shows whether it meets
        // the client area.
        auto pixel = [](double v) { return std::isnan(v) ? 0 : int(std::clamp(v, -1e9, 1e9)); };
        const wxRect box(wxPoint(pixel(std::min(x1, x2)), pixel(std::min(y1, y2))),
                         wxPoint(pixel(std::max(x1, x2)), pixel(std::max(y1, y2))));
        return client.Intersects(box);
    };
    for (const wxPoint& by : {wxPoint(100000, 0), wxPoint(-100000, 0), wxPoint(0, 100000), wxPoint(0, -100000)}) {
        m_ctl->FullShow();
        m_ctl->PanBy(by.x, by.y);
        m_ctl->EndPan();
        EXPECT_TRUE(drawingOnScreen()) << by.x << "," << by.y;
    }
    // Zoomed out as far as it goes, then in at a corner: still there.
    m_ctl->FullShow();
    const wxPoint corner = m_ctl->ClientToScreen(wxPoint(2, 2));
    MoveTo(corner);
    for (int i = 0; i < 40; ++i)
        Wheel(false);
    RunEventLoopFor(300ms);
    for (int i = 0; i < 200; ++i)
        Wheel(true);
    RunEventLoopFor(500ms);
    EXPECT_TRUE(drawingOnScreen());
    EXPECT_TRUE(std::isfinite(m_ctl->Transform().m_dOffsetX) && std::isfinite(m_ctl->Transform().m_dOffsetY));

    // An empty drawing keeps a usable view.
    Drawing empty;
    empty.strName = "空";
    empty.pCadManage = std::make_unique<CCadManage>(std::string());
    ASSERT_TRUE(m_ctl->ShowDrawing(empty, "", ""));
    RunEventLoopFor(50ms);
    EXPECT_GT(m_ctl->Transform().m_dZoom, 0);
    const CadPoint centre = m_ctl->Transform().ScreenToWorld(400, 250);
    EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y));
    EXPECT_TRUE(m_ctl->SelectedElements().empty() && m_ctl->PickedEntities().empty());
    m_ctl->ShowDrawing(m_drawing, "", "");  // the fixture's drawing outlives `empty` in the control
}

TEST_F(CadControlTest, SwitchingDrawingsStartsWithNothingSelectedOrMarked)
{
    ShowTestDrawing();
    m_ctl->SetAddDataState(m_added->iNum);
    m_ctl->SetAddDataState(m_current->iNum);
    m_ctl->PickEntities({Entity(m_insert)}, COrdaline::SelectHow::Add);
    Drawing other;
    other.strName = "二层";
    other.pCadManage = std::make_unique<CCadManage>(std::string());
    ASSERT_TRUE(m_ctl->ShowDrawing(other, "", ""));
    EXPECT_TRUE(Selected().empty() && Picked().empty());
    EXPECT_TRUE(m_ctl->CurrentElements().empty());   // the current measurement was the other drawing's
    // Back to the first drawing, still loaded: no mark of the old selection is left.
    ASSERT_TRUE(m_ctl->ShowDrawing(m_drawing, "", ""));
    EXPECT_TRUE(Selected().empty() && Picked().empty());
    EXPECT_EQ(m_added->m_bSelected, 0);
    EXPECT_EQ(Entity(m_insert)->pEntity->m_bPicked, 0);
    m_ctl->SetAddDataState(m_added->iNum);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_added}));
}

TEST_F(CadControlTest, BaseSelectionPicksByWindowAndCrossingBoxesAndBlocksAsAWhole)
{
    ShowTestDrawing();
    m_ctl->SetMouseMode(8);
    m_log->events.clear();
    // Window: click top left in empty space, then bottom right.
    Click(Screen(50, 400));
    Click(Screen(320, 50));
    EXPECT_EQ(Picked(), (std::vector<CAD_META*>{Entity(m_inside)}));
    EXPECT_EQ(Entity(m_inside)->pEntity->m_bPicked, 1);
    EXPECT_EQ(Entity(m_crossing)->pEntity->m_bPicked, 0);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{318, 525}));

    // Crossing: right to left; the one inside is not picked twice.
    m_log->events.clear();
    Click(Screen(320, 50));
    Click(Screen(50, 400));
    EXPECT_EQ(Picked(), (std::vector<CAD_META*>{Entity(m_inside), Entity(m_crossing)}));
    EXPECT_EQ(Entity(m_crossing)->pEntity->m_bPicked, 1);

    // A click on a line of the block picks the reference, once however often.
    Click(Screen(725, 200));
    Click(Screen(725, 200));
    ASSERT_EQ(Picked().size(), 3u);
    EXPECT_EQ(Picked()[2], Entity(m_insert));
    EXPECT_EQ(Entity(m_insert)->iKind, CAD_KIND_INSERT);

    // Ctrl toggles: off, and on again at the end of the list.
    Click(Screen(150, 100), true);
    EXPECT_EQ(Picked(), (std::vector<CAD_META*>{Entity(m_crossing), Entity(m_insert)}));
    EXPECT_EQ(Entity(m_inside)->pEntity->m_bPicked, 0);
    Click(Screen(150, 100), true);
    EXPECT_EQ(Picked(), (std::vector<CAD_META*>{Entity(m_crossing), Entity(m_insert), Entity(m_inside)}));

    // A drag in empty space pans and picks nothing.
    const std::vector<CAD_META*> before = Picked();
    const wxPoint from = Screen(500, 100);
    const CadPoint under = WorldUnder(from);
    Drag(from, from + wxPoint(60, 40));
    EXPECT_NEAR(WorldUnder(from + wxPoint(60, 40)).x, under.x, 1e-6);
    EXPECT_EQ(Picked(), before);

    // Esc drops every pick and says so.
    m_log->events.clear();
    Key(WXK_ESCAPE);
    EXPECT_TRUE(Picked().empty());
    EXPECT_EQ(Entity(m_insert)->pEntity->m_bPicked, 0);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{151, 318}));
}

TEST_F(CadControlTest, ElementSelectionByClickReportsWhatTheViewNeeds)
{
    ShowTestDrawing();
    m_log->events.clear();
    Click(Screen(200, 500));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_added}));
    EXPECT_EQ(m_added->m_bSelected, 1);
    ASSERT_EQ(m_log->Codes(), (std::vector<int>{1, 150, 318, 500}));
    EXPECT_EQ(m_log->events[0].payload, reinterpret_cast<std::intptr_t>(m_added));
    EXPECT_EQ(m_log->events[0].selectedWhenSent, 1u);   // the state as the handler needs it

    // Another click replaces; a riser reports its height only when asked to.
    Click(Screen(400, 150));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_riser}));
    EXPECT_EQ(m_added->m_bSelected, 0);
    EXPECT_FALSE(m_log->Has(503));
    { ordaline::SyncSettings s = m_ctl->SyncSettingsNow(); s.iSelectLiguan = 1; m_ctl->SetSyncSettings(s); }
    Click(Screen(700, 450));
    Click(Screen(400, 150));
    EXPECT_TRUE(m_log->Has(503));

    // A click on empty space clears.
    m_log->events.clear();
    Click(Screen(850, 100));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(m_riser->m_bSelected, 0);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{111, 318}));

    // Ctrl toggles; with iSelect 1 a click adds.
    Click(Screen(700, 450));
    Click(Screen(500, 520), true);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_current, m_mark}));
    Click(Screen(700, 450), true);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_mark}));
    m_ctl->SetAddOnClick(1);
    Click(Screen(200, 500));
    Click(Screen(250, 500));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_mark, m_added}));

    // Locked, added elements cannot be picked.
    m_ctl->QuXiaoXuanZe();
    m_ctl->SetLockAdded(1);
    Click(Screen(200, 500));
    EXPECT_TRUE(Selected().empty());
    Click(Screen(700, 450));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_current}));

    // A double click on an element opens its attributes.
    m_log->events.clear();
    m_clickPause = 0;
    MoveTo(Screen(650, 450));
    wxUIActionSimulator().MouseDblClick();
    ASSERT_TRUE(RunEventLoopUntil([&] { return m_log->Has(149); }, 3s));
}

TEST_F(CadControlTest, BoxSelectionSelectsByWindowOrCrossingAndNeverTwice)
{
    ShowTestDrawing();
    m_ctl->SetMouseMode(31);
    m_log->events.clear();
    // A window round the added line and the count mark; the current line only crosses it.
    Drag(Screen(50, 560), Screen(650, 440));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_added, m_mark}));
    EXPECT_EQ(m_added->m_bDrawSelected, 1);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{150, 318, 505}));

    // Crossing, right to left, takes the current line too; added to what is there
    // with iSelect 1, none of them twice.
    m_ctl->SetAddOnClick(1);
    m_log->events.clear();
    m_ctl->SetAddDataState(m_added->iNum);
    m_ctl->SetAddDataState(m_current->iNum);
    m_ctl->SetAddDataState(m_current->iNum);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_added, m_mark, m_current}));
    Drag(Screen(650, 440), Screen(50, 560));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_added, m_mark, m_current}));
    EXPECT_FALSE(m_log->Has(318));   // nothing changed
    EXPECT_TRUE(m_log->Has(505));

    // Mode 0 drags make boxes too; Ctrl toggles what the box holds.
    m_ctl->SetMouseMode(0);
    m_ctl->SetAddOnClick(0);
    Drag(Screen(50, 560), Screen(650, 440));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_added, m_mark}));
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_CONTROL);
    Drag(Screen(650, 440), Screen(50, 560));
    sim.KeyUp(WXK_CONTROL);
    RunEventLoopFor(30ms);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{m_current}));

    // QuXiaoXuanZe clears elements and picks with their marks, and sends nothing.
    m_ctl->PickEntities({Entity(m_inside), Entity(m_insert)}, COrdaline::SelectHow::Add);
    m_log->events.clear();
    m_ctl->QuXiaoXuanZe();
    EXPECT_TRUE(Selected().empty() && Picked().empty());
    EXPECT_EQ(m_current->m_bSelected, 0);
    EXPECT_EQ(Entity(m_inside)->pEntity->m_bPicked + Entity(m_insert)->pEntity->m_bPicked, 0);
    EXPECT_TRUE(m_log->events.empty());
}

TEST_F(CadControlTest, KeysCancelClearDeleteAndToggleSnaps)
{
    ShowTestDrawing();
    Click(Screen(200, 500));
    ASSERT_EQ(Selected().size(), 1u);
    m_log->events.clear();
    Key(WXK_DELETE);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{3}));
    m_ctl->SetPasteState(1);
    Key(WXK_DELETE);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{3}));
    m_ctl->SetPasteState(0);

    // Esc during a box drops the box; the next one drops the selection.
    wxUIActionSimulator sim;
    MoveTo(Screen(850, 100));
    sim.MouseDown();
    RunEventLoopFor(30ms);
    sim.MouseMove(Screen(880, 50));
    RunEventLoopFor(30ms);
    m_log->events.clear();
    sim.Char(WXK_ESCAPE);
    RunEventLoopFor(50ms);
    sim.MouseUp();
    RunEventLoopFor(50ms);
    EXPECT_EQ(Selected().size(), 1u);
    EXPECT_TRUE(m_log->events.empty());
    Key(WXK_ESCAPE);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(m_added->m_bSelected, 0);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{151, 318}));

    const bool snaps = m_ctl->SnapOn();
    Key(WXK_F9);
    EXPECT_EQ(m_ctl->SnapOn(), !snaps);

    // Ctrl+D goes up to the window as its command 变更.
    auto commands = std::make_shared<std::vector<int>>();
    m_log->Bind(wxEVT_MENU, [commands](wxCommandEvent& e) { commands->push_back(e.GetId()); });
    m_ctl->SetFocus();
    RunEventLoopFor(30ms);
    wxUIActionSimulator().Char('d', wxMOD_CONTROL);
    RunEventLoopFor(80ms);
    EXPECT_EQ(*commands, (std::vector<int>{cmd::ID_CHANGE_ELEMENT}));
}

TEST_F(CadControlTest, ModeSwitchDropsTheGestureAndKeepsTheModeHistory)
{
    struct Case {
        int from, segmented, to, prev, ret;
    };
    // The return mode starts at 7 in every case.
    const Case cases[] = {
        {0, 0, 3, 0, 0},
        {4, 1, 3, 4, 3},   // a segmented line returns as the ruler
        {4, 0, 3, 4, 4},
        {3, 0, 8, 3, 7},   // from the ruler: the return mode stays
        {50, 0, 0, 50, 7}, // from the paste placement: stays too
        {8, 0, 31, 8, 8},
    };
    for (const Case& c : cases) {
        // A return mode of 7 the switch keeps or replaces; a gesture in progress.
        m_ctl->SetMouseMode(7);
        m_ctl->SetMouseMode(c.from, c.segmented);
        ASSERT_EQ(m_ctl->ReturnMouseMode(), 7);
        ordaline::gesture::SetPreview(*m_ctl, new CCeliangLine);
        ordaline::gesture::Points(*m_ctl).push_back(new CadPoint{1, 2});
        ordaline::gesture::Step(*m_ctl) = 2;
        m_ctl->SetMouseMode(c.to);
        EXPECT_EQ(m_ctl->MouseMode(), c.to) << c.from;
        EXPECT_EQ(m_ctl->PreviousMouseMode(), c.prev) << c.from;
        EXPECT_EQ(m_ctl->ReturnMouseMode(), c.ret) << c.from << " segmented " << c.segmented;
        EXPECT_EQ(m_ctl->TempObject(), nullptr);
        EXPECT_EQ(m_ctl->TempPointCount(), 0u);
        EXPECT_EQ(m_ctl->TempState(), 0);
    }
    // The command's own assignment comes after the history has read the old value.
    m_ctl->SetMouseMode(4, 1);
    m_ctl->SetMouseMode(4, 0);
    EXPECT_EQ(m_ctl->ReturnMouseMode(), 3);
    EXPECT_EQ(m_ctl->Segmented(), 0);

    // The tool follows a mode written straight into the member.
    ShowTestDrawing();
    m_ctl->SetMouseMode(8);
    Click(Screen(725, 200));
    EXPECT_EQ(Picked(), (std::vector<CAD_META*>{Entity(m_insert)}));
    EXPECT_TRUE(Selected().empty());
}

TEST_F(CadControlTest, ShowFanweiFramesTheSelectionInTheFreeArea)
{
    ShowTestDrawing();
    m_ctl->SetAddDataState(m_current->iNum);
    m_ctl->SetAddDataState(m_riser->iNum);
    m_ctl->ShowFanwei(300, 200);
    const wxSize size = m_ctl->GetClientSize();
    const wxRect free(0, 0, size.x - 300, size.y - 200);
    for (const CadPoint& p : {CadPoint{600, 450}, CadPoint{800, 450}, CadPoint{400, 150}}) {
        double sx = 0, sy = 0;
        m_ctl->Transform().WorldToScreen(p.x, p.y, sx, sy);
        EXPECT_TRUE(free.Contains(int(sx), int(sy))) << p.x << "," << p.y << " at " << sx << "," << sy;
    }
    // The selection fills the free area in one direction, less 10 % each side.
    double left = 0, right = 0, top = 0, bottom = 0;
    m_ctl->Transform().WorldToScreen(400, 450, left, top);
    m_ctl->Transform().WorldToScreen(800, 150, right, bottom);
    EXPECT_NEAR(std::max((right - left) / free.width, (bottom - top) / free.height), 0.8, 0.01);
}

TEST_F(CadControlTest, PaintsTheBasePictureAtItsOpacityAndNeverWaitsForAnotherThread)
{
    ShowTestDrawing();
    // The strip along the line from (110,100) to (190,100).
    const wxPoint from = Screen(110, 100), to = Screen(190, 100);
    const wxRect strip(wxPoint(from.x, from.y - 3), wxPoint(to.x, to.y + 3));
    auto lit = [&] {
        const wxImage picture = testsupport::ScreenPicture(strip);
        return picture.IsOk() ? picture.GetWidth() * picture.GetHeight() -
                                    testsupport::CountColour(picture, *wxBLACK, 60)
                              : -1;
    };
    ASSERT_TRUE(RunEventLoopUntil([&] { return lit() > 20; }, 3s)) << lit();

    // Panned out of the window and back during one gesture: the shifted
    // picture has no line there until the rest after the pan draws it again.
    m_ctl->PanBy(-400, 0);
    m_ctl->EndPan();
    RunEventLoopFor(300ms);
    m_ctl->PanBy(400, 0);
    m_ctl->Update();
    RunEventLoopFor(150ms);   // idle time while the button is still held
    EXPECT_EQ(lit(), 0);
    m_ctl->EndPan();
    ASSERT_TRUE(RunEventLoopUntil([&] { return lit() > 20; }, 3s)) << lit();

    m_ctl->SetBaseOpacity(0);
    m_ctl->Refresh(false);
    ASSERT_TRUE(RunEventLoopUntil([&] { return lit() == 0; }, 3s)) << lit();

    // While a worker holds the lock the window still paints, from the
    // picture it has: no wait on the user-interface thread.
    m_ctl->SetBaseOpacity(1);
    std::atomic<bool> held{false}, release{false};
    std::thread worker([&] {
        const auto lock = m_ctl->LockData();
        held = true;
        while (!release)
            std::this_thread::sleep_for(5ms);
    });
    while (!held)
        std::this_thread::sleep_for(1ms);
    m_ctl->Refresh(false);
    m_ctl->Update();
    const bool paintedWhileHeld = RunEventLoopUntil([&] { return lit() > 20; }, 3s);
    release = true;
    worker.join();
    EXPECT_TRUE(paintedWhileHeld);
}

TEST_F(CadControlTest, TheWindowBoxIsDrawnSolidAndTheCrossingBoxDashed)
{
    ShowTestDrawing();
    m_ctl->SetMouseMode(31);
    // Empty space on the right; the box's top edge is read back from the screen.
    auto edgeShare = [&](const wxPoint& from, const wxPoint& to) {
        wxUIActionSimulator sim;
        MoveTo(from);
        sim.MouseDown();
        RunEventLoopFor(30ms);
        for (int step = 1; step <= 4; ++step) {
            sim.MouseMove(from + (to - from) * step / 4);
            RunEventLoopFor(30ms);
        }
        RunEventLoopFor(150ms);
        const int top = std::min(from.y, to.y), left = std::min(from.x, to.x) + 2, right = std::max(from.x, to.x) - 2;
        const wxImage row = testsupport::ScreenPicture(wxRect(left, top, right - left, 1));
        sim.MouseUp();
        RunEventLoopFor(80ms);
        if (!row.IsOk())
            return -1.0;
        return double(row.GetWidth() - testsupport::CountColour(row, *wxBLACK, 150)) / row.GetWidth();
    };
    const wxPoint a = Screen(820, 250), b = Screen(980, 60);
    EXPECT_GT(edgeShare(a, b), 0.95);   // left to right: a window, solid
    const double dashed = edgeShare(b, a);
    EXPECT_GT(dashed, 0.3);              // right to left: a crossing, dashed
    EXPECT_LT(dashed, 0.8);
    EXPECT_TRUE(Selected().empty());
}

// A pan step only shifts the picture made before: on a drawing of 200,000
// entities it stays well inside a frame.
TEST_F(CadControlTest, PanningALargeDrawingStaysInsideAFrame)
{
    m_drawing.strName = "大";
    m_drawing.pCadManage = std::make_unique<CCadManage>(std::string());
    DissectCadFile& d = m_drawing.pCadManage->Dissect();
    d.m_arrEntities.reserve(200000);
    for (int i = 0; i < 200000; ++i) {
        const double x = (i % 500) * 20.0, y = (i / 500) * 20.0;
        AddLine(d, x, y, x + 15, y + (i % 7));
    }
    d.RebuildIndex();
    d.ComputeExtents();
    ASSERT_TRUE(m_ctl->ShowDrawing(m_drawing, "", ""));
    m_ctl->Update();   // the picture is made once here

    auto mouse = [&](wxEventType type, int x, int y) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.m_middleDown = type != wxEVT_MIDDLE_UP;
        e.SetEventObject(m_ctl);
        m_ctl->GetEventHandler()->ProcessEvent(e);
    };
    mouse(wxEVT_MIDDLE_DOWN, 400, 250);
    std::vector<double> steps;
    for (int i = 1; i <= 30; ++i) {
        const auto start = std::chrono::steady_clock::now();
        mouse(wxEVT_MOTION, 400 + 4 * i, 250 + 3 * i);
        m_ctl->Update();
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    mouse(wxEVT_MIDDLE_UP, 520, 340);
    std::sort(steps.begin(), steps.end());
    EXPECT_LT(steps[steps.size() / 2], 16.0) << "median pan step in ms";
}

TEST_F(CadControlTest, ADamagedDrawingFileGivesAMessageAndChangesNothing)
{
    ShowTestDrawing();
    testsupport::TempFolder folder;
    ManageFile store(std::string{});
    Project project;
    project.strFolder = folder.Path().string();
    project.strName = "工程";
    store.Access_Create(project);
    Drawing broken;
    broken.strName = "坏图";
    broken.strFileName = "YZN1";
    broken.pProject = &project;
    store.Access_AddDraw(project.Db(), broken);
    std::ofstream(folder.Path() / "YZN1", std::ios::binary) << "YZNE\x02garbage";

    platform::MessageRecorder messages;
    m_log->events.clear();
    EXPECT_FALSE(m_ctl->ShowDrawing(broken, "", project.strFolder));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_TRUE(messages.Texts()[0].StartsWith(wxString::FromUTF8("图纸“坏图”无法打开。")));
    EXPECT_EQ(broken.pCadManage, nullptr);
    EXPECT_EQ(m_ctl->Model(), m_drawing.pCadManage.get());
    EXPECT_EQ(m_ctl->ShownDrawing(), &m_drawing);
    EXPECT_TRUE(m_log->events.empty());
    store.Access_Close(project);
}

}  // namespace
