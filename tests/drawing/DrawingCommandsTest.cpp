// The drawing window's canvas commands: a user opens a floor plan, picks a
// wall with the mouse in base-selection mode, hides its layer, saves the
// base drawing's state, shows everything and restores the saved state;
// keys and the opacity and grey commands reach the control.
#include "drawing/DrawingWindowFixture.h"
#include "app/MainFrame.h"
#include "ui/CommandIds.h"
#include "ui/MainToolBar.h"
#include "ui/MenuResources.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/FindWindow.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/ToolWindowOf.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace managertest;

namespace {

class DrawingCommandsTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // A wall on layer "墙" and a door line on layer "门".
        MakePlan({{"墙", {0, 0}, {1000, 0}}, {"门", {0, 600}, {1000, 600}}});
    }

    // The layers switched off in the saved entity file.
    std::vector<std::string> SavedLayersOff() const
    {
        std::ifstream in(fs::path(a) / "YZN1", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Drawing drawing;
        ManageFile().ReadDrawing(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                 drawing, "");
        std::vector<std::string> off;
        for (const auto& [name, layer] : drawing.pCadManage->Dissect().m_mapLayers)
            if (!layer.bOn)
                off.push_back(name);
        return off;
    }
};

TEST_F(DrawingCommandsTest, PickHideSaveShowAndRestoreTheBaseDrawing)
{
    Start();
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);
    DissectCadFile& plan = cad->Model()->Dissect();

    Command(frame, 32922);  // 底图选择状态
    EXPECT_EQ(cad->MouseMode(), 8);

    // A real click on the wall picks it.
    double sx = 0, sy = 0;
    cad->Transform().WorldToScreen(500, 0, sx, sy);
    wxUIActionSimulator mouse;
    mouse.MouseMove(cad->ClientToScreen(wxPoint(int(std::lround(sx)), int(std::lround(sy)))));
    mouse.MouseClick();
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->PickCount() == 1; }, 3s));
    EXPECT_EQ(cad->PickedEntities()[0]->pEntity->strLayer, "墙");

    Command(frame, 37243);  // 隐藏图元所在图层
    EXPECT_FALSE(plan.IsLayerVisible("墙"));
    EXPECT_TRUE(plan.IsLayerVisible("门"));
    EXPECT_TRUE(cad->PickedEntities().empty()) << "what is hidden stays picked no longer";

    Command(frame, 37245);  // 永久保存现在底图状态
    EXPECT_EQ(SavedLayersOff(), (std::vector<std::string>{"墙"}));
    Command(frame, 37239);  // 显示所有底图图元
    EXPECT_TRUE(plan.IsLayerVisible("墙"));
    Command(frame, 37246);  // 恢复底图
    EXPECT_FALSE(plan.IsLayerVisible("墙"));
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(DrawingCommandsTest, KeysOpacityAndGreyReachTheControl)
{
    Start();
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);

    // F2 and F3: base selection and element selection.
    cad->SetFocus();
    wxUIActionSimulator keys;
    keys.Char(WXK_F2);
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 8; }, 3s));
    keys.Char(WXK_F3);
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 0; }, 3s));

    // F4, F5, F6 and W: the ruler, the area, the count marks, moving elements.
    for (const auto& [key, mode] : {std::pair{int(WXK_F4), 4}, {int(WXK_F5), 30}, {int(WXK_F6), 7}, {int('W'), 20}}) {
        keys.Char(key);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&, mode = mode] { return cad->MouseMode() == mode; }, 3s)) << mode;
    }
    Command(frame, 37250);  // 分段画线
    EXPECT_EQ(cad->MouseMode(), 4);
    EXPECT_EQ(cad->Segmented(), 1);
    Command(frame, 32926);  // 画圆弧
    EXPECT_EQ(cad->MouseMode(), 12);
    EXPECT_EQ(cad->SubMode(), 12);
    // Count marks wait while the fire-protection wiring window is open.
    cad->OwnCurrentMeasurement(true);
    Command(frame, 32928);
    EXPECT_EQ(cad->MouseMode(), 12);
    cad->ReleaseCurrentMeasurement();
    Command(frame, 32924);
    EXPECT_EQ(cad->MouseMode(), 0);

    // A paste in progress keeps base selection from starting.
    cad->SetPasteState(1);
    Command(frame, 32922);
    EXPECT_EQ(cad->MouseMode(), 0);
    cad->SetPasteState(0);

    Command(frame, 37387);  // 透明度：50%
    EXPECT_FLOAT_EQ(cad->BaseOpacity(), 0.5f);
    Command(frame, 37392);  // 透明度：100%
    EXPECT_FLOAT_EQ(cad->BaseOpacity(), 0.0f);

    // After the window became active the first use shows the own colours,
    // the next one grey.
    DissectCadFile& plan = cad->Model()->Dissect();
    plan.m_iGrey = 1;
    m_mainFrame->m_iBaseColourFlag = 0;
    Command(frame, 32960);
    EXPECT_EQ(plan.m_iGrey, 0);
    EXPECT_EQ(m_mainFrame->m_iBaseColourFlag, 1);
    Command(frame, 32960);
    EXPECT_EQ(plan.m_iGrey, 1);
    EXPECT_EQ(m_mainFrame->m_iBaseColourFlag, 0);
}

