// The quick-wiring tools on a small plan: a distribution box and device
// marks of rows with systems and circuits, the view played by the test
// (651 fills the mark maps, 33 fills the current measurement, 311 and 316
// take what the current measurement holds, as the view's handlers do).
#include "ToolTestSupport.h"

#include "Ordaline/control/WiringRoute.h"
#include "Ordaline/control/WiringTools.h"
#include "platform/Message.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <map>
#include <set>

namespace wiringtest {

using namespace tooltest;
using ordaline::wiring::CWiringDlg;
using ordaline::wiring::WiringKind;
using ordaline::wiring::WiringTool;

struct Segment {
    double bx, by, ex, ey;
    bool operator==(const Segment&) const = default;
};

Segment SegmentOf(const CCeliangLine& e)
{
    return {e.dbBx, e.dbBy, e.dbEx, e.dbEy};
}

// What a handler of 311 or 316 was given: the texts and the elements it
// would link.
struct Commit {
    int code = 0;
    std::string room, item, location, size;
    std::set<int> lineKeys;
    std::vector<Segment> lines;
    std::vector<int> numbers;   // the row's (316) or the linked (311) element numbers
    int risers = 0;
};

class WiringToolTest : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        Show();
        m_ctl->SetCurrentProject(&m_project);
        { ordaline::WiringSettings s = m_ctl->WiringSettingsNow(); s.fShebei = 20; m_ctl->SetWiringSettings(s); }
        { ordaline::WiringSettings s = m_ctl->WiringSettingsNow(); s.iPeixian = 4; m_ctl->SetWiringSettings(s); }
        m_log->onEvent = [this](DrawingEvent& e) { ActAsView(e); };
    }

    // A row of the project with count marks at `points`.
    RowData& AddMarks(const char* name, const char* system, const char* branch, std::vector<CadPoint> points)
    {
        auto row = std::make_unique<RowData>();
        row->iCount = ++m_project.pTable->iRowCount;
        row->strMingcheng = name;
        row->strXitong = system;
        row->strZhilu = branch;
        row->strDrawName = m_drawing.strName;
        for (CadPoint p : points) {
            CCeliangLine* mark = Model().NewCeliang();
            mark->iFlag = 3;
            mark->dbPosX = mark->dbBx = mark->dbEx = p.x;
            mark->dbPosY = mark->dbBy = mark->dbEy = p.y;
            mark->iRowNum = row->iCount;
            Model().m_mapCeliang[mark->iNum] = mark;
            row->listCL.push_back(mark->iNum);
        }
        m_project.pTable->listRow.push_back(std::move(row));
        return *m_project.pTable->listRow.back();
    }

    void ActAsView(DrawingEvent& e)
    {
        const std::map<int, CCeliangLine*> current = m_ctl->CurrentMeasurement();
        if (e.GetCode() == 651) {
            std::map<int, CCeliangLine*> counts, boxes;
            for (const auto& row : m_project.pTable->listRow) {
                if (row->listCL.empty() || !Model().m_mapCeliang.count(row->listCL.front()))
                    continue;
                const std::string text = row->strMingcheng + row->strGuige;
                const bool box = text.find("箱") != std::string::npos || text.find("柜") != std::string::npos;
                for (int n : row->listCL)
                    if (auto at = Model().m_mapCeliang.find(n); at != Model().m_mapCeliang.end()) {
                        if (box)
                            boxes[n] = at->second;
                        counts[n] = at->second;
                    }
            }
            m_ctl->SetCountMarks(std::move(counts), std::move(boxes));
        } else if (e.GetCode() == 33) {
            for (CCeliangLine* el : *reinterpret_cast<std::vector<CCeliangLine*>*>(e.GetPayload()))
                m_ctl->AddToCurrentMeasurement(el);
        } else if (e.GetCode() == 311) {
            // One event for every circuit of the run, each with its own
            // elements; what a row links leaves the current measurement.
            auto* run = reinterpret_cast<LineGroups*>(e.GetPayload());
            ++m_runs;
            std::vector<int> linked;
            for (LineGroup& group : run->groups) {
                Commit c;
                c.code = 311;
                c.room = group.strRoom;
                c.item = group.strItemName;
                c.location = group.strLocation;
                for (const auto& [key, unused] : group.mapLines)
                    c.lineKeys.insert(key);
                for (CCeliangLine* el : group.listElements) {
                    const auto at = current.find(el->iNum);
                    const bool takes = at != current.end() && at->second == el &&
                                        (el->iFlag == 2 ? group.mapLines.count(0) > 0
                                                        : el->iFlag == 0 && group.mapLines.count(el->iLineCount) > 0);
                    if (!takes)
                        continue;
                    c.numbers.push_back(el->iNum);
                    if (el->iFlag == 2)
                        ++c.risers;
                    else
                        c.lines.push_back(SegmentOf(*el));
                }
                linked.insert(linked.end(), c.numbers.begin(), c.numbers.end());
                m_rows.push_back(std::make_unique<RowData>());
                group.pRow = m_rows.back().get();
                m_commits.push_back(c);
            }
            for (int n : linked)
                if (auto at = current.find(n); at != current.end())
                    m_ctl->RemoveFromCurrentMeasurement(*at->second);
        } else if (e.GetCode() == 316) {
            for (RowData* row : m_ctl->PendingRows()) {
                Commit c;
                c.code = 316;
                c.room = row->strBuwei;
                c.item = row->strMingcheng;
                c.location = c.size = row->strGuige;
                for (int n : row->listCL)
                    if (auto at = current.find(n); at != current.end()) {
                        c.numbers.push_back(n);
                        if (at->second->iFlag == 2)
                            ++c.risers;
                        else
                            c.lines.push_back(SegmentOf(*at->second));
                    }
                m_commits.push_back(c);
            }
            m_ctl->ClearCurrentMeasurement();
        }
    }

    WiringTool* Tool() { return dynamic_cast<WiringTool*>(m_ctl->ActiveTool()); }
    CWiringDlg* Window(WiringKind kind) { return CWiringDlg::Find(*m_ctl, kind); }
    void Press(CWiringDlg* window, int id)
    {
        auto* button = testsupport::FindControl<wxButton>(window, id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    // The 522 payloads, in order.
    std::vector<std::intptr_t> UndoModes() const
    {
        std::vector<std::intptr_t> modes;
        for (const ToolEvent& e : m_log->events)
            if (e.code == 522)
                modes.push_back(e.payload);
        return modes;
    }
    std::vector<int> CurrentNumbers() const
    {
        std::vector<int> numbers;
        for (CCeliangLine* el : m_ctl->CurrentElements())
            numbers.push_back(el->iNum);
        return numbers;
    }
    // An element the user measured before the tool: it must come through
    // the tool untouched.
    CCeliangLine* MeasuredBefore(int lineCount)
    {
        CCeliangLine* e = m_ctl->NewElement(0);
        e->dbBx = 10, e->dbBy = 400, e->dbEx = 60, e->dbEy = 400;
        e->iLineCount = lineCount;
        m_ctl->AddToCurrentMeasurement(e);
        return e;
    }

    Project m_project;
    std::vector<Commit> m_commits;
    int m_runs = 0;   // the 311 events
    std::vector<std::unique_ptr<RowData>> m_rows;
};

// The whole gesture with the pointer: a click near the box, three near the
// devices (within 设备距离, so the runs end on the marks), then 完成.
TEST_F(WiringToolTest, ElectricCircuitClickedBoxToDevicesBecomesOneRow)
{
    AddMarks("照明配电箱", "AL1", "", {{100, 100}});
    AddMarks("灯", "AL1", "WL1", {{300, 100}, {300, 300}, {500, 350}});
    m_ctl->DianqiBuxian();
    CWiringDlg* window = Window(WiringKind::Electric);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetTitle(), wxString::FromUTF8("电气快速布线"));
    EXPECT_EQ(m_ctl->Operation(), kOpElectricWiring);
    window->Move(m_frame->GetRect().GetRight() + 20, 60);
    testsupport::RunEventLoopFor(50ms);

    Click(106, 104);
    Click(296, 103);
    Click(305, 296);
    Click(497, 352);
    // Each click's run: aligned devices get one segment, the others two,
    // horizontal first; all from mark to mark.
    const std::vector<Segment> expected = {
        {100, 100, 300, 100}, {300, 100, 300, 300}, {300, 300, 500, 300}, {500, 300, 500, 350}};
    std::vector<Segment> lines;
    for (CCeliangLine* e : m_log->Elements()) {
        lines.push_back(SegmentOf(*e));
        EXPECT_EQ(e->iFlag, 0);
        EXPECT_EQ(e->iLineCount, 4);
    }
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(m_ctl->PipeRows().size(), 1u);
    EXPECT_EQ(m_ctl->PipeRows().front()->listCL.size(), 4u);

    Press(window, CWiringDlg::IDC_FINISH);
    // The window's undo mode ends first, so the step the view records for
    // the run is the drawing's own; then the circuit's row is handed over
    // whole with 311, its lines carrying the wires the row multiplies by.
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{651, 501, 522, 33, 33, 33, 522, 311, 603}));
    ASSERT_EQ(m_rows.size(), 1u);
    EXPECT_EQ(UndoModes(), (std::vector<std::intptr_t>{21, 20}));
    ASSERT_EQ(m_commits.size(), 1u);
    EXPECT_EQ(m_commits[0].item, "配线");
    EXPECT_EQ(m_commits[0].lineKeys, (std::set<int>{4}));
    EXPECT_EQ(m_commits[0].lines, expected);
    EXPECT_TRUE(m_ctl->CurrentElements().empty());
    EXPECT_TRUE(m_ctl->PipeRows().empty());
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(m_ctl->Operation(), kOpNone);
    EXPECT_EQ(m_ctl->AddBlocked(), 0);
}

