// bench_dwg [runs] [file.dwg]: reading a DWG drawing into its entity file
// (CCadManage::InsertCadFile + ManageFile::WriteDrawingFile, through the
// converter) beside the DXF path for the same drawing (the converter's DXF
// read and written the same way), as medians of `runs` runs (default 3),
// the DWG path beside the floor of the converter's own time and the DXF
// path (aim under 1.5 ×), the converter's peak
// memory. Without a file it reads the largest sample of tests/data/dwg; give
// a drawing of 100,000 entities to check the aim of under 5 s.
#include "support/BuildPaths.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/DwgReader.h"
#include "Ordaline/ManageFile.h"
#include "bench/BenchTiming.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchtiming::Median;
using benchtiming::Seconds;

// Reads `file` and writes its entity file; the seconds it took, or a
// negative number with the reason printed.
double IntoEntityFile(const fs::path& file, const fs::path& entityFile, size_t& entities) {
    const auto start = std::chrono::steady_clock::now();
    CCadManage manage("");
    int layout = 0;
    if (manage.InsertCadFile(file.string(), 0, layout) != 0) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), manage.LastError().c_str());
        return -1;
    }
    ManageFile().WriteDrawingFile(entityFile, manage.Dissect());
    entities = manage.Dissect().m_arrEntities.size();
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : benchtiming::SizeFor(3, 1));
    const fs::path dwg = argc > 2 ? fs::path(argv[2]) : fs::path(BENCH_DWG_SAMPLE);
    const fs::path dir = benchtiming::MakeWorkFolder("bench_dwg");
    if (dir.empty()) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 1;
    }
    const fs::path dxf = dir / "same.dxf";
    platform::ChildResult converter;
    try {
        const std::string text = ordaline::ConvertDwgToDxf(dwg.string(), ordaline::ProgramDwgConverter(), &converter);
        std::ofstream(dxf, std::ios::binary) << text;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", dwg.c_str(), e.what());
        return 1;
    }

    std::vector<double> fromDwg, fromDxf;
    size_t dwgEntities = 0, dxfEntities = 0;
    for (int run = 0; run < runs; ++run) {
        fromDwg.push_back(IntoEntityFile(dwg, dir / "YZN1", dwgEntities));
        fromDxf.push_back(IntoEntityFile(dxf, dir / "YZN2", dxfEntities));
        if (fromDwg.back() < 0 || fromDxf.back() < 0)
            return 1;
    }
    if (dwgEntities != dxfEntities) {
        std::fprintf(stderr, "the DWG gave %zu entities, its DXF %zu\n", dwgEntities, dxfEntities);
        return 1;
    }
    std::printf("%s: %.1f MB, %zu entities; its DXF %.1f MB\n", dwg.filename().c_str(), fs::file_size(dwg) / 1e6,
                dwgEntities, fs::file_size(dxf) / 1e6);
    const double d = Median(fromDwg), x = Median(fromDxf);
    benchtiming::Report("DXF of the same drawing", x, "s", 5, "for comparison");
    benchtiming::Report("DWG into the entity file", d, "s", 5, "limit 5 s");
    const double alone = converter.elapsed.count() / 1000.0;
    std::printf("%-36s %9.3f s\n", "converter alone (first run)", alone);
    // The DWG path is the converter's run and then the DXF path.
    benchtiming::ReportFloor("DWG / (converter + DXF)", d, alone + x, "s");
    std::printf("%-36s %9.1f MB\n", "converter peak memory", converter.peakMemoryKb / 1024.0);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
