// The window openers: one manager, one drawing window per drawing and one
// table window per row table, found again and brought forward as the
// openers' rules say; the update marker closes the program.
#include "app/manager/ManagerFixture.h"
#include "app/shell/ScreenPicture.h"
#include "ui/VeltranoDoc.h"
#include "ui/MainToolBar.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/DrawingEvent.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Worker.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "ui/DialogJindu.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <fstream>
#include <memory>
#include <tuple>
#include <vector>
#include <thread>

#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

using namespace managertest;

namespace {

// The text the toolkit shows on a child window's tab: its plain label, or the
// label beside the close box.
wxString TabText(wxMDIChildFrame& child)
{
    struct List {
        void* data;
        List* next;
        List* prev;
    };
    auto getTabLabel = reinterpret_cast<void* (*)(void*, void*)>(dlsym(RTLD_DEFAULT, "gtk_notebook_get_tab_label"));
    auto typeCheck = reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    auto labelType = reinterpret_cast<unsigned long (*)()>(dlsym(RTLD_DEFAULT, "gtk_label_get_type"));
    auto children = reinterpret_cast<List* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_container_get_children"));
    auto freeList = reinterpret_cast<void (*)(List*)>(dlsym(RTLD_DEFAULT, "g_list_free"));
    auto labelText = reinterpret_cast<const char* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_label_get_text"));
    if (!getTabLabel || !typeCheck || !labelType || !children || !freeList || !labelText)
        return "<no toolkit>";
    void* tab = getTabLabel(child.GetParent()->GetHandle(), child.GetHandle());
    if (!tab)
        return "<no tab>";
    if (typeCheck(tab, labelType()))
        return wxString::FromUTF8(labelText(tab));
    List* list = children(tab);
    wxString text = list && typeCheck(list->data, labelType()) ? wxString::FromUTF8(labelText(list->data))
                                                               : wxString("<no label>");
    freeList(list);
    return text;
}

class WindowOpenersTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        a = MakeProject("A", {"一层", "二层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    }

    template <class Frame>
    std::vector<Frame*> Frames() const
    {
        std::vector<Frame*> frames;
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* frame = dynamic_cast<Frame*>(child))
                frames.push_back(frame);
        return frames;
    }
    wxMDIChildFrame* Active() const { return m_mainFrame->GetActiveChild(); }

    std::string a;
};

TEST_F(WindowOpenersTest, ADrawingNodeOpensOneWindowThatASecondDoubleClickBringsForward)
{
    Start();
    Project& project = *FindProject("A");
    DoubleClick(Find({"A", "一层"}));
    ASSERT_EQ(Frames<CChildFrame>().size(), 1u);
    CChildFrame* first = Frames<CChildFrame>()[0];
    auto* view = dynamic_cast<CVeltranoView*>(first->GetView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_pDrawing, project.FindDrawing("一层"));
    EXPECT_EQ(view->m_pProject, &project);
    auto* doc = dynamic_cast<CVeltranoDoc*>(view->GetDocument());
    EXPECT_EQ(doc->m_pTable, project.pTable.get());
    EXPECT_EQ(doc->m_pDrawing, project.FindDrawing("一层"));
    EXPECT_EQ(first->GetTitle(), U("一层 - A"));
    EXPECT_EQ(App().m_iTableRefreshFlag, 1);
    // The main toolbar shows the drawing settings.
    EXPECT_EQ(m_mainFrame->m_iLockFlag, App().AppSettings.m_setDituCeliang.iLock);
    EXPECT_EQ(m_mainFrame->m_iBaseColourFlag, App().AppSettings.m_setDituCeliang.iDituColor);

    DoubleClick(Find({"A", "二层"}));
    ASSERT_EQ(Frames<CChildFrame>().size(), 2u);
    OpenManagerWindow(m_mainFrame);
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(Active(), m_manager);
    EXPECT_EQ(App().m_iTableRefreshFlag, 0);  // the manager's activation clears it
    // ... and leaves only its own three buttons on the main toolbar.
    const frame::CMainToolBar& bar = m_mainFrame->GetMainToolBar();
    EXPECT_TRUE(bar.IsButtonVisible(0) && bar.IsButtonVisible(1) && bar.IsButtonVisible(2));
    EXPECT_FALSE(bar.IsButtonVisible(3));
    EXPECT_FALSE(bar.IsButtonVisible(CManageFrame::kLastHiddenButton));

    DoubleClick(Find({"A", "一层"}));
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(Frames<CChildFrame>().size(), 2u);
    EXPECT_EQ(Active(), first);
    EXPECT_EQ(App().m_iTableRefreshFlag, 1);
    // Opening the manager again finds the one there is.
    EXPECT_EQ(OpenManagerWindow(m_mainFrame), m_manager);
    EXPECT_EQ(Frames<CManageFrame>().size(), 1u);
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(WindowOpenersTest, ADrawingWindowShowsItsDrawingInTheCadControl)
{
    {
        DissectCadFile drawing;
        auto line = std::make_unique<CAD_LINE>();
        line->id = drawing.NewId();
        line->ptEnd = {100, 50};
        drawing.m_arrEntities.push_back(CAD_META{CAD_KIND_LINE, std::move(line)});
        drawing.RebuildIndex();
        drawing.ComputeExtents();
        ManageFile(Folder().string()).WriteDrawingFile(fs::path(a) / "YZN1", drawing);
    }
    std::ofstream(fs::path(a) / "YZN2", std::ios::binary) << "damaged";
    Start();
    Project& project = *FindProject("A");
    DoubleClick(Find({"A", "一层"}));
    ASSERT_EQ(Frames<CChildFrame>().size(), 1u);
    CChildFrame* frame = Frames<CChildFrame>()[0];
    auto* view = dynamic_cast<CVeltranoView*>(frame->GetView());
    ASSERT_NE(view, nullptr);
    COrdaline* cad = view->m_wndCad;
    ASSERT_NE(cad, nullptr);
    EXPECT_EQ(cad->GetId(), 1035);
    EXPECT_EQ(cad->GetParent(), frame->GetCanvas());
    EXPECT_EQ(cad->ProgramFolder(), App().m_strAppFolderA);
    testsupport::RunEventLoopFor(100ms);
    EXPECT_EQ(cad->GetSize(), frame->GetCanvas()->GetClientSize());
    ASSERT_NE(cad->Model(), nullptr);
    EXPECT_EQ(cad->Model(), project.FindDrawing("一层")->pCadManage.get());
    EXPECT_EQ(cad->Model()->Dissect().m_arrEntities.size(), 1u);
    EXPECT_EQ(cad->ShownDrawing(), project.FindDrawing("一层"));
    EXPECT_TRUE(m_messages.Shown().empty());
    // The control's events reach the view before Send returns.
    int seen = 0;
    auto handler = [&seen](DrawingEvent& e) { seen = e.GetCode(); };
    view->Bind(EVT_DRAWING_EVENT, handler);
    cad->Send(318);
    view->Unbind(EVT_DRAWING_EVENT, handler);
    EXPECT_EQ(seen, 318);
    // The drawing fills the laid-out window, and the pointer's drawing
    // coordinates show in the status bar.
    double left = 0, right = 0, top = 0;
    cad->Transform().WorldToScreen(0, 50, left, top);
    cad->Transform().WorldToScreen(100, 50, right, top);
    EXPECT_GT(right - left, cad->GetClientSize().x / 2);
    double sx = 0, sy = 0;
    cad->Transform().WorldToScreen(40, 30, sx, sy);
    wxStatusBar* status = m_mainFrame->GetStatusBar();
    auto shown = [&](long wantX, long wantY) {
        long x = 0, y = 0;
        const wxString text = status->GetStatusText(1);
        return text.BeforeFirst(',').ToLong(&x) && text.AfterFirst(',').Trim(false).ToLong(&y) &&
               std::abs(x - wantX) <= 1 && std::abs(y - wantY) <= 1;
    };
    wxUIActionSimulator().MouseMove(cad->ClientToScreen(wxPoint(int(std::lround(sx)), int(std::lround(sy)))));
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return shown(40, 30); }, 3s)) << status->GetStatusText(1);

    // A damaged entity file: one message, an empty window, nothing loaded.
    DoubleClick(Find({"A", "二层"}));
    ASSERT_EQ(Frames<CChildFrame>().size(), 2u);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts()[0].StartsWith(U("图纸“二层”无法打开。")));
    EXPECT_EQ(project.FindDrawing("二层")->pCadManage, nullptr);
}

