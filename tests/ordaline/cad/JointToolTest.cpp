// The joint tools: sleeves where a wall line crosses added lines, junction
// boxes on added wiring, fittings at the joints of added pipes, and the
// search for elements drawn twice (selected or recoloured).
#include "ToolTestSupport.h"

#include "Ordaline/control/JointTools.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using tooltest::ToolTest;

struct JointMark {
    double x, y;
    bool operator<(const JointMark& o) const { return std::tie(x, y) < std::tie(o.x, o.y); }
    bool operator==(const JointMark& o) const { return std::abs(x - o.x) < 1e-6 && std::abs(y - o.y) < 1e-6; }
};

void PrintTo(const JointMark& m, std::ostream* os)
{
    *os << "(" << m.x << ", " << m.y << ")";
}

std::vector<JointMark> JointMarksOf(const std::list<CCeliangLine*>& elements)
{
    std::vector<JointMark> marks;
    for (const CCeliangLine* e : elements) {
        EXPECT_EQ(e->iFlag, 3);
        EXPECT_EQ(e->iRowNum, -1);
        marks.push_back({e->dbPosX, e->dbPosY});
    }
    std::sort(marks.begin(), marks.end());
    return marks;
}

class JointToolTest : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        m_drawing.pProject = &m_project;
    }
    RowData& Row(int id, const std::string& size, const std::string& system = {})
    {
        auto row = std::make_unique<RowData>();
        row->iCount = id;
        row->strGuige = size;
        row->strXitong = system;
        m_project.pTable->listRow.push_back(std::move(row));
        return *m_project.pTable->listRow.back();
    }
    // A stored element linked to row `rowId` (−1: not added).
    CCeliangLine& Added(int kind, CadPoint b, CadPoint e, int rowId)
    {
        CCeliangLine* el = Model().NewCeliang();
        el->iFlag = kind;
        el->dbBx = b.x, el->dbBy = b.y, el->dbEx = e.x, el->dbEy = e.y;
        el->dbPosX = (b.x + e.x) / 2, el->dbPosY = (b.y + e.y) / 2;
        el->iRowNum = rowId;
        Model().m_mapCeliang[el->iNum] = el;
        return *el;
    }
    // An arc about `c` of radius r from angle a0 sweeping `sweep` degrees.
    CCeliangLine& AddedArc(CadPoint c, double r, double a0, double sweep, int rowId)
    {
        const double rad = 3.14159265358979323846 / 180;
        CCeliangLine& el = Added(1, {c.x + r * std::cos(a0 * rad), c.y + r * std::sin(a0 * rad)},
                                 {c.x + r * std::cos((a0 + sweep) * rad), c.y + r * std::sin((a0 + sweep) * rad)}, rowId);
        el.dbRadii = r;
        el.dbBeginAngle = a0;
        el.dbAngle = sweep;
        el.dbPosX = c.x + r * std::cos((a0 + sweep / 2) * rad);
        el.dbPosY = c.y + r * std::sin((a0 + sweep / 2) * rad);
        return el;
    }
    CCeliangLine& Current(int kind, CadPoint b, CadPoint e)
    {
        CCeliangLine& el = Added(kind, b, e, -1);
        Model().m_mapCeliang.erase(el.iNum);
        m_ctl->AddToCurrentMeasurement(&el);
        return el;
    }
    CCeliangLine& Point(int kind, CadPoint at, int rowId)
    {
        CCeliangLine& el = Added(kind, at, at, rowId);
        el.dbPosX = at.x, el.dbPosY = at.y;
        return el;
    }

    Project m_project;
};

// ---- sleeves -----------------------------------------------------------------------

