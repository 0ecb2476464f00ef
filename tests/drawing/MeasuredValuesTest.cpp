// Measured values in a drawing window: a user measures a line and an area
// with real clicks and reads the length in the status bar and the values
// of the new elements; the scale texts, the heights of the toolbar's box and
// the settings reach the control; a quick-wiring route's row is its length,
// and a riser takes its height from the box or is refused.
#include "drawing/DrawingWindowFixture.h"
#include "app/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/CommandIds.h"
#include "ui/ToolBarButtons.h"
#include "settings/store/SettingsPageStore.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/MeasuredValues.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/DrawingEvent.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/WiringTools.h"
#include "calc/Formula.h"
#include "drawing/panes/OutputWnd.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "platform/WxText.h"

#include <wx/aui/auibar.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <array>
#include <cmath>
#include <functional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

class MeasuredValuesTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // Base lines whose end points the clicks snap to: a 5000-unit line
        // and a square of side 1000 above it.
        MakePlan({{"0", {0, 0}, {5000, 0}},
                  {"0", {1000, 2000}, {2000, 2000}},
                  {"0", {2000, 2000}, {2000, 3000}},
                  {"0", {2000, 3000}, {1000, 3000}},
                  {"0", {1000, 3000}, {1000, 2000}}});
    }

    // `beforeOpen` runs once the program is up, before the window opens.
    void OpenWindow(const std::function<void()>& beforeOpen = {})
    {
        Start();
        if (beforeOpen)
            beforeOpen();
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        cad = frame->GetCadControl();
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_NE(cad, nullptr);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->m_pDrawing, nullptr);
    }

    void SetScale(const std::string& horizontal, const std::string& vertical)
    {
        view->m_pDrawing->strBilichi = horizontal;
        view->m_pDrawing->strBilichiZ = vertical;
        view->OnDrawingEvent(196, 0);
    }

    void SetHeightBox(const char* text) { HeightBox()->SetValue(wxString::FromUTF8(text)); }
    CMFCToolBarLiguan* HeightBox() { return m_mainFrame->GetMainToolBar().GetHeightCombo(); }
    // The box's first entry, empty when the box lists none.
    wxString FirstHeight() { return HeightBox()->GetCount() ? HeightBox()->GetString(0) : wxString(); }

    wxString Status() { return m_mainFrame->GetStatusBar()->GetStatusText(0); }


    // The current measurement's elements of one kind.
    std::vector<CCeliangLine*> Current(int kind)
    {
        std::vector<CCeliangLine*> found;
        for (CCeliangLine* e : cad->CurrentElements())
            if (e->iFlag == kind)
                found.push_back(e);
        return found;
    }

    std::vector<std::string> StoredHeights()
    {
        return ManageFile().Access_ReadLiguan(view->m_pProject->Db());
    }

    // A box and two devices counted before, rows with count marks, in a
    // drawing of scale 1:1 whose box risers are 1.5 m high.
    void OpenCountedBoxAndDevices()
    {
        WriteToPlan([](ManageFile& store, platform::Database& db) {
            struct Mark {
                int number;
                double x, y;
            };
            const auto counted = [&](int id, const char* name, std::initializer_list<Mark> marks) {
                RowData row;
                row.iCount = row.iShunxu = id;
                row.strMingcheng = name;
                row.strDrawName = "一层";
                row.strXGongshi = "个数";
                row.strXishu = "1";
                for (const Mark& m : marks) {
                    CCeliangLine e;
                    e.iNum = m.number;
                    e.iFlag = 3;
                    e.iRowNum = id;
                    e.strX = "1";
                    e.dbPosX = e.dbBx = e.dbEx = m.x;
                    e.dbPosY = e.dbBy = e.dbEy = m.y;
                    store.Access_AddCL(db, e, "一层");
                    row.listCL.push_back(m.number);
                }
                store.Access_AddRow(db, row);
            };
            counted(1, "配电箱", {{1, 0, 0}});
            counted(2, "插座", {{2, 2600, 440}, {3, 1000, 2990}});
            store.Access_UpdataProjieRowCount(db, 2);
            store.Access_UpdataCLCount(db, "一层", 4);
        });
        Start();
        PlanWindow opened;
        ASSERT_NO_FATAL_FAILURE(
            OpenLoadedPlan([](const Project& project) { return project.pTable->listRow.size() == 2; }, opened));
        frame = opened.frame;
        view = opened.view;
        cad = opened.cad;
        SetScale("1:1", "");
        { ordaline::WiringSettings s = cad->WiringSettingsNow(); s.strLiguanPdx = "1.5"; cad->SetWiringSettings(s); }   // 配电箱处立管高度 of the settings
    }

    CChildFrame* frame = nullptr;
    COrdaline* cad = nullptr;
    CVeltranoView* view = nullptr;
};