// A click beside a device that has no mark yet ends the run on the
// device's insertion point, as a count mark placed there would stand, not
// where the pointer was.
TEST_F(WiringToolTest, RunsEndOnTheInsertionPointOfTheDeviceClicked)
{
    auto block = std::make_unique<CAD_BLOCK>();
    block->strName = "灯";
    auto circle = std::make_unique<CAD_CIRCLE>();
    circle->id = Model().NewId();
    circle->strLayer = "0";
    circle->dbRadius = 15;
    block->listEntities.push_back(CAD_META{CAD_KIND_CIRCLE, std::move(circle)});
    Model().m_mapBlocks[block->strName] = std::move(block);
    for (CadPoint at : {CadPoint{300, 100}, CadPoint{300, 300}}) {
        auto insert = std::make_unique<CAD_INSERT>();
        insert->id = Model().NewId();
        insert->strLayer = "0";
        insert->strBlockName = "灯";
        insert->ptInsert = at;
        Model().m_arrEntities.push_back(CAD_META{CAD_KIND_INSERT, std::move(insert)});
    }
    Model().LinkBlocks();
    Show();
    m_ctl->SetCurrentProject(&m_project);
    AddMarks("照明配电箱", "AL1", "", {{100, 100}});
    m_ctl->DianqiBuxian();
    CWiringDlg* window = Window(WiringKind::Electric);
    ASSERT_NE(window, nullptr);
    window->Move(m_frame->GetRect().GetRight() + 20, 60);
    testsupport::RunEventLoopFor(50ms);
    Click(104, 97);
    Click(304, 97);
    Click(297, 305);
    std::vector<Segment> lines;
    for (CCeliangLine* e : m_log->Elements())
        lines.push_back(SegmentOf(*e));
    EXPECT_EQ(lines, (std::vector<Segment>{{100, 100, 300, 100}, {300, 100, 300, 300}}));
    Press(window, CWiringDlg::IDC_CANCEL);
}