// An event filter that sees every event for as long as it lives.
class ScopedFilter : public wxEventFilter {
public:
    ScopedFilter() { wxEvtHandler::AddFilter(this); }
    ~ScopedFilter() override { wxEvtHandler::RemoveFilter(this); }
    ScopedFilter(const ScopedFilter&) = delete;
    ScopedFilter& operator=(const ScopedFilter&) = delete;
};

// Counts the paint events that reach drawing controls.
class PlanPaints : public ScopedFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_PAINT && dynamic_cast<COrdaline*>(event.GetEventObject()))
            ++count;
        return Event_Skip;
    }
    int count = 0;
};

// A resized drawing window paints its plan once for the new layout, not
// once more for every toolbar and pane laid out with it: on a large drawing
// each paint is a visible wait.
TEST_F(WindowOpenersTest, AResizedDrawingWindowPaintsItsPlanOnceNotOncePerBar)
{
    Start();
    PlanPaints paints;
    DoubleClick(Find({"A", "一层"}));
    ASSERT_EQ(Frames<CChildFrame>().size(), 1u);
    testsupport::RunEventLoopFor(300ms);
    EXPECT_GE(paints.count, 1);

    for (const int step : {-60, 40}) {
        SCOPED_TRACE(step);
        paints.count = 0;
        const wxSize size = m_mainFrame->GetSize();
        m_mainFrame->SetSize(wxSize(size.x + step, size.y + step));
        testsupport::RunEventLoopFor(300ms);
        EXPECT_GE(paints.count, 1);
        EXPECT_LE(paints.count, 2);
    }
}

