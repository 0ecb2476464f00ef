// bench_dxf [entities] [runs]: a DXF of `entities` entities (default
// 200,000: lines, polylines, circles, arcs, texts and block references on
// Chinese-named layers) written with dxflib into a temporary folder, then,
// as the median of `runs` runs (default 3), each figure in processor
// seconds (the reading and writing run on several threads; the floors on
// one) beside its floor, aim under 1.5 × the floor:
//   tokens  the floor of any DXF reader: the file's groups met and their
//           numbers converted (bench/DxfBenchData.h); the bare dxflib
//           parse is printed beside it as a reference
//   insert  CCadManage::InsertCadFile + ManageFile::WriteDrawingFile (also
//           its wall-clock seconds, limit 3 s); floor: the tokens plus the
//           entity file's bytes written to the disk in one go
//   read    the entity file read as ManageFile::LoadDrawing reads it (one
//           sized read, then ManageFile::ReadDrawing giving the bytes back
//           as it passes them), limit 0.5 s; floor: the file read, its
//           checksum checked and every entity's body copied into one block
//           of memory (bench/EntityFileFloor.h)
//   memory  in a process of its own, the peak resident set (VmHWM) while
//           reading the DXF above the resident set before it, beside what
//           the read drawing itself holds afterwards: the difference is what
//           reading needed on top (the file's bytes and any copies); then
//           the peak while writing the entity file.
// bench_dxf --small: a check run (bench/BenchTiming.h) of 500 entities.
#include "Ordaline/CadModel.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/ManageFile.h"
#include "bench/DxfBenchData.h"
#include "bench/BenchTiming.h"
#include "bench/EntityFileFloor.h"

#include <dl_dxf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;