TEST_F(MeasuredValuesTest, RulerAndAreaClickedOnTheDrawingGetTheirValues)
{
    OpenWindow();
    SetScale("1:1", "");
    SetHeightBox("３．５");
    const std::size_t stepsBefore = view->m_pChexiao->UndoList(0).size();

    cad->SetFocus();
    m_mouse.Char(WXK_F4);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 4; }, 3s));
    ClickOver(*cad, 0, 0);
    MoveOver(*cad, 5000, 0);
    EXPECT_EQ(Status(), wxString::FromUTF8("长度：5.0000"));
    ClickOver(*cad, 5000, 0);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Current(0).size() == 1; }, 3s));
    const CCeliangLine* line = Current(0).front();
    EXPECT_EQ(line->strL, "5.000000");
    EXPECT_EQ(line->strX, "1");
    EXPECT_EQ(line->strW, "3.5") << "the box's full-width height is folded";
    EXPECT_EQ(line->iDelFlag, 0);

    // One undo step of kind 1 holds the new element.
    auto& steps = view->m_pChexiao->UndoList(0);
    ASSERT_EQ(steps.size(), stepsBefore + 1);
    ASSERT_EQ(steps.front()->m_iKind, 1);
    ASSERT_NE(steps.front()->Payload<UndoAddPayload>(), nullptr);
    EXPECT_EQ(steps.front()->Payload<UndoAddPayload>()->iVariant, 1);
    EXPECT_EQ(steps.front()->Payload<UndoAddPayload>()->elements, std::vector<CCeliangLine*>{Current(0).front()});

    m_mouse.Char(WXK_ESCAPE);
    testsupport::RunEventLoopFor(50ms);
    cad->SetFocus();
    m_mouse.Char(WXK_F5);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 30; }, 3s));
    ClickOver(*cad, 1000, 2000);
    ClickOver(*cad, 2000, 2000);
    ClickOver(*cad, 2000, 3000);
    ClickOver(*cad, 1000, 3000);
    m_mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Current(30).size() == 1; }, 3s));
    const CCeliangLine* area = Current(30).front();
    EXPECT_EQ(area->strS, "1.000000");
    EXPECT_EQ(area->strL, "4.000000");
    EXPECT_EQ(area->strX, "1");
    EXPECT_TRUE(m_messages.Shown().empty());
}

// 画圆弧 and 测量面积 say their next click in the status bar from the
// moment they are chosen, as the other tools of several clicks do; leaving
// the tool clears it. A pointer move's live length is shown after the step,
// never in its place.
TEST_F(MeasuredValuesTest, ArcAndAreaToolsSayTheirNextStep)
{
    OpenWindow();
    SetScale("1:1", "");
    struct Step {
        double x, y;   // the click, or none before the first prompt
        const char* prompt;
    };
    struct Case {
        int command;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {32926,
         {{0, 0, "画圆弧：请单击圆弧的起点"},
          {0, 0, "画圆弧：请单击圆弧经过的一点；右键取消"},
          {1000, 1000, "画圆弧：请单击圆弧的终点；右键取消"},
          {2000, 0, "画圆弧：请单击圆弧的起点"}}},
        {37357,
         {{0, 0, "测量面积：请单击面积轮廓的第1个顶点"},
          {1000, 2000, "测量面积：请单击第2个顶点；Backspace退回上一个顶点；右键取消"},
          {2000, 2000, "测量面积：请单击第3个顶点；Backspace退回上一个顶点；右键取消"},
          {2000, 3000, "测量面积：请单击第4个顶点；双击、右键、回车或单击第1个顶点闭合轮廓"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Command(frame, c.command);
        cad->SetFocus();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            if (i > 0)
                ClickOver(*cad, c.steps[i].x, c.steps[i].y);
            // A busy machine may take a while to deliver the click.
            const wxString prompt = wxString::FromUTF8(c.steps[i].prompt);
            testsupport::RunEventLoopUntil([&] { return Status().StartsWith(prompt); }, 3s);
            EXPECT_TRUE(Status().StartsWith(prompt)) << Status();
            // A move between clicks shows its length after the step.
            if (i > 0 && std::string(c.steps[i].prompt) != c.steps[0].prompt) {
                MoveOver(*cad, c.steps[i].x + (1000 - c.steps[i].x) / 4, c.steps[i].y + (1500 - c.steps[i].y) / 4);
                testsupport::RunEventLoopUntil([&] { return Status().Contains(wxString::FromUTF8("长度：")); }, 3s);
                EXPECT_TRUE(Status().StartsWith(prompt)) << Status();
                EXPECT_TRUE(Status().Contains(wxString::FromUTF8("长度："))) << Status();
            }
        }
        // Esc drops the outline begun, then leaves the tool. Each press is
        // waited for: one still on its way would reach the next tool.
        for (int press = 0; press < 2 && cad->MouseMode() != 0; ++press) {
            const bool begun = cad->TempPointCount() != 0;
            m_mouse.Char(WXK_ESCAPE);
            ASSERT_TRUE(testsupport::RunEventLoopUntil(
                [&] { return cad->MouseMode() == 0 || (begun && (cad->TempPointCount() == 0)); }, 3s));
        }
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 0; }, 3s));
        EXPECT_EQ(Status(), wxString()) << "the tool is left";
    }
    EXPECT_EQ(Current(1).size(), 1u) << "the arc was made";
    EXPECT_TRUE(m_messages.Shown().empty());
}

