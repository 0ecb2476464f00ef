// The program run for a window benchmark: a program folder of its own with
// a project registered, the application started, the project manager
// window open and the project opened in it, as the user finds them after
// double-clicking the project. Run under Xvfb.
#pragma once

#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/manager/ManageFrame.h"
#include "app/manager/ManageGonggaoWnd.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/WindowOpeners.h"
#include "bench/BenchTiming.h"
#include "Ordaline/Records.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"
#include "support/ProgramFiles.h"

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace programrun {

// Dispatches every event waiting and the pending ones the program posted.
inline void RunPending(wxEventLoop& loop)
{
    while (loop.Pending())
        loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
}

// What the program has open when the benchmark's work begins.
struct OpenProgram {
    CVeltranoApp& app;
    CMainFrame& mainFrame;
    CManageTreeWnd& pane;
    Project& project;
    wxEventLoop& loop;
};

// The benchmark's work in the running program; returns the seconds it measured.
using ProgramWork = std::function<double(OpenProgram&)>;

// Runs `work` once in the program on the project in `projectFolder` (a
// fresh copy the caller made: the program writes into it), registered in a
// program folder of its own under `workFolder`. `projectName` is the
// project's name as its database stores it.
inline double RunInProgram(const std::filesystem::path& projectFolder, const std::string& projectName,
                           const std::filesystem::path& workFolder, char* argv0, const ProgramWork& work)
{
    namespace fs = std::filesystem;
    const fs::path folder = workFolder / "program";
    fs::create_directories(folder);
    testsupport::CopyRunTimeFiles(platform::ProgramFolder(), folder);
    {
        const fs::path settings = folder / fs::path(u8"配置") / "Set.vt";
        fs::create_directories(settings.parent_path());
        fs::copy_file(folder / "Set.vt", settings, fs::copy_options::overwrite_existing);
        platform::Database db = platform::Database::Open(settings, platform::OpenMode::ReadWrite);
        db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES ('0', '', ?)")
            .BindAll(projectFolder.string())
            .Run();
    }

    platform::ScopedProgramFolder programFolder(folder);
    auto* app = new CVeltranoApp;
    app->SetInstanceLockFolder(wxString::FromUTF8(folder.string()));
    wxApp::SetInstance(app);
    int wxArgc = 1;
    char* wxArgv[] = {argv0, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv))
        throw std::runtime_error("the framework could not start: is DISPLAY set (run under xvfb-run)?");
    CManageGonggaoWnd::SetPageBase(wxString());
    double seconds = 0;
    std::string failure;
    if (!app->CallOnInit()) {
        failure = "start-up failed";
    } else {
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        RunPending(loop);
        try {
            CMainFrame* mainFrame = app->GetMainFrame();
            auto* manager = dynamic_cast<CManageFrame*>(OpenManagerWindow(mainFrame));
            CManageTreeWnd* pane = manager ? manager->GetTreePane() : nullptr;
            if (!pane)
                throw std::runtime_error("no project manager window");
            const auto waitStart = std::chrono::steady_clock::now();
            while (!pane->IsTreeBuilt() && benchtiming::Seconds(waitStart) < 60) {
                RunPending(loop);
                wxMilliSleep(1);
            }
            Project* opened = nullptr;
            for (const auto& p : app->m_listProject)
                if (p->strName == projectName)
                    opened = p.get();
            if (!opened || !pane->EnsureProjectOpen(*opened))
                throw std::runtime_error("the project could not be opened");
            OpenProgram program{*app, *mainFrame, *pane, *opened, loop};
            seconds = work(program);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        app->GetMainFrame()->Destroy();
        RunPending(loop);
        app->OnExit();
    }
    wxEntryCleanup();
    if (!failure.empty())
        throw std::runtime_error(failure);
    return seconds;
}

}  // namespace programrun