// The takeoff tools: the window shows their buttons, and each command
// keeps to its guards (review, paste placement, what must be picked and
// selected) before the control's operation runs.
TEST_F(DrawingCommandsTest, TakeoffToolsAreOfferedAndKeepToTheirGuards)
{
    Start();
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);

    // Activation: the drawing buttons show, the manager's and the table's
    // do not; the installation tools show for an installation project only.
    auto* view = dynamic_cast<CVeltranoView*>(frame->GetView());
    ASSERT_NE(view, nullptr);
    frame::CMainToolBar& bar = m_mainFrame->GetMainToolBar();
    const auto activate = [&] {
        wxActivateEvent event(wxEVT_ACTIVATE, true, frame->GetId());
        frame->GetEventHandler()->ProcessEvent(event);
    };
    const auto shown = [&](int id) { return bar.IsButtonVisible(bar.CommandToIndex(id)); };
    for (const char* type : {"装修", "电气设备安装工程"}) {
        view->m_pProject->strProjectType = type;
        activate();
        const bool installation = std::string(type) != "装修";
        for (int id : {32924, 32957, 32937, 37257})
            EXPECT_TRUE(shown(id)) << id;
        for (int id : {32934, 32935, 32932, 37306, 32927, 32991})
            EXPECT_EQ(shown(id), installation) << id << " " << type;
        for (int id : {32868, 33084, 32945, 32809})
            EXPECT_FALSE(shown(id)) << id;
    }

    // Tools without a button of their own sit in the buttons' menus.
    for (const auto& [menuId, id] : {std::pair{405, 37468}, {407, 37256}, {405, 37308}, {430, 37335}}) {
        std::unique_ptr<wxMenu> menu(frame::CreatePopupMenu(menuId));
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu->FindItem(cmd::MenuId(id)), nullptr) << id;
    }

    // The riser, tray and tray-riser modes.
    for (const auto& [id, mode] : {std::pair{32927, 6}, {32929, 18}, {37340, 28}}) {
        Command(frame, id);
        EXPECT_EQ(cad->MouseMode(), mode) << id;
    }
    Command(frame, 32924);

    // Counting along added lines and the riser on the current line say
    // what they need; the quick risers need picked devices.
    m_messages.Clear();
    Command(frame, 37247);
    Command(frame, 37248);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("请选中已添加测量线和底图上的设备！"),
                                                          wxString::FromUTF8("请在有当前测量线的状态下选中设备布置立管！")}));
    m_messages.Clear();
    Command(frame, 32935);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("请先在底图上选中设备！")});

    // The break waits for its cutting element, unless copied elements are
    // being placed.
    cad->SetPasteState(1);
    Command(frame, 37312);
    EXPECT_EQ(cad->Operation(), kOpNone);
    cad->SetPasteState(0);
    CCeliangLine* line = cad->NewElement(0);
    line->dbEx = 100;
    cad->AddToCurrentMeasurement(line);
    cad->SelectElements({line}, COrdaline::SelectHow::Replace);
    Command(frame, 37312);
    EXPECT_EQ(cad->Operation(), kOpBreak);
    // The status bar says what to click; the word goes with the tool.
    EXPECT_EQ(m_mainFrame->GetStatusBar()->GetStatusText(0),
              wxString::FromUTF8("测量线打断：请单击与选中的测量线相交的测量图元，在交点处打断；右键取消"));
    cad->EndOperation();
    EXPECT_EQ(m_mainFrame->GetStatusBar()->GetStatusText(0), wxString());
    cad->ClearCurrentMeasurement();

    // Under review the tools that change the project refuse.
    view->m_pProject->iShenji = 1;
    m_messages.Clear();
    Command(frame, 37312);
    EXPECT_EQ(cad->Operation(), kOpNone);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("审核状态下不允许使用此功能！")});
    // Ctrl+D on the drawing is the window's 变更, guards and all.
    m_messages.Clear();
    wxUIActionSimulator keys;
    cad->SetFocus();
    keys.Char('d', wxMOD_CONTROL);
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !m_messages.Texts().empty(); }, 3s));
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("审核状态下不允许使用此功能！")});
    view->m_pProject->iShenji = 0;
}

