// The drawing window's own commands and the view's small events: closing
// with a measurement not yet added, selecting the current elements with an
// undo step, the element lock, the rows and the layers of the selection,
// the window's keys, the summary button, and the events that hand
// application state to the control.
#include "drawing/DrawingWindowFixture.h"
#include "app/MainFrame.h"
#include "ui/MainToolBar.h"
#include "drawing/ChildFrame.h"
#include "drawing/Chexiao.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/DialogCeng.h"
#include "platform/vuravo/VuRaVO.h"
#include "drawing/DialogShowSelectRows.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/DrawingEvent.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/Ordaline.h"
#include "ui/VeltranoDoc.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstddef>

using namespace managertest;

namespace {

// Sits in front of the canvas and notes the codes of the control's events,
// passing each on.
class EventCodes : public wxEvtHandler {
public:
    EventCodes() { Bind(EVT_DRAWING_EVENT, [this](DrawingEvent& e) { codes.push_back(e.GetCode()); e.Skip(); }); }
    std::vector<int> codes;
    bool Saw(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
};

class DrawingFrameTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}, {"墙", {0, 0}, {0, 1000}}, {"门", {0, 600}, {1000, 600}}});
    }

    void TearDown() override
    {
        if (m_codes && m_host)
            m_host->RemoveEventHandler(m_codes.get());
        ManagerTest::TearDown();
    }

    // Notes the codes the control sends from now on.
    EventCodes& WatchEvents(CChildFrame* frame)
    {
        m_host = frame->GetCanvas();
        m_codes = std::make_unique<EventCodes>();
        m_host->PushEventHandler(m_codes.get());
        return *m_codes;
    }

    // An element of the current measurement, or an added one linked to row `row`.
    static CCeliangLine* Element(COrdaline* cad, int kind, int row = -1)
    {
        CCeliangLine* e = cad->NewElement(kind);
        e->dbEx = 100;
        e->iRowNum = row;
        if (row == -1)
            cad->AddToCurrentMeasurement(e);
        return e;
    }

    // The steps the window's undo history holds.
    static std::size_t UndoSteps(CChildFrame* frame)
    {
        return dynamic_cast<CVeltranoView&>(*frame->GetView()).m_pChexiao->UndoList(0).size();
    }

    wxWeakRef<wxWindow> m_host;
    std::unique_ptr<EventCodes> m_codes;
};

TEST_F(DrawingFrameTest, ClosingAsksAboutAMeasurementNotYetAdded)
{
    Start();
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);
    Element(cad, 0);
    EXPECT_TRUE(frame->HoldsPendingMeasurement());

    const wxString question = wxString::FromUTF8("图形区还存在当前测量图元没有添加到工程，是否继续退出图形窗口？");
    m_messages.Answer(platform::MessageAnswer::No);
    Command(frame, 32921);  // 退出
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{question});
    ASSERT_EQ(FindFrame(), frame) << "No keeps the window";

    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::Yes);
    Command(frame, 32921);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{question});
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return FindFrame() == nullptr; }, 3s));

    // A row taken out for change and not added again: the second question.
    frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    RowData takenOut;
    takenOut.strMingcheng = "灯具";
    takenOut.strGong = "1+1=2.00";
    frame->m_wndAddPage->m_pRowBeingModified = &takenOut;
    const wxString rowQuestion =
        wxString::FromUTF8("数据行“灯具”（1+1=2.00）正在修改，没有添加到工程。工程中此行保持修改前的样子，"
                           "所作修改不保留。是否继续退出图形窗口？");
    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::No);
    Command(frame, 32921);
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{rowQuestion});
    ASSERT_EQ(FindFrame(), frame) << "No keeps the window";
    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::Yes);
    Command(frame, 32921);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{rowQuestion});
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return FindFrame() == nullptr; }, 3s));

    // Nothing pending: the window closes without a question.
    frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    m_messages.Clear();
    Command(frame, 32921);
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return FindFrame() == nullptr; }, 3s));
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(DrawingFrameTest, SelectionCommandsSelectTheCurrentElementsByKind)
{
    Start();
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);
    CCeliangLine* line = Element(cad, 0);
    CCeliangLine* arc = Element(cad, 1);
    CCeliangLine* added = Element(cad, 0, 7);
    EventCodes& events = WatchEvents(frame);

    struct Case {
        int command;
        std::vector<CCeliangLine*> selected;
    };
    const Case cases[] = {
        {37251, {line, arc}},   // 选中当前测量图元
        {37253, {line, arc}},   // 选中当前测量线
        {37252, {}},            // the current risers: there are none
    };
    std::size_t steps = UndoSteps(frame);
    for (const Case& c : cases) {
        cad->SelectElements({added}, COrdaline::SelectHow::Replace);
        events.codes.clear();
        Command(frame, c.command);
        std::vector<CCeliangLine*> selected(cad->SelectedElements());
        std::sort(selected.begin(), selected.end());
        std::vector<CCeliangLine*> expected = c.selected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected) << c.command;
        for (CCeliangLine* e : {line, arc, added})
            EXPECT_EQ(e->m_bSelected != 0, std::count(expected.begin(), expected.end(), e) == 1) << c.command;
        EXPECT_TRUE(events.Saw(150)) << c.command;
        // Something was selected before: the change is an undo step.
        EXPECT_EQ(UndoSteps(frame), ++steps) << c.command;
    }

    // A riser joins; nothing selected or picked before and nothing to
    // select: no undo step.
    CCeliangLine* riser = Element(cad, 2);
    cad->QuXiaoXuanZe();
    events.codes.clear();
    Command(frame, 37252);
    EXPECT_EQ(cad->SelectedElements(),
              std::vector<CCeliangLine*>{riser});
    EXPECT_EQ(UndoSteps(frame), ++steps);
    cad->RemoveFromCurrentMeasurement(*riser);
    cad->QuXiaoXuanZe();
    events.codes.clear();
    Command(frame, 37252);
    EXPECT_EQ(UndoSteps(frame), steps);
    EXPECT_TRUE(cad->SelectedElements().empty());
}

