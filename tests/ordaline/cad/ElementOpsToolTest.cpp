// The control's element operations on a real control: risers on picked
// devices, on current lines and at tray risers, breaking at a clicked
// element, taking added elements back (Ctrl+D) and mirroring the selection.
#include "ToolTestSupport.h"

#include "platform/Message.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace elementops_test {

using namespace std::chrono_literals;

// The member order matters, because GeometryOf and the expected values in the test tables fill
// this struct by position. A table entry may stop after the first six numbers: {300, 100, 100,
// 200, 200, 150} then also demands no extension points, flag 0 and zero angles.
struct Geometry {
    double bx, by, ex, ey, px, py;
    double bbx = 0, bby = 0, bex = 0, bey = 0;
    // A bit set: 1 means the begin has an extension point (bbx, bby), 2 the end (bex, bey), 3
    // both.
    int pointFlag = 0;
    double beginAngle = 0, sweep = 0;
};

Geometry GeometryOf(const CCeliangLine& e)
{
    // Must list the fields in the order Geometry declares them; nearly all are doubles, so a swap
    // would compile and compare the wrong values.
    return {e.dbBx, e.dbBy, e.dbEx, e.dbEy, e.dbPosX, e.dbPosY, e.dbBBx, e.dbBBy, e.dbBEx, e.dbBEy,
            e.iPointFlag, e.dbBeginAngle, e.dbAngle};
}

// With the default tolerance of 0 the coordinates and angles must match exactly. Cases whose
// expected values come from roots or sines pass 1e-9 instead. The point flag is compared exactly
// whatever the tolerance.
void ExpectGeometry(const Geometry& want, const CCeliangLine& e, double tol = 0)
{
    const Geometry got = GeometryOf(e);
    EXPECT_NEAR(want.bx, got.bx, tol);
    EXPECT_NEAR(want.by, got.by, tol);
    EXPECT_NEAR(want.ex, got.ex, tol);
    EXPECT_NEAR(want.ey, got.ey, tol);
    EXPECT_NEAR(want.px, got.px, tol);
    EXPECT_NEAR(want.py, got.py, tol);
    EXPECT_NEAR(want.bbx, got.bbx, tol);
    EXPECT_NEAR(want.bby, got.bby, tol);
    EXPECT_NEAR(want.bex, got.bex, tol);
    EXPECT_NEAR(want.bey, got.bey, tol);
    EXPECT_EQ(want.pointFlag, got.pointFlag);
    EXPECT_NEAR(want.beginAngle, got.beginAngle, tol);
    EXPECT_NEAR(want.sweep, got.sweep, tol);
}

class ElementOpsToolTest : public tooltest::ToolTest {
protected:
    // Makes an element as if it had been saved earlier: it is entered in the model's map under its
    // own number, unlike the elements a test only adds to the current measurement. Row -1 stands
    // for an element not yet added to a row. The position is the midpoint of the ends, which does
    // not hold for an arc, so MakeArc sets it anew.
    CCeliangLine* Stored(int kind, CadPoint b, CadPoint e, int row = -1)
    {
        CCeliangLine* el = Model().NewCeliang();
        el->iFlag = kind;
        el->iRowNum = row;
        el->dbBx = b.x, el->dbBy = b.y, el->dbEx = e.x, el->dbEy = e.y;
        el->dbPosX = (b.x + e.x) / 2, el->dbPosY = (b.y + e.y) / 2;
        Model().m_mapCeliang[el->iNum] = el;
        return el;
    }
    // An arc about `c` of radius r from a0 sweeping `sweep` degrees.
    static void MakeArc(CCeliangLine& el, CadPoint c, double r, double a0, double sweep)
    {
        // Angles are kept in degrees and converted here only for the sines and cosines. The
        // position is the middle of the arc itself, not of its chord: centre (400,300), radius 50,
        // 0 to 90 degrees gives begin (450,300), end (400,350) and position about (435.36,335.36).
        const double rad = std::numbers::pi / 180;
        el.iFlag = 1;
        el.dbRadii = r, el.dbBeginAngle = a0, el.dbAngle = sweep;
        el.dbBx = c.x + r * std::cos(a0 * rad), el.dbBy = c.y + r * std::sin(a0 * rad);
        el.dbEx = c.x + r * std::cos((a0 + sweep) * rad), el.dbEy = c.y + r * std::sin((a0 + sweep) * rad);
        el.dbPosX = c.x + r * std::cos((a0 + sweep / 2) * rad), el.dbPosY = c.y + r * std::sin((a0 + sweep / 2) * rad);
    }
    void AddInsert(CadPoint at, const std::string& layer, bool hidden = false)
    {
        auto e = std::make_unique<CAD_INSERT>();
        e->id = Model().NewId();
        e->strLayer = layer;
        e->strBlockName = "LAMP";
        e->ptInsert = at;
        // The bounding box is set by hand, 10 by 10 around the insertion point.
        e->x1 = at.x - 5, e->y1 = at.y - 5, e->x2 = at.x + 5, e->y2 = at.y + 5;
        e->m_bHidden = hidden ? 1 : 0;
        Model().m_arrEntities.push_back(CAD_META{CAD_KIND_INSERT, std::move(e)});
    }
    void PickAll()
    {
        // Picks frozen, switched-off and hidden entities as well, so leaving them out is up to the
        // operation under test. The picks are pointers to the model's own entries, so add all
        // entities first.
        std::vector<CAD_META*> all;
        for (CAD_META& meta : Model().m_arrEntities)
            all.push_back(&meta);
        m_ctl->PickEntities(all, COrdaline::SelectHow::Replace);
    }
    // The view's answer to 504: a toolbar height of 3 m.
    void AnswerHeight()
    {
        // The height is set while event 504 is still being handled, so the operation finds it once
        // the handler returns. The handler stays installed until a test replaces it.
        m_log->onEvent = [this](DrawingEvent& e) {
            if (e.GetCode() == 504)
                m_ctl->SetHeightValue(3000, true);
        };
    }
    using Place = std::pair<double, double>;
    // Returns the places in the order given and checks the risers on the way: kind 2, the height
    // of 3000 written as "3", and begin and end agreeing with the position. One test calls it for
    // these checks alone.
    static std::vector<Place> Places(const std::vector<CCeliangLine*>& elements)
    {
        std::vector<Place> out;
        for (const CCeliangLine* e : elements) {
            EXPECT_EQ(2, e->iFlag);
            EXPECT_EQ("3", e->strW);
            EXPECT_EQ(e->dbBx, e->dbPosX);
            EXPECT_EQ(e->dbEy, e->dbPosY);
            out.push_back({e->dbPosX, e->dbPosY});
        }
        return out;
    }
};