// Two circuits of the same line count and an element measured before: one
// 311 hands both over (stored together or not at all), each group with
// only its own circuit's elements, and the earlier element is neither
// linked nor lost. The box riser joins each circuit when a height is set.
TEST_F(WiringToolTest, TheCircuitsOfARunGoInOne311EachWithItsOwnElements)
{
    AddMarks("动力配电柜", "AP1", "", {{100, 100}});
    AddMarks("插座", "AP1", "WX1", {{300, 100}, {100, 300}});
    { ordaline::WiringSettings s = m_ctl->WiringSettingsNow(); s.strLiguanPdx = "1.5"; m_ctl->SetWiringSettings(s); }
    CCeliangLine* before = MeasuredBefore(4);
    m_ctl->DianqiBuxian();
    CWiringDlg* window = Window(WiringKind::Electric);
    ASSERT_NE(Tool(), nullptr);
    Tool()->ClickAt({101, 99});
    Tool()->ClickAt({299, 101});
    Tool()->NextCircuit();
    testsupport::FindControl<wxComboBox>(window, CWiringDlg::IDC_ROOM)->ChangeValue(wxString::FromUTF8("卧室"));
    Tool()->ClickAt({102, 297});
    EXPECT_EQ(m_ctl->PipeRows().size(), 2u);
    Press(window, CWiringDlg::IDC_FINISH);

    EXPECT_EQ(m_runs, 1);
    ASSERT_EQ(m_commits.size(), 2u);
    EXPECT_EQ(m_commits[0].lines, (std::vector<Segment>{{100, 100, 300, 100}}));
    EXPECT_EQ(m_commits[1].lines, (std::vector<Segment>{{100, 100, 100, 300}}));
    EXPECT_EQ(m_commits[0].room, "");
    EXPECT_EQ(m_commits[1].room, "卧室");
    for (const Commit& c : m_commits) {
        EXPECT_EQ(c.lineKeys, (std::set<int>{0, 4}));
        EXPECT_EQ(c.risers, 1);
    }
    EXPECT_EQ(CurrentNumbers(), (std::vector<int>{before->iNum}));
}