// A length whose scale has no finite result stays empty, the status bar
// asks for the scale, and no "inf" or "nan" reaches an element. The element
// belongs to no row and the page's rule is one of variables: the length
// goes into X.
TEST_F(MeasuredValuesTest, LengthsFollowTheScaleAndStayEmptyWithoutOne)
{
    OpenWindow();
    frame->m_wndAddPage->SetPropertyText(frame->m_wndAddPage->m_propRule, "X");
    CCeliangLine* e = cad->NewElement(0);
    ASSERT_NE(e, nullptr);
    e->dbEx = 5000;
    struct Case {
        const char* horizontal;
        const char* vertical;
        int pointFlag;
        double bbx, bby;
        const char* x;  // "" when no length
    };
    const Case cases[] = {
        {"1:1", "", 0, 0, 0, "5.000000"},
        {"1:100", "", 0, 0, 0, "500.000000"},
        {"1:1", "", 1, -1000, 0, "6.000000"},   // the begin extension counts
        {"1:1", "", 1, 0, 1000, "6.000000"},
        {"", "1:1", 0, 0, 0, "5.000000"},       // no horizontal scale: the vertical one
        {"1:0", "", 0, 0, 0, ""},
        {"0:1", "", 0, 0, 0, ""},
        {"1:1e308", "", 0, 0, 0, ""},          // no finite length
        {"", "", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.horizontal) + " / " + c.vertical);
        SetScale(c.horizontal, c.vertical);
        e->iPointFlag = c.pointFlag;
        e->dbBBx = c.bbx;
        e->dbBBy = c.bby;
        e->strX = "stale";
        m_mainFrame->GetStatusBar()->SetStatusText(wxString(), 0);
        view->OnDrawingEvent(315, reinterpret_cast<std::intptr_t>(e));
        EXPECT_EQ(e->strX, c.x);
        EXPECT_EQ(Status().Contains(wxString::FromUTF8("比例设置")), std::string(c.x).empty());
    }

    // In straight-distance mode the far end of an extension stands in for its end.
    view->m_pProject->iZuiduanFlag = 1;
    SetScale("1:1", "");
    e->iPointFlag = 1;
    e->dbBBx = 0;
    e->dbBBy = 1000;
    view->OnDrawingEvent(315, reinterpret_cast<std::intptr_t>(e));
    EXPECT_EQ(e->strX, "5.099020");
    view->m_pProject->iZuiduanFlag = 0;

    // Other kinds keep their coefficient.
    CCeliangLine* mark = cad->NewElement(3);
    mark->strX = "2";
    view->OnDrawingEvent(315, reinterpret_cast<std::intptr_t>(mark));
    EXPECT_EQ(mark->strX, "2");
}

TEST_F(MeasuredValuesTest, ScaleTextsGiveTheControlItsFactors)
{
    OpenWindow();
    struct Case {
        const char* horizontal;
        const char* vertical;
        float x, y;  // the factors after the event, from 7 and 9
    };
    const Case cases[] = {
        {"1:100", "1:50", 100, 50},
        {"2:1", "", 0.5f, 0.5f},           // no vertical text: the horizontal factor
        {"", "1:20", 7, 20},                // no horizontal text: kept
        {"100", "1:20", 7, 20},             // no ":"
        {"abc:def", "x:1", 7, 9},
        {"1:0", "0:1", 7, 9},               // zero
        {"-1:100", "1:-5", 7, 9},           // negative
        {"１:１００", "１：５０", 7, 9},      // full-width digits and colon
        {"1:1e300", "", 7, 7},              // more than the control can hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.horizontal) + " / " + c.vertical);
        cad->SetScale(7, 9);
        SetScale(c.horizontal, c.vertical);
        EXPECT_FLOAT_EQ(cad->Scale().first, c.x);
        EXPECT_FLOAT_EQ(cad->Scale().second, c.y);
    }
}