// Devices (block references of "LAMP") at given points; the layer "冻结"
// is frozen and the layer "关" off.
TEST_F(ElementOpsToolTest, RisersStandOnceAtEachVisiblePickedDevice)
{
    struct Insert {
        CadPoint at;
        const char* layer;
        bool hidden;
    };
    struct Case {
        const char* name;
        std::vector<Insert> inserts;
        bool pickLine;
        // Compared as an ordered list, so the risers must come in the order of the picks.
        std::vector<Place> risers;   // empty: no event at all
    };
    // In the second case (102,101) lies about 2.24 from (100,100), under the join distance of 5
    // set below, so it gets no riser of its own and the first device's place is kept. (200,100) is
    // far enough away to get one.
    const std::vector<Case> cases = {
        {"one riser per device at its insertion point",
         {{{100, 100}, "0", false}, {{200, 150}, "0", false}, {{300, 50}, "0", false}}, false,
         {{100, 100}, {200, 150}, {300, 50}}},
        {"devices at one place, or within the join distance, get one riser",
         {{{100, 100}, "0", false}, {{100, 100}, "0", false}, {{102, 101}, "0", false}, {{200, 100}, "0", false}},
         false, {{100, 100}, {200, 100}}},
        {"devices on frozen or switched-off layers and hidden ones are skipped",
         {{{100, 100}, "冻结", false}, {{150, 100}, "关", false}, {{200, 100}, "0", true}, {{250, 100}, "0", false}},
         true, {{250, 100}}},
        {"nothing visible picked makes nothing", {{{100, 100}, "冻结", false}}, true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_ctl->QuXiaoXuanZe();   // the picks point at the entities about to go
        Model().m_arrEntities.clear();
        // Layer "0" gets no entry here, yet its devices are expected to get risers.
        Model().m_mapLayers.clear();
        Model().m_mapLayers["冻结"].strName = "冻结";
        Model().m_mapLayers["冻结"].bFrozen = 1;
        Model().m_mapLayers["关"].strName = "关";
        Model().m_mapLayers["关"].bOn = 0;
        for (const Insert& i : k.inserts)
            AddInsert(i.at, i.layer, i.hidden);
        // A picked base line is no device and must not lead to a riser.
        if (k.pickLine)
            AddLine({0, 0}, {50, 50});
        Show();
        { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 5; m_ctl->SetPrecisionSettings(s); }
        PickAll();
        AnswerHeight();
        // Drops whatever the setup raised, so that the codes checked below come from the call
        // alone.
        m_log->events.clear();

        platform::MessageRecorder messages;
        m_ctl->BuzhiLiguan();

        if (k.risers.empty()) {
            // No codes at all means the height was not asked for either: the check for visible
            // devices comes before event 504.
            EXPECT_TRUE(m_log->Codes().empty());
            // Nothing made says why.
            EXPECT_EQ(messages.Texts(),
                      std::vector<wxString>{wxString::FromUTF8("选中的底图图元中没有可见的设备图块，没有布置立管。")});
            continue;
        }
        EXPECT_TRUE(messages.Texts().empty());
        // The height is asked once for the whole run, however many devices there are, and before
        // event 19 hands over the risers.
        EXPECT_EQ((std::vector<int>{504, 19}), m_log->Codes());
        EXPECT_EQ(k.risers, Places(m_log->Elements()));
    }
}

TEST_F(ElementOpsToolTest, ARiserOnTheCurrentLineStandsAtTheFootFromTheDevice)
{
    struct Case {
        const char* name;
        bool insertFirst;        // else a base line is picked first
        int currentKind;         // -1: nothing current; 0 line, 1 arc, 3 count mark
        CadPoint riser;          // when placed
    };
    // The device at (500,400) lies on the 45 degree ray from the arc's centre (400,300). The
    // nearest point of the arc is therefore the radius 50 along that ray, about 35.36 further in x
    // and in y.
    const double h = 50 * std::sqrt(0.5);
    const std::vector<Case> cases = {
        {"foot of the perpendicular on the nearest current line", true, 0, {140, 100}},
        {"nearest point of a current arc", true, 1, {400 + h, 300 + h}},
        {"no current line or arc: the message", true, 3, {}},
        {"nothing current: the message", true, -1, {}},
        {"the first pick is no device: the message", false, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_ctl->QuXiaoXuanZe();   // the picks point at the entities about to go
        Model().m_arrEntities.clear();
        if (!k.insertFirst)
            AddLine({0, 0}, {10, 10});
        // For the line cases the device at (140,130) is 30 above the line at y = 100 and 170 below
        // the one at y = 300, so the foot must be (140,100). In the case without a leading device
        // it is still picked, but second, and that must not be enough.
        AddInsert(k.currentKind == 1 ? CadPoint{500, 400} : CadPoint{140, 130}, "0");
        Show();
        PickAll();
        m_ctl->ClearCurrentMeasurement();
        // Kind 3 uses the same two elements as count marks: something is current then, but nothing
        // a riser could stand on.
        if (k.currentKind == 0 || k.currentKind == 3) {
            CCeliangLine* near = Model().NewCeliang();
            near->iFlag = k.currentKind;
            near->dbBx = 100, near->dbBy = 100, near->dbEx = 300, near->dbEy = 100;
            CCeliangLine* far = Model().NewCeliang();
            far->iFlag = k.currentKind;
            far->dbBx = 100, far->dbBy = 300, far->dbEx = 300, far->dbEy = 300;
            // The near line is added first and the far one last, so taking simply the latest
            // current line would fail the test.
            m_ctl->AddToCurrentMeasurement(near);
            m_ctl->AddToCurrentMeasurement(far);
        } else if (k.currentKind == 1) {
            CCeliangLine* arc = Model().NewCeliang();
            MakeArc(*arc, {400, 300}, 50, 0, 90);
            m_ctl->AddToCurrentMeasurement(arc);
        }
        AnswerHeight();
        m_log->events.clear();
        platform::MessageRecorder messages;

        m_ctl->BuzhiLiguanWithCeliangLinOne();

        // A riser is due only if the first pick is a device and the current element is a line or
        // an arc.
        const bool placed = k.currentKind == 0 || k.currentKind == 1 ? k.insertFirst : false;
        if (!placed) {
            EXPECT_EQ(std::vector<wxString>{wxString::FromUTF8("请在有当前测量线的状态下选中设备布置立管！")},
                      messages.Texts());
            // The refusal comes before the height is asked for, so 504 must not appear.
            EXPECT_TRUE(m_log->Codes().empty());
            continue;
        }
        EXPECT_TRUE(messages.Texts().empty());
        EXPECT_EQ((std::vector<int>{504, 19}), m_log->Codes());
        const std::vector<CCeliangLine*> made = m_log->Elements();
        ASSERT_EQ(1u, made.size());
        // Called for the checks inside it; the returned places are not needed. The position is
        // compared below with a tolerance, as the point on the arc is computed through roots.
        Places(made);
        EXPECT_NEAR(k.riser.x, made[0]->dbPosX, 1e-9);
        EXPECT_NEAR(k.riser.y, made[0]->dbPosY, 1e-9);
    }
    // The last case leaves its two lines current.
    m_ctl->ClearCurrentMeasurement();
}

// A tray riser at (100,100) where the trays of two cable rows end (one row
// with two trays there), a third row's tray far off.
TEST_F(ElementOpsToolTest, ATrayRiserGetsOneLinkedRiserPerCableRowOfItsTrays)
{
    Project project;
    // The table owns the row. The returned pointer stays valid while more rows are added, because
    // the list holds owning pointers and the row itself does not move.
    const auto addRow = [&](int id, const char* name) {
        auto row = std::make_unique<RowData>();
        row->iCount = id;
        row->strMingcheng = name;
        project.pTable->listRow.push_back(std::move(row));
        return project.pTable->listRow.back().get();
    };
    RowData* cable = addRow(7, "电力电缆 YJV-4×25");
    RowData* wire = addRow(8, "电线 BV-2.5");
    RowData* other = addRow(9, "电线 BV-4");
    // With a join distance of 5 three tray ends meet the tray riser: a begins exactly there, b
    // begins about 3.61 away at (102,103), and c finishes 1 away at (100,101). So the begin and
    // the end of a tray must both be tried. Rows 7, 7 and 8 make two risers, not three.
    CCeliangLine* a = Stored(8, {100, 100}, {300, 100}, 7);
    CCeliangLine* b = Stored(8, {102, 103}, {300, 103}, 7);
    CCeliangLine* c = Stored(8, {100, 300}, {100, 101}, 8);
    CCeliangLine* far = Stored(8, {400, 400}, {500, 400}, 9);
    // A riser seen in plan is a single point, so its begin and end coincide.
    CCeliangLine* trayRiser = Stored(28, {100, 100}, {100, 100});
    trayRiser->strW = "3.5";
    trayRiser->strX = "3.2";
    // Both trays of row 7 share a colour, so the expected riser colour does not depend on which of
    // them it is taken from.
    a->color = b->color = {10, 20, 30};
    c->color = {40, 50, 60};
    Show();
    m_ctl->SetCurrentProject(&project);
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 5; m_ctl->SetPrecisionSettings(s); }
    std::array<std::string, 14> texts = m_ctl->ElementDefaults();
    // Two different texts, so that a riser taking the one at index 12 instead of 13 is noticed.
    texts[12] = "消防立管";
    texts[13] = "电缆竖井";
    m_ctl->SetElementDefaults(texts);
    // Tray a is selected along with the tray riser; it must not add a record of its own.
    m_ctl->SelectElements({trayRiser, a}, COrdaline::SelectHow::Replace);
    m_log->events.clear();

    m_ctl->BuzhiliguanWithQiaojiaLiguan();

    // The whole run is one event: the view stores and links it or nothing.
    EXPECT_EQ((std::vector<int>{514}), m_log->Codes());
    auto* payload = m_log->PayloadOf<UndoAddPayload>(514);
    ASSERT_NE(nullptr, payload);
    EXPECT_EQ(8, payload->iVariant);
    ASSERT_EQ(2u, payload->riserRecords.size());
    // The records are expected in this order, row 7 before row 8.
    const RowData* rows[] = {cable, wire};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CHEXIAO_ADD_LIGUAN& record = *payload->riserRecords[i];
        EXPECT_EQ(rows[i], record.pRow);
        ASSERT_EQ(1u, record.elements.size());
        const CCeliangLine* riser = record.elements[0];
        EXPECT_EQ(2, riser->iFlag);
        // The place is the tray riser's own, not the end of a nearby tray such as (102,103).
        EXPECT_EQ(100, riser->dbPosX);
        EXPECT_EQ(100, riser->dbPosY);
        EXPECT_EQ("3.5", riser->strW);
        EXPECT_EQ("3.2", riser->strX) << "the height its row counts";
        EXPECT_EQ("电缆竖井", riser->strBeizhu) << "the tray riser description, not the row's name";
        EXPECT_EQ(rows[i]->iCount, riser->iRowNum);
        EXPECT_EQ(i == 0 ? 10 : 40, riser->color.red);   // the colour of its row's tray
        EXPECT_TRUE(rows[i]->listCL.empty()) << "linked by the view once stored";
        // While the event is out the new risers are in neither the row's list nor the model's map;
        // the loop further down does both in the view's place.
        EXPECT_EQ(0u, Model().m_mapCeliang.count(riser->iNum));
    }
    EXPECT_TRUE(other->listCL.empty());
    (void)far;

    // Done again once the view linked them, the risers are there already.
    for (const auto& record : payload->riserRecords)
        for (CCeliangLine* riser : record->elements) {
            record->pRow->listCL.push_back(riser->iNum);
            Model().m_mapCeliang[riser->iNum] = riser;
        }
    // The map was filled directly, so the control has to be told before the next run looks for
    // risers already there.
    m_ctl->ElementsChanged();
    m_log->events.clear();
    m_ctl->SelectElements({trayRiser}, COrdaline::SelectHow::Replace);
    m_ctl->BuzhiliguanWithQiaojiaLiguan();
    // A second run with nothing to add sends no event at all, not a 514 with an empty payload.
    EXPECT_TRUE(m_log->Codes().empty());
    EXPECT_EQ(1u, cable->listCL.size());
    // The project is a local of this test while the control belongs to the fixture and outlives
    // it, so the pointer must be taken back before the project is destroyed.
    m_ctl->SetCurrentProject(nullptr);
}