// A drawing of `lines` lines as its entity file, with one stored element.
void WriteDrawingOf(const std::string& projectFolder, const std::string& drawingName, const std::string& fileName,
                    int lines)
{
    DissectCadFile drawing;
    for (int i = 0; i < lines; ++i) {
        auto line = std::make_unique<CAD_LINE>();
        line->id = drawing.NewId();
        line->ptBegin = {double(i % 100) * 10, double(i / 100) * 10};
        line->ptEnd = {double(i % 100) * 10 + 8, double(i / 100) * 10 + 5};
        drawing.m_arrEntities.push_back(CAD_META{CAD_KIND_LINE, std::move(line)});
    }
    drawing.RebuildIndex();
    drawing.ComputeExtents();
    ManageFile store;
    store.WriteDrawingFile(fs::path(projectFolder) / fileName, drawing);
    Project project;
    project.strFolder = projectFolder;
    store.Access_Open(project);
    CCeliangLine element;
    element.iNum = 40;
    element.iRowNum = -1;
    element.dbEx = 400;
    element.dbBBy = 300;
    store.Access_AddCL(project.Db(), element, drawingName);
    store.Access_Close(project);
}

// The plan of a drawing opened again is drawn once, for the window as laid
// out: on a large drawing each drawing of it is a wait the user sees.
TEST_F(WindowOpenersTest, AReopenedDrawingDrawsItsPlanOnce)
{
    WriteDrawingOf(a, "一层", "YZN1", 5000);
    Start();
    Drawing& drawing = *FindProject("A")->FindDrawing("一层");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        DoubleClick(Find({"A", "一层"}));
        ASSERT_EQ(Frames<CChildFrame>().size(), 1u);
        CChildFrame* frame = Frames<CChildFrame>()[0];
        COrdaline* cad = frame->GetCadControl();
        ASSERT_NE(cad, nullptr);
        // A loaded machine may lay the window out late; once drawn, a
        // second drawing would come within the same idle turns.
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->BaseRenderCount() > 0; }, 20s));
        testsupport::RunEventLoopFor(600ms);
        EXPECT_EQ(cad->BaseRenderCount(), 1u);
        ASSERT_NE(cad->Dissect(), nullptr);
        EXPECT_EQ(cad->Dissect()->m_arrEntities.size(), 5000u);
        const wxWeakRef<wxWindow> open(frame);
        frame->Close(true);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !open; }, 5s));
        drawing.pCadManage.reset();
    }
}

