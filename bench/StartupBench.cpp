// Start-up to a shown main window with real registered projects: a program
// folder of its own whose settings register `large` projects of `rows` real
// rows each (generated through the store: related rows, elements, 20
// drawings) among `small` empty ones, half of all of them in 50 directories.
// Printed beside the floor (bench/RegisterFloor.h): the register read, each
// registered project's database opened and its record read, and the
// directories and projects put into a plain wxTreeCtrl shown in a frame of
// its own (aim under 1.5 ×).
//
//   bench_startup [large] [rows] [small]   (default 20 50000 1000; run under
//                                           Xvfb: it opens the main window)
//
// The projects are generated once into "bench-data/" beside the program
// folder and reused by later runs with the same numbers; each run starts
// from a fresh program folder whose register names them.
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "bench/ProjectGenerator.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"
#include "support/ProgramFiles.h"
#include "bench/BenchTiming.h"
#include "bench/RegisterFloor.h"

#include <wx/evtloop.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using benchtiming::Seconds;

constexpr int kDirectories = 50;

struct Numbers {
    int large = 20;
    int rows = 50000;
    int small = 1000;
};

std::string Numbered(const char* stem, int n)
{
    std::string text = stem;
    text += std::to_string(n);
    return text;
}

// The projects and a settings file registering them, made once per set of
// numbers. A large project is generated once and copied under new names.
fs::path EnsureFixture(const fs::path& programFolder, const Numbers& numbers)
{
    const fs::path data = benchtiming::DataFolder(programFolder) /
                          ("startup-" + std::to_string(numbers.large) + "x" + std::to_string(numbers.rows) + "-" +
                           std::to_string(numbers.small));
    const fs::path complete = data / "complete";
    if (fs::exists(complete))
        return data;
    fs::remove_all(data);
    fs::create_directories(data / "projects");
    const auto start = std::chrono::steady_clock::now();

    const fs::path model = data / "model";
    fs::create_directories(model);
    benchdata::GenerateProject(model, "大工程", numbers.rows);
    const double modelMb =
        static_cast<double>(fs::file_size(model / fs::path(u8"装修工程.vt"))) / (1024.0 * 1024.0);

    const fs::path settings = data / "Set.vt";
    fs::copy_file(programFolder / "Set.vt", settings);
    platform::Database db = platform::Database::Open(settings, platform::OpenMode::ReadWrite);
    platform::Transaction tx(db);
    auto root = db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES (?, ?, ?)");
    auto member = db.Prepare("INSERT INTO Set_Mulu_Gongcheng (strName, strPath) VALUES (?, ?)");
    for (int d = 0; d < kDirectories; ++d)
        root.BindAll("1", Numbered("目录", d), "").Run();
    ManageFile store;
    const int total = numbers.large + numbers.small;
    // The large projects spread evenly through the register.
    const int every = std::max(1, total / std::max(1, numbers.large));
    int large = 0;
    for (int i = 0; i < total; ++i) {
        const bool isLarge = large < numbers.large && i % every == 0;
        const std::string name = Numbered(isLarge ? "大工程" : "工程", i);
        const fs::path folder = data / "projects" / fs::path(std::u8string(name.begin(), name.end()));
        fs::create_directories(folder);
        Project project;
        project.strFolder = folder.string();
        if (isLarge) {
            ++large;
            fs::copy_file(model / fs::path(u8"装修工程.vt"), folder / fs::path(u8"装修工程.vt"));
            store.Access_Open(project);
            store.Access_SetGongchengName(project.Db(), name);
        } else {
            project.strName = name;
            project.strProjectType = "装修";
            store.Access_Create(project);
            store.Access_WriteProject(project.Db(), project);
        }
        store.Access_Close(project);
        if (i % 2 == 0)
            root.BindAll("0", "", project.strFolder).Run();
        else
            member.BindAll(Numbered("目录", i % kDirectories), project.strFolder).Run();
    }
    tx.Commit();
    fs::remove_all(model);
    std::ofstream(complete) << "ok\n";
    std::printf("generated %d projects of %d rows (%.0f MB each) and %d empty ones in %.1f s into %s\n",
                numbers.large, numbers.rows, modelMb, numbers.small, Seconds(start), data.string().c_str());
    return data;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    Numbers numbers;
    if (benchtiming::SmallRun())
        numbers = {1, 200, 10};
    if (argc > 1)
        numbers.large = std::max(0, std::atoi(argv[1]));
    if (argc > 2)
        numbers.rows = std::max(1, std::atoi(argv[2]));
    if (argc > 3)
        numbers.small = std::max(0, std::atoi(argv[3]));

    const fs::path folder = benchtiming::MakeWorkFolder("bench_startup");
    if (folder.empty())
        return 1;
    int status = 0;
    try {
        const fs::path data = EnsureFixture(platform::ProgramFolder(), numbers);
        testsupport::CopyRunTimeFiles(platform::ProgramFolder(), folder);
        const fs::path settings = folder / fs::path(u8"配置") / "Set.vt";
        fs::create_directories(settings.parent_path());
        fs::copy_file(data / "Set.vt", settings);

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
        const auto start = std::chrono::steady_clock::now();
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
            const size_t loaded = app->m_listProject.size();
            app->GetMainFrame()->Destroy();
            while (loop.Pending())
                loop.Dispatch();
            app->OnExit();

            size_t nodes = 0;
            const double floor = benchdata::RegisterTreeFloor(settings, benchdata::ProjectRecordNodes, nodes);
            std::printf("registered projects          %d with %d rows each, %d empty (%zu loaded)\n", numbers.large,
                        numbers.rows, numbers.small, loaded);
            benchtiming::Report("start-up to a shown window", seconds, "s", 1, "limit 1 s");
            benchtiming::ReportFloor("  against register + plain tree", seconds, floor, "s");
            std::printf("(the floor's tree: %zu nodes)\n", nodes);
            if (loaded != static_cast<size_t>(numbers.large + numbers.small)) {
                std::fprintf(stderr, "not every registered project was loaded\n");
                status = 1;
            }
        }
        wxEntryCleanup();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(folder);
    return status;
}
