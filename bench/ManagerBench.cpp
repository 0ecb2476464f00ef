// The project tree of the manager window with many registered projects: a
// program folder of its own whose register holds N project folders (default
// 1000) in 50 directories, each project with three drawings; the time from
// opening the manager window to its tree built and painted, beside the
// floor of the register read and the projects as the program holds them
// since start-up, with their tables and drawings, put into a plain wxTreeCtrl
// (bench/RegisterFloor.h; aim under 1.5 ×).
//
//   bench_manager [projects]        (run under Xvfb: it opens the main window)
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/manager/ManageFrame.h"
#include "app/manager/ManageGonggaoWnd.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/WindowOpeners.h"
#include "app/manager/XTreeCtrl.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"
#include "support/ProgramFiles.h"
#include "tables/fill/TableKinds.h"
#include "bench/BenchTiming.h"
#include "bench/RegisterFloor.h"

#include <wx/docview.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchtiming::Seconds;

constexpr int kDirectories = 50;

void MakeRegister(const fs::path& programFolder, int projectCount)
{
    const fs::path settings = programFolder / fs::path(u8"配置") / "Set.vt";
    fs::create_directories(settings.parent_path());
    fs::copy_file(programFolder / "Set.vt", settings);
    platform::Database db = platform::Database::Open(settings, platform::OpenMode::ReadWrite);
    platform::Transaction tx(db);
    auto directory = db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES ('1', ?, '')");
    auto member = db.Prepare("INSERT INTO Set_Mulu_Gongcheng (strName, strPath) VALUES (?, ?)");
    for (int d = 0; d < kDirectories; ++d)
        directory.BindAll("目录" + std::to_string(d)).Run();
    ManageFile store(programFolder.string());
    for (int i = 0; i < projectCount; ++i) {
        const fs::path folder = programFolder / "projects" / ("工程" + std::to_string(i));
        fs::create_directories(folder);
        Project project;
        project.strFolder = folder.string();
        project.strName = "工程" + std::to_string(i);
        project.strProjectType = "装修";
        store.Access_Create(project);
        store.Access_WriteProject(project.Db(), project);
        for (int n = 1; n <= 3; ++n) {
            Drawing drawing;
            drawing.strName = std::to_string(n) + "层平面图";
            drawing.strFileName = "YZN" + std::to_string(n);
            store.Access_AddDraw(project.Db(), drawing);
        }
        store.Access_Close(project);
        member.BindAll("目录" + std::to_string(i % kDirectories), project.strFolder).Run();
    }
    tx.Commit();
}

// Whether a document of the program shows the manager window.
bool ManagerWindowOpen()
{
    for (const wxObject* object : wxDocManager::GetDocumentManager()->GetDocuments()) {
        const auto* document = dynamic_cast<const wxDocument*>(object);
        const wxView* view = document ? document->GetFirstView() : nullptr;
        if (view && dynamic_cast<const CManageFrame*>(view->GetFrame()))
            return true;
    }
    return false;
}

// Window events, then the calls posted to the user-interface thread (the
// tree's worker hands its nodes over that way).

void RunPending(wxEventLoop& loop)
{
    while (loop.Pending())
        loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int projectCount = argc > 1 ? std::atoi(argv[1]) : benchtiming::SizeFor(1000, 20);
    const fs::path folder = benchtiming::MakeWorkFolder("bench_manager");
    if (folder.empty())
        return 1;
    int status = 0;
    try {
        testsupport::CopyRunTimeFiles(platform::ProgramFolder(), folder);
        auto start = std::chrono::steady_clock::now();
        MakeRegister(folder, projectCount);
        std::printf("generated %d registered projects in %d directories in %.2f s\n", projectCount, kDirectories,
                    Seconds(start));

        platform::ScopedProgramFolder programFolder(folder);
        auto* app = new CVeltranoApp;
        app->SetInstanceLockFolder(wxString::FromUTF8(folder.string()));
        wxApp::SetInstance(app);
        int wxArgc = 1;
        char* wxArgv[] = {argv[0], nullptr};
        if (!wxEntryStart(wxArgc, wxArgv)) {
            std::fprintf(stderr, "the framework could not start: is DISPLAY set (run under xvfb-run)?\n");
            return 1;
        }
        // The notice page is not what is measured.
        CManageGonggaoWnd::SetPageBase(wxString());
        if (!app->CallOnInit()) {
            std::fprintf(stderr, "start-up failed\n");
            status = 1;
        } else {
            wxEventLoop loop;
            wxEventLoopActivator activate(&loop);
            RunPending(loop);
            // Start-up has opened the manager window with its tree built:
            // it is closed, so that the open measured builds a tree anew.
            wxMDIChildFrame* atStart = OpenManagerWindow(app->GetMainFrame());
            if (!atStart)
                throw std::runtime_error("start-up opened no manager window");
            atStart->Close(true);
            for (int wait = 0; wait < 1000 && ManagerWindowOpen(); ++wait) {
                RunPending(loop);
                wxMilliSleep(1);
            }
            if (ManagerWindowOpen())
                throw std::runtime_error("the manager window of start-up did not close");
            start = std::chrono::steady_clock::now();
            auto* manager = dynamic_cast<CManageFrame*>(OpenManagerWindow(app->GetMainFrame()));
            if (!manager)
                throw std::runtime_error("the manager window did not open");
            CManageTreeWnd* pane = manager ? manager->GetTreePane() : nullptr;
            while (pane && !pane->IsTreeBuilt()) {
                RunPending(loop);
                wxMilliSleep(1);
            }
            // Shown means painted.
            RunPending(loop);
            if (pane)
                pane->GetTree()->Update();
            const double seconds = Seconds(start);
            const size_t nodes = pane ? pane->GetTree()->GetCount() : 0;
            std::printf("manager window with its tree of %zu registered projects (%zu nodes)\n",
                        app->m_listProject.size(), nodes);
            benchtiming::Report("opened until the tree is shown", seconds, "s", 1, "limit 1 s");
            // The floor: the projects as the program holds them since
            // start-up, with their drawings, into a plain tree.
            std::map<std::string, const Project*> loaded;
            for (const auto& p : app->m_listProject)
                loaded[p->strFolder] = p.get();
            const auto nodesOf = [&](const std::string& projectFolder) {
                const Project& p = *loaded.at(projectFolder);
                // Every project node holds its four tables' nodes before its
                // drawings: the same tree, node for node.
                std::vector<std::string> names{p.strName, kSummaryTable, kBillSummaryTable, kStatisticsTable,
                                               kDetailTable};
                for (const auto& drawing : p.listDrawing)
                    names.push_back(drawing->strName);
                return names;
            };
            size_t floorNodes = 0;
            const double floor =
                benchdata::RegisterTreeFloor(folder / fs::path(u8"配置") / "Set.vt", nodesOf, floorNodes);
            benchtiming::ReportFloor("  against the same into a plain tree", seconds, floor, "s");
            std::printf("(the floor's tree: %zu nodes)\n", floorNodes);
            if (app->m_listProject.size() != static_cast<size_t>(projectCount)) {
                std::fprintf(stderr, "the tree holds %zu of %d projects\n", app->m_listProject.size(), projectCount);
                status = 1;
            }
            app->GetMainFrame()->Destroy();
            RunPending(loop);
            app->OnExit();
        }
        wxEntryCleanup();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(folder);
    return status;
}