// Esc (and 取消) take the tool's lines out of the current measurement
// again: what was there before stays, nothing is committed.
TEST_F(WiringToolTest, CancelLeavesTheCurrentMeasurementAsItWas)
{
    AddMarks("配电箱", "AL1", "", {{100, 100}});
    AddMarks("灯", "AL1", "WL1", {{300, 200}, {500, 200}});
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "Esc" : "取消");
        m_commits.clear();
        m_log->events.clear();
        CCeliangLine* before = MeasuredBefore(2);
        const std::vector<int> was = CurrentNumbers();
        m_ctl->DianqiBuxian();
        ASSERT_NE(Tool(), nullptr);
        Tool()->ClickAt({100, 100});
        Tool()->ClickAt({300, 200});
        Tool()->NextCircuit();
        Tool()->ClickAt({500, 200});
        EXPECT_EQ(m_ctl->CurrentCount(), was.size() + 4);
        if (way == 0)
            m_ctl->OnKeyDown(WXK_ESCAPE, 1, 0);
        else
            Press(Window(WiringKind::Electric), CWiringDlg::IDC_CANCEL);
        EXPECT_EQ(CurrentNumbers(), was);
        EXPECT_TRUE(m_commits.empty());
        EXPECT_TRUE(m_ctl->PipeRows().empty());
        EXPECT_EQ(m_log->Codes().back(), 522);
        EXPECT_EQ(UndoModes(), (std::vector<std::intptr_t>{21, 20}));
        EXPECT_FALSE(Window(WiringKind::Electric)->IsShown());
        EXPECT_EQ(m_ctl->Operation(), kOpNone);
        m_ctl->RemoveFromCurrentMeasurement(*before);
    }
}