TEST_F(DrawingFrameTest, TheLockKeepsAddedElementsOutOfTheSelection)
{
    Start();
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);
    frame::CMainToolBar& bar = m_mainFrame->GetMainToolBar();
    const int lockButton = bar.CommandToIndex(32954);
    m_mainFrame->m_iLockFlag = 0;
    CCeliangLine* current = Element(cad, 0);
    CCeliangLine* added = Element(cad, 0, 3);
    EventCodes& events = WatchEvents(frame);

    // One of the two selected is added: the other stays, with the box.
    cad->SelectElements({current, added}, COrdaline::SelectHow::Replace);
    Command(frame, 32954);
    EXPECT_EQ(cad->LockAdded(), 1);
    EXPECT_EQ(cad->SelectedElements(),
              std::vector<CCeliangLine*>{current});
    EXPECT_EQ(added->m_bSelected, 0);
    EXPECT_FALSE(cad->AcceptsElement(*added));
    EXPECT_TRUE(events.Saw(150));
    EXPECT_EQ(bar.GetButtonImage(lockButton), 82);
    EXPECT_EQ(m_mainFrame->m_iLockFlag, 1);

    // Unlocked, added elements can be selected again.
    Command(frame, 32954);
    EXPECT_EQ(cad->LockAdded(), 0);
    EXPECT_TRUE(cad->AcceptsElement(*added));
    EXPECT_EQ(bar.GetButtonImage(lockButton), 36);
    EXPECT_EQ(m_mainFrame->m_iLockFlag, 0);

    // Only added elements selected: the selection empties and the box hides.
    cad->SelectElements({added}, COrdaline::SelectHow::Replace);
    events.codes.clear();
    Command(frame, 32954);
    EXPECT_TRUE(cad->SelectedElements().empty());
    EXPECT_TRUE(events.Saw(151));
    EXPECT_FALSE(events.Saw(150));
}

TEST_F(DrawingFrameTest, RowsOfTheSelectionNeedAnAddedElement)
{
    Start();
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    COrdaline* cad = frame->GetCadControl();
    auto* view = dynamic_cast<CVeltranoView*>(frame->GetView());
    ASSERT_TRUE(cad && view);
    TableClass& table = *view->m_pProject->pTable;
    for (int id : {41, 42}) {
        auto row = std::make_unique<RowData>();
        row->iCount = id;
        row->strMingcheng = id == 41 ? "配管" : "配线";
        row->strDrawName = "一层";
        table.listRow.push_back(std::move(row));
    }

    // Ctrl+E with only a current element selected.
    cad->SelectElements({Element(cad, 0)}, COrdaline::SelectHow::Replace);
    m_messages.Clear();
    cad->SetFocus();
    wxUIActionSimulator keys;
    keys.Char('e', wxMOD_CONTROL);
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !m_messages.Texts().empty(); }, 3s));
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("请选中要查看的已添加测量图元！")});

    cad->SelectElements({Element(cad, 0, 42)}, COrdaline::SelectHow::Add);
    m_messages.Clear();
    Command(frame, 37314);
    EXPECT_TRUE(m_messages.Texts().empty());
    auto* dialog = dynamic_cast<CDialogShowSelectRows*>(wxWindow::FindWindowById(CDialogShowSelectRows::IDD, frame));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    ASSERT_EQ(dialog->m_listRows.size(), 1u);
    EXPECT_EQ(dialog->m_listRows[0]->strMingcheng, "配线");
}

