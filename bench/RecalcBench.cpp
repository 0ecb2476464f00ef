// Recalculation of a large project (command 555: lines, arcs and rows) in a
// project database on disk, against the bare floor: the elements' columns
// the recalculation reads, in one SELECT, and the same number of row and
// element updates through prepared statements in one transaction (aim
// under 1.5 ×).
//
//   bench_recalc [rows] [runs]   (default 100000 rows, 3 elements each, 20
//                                 drawings; 3 runs, each on a fresh copy of
//                                 the generated project, and their medians)
//   bench_recalc --small          a check run (bench/BenchTiming.h) of 400 rows
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "calc/Recalc.h"
#include "platform/Sqlite.h"
#include "bench/BenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using benchtiming::Seconds;
using benchtiming::Median;

constexpr int kDrawings = 20;
constexpr int kElementsPerRow = 3;

const char* const kMainRules[] = {"X", "X*2", "(X+Y)*2", "G*2", "{X*2}+1", "X*I", "L*W", "长度*2"};
const char* const kRelatedRules[] = {"G*0.5", "H*G", "X*2", "N*D"};

// Fills the project and its database: every element is a line with
// extensions or an arc, so command 555 re-measures all of them. Their stored
// value "1" and the rows' empty formulas are stale, so the recalculation
// really writes every element and row (it leaves unchanged texts alone).
void Generate(Project& project, int rowCount)
{
    ManageFile store;
    platform::Database& db = project.Db();
    platform::Transaction tx(db);
    const int rowsPerDrawing = rowCount / kDrawings;
    int rowId = 0;
    int childId = 0;
    for (int d = 0; d < kDrawings; ++d) {
        auto drawing = std::make_unique<Drawing>();
        drawing->strName = "图纸" + std::to_string(d + 1);
        drawing->strBilichi = "1:100";
        drawing->strBilichiZ = d % 2 ? "1:50" : "";
        store.Access_AddDraw(db, *drawing);
        Drawing& added = project.AddDrawing(std::move(drawing));

        int element = 0;
        const int rows = d + 1 == kDrawings ? rowCount - rowsPerDrawing * (kDrawings - 1) : rowsPerDrawing;
        for (int r = 0; r < rows; ++r) {
            auto row = std::make_unique<RowData>();
            row->iCount = ++rowId;
            row->iShunxu = rowId;
            row->strDrawName = added.strName;
            row->strMingcheng = "项目" + std::to_string(rowId % 97);
            row->strXGongshi = kMainRules[rowId % std::size(kMainRules)];
            row->strDian = rowId % 5 ? "2" : "";
            row->strHoudu = "0.1";
            for (int e = 0; e < kElementsPerRow; ++e) {
                CCeliangLine line;
                line.iNum = ++element;
                line.iRowNum = row->iCount;
                line.iFlag = element % 4 == 0 ? element_kind::kArc : element_kind::kLine;
                line.dbBx = element % 37;
                line.dbBy = element % 11;
                line.dbEx = line.dbBx + 1000 + element % 500;
                line.dbEy = line.dbBy + (element % 3 ? 200 : 3000);
                line.iPointFlag = line.iFlag == element_kind::kLine ? 1 + element % 3 : 0;
                line.dbBBx = line.dbBx - 100, line.dbBBy = line.dbBy;
                line.dbBEx = line.dbEx + 100, line.dbBEy = line.dbEy;
                line.dbRadii = 500 + element % 100;
                line.dbAngle = 30 + element % 120;
                line.strX = "1";
                line.strY = element % 2 ? "0.5" : "";
                line.strL = "3.6";
                line.strW = "2.8";
                line.iLineCount = element % 4;
                store.Access_AddCL(db, line, added.strName);
                row->listCL.push_back(line.iNum);
            }
            if (rowId % 3 == 0) {
                for (int c = 0; c < 2; ++c) {
                    auto child = std::make_unique<RowData>();
                    child->iCount = ++childId;
                    child->strDrawName = added.strName;
                    child->strXGongshi = kRelatedRules[(rowId + c) % std::size(kRelatedRules)];
                    child->strDian = "2";
                    child->strHoudu = "0.05";
                    child->strXR = "1.2";
                    row->AddChild(std::move(child));
                }
            }
            store.Access_AddRow(db, *row);
            project.pTable->listRow.push_back(std::move(row));
        }
    }
    tx.Commit();
}