// A chain of five heads: each run's size follows the heads it feeds (5, 4,
// 3, 2, 1), one pending row per size; a riser at every head.
TEST_F(WiringToolTest, SprinklerPipeSizesStepWithTheHeadsDownstream)
{
    AddMarks("喷头", "", "", {{200, 100}, {300, 100}, {400, 100}, {500, 100}, {600, 100}});
    { ordaline::WiringSettings s = m_ctl->WiringSettingsNow(); s.strLiguanPlt = "0.3"; m_ctl->SetWiringSettings(s); }
    m_ctl->XiaofangBuxian();
    EXPECT_EQ(m_ctl->FireWiringOpen(), 1);
    CWiringDlg* window = Window(WiringKind::Fire);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->PipeItemName(), "镀锌钢管");
    ASSERT_NE(Tool(), nullptr);
    Tool()->ClickAt({100, 100});
    for (double x : {202.0, 298.0, 401.0, 503.0, 597.0})
        Tool()->ClickAt({x, 104});
    for (CCeliangLine* e : m_log->Elements()) {
        if (e->iFlag == 2) {
            EXPECT_EQ(e->strX, "0.3");
        }
    }
    Press(window, CWiringDlg::IDC_FINISH);

    const std::vector<int> codes = m_log->Codes();
    EXPECT_EQ(std::vector<int>(codes.end() - 3, codes.end()), (std::vector<int>{522, 316, 603}));
    ASSERT_EQ(m_commits.size(), 4u);
    const struct {
        const char* size;
        std::vector<Segment> lines;
        int risers;
    } expected[] = {
        {"DN25", {{500, 100, 600, 100}}, 5},
        {"DN32", {{300, 100, 400, 100}, {400, 100, 500, 100}}, 0},
        {"DN40", {{200, 100, 300, 100}}, 0},
        {"DN50", {{100, 100, 200, 100}}, 0},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].size);
        EXPECT_EQ(m_commits[i].size, expected[i].size);
        EXPECT_EQ(m_commits[i].item, "镀锌钢管");
        EXPECT_EQ(m_commits[i].lines, expected[i].lines);
        EXPECT_EQ(m_commits[i].risers, expected[i].risers);
    }
    EXPECT_EQ(m_ctl->PendingRowCount(), 0u);
    EXPECT_EQ(m_ctl->FireWiringOpen(), 0);
}

// System wiring: routing the circuit picked in the window runs from the box
// to its devices, nearest first; that circuit is the window's text.
TEST_F(WiringToolTest, SystemWiringRoutesThePickedCircuit)
{
    AddMarks("配电箱", "AL1", "", {{100, 100}});
    AddMarks("灯", "AL1", "WL1", {{500, 100}, {300, 100}});
    AddMarks("插座", "AL1", "WX1", {{100, 300}});
    m_ctl->DianqiBuxianPeidianxiang();
    CWiringDlg* window = Window(WiringKind::System);
    ASSERT_NE(window, nullptr);
    auto* systems = testsupport::FindControl<wxListBox>(window, CWiringDlg::IDC_SYSTEMS);
    ASSERT_EQ(systems->GetCount(), 2u);
    EXPECT_EQ(m_ctl->GetXitongEndText(), "");
    systems->SetSelection(0);
    Press(window, CWiringDlg::IDC_ROUTE);
    Press(window, CWiringDlg::IDC_ROUTE);   // a second time routes nothing more
    EXPECT_EQ(m_ctl->GetXitongEndText(), "AL1/WL1");
    Press(window, CWiringDlg::IDC_FINISH);

    EXPECT_EQ(UndoModes(), (std::vector<std::intptr_t>{31, 30}));
    ASSERT_EQ(m_commits.size(), 1u);
    EXPECT_EQ(m_commits[0].lines, (std::vector<Segment>{{100, 100, 300, 100}, {300, 100, 500, 100}}));
    EXPECT_EQ(m_ctl->GetXitongEndText(), "");
}