// The ruler's length: a steep segment is measured with the vertical
// scale when the drawing has one. A segment of 10 km in millimetres, level
// or steep, shows its length (its square once overflowed the payload).
TEST_F(MeasuredValuesTest, RulerLengthUsesTheScaleOfItsDirection)
{
    OpenWindow();
    const double f = cad->UnitFactor();
    const auto level = [&](double length) { return SegmentLengthPayload(length * f, false); };
    const auto steep = [&](double length) { return SegmentLengthPayload(length * f, true); };
    struct Case {
        const char* horizontal;
        const char* vertical;
        std::intptr_t value;
        const char* shown;
    };
    const Case cases[] = {
        {"1:100", "1:50", level(10), "长度：1.0000"},
        {"1:100", "1:50", steep(10), "长度：0.5000"},
        {"1:100", "", steep(10), "长度：1.0000"},
        {"1:0", "", level(10), "比例"},
        {"1:1", "1:2", level(1e7), "长度：10000.0000"},
        {"1:1", "1:2", steep(1e7), "长度：20000.0000"},
        {"1:1", "", steep(6.2e6), "长度：6200.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetScale(c.horizontal, c.vertical);
        m_mainFrame->GetStatusBar()->SetStatusText(wxString(), 0);
        view->OnDrawingEvent(4, c.value);
        EXPECT_TRUE(Status().StartsWith(wxString::FromUTF8(c.shown))) << Status();
    }
}

// The length of each line and arc of the current measurement goes where
// the data-add page's rule reads it: into the coefficient for a rule of
// variables, into L for a keyword rule (长度), whose X is the factor; other
// kinds are left alone. The page then shows the length, not its square
// (通风管道延伸 measures its copies so).
TEST_F(MeasuredValuesTest, CurrentMeasurementLengthsGoWhereThePageRuleReadsThem)
{
    OpenWindow();
    SetScale("1:1", "");
    view->m_pProject->iZuiduanFlag = 1;  // not used here: the extension is counted
    CPropertiesWnd& page = *frame->m_wndAddPage;
    CCeliangLine* line = cad->NewElement(0);
    line->dbEx = 3000;
    line->iPointFlag = 2;
    line->dbBEx = 3000;
    line->dbBEy = 1000;
    CCeliangLine* arc = cad->NewElement(1);
    arc->dbRadii = 1000;
    arc->dbAngle = 90;
    arc->dbEx = 1000;
    arc->dbEy = 1000;
    CCeliangLine* mark = cad->NewElement(3);
    mark->strX = "1";
    for (CCeliangLine* e : {line, arc, mark})
        cad->AddToCurrentMeasurement(e);
    const struct {
        const char* rule;
        const char* lineX;
        const char* lineL;
        const char* arcX;
        const char* arcL;
        const char* formula;
    } cases[] = {
        {"X", "4.000000", "0.75", "1.570796", "0.5", ""},
        {"长度", "1", "4.000000", "1", "1.570796", "4.00+1.57=5.57"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        for (CCeliangLine* e : {line, arc}) {
            e->strX = "1";
            e->strL = e == line ? "0.75" : "0.5";
        }
        page.SetPropertyText(page.m_propRule, wxString::FromUTF8(c.rule));
        page.SetPropertyText(page.m_propDecimals, "2");
        EXPECT_TRUE(view->MeasureLinesIntoX({line, arc, mark}));
        view->RefreshAddPageFormula();
        EXPECT_EQ(std::make_tuple(line->strX, line->strL, arc->strX, arc->strL),
                  std::make_tuple(std::string(c.lineX), std::string(c.lineL), std::string(c.arcX),
                                  std::string(c.arcL)));
        EXPECT_EQ(mark->strX, "1");
        if (*c.formula) {
            EXPECT_EQ(platform::ToUtf8(page.FormulaText()->GetValue()), c.formula);
        }
    }
}

// After the control changed an element its values follow the new
// geometry; in review a linked element is marked once; a store that fails
// leaves the element as it was.
TEST_F(MeasuredValuesTest, ChangedGeometryGivesNewValuesAndOneReviewMark)
{
    OpenWindow();
    SetScale("1:1", "");
    CCeliangLine* line = cad->NewElement(0);
    line->dbEx = 2000;
    line->iRowNum = 5;
    line->strBeizhu = "墙";
    CCeliangLine* area = cad->NewElement(30);
    area->listPoints = {{0, 0}, {2000, 0}, {2000, 500}, {0, 500}};
    CCeliangLine* trayRiser = cad->NewElement(28);
    trayRiser->iPointFlag = 3;
    trayRiser->dbBBx = 7;
    trayRiser->strL = "9";
    platform::Database& db = view->m_pProject->Db();
    ManageFile().Access_AddCL(db, *line, "一层");

    view->m_pProject->iShenji = 1;
    for (int i = 0; i < 2; ++i) {
        view->RecomputeElementValues(*line);
        view->RecomputeElementValues(*area);
        view->RecomputeElementValues(*trayRiser);
    }
    EXPECT_EQ(line->strL, "2.000000");
    EXPECT_EQ(line->strBeizhu, "墙(X)");
    EXPECT_EQ(line->strXiugaiFlag, "1");
    auto stored = db.Prepare("SELECT strBeizhu, strXiugaiFlag FROM celiangbiao WHERE iNum=?");
    stored.BindAll(line->iNum);
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(stored.GetText(0), "墙(X)");
    EXPECT_EQ(stored.GetText(1), "1");
    EXPECT_EQ(area->strS, "1.000000");
    EXPECT_EQ(area->strL, "5.000000");
    EXPECT_EQ(trayRiser->iPointFlag, 0);
    EXPECT_EQ(trayRiser->dbBBx, 0);
    EXPECT_EQ(trayRiser->strL, "9");
    EXPECT_TRUE(m_messages.Shown().empty());

    // The drawing's record is gone: one message, the element unchanged.
    db.Execute("DELETE FROM Drawing");
    line->dbEx = 4000;
    view->RecomputeElementValues(*line);
    EXPECT_EQ(line->strL, "2.000000");
    EXPECT_EQ(m_messages.Shown().size(), 1u);
}

TEST(MeasuredValueGeometry, PolygonAreaAndPerimeter)
{
    // A house-shaped outline: a 4 × 3 rectangle under a roof of height 2.
    const double x[] = {0, 4, 4, 2, 0};
    const double y[] = {0, 0, 3, 5, 3};
    EXPECT_DOUBLE_EQ(PolygonArea(x, y, 5), 16.0);
    const double rx[] = {0, 0, 2, 4, 4};  // the same outline the other way round
    const double ry[] = {0, 3, 5, 3, 0};
    EXPECT_DOUBLE_EQ(PolygonArea(rx, ry, 5), 16.0);
    EXPECT_DOUBLE_EQ(PolygonArea(x, y, 3), 6.0);
    EXPECT_DOUBLE_EQ(PolygonArea(x, y, 2), 0.0);

    Drawing drawing;
    drawing.strBilichi = "1:1";
    CCeliangLine two;
    two.iFlag = 30;
    two.listPoints = {{0, 0}, {3000, 4000}};
    const auto values = MeasuredArea(two, drawing);
    ASSERT_TRUE(values);
    EXPECT_DOUBLE_EQ(values->area, 0.0);
    EXPECT_DOUBLE_EQ(values->perimeter, 10.0);
    drawing.strBilichi = "0:1";
    EXPECT_FALSE(MeasuredArea(two, drawing));

    CCeliangLine arc;
    arc.iFlag = 1;
    arc.dbRadii = 1000;
    arc.dbAngle = 90;
    arc.dbEx = 1000;
    arc.dbEy = 1000;
    drawing.strBilichi = "1:1";
    EXPECT_EQ(MeasureValueText(*MeasuredLength(arc, drawing, {})), "1.570796");
    EXPECT_EQ(MeasureValueText(*MeasuredLength(arc, drawing, {false, true})), "1.414214");  // its chord
}

TEST_F(MeasuredValuesTest, HeightsAreFoldedStoredAndShown)
{
    OpenWindow();
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"３．５", "3.5"},
        {" 1 + 2 ", "1+2"},
        {"2÷4", "2//4"},
        {"（１×２）", "(1*2)"},
        {"3'); DROP TABLE Liguan;--", "3’);DROPTABLELiguan;--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetHeightBox(c.typed);
        view->OnDrawingEvent(205, 0);
        EXPECT_EQ(cad->RiserHeight(), c.stored);
        EXPECT_EQ(FirstHeight(), wxString::FromUTF8(c.stored)) << "the box shows it first";
    }
    // Typed twice, a height is listed once.
    SetHeightBox("３．５");
    view->OnDrawingEvent(205, 0);
    EXPECT_EQ(StoredHeights(),
              (std::vector<std::string>{"1+2", "2//4", "(1*2)", "3’);DROPTABLELiguan;--", "3.5"}));

    // An empty box changes nothing.
    SetHeightBox("");
    view->OnDrawingEvent(205, 0);
    EXPECT_EQ(cad->RiserHeight(), "3.5");
    EXPECT_EQ(StoredHeights().size(), 5u);
    EXPECT_TRUE(m_messages.Shown().empty());

    // A height the store cannot take: one message; the control and the box keep theirs.
    view->m_pProject->Db().Execute("DROP TABLE Liguan");
    SetHeightBox("７");
    view->OnDrawingEvent(205, 0);
    EXPECT_EQ(cad->RiserHeight(), "3.5");
    EXPECT_EQ(FirstHeight(), "3.5");
    EXPECT_EQ(m_messages.Shown().size(), 1u);
}

// The texts of 测量图元默认值设置, saved as the page saves them, go to the
// elements a window makes: a ruler line takes the measuring group (its L is
// measured, its W kept while the height box is empty), a riser that group
// and the riser description, trays and tray risers the tray group, tray
// risers the tray riser description; count marks, areas and descriptions
// none.
TEST_F(MeasuredValuesTest, NewElementsTakeTheDefaultTextsOfTheSettings)
{
    // L, W, R, C, S, V of each group, then the two descriptions.
    const SetTuyuanMoren defaults{"9", "0.3", "0.5", "2", "4", "", "8", "0.2", "0.6", "3", "5", "", "消防立管", "电缆竖井"};
    OpenWindow([&] { settingsdb::StoreTuyuanMoren(*App().m_dbSet, App().AppSettings, defaults); });
    SetScale("1:1", "");
    SetHeightBox("");

    cad->SetFocus();
    m_mouse.Char(WXK_F4);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 4; }, 3s));
    ClickOver(*cad, 0, 0);
    ClickOver(*cad, 5000, 0);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Current(0).size() == 1; }, 3s));
    const CCeliangLine& line = *Current(0).front();
    EXPECT_EQ((std::array{line.strL, line.strW, line.strR, line.strC, line.strS}),
              (std::array<std::string, 5>{"5.000000", "0.3", "0.5", "2", "4"}));
    EXPECT_EQ(line.strBeizhu, "");

    const struct {
        int kind;
        std::array<std::string, 5> values;   // L, W, R, C, S
        const char* description;
    } cases[] = {
        {2, {"9", "0.3", "0.5", "2", "4"}, "消防立管"},
        {8, {"8", "0.2", "0.6", "3", "5"}, ""},
        {28, {"8", "0.2", "0.6", "3", "5"}, "电缆竖井"},
        {3, {}, ""},
        {30, {}, ""},
        {9, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const CCeliangLine* e = cad->NewElement(c.kind);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ((std::array{e->strL, e->strW, e->strR, e->strC, e->strS}), c.values);
        EXPECT_EQ(e->strBeizhu, c.description);
    }
}

