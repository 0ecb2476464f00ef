// The library browser over a norm library of 12 volumes, 10,000 items and
// 40,000 sizes: opening it (the filter box and the tree of the project's
// type) and one pinyin search, each beside one walk of the same records
// with the same match test and no tree; and the read of the library file
// that a drawing window's first opening adds.
#include "bench/BenchTiming.h"
#include "libraries/DialogQingdanDinge.h"
#include "libraries/records/NormLibrary.h"
#include "libraries/records/Pinyin.h"
#include "libraries/records/TemplateFile.h"
#include "platform/CodePage.h"
#include "support/NormLibraryFile.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/treectrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kVolumes = 12;
int Items()
{
    return benchtiming::SizeFor(10000, 200);
}
constexpr int kSizesPerItem = 4;
constexpr const char* kType = "电气设备安装工程";
constexpr const char* kTyped = "gd";

// Item names of two to four characters from a pool of common ones, so that
// a two-letter search hits a few hundred items.
std::vector<testsupport::NormVolumeFixture> NormBenchLibrary()
{
    static const char* const kPool[] = {"镀", "锌", "钢", "管", "道", "阀", "门", "电", "缆", "桥", "架", "配",
                                        "线", "照", "明", "灯", "具", "开", "关", "插", "座", "风", "保", "温",
                                        "刷", "漆", "防", "腐", "支", "接", "地", "母", "箱", "柜", "泵", "塑"};
    constexpr unsigned kPoolSize = sizeof kPool / sizeof kPool[0];
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fffu;
    };
    std::vector<testsupport::NormVolumeFixture> volumes(kVolumes);
    int item = 0;
    for (int v = 0; v < kVolumes; ++v) {
        volumes[static_cast<size_t>(v)].name = "第" + std::to_string(v + 1) + "册";
        for (int c = 0; c < 10; ++c) {
            testsupport::NormChapterFixture chapter{"第" + std::to_string(c + 1) + "章", {}};
            const int itemsHere = Items() / (kVolumes * 10) + ((v * 10 + c) < Items() % (kVolumes * 10) ? 1 : 0);
            for (int i = 0; i < itemsHere; ++i, ++item) {
                testsupport::NormItemFixture entry;
                const unsigned length = 2 + next() % 3;
                for (unsigned k = 0; k < length; ++k)
                    entry.name += kPool[next() % kPoolSize];
                entry.unit = "m";
                entry.code = "0308" + std::to_string(100000 + item);
                for (int s = 0; s < kSizesPerItem; ++s)
                    entry.sizes.push_back({"DN" + std::to_string(15 + 5 * s), std::to_string(v + 1) + "-" +
                                                                               std::to_string(item * 4 + s)});
                chapter.items.push_back(std::move(entry));
            }
            volumes[static_cast<size_t>(v)].chapters.push_back(std::move(chapter));
        }
    }
    return volumes;
}

// The floor of opening: one walk over every record of the type.
double FloorOpen(const LibraryMap& library, size_t& records)
{
    const auto start = std::chrono::steady_clock::now();
    records = 0;
    for (const auto& [name, volume] : NormVolumesOfType(library, kType))
        for (const auto& chapter : volume->listLeibie)
            for (const auto& item : chapter->listMingcheng)
                records += 1 + item->listGuige.size();
    return benchtiming::Seconds(start);
}

// The floor of a search: the same walk with the same match test.
double FloorSearch(const LibraryMap& library, size_t& hits)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string typed = platform::Utf8ToGbk(kTyped);
    hits = 0;
    for (const auto& [name, volume] : NormVolumesOfType(library, kType))
        for (const auto& chapter : volume->listLeibie)
            for (const auto& item : chapter->listMingcheng)
                if (PinyinInitialMatch(platform::Utf8ToGbk(item->strName), typed))
                    ++hits;
    return benchtiming::Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(5, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_norm_library");
    if (work.empty())
        return 1;
    int status = 0;
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "bench_norm_library: the framework could not start: is DISPLAY set?\n");
        return 1;
    }
    try {
        const fs::path file = work / fs::path("安装定额.bj");
        testsupport::WriteNormLibrary(file, NormBenchLibrary());
        const LibraryMap library = LoadNormLibrary(file, kType);
        size_t records = 0, hits = 0;
        std::vector<double> floorOpen, floorSearch, read, open, search;
        for (int run = 0; run < runs; ++run) {
            // What the first opening in a drawing window adds: the file read.
            auto readStart = std::chrono::steady_clock::now();
            const LibraryMap again = LoadNormLibrary(file, kType);
            read.push_back(benchtiming::Seconds(readStart));
            if (again.size() != library.size())
                throw std::runtime_error("a second read of the file gives other volumes");

            floorOpen.push_back(FloorOpen(library, records));
            floorSearch.push_back(FloorSearch(library, hits));

            auto* dialog = new CDialogQingdanDinge(nullptr);
            auto start = std::chrono::steady_clock::now();
            dialog->UseLibrary(&library, kType);
            dialog->FillLibraryTree();
            open.push_back(benchtiming::Seconds(start));
            if (dialog->m_treeLibrary->GetChildrenCount(dialog->m_treeLibrary->GetRootItem(), false) != kVolumes)
                throw std::runtime_error("the tree does not show the 12 volumes");

            start = std::chrono::steady_clock::now();
            dialog->SearchLibrary(kTyped);
            search.push_back(benchtiming::Seconds(start));
            // Root, volumes, chapters and one node per hit at least.
            if (dialog->m_treeLibrary->GetCount() < hits + 1)
                throw std::runtime_error("the search tree lacks hits");
            dialog->Destroy();
            wxTheApp->ProcessIdle();
        }
        std::printf("norm library: %d volumes, %zu items and sizes of the type; \"%s\" hits %zu items\n", kVolumes,
                    records, kTyped, hits);
        const double fo = benchtiming::Median(floorOpen), fs_ = benchtiming::Median(floorSearch);
        const double o = benchtiming::Median(open), s = benchtiming::Median(search);
        std::printf("%-36s %9.4f s\n", "floor: walk of the records", fo);
        benchtiming::Report("open the browser", o, "s", 0.1, "limit 0.1 s", 4);
        benchtiming::ReportRatio("ratio open/floor", o, fo);
        benchtiming::Report("read the file (first opening)", benchtiming::Median(read), "s", 0.1, "limit 0.1 s", 4);
        std::printf("%-36s %9.4f s\n", "floor: walk with the match test", fs_);
        benchtiming::Report("pinyin search \"gd\"", s, "s", 0.1, "limit 0.1 s", 4);
        benchtiming::ReportRatio("ratio search/floor", s, fs_);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_norm_library: %s\n", e.what());
        status = 1;
    }
    wxEntryCleanup();
    fs::remove_all(work);
    return status;
}