TEST_F(DrawingFrameTest, SmallEventsHandStateToTheControl)
{
    Start();
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    COrdaline* cad = frame->GetCadControl();
    auto* view = dynamic_cast<CVeltranoView*>(frame->GetView());
    ASSERT_TRUE(cad && view);

    const int copied = CVeltranoApp::m_iElementsCopied;
    CVeltranoApp::m_iElementsCopied = 1;
    view->OnDrawingEvent(303, 0);
    EXPECT_EQ(cad->ElementsCopied(), 1);
    CVeltranoApp::m_iElementsCopied = copied;

    // The attribute box: 149 shows it, 151 hides it.
    cad->SelectElements({Element(cad, 0)}, COrdaline::SelectHow::Replace);
    view->OnDrawingEvent(149, 0);
    ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*cad, false);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsShown());
    view->OnDrawingEvent(151, 0);
    EXPECT_FALSE(box->IsShown());

    // 305 and 501 append the project's floors, rooms, systems and branches.
    {
        ManageFile file;
        platform::Database& db = view->m_pProject->Db();
        file.Access_WriteFenbu(db, "一层");
        file.Access_WriteBuwei(db, "101");
    }
    cad->EmptyItemLists();
    view->OnDrawingEvent(305, 0);
    view->OnDrawingEvent(501, 0);
    EXPECT_EQ(cad->Floors(), (std::vector<std::string>{"一层", "一层"}));
    EXPECT_EQ(cad->Rooms(), (std::vector<std::string>{"101", "101"}));

    // 509: the value the box edits, by its name, evaluated.
    struct Case {
        const char* name;
        const char* expected;
    };
    for (const Case& c : {Case{"系数", "6.00"}, Case{"长度", "2.50"}, Case{"高度", ""}, Case{"线根数", ""}}) {
        CCeliangLine probe;
        probe.strX = "2*3";
        probe.strL = "5/2";
        probe.strW = "";
        probe.m_strAttrName = c.name;
        probe.m_strAttrValue = "old";
        view->OnDrawingEvent(509, reinterpret_cast<std::intptr_t>(&probe));
        EXPECT_EQ(probe.m_strAttrValue, c.expected) << c.name;
    }
}