TEST_F(MeasuredValuesTest, NewRisersWithoutAHeightTakeTheBoxHeight)
{
    OpenWindow();
    SetScale("1:1", "");
    view->m_pProject->iShenji = 1;
    CCeliangLine* given = cad->NewElement(2);
    CCeliangLine* bare = cad->NewElement(2);
    ASSERT_TRUE(given && bare);
    given->strX = "2";
    SetHeightBox("４．５");
    auto* list = new std::vector<CCeliangLine*>{given, bare};
    view->OnDrawingEvent(19, reinterpret_cast<std::intptr_t>(list));  // the view frees the list

    EXPECT_EQ(given->strX, "2");
    EXPECT_EQ(bare->strX, "4.5");
    for (const CCeliangLine* e : {given, bare}) {
        EXPECT_EQ(e->strW, "4.5");
        EXPECT_EQ(e->iDelFlag, 2) << "measured in review";
    }
    EXPECT_EQ(Current(2), (std::vector<CCeliangLine*>{given, bare}));
    EXPECT_TRUE(cad->UsedRiserHeight("4.5"));
    EXPECT_EQ(StoredHeights(), std::vector<std::string>{"4.5"});
    EXPECT_EQ(FirstHeight(), "4.5");
    EXPECT_TRUE(m_messages.Shown().empty());
}