// A drawing window may open while the main frame shows no menu bar (one
// opened right as the window before it is deleted, before the idle time that
// shows the manager's bar again). The new window's bar takes its room from
// the main frame's client area: it has it already when the window gets its
// first size and lays out its docks, so that the plan is not drawn at a size
// the bar takes away afterwards.
TEST_F(WindowOpenersTest, ADrawingOpenedWithNoMenuBarShownIsLaidOutWithItsBar)
{
    WriteDrawingOf(a, "一层", "YZN1", 5000);
    Start();
    wxMenuBar* managerBar = m_manager->GetMenuBar();
    ASSERT_NE(managerBar, nullptr);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return managerBar->IsShown(); }, 5s));
    ASSERT_FALSE(m_mainFrame->GetMenuBar() && m_mainFrame->GetMenuBar()->IsShown());
    // The bar hidden as the double click that opens the window arrives; the
    // new window's bar noted at the window's first full size.
    class Watch : public ScopedFilter {
    public:
        explicit Watch(wxMenuBar& bar) : m_bar(bar) {}
        int FilterEvent(wxEvent& event) override
        {
            if (event.GetEventType() == wxEVT_LEFT_DCLICK)
                m_bar.Show(false);
            auto* frame = event.GetEventType() == wxEVT_SIZE ? dynamic_cast<CChildFrame*>(event.GetEventObject())
                                                             : nullptr;
            if (frame && !sized && frame->GetClientSize().x >= 400 && frame->GetClientSize().y >= 300) {
                sized = true;
                barShown = frame->GetMenuBar() && frame->GetMenuBar()->IsShown();
            }
            return Event_Skip;
        }
        bool sized = false, barShown = false;

    private:
        wxMenuBar& m_bar;
    } watch(*managerBar);

    DoubleClick(Find({"A", "一层"}));
    ASSERT_EQ(Frames<CChildFrame>().size(), 1u);
    CChildFrame* frame = Frames<CChildFrame>()[0];
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);
    testsupport::RunEventLoopFor(600ms);
    ASSERT_TRUE(watch.sized);
    EXPECT_TRUE(watch.barShown);
    EXPECT_TRUE(frame->GetMenuBar() && frame->GetMenuBar()->IsShown());
    EXPECT_TRUE(cad->BasePictureCurrent());
    EXPECT_EQ(cad->BaseRenderCount(), 1u);
}