TEST_F(DrawingFrameTest, ComboBoxLayersKeysAndPanePlaces)
{
    Start();
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);

    // 刷新 clears the selection and shows hidden elements again.
    CCeliangLine* hidden = Element(cad, 0);
    cad->SelectElements({hidden}, COrdaline::SelectHow::Replace);
    cad->HideCeliangTuyuan();
    ASSERT_EQ(hidden->m_bShown, 0);
    Command(frame, 32940);
    EXPECT_EQ(hidden->m_bShown, 1);
    EXPECT_TRUE(cad->SelectedElements().empty());
    cad->ClearCurrentMeasurement();

    // The drawing combo box shows with the drawing window.
    frame::CMainToolBar& bar = m_mainFrame->GetMainToolBar();
    wxActivateEvent activate(wxEVT_ACTIVATE, true, frame->GetId());
    frame->GetEventHandler()->ProcessEvent(activate);
    EXPECT_TRUE(bar.IsButtonVisible(bar.CommandToIndex(32952)));

    // The layer window counts the entities of each layer; a layer holding
    // a pick that no tick made turns light blue as the picks change.
    DissectCadFile& plan = cad->Model()->Dissect();
    Command(frame, 37520);
    CDialogCeng* layers = frame->LayerDialog();
    ASSERT_NE(layers, nullptr);
    EXPECT_TRUE(layers->IsShown());
    CVuRaVO& grid = layers->Grid();
    ASSERT_EQ(grid.RowGetCount(), 3);
    EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(1, CDialogCeng::kNameColumn)), "墙");
    EXPECT_EQ(grid.CellGetValue(1, CDialogCeng::kTotalColumn), "2");
    EXPECT_EQ(grid.CellGetValue(2, CDialogCeng::kTotalColumn), "1");
    cad->PickEntities({&plan.m_arrEntities[2]}, COrdaline::SelectHow::Replace);
    cad->Send(525);
    EXPECT_FALSE(grid.CellGetChecked(2, CDialogCeng::kTickColumn));
    EXPECT_EQ(grid.RowGetBackColor(2), long(CDialogCeng::kHandPickedColour));
    EXPECT_NE(grid.RowGetBackColor(1), long(CDialogCeng::kHandPickedColour));

    // A key that reaches the frame goes to the drawing (F9: snapping).
    const bool snap = cad->SnapOn();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_F9;
    frame->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(cad->SnapOn(), !snap);

    // 恢复属性窗口位置 docks every pane at its place, a floating one too.
    wxAuiManager& panes = frame->GetAuiManager();
    panes.GetPane(frame->m_wndOutput).Float();
    panes.GetPane(frame->m_wndAddPage).Left();
    panes.Update();
    Command(frame, 37541);
    EXPECT_TRUE(panes.GetPane(frame->m_wndOutput).IsDocked());
    EXPECT_EQ(panes.GetPane(frame->m_wndOutput).dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_EQ(panes.GetPane(frame->m_wndAddPage).dock_direction, wxAUI_DOCK_RIGHT);
}

TEST_F(DrawingFrameTest, CtrlBReachesTheQuantitySplit)
{
    Start();
    PlanWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenLoadedPlan([](const Project&) { return true; }, window));
    // Under review the split refuses before it asks anything.
    window.view->m_pProject->iShenji = 1;
    m_messages.Clear();
    window.cad->SetFocus();
    wxUIActionSimulator keys;
    keys.Char('b', wxMOD_CONTROL);
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !m_messages.Texts().empty(); }, 3s));
    window.view->m_pProject->iShenji = 0;
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("审核状态下不允许使用此功能！")});
}

TEST_F(DrawingFrameTest, TheSummaryButtonOpensTheProjectsSummaryWindowOnce)
{
    Start();
    PlanWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenLoadedPlan([](const Project&) { return true; }, window));
    CChildFrame* frame = window.frame;
    CVeltranoView* view = window.view;
    const auto tableWindows = [&] {
        std::vector<CTableFrame*> found;
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* table = dynamic_cast<CTableFrame*>(child); table && !wxTheApp->IsScheduledForDestruction(table))
                found.push_back(table);
        return found;
    };
    // 切换到汇总表视图 on the main toolbar, clicked while the drawing window is in front.
    wxAuiToolBar* tools = m_mainFrame->GetMainToolBar().GetBar();
    const auto clickSummary = [&] {
        frame->Activate();
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return m_mainFrame->GetActiveChild() == frame; }, 3s));
        tools->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
        ASSERT_TRUE(tools->GetToolEnabled(37257));
        const wxRect rect = tools->GetToolRect(37257);
        ASSERT_FALSE(rect.IsEmpty());
        m_mouse.MouseMove(tools->ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
        testsupport::RunEventLoopFor(50ms);
        m_mouse.MouseClick();
        testsupport::RunEventLoopFor(100ms);
    };
    ASSERT_NO_FATAL_FAILURE(clickSummary());
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return tableWindows().size() == 1; }, 3s));
    CTableFrame* table = tableWindows()[0];
    auto* document = dynamic_cast<CVeltranoDoc*>(table->GetDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->m_pTable, view->m_pProject->pTable.get());
    EXPECT_EQ(dynamic_cast<CTableView*>(table->GetView())->TableKind(), "工程量汇总表");
    EXPECT_TRUE(table->GetTitle().StartsWith(wxString::FromUTF8("工程量汇总表")));
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return m_mainFrame->GetActiveChild() == table; }, 3s));

    // Again from the drawing window: the same window comes forward.
    ASSERT_NO_FATAL_FAILURE(clickSummary());
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return m_mainFrame->GetActiveChild() == table; }, 3s));
    EXPECT_EQ(tableWindows(), std::vector<CTableFrame*>{table});
    EXPECT_TRUE(m_messages.Texts().empty());
}

}  // namespace
