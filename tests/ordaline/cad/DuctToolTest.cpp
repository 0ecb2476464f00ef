// Ducts and trays: the quick duct tool turns picked pairs of parallel base
// lines into centrelines and one row per size, handed over only on 完成;
// duct lines extend to the walls they point at; cable rows running in trays
// get lines and risers of their own.
#include "ToolTestSupport.h"

#include "Ordaline/CadEntities.h"
#include "Ordaline/control/DuctTools.h"
#include "Ordaline/control/ToolWindowOf.h"
#include "platform/Message.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tooltest::ToolTest;
using testsupport::U;

// Searches depth first, through nested panels too, and returns the first button whose label is
// exactly equal, or null when there is none.
wxButton* DuctButtonLabelled(wxWindow* parent, const wxString& label)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == label)
            return b;
        if (wxButton* b = DuctButtonLabelled(child, label))
            return b;
    }
    return nullptr;
}

// Sends the click straight to the button's handler, so the test needs neither the mouse nor the
// button's place on the screen. A failed ASSERT leaves just this function; the calling test goes
// on.
void DuctPress(wxWindow* window, const char* label)
{
    wxButton* button = DuctButtonLabelled(window, U(label));
    ASSERT_NE(button, nullptr) << label;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// The codes of interest, in the order they were sent.
std::vector<int> DuctCodesAmong(const std::vector<int>& codes, std::initializer_list<int> wanted)
{
    // Repeats are kept, so a code sent twice shows up twice and fails a comparison with a list
    // that has it once.
    std::vector<int> out;
    for (int c : codes)
        if (std::find(wanted.begin(), wanted.end(), c) != wanted.end())
            out.push_back(c);
    return out;
}

// ---- the centreline of a pair of lines --------------------------------------------------

struct PairCase {
    // The name serves as the test's name as well, so it may hold only letters and digits. The
    // expected centreline and width are read only when the result is Made.
    const char* name;
    CadPoint a1, a2, b1, b2;
    ordaline::DuctPairResult result;
    CadPoint c1, c2;
    double width;
};

// Lets the test framework print a case by its name when it fails.
std::ostream& operator<<(std::ostream& os, const PairCase& c)
{
    return os << c.name;
}

class DuctPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(DuctPair, CentrelineOverTheOverlapWithTheWidth)
{
    const PairCase& c = GetParam();
    CadPoint c1, c2;
    double width = 0;
    // Lines within 1° of each other are one duct's sides.
    ASSERT_EQ(ordaline::DuctCentreline(c.a1, c.a2, c.b1, c.b2, 1.0, c1, c2, width), c.result);
    // For a refused pair just the result is checked, not what the outputs hold.
    if (c.result != ordaline::DuctPairResult::Made)
        return;
    EXPECT_NEAR(width, c.width, 0.5);
    EXPECT_NEAR(c1.x, c.c1.x, 0.5);
    EXPECT_NEAR(c1.y, c.c1.y, 0.5);
    EXPECT_NEAR(c2.x, c.c2.x, 0.5);
    EXPECT_NEAR(c2.y, c.c2.y, 0.5);
}

// The centreline follows the first line's direction over the stretch both lines share. Sides from
// x = 0 to 1000 and from 200 to 1500 share 200 to 1000, and y = 0 and 400 give y = 200 and width
// 400. A rise of 8.7 in 1000 is about 0.5 degrees and passes; 35 in 1000 is about 2 degrees and
// does not. SideBySide leaves a gap from 1000 to 1200, and OneLine overlaps but has no width.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuctPair,
    ::testing::Values(
        PairCase{"Parallel400Apart", {0, 0}, {1000, 0}, {200, 400}, {1500, 400}, ordaline::DuctPairResult::Made,
                 {200, 200}, {1000, 200}, 400},
        PairCase{"SecondDrawnBackwards", {0, 0}, {1000, 0}, {800, -630}, {-100, -630},
                 ordaline::DuctPairResult::Made, {0, -315}, {800, -315}, 630},
        PairCase{"SlantedDuct", {0, 0}, {300, 400}, {400, -300}, {700, 100}, ordaline::DuctPairResult::Made,
                 {200, -150}, {500, 250}, 500},
        PairCase{"HalfADegreeOff", {0, 0}, {1000, 0}, {0, 400}, {1000, 408.7}, ordaline::DuctPairResult::Made,
                 {-1.74, 199.98}, {998.22, 204.33}, 404.33},
        PairCase{"TwoDegreesOff", {0, 0}, {1000, 0}, {0, 400}, {1000, 435}, ordaline::DuctPairResult::NotParallel, {}, {}, 0},
        PairCase{"Square", {0, 0}, {1000, 0}, {500, 100}, {500, 900}, ordaline::DuctPairResult::NotParallel, {}, {}, 0},
        PairCase{"SideBySide", {0, 0}, {1000, 0}, {1200, 400}, {2000, 400}, ordaline::DuctPairResult::NoOverlap, {}, {}, 0},
        PairCase{"OneLine", {0, 0}, {1000, 0}, {500, 0}, {2000, 0}, ordaline::DuctPairResult::SameLine, {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the tool in the window --------------------------------------------------------------

class DuctToolWindow : public ToolTest {};

TEST_F(DuctToolWindow, PairsBecomeCentrelinesAndOneRowPerSizeOnFinish)
{
    // Two ducts of 400 wide (a horizontal one between lines, a vertical
    // one between a polyline's segment and a line) and a slanted line that
    // is no duct side.
    AddLine({100, 50}, {700, 50});
    // With the line before it this makes the horizontal duct: the shared stretch is x = 200 to 600
    // and the middle is y = 250.
    AddLine({200, 450}, {600, 450});
    AddLine({750, 50}, {790, 450});
    // The other side of the vertical duct. The polyline's segment runs at x = 30 from y = 100 to
    // 400, so the centreline lies at x = 230 from y = 120 to 380.
    AddLine({430, 120}, {430, 380});
    auto poly = std::make_unique<CAD_LWPOLYLINE>();
    poly->id = Model().NewId();
    poly->strLayer = "0";
    // The last point adds a slanted segment, so the click at (30, 250) has to find the segment it
    // hits and not take the polyline as a whole.
    poly->listPoints = {{30, 100}, {30, 400}, {60, 420}};
    Model().m_arrEntities.push_back(CAD_META{CAD_KIND_LWPOLYLINE, std::move(poly)});
    Show();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDuanxianDu = 1; m_ctl->SetPrecisionSettings(s); }
    platform::MessageRecorder messages;

    std::vector<std::string> strWAt316;
    std::vector<std::tuple<std::string, std::string, std::string, std::string, std::vector<int>>> rows;
    m_log->onEvent = [&](DrawingEvent& e) {
        if (e.GetCode() != 316)
            return;
        // Rows and factors are copied while 316 is handled, because the control has no pending
        // rows left once the tool has finished.
        for (const RowData* row : m_ctl->PendingRows())
            rows.emplace_back(row->strMingcheng, row->strGuige, row->strDanwei, row->strXGongshi, row->listCL);
        for (const CCeliangLine* element : m_log->Elements())
            strWAt316.push_back(element->strW);
    };

    m_ctl->Tongfeng_BuxianDlg();
    auto& window = ordaline::ToolWindowOf<ordaline::DuctWindow>(*m_ctl);
    ASSERT_TRUE(window.IsShown());
    window.Move(1000, 60);   // clear of the drawing the clicks land on
    // The height has to be there before the first click; without it the tool asks for it and picks
    // nothing.
    window.HeightBox()->SetValue("320");

    Click(400, 50);
    Click(400, 450);
    // Starts a pair that the next click spoils. The refusal has to drop this line too: if it
    // stayed picked, the click at (30, 250) would be measured against it and bring a second
    // message.
    Click(150, 50);
    Click(770, 250);   // not parallel: refused
    Click(30, 250);
    Click(430, 250);
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{U("所选的两条线不平行，不能生成风管。")});
    // Nothing reaches the view before 完成.
    EXPECT_TRUE(DuctCodesAmong(m_log->Codes(), {33, 316, 313}).empty());

    DuctPress(&window, "完成");
    // Exactly one of each for both ducts together, in this order.
    EXPECT_EQ(DuctCodesAmong(m_log->Codes(), {33, 316, 313}), (std::vector<int>{33, 316, 313}));
    const std::vector<CCeliangLine*> made = m_log->Elements();
    ASSERT_EQ(made.size(), 2u);
    // Begin x, begin y, end x and end y of the two centrelines, in the order in which the pairs
    // were clicked.
    const double expected[2][4] = {{200, 250, 600, 250}, {230, 120, 230, 380}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(made[i]->iFlag, 0);
        EXPECT_NEAR(made[i]->dbBx, expected[i][0], 1e-6);
        EXPECT_NEAR(made[i]->dbBy, expected[i][1], 1e-6);
        EXPECT_NEAR(made[i]->dbEx, expected[i][2], 1e-6);
        EXPECT_NEAR(made[i]->dbEy, expected[i][3], 1e-6);
    }
    // Equal sizes share one row; the girth 2(0.4 + 0.32) m is each line's factor.
    ASSERT_EQ(rows.size(), 1u);
    // The size is the measured distance of the sides, 400, followed by the height typed in, 320.
    // The row lists the numbers of both lines.
    EXPECT_EQ(rows[0], std::make_tuple(std::string("风管"), std::string("400×320"), std::string("m2"),
                                       std::string("长度*高度"), std::vector<int>{made[0]->iNum, made[1]->iNum}));
    // These values were read during 316, so the factor must be on the lines before the rows are
    // handed over.
    EXPECT_EQ(strWAt316, (std::vector<std::string>{"1.44", "1.44"}));
    // Finishing also ends the operation: nothing stays pending and the window closes.
    EXPECT_EQ(m_ctl->PendingRowCount(), 0u);
    EXPECT_FALSE(window.IsShown());
    EXPECT_EQ(m_ctl->Operation(), kOpNone);
}

TEST_F(DuctToolWindow, NeedsAHeightAndEscLeavesTheDrawingAsItWas)
{
    AddLine({100, 50}, {700, 50});
    AddLine({100, 450}, {700, 450});
    Show();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDuanxianDu = 1; m_ctl->SetPrecisionSettings(s); }
    m_ctl->Tongfeng_BuxianDlg();
    auto& window = ordaline::ToolWindowOf<ordaline::DuctWindow>(*m_ctl);
    window.Move(1000, 60);
    platform::MessageRecorder messages;
    Click(400, 50);   // no height yet: asked for, nothing picked
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{U("请先输入风管高度H（毫米）。")});
    EXPECT_TRUE(m_ctl->PickedEntities().empty());
    window.HeightBox()->SetValue("250");
    Click(400, 50);
    // Completes a pair, so Esc has a finished centreline to throw away and not merely a pick.
    Click(400, 450);
    Key(WXK_ESCAPE);
    EXPECT_EQ(m_ctl->Operation(), kOpNone);
    EXPECT_FALSE(window.IsShown());
    // Neither events nor current elements nor picks may remain from the pair made above.
    EXPECT_TRUE(m_log->Elements().empty());
    EXPECT_TRUE(DuctCodesAmong(m_log->Codes(), {33, 316, 313}).empty());
    EXPECT_TRUE(m_ctl->CurrentElements().empty());
    EXPECT_TRUE(m_ctl->PickedEntities().empty());

    // The next use opens the same window, with nothing left of the last one.
    m_ctl->Tongfeng_BuxianDlg();
    // The window is kept and shown again, so what it held has to be cleared by the tool and not by
    // making a new window.
    EXPECT_EQ(&ordaline::ToolWindowOf<ordaline::DuctWindow>(*m_ctl), &window);
    EXPECT_TRUE(window.IsShown());
    // Finishing with no pair made hands over nothing and still closes the window. A centreline
    // left over from before Esc would turn up here.
    DuctPress(&window, "完成");
    EXPECT_TRUE(m_log->Elements().empty());
    EXPECT_FALSE(window.IsShown());
}