namespace {

using benchtiming::Median;

void WriteDxf(const fs::path& file, int entities) {
    DL_Dxf dxf;
    std::unique_ptr<DL_WriterA> dw(dxf.out(file.c_str(), DL_Codes::AC1015));
    dxf.writeHeader(*dw);
    dw->dxfString(9, "$DWGCODEPAGE");
    dw->dxfString(3, "ANSI_936");
    dw->sectionEnd();
    dw->sectionBlocks();
    dxf.writeBlock(*dw, DL_BlockData("DOOR", 0, 0, 0, 0));
    const DL_Attributes blockAttr("0", 0, 0, "BYBLOCK", 1.0);
    dxf.writeLine(*dw, DL_LineData(0, 0, 0, 900, 0, 0), blockAttr);
    dxf.writeArc(*dw, DL_ArcData(0, 0, 0, 900, 0, 90), blockAttr);
    dxf.writeEndBlock(*dw, "DOOR");
    dw->sectionEnd();
    dw->sectionEntities();
    // Layer names in GBK, as a Chinese file of this version has them.
    const char* layers[] = {"\xC7\xBD\xCC\xE5", "\xB4\xB0", "\xB1\xEA\xD7\xA2", "0"};  // 墙体 窗 标注 0
    for (int i = 0; i < entities; ++i) {
        const DL_Attributes attr(layers[i % 4], 256, -1, "BYLAYER", 1.0);
        const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
        switch (i % 8) {
        case 0: case 1: case 2:
            dxf.writeLine(*dw, DL_LineData(x, y, 0, x + 8, y + 3, 0), attr);
            break;
        case 3:
            dxf.writeCircle(*dw, DL_CircleData(x, y, 0, 2.5), attr);
            break;
        case 4:
            dxf.writeArc(*dw, DL_ArcData(x, y, 0, 4, 30, 210), attr);
            break;
        case 5:
            dxf.writePolyline(*dw, DL_PolylineData(4, 0, 0, 1), attr);
            dxf.writeVertex(*dw, DL_VertexData(x, y));
            dxf.writeVertex(*dw, DL_VertexData(x + 5, y, 0, 0.5));
            dxf.writeVertex(*dw, DL_VertexData(x + 5, y + 5));
            dxf.writeVertex(*dw, DL_VertexData(x, y + 5));
            dxf.writePolylineEnd(*dw);
            break;
        case 6:
            dxf.writeText(*dw, DL_TextData(x, y, 0, x, y, 0, 2.5, 1, 0, 0, 0, "M-" + std::to_string(i) + " \xC3\xC5", "STANDARD", 0), attr);
            break;
        default:
            dxf.writeInsert(*dw, DL_InsertData("DOOR", x, y, 0, 0.01, 0.01, 1, 90, 1, 1, 0, 0), attr);
            break;
        }
    }
    dw->sectionEnd();
    dw->dxfEOF();
    dw->close();
}

// bench_dxf --memory <dxf> <entity file>: the insert in a process of its
// own. Prints the peak growth while reading, the growth that stays (the
// drawing), and the peak growth while writing the entity file.
int MeasureInsertMemory(const fs::path& dxfFile, const fs::path& entityFile) {
    const long long before = benchtiming::StatusBytes("VmRSS");
    CCadManage manage("");
    int layout = 0;
    if (manage.InsertCadFile(dxfFile.string(), 0, layout) != 0) {
        std::fprintf(stderr, "%s\n", manage.LastError().c_str());
        return 1;
    }
    const long long reading = benchtiming::StatusBytes("VmHWM") - before;
    const long long kept = benchtiming::StatusBytes("VmRSS") - before;
    benchtiming::ResetPeakMemory();
    ManageFile().WriteDrawingFile(entityFile, manage.Dissect());
    std::printf("%lld %lld %lld\n", reading, kept, benchtiming::StatusBytes("VmHWM") - before);
    return 0;
}

struct InsertMemory {
    double readingMb = 0, keptMb = 0, writingMb = 0;
};

InsertMemory MemoryOfInsert(const fs::path& dxfFile, const fs::path& entityFile) {
    const std::string out = benchtiming::RunSelf({"--memory", dxfFile.string(), entityFile.string()});
    long long reading = 0, kept = 0, writing = 0;
    if (std::sscanf(out.c_str(), "%lld %lld %lld", &reading, &kept, &writing) != 3)
        throw std::runtime_error("the memory measurement said nothing");
    const double mb = 1024.0 * 1024.0;
    return {static_cast<double>(reading) / mb, static_cast<double>(kept) / mb, static_cast<double>(writing) / mb};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--memory") return MeasureInsertMemory(argv[2], argv[3]);
    benchtiming::TakeSmallRun(argc, argv);
    const int entities = argc > 1 ? std::atoi(argv[1]) : benchtiming::SizeFor(200000, 500);
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : benchtiming::SizeFor(3, 1));
    const fs::path dir = fs::temp_directory_path() / ("bench_dxf_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path dxfFile = dir / "plan.dxf";
    const fs::path entityFile = dir / "YZN1";
    WriteDxf(dxfFile, entities);
    std::printf("DXF of %d entities: %.1f MB\n", entities, fs::file_size(dxfFile) / 1e6);

    std::vector<double> parse;
    std::vector<benchtiming::Timed> tokens, insert, writeFloor, read, readFloor;
    size_t count = 0;
    int status = 0;
    try {
        for (int run = 0; run < runs; ++run) {
            benchdata::DxfTokens met;
            tokens.push_back(benchtiming::Time([&] { met = benchdata::BareDxfTokenize(dxfFile); }));
            if (met.groups == 0 || met.numbers == 0) throw std::runtime_error("the tokenizer met nothing");
            parse.push_back(benchdata::BareDxfParse(dxfFile));

            CCadManage manage("");
            ManageFile store;
            insert.push_back(benchtiming::Time([&] {
                int layout = 0;
                if (manage.InsertCadFile(dxfFile.string(), 0, layout) != 0)
                    throw std::runtime_error(manage.LastError());
                store.WriteDrawingFile(entityFile, manage.Dissect());
            }));
            count = manage.Dissect().m_arrEntities.size();
            if (count < static_cast<size_t>(entities)) throw std::runtime_error("the DXF gave fewer entities");
            {
                std::string bytes(fs::file_size(entityFile), '\0');
                std::FILE* f = std::fopen(entityFile.c_str(), "rb");
                const bool whole = f && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
                if (f) std::fclose(f);
                if (!whole) throw std::runtime_error("cannot read the entity file back");
                writeFloor.push_back(benchtiming::Time([&] { benchdata::BareFileWrite(dir / "floor", bytes); }));
            }

            benchdata::EntityFileFloor bare;
            readFloor.push_back(benchtiming::Time([&] { bare = benchdata::BareEntityFileRead(entityFile); }));
            if (bare.entities != count) throw std::runtime_error("the bare read met another number of entities");
            Drawing drawing;
            read.push_back(benchtiming::Time([&] {
                ordaline::EntityFileBytes bytes(entityFile);
                store.ReadDrawing(bytes.Bytes(), drawing, "YZN1.jpg",
                                  [&](std::size_t passed) { bytes.Release(passed); });
            }));
            if (drawing.pCadManage->Dissect().m_arrEntities.size() != count)
                throw std::runtime_error("entity count differs after reading back");
        }
        const benchtiming::Timed tk = benchtiming::Median(tokens), w = benchtiming::Median(writeFloor),
                                 i = benchtiming::Median(insert), r = benchtiming::Median(read),
                                 rf = benchtiming::Median(readFloor);
        std::printf("entities read: %zu, entity file: %.1f MB (medians)\n", count, fs::file_size(entityFile) / 1e6);
        std::printf("%-36s %9.3f s processor, %.3f s wall\n", "floor: DXF groups tokenized", tk.processor, tk.wall);
        std::printf("%-36s %9.3f s   (reference)\n", "bare dxflib parse", Median(parse));
        std::printf("%-36s %9.3f s processor, %.3f s wall\n", "floor: entity file bytes written", w.processor,
                    w.wall);
        benchtiming::Report("InsertCadFile + WriteDrawingFile", i.wall, "s", 3.0, "limit 3 s, wall clock");
        benchtiming::ReportFloor("  against tokens + bytes written", i, {tk.wall + w.wall, tk.processor + w.processor});
        benchtiming::Report("entity file read as LoadDrawing", r.wall, "s", 0.5, "limit 0.5 s, wall clock");
        benchtiming::ReportFloor("  against its bare read", r, rf);
        const InsertMemory memory = MemoryOfInsert(dxfFile, dir / "YZN2");
        std::printf("%-36s %9.1f MB\n", "insert: peak while reading the DXF", memory.readingMb);
        std::printf("%-36s %9.1f MB\n", "insert: the drawing read (kept)", memory.keptMb);
        std::printf("%-36s %9.1f MB   (the DXF is %.1f MB)\n", "insert: reading's peak above it",
                    memory.readingMb - memory.keptMb, fs::file_size(dxfFile) / (1024.0 * 1024.0));
        std::printf("%-36s %9.1f MB\n", "insert: peak while writing", memory.writingMb);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_dxf: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
