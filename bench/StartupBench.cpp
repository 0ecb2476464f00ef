// Start-up to a shown main window with many registered projects: a program
// folder of its own whose settings register N project folders (default 1000,
// half of them in 50 directories), each with a real project database.
//
//   bench_startup [projects]        (run under Xvfb: it opens the main window)
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"
#include "support/ProgramFiles.h"

#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Project folders and the register that names them, the root projects first
// and then 50 directories holding the other half.
void MakeRegister(const fs::path& programFolder, int projectCount)
{
    const fs::path settings = programFolder / fs::path(u8"配置") / "Set.vt";
    fs::create_directories(settings.parent_path());
    fs::copy_file(programFolder / "Set.vt", settings);
    platform::Database db = platform::Database::Open(settings, platform::OpenMode::ReadWrite);
    platform::Transaction tx(db);
    auto root = db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES (?, ?, ?)");
    auto member = db.Prepare("INSERT INTO Set_Mulu_Gongcheng (strName, strPath) VALUES (?, ?)");
    constexpr int kDirectories = 50;
    for (int d = 0; d < kDirectories; ++d)
        root.BindAll("1", "目录" + std::to_string(d), "").Run();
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
        store.Access_Close(project);
        if (i % 2 == 0)
            root.BindAll("0", project.strName, project.strFolder).Run();
        else
            member.BindAll("目录" + std::to_string(i % kDirectories), project.strFolder).Run();
    }
    tx.Commit();
}

}  // namespace

int main(int argc, char** argv)
{
    const int projectCount = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string pattern = (fs::temp_directory_path() / "bench_startup-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path folder = pattern;
    int status = 0;
    try {
        testsupport::CopyRunTimeFiles(platform::ProgramFolder(), folder);
        auto start = std::chrono::steady_clock::now();
        MakeRegister(folder, projectCount);
        std::printf("generated %d registered projects in %.2f s\n", projectCount, Seconds(start));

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
        start = std::chrono::steady_clock::now();
        if (!app->CallOnInit()) {
            std::fprintf(stderr, "start-up failed\n");
            status = 1;
        } else {
            // Shown means painted: let the loop deliver the first paint.
            wxEventLoop loop;
            wxEventLoopActivator activate(&loop);
            while (loop.Pending())
                loop.Dispatch();
            app->GetMainFrame()->Update();
            const double seconds = Seconds(start);
            std::printf("start-up to a shown main window with %zu projects loaded: %.3f s (target < 1 s)\n",
                        app->m_listProject.size(), seconds);
            app->GetMainFrame()->Destroy();
            while (loop.Pending())
                loop.Dispatch();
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
