// A started program with a register of its own, its project manager window
// open, and helpers that drive the project tree with mouse events.
#pragma once

#include "support/WxTestUtil.h"
#include "app/AppTestSupport.h"
#include "app/MainFrame.h"
#include "app/ManageView.h"
#include "app/VeltranoApp.h"
#include "app/manager/ManageFrame.h"
#include "app/manager/ManageGonggaoWnd.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/WindowOpeners.h"
#include "app/manager/XTreeCtrl.h"
#include "libraries/records/Xgx.h"
#include "libraries/records/LibraryRecords.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace managertest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testsupport::U;

class ManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // No web engine in tests: the notice pane shows its offline text.
        CManageGonggaoWnd::SetPageBase(wxString());
        ResetApplication();
    }

    void TearDown() override
    {
        Stop();
        CManageGonggaoWnd::SetPageBase(std::nullopt);
    }

    const fs::path& Folder() const { return m_programFolder.Path(); }
    CVeltranoApp& App() { return wxGetApp(); }

    // A project folder with a project database holding the drawings (each
    // with distinct values in every column and an empty entity file).
    std::string MakeProject(const std::string& name, const std::vector<std::string>& drawings = {})
    {
        const fs::path folder = Folder() / "projects" / fs::path(name);
        fs::create_directories(folder);
        ManageFile store(Folder().string());
        Project project;
        project.strFolder = folder.string();
        project.strName = name;
        project.strProjectType = "装修";
        store.Access_Create(project);
        store.Access_WriteProject(project.Db(), project);
        int n = 0;
        for (const std::string& drawingName : drawings) {
            ++n;
            Drawing d;
            d.strName = drawingName;
            d.strFileName = "YZN" + std::to_string(n);
            d.strDanwei = n % 2 ? "mm" : "cm";
            d.strBilichi = "1:" + std::to_string(100 * n);
            d.strBilichiZ = "1:" + std::to_string(50 * n);
            d.dbMaxX = 1000.5 * n;
            d.dbMaxY = 800.25 * n;
            d.dbMinX = -n;
            d.dbMinY = -2.0 * n;
            d.iCLJNum = 10 + n;
            d.dbDimTextHeight = 2.5 * n;
            d.fV = 0.5 * n;
            d.fH = 0.25 * n;
            d.fScale = 1.5 * n;
            d.iGunlun = n;
            d.iInsertNum = 20 + n;
            d.iMaxNum = 30 + n;
            store.Access_AddDraw(project.Db(), d);
            // As adding a drawing leaves it: an entity file the drawing window reads.
            const DissectCadFile noEntities;
            store.WriteDrawingFile(folder / d.strFileName, noEntities);
        }
        store.Access_Close(project);
        return project.strFolder;
    }

    // Writes register rows into the settings database before the start.
    void WriteRegister(const std::function<void(platform::Database&)>& write)
    {
        const fs::path settings = Folder() / fs::path(u8"配置") / "Set.vt";
        if (!fs::exists(settings)) {
            fs::create_directories(settings.parent_path());
            fs::copy_file(Folder() / "Set.vt", settings);
        }
        platform::Database db = platform::Database::Open(settings, platform::OpenMode::ReadWrite);
        write(db);
    }

    static void AddRoot(platform::Database& db, const std::string& path)
    {
        db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES ('0', '', ?)").BindAll(path).Run();
    }
    static void AddDirectory(platform::Database& db, const std::string& name, const std::vector<std::string>& paths)
    {
        db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES ('1', ?, '')").BindAll(name).Run();
        for (const std::string& path : paths)
            db.Prepare("INSERT INTO Set_Mulu_Gongcheng (strName, strPath) VALUES (?, ?)").BindAll(name, path).Run();
    }

    // Starts the program and opens (or finds) the manager with its tree built.
    void Start()
    {
        ASSERT_TRUE(App().CallOnInit());
        m_started = true;
        m_mainFrame = App().GetMainFrame();
        m_manager = dynamic_cast<CManageFrame*>(OpenManagerWindow(App().GetMainFrame()));
        ASSERT_NE(m_manager, nullptr);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Pane()->IsTreeBuilt(); }, 10s));
        testsupport::RunEventLoopFor(100ms);
    }

    void Stop()
    {
        if (!m_started)
            return;
        m_started = false;
        if (m_mainFrame)
            m_mainFrame->Close(true);
        testsupport::RunEventLoopUntil([&] { return !m_mainFrame; }, 5s);
        App().OnExit();
        ResetApplication();
    }

    // The application object outlives each test's run of the program: what
    // a start appends to goes, so that the next start begins empty.
    void ResetApplication()
    {
        CVeltranoApp& app = App();
        app.m_listProject.clear();
        app.m_listXgx.clear();
        app.m_listFenlei.clear();
        app.m_pCopiedDrawingProject = nullptr;
        app.m_pCopiedDrawing = nullptr;
        app.m_pCopiedProject = nullptr;
        app.m_iTableRefreshFlag = 0;
        app.m_strTableName.clear();
        app.AppSettings = SettingsBlock{};
    }

    CManageTreeWnd* Pane() const { return m_manager->GetTreePane(); }
    CXTreeCtrl* Tree() const { return Pane()->GetTree(); }
    wxListCtrl* List() const { return Pane()->GetView()->GetList(); }

    std::vector<wxTreeItemId> Children(const wxTreeItemId& item) const
    {
        std::vector<wxTreeItemId> children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = Tree()->GetFirstChild(item, cookie); child.IsOk();
             child = Tree()->GetNextChild(item, cookie))
            children.push_back(child);
        return children;
    }
    std::vector<std::string> Labels(const wxTreeItemId& item) const
    {
        std::vector<std::string> labels;
        for (const wxTreeItemId& child : Children(item))
            labels.push_back(platform::ToUtf8(Tree()->GetItemText(child)));
        return labels;
    }
    // The node reached from the root through the labels given.
    wxTreeItemId Find(const std::vector<std::string>& path) const
    {
        wxTreeItemId item = Tree()->GetRootItem();
        for (const std::string& label : path) {
            wxTreeItemId next;
            for (const wxTreeItemId& child : Children(item))
                if (platform::ToUtf8(Tree()->GetItemText(child)) == label)
                    next = child;
            if (!next.IsOk())
                return next;
            item = next;
        }
        return item;
    }
    Project* FindProject(const std::string& name) const
    {
        for (const auto& project : wxGetApp().m_listProject)
            if (project->strName == name)
                return project.get();
        return nullptr;
    }

    // The point on a node's picture (a press there selects without starting
    // a label edit) and on its label.
    wxPoint IconPoint(const wxTreeItemId& item)
    {
        const wxRect label = LabelRect(item);
        return wxPoint(label.x - 10, label.y + label.height / 2);
    }
    wxPoint LabelPoint(const wxTreeItemId& item)
    {
        const wxRect label = LabelRect(item);
        return wxPoint(label.x + 4, label.y + label.height / 2);
    }
    wxRect LabelRect(const wxTreeItemId& item)
    {
        Tree()->EnsureVisible(item);
        testsupport::RunEventLoopFor(30ms);
        wxRect rect;
        EXPECT_TRUE(Tree()->GetBoundingRect(item, rect, true));
        return rect;
    }

    void Mouse(wxEventType type, const wxPoint& point, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.m_leftDown = leftDown;
        event.SetEventObject(Tree());
        event.SetId(Tree()->GetId());
        Tree()->GetEventHandler()->ProcessEvent(event);
    }
    void Click(const wxTreeItemId& item)
    {
        const wxPoint point = IconPoint(item);
        Mouse(wxEVT_LEFT_DOWN, point, true);
        Mouse(wxEVT_LEFT_UP, point, false);
        testsupport::RunEventLoopFor(50ms);
        // A click on a table or drawing of a project not yet open first
        // waits out the double-click time; the user's pause after it too.
        if (Pane()->IsClickWaiting()) {
            EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !Pane()->IsClickWaiting(); }, 5s));
            testsupport::RunEventLoopFor(50ms);
        }
    }
    void DoubleClick(const wxTreeItemId& item)
    {
        const wxPoint point = IconPoint(item);
        Mouse(wxEVT_LEFT_DOWN, point, true);
        Mouse(wxEVT_LEFT_UP, point, false);
        Mouse(wxEVT_LEFT_DOWN, point, true);
        Mouse(wxEVT_LEFT_DCLICK, point, true);
        Mouse(wxEVT_LEFT_UP, point, false);
        testsupport::RunEventLoopFor(100ms);
    }
    // A drag with the mouse: press on `from`, wait, move over `to` (or to
    // the point given), release.
    void Drag(const wxTreeItemId& from, const wxPoint& to, std::chrono::milliseconds pause = 100ms)
    {
        const wxPoint start = IconPoint(from);
        Mouse(wxEVT_LEFT_DOWN, start, true);
        testsupport::RunEventLoopFor(pause);
        for (int step = 1; step <= 4; ++step)
            Mouse(wxEVT_MOTION, start + wxPoint(0, 2 * step), true);
        Mouse(wxEVT_MOTION, to, true);
        testsupport::RunEventLoopFor(20ms);
        Mouse(wxEVT_LEFT_UP, to, false);
        testsupport::RunEventLoopFor(50ms);
    }

    // Right-clicks the node and, when the context menu shows the command
    // enabled, chooses it; returns whether it was enabled. With inMenu
    // false the command is sent to the pane after the right-click whatever
    // the menu shows, as a command arrives that the node's menu does not
    // offer.
    bool ChooseTreeCommand(const wxTreeItemId& item, int id, bool inMenu = true)
    {
        bool presented = false;
        bool enabled = false;
        auto previous = CManageTreeWnd::SetMenuPresenter([&](wxWindow&, wxMenu& menu, const wxPoint&) {
            presented = true;
            enabled = !inMenu || (menu.FindItem(id) != nullptr && menu.IsEnabled(id));
        });
        Mouse(wxEVT_RIGHT_DOWN, IconPoint(item), false);
        const bool shown = testsupport::RunEventLoopUntil([&] { return presented; }, 10s);
        CManageTreeWnd::SetMenuPresenter(std::move(previous));
        if (!shown || !enabled)
            return false;
        bool done = false;
        Pane()->CallAfter([this, id, &done] {
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(Pane());
            Pane()->GetEventHandler()->ProcessEvent(command);
            done = true;
        });
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return done; }, 30s));
        return true;
    }

    // The information rows as "number|item|value".
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (long i = 0; i < List()->GetItemCount(); ++i)
            rows.push_back(platform::ToUtf8(List()->GetItemText(i, 0) + "|" + List()->GetItemText(i, 1) + "|" +
                                            List()->GetItemText(i, 2)));
        return rows;
    }

    std::vector<std::string> Column(const std::string& sql)
    {
        std::vector<std::string> values;
        auto query = App().m_dbSet->Prepare(sql);
        while (query.Step())
            values.push_back(query.GetText(0));
        return values;
    }

    testsupport::TempProgramFolder m_programFolder;
    platform::MessageRecorder m_messages;
    wxWeakRef<CMainFrame> m_mainFrame;
    CManageFrame* m_manager = nullptr;
    bool m_started = false;
};

}  // namespace managertest