// 电气快速布线 as a user walks it: the command, a click on the box's count
// mark, clicks on two devices' marks, the wire count typed, 完成. The circuit's row is its
// wire: the runs (2.60 + 0.44 + 1.60 + 2.55 m) and the box's riser (1.5 m)
// times the wires, in the row, in the database and in the data table's 合计.
// The window opens over the canvas's corner, clear of the menu and the
// toolbar, and the status bar says each next step.
TEST_F(MeasuredValuesTest, QuickWiringRowIsTheRouteLengthTimesTheWires)
{
    using ordaline::wiring::CWiringDlg;
    ASSERT_NO_FATAL_FAILURE(OpenCountedBoxAndDevices());
    const std::size_t rowsBefore = view->m_pProject->pTable->listRow.size();
    Command(frame, 32932);
    CWiringDlg* window = CWiringDlg::Find(*cad, ordaline::wiring::WiringKind::Electric);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsShown());
    testsupport::RunEventLoopFor(100ms);
    const wxRect placed = window->GetScreenRect();
    EXPECT_GE(placed.GetTop(), cad->GetScreenRect().GetTop());
    EXPECT_FALSE(placed.Intersects(m_mainFrame->GetMainToolBar().GetBar()->GetScreenRect()));
    EXPECT_EQ(Status(), wxString::FromUTF8("电气快速布线：请单击配电箱（回路的起点）"));
    ClickOver(*cad, 0, 0);
    EXPECT_EQ(Status(),
              wxString::FromUTF8("电气快速布线：请依次单击回路的设备；右键开始下一回路；布完单击窗口中的“完成”"));
    ClickOver(*cad, 2600, 440);
    ClickOver(*cad, 1000, 2990);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Current(0).size() == 4 && Current(2).size() == 1; }, 3s));
    testsupport::FindControl<wxSpinCtrl>(window, CWiringDlg::IDC_LINECOUNT)->SetValue(2);
    ASSERT_TRUE(testsupport::PressButton(*window, CWiringDlg::IDC_FINISH));
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(Status(), wxString()) << "the tool ended";

    EXPECT_TRUE(m_messages.Shown().empty());
    const auto& rows = view->m_pProject->pTable->listRow;
    ASSERT_EQ(rows.size(), rowsBefore + 1);
    const RowData& row = *rows.back();
    EXPECT_EQ(row.listCL.size(), 5u);
    EXPECT_EQ(row.strXGongshi, "长度*2");
    const auto valueOf = [&](std::string formula) {
        formula = formula.substr(0, formula.find('='));
        std::string value;
        EvaluateExpression(&view->m_pProject->m_mapVariables, formula, 1.0, value, 2);
        return value;
    };
    EXPECT_EQ(valueOf(row.strGong), "17.38") << row.strGong;
    auto stored = view->m_pProject->Db().Prepare("SELECT strGong, strXGongshi FROM Row WHERE iCount=?");
    stored.BindAll(row.iCount);
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(valueOf(stored.GetText(0)), "17.38") << stored.GetText(0);
    EXPECT_EQ(stored.GetText(1), "长度*2");
    COutputWnd& table = *frame->m_wndOutput;
    const long line = table.LineOfRow(&row);
    ASSERT_GE(line, 1);
    EXPECT_EQ(table.Grid().CellGetValue(line, platform::FindVuRaVOColumn(table.Grid(), wxString::FromUTF8("合计"), 1)),
              "17.38");
}