TEST_F(JointToolTest, SleevesWhereTheWallLineCrossesAddedRows)
{
    RowData& water = Row(1, "DN50", "给水");
    water.strFenbu = "1F", water.strBuwei = "101", water.strZhilu = "JL-1", water.strBeizhu = "生活", water.strXishu = "2";
    Row(2, "DN25", "热水");
    Row(3, "DN20");
    Row(4, "DN15");
    // Row 1: two lines meeting on the wall (one sleeve) and one more line.
    Added(0, {0, 300}, {100, 300}, 1);
    Added(0, {100, 300}, {200, 300}, 1);
    Added(0, {0, 350}, {200, 350}, 1);
    AddedArc({100, -100}, 100, 45, 90, 2);        // passes the wall at (100, 0)
    Added(0, {300, 0}, {400, 0}, 3);              // never meets the wall
    Added(0, {0, 100}, {200, 100}, 4).m_bShown = 0;   // hidden: not measured
    Added(0, {0, 150}, {200, 150}, -1);           // not added
    Show();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 5; m_ctl->SetPrecisionSettings(s); }
    Current(0, {100, -200}, {100, 400});
    const int counter = Model().m_iCeliangNum;

    std::map<int, CountGroup> groups;
    m_log->onEvent = [&](DrawingEvent& e) {
        if (e.GetCode() == 507)
            groups = m_ctl->CountGroups();
    };
    m_ctl->ReadTaoguan();

    EXPECT_EQ(m_log->Codes(), (std::vector<int>{507, 318}));
    EXPECT_TRUE(m_ctl->CountGroups().empty());
    ASSERT_EQ(groups.size(), 2u);
    const CountGroup& g1 = groups.at(1);
    EXPECT_EQ(JointMarksOf(g1.listElements), (std::vector<JointMark>{{100, 300}, {100, 350}}));
    EXPECT_EQ(std::tie(g1.strItemName, g1.strUnit, g1.strFloor, g1.strRoom, g1.strSystem, g1.strBranch, g1.strUse,
                       g1.strMultiple),
              std::make_tuple(std::string("套管"), std::string("个"), std::string("1F"), std::string("101"),
                              std::string("给水"), std::string("JL-1"), std::string("生活"), std::string("2")));
    const CountGroup& g2 = groups.at(2);
    ASSERT_EQ(g2.listElements.size(), 1u);
    EXPECT_NEAR(g2.listElements.front()->dbPosX, 100, 1e-6);
    EXPECT_NEAR(g2.listElements.front()->dbPosY, 0, 1e-6);
    EXPECT_EQ(g2.strSystem, "热水");
    EXPECT_EQ(Model().m_iCeliangNum, counter + 3);
}

TEST_F(JointToolTest, SleevesWithoutACrossingLeaveTheDrawingAlone)
{
    struct Case {
        const char* name;
        bool wall;
        const char* message;
    };
    const Case cases[] = {
        {"no wall line", false, "请先画出与已添加测量线相交的当前测量线！"},
        {"wall line crossing nothing", true, "当前测量线没有与已添加测量线相交。"},
    };
    Row(1, "DN50");
    Added(0, {0, 0}, {200, 0}, 1);
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ctl->ClearCurrentMeasurement();
        if (c.wall)
            Current(0, {300, -100}, {300, 100});
        m_log->events.clear();
        const int counter = Model().m_iCeliangNum;
        platform::MessageRecorder messages;
        m_ctl->ReadTaoguan();
        EXPECT_EQ(messages.Texts(), (std::vector<wxString>{wxString::FromUTF8(c.message)}));
        EXPECT_TRUE(m_log->Codes().empty());
        EXPECT_EQ(Model().m_iCeliangNum, counter);
    }
}

// ---- fittings ----------------------------------------------------------------------