// Line A (100,100)–(300,100) of row 4 with both extension points is
// selected and broken at a clicked element; the view's handler is played
// by the test at 510.
// A cutting line drawn for the break is the tool's helper: the view's break
// step takes it out of the current measurement (played here by the test),
// and the tool then tells the page (603), so the next row counts only what
// was measured for it, here two sockets.
TEST_F(ElementOpsToolTest, TheBreaksCuttingLineLeavesTheCurrentMeasurement)
{
    CCeliangLine* a = Stored(0, {100, 100}, {300, 100}, 4);
    Show();
    std::vector<int> sockets;
    // The two marks stand well away from the line and the cutter, so the break cannot touch them.
    // Their numbers are kept for the comparison at the end.
    for (double x : {500.0, 600.0}) {
        CCeliangLine* mark = m_ctl->NewElement(3);
        mark->dbBx = mark->dbEx = mark->dbPosX = x;
        mark->dbBy = mark->dbEy = mark->dbPosY = 300;
        m_ctl->AddToCurrentMeasurement(mark);
        sockets.push_back(mark->iNum);
    }
    CCeliangLine* cutter = m_ctl->NewElement(0);
    // Vertical at x = 200 from y = 50 to 150, crossing line A at (200,100). The click at (200,140)
    // is on this line and 40 away from A, so it can only mean the cutter.
    cutter->dbBx = cutter->dbEx = cutter->dbPosX = 200;
    cutter->dbBy = 50, cutter->dbEy = 150, cutter->dbPosY = 100;
    m_ctl->AddToCurrentMeasurement(cutter);
    m_ctl->ElementsChanged();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 5; m_ctl->SetPrecisionSettings(s); }
    m_ctl->SelectElements({a}, COrdaline::SelectHow::Replace);
    m_log->onEvent = [&](DrawingEvent& e) {
        // The cutter leaves the current measurement while 510 is still being handled, and only if
        // A was really cut. The tool can then notice the change when the handler returns and send
        // 603.
        if (e.GetCode() == 510 && m_ctl->DaduanWidthNowCeliang(a)) {
            m_ctl->RemoveFromCurrentMeasurement(*cutter);
            m_ctl->SelectElements({}, COrdaline::SelectHow::Replace);
        }
    };
    m_log->events.clear();
    m_ctl->DaduanXuanzhong();
    Click(200, 140);
    // The handler holds references to locals of this test, so it must not stay installed after
    // them.
    m_log->onEvent = nullptr;
    const std::vector<int> codes = m_log->Codes();
    ASSERT_FALSE(codes.empty());
    // 510 must come first; 603 may follow at any later place among the codes.
    EXPECT_EQ(codes.front(), 510);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 603), codes.end());
    std::vector<int> current;
    for (CCeliangLine* el : m_ctl->CurrentElements())
        current.push_back(el->iNum);
    // Both sockets must still be there, in the order they were added, and nothing else.
    EXPECT_EQ(current, sockets);
    EXPECT_FALSE(cutter->m_bSelected);
}