// A paint may come between a drawing window's first layout of its docks and
// their last (queued with the frame's first size), and the plan's size may
// change in between: the plan is still drawn once, at the size it keeps, and
// shows as a plan drawn anew at that size does.
TEST_F(WindowOpenersTest, AReopenedDrawingPaintedBeforeItsLastLayoutDrawsItsPlanOnce)
{
    WriteDrawingOf(a, "一层", "YZN1", 5000);
    Start();
    Drawing& drawing = *FindProject("A")->FindDrawing("一层");
    testsupport::RunEventLoopFor(100ms);
    // At the window's first size its docks take, a paint of the plan and a
    // new size of it are queued ahead of the docks' last layout.
    class PaintBeforeLastLayout : public ScopedFilter {
    public:
        int FilterEvent(wxEvent& event) override
        {
            auto* frame = event.GetEventType() == wxEVT_SIZE ? dynamic_cast<CChildFrame*>(event.GetEventObject())
                                                             : nullptr;
            if (!frame || queued || frame->GetClientSize().x < 400 || frame->GetClientSize().y < 300)
                return Event_Skip;
            queued = true;
            frame->CallAfter([this, frame] {
                COrdaline* cad = frame->GetCadControl();
                if (!cad)
                    return;
                modelShown = cad->Dissect() != nullptr;
                cad->Refresh(false);
                cad->Update();
                painted = true;
                cad->SetSize(cad->GetSize() - wxSize(40, 30));
            });
            return Event_Skip;
        }
        bool queued = false, painted = false, modelShown = false;
    } early;
    DoubleClick(Find({"A", "一层"}));
    ASSERT_EQ(Frames<CChildFrame>().size(), 1u);
    CChildFrame* frame = Frames<CChildFrame>()[0];
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);
    // Waits for the first drawing however late a loaded machine lays the
    // window out; a second drawing would come within the idle turns after.
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->BaseRenderCount() > 0; }, 20s));
    testsupport::RunEventLoopFor(600ms);
    ASSERT_TRUE(early.painted);
    ASSERT_TRUE(early.modelShown);
    EXPECT_TRUE(cad->BasePictureCurrent());
    EXPECT_EQ(cad->BaseRenderCount(), 1u);

    // The picture shown is the plan, as a drawing of it anew shows it (the
    // stored element's line drawn over it may differ at its smoothed ends).
    const wxRect area = cad->GetScreenRect();
    const wxImage shown = testsupport::ScreenPicture(area);
    ASSERT_TRUE(shown.IsOk());
    EXPECT_LT(testsupport::CountColour(shown, *wxBLACK), area.width * area.height);
    cad->BaseChanged();
    cad->Update();
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->BaseRenderCount() > 1; }, 20s));
    testsupport::RunEventLoopFor(200ms);
    EXPECT_EQ(cad->BaseRenderCount(), 2u);
    const wxImage anew = testsupport::ScreenPicture(area);
    ASSERT_TRUE(anew.IsOk());
    int apart = 0;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            if (std::abs(shown.GetRed(x, y) - anew.GetRed(x, y)) + std::abs(shown.GetGreen(x, y) - anew.GetGreen(x, y)) +
                    std::abs(shown.GetBlue(x, y) - anew.GetBlue(x, y)) >
                16)
                ++apart;
    EXPECT_EQ(apart, 0);

    const wxWeakRef<wxWindow> open(frame);
    frame->Close(true);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !open; }, 5s));
    drawing.pCadManage.reset();
}

