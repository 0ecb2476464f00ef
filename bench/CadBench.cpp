// The drawing control on a large floor plan: a generated DXF of `entities`
// top-level entities (default 200,000: walls, doors, windows, hatches,
// furniture, 5,000 room names, 2,000 block references of 50 blocks, a
// dimension per room; see bench/DxfBenchData.h), written once into
// "bench-data/" beside the program folder and reused by later runs.
//
//   bench_cad [entities] [runs]   (medians of `runs` runs, default 3)
//
// Every figure is printed beside its floor or limit and the ratio:
//   dxflib floor       the bare dxflib parse of the DXF
//   load               CCadManage::InsertCadFile (limit 2 × floor), and
//                      reading the entity file written from it, which is
//                      what the drawing window loads (limit 0.5 s)
#include "Ordaline/CadModel.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "bench/DxfBenchData.h"
#include "platform/ProgramFolder.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "figure  value (limit …, ratio …)", marked when over its limit.
void Report(const char* figure, double value, const char* unit, double limit, const char* limitText)
{
    std::printf("%-34s %9.3f %s   (%s, ratio %.2f)%s\n", figure, value, unit, limitText, value / limit,
                value > limit ? "   OVER" : "");
}

// The plan, generated once per number of entities.
fs::path EnsurePlan(int entities)
{
    const fs::path data = platform::ProgramFolder().parent_path() / "bench-data" / ("cad-" + std::to_string(entities));
    const fs::path file = data / "plan.dxf";
    if (fs::exists(data / "complete"))
        return file;
    fs::remove_all(data);
    fs::create_directories(data);
    const auto start = std::chrono::steady_clock::now();
    const benchdata::FloorPlan plan = benchdata::WriteFloorPlanDxf(file, entities);
    std::printf("generated %d entities in %d rooms (%.0f × %.0f m), %d blocks and %d dimension blocks in %.1f s "
                "into %s\n",
                plan.entities, plan.rooms, plan.width / 1000, plan.height / 1000, plan.blocks, plan.dimensionBlocks,
                Seconds(start), file.string().c_str());
    for (const auto& [kind, count] : plan.kinds)
        std::printf("  %-11s %7d\n", kind.c_str(), count);
    std::ofstream(data / "complete") << "ok\n";
    return file;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv)
{
    const int entities = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string pattern = (fs::temp_directory_path() / "bench_cad-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path work = pattern;
    const fs::path entityFile = work / "YZN1";
    int status = 0;
    try {
        const fs::path dxf = EnsurePlan(entities);
        std::printf("DXF %s: %.1f MB\n", dxf.string().c_str(), static_cast<double>(fs::file_size(dxf)) / 1e6);

        std::vector<double> floor, insert, read;
        for (int run = 0; run < runs; ++run)
            floor.push_back(benchdata::BareDxfParse(dxf));
        size_t count = 0;
        for (int run = 0; run < runs; ++run) {
            auto start = std::chrono::steady_clock::now();
            CCadManage manage("");
            int layout = 0;
            if (manage.InsertCadFile(dxf.string(), 0, layout) != 0)
                throw std::runtime_error(manage.LastError());
            insert.push_back(Seconds(start));
            count = manage.Dissect().m_arrEntities.size();
            if (run == 0) {
                ManageFile store;
                store.WriteDrawingFile(entityFile, manage.Dissect());
            }
        }
        Drawing drawing;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            Drawing loaded;
            ManageFile store;
            store.ReadDrawing(ReadBytes(entityFile), loaded, "YZN1.jpg");
            read.push_back(Seconds(start));
            drawing = std::move(loaded);
        }
        DissectCadFile& d = drawing.pCadManage->Dissect();
        if (d.m_arrEntities.size() != count)
            throw std::runtime_error("the entity file gives another number of entities");
        std::map<int, int> kinds;
        for (const CAD_META& meta : d.m_arrEntities)
            ++kinds[meta.iKind];
        std::printf("drawing: %zu entities, %zu blocks, %zu layers; entity file %.1f MB; extents %.0f,%.0f – %.0f,%.0f\n",
                    d.m_arrEntities.size(), d.m_mapBlocks.size(), d.m_mapLayers.size(),
                    static_cast<double>(fs::file_size(entityFile)) / 1e6, d.dbMinX, d.dbMinY, d.dbMaxX, d.dbMaxY);
        std::printf("  by kind:");
        for (const auto& [kind, n] : kinds)
            std::printf(" %d:%d", kind, n);
        std::printf("\n\n");

        const double bare = Median(floor);
        std::printf("%-34s %9.3f s\n", "dxflib floor (bare parse)", bare);
        char limit[96];
        std::snprintf(limit, sizeof limit, "limit 2 × floor = %.3f s", 2 * bare);
        Report("load: InsertCadFile", Median(insert), "s", 2 * bare, limit);
        Report("load: entity file (ReadDrawing)", Median(read), "s", 0.5, "limit 0.5 s");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cad: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