TEST_F(ElementOpsToolTest, BreakingCutsTheSelectedLineAtTheClickedElement)
{
    struct Piece {
        double bx, ex;
        int pointFlag;
    };
    struct Case {
        const char* name;
        int cutterKind;     // 0 line, 1 arc
        double cutX;        // a line cutter: x of the vertical line
        CadPoint click;
        bool escape;
        std::vector<Piece> pieces;   // along y = 100; empty: left whole
    };
    // Half the chord the arc cuts from the line: the arc has radius 50 about (200,80) and the line
    // runs 20 above that centre, so it is the root of 2500 - 400 = 2100, about 45.83. The cuts
    // fall at x = 154.17 and 245.83.
    const double s = std::sqrt(2100.0);
    // In the third case the piece from 100 to 103 is 3 long, under the join distance of 5. It goes
    // together with the begin's extension point, so the one piece left has flag 2, not 3. The
    // cutter at x = 350 passes beyond the line's end at 300 and even beyond its extension point at
    // 310.
    const std::vector<Case> cases = {
        {"two crossing lines: two pieces, each with its own end's extension", 0, 200, {200, 140}, false,
         {{100, 200, 1}, {200, 300, 2}}},
        {"a line crossed twice by an arc: three pieces", 1, 0, {200, 130}, false,
         {{100, 200 - s, 1}, {200 - s, 200 + s, 0}, {200 + s, 300, 2}}},
        {"a piece shorter than the join distance is dropped", 0, 103, {103, 140}, false, {{103, 300, 2}}},
        {"a cutter that misses leaves it whole", 0, 350, {350, 140}, false, {}},
        {"Esc leaves it whole", 0, 200, {}, true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Model().m_mapCeliang.clear();
        CCeliangLine* a = Stored(0, {100, 100}, {300, 100}, 4);
        a->color = {1, 2, 3};
        a->strL = "2.5", a->strBeizhu = "WL1", a->iLineCount = 3;
        // Flag 3 gives the line an extension point at both ends, with different coordinates, so a
        // piece that takes the wrong one is noticed.
        a->iPointFlag = 3, a->dbBBx = 90, a->dbBBy = 90, a->dbBEx = 310, a->dbBEy = 110;
        CCeliangLine* cutter = nullptr;
        if (k.cutterKind == 0) {
            cutter = Stored(0, {k.cutX, 50}, {k.cutX, 150});
        } else {
            cutter = Stored(1, {0, 0}, {0, 0});
            // Overwrites the zero ends given to Stored. The arc is the upper half circle, whose
            // top (200,130) is where the case clicks.
            MakeArc(*cutter, {200, 80}, 50, 0, 180);
        }
        Show();
        { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 5; m_ctl->SetPrecisionSettings(s); }
        m_ctl->SelectElements({a, cutter}, COrdaline::SelectHow::Replace);
        std::vector<CCeliangLine*> cut, pieces;
        m_log->onEvent = [&](DrawingEvent& e) {
            if (e.GetCode() != 510)
                return;
            EXPECT_EQ(cutter, m_ctl->CuttingElement());
            // Plays the view's part: it goes through the stored lines and trays that the tool has
            // highlighted and asks for a cut of each. A line cutter is selected and highlighted
            // too, but must not be cut by itself, so one element is expected here and not two.
            for (const auto& [num, el] : Model().m_mapCeliang)
                if ((el->iFlag == 0 || el->iFlag == 8) && el->m_bHighlight == 1 && m_ctl->DaduanWidthNowCeliang(el) == 1)
                    cut.push_back(el);
            // Copied during the event, because the tool's own list is empty once the operation is
            // over.
            pieces = m_ctl->BreakPieces();
        };
        m_log->events.clear();

        m_ctl->DaduanXuanzhong();
        EXPECT_EQ(1, a->m_bHighlight);
        EXPECT_EQ(k.cutterKind == 0 ? 1 : 0, cutter->m_bHighlight);   // an arc is not broken
        if (k.escape)
            Key(WXK_ESCAPE);
        else
            Click(k.click.x, k.click.y);
        m_log->onEvent = nullptr;

        // A finished break and one given up with Esc must leave the same clean state: no
        // highlight, no running operation, no pieces and no cutter.
        EXPECT_EQ(0, a->m_bHighlight);
        EXPECT_EQ(0, cutter->m_bHighlight);
        EXPECT_EQ(0, m_ctl->OperationRunning());
        EXPECT_TRUE(m_ctl->BreakPieces().empty());
        EXPECT_EQ(nullptr, m_ctl->CuttingElement());
        if (k.escape) {
            EXPECT_TRUE(m_log->Codes().empty());
            continue;
        }
        // Sent even when the cutter misses; that no piece results shows only when the view asks
        // for the cut.
        EXPECT_EQ(510, m_log->Codes().at(0));
        EXPECT_EQ(k.pieces.empty() ? 0u : 1u, cut.size());
        ASSERT_EQ(k.pieces.size(), pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE(i);
            const CCeliangLine& p = *pieces[i];
            const Piece& want = k.pieces[i];
            // The first piece keeps the begin's extension point (90,90) and the last the end's
            // (310,110). A middle piece, as in the arc case, has neither, and its unused
            // coordinates must be 0.
            const bool first = want.pointFlag & 1, last = want.pointFlag & 2;
            ExpectGeometry({want.bx, 100, want.ex, 100, (want.bx + want.ex) / 2, 100, first ? 90.0 : 0, first ? 90.0 : 0,
                            last ? 310.0 : 0, last ? 110.0 : 0, want.pointFlag},
                           p, 1e-9);
            EXPECT_EQ(0, p.iFlag);
            EXPECT_EQ(4, p.iRowNum);
            EXPECT_EQ(3, p.iLineCount);
            EXPECT_EQ("WL1", p.strBeizhu);
            EXPECT_EQ(1, p.color.red);
            EXPECT_EQ(3, p.color.blue);
            // A piece is a new element with its own number, though it takes over row, line count,
            // description and colour.
            EXPECT_NE(a->iNum, p.iNum);
            EXPECT_EQ(0, p.m_bHighlight);
        }
        // The element itself is as it was: the view takes it out.
        EXPECT_EQ(100, a->dbBx);
        EXPECT_EQ(300, a->dbEx);
    }
}

TEST_F(ElementOpsToolTest, ChangingSendsWhetherTheCurrentMeasurementMustGo)
{
    struct Case {
        const char* name;
        int selectedKind;
        bool selectedAdded;
        int currentKind;   // -1: nothing current
        bool blocked;
        // The payload of event 182: 1 if the current measurement must be dropped, 0 if it may
        // stay.
        int flag;          // -1: no event
    };
    // The current measurement may stay when its kind fits the selected element's, or when nothing
    // is current. A line against count marks, or a mark against lines, gives 1.
    const std::vector<Case> cases = {
        {"an added line with current lines: kept", 0, true, 0, false, 0},
        {"an added count mark with current lines: dropped", 3, true, 0, false, 1},
        {"an added line with current count marks: dropped", 0, true, 3, false, 1},
        {"an added count mark, nothing current", 3, true, -1, false, 0},
        {"nothing added selected: nothing", 0, false, 0, false, -1},
        {"a tool owns the current measurement: nothing", 0, true, 0, true, -1},
    };
    Show();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Row 5 makes the element an added one; -1 leaves it without a row, and then there is
        // nothing to change.
        CCeliangLine* selected = Stored(k.selectedKind, {100, 100}, {200, 100}, k.selectedAdded ? 5 : -1);
        m_ctl->ClearCurrentMeasurement();
        if (k.currentKind != -1) {
            CCeliangLine* current = Model().NewCeliang();
            current->iFlag = k.currentKind;
            m_ctl->AddToCurrentMeasurement(current);
        }
        m_ctl->ElementsChanged();
        m_ctl->SelectElements({selected}, COrdaline::SelectHow::Replace);
        // Set in both directions, since the control is shared by the cases and ownership would
        // otherwise carry over to the next one.
        if (k.blocked)
            m_ctl->OwnCurrentMeasurement(false);
        else
            m_ctl->ReleaseCurrentMeasurement();
        m_log->events.clear();

        m_ctl->Biangeng();

        if (k.flag == -1) {
            EXPECT_TRUE(m_log->Codes().empty());
        } else {
            // Stops the test here if the event is absent, as the next line reads the first event.
            ASSERT_EQ((std::vector<int>{182}), m_log->Codes());
            EXPECT_EQ(k.flag, m_log->events[0].payload);
        }
    }
    // The last case leaves the current measurement owned by a tool, so it is released before it is
    // emptied.
    m_ctl->ReleaseCurrentMeasurement();
    m_ctl->ClearCurrentMeasurement();
}