// Deleting a drawing closes its window first and then drops the drawing's
// model: the control goes with the window at once, so nothing is left that
// could paint the model afterwards.
// A drawing whose layers are all off in its file would open as an empty
// window: the window asks, Yes runs 显示所有底图图元 and No leaves the file's
// state; a drawing with a layer on opens without the question.
TEST_F(DrawingCommandsTest, ADrawingWithEveryLayerOffAsksToShowTheBaseDrawing)
{
    {
        // The plan again, both of its layers switched off in the file.
        Drawing stored;
        std::ifstream in(fs::path(a) / "YZN1", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ManageFile().ReadDrawing(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), stored, "");
        DissectCadFile& plan = stored.pCadManage->Dissect();
        for (auto& [name, layer] : plan.m_mapLayers)
            layer.bOn = 0;
        ManageFile(Folder().string()).WriteDrawingFile(fs::path(a) / "YZN1", plan);
    }
    Start();
    const std::string question = "这张图纸的图层在文件中全部是关闭的，所以图形区是空的。\n是否显示所有底图图元？";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        m_messages.Clear();
        m_messages.Answer(yes ? platform::MessageAnswer::Yes : platform::MessageAnswer::No);
        CChildFrame* frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !m_messages.Shown().empty(); }, 5s));
        EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8(question)});
        const DissectCadFile& plan = frame->GetCadControl()->Model()->Dissect();
        EXPECT_EQ(plan.IsLayerVisible("墙"), yes);
        EXPECT_EQ(plan.IsLayerVisible("门"), yes);
        wxDocument* document = frame->GetDocument();
        ASSERT_TRUE(document->GetDocumentManager()->CloseDocument(document, false));
        testsupport::RunEventLoopFor(50ms);
    }
}

TEST_F(DrawingCommandsTest, AClosedWindowTakesItsControlAlongAtOnce)
{
    Start();
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    wxWeakRef<wxWindow> control(frame->GetCadControl());
    ASSERT_TRUE(control);
    wxDocument* document = frame->GetDocument();
    ASSERT_TRUE(document->GetDocumentManager()->CloseDocument(document, false));
    EXPECT_FALSE(control);
}

}  // namespace

// The texts looked for in 查找 are the project's list: a window opened
// later, after the first one closed, offers them again, and the project's
// database holds each once.
TEST_F(DrawingCommandsTest, FindHistoryOutlivesTheWindow)
{
    WriteToPlan([](ManageFile& store, platform::Database& db) { store.Access_Write_Find(db, "配电箱"); });
    Start();
    const auto findWindow = [](COrdaline& cad) {
        return ordaline::FindToolWindow<ordaline::FindWindow>(cad);
    };
    const auto search = [](ordaline::FindWindow& window, const char* text) {
        window.TextBox()->SetValue(wxString::FromUTF8(text));
        for (wxWindow* child : window.GetChildren().front()->GetChildren())
            if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == wxString::FromUTF8("查找"))
                testsupport::PressButton(window, button->GetId());
    };
    const auto offered = [](ordaline::FindWindow& window) {
        std::vector<std::string> texts;
        for (unsigned i = 0; i < window.TextBox()->GetCount(); ++i)
            texts.push_back(window.TextBox()->GetString(i).utf8_string());
        return texts;
    };

    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    Command(frame, 32937);
    ordaline::FindWindow* window = findWindow(*frame->GetCadControl());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(offered(*window), std::vector<std::string>{"配电箱"});
    search(*window, "墙");
    search(*window, "门");
    search(*window, "墙");
    wxWeakRef<CChildFrame> alive(frame);
    frame->Close(true);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !alive; }, 5s));

    frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    Command(frame, 32937);
    window = findWindow(*frame->GetCadControl());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(offered(*window), (std::vector<std::string>{"配电箱", "墙", "门"}));
    const Project* project = FindProject("A");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(ManageFile().Access_ReadValues(const_cast<Project*>(project)->Db(), ValueList::Find),
              (std::vector<std::string>{"配电箱", "墙", "门"}));
}