// 整体布线: every circuit of every system with a marked box, all in one
// 311. Devices of a system without a box (or whose box was
// deleted) and hidden marks are not wired; a drawing with nothing to wire
// says so.
TEST_F(WiringToolTest, WholeDrawingWiresEveryCircuitOfEverySystem)
{
    platform::MessageRecorder messages;
    m_ctl->AllTuzhiBuxian();
    EXPECT_EQ(messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("没有可以布线的配电箱和设备！")}));
    EXPECT_TRUE(m_commits.empty());

    AddMarks("配电箱", "AL1", "", {{100, 100}});
    AddMarks("配电箱", "AL2", "", {{600, 100}});
    AddMarks("灯", "AL1", "WL1", {{100, 300}, {100, 200}});
    AddMarks("插座", "AL1", "WX1", {{300, 150}});
    AddMarks("灯", "AL2", "WL1", {{600, 250}});
    AddMarks("灯", "AL3", "WL1", {{700, 400}});
    // The box of AL3 was deleted since the marks were last collected.
    RowData& gone = AddMarks("配电箱", "AL3", "", {{700, 100}});
    m_ctl->SetCountMarks(m_ctl->CountMarks(), {{gone.listCL.front(), Model().m_mapCeliang[gone.listCL.front()]}});
    Model().m_mapCeliang.erase(gone.listCL.front());
    RowData& hidden = AddMarks("灯", "AL2", "WL2", {{650, 300}});
    Model().m_mapCeliang[hidden.listCL.front()]->m_bShown = 0;
    m_log->events.clear();
    m_ctl->AllTuzhiBuxian();

    std::vector<int> codes = m_log->Codes();
    codes.erase(std::remove(codes.begin(), codes.end(), 33), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{651, 311, 603}));
    ASSERT_EQ(m_commits.size(), 3u);
    EXPECT_EQ(m_commits[0].lines, (std::vector<Segment>{{100, 100, 100, 200}, {100, 200, 100, 300}}));
    EXPECT_EQ(m_commits[1].lines, (std::vector<Segment>{{100, 100, 300, 100}, {300, 100, 300, 150}}));
    EXPECT_EQ(m_commits[2].lines, (std::vector<Segment>{{600, 100, 600, 250}}));
    for (const Commit& c : m_commits)
        EXPECT_EQ(c.lineKeys, (std::set<int>{4}));
    EXPECT_TRUE(m_ctl->CurrentElements().empty());
    EXPECT_TRUE(m_ctl->PipeRows().empty());
}