// Mirroring about the axis through the middle of the selection's extent;
// a long line (0,0)–(400,400) sets the extent where it is selected too.
TEST_F(ElementOpsToolTest, MirroringFlipsLinesArcsAndAreasExactlyAndRecordsTheirGeometry)
{
    struct Case {
        const char* name;
        int kind;             // 0 line, 1 arc, 30 area
        bool aboutVertical;   // 以Y轴翻转
        bool withLongLine;
        Geometry after;
        std::vector<CeliangPoint> outline;
    };
    // The line spans x 100 to 300 and y 100 to 200, so x becomes 400 - x about the vertical axis
    // and y becomes 300 - y about the horizontal one. The arc from 0 to 90 degrees becomes 90 to
    // 180, or 270 to 360. Its sweep stays positive, so begin and end change places, and the
    // extension point moves from the begin (flag 1) to the end (flag 2): (310,190) becomes
    // (90,190) or (310,210).
    const std::vector<Case> cases = {
        {"a line about the vertical axis", 0, true, false, {300, 100, 100, 200, 200, 150}, {}},
        {"a line about the horizontal axis", 0, false, false, {100, 200, 300, 100, 200, 150}, {}},
        {"an arc about the vertical axis: ends and extensions swap", 1, true, true,
         {200, 300, 100, 200, 200 - 100 * std::sqrt(0.5), 200 + 100 * std::sqrt(0.5), 0, 0, 90, 190, 2, 90, 90}, {}},
        {"an arc about the horizontal axis", 1, false, true,
         {200, 100, 300, 200, 200 + 100 * std::sqrt(0.5), 200 - 100 * std::sqrt(0.5), 0, 0, 310, 210, 2, 270, 90}, {}},
        {"an area about the vertical axis: its outline too", 30, true, false, {300, 100, 100, 200, 200, 150},
         {{300, 100}, {100, 100}, {100, 200}}},
        {"an area about the horizontal axis", 30, false, false, {100, 200, 300, 100, 200, 150},
         {{100, 200}, {300, 200}, {300, 100}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Model().m_mapCeliang.clear();
        CCeliangLine* e = Stored(0, {100, 100}, {300, 200});
        if (k.kind == 1) {
            MakeArc(*e, {200, 200}, 100, 0, 90);
            e->iPointFlag = 1, e->dbBBx = 310, e->dbBBy = 190;
        } else if (k.kind == 30) {
            e->iFlag = 30;
            e->listPoints = {{100, 100}, {300, 100}, {300, 200}};
            e->dbEx = 300, e->dbEy = 200;
        }
        // The element under test goes first, because its record is read below as the first one.
        std::vector<CCeliangLine*> selection{e};
        // Widens the extent to 0 to 400 both ways, which puts the axes at 200, through the arc's
        // centre.
        if (k.withLongLine)
            selection.push_back(Stored(0, {0, 0}, {400, 400}));
        Show();
        m_ctl->SelectElements(selection, COrdaline::SelectHow::Replace);
        // The flip is handed over unmade: the parent moves the elements as
        // the view's step does.
        m_log->onEvent = [](DrawingEvent& event) {
            if (event.GetCode() != 300)
                return;
            for (const auto& record : reinterpret_cast<UndoModifyPayload*>(event.GetPayload())->geometryRecords) {
                // The record's old geometry must still be the element's present one, which shows
                // that the tool did not move it itself.
                EXPECT_EQ(record->before.dbBx, record->pElement->dbBx) << "moved before the step";
                EXPECT_EQ(record->before.dbEy, record->pElement->dbEy) << "moved before the step";
                record->after.ApplyTo(*record->pElement);
                // The outline travels in the record beside the geometry, so it is set separately.
                record->pElement->listPoints = record->outlineAfter;
            }
        };
        // Copies, because the handler changes the element in place during the call.
        const ElementGeometry before = ElementGeometry::Of(*e);
        const std::vector<CeliangPoint> outlineBefore = e->listPoints;
        m_log->events.clear();

        if (k.aboutVertical)
            m_ctl->CeliangTuyuanFanzhuan_Y();
        else
            m_ctl->CeliangTuyuanFanzhuan_X();

        // Lines and areas must come out exactly; only the arc, built from sines and cosines, gets
        // a tolerance.
        ExpectGeometry(k.after, *e, k.kind == 1 ? 1e-9 : 0);
        ASSERT_EQ(k.outline.size(), e->listPoints.size());
        for (std::size_t i = 0; i < k.outline.size(); ++i) {
            // The outline keeps its point order; only the coordinates are mirrored.
            EXPECT_EQ(k.outline[i].x, e->listPoints[i].x);
            EXPECT_EQ(k.outline[i].y, e->listPoints[i].y);
        }
        // One event covers the whole selection, with a record per element, so the flip can be
        // handled as one step.
        EXPECT_EQ((std::vector<int>{300}), m_log->Codes());
        auto* payload = m_log->PayloadOf<UndoModifyPayload>(300);
        ASSERT_NE(nullptr, payload);
        EXPECT_EQ(2, payload->iVariant);
        ASSERT_EQ(selection.size(), payload->geometryRecords.size());
        const CHEXIAO_XIUGAI_WEIZHI& record = *payload->geometryRecords[0];
        EXPECT_EQ(e, record.pElement);
        EXPECT_EQ(before.dbBx, record.before.dbBx);
        EXPECT_EQ(before.dbEy, record.before.dbEy);
        EXPECT_EQ(before.dbBeginAngle, record.before.dbBeginAngle);
        EXPECT_EQ(e->dbBx, record.after.dbBx);
        EXPECT_EQ(e->dbEy, record.after.dbEy);
        EXPECT_EQ(e->dbBeginAngle, record.after.dbBeginAngle);
        EXPECT_EQ(outlineBefore.size(), record.outlineBefore.size());
        EXPECT_EQ(e->listPoints.size(), record.outlineAfter.size());
        // Mirrored twice, everything is back.
        if (k.aboutVertical)
            m_ctl->CeliangTuyuanFanzhuan_Y();
        else
            m_ctl->CeliangTuyuanFanzhuan_X();
        // The extent, and with it the axis, is unchanged by the first flip, so the second one
        // undoes it; the handler is still installed and applies it too. The arc's begin angle must
        // return to 0, and 360 would fail.
        const Geometry again = GeometryOf(*e);
        EXPECT_NEAR(before.dbBx, again.bx, 1e-9);
        EXPECT_NEAR(before.dbEy, again.ey, 1e-9);
        EXPECT_NEAR(before.dbBeginAngle, again.beginAngle, 1e-9);
    }
}

}  // namespace elementops_test