// A drawing opened again is read and indexed on a worker under the progress
// dialog: the program keeps serving events meanwhile, no input reaches its
// windows until the worker has handed the model back, and the window shows
// what a read in the call gives.
TEST_F(WindowOpenersTest, AReopenedDrawingIsReadBesideTheWindowUnderTheProgressDialog)
{
    WriteDrawingOf(a, "一层", "YZN1", 3000);
    Start();
    Project& project = *FindProject("A");
    Drawing& drawing = *project.FindDrawing("一层");
    DoubleClick(Find({"A", "一层"}));
    ASSERT_EQ(Frames<CChildFrame>().size(), 1u);
    {
        CChildFrame* first = Frames<CChildFrame>()[0];
        const wxWeakRef<wxWindow> open(first);
        first->Close(true);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !open; }, 5s));
    }
    // As after the project was opened again: no model in memory.
    drawing.pCadManage.reset();

    // Each task's worker waits until the UI thread has served an event
    // posted from it, which notes what the user would meet then.
    struct Seen {
        bool drawingWindow = false, dialogShown = false, running = false, pointerReachesMainFrame = true, modelGiven = true;
    };
    std::vector<Seen> seen;
    auto previousHook = SetJinduWorkerHook([&] {
        auto served = std::make_shared<std::atomic<bool>>(false);
        platform::PostToUi([&, served] {
            Seen now;
            now.drawingWindow = Frames<CChildFrame>().size() == 1;
            for (wxWindow* window : wxTopLevelWindows)
                if (dynamic_cast<CDialogJindu*>(window) && window->IsShown())
                    now.dialogShown = true;
            now.running = IsJinduRunning();
            now.pointerReachesMainFrame = testsupport::PointerReaches(*m_mainFrame);
            now.modelGiven = drawing.pCadManage != nullptr;
            seen.push_back(now);
            served->store(true);
        });
        for (int wait = 0; wait < 1000 && !served->load(); ++wait)
            std::this_thread::sleep_for(10ms);
    });
    DoubleClick(Find({"A", "一层"}));
    const bool shown = testsupport::RunEventLoopUntil([&] { return drawing.pCadManage != nullptr; }, 20s);
    SetJinduWorkerHook(std::move(previousHook));
    ASSERT_TRUE(shown);
    ASSERT_EQ(Frames<CChildFrame>().size(), 1u);
    const auto read = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.drawingWindow; });
    ASSERT_NE(read, seen.end()) << "the drawing was read on the UI thread";
    EXPECT_TRUE(read->dialogShown);
    EXPECT_TRUE(read->running);
    EXPECT_FALSE(read->pointerReachesMainFrame);
    EXPECT_FALSE(read->modelGiven);
    EXPECT_TRUE(testsupport::PointerReaches(*m_mainFrame));
    EXPECT_TRUE(m_messages.Shown().empty());

    // What the window shows is what a read in the call gives, and every
    // entity is in the control's index.
    Drawing alone;
    alone.strName = drawing.strName;
    alone.strFileName = drawing.strFileName;
    alone.iCLJNum = drawing.iCLJNum;
    ManageFile(Folder().string()).LoadDrawing(project.Db(), a, alone);
    COrdaline* cad = Frames<CChildFrame>()[0]->GetCadControl();
    ASSERT_NE(cad, nullptr);
    ASSERT_EQ(cad->Model(), drawing.pCadManage.get());
    const DissectCadFile& shownModel = drawing.pCadManage->Dissect();
    const DissectCadFile& aloneModel = alone.pCadManage->Dissect();
    EXPECT_EQ(shownModel.m_arrEntities.size(), 3000u);
    EXPECT_EQ(shownModel.m_arrEntities.size(), aloneModel.m_arrEntities.size());
    EXPECT_EQ(cad->BaseIndex().Count(), aloneModel.m_arrEntities.size());
    EXPECT_EQ(std::tie(shownModel.dbMinX, shownModel.dbMinY, shownModel.dbMaxX, shownModel.dbMaxY),
              std::tie(aloneModel.dbMinX, aloneModel.dbMinY, aloneModel.dbMaxX, aloneModel.dbMaxY));
    std::vector<int> shownElements, aloneElements;
    for (const auto& [num, element] : shownModel.m_mapCeliang)
        shownElements.push_back(num);
    for (const auto& [num, element] : aloneModel.m_mapCeliang)
        aloneElements.push_back(num);
    EXPECT_EQ(shownElements, (std::vector<int>{40}));
    EXPECT_EQ(shownElements, aloneElements);
    EXPECT_EQ(shownModel.m_iCeliangNum, aloneModel.m_iCeliangNum);
}

