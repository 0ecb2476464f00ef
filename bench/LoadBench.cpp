// Loading a large project's rows (the first click on a project in the tree):
// counters, rows with related rows and element numbers, and the checked
// automatic backup, against the bare floor: the same rows stepped through
// by plain SELECTs on a connection of their own, plus a plain copy of the
// database file's bytes (the backup the load must make). Aim under 2 × the
// floor: the load builds an object of every row, related row and element
// number, which the floor's SELECT only steps over.
//
//   bench_load [rows] [runs]   (default 100000 rows, 3 elements each, every
//                               third row with two related rows, 20 drawings;
//                               5 runs on the same project, medians printed)
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "project/ProjectLoading.h"
#include "ui/DialogJindu.h"
#include "bench/ProjectGenerator.h"
#include "platform/Sqlite.h"
#include "bench/BenchTiming.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchtiming::Seconds;
using benchtiming::Median;

// The floor: the rows, related rows and linked element numbers stepped
// through in the same three queries, every column touched, no objects built.
double BareSelect(const fs::path& file, long long& checksum)
{
    platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadOnly);
    const auto start = std::chrono::steady_clock::now();
    for (const char* sql : {"SELECT * FROM Row ORDER BY iShunxu, iID", "SELECT * FROM RowChild ORDER BY iID",
                            "SELECT iRowNum, strDrawName, iNum FROM celiangbiao WHERE iRowNum <> -1 ORDER BY iID"}) {
        auto q = db.Prepare(sql);
        const int columns = q.ColumnCount();
        while (q.Step())
            for (int c = 0; c < columns; ++c)
                checksum += static_cast<long long>(q.GetText(c).size());
    }
    return Seconds(start);
}

// The backup's share of the floor: the database file's bytes copied to a
// file beside it by the system, nothing checked.
double BareCopy(const fs::path& file)
{
    const fs::path copy = file.parent_path() / "bare-copy.bin";
    const auto start = std::chrono::steady_clock::now();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    const double seconds = Seconds(start);
    fs::remove(copy);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int rowCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(100000, 300);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : benchtiming::SizeFor(5, 1);
    const fs::path folder = fs::temp_directory_path() / ("brevanta-load-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    try {
        auto start = std::chrono::steady_clock::now();
        benchdata::GenerateProject(folder, "大工程", rowCount);
        const fs::path file = folder / fs::path(u8"装修工程.vt");
        std::printf("generated %d rows, %d elements in %.1f s; database %.1f MB\n", rowCount,
                    rowCount * benchdata::kElementsPerRow, Seconds(start),
                    static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0));

        std::vector<double> total, reading, backup, backupAlone, bare, bareCopy, floors;
        long long checksum = 0;
        int loaded = 0;
        for (int run = 0; run < runs; ++run) {
            Project project;
            project.strFolder = folder.string();
            ManageFile store;
            // As the project tree opens it: the whole file is checked in the load.
            store.Access_Open(project, ordaline::ProjectCheck::Light);
            store.Access_ReadProject(project.Db(), project);
            OwnJinduState progress;
            start = std::chrono::steady_clock::now();
            const ProjectLoadReport report = LoadProjectRowsThread(project, progress, "3");
            total.push_back(Seconds(start));
            if (!report.backupError.empty()) {
                std::fprintf(stderr, "backup failed: %s\n", report.backupError.c_str());
                return 1;
            }
            reading.push_back(report.readSeconds);
            backup.push_back(report.backupSeconds);
            loaded = report.rows;
            // The same backup on its own, not overlapping the reading.
            start = std::chrono::steady_clock::now();
            std::tm later{};
            later.tm_year = 130;
            later.tm_mday = 1;
            later.tm_sec = run;
            WriteProjectBackup(project, later);
            backupAlone.push_back(Seconds(start));
            bare.push_back(BareSelect(file, checksum));
            bareCopy.push_back(BareCopy(file));
            floors.push_back(bare.back() + bareCopy.back());
        }
        const double load = Median(total);
        const double floor = Median(bare);
        std::printf("rows loaded          %d\n", loaded);
        std::printf("load with backup     %.3f s (median of %d)\n", load, runs);
        std::printf("  counters and rows  %.3f s\n", Median(reading));
        std::printf("  backup and check   %.3f s, alongside the rows (%.3f s on its own)\n", Median(backup),
                    Median(backupAlone));
        std::printf("bare SELECT          %.3f s\n", floor);
        std::printf("ratio load/bare      %.2f (rows only: %.2f)\n", load / floor, Median(reading) / floor);
        std::printf("bare copy            %.3f s\n", Median(bareCopy));
        std::printf("(checksum %lld)\n", checksum);
        // The load builds an object of every row, related row and element
        // number, which the bare SELECT only steps over: aim under 2.
        benchtiming::ReportRatio("load / (bare SELECT + bare copy)", load, Median(floors), 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_load: %s\n", e.what());
        fs::remove_all(folder);
        return 1;
    }
    fs::remove_all(folder);
    return 0;
}