// 撤销 after a quick wiring run takes the circuit's row back and its lines
// and the box's riser with it: linked to no row, unstored and not measured,
// so that no later 添加 sweeps them into a row; 重复 makes the row again
// with them.
TEST_F(MeasuredValuesTest, UndoingAWiringRunTakesItsLinesAwayWithItsRow)
{
    using ordaline::wiring::CWiringDlg;
    ASSERT_NO_FATAL_FAILURE(OpenCountedBoxAndDevices());
    Command(frame, cmd::ID_ELECTRIC_WIRING);
    CWiringDlg* window = CWiringDlg::Find(*cad, ordaline::wiring::WiringKind::Electric);
    ASSERT_NE(window, nullptr);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {2600.0, 440.0}, {1000.0, 2990.0}})
        ClickOver(*cad, x, y);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Current(0).size() == 4 && Current(2).size() == 1; }, 3s));
    const std::vector<CCeliangLine*> wired = cad->CurrentElements();
    ASSERT_TRUE(testsupport::PressButton(*window, CWiringDlg::IDC_FINISH));
    testsupport::RunEventLoopFor(50ms);
    const auto& rows = view->m_pProject->pTable->listRow;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back()->listCL.size(), 5u);
    EXPECT_TRUE(cad->CurrentElements().empty());
    const auto storedRows = [&] {
        auto q = view->m_pProject->Db().Prepare("SELECT COUNT(*) FROM Row");
        return q.Step() ? q.GetInt(0) : -1;
    };

    Command(frame, cmd::ID_UNDO);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(storedRows(), 2);
    EXPECT_TRUE(cad->CurrentElements().empty());
    for (const CCeliangLine* e : wired) {
        EXPECT_EQ(e->iRowNum, -1);
        EXPECT_FALSE(cad->Dissect()->StoresCeliang(*e));
    }

    Command(frame, cmd::ID_REDO);
    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back()->listCL.size(), 5u);
    EXPECT_EQ(storedRows(), 3);
    EXPECT_TRUE(cad->CurrentElements().empty());
    for (const CCeliangLine* e : wired)
        EXPECT_TRUE(cad->Dissect()->StoresCeliang(*e));
}

// A riser placed while the toolbar's height box is empty would count
// nothing: it is refused, naming the box, and nothing is kept or stored.
// With a height it is placed.
TEST_F(MeasuredValuesTest, RiserWithoutAHeightIsRefused)
{
    OpenWindow();
    SetScale("1:1", "");
    SetHeightBox("");
    Command(frame, 32927);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 6; }, 3s));
    ClickOver(*cad, 2500, 0);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_NE(m_messages.Texts().front().Find(wxString::FromUTF8("高度选择输入框")), wxNOT_FOUND);
    EXPECT_TRUE(Current(2).empty());
    for (const auto& [number, e] : cad->Dissect()->m_mapCeliang)
        EXPECT_NE(e->iFlag, 2);
    EXPECT_FALSE(view->m_pProject->Db().Prepare("SELECT iNum FROM celiangbiao WHERE iFlag=2").Step());

    m_messages.Clear();
    SetHeightBox("2.8");
    ClickOver(*cad, 3500, 0);
    ASSERT_EQ(Current(2).size(), 1u);
    EXPECT_EQ(Current(2).front()->strX, "2.8");
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(MeasuredValuesTest, SettingsAndDrawingReachTheControl)
{
    OpenWindow();
    SettingsBlock& settings = App().AppSettings;
    settings.m_setDituCeliang = {1, 1, 11, 12, 13, 21, 22, 23};
    settings.m_setBuxian.fShebei = 1.5;
    settings.m_setBuxian.fDuanxian = 2.5;
    settings.m_setBuxian.iPeixian = 3;
    settings.m_setBuxian.strLiguanPlt = "1.2";
    settings.m_setBuxian.strLiguanPdx = "1.8";
    settings.m_setBuxian.iYuan = 1;
    settings.m_setBuxian.iKuai = 1;
    settings.m_setBuxian.iDuoduanxian = 1;
    settings.m_setBuxian.iJiaodian = 1;
    settings.m_setJingdu = {0.25, 0.5, 0.75};
    settings.m_setTongbu = {1, 1, 1};
    settings.m_setSelectCL.iSelect = 1;
    view->m_fCeliangChicun = {1, 2, 3, 4, 5, 6};
    cad->Model()->Dissect().m_iGrey = 1;
    view->OnDrawingEvent(314, 0);

    EXPECT_EQ(cad->Model()->Dissect().m_iGrey, 0);
    EXPECT_EQ(cad->LockAdded(), 1);
    const CAD_COLOR base = cad->BaseColour(), current = cad->CurrentColour();
    EXPECT_EQ((std::array{base.red, base.green, base.blue}), (std::array{11, 12, 13}));
    EXPECT_EQ((std::array{current.red, current.green, current.blue}), (std::array{21, 22, 23}));
    const ordaline::WiringSettings wiring = cad->WiringSettingsNow();
    EXPECT_FLOAT_EQ(wiring.fShebei, 1.5f);
    EXPECT_FLOAT_EQ(wiring.fDuanxian, 2.5f);
    EXPECT_EQ(wiring.iPeixian, 3);
    EXPECT_EQ(wiring.strLiguanPlt, "1.2");
    EXPECT_EQ(wiring.strLiguanPdx, "1.8");
    EXPECT_EQ((std::array{wiring.iYuan, wiring.iKuai, wiring.iDuoduanxian, wiring.iJiaodian}), (std::array{1, 1, 1, 1}));
    const ordaline::PrecisionSettings precision = cad->PrecisionSettingsNow();
    EXPECT_EQ((std::array{precision.fDianDian, precision.fChongfu, precision.fDuanxianDu}), (std::array{0.25f, 0.5f, 0.75f}));
    const ordaline::SyncSettings sync = cad->SyncSettingsNow();
    EXPECT_EQ((std::array{sync.iSelectXian, sync.iSelectLiguan, sync.iXiugaiXian, cad->AddOnClick()}),
              (std::array{1, 1, 1, 1}));
    // Stored as (s4, s3, s5, s2, s1, s6), held by the control as (s3, s4, s5, s1, s2, s6).
    EXPECT_EQ(cad->ElementSizes(), (std::array<float, 6>{2, 1, 3, 5, 4, 6}));

    // A lock or colour mode out of range leaves the control's own.
    settings.m_setDituCeliang.iDituColor = 5;
    settings.m_setDituCeliang.iLock = 7;
    view->OnDrawingEvent(314, 0);
    EXPECT_EQ(cad->Model()->Dissect().m_iGrey, 0);
    EXPECT_EQ(cad->LockAdded(), 1);
    settings.m_setDituCeliang.iDituColor = 0;
    view->OnDrawingEvent(314, 0);
    EXPECT_EQ(cad->Model()->Dissect().m_iGrey, 1);

    // 197: the project and the drawing.
    cad->SetProjectContext(nullptr, "", "");
    view->OnDrawingEvent(197, 0);
    EXPECT_EQ(cad->CurrentProject(), view->m_pDrawing->pProject);
    EXPECT_EQ(cad->DrawingName(), "一层");
    EXPECT_EQ(cad->DrawFile(), "YZN1");
    EXPECT_EQ(cad->ProjectType(), "装修");
}