// ---- extending duct lines to the walls ---------------------------------------------------

struct DuctWall {
    double x;                 // a vertical base line x = const, y from −500 to 500
    enum { Shown, Hidden, Frozen } state = Shown;
};

// The duct runs from x = 0 to 2000 and may grow by 2500 at either end, so walls count up to x =
// 4500 on the right and down to -2500 on the left.
struct ExtendCase {
    const char* name;
    std::vector<DuctWall> walls;
    bool joinedAtEnd;         // another current line starts at the duct's end point
    bool selected;
    double newBx, newEx;      // NAN: no change at all
};

std::ostream& operator<<(std::ostream& os, const ExtendCase& c)
{
    return os << c.name;
}

class DuctExtend : public ToolTest, public ::testing::WithParamInterface<ExtendCase> {};

TEST_P(DuctExtend, FreeEndsReachTheNearestShownWallWithinTheLength)
{
    const ExtendCase& c = GetParam();
    // The key must equal the layer name given to the frozen walls below.
    Model().m_mapLayers["F"] = CAD_LAYER{"F", 7, -1, "", -1, 1, 1, 0};
    for (const DuctWall& w : c.walls) {
        // The reference is used at once and not kept, since the next line added may move the
        // entities.
        CAD_META& meta = AddLine({w.x, -500}, {w.x, 500});
        if (w.state == DuctWall::Hidden)
            meta.pEntity->m_bHidden = 1;
        // Hidden and frozen states are set before Show(), so the drawing is built with them.
        if (w.state == DuctWall::Frozen)
            meta.pEntity->strLayer = "F";
    }
    Show();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 10; m_ctl->SetPrecisionSettings(s); }
    CCeliangLine* duct = m_ctl->NewElement(0);
    duct->dbBx = 0, duct->dbBy = 0, duct->dbEx = 2000, duct->dbEy = 0;
    duct->strBeizhu = "送风";
    m_ctl->AddToCurrentMeasurement(duct);
    // The branch starts 5 beyond the duct's end. With a join distance of 10 the two count as
    // joined, although their points differ.
    if (c.joinedAtEnd) {
        CCeliangLine* branch = m_ctl->NewElement(0);
        branch->dbBx = 2005, branch->dbBy = 0, branch->dbEx = 2005, branch->dbEy = 800;
        m_ctl->AddToCurrentMeasurement(branch);
    }
    if (c.selected)
        m_ctl->SelectElements({duct}, COrdaline::SelectHow::Replace);

    // Works on the selected lines; with nothing selected it changes nothing, as the case of the
    // unselected line shows.
    m_ctl->TF_Yanchang(2500.0f);

    // NAN is not equal to itself, so the case without a change has to be asked for with isnan.
    if (std::isnan(c.newEx)) {
        EXPECT_TRUE(DuctCodesAmong(m_log->Codes(), {515, 310, 318}).empty());
        EXPECT_NE(m_ctl->CurrentElement(duct->iNum), nullptr);
        EXPECT_EQ(duct->dbEx, 2000);
        return;
    }
    // The view measures the copies as it makes the replace (515): the
    // control measures nothing after it (310); this parent keeps the
    // hand-over and makes nothing.
    EXPECT_EQ(DuctCodesAmong(m_log->Codes(), {515, 310, 318}), (std::vector<int>{515, 318}));
    auto* payload = m_log->PayloadOf<UndoReplacePayload>(515);
    // The lines below read through the payload, so the test stops when it is null.
    ASSERT_NE(payload, nullptr);
    ASSERT_EQ(payload->before, std::vector<CCeliangLine*>{duct});
    ASSERT_EQ(payload->after.size(), 1u);
    CCeliangLine* extended = payload->after[0];
    // The longer line is a copy with its own number that takes over the remark, while the old
    // element keeps its length for undoing.
    EXPECT_NE(extended->iNum, duct->iNum);
    EXPECT_NEAR(extended->dbBx, c.newBx, 1e-6);
    EXPECT_NEAR(extended->dbEx, c.newEx, 1e-6);
    EXPECT_EQ(extended->dbBy, 0);
    EXPECT_EQ(extended->dbEy, 0);
    EXPECT_EQ(extended->strBeizhu, "送风");
    // Handed over unmade: the window's step swaps the copy in (the drawing
    // window's tests follow it there); the old element stays as it was.
    EXPECT_EQ(m_ctl->CurrentElement(duct->iNum), duct);
    EXPECT_EQ(m_ctl->CurrentElement(extended->iNum), nullptr);
    EXPECT_EQ(extended->m_bSelected, 0);
    EXPECT_EQ(duct->dbBx, 0);
    EXPECT_EQ(duct->dbEx, 2000);
}