// The read a recalculation must do and the same updates: every element's
// columns the recalculation reads, in one SELECT, each value taken once
// (no element made of them); then the updates through one prepared
// statement per table, in one transaction, each record found by its table
// key (the cheapest lookup).
double Floor(Project& project, int& rowUpdates, int& elementUpdates)
{
    platform::Database& db = project.Db();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::int64_t> elementIds;
    double numbers = 0;
    std::size_t textBytes = 0;
    for (auto q = db.Prepare("SELECT iID, iNum, iFlag, iDelFlag, iPointFlag, iLineCount, dbBx, dbBy, dbEx, dbEy, "
                             "dbBBx, dbBBy, dbBEx, dbBEy, dbRadii, dbAngle, strX, strY, strL, strW, strR, strC, "
                             "strS, strV FROM celiangbiao");
         q.Step();) {
        elementIds.push_back(q.GetInt64(0));
        for (int c = 1; c < 6; ++c)
            numbers += q.GetInt(c);
        for (int c = 6; c < 16; ++c)
            numbers += q.GetDouble(c);
        for (int c = 16; c < 24; ++c)
            textBytes += q.GetText(c).size();
    }
    if (elementIds.empty() || textBytes == 0 || numbers == 0)
        throw std::runtime_error("the floor read no elements");

    platform::Transaction tx(db);
    auto row = db.Prepare("UPDATE Row SET strGong=? WHERE iID=?");
    auto child = db.Prepare("UPDATE RowChild SET strGong=? WHERE iID=?");
    auto element = db.Prepare("UPDATE celiangbiao SET strX=? WHERE iID=?");
    rowUpdates = 0;
    elementUpdates = 0;
    for (const auto& main : project.pTable->listRow) {
        row.BindAll(main->strGong, main->iID).Run();
        ++rowUpdates;
        for (const auto& related : main->listChild) {
            child.BindAll(related->strGong, related->iID).Run();
            ++rowUpdates;
        }
    }
    for (const std::int64_t id : elementIds) {
        element.BindAll("1.000000", id).Run();
        ++elementUpdates;
    }
    tx.Commit();
    return Seconds(start);
}

// One measured run on a fresh copy of the generated project.
struct Run
{
    double reading = 0;  // the recalculation's element read over every drawing, alone
    double recalc = 0;   // RecalcLinesAndRows, commit included
    RecalcReport report;
    double storing = 0;  // Access_UpdataRecalc of every row and element, alone
    double floor = 0;    // bare updates, commit included
    int rowUpdates = 0;
    int elementUpdates = 0;
    std::string sample;
};