TEST_F(WindowOpenersTest, EachTableKindHasItsOwnWindowBroughtForwardByItsOwnRequest)
{
    Start();
    DoubleClick(Find({"A", "工程量计算明细表"}));
    ASSERT_EQ(Frames<CTableFrame>().size(), 1u);
    CTableFrame* detail = Frames<CTableFrame>()[0];
    auto* view = dynamic_cast<CTableView*>(detail->GetView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->TableKind(), "工程量计算明细表");
    EXPECT_EQ(view->m_iSummaryMode, 4);
    EXPECT_TRUE(view->m_Database.has_value());
    EXPECT_EQ(detail->GetTitle(), U("工程量计算明细表 - A"));

    // The summary of the same project opens beside it; the detail stays
    // what it was.
    OpenManagerWindow(m_mainFrame);
    testsupport::RunEventLoopFor(50ms);
    ASSERT_EQ(Active(), m_manager);
    DoubleClick(Find({"A", "工程量汇总表"}));
    testsupport::RunEventLoopFor(50ms);
    ASSERT_EQ(Frames<CTableFrame>().size(), 2u);
    CTableFrame* summary = Frames<CTableFrame>()[0] == detail ? Frames<CTableFrame>()[1] : Frames<CTableFrame>()[0];
    auto* summaryView = dynamic_cast<CTableView*>(summary->GetView());
    ASSERT_NE(summaryView, nullptr);
    EXPECT_EQ(summaryView->TableKind(), "工程量汇总表");
    EXPECT_EQ(summaryView->m_iSummaryMode, 1);
    EXPECT_EQ(summary->GetTitle(), U("工程量汇总表 - A"));
    EXPECT_EQ(Active(), summary);
    EXPECT_EQ(view->TableKind(), "工程量计算明细表");
    EXPECT_EQ(view->m_iSummaryMode, 4);

    // Each request brings its own kind forward; only the summary asks for a
    // refresh, which the window answers on its activation.
    const int requests = App().m_iTableRefreshRequests;
    DoubleClick(Find({"A", "工程量计算明细表"}));
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(Frames<CTableFrame>().size(), 2u);
    EXPECT_EQ(Active(), detail);
    EXPECT_EQ(App().m_iTableRefreshRequests, requests);
    DoubleClick(Find({"A", "工程量汇总表"}));
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(Frames<CTableFrame>().size(), 2u);
    EXPECT_EQ(Active(), summary);
    EXPECT_EQ(App().m_iTableRefreshRequests, requests + 1);
    EXPECT_EQ(App().m_iTableRefreshFlag, 0);

    // Double-clicking a project or the root opens nothing and leaves no
    // current node behind.
    DoubleClick(Find({"A"}));
    DoubleClick(Tree()->GetRootItem());
    EXPECT_EQ(Pane()->m_pCurProject, nullptr);
    EXPECT_EQ(m_mainFrame->ChildFrames().size(), 3u);
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(WindowOpenersTest, WindowsOfAProjectInReviewSaySoUntilReviewIsLeft)
{
    Start();
    Project& project = *FindProject("A");
    DoubleClick(Find({"A", "一层"}));
    DoubleClick(Find({"A", "工程量计算明细表"}));
    ASSERT_EQ(Frames<CChildFrame>().size(), 1u);
    ASSERT_EQ(Frames<CTableFrame>().size(), 1u);
    CChildFrame* drawing = Frames<CChildFrame>()[0];
    CTableFrame* table = Frames<CTableFrame>()[0];

    ASSERT_TRUE(ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_SWITCH_REVIEW));
    ASSERT_EQ(project.iShenji, 1);
    EXPECT_EQ(drawing->GetTitle(), U("一层 - A（审核状态）"));
    EXPECT_EQ(table->GetTitle(), U("工程量计算明细表 - A（审核状态）"));
    // A window opened during the review says so from the start.
    DoubleClick(Find({"A", "二层"}));
    wxString opened;
    for (CChildFrame* frame : Frames<CChildFrame>())
        if (frame != drawing)
            opened = frame->GetTitle();
    EXPECT_EQ(opened, U("二层 - A（审核状态）"));

    // Left (no password set): the windows close with the unload, the user
    // is told why, the tree shows the drawings again at once, and the
    // drawing opened again is named without the review mark.
    ASSERT_TRUE(ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_SWITCH_REVIEW));
    ASSERT_EQ(project.iShenji, 0);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts()[0].Contains(U("窗口已关闭"))) << m_messages.Texts()[0];
    m_messages.Clear();
    EXPECT_EQ(Labels(Find({"A"})),
              (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "二层"}));
    DoubleClick(Find({"A", "一层"}));
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
        for (CChildFrame* frame : Frames<CChildFrame>())
            if (!wxTheApp->IsScheduledForDestruction(frame) && frame->GetTitle() == U("一层 - A"))
                return true;
        return false;
    }, 5s));
    EXPECT_TRUE(m_messages.Shown().empty());
}