TEST_F(JointToolTest, FittingsAtTheJointsOfAddedPipes)
{
    Row(1, "DN50");
    Row(2, "DN25");
    Row(3, "DN100");
    // Elbow at (100, 0).
    Added(0, {0, 0}, {100, 0}, 1);
    Added(0, {100, 0}, {100, 100}, 1);
    // Tee at (300, 0), one branch ending 3 units off (within the join distance).
    Added(0, {200, 0}, {300, 0}, 1);
    Added(0, {300, 0}, {400, 0}, 1);
    Added(8, {302, 2}, {302, 100}, 1);
    // Tee where a branch ends on the middle of a run.
    Added(0, {0, 500}, {200, 500}, 1);
    Added(0, {100, 500}, {100, 600}, 1);
    // Cross of two sizes at (600, 0).
    Added(0, {500, 0}, {600, 0}, 1);
    Added(0, {600, 0}, {700, 0}, 1);
    Added(0, {600, 0}, {600, 100}, 2);
    Added(0, {600, 0}, {600, -100}, 2);
    // Size change in line at (900, 0); sizes order by their numbers.
    Added(0, {800, 0}, {900, 0}, 3);
    Added(0, {900, 0}, {1000, 0}, 1);
    // Straight on, same size: nothing; a bend of 3° within the 5° allowed: nothing.
    Added(0, {1100, 0}, {1200, 0}, 1);
    Added(0, {1200, 0}, {1300, 0}, 1);
    Added(0, {1400, 0}, {1500, 0}, 1);
    Added(0, {1500, 0}, {1600, 5.24}, 1);
    // Two pipes crossing without a joint (different levels): nothing.
    Added(0, {2000, -100}, {2000, 100}, 1);
    Added(0, {1900, 0}, {2100, 0}, 1);
    // A hidden pipe and an unlinked line at the elbow change nothing.
    Added(0, {100, 0}, {100, -100}, 1).m_bShown = 0;
    Added(0, {100, 0}, {200, 0}, -1);
    Show();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 5; m_ctl->SetPrecisionSettings(s); }
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDuanxianDu = 5; m_ctl->SetPrecisionSettings(s); }

    // As the view: the marks of 33 join the current measurement; the rows
    // of 316 are read there (their numbers must be in it).
    std::map<std::pair<std::string, std::string>, std::vector<JointMark>> fittings;
    m_log->onEvent = [&](DrawingEvent& e) {
        if (e.GetCode() != 316)
            return;
        for (CCeliangLine* mark : m_log->Elements())
            m_ctl->AddToCurrentMeasurement(mark);
        for (const RowData* row : m_ctl->PendingRows()) {
            EXPECT_EQ(std::tie(row->strDanwei, row->strXGongshi, row->strXishu, row->strDian),
                      std::make_tuple(std::string("个"), std::string("个数"), std::string("1"), std::string("0")));
            std::list<CCeliangLine*> marks;
            for (int num : row->listCL) {
                ASSERT_TRUE(m_ctl->CurrentElement(num)) << num;
                marks.push_back(m_ctl->CurrentElement(num));
            }
            fittings[{row->strMingcheng, row->strGuige}] = JointMarksOf(marks);
        }
    };
    m_ctl->ReadGuanjianBegin();

    EXPECT_EQ(m_log->Codes(), (std::vector<int>{33, 316, 318}));
    EXPECT_EQ(m_ctl->PendingRowCount(), 0u);   // the rows nobody took were freed
    const std::map<std::pair<std::string, std::string>, std::vector<JointMark>> expected{
        {{"弯头", "DN50"}, {{100, 0}}},
        {{"三通", "DN50"}, {{100, 500}, {902.0 / 3, 2.0 / 3}}},   // the middle of its ends
        {{"四通", "DN50×DN25"}, {{600, 0}}},
        {{"异径", "DN100×DN50"}, {{900, 0}}},
    };
    EXPECT_EQ(fittings, expected);
}

