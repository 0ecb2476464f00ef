// The program closed around a quantity table window: while the window
// refills under the progress dialog or shows a modal window of its own, and
// while its tab comes to the front during the close.
#include "app/manager/ManagerFixture.h"
#include "app/MainFrame.h"
#include "app/manager/WindowOpeners.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/WxText.h"
#include "settings/DialogVtSet.h"
#include "support/WxTestUtil.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "ui/CommandIds.h"
#include "ui/DialogJindu.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace managertest;

class TableWindowCloseTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        folder = MakeProject("A", {"一层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, folder); });
        StoreRows({{"灯具", "2"}, {"开关", "3"}});
    }

    void TearDown() override
    {
        RestoreTasks();
        ManagerTest::TearDown();
    }

    void StoreRows(const std::vector<std::array<const char*, 2>>& rows)
    {
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        int id = 0;
        for (const auto& [name, formula] : rows) {
            RowData row;
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = name;
            row.strGong = formula;
            row.strXishu = "1";
            row.strFenbu = "1F";
            row.strBuwei = "卫生间";
            row.strDrawName = "一层";
            store.Access_AddRow(project.Db(), row);
        }
        store.Access_Close(project);
    }

    // Opens the project from the tree, then its quantity summary.
    CTableFrame* OpenSummary()
    {
        DoubleClick(Find({"A", "一层"}));
        Project* project = FindProject("A");
        if (!project || !project->database)
            return nullptr;
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), "工程量汇总表"));
        testsupport::RunEventLoopFor(50ms);
        return frame;
    }

    // A row added to the project after the summary was filled (as a drawing
    // window adds one), and the refresh request that comes with it: the
    // summary's next activation refills it.
    void AddRowAndRequestRefresh()
    {
        auto row = std::make_unique<RowData>();
        row->iCount = 99;
        row->strMingcheng = "插座";
        row->strGong = "7";
        row->strXishu = "1";
        row->strFenbu = "1F";
        row->strBuwei = "卫生间";
        row->strDrawName = "一层";
        FindProject("A")->pTable->listRow.push_back(std::move(row));
        App().RequestTableRefresh();
    }

    // The manager's tab to the front, so that the summary's tab coming back
    // is a real change of the active window.
    void ActivateManager()
    {
        m_manager->Activate();
        testsupport::RunEventLoopFor(50ms);
    }

    // 文件 > 退出, as the menu sends it.
    void Quit()
    {
        wxCommandEvent quit(wxEVT_MENU, cmd::ID_APP_EXIT);
        m_mainFrame->GetEventHandler()->ProcessEvent(quit);
    }

    // Every task under the progress dialog takes `delay` before its work,
    // long past the dialog's show delay, so the dialog's own loop runs.
    void SlowDownTasks(std::chrono::milliseconds delay, std::function<void()> before = {})
    {
        RestoreTasks();
        m_previousHook = SetJinduWorkerHook([this, delay, before = std::move(before)] {
            ++m_tasks;
            if (before)
                before();
            std::this_thread::sleep_for(delay);
        });
        m_slowed = true;
    }
    void RestoreTasks()
    {
        if (m_slowed)
            SetJinduWorkerHook(std::move(m_previousHook));
        m_slowed = false;
        m_tasks = 0;
    }

    static std::vector<std::string> Names(const CTableView& view)
    {
        std::vector<std::string> names;
        for (long row = 1; row < view.m_Grid.RowGetCount(); ++row)
            names.push_back(platform::ToUtf8(view.m_Grid.CellGetValue(row, 1)));
        return names;
    }

    std::string folder;
    std::atomic<int> m_tasks{0};
    std::function<void()> m_previousHook;
    bool m_slowed = false;
};

}  // namespace

// The program is quit while a loop runs that a table window started (its
// refill under the progress dialog, its settings window): the windows stay
// until that loop has ended and the window's own code has returned, then go.
TEST_F(TableWindowCloseTest, QuittingInsideALoopOfATableWindowClosesOnceTheLoopHasEnded)
{
    struct Case {
        const char* name;
        // Runs a loop from the table window that calls `quitInside` while it
        // runs and lets idle time pass there after it; returns once the
        // window's code has returned.
        std::function<void(CTableFrame&, const std::function<void()>& quitInside)> run;
        // What the window shows once its code has returned.
        std::function<void(CTableView&)> check;
    };
    const Case cases[] = {
        {"refill on activation under the progress dialog",
         [this](CTableFrame& frame, const std::function<void()>& quitInside) {
             CMainFrame* mainFrame = m_mainFrame.get();
             // Posted from the worker, so it comes inside the dialog's loop.
             SlowDownTasks(1000ms, [mainFrame, quitInside] { mainFrame->CallAfter(quitInside); });
             ActivateManager();
             AddRowAndRequestRefresh();
             frame.Activate();
         },
         [this](CTableView& view) {
             EXPECT_EQ(m_tasks.load(), 1);
             // The refill ran to its end: the new row shows, in the category order.
             EXPECT_EQ(Names(view), (std::vector<std::string>{"灯具", "插座", "开关"}));
         }},
        {"表格显示设置",
         [](CTableFrame& frame, const std::function<void()>& quitInside) {
             wxTheApp->CallAfter([quitInside] {
                 quitInside();
                 testsupport::RunEventLoopFor(300ms);
                 for (wxWindow* top : wxTopLevelWindows)
                     if (auto* window = dynamic_cast<CDialogVtSet*>(top); window && window->IsModal())
                         window->EndModal(wxID_CANCEL);
             });
             wxCommandEvent open(wxEVT_MENU, 37259);
             frame.GetEventHandler()->ProcessEvent(open);
         },
         [](CTableView& view) { EXPECT_EQ(Names(view), (std::vector<std::string>{"灯具", "开关"})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        CTableFrame* opened = OpenSummary();
        ASSERT_NE(opened, nullptr);
        wxWeakRef<CTableFrame> frame(opened);
        bool quit = false;
        c.run(*opened, [&quit, this] {
            Quit();
            quit = true;
        });
        EXPECT_TRUE(quit);
        ASSERT_TRUE(frame);
        auto* view = dynamic_cast<CTableView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
        c.check(*view);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !m_mainFrame; }, 5s));
        EXPECT_FALSE(frame);
        Stop();
        RestoreTasks();
    }
}

// The summary's tab comes to the front while the program closes (with a
// refresh asked for): the window starts no refill, and the close goes on.
TEST_F(TableWindowCloseTest, AnActivationWhileTheProgramClosesStartsNoRefill)
{
    Start();
    CTableFrame* opened = OpenSummary();
    ASSERT_NE(opened, nullptr);
    wxWeakRef<CTableFrame> frame(opened);
    SlowDownTasks(1000ms);
    ActivateManager();
    AddRowAndRequestRefresh();
    Quit();
    opened->Activate();
    EXPECT_EQ(m_tasks.load(), 0);
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !m_mainFrame; }, 5s));
    EXPECT_FALSE(frame);
}