// Opens the copy as opening a project does: drawings, then the rows with
// their record keys. The floor updates by those keys, so rows without them
// would make the floor's row updates find nothing.
Run Measure(const std::filesystem::path& file)
{
    Run run;
    Project project;
    project.strProjectType = "装修";
    project.database = ordaline::OpenProjectDatabase(file);
    ManageFile store;
    for (auto& drawing : store.Access_ReadDraws(project.Db()))
        project.AddDrawing(std::move(drawing));
    store.Access_ReadRows(project.Db(), *project.pTable);

    auto start = std::chrono::steady_clock::now();
    std::vector<CCeliangLine> read;
    for (const auto& drawing : project.listDrawing)
        store.Access_ReadCLForRecalc(project.Db(), drawing->strName, read);
    run.reading = Seconds(start);

    start = std::chrono::steady_clock::now();
    run.report = RecalcLinesAndRows(project);
    run.recalc = Seconds(start);

    // The store's share alone: the same rows and elements written again.
    {
        std::vector<std::unique_ptr<CCeliangLine>> elements;
        for (const auto& drawing : project.listDrawing)
            for (auto& element : store.Access_ReadCL(project.Db(), drawing->strName))
                elements.push_back(std::move(element));
        std::vector<const CCeliangLine*> lines;
        for (const auto& element : elements)
            lines.push_back(element.get());
        std::vector<const RowData*> rows;
        for (const auto& main : project.pTable->listRow) {
            rows.push_back(main.get());
            for (const auto& related : main->listChild)
                rows.push_back(related.get());
        }
        start = std::chrono::steady_clock::now();
        store.Access_UpdataRecalc(project.Db(), rows, lines);
        run.storing = Seconds(start);
    }

    run.floor = Floor(project, run.rowUpdates, run.elementUpdates);
    run.sample = project.pTable->listRow[2]->strGong + " | " + project.pTable->listRow[2]->listChild[0]->strGong;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int rowCount = argc > 1 ? std::atoi(argv[1]) : benchtiming::SizeFor(100000, 400);
    const int runs = argc > 2 ? std::atoi(argv[2]) : benchtiming::SizeFor(3, 1);
    if (rowCount < kDrawings || runs < 1) {
        std::fprintf(stderr, "usage: bench_recalc [rows (at least %d)] [runs (at least 1)]\n", kDrawings);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path folder = benchtiming::MakeWorkFolder("bench_recalc");
    if (folder.empty())
        return 1;
    int status = 0;
    try {
        const fs::path generated = folder / "generated.vt";
        {
            Project project;
            project.strProjectType = "装修";
            ordaline::WriteProjectSeed(generated);
            project.database = ordaline::OpenProjectDatabase(generated);
            const auto start = std::chrono::steady_clock::now();
            Generate(project, rowCount);
            std::printf("generated %d rows, %d elements, %d drawings in %.2f s\n", rowCount,
                        rowCount * kElementsPerRow, kDrawings, Seconds(start));
        }

        std::vector<Run> measured;
        const fs::path file = folder / fs::path(ordaline::kProjectDatabaseName);
        for (int i = 0; i < runs; ++i) {
            // Every run recalculates the generated, stale texts afresh.
            fs::copy_file(generated, file, fs::copy_options::overwrite_existing);
            const Run run = Measure(file);
            const auto& s = run.report.seconds;
            std::printf("run %d: recalc %.3f s (read %.3f, compute %.3f, store %.3f, commit %.3f; %d rows and %d "
                        "elements stored), reading alone %.3f s, storing alone %.3f s, floor %.3f s (%d row and %d "
                        "element updates), ratio %.2f\n",
                        i + 1, run.recalc, s.reading, s.computing, s.storing, s.committing, run.report.rowsStored,
                        run.report.elementsStored, run.reading, run.storing, run.floor, run.rowUpdates,
                        run.elementUpdates, run.recalc / run.floor);
            std::printf("sample: %s\n", run.sample.c_str());
            // The generated texts are stale, so every row and element must
            // really be written; a recalculation skipping them measures nothing.
            if (run.report.rowsStored != run.rowUpdates || run.report.elementsStored != run.elementUpdates)
                std::printf("warning: the recalculation stored fewer records than the floor updates\n");
            measured.push_back(run);
        }
        auto median = [&](auto field) {
            std::vector<double> values;
            for (const Run& run : measured)
                values.push_back(field(run));
            return Median(values);
        };
        std::printf("median of %d: RecalcLinesAndRows %.3f s (read %.3f, compute %.3f, store %.3f, commit %.3f), "
                    "reading alone %.3f s, storing alone %.3f s, floor %.3f s, ratio %.2f\n",
                    runs, median([](const Run& r) { return r.recalc; }),
                    median([](const Run& r) { return r.report.seconds.reading; }),
                    median([](const Run& r) { return r.report.seconds.computing; }),
                    median([](const Run& r) { return r.report.seconds.storing; }),
                    median([](const Run& r) { return r.report.seconds.committing; }),
                    median([](const Run& r) { return r.reading; }), median([](const Run& r) { return r.storing; }),
                    median([](const Run& r) { return r.floor; }),
                    median([](const Run& r) { return r.recalc / r.floor; }));
        benchtiming::ReportRatio("ratio recalc/floor (median)", median([](const Run& r) { return r.recalc; }),
                                 median([](const Run& r) { return r.floor; }), 1.5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_recalc: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