// Run after run, a fitting already counted is not counted again and the
// report says how many were new; only pipe routes give fittings: the bends
// of a wiring route and of a skirting are no elbows.
TEST_F(JointToolTest, FittingsAreCountedOnceAndOnlyOnPipes)
{
    Row(1, "DN50").strMingcheng = "镀锌钢管";
    Row(2, "BV-2.5").strMingcheng = "配线";
    Row(3, "").strMingcheng = "踢脚线";
    Row(4, "").strMingcheng = "给水管";
    // The pipe bends at (100, 0) and (100, 100); the wire at (500, 0), the
    // skirting at (900, 0); nothing of them is a fitting.
    Added(0, {0, 0}, {100, 0}, 1);
    Added(0, {100, 0}, {100, 100}, 1);
    Added(0, {100, 100}, {200, 100}, 1);
    Added(0, {400, 0}, {500, 0}, 2);
    Added(0, {500, 0}, {500, 100}, 2);
    Added(0, {800, 0}, {900, 0}, 3);
    Added(0, {900, 0}, {900, 100}, 3);
    Show();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 5; m_ctl->SetPrecisionSettings(s); }
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDuanxianDu = 5; m_ctl->SetPrecisionSettings(s); }
    std::vector<std::string> reports;
    m_ctl->SetPromptSink([&](const wxString& text) { reports.push_back(platform::ToUtf8(text)); });
    // As the view: the rows of 316 are stored with their marks.
    int nextRow = 10;
    std::vector<std::vector<JointMark>> runs;
    m_log->onEvent = [&](DrawingEvent& e) {
        if (e.GetCode() != 316)
            return;
        std::vector<JointMark> marks;
        for (RowData* pending : m_ctl->PendingRows()) {
            RowData& row = Row(++nextRow, pending->strGuige);
            row.strMingcheng = pending->strMingcheng;
            for (int num : pending->listCL) {
                CCeliangLine* mark = m_ctl->CurrentElement(num);
                mark->iRowNum = row.iCount;
                Model().m_mapCeliang[num] = mark;
                row.listCL.push_back(num);
                marks.push_back({mark->dbPosX, mark->dbPosY});
            }
        }
        std::sort(marks.begin(), marks.end());
        runs.push_back(marks);
    };
    m_log->onEvent = [&, view = m_log->onEvent](DrawingEvent& e) {
        if (e.GetCode() == 33)
            for (CCeliangLine* mark : *reinterpret_cast<std::vector<CCeliangLine*>*>(e.GetPayload()))
                m_ctl->AddToCurrentMeasurement(mark);
        view(e);
    };
    m_ctl->ReadGuanjianBegin();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<JointMark>{{100, 0}, {100, 100}}));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), "读取管件：找到管件2个，其中新的2个，生成数据行1行");

    // The same pipes again: nothing new. A new bend of another pipe: one.
    m_ctl->ReadGuanjianBegin();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(reports.back(), "读取管件：找到管件2个，都已计数，没有新的管件");
    Added(0, {200, 100}, {200, 300}, 4);
    m_ctl->ElementsChanged();
    m_ctl->ReadGuanjianBegin();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], (std::vector<JointMark>{{200, 100}}));
    EXPECT_EQ(reports.back(), "读取管件：找到管件3个，其中新的1个，生成数据行1行");
}

// ---- junction boxes ----------------------------------------------------------------