// The opening of a project with rows runs under the progress dialog, which
// takes all input while it runs; a double-click on a table of a project not
// yet open must not lose its second press to the opening its first one
// started.
TEST_F(WindowOpenersTest, TheFirstDoubleClickOnATableOfAProjectNotYetOpenOpensIt)
{
    {
        ManageFile store(Folder().string());
        Project project;
        project.strFolder = a;
        store.Access_Open(project);
        RowData row;
        row.iCount = 1;
        row.strDrawName = "一层";
        store.Access_AddRow(project.Db(), row);
        store.Access_Close(project);
    }
    Start();
    const wxPoint point = IconPoint(Find({"A", "工程量汇总表"}));
    const auto secondPress = [this, point] {
        Mouse(wxEVT_LEFT_DOWN, point, true);
        Mouse(wxEVT_LEFT_DCLICK, point, true);
        Mouse(wxEVT_LEFT_UP, point, false);
    };
    // When an opening starts before the second press, that press comes
    // while the worker reads, as the user's would.
    std::atomic<bool> secondPressSent{false};
    auto previousHook = SetJinduWorkerHook([&] {
        if (!secondPressSent.exchange(true))
            Pane()->CallAfter(secondPress);
        std::this_thread::sleep_for(700ms);
    });
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] { SetJinduWorkerHook(std::move(previousHook)); }};

    Mouse(wxEVT_LEFT_DOWN, point, true);
    Mouse(wxEVT_LEFT_UP, point, false);
    testsupport::RunEventLoopFor(100ms);  // well inside the double-click time
    if (!secondPressSent.exchange(true))
        secondPress();
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !Frames<CTableFrame>().empty(); }, 10s));
    testsupport::RunEventLoopFor(600ms);  // past the double-click time: nothing more comes

    Project& project = *FindProject("A");
    EXPECT_EQ(project.pTable->listRow.size(), 1u);
    ASSERT_EQ(Frames<CTableFrame>().size(), 1u);
    auto* view = dynamic_cast<CTableView*>(Frames<CTableFrame>()[0]->GetView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->TableKind(), "工程量汇总表");
    EXPECT_EQ(Active(), Frames<CTableFrame>()[0]);
    EXPECT_TRUE(m_messages.Shown().empty());

    // A click on a table of the project, now open, takes it at once.
    Click(Find({"A", "工程量计算明细表"}));
    EXPECT_EQ(Pane()->m_pCurProject, &project);
}

// Two projects open side by side: every tab and title says whose window it
// is, two drawings named alike too, and follows a rename of the project.
TEST_F(WindowOpenersTest, TabsAndTitlesNameTheirProject)
{
    const std::string b = MakeProject("B", {"一层"});
    WriteRegister([&](platform::Database& db) { AddRoot(db, b); });
    Start();
    DoubleClick(Find({"A", "工程量汇总表"}));
    DoubleClick(Find({"B", "工程量汇总表"}));
    DoubleClick(Find({"A", "一层"}));
    DoubleClick(Find({"B", "一层"}));
    testsupport::RunEventLoopFor(200ms);
    auto shown = [&] {
        std::vector<std::string> texts;
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (child != m_manager) {
                texts.push_back(platform::ToUtf8(child->GetTitle()));
                EXPECT_EQ(TabText(*child), child->GetTitle());
            }
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"一层 - A", "一层 - B", "工程量汇总表 - A", "工程量汇总表 - B"}));

    Pane()->RenameNode(Find({"B"}), U("乙"));
    testsupport::RunEventLoopFor(200ms);
    EXPECT_EQ(shown(), (std::vector<std::string>{"一层 - A", "一层 - 乙", "工程量汇总表 - A", "工程量汇总表 - 乙"}));
}

// The manager opens with its tree wide enough for the longest table name of
// a project in a directory.
TEST_F(WindowOpenersTest, TheProjectTreeOpensWideEnoughForItsTableNames)
{
    const std::string b = MakeProject("住宅楼", {"一层"});
    WriteRegister([&](platform::Database& db) { AddDirectory(db, "一号地块", {b}); });
    Start();
    const wxTreeItemId table = Find({"一号地块", "住宅楼", "工程量清单汇总表"});
    ASSERT_TRUE(table.IsOk());
    const wxRect label = LabelRect(table);
    const int treeWidth = Tree()->GetClientSize().x;
    EXPECT_LE(label.GetRight(), treeWidth) << "label ends at " << label.GetRight() << ", tree " << treeWidth;
}

TEST_F(WindowOpenersTest, TheUpdateMarkerIsRemovedAndTheProgramClosesShortlyAfter)
{
    const fs::path marker = Folder() / kUpdateMarkerFile;
    std::ofstream(marker) << "1";
    Start();
    EXPECT_FALSE(fs::exists(marker));
    testsupport::RunEventLoopFor(4s);
    EXPECT_TRUE(m_mainFrame);
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !m_mainFrame; }, 4s));
}

}  // namespace