// The nearest shown wall wins, so 3000 is taken before 4000. A wall at 5000 is 3000 away and out
// of reach, as is one at -3000 from the start. With the walls at 2500 hidden and at 2700 frozen,
// the end passes both and stops at 4000. An end already on a wall does not move on to the next one
// at 2400. An end with no wall in reach stays while the other may still move, as in the first
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuctExtend,
    ::testing::Values(
        ExtendCase{"WallAThousandAwayIsReached", {{3000}, {-3000}}, false, true, 0, 3000},
        ExtendCase{"BothEndsReachTheirWalls", {{3000}, {4000}, {-800}}, false, true, -800, 3000},
        ExtendCase{"WallThreeThousandAwayStays", {{5000}}, false, true, NAN, NAN},
        ExtendCase{"HiddenAndFrozenWallsAreNotMet",
                   {{2500, DuctWall::Hidden}, {2700, DuctWall::Frozen}, {4000}, {-600, DuctWall::Hidden}}, false, true, 0,
                   4000},
        ExtendCase{"JoinedEndStays", {{3000}, {-1000}}, true, true, -1000, 2000},
        ExtendCase{"UnselectedLineStays", {{3000}}, false, false, NAN, NAN},
        ExtendCase{"EndAlreadyOnAWallStays", {{2000}, {2400}}, false, true, NAN, NAN}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- cable lines inside trays ------------------------------------------------------------

TEST_F(DuctToolWindow, CableRowsInTraysGetLinesAndRisers)
{
    Show();
    // Lives in this test and not in the fixture, so the control must let go of it before the test
    // ends.
    Project project;
    auto addRow = [&](int id, const char* name, const char* size) {
        auto row = std::make_unique<RowData>();
        row->iCount = id;
        row->strMingcheng = name;
        row->strGuige = size;
        row->strDanwei = "m";
        row->strXGongshi = "长度";
        row->strXitong = "WP1";
        project.pTable->listRow.push_back(std::move(row));
    };
    addRow(7, "电力电缆", "YJV-4×25");
    addRow(8, "电力电缆", "YJV-4×35");
    m_ctl->SetCurrentProject(&project);
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 10; m_ctl->SetPrecisionSettings(s); }
    // Puts an element into the stored map, as one that is part of the drawing already. The
    // position is its end point, which places the riser at (5000, 0).
    auto stored = [&](int kind, double bx, double by, double ex, double ey, int row) {
        CCeliangLine* e = m_ctl->NewElement(kind);
        e->dbBx = bx, e->dbBy = by, e->dbEx = ex, e->dbEy = ey;
        e->dbPosX = ex, e->dbPosY = ey;
        e->iRowNum = row;
        Model().m_mapCeliang[e->iNum] = e;
        return e;
    };
    // Tray and riser have no row; what they give the cable is their course and height.
    CCeliangLine* tray = stored(8, 0, 0, 5000, 0, -1);
    CCeliangLine* trayRiser = stored(28, 5000, 0, 5000, 0, -1);
    // The new riser of the cable must take over this value unchanged.
    trayRiser->strX = "3.5";
    // Ends at (0, 3), which is 3 from the tray's start and within the join distance of 10.
    stored(0, -2000, 3, 0, 3, 7);          // row 7's cable enters the tray at its start
    // Its nearer end is 3000 away from the tray, so row 8 must get neither lines nor a row of its
    // own.
    stored(0, 1000, 3000, 1000, 6000, 8);  // row 8's cable runs elsewhere
    m_ctl->ElementsChanged();

    std::vector<std::pair<std::string, std::vector<int>>> rows;
    // The pending rows are gone after the call, so their size and element numbers are copied while
    // 316 is handled.
    m_log->onEvent = [&](DrawingEvent& e) {
        if (e.GetCode() == 316)
            for (const RowData* row : m_ctl->PendingRows())
                rows.emplace_back(row->strGuige, row->listCL);
    };
    m_ctl->ShengchengCLWithQjQjlg();

    EXPECT_EQ(DuctCodesAmong(m_log->Codes(), {33, 316, 313}), (std::vector<int>{33, 316, 313}));
    const std::vector<CCeliangLine*> made = m_log->Elements();
    // One line along the whole tray and one riser at its end, both for row 7's cable.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->iFlag, 0);
    EXPECT_EQ(std::make_tuple(made[0]->dbBx, made[0]->dbBy, made[0]->dbEx, made[0]->dbEy),
              std::make_tuple(tray->dbBx, tray->dbBy, tray->dbEx, tray->dbEy));
    EXPECT_EQ(made[1]->iFlag, 2);
    EXPECT_EQ(std::make_pair(made[1]->dbPosX, made[1]->dbPosY), std::make_pair(5000.0, 0.0));
    EXPECT_EQ(made[1]->strX, "3.5");
    ASSERT_EQ(rows.size(), 1u);
    // The new row takes the size of the cable that enters the tray and lists the new elements, not
    // the cable line drawn before.
    EXPECT_EQ(rows[0], std::make_pair(std::string("YJV-4×25"), std::vector<int>{made[0]->iNum, made[1]->iNum}));
    EXPECT_EQ(m_ctl->PendingRowCount(), 0u);
    // The project is destroyed when this test body ends, before the fixture's control, which would
    // otherwise keep a pointer to it.
    m_ctl->SetCurrentProject(nullptr);
}

}  // namespace