TEST_F(JointToolTest, JunctionBoxesAtBranchesAndAlongLongRuns)
{
    Row(1, "BV-3×2.5", "WL1");
    Row(2, "BV-3×2.5", "WL2");
    // WL1: a straight run of 2,500 in three lines: a box every 1,000, but
    // one is already marked at 2,000.
    Added(0, {0, 0}, {1000, 0}, 1);
    Added(0, {1000, 0}, {1800, 0}, 1);
    Added(0, {1800, 0}, {2500, 0}, 1);
    Point(3, {2002, 0}, -1);
    // WL2: three wires meet at (0, 1000); each shorter than 1,000.
    Added(0, {-500, 1000}, {0, 1000}, 2);
    Added(0, {0, 1000}, {500, 1000}, 2);
    Added(0, {0, 1000}, {0, 1500}, 2);
    // WL2: a run that bends (two runs of 900): no box along it.
    Added(0, {0, 3000}, {900, 3000}, 2);
    Added(0, {900, 3000}, {900, 3900}, 2);
    Show();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 5; m_ctl->SetPrecisionSettings(s); }
    { ordaline::WiringSettings s = m_ctl->WiringSettingsNow(); s.fDuanxian = 1000; m_ctl->SetWiringSettings(s); }
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDuanxianDu = 5; m_ctl->SetPrecisionSettings(s); }

    std::map<std::string, NamedGroup> groups;
    m_log->onEvent = [&](DrawingEvent& e) {
        if (e.GetCode() == 508)
            groups = m_ctl->NamedGroups();
    };
    const int counter = Model().m_iCeliangNum;
    m_ctl->ReadJiexianhe();

    EXPECT_EQ(m_log->Codes(), (std::vector<int>{508, 318}));
    EXPECT_TRUE(m_ctl->NamedGroups().empty());
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& [system, group] : groups) {
        EXPECT_EQ(group.strItemName, "接线盒");
        EXPECT_EQ(group.strUnit, "个");
        EXPECT_EQ(group.strLocation, system);
    }
    EXPECT_EQ(JointMarksOf(groups.at("WL1").listElements), (std::vector<JointMark>{{1000, 0}}));
    EXPECT_EQ(JointMarksOf(groups.at("WL2").listElements), (std::vector<JointMark>{{0, 1000}}));
    EXPECT_EQ(Model().m_iCeliangNum, counter + 2);
}

// ---- duplicates --------------------------------------------------------------------

class JointDuplicateTest : public JointToolTest {
protected:
    // Numbers of the elements in order: 1 kept; 2 reversed and 3 within the
    // distance repeat it; 4 lies outside; 5 a count, 6 repeats it, 7 a riser
    // on it is another kind; 8 and 9 arcs between the same ends bowing
    // apart; 10 a hidden copy of 1; 11 a current copy of 4.
    void Build()
    {
        Row(1, "DN50");
        all = {&Added(0, {0, 0}, {100, 0}, 1),
               &Added(0, {100, 0}, {0, 0}, 1),
               &Added(0, {0, 4}, {100, 4}, 1),
               &Added(0, {0, 10}, {100, 10}, 1),
               &Point(3, {500, 500}, 1),
               &Point(3, {503, 500}, 1),
               &Point(2, {500, 500}, 1),
               &AddedArc({300, 0}, 50, 0, 180, 1),
               &AddedArc({300, 0}, 50, 180, 180, 1),
               &Added(0, {0, 0}, {100, 0}, 1)};
        all[9]->m_bShown = 0;
        Show();
        all.push_back(&Current(0, {100, 10}, {0, 10}));
        { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fChongfu = 5; m_ctl->SetPrecisionSettings(s); }
    }
    std::vector<CCeliangLine*> Repeats() const { return {all[1], all[2], all[5], all[10]}; }
    std::vector<CCeliangLine*> all;
};

TEST_F(JointDuplicateTest, SelectsTheLaterCopies)
{
    Build();
    m_ctl->SelectElements({all[0]}, COrdaline::SelectHow::Replace);
    m_ctl->FindChongfu(0, nullptr);
    EXPECT_EQ(m_ctl->SelectedElements(), Repeats());
    EXPECT_EQ(all[0]->m_bSelected, 0);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{150, 318}));
}