// A circuit's row is named after the room its first device stands in: the
// smallest boundary of the kinds the settings allow, named by the text
// inside it. A frozen room's boundary and text are not seen.
TEST_F(WiringToolTest, CircuitsTakeTheRoomOfTheirFirstDevice)
{
    auto add = [&](std::unique_ptr<CAD_ENTITY> e, int kind, const char* layer = "0") {
        e->id = Model().NewId();
        e->strLayer = layer;
        Model().m_arrEntities.push_back(CAD_META{kind, std::move(e)});
    };
    auto text = [&](CadPoint at, const char* s, const char* layer = "0") {
        auto t = std::make_unique<CAD_TEXT>();
        t->ptInsert = at;
        t->dbHeight = 10;
        t->strText = s;
        add(std::move(t), CAD_KIND_TEXT, layer);
    };
    auto polyline = std::make_unique<CAD_LWPOLYLINE>();
    polyline->iFlags = 1;
    for (CadPoint p : {CadPoint{150, 150}, CadPoint{450, 150}, CadPoint{450, 450}, CadPoint{150, 450}})
        polyline->listPoints.push_back({p.x, p.y});
    add(std::move(polyline), CAD_KIND_LWPOLYLINE);
    text({300, 420}, "卧室");
    auto circle = std::make_unique<CAD_CIRCLE>();
    circle->ptCenter = {600, 300};
    circle->dbRadius = 80;
    add(std::move(circle), CAD_KIND_CIRCLE);
    text({590, 340}, "厨房");
    auto frozen = std::make_unique<CAD_CIRCLE>();
    frozen->ptCenter = {300, 250};
    frozen->dbRadius = 40;
    add(std::move(frozen), CAD_KIND_CIRCLE, "FROZEN");
    text({300, 260}, "储藏", "FROZEN");
    // Walls drawn as separate lines that cross at the corners, one of them
    // a polyline, with a piece of wall standing into the room.
    auto wall = [&](CadPoint from, CadPoint to) {
        auto l = std::make_unique<CAD_LINE>();
        l->ptBegin = from;
        l->ptEnd = to;
        add(std::move(l), CAD_KIND_LINE);
    };
    wall({700, 450}, {700, 750});
    wall({650, 500}, {950, 500});
    wall({650, 700}, {950, 700});
    wall({700, 640}, {760, 640});
    auto bent = std::make_unique<CAD_LWPOLYLINE>();
    for (CadPoint p : {CadPoint{880, 450}, CadPoint{880, 600}, CadPoint{900, 620}, CadPoint{900, 750}})
        bent->listPoints.push_back({p.x, p.y});
    add(std::move(bent), CAD_KIND_LWPOLYLINE);
    text({790, 670}, "书房");
    text({980, 600}, "走廊");
    CAD_LAYER frozenLayer;
    frozenLayer.strName = "FROZEN";
    frozenLayer.bFrozen = 1;
    Model().m_mapLayers["FROZEN"] = frozenLayer;
    Show();
    m_ctl->SetCurrentProject(&m_project);
    AddMarks("配电箱", "AL1", "", {{100, 100}});
    AddMarks("灯", "AL1", "WL1", {{300, 250}});
    AddMarks("插座", "AL1", "WX1", {{600, 300}});
    AddMarks("插座", "AL1", "WX2", {{800, 600}});

    const struct {
        int polylines, circles, crossings;
        std::vector<std::string> rooms;
    } cases[] = {
        {1, 1, 0, {"卧室", "厨房", ""}},
        {0, 1, 0, {"", "厨房", ""}},
        {1, 0, 0, {"卧室", "", ""}},
        {1, 1, 1, {"卧室", "厨房", "书房"}},
        // A closed polyline is a room of its own kind, not a crossing of lines.
        {0, 0, 1, {"", "", "书房"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.polylines << c.circles << c.crossings);
        { ordaline::WiringSettings s = m_ctl->WiringSettingsNow(); s.iDuoduanxian = c.polylines; m_ctl->SetWiringSettings(s); }
        { ordaline::WiringSettings s = m_ctl->WiringSettingsNow(); s.iYuan = c.circles; m_ctl->SetWiringSettings(s); }
        { ordaline::WiringSettings s = m_ctl->WiringSettingsNow(); s.iJiaodian = c.crossings; m_ctl->SetWiringSettings(s); }
        m_commits.clear();
        m_ctl->AllTuzhiBuxian();
        std::vector<std::string> rooms;
        for (const Commit& commit : m_commits)
            rooms.push_back(commit.room);
        EXPECT_EQ(rooms, c.rooms);
    }
}

// A click that is nearly level with the previous point (within the join
// distance) runs straight along the axis; otherwise horizontal, then
// vertical; a click on the previous point makes nothing.
TEST(WiringRoute, RunsFollowTheAxes)
{
    using ordaline::wiring::OrthogonalRun;
    const struct {
        CadPoint to;
        double tolerance;
        std::vector<Segment> run;
    } cases[] = {
        {{300, 100}, 0, {{100, 100, 300, 100}}},
        {{300, 103}, 5, {{100, 100, 300, 100}}},
        {{98, 400}, 5, {{100, 100, 100, 400}}},
        {{300, 103}, 0, {{100, 100, 300, 100}, {300, 100, 300, 103}}},
        {{300, 400}, 5, {{100, 100, 300, 100}, {300, 100, 300, 400}}},
        {{-200, -50}, 5, {{100, 100, -200, 100}, {-200, 100, -200, -50}}},
        {{102, 101}, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y << " ±" << c.tolerance);
        std::vector<Segment> run;
        for (const auto& s : OrthogonalRun({100, 100}, c.to, c.tolerance))
            run.push_back({s.a.x, s.a.y, s.b.x, s.b.y});
        EXPECT_EQ(run, c.run);
    }
}

// The undo history of the window's mode gives pipe rows back and takes
// them away again: the window's list follows, a row is listed once.
TEST_F(WiringToolTest, PipeRowsFollowTheUndoReplay)
{
    AddMarks("配电箱", "AL1", "", {{100, 100}});
    m_ctl->DianqiBuxian();
    CWiringDlg* window = Window(WiringKind::Electric);
    Tool()->ClickAt({100, 100});
    Tool()->ClickAt({200, 100});
    auto* list = testsupport::FindControl<wxListCtrl>(window, CWiringDlg::IDC_CIRCUITS);
    ASSERT_EQ(list->GetItemCount(), 1);
    RowData* row = m_ctl->PipeRows().front();
    m_ctl->GeipaishuiDelRow(row);
    EXPECT_EQ(list->GetItemCount(), 0);
    m_ctl->GeipaishuiAddRow(row);
    m_ctl->GeipaishuiAddRow(row);
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(m_ctl->PipeRows().size(), 1u);
    Press(window, CWiringDlg::IDC_CANCEL);
}

}  // namespace wiringtest