// The quick-wiring settings reach the control whole by either road: when
// the window applies the program's settings and when the settings pane
// applies its wiring group. Each road gives other values, so a road that
// leaves one of the nine behind keeps the other road's value and is seen.
TEST_F(MeasuredValuesTest, WiringSettingsReachTheControlWholeByEitherRoad)
{
    OpenWindow();
    SetBuxian& given = App().AppSettings.m_setBuxian;
    struct Road {
        const char* name;
        SetBuxian settings;
        std::function<void()> apply;
    };
    const Road roads[] = {
        {"the window's settings (314)", {1.5, 2.5, 3, "1.2", "1.8", 1, 0, 1, 0},
         [&] { view->OnDrawingEvent(314, 0); }},
        {"the settings pane", {4.5, 5.5, 6, "2.4", "3.6", 0, 1, 0, 1},
         [&] { frame->m_wndAddPage->ApplyWiringSettings(); }},
        {"the window's settings again", {7.5, 8.5, 2, "0.9", "1.1", 1, 1, 1, 1},
         [&] { view->OnDrawingEvent(314, 0); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        given = road.settings;
        road.apply();
        const SetBuxian& w = road.settings;
        const ordaline::WiringSettings expected{static_cast<float>(w.fShebei), static_cast<float>(w.fDuanxian),
                                                w.iPeixian, w.strLiguanPlt, w.strLiguanPdx, w.iYuan, w.iKuai,
                                                w.iDuoduanxian, w.iJiaodian};
        EXPECT_TRUE(cad->WiringSettingsNow() == expected);
    }
}

// The height box's value for the tools: its evaluated number in
// millimetres; a negative one clears the value, and text that is no number
// changes nothing.
TEST_F(MeasuredValuesTest, HeightAndLengthValuesForTheTools)
{
    OpenWindow();
    struct Case {
        const char* box;
        float value;
        int set;
    };
    const Case cases[] = {
        {"1.5", 1500, 1}, {"1+2", 3000, 1}, {"0", 0, 1}, {"-2", 0, 0}, {"abc(", 777, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        cad->SetHeightValue(777, false);
        SetHeightBox(c.box);
        view->OnDrawingEvent(504, 0);
        EXPECT_FLOAT_EQ(cad->HeightValue(), c.value);
        EXPECT_EQ(cad->HeightGiven(), c.set);
    }
    CCeliangLine* e = cad->NewElement(0);
    e->strX = "2*1.25";
    view->OnDrawingEvent(500, reinterpret_cast<std::intptr_t>(e));
    EXPECT_FLOAT_EQ(cad->LengthValue(), 2500);
    e->strX = "3.25";
    view->OnDrawingEvent(503, reinterpret_cast<std::intptr_t>(e));
    EXPECT_EQ(HeightBox()->GetValue(), "3.25");
}

}  // namespace
