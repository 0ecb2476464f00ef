// Loading a large project's rows (the first click on a project in the tree):
// counters, rows with related rows and element numbers, and the checked
// automatic backup, against the bare floor: the same rows stepped through
// by plain SELECTs on a connection of their own.
//
//   bench_load [rows] [runs]   (default 100000 rows, 3 elements each, every
//                               third row with two related rows, 20 drawings;
//                               5 runs on the same project, medians printed)
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "app/project/ProjectLoading.h"
#include "app/shell/DialogJindu.h"
#include "platform/Sqlite.h"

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

constexpr int kDrawings = 20;
constexpr int kElementsPerRow = 3;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Rows with every text column filled as a real project has them, related
// rows on every third row, three elements per row.
void Generate(const fs::path& folder, int rowCount)
{
    ManageFile store;
    Project project;
    project.strFolder = folder.string();
    project.strName = "大工程";
    project.strProjectType = "装修";
    store.Access_Create(project);
    platform::Database& db = project.Db();
    store.Access_WriteProject(db, project);
    platform::Transaction tx(db);
    const int rowsPerDrawing = rowCount / kDrawings;
    int rowId = 0;
    int childId = rowCount;
    for (int d = 0; d < kDrawings; ++d) {
        Drawing drawing;
        drawing.strName = "图纸" + std::to_string(d + 1);
        drawing.strBilichi = "1:100";
        store.Access_AddDraw(db, drawing);
        int element = 0;
        const int rows = d + 1 == kDrawings ? rowCount - rowsPerDrawing * (kDrawings - 1) : rowsPerDrawing;
        for (int r = 0; r < rows; ++r) {
            RowData row;
            row.iCount = ++rowId;
            row.iShunxu = rowId;
            row.strDrawName = drawing.strName;
            row.strMingcheng = "项目名称" + std::to_string(rowId % 97);
            row.strGuige = "项目位置" + std::to_string(rowId % 13);
            row.strFenbu = std::to_string(rowId % 7 + 1) + "层";
            row.strBuwei = "房间" + std::to_string(rowId % 31);
            row.strXGongshi = "(X+Y)*2";
            row.strGong = "(3.600+2.800)*2=12.80";
            row.strXishu = "1";
            row.strDanwei = "m2";
            row.strDian = "2";
            row.strShijian = "2024年3月5日";
            row.strXiugai = "0000000000000000";
            for (int e = 0; e < kElementsPerRow; ++e) {
                CCeliangLine line;
                line.iNum = ++element;
                line.iRowNum = row.iCount;
                line.dbBx = element % 37;
                line.dbEx = line.dbBx + 1000;
                line.strX = "1";
                line.strL = "3.6";
                line.strW = "2.8";
                store.Access_AddCL(db, line, drawing.strName);
            }
            if (rowId % 3 == 0) {
                for (int c = 0; c < 2; ++c) {
                    auto child = std::make_unique<RowData>();
                    child->iCount = ++childId;
                    child->strDrawName = drawing.strName;
                    child->strMingcheng = "相关项" + std::to_string(c);
                    child->strXGongshi = "G*0.5";
                    child->strGong = "6.40=6.40";
                    child->strDian = "2";
                    row.AddChild(std::move(child));
                }
            }
            store.Access_AddRow(db, row);
        }
    }
    tx.Commit();
}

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

}  // namespace

int main(int argc, char** argv)
{
    const int rowCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path folder = fs::temp_directory_path() / ("brevanta-load-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    try {
        auto start = std::chrono::steady_clock::now();
        Generate(folder, rowCount);
        const fs::path file = folder / fs::path(u8"装修工程.vt");
        std::printf("generated %d rows, %d elements in %.1f s; database %.1f MB\n", rowCount,
                    rowCount * kElementsPerRow, Seconds(start),
                    static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0));

        std::vector<double> total, reading, backup, backupAlone, bare;
        long long checksum = 0;
        int loaded = 0;
        for (int run = 0; run < runs; ++run) {
            Project project;
            project.strFolder = folder.string();
            ManageFile store;
            store.Access_Open(project);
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
        std::printf("(checksum %lld)\n", checksum);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_load: %s\n", e.what());
        fs::remove_all(folder);
        return 1;
    }
    fs::remove_all(folder);
    return 0;
}