// The copies' old and new colours go to the window as one undo step, which
// makes them (the drawing window's tests follow them there): the control
// changes no colour itself.
TEST_F(JointDuplicateTest, RecoloursTheCopiesAsOneUndoStep)
{
    Build();
    CAD_COLOR magenta{255, 0, 255};
    for (CCeliangLine* e : all)
        e->color = {0, 255, 0};
    m_ctl->FindChongfu(1, &magenta);

    EXPECT_EQ(m_log->Codes(), (std::vector<int>{519}));
    const auto* payload = m_log->PayloadOf<UndoModifyPayload>(519);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->iVariant, 3);
    std::vector<CCeliangLine*> recorded;
    for (const auto& r : payload->colourRecords) {
        recorded.push_back(r->pElement);
        EXPECT_EQ(std::tie(r->oldRed, r->oldGreen, r->oldBlue, r->newRed, r->newGreen, r->newBlue),
                  std::make_tuple(0, 255, 0, 255, 0, 255));
    }
    EXPECT_EQ(recorded, Repeats());
    for (CCeliangLine* e : all)
        EXPECT_EQ(std::tie(e->color.red, e->color.green), std::make_tuple(0, 255)) << e->iNum;
}

TEST_F(JointDuplicateTest, NothingRepeatedSaysSo)
{
    Row(1, "DN50");
    Added(0, {0, 0}, {100, 0}, 1);
    Added(0, {0, 20}, {100, 20}, 1);
    Show();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fChongfu = 5; m_ctl->SetPrecisionSettings(s); }
    platform::MessageRecorder messages;
    CAD_COLOR colour{255, 0, 255};
    for (int mode : {0, 1})
        m_ctl->FindChongfu(mode, &colour);
    EXPECT_EQ(messages.Texts(), (std::vector<wxString>(2, wxString::FromUTF8("没有找到重复的测量图元。"))));
    EXPECT_TRUE(m_log->Codes().empty());
}

// The grid search finds what comparing every element with every kept one
// finds, on a dense drawing where many points lie on cell borders.
TEST(JointDuplicateSearch, AgreesWithThePairwiseScan)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coord(0, 60), kind(0, 3), jitter(-3, 3);
    std::vector<std::unique_ptr<CCeliangLine>> pool;
    std::vector<CCeliangLine*> elements;
    for (int i = 0; i < 3000; ++i) {
        auto e = std::make_unique<CCeliangLine>();
        e->iNum = 3000 - i;   // numbers not in list order
        e->iFlag = kind(random);
        if (e->iFlag == 1)
            e->iFlag = 8;
        e->dbBx = coord(random) * 2.5, e->dbBy = coord(random) * 2.5;
        if (i > 0 && i % 4 == 0) {   // a near copy of an earlier one, often reversed
            const CCeliangLine& o = *elements[static_cast<std::size_t>(random() % elements.size())];
            e->iFlag = o.iFlag;
            const bool flip = random() % 2;
            e->dbBx = (flip ? o.dbEx : o.dbBx) + jitter(random), e->dbBy = (flip ? o.dbEy : o.dbBy) + jitter(random);
            e->dbEx = (flip ? o.dbBx : o.dbEx) + jitter(random), e->dbEy = (flip ? o.dbBy : o.dbEy) + jitter(random);
        } else {
            e->dbEx = coord(random) * 2.5, e->dbEy = coord(random) * 2.5;
        }
        e->dbPosX = e->dbBx, e->dbPosY = e->dbBy;
        elements.push_back(e.get());
        pool.push_back(std::move(e));
    }
    for (double tolerance : {0.0, 2.5, 4.0}) {
        SCOPED_TRACE(tolerance);
        std::vector<CCeliangLine*> sorted = elements;
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->iNum < b->iNum; });
        std::vector<CCeliangLine*> kept, expected;
        for (CCeliangLine* e : sorted) {
            const bool repeat = std::any_of(kept.begin(), kept.end(), [&](CCeliangLine* k) {
                return ordaline::joint::SameElement(*k, *e, tolerance);
            });
            (repeat ? expected : kept).push_back(e);
        }
        EXPECT_GT(expected.size(), 50u);
        EXPECT_EQ(ordaline::joint::FindDuplicates(elements, tolerance), expected);
    }
}

}  // namespace
