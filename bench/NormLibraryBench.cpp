// The library browser over a norm library of 12 volumes, 10,000 items and
// 40,000 sizes: opening it (the filter box and the tree of the project's
// type) beside the same drop-down and tree put into plain controls; one
// pinyin search beside the same walk with the same match test, its hits put
// into a plain tree as the search shows them; and the read of the library
// file that a drawing window's first opening adds, beside its bytes read in
// one go and walked into the same records (aim under 1.5 × each).
#include "bench/BenchTiming.h"
#include "libraries/DialogQingdanDinge.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/NormLibrary.h"
#include "libraries/records/Pinyin.h"
#include "libraries/records/TemplateFile.h"
#include "platform/CodePage.h"
#include "support/NormLibraryFile.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/treectrl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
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

// A bare frame holding a plain tree and a plain drop-down, made before the
// floors are timed as the browser is made before it is opened.
struct PlainBrowser {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "floor");
    wxComboBox* filter = new wxComboBox(frame, wxID_ANY);
    wxTreeCtrl* tree = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 300),
                                      wxTR_DEFAULT_STYLE | wxTR_SINGLE);
    ~PlainBrowser() { frame->Destroy(); }
};

// The floor of opening: the library's types into the drop-down, the chosen
// one selected, and the same tree into the plain control: the type's root
// and its volumes by name, each marked as having children (filled when
// opened, as the browser does).
double FloorOpen(const LibraryMap& library, size_t& volumes)
{
    PlainBrowser plain;
    const auto start = std::chrono::steady_clock::now();
    const std::string open = "【", close = "】";
    std::set<std::string> types;
    std::vector<std::pair<std::string, const FENLEI*>> ofType;
    const std::string prefix = open + kType + close;
    for (const auto& [key, volume] : library) {
        const size_t end = key.find(close);
        if (key.starts_with(open) && end != std::string::npos &&
            types.insert(key.substr(open.size(), end - open.size())).second)
            plain.filter->Append(wxString::FromUTF8(key.substr(open.size(), end - open.size())));
        if (key.starts_with(prefix))
            ofType.emplace_back(key.substr(prefix.size()), volume.get());
    }
    plain.filter->SetSelection(plain.filter->FindString(wxString::FromUTF8(kType)));
    plain.tree->Freeze();
    const wxTreeItemId root = plain.tree->AddRoot(wxString::FromUTF8(kType));
    for (const auto& [name, volume] : ofType) {
        const wxTreeItemId item = plain.tree->AppendItem(root, wxString::FromUTF8(name));
        plain.tree->SetItemHasChildren(item, !volume->listLeibie.empty());
    }
    plain.tree->Expand(root);
    plain.tree->Thaw();
    const double seconds = benchtiming::Seconds(start);
    volumes = plain.tree->GetChildrenCount(root, false);
    return seconds;
}

// The floor of a search: the walk over the type's records with the same
// match test, each hit put into the plain tree under its volume and chapter
// as the search shows it (an item with sizes marked as having children),
// chapters and volumes opened.
double FloorSearch(const LibraryMap& library, size_t& hits)
{
    PlainBrowser plain;
    const auto start = std::chrono::steady_clock::now();
    const std::string typed = platform::Utf8ToGbk(kTyped);
    const std::string prefix = std::string("【") + kType + "】";
    hits = 0;
    plain.tree->Freeze();
    const wxTreeItemId root = plain.tree->AddRoot(wxString::FromUTF8(kType));
    std::vector<wxTreeItemId> opened;
    for (const auto& [key, volume] : library) {
        if (!key.starts_with(prefix))
            continue;
        wxTreeItemId volumeItem;
        for (const auto& chapter : volume->listLeibie) {
            wxTreeItemId chapterItem;
            for (const auto& item : chapter->listMingcheng) {
                if (!PinyinInitialMatch(platform::Utf8ToGbk(item->strName), typed))
                    continue;
                ++hits;
                if (!volumeItem.IsOk())
                    opened.push_back(volumeItem =
                                         plain.tree->AppendItem(root, wxString::FromUTF8(key.substr(prefix.size()))));
                if (!chapterItem.IsOk())
                    opened.push_back(chapterItem =
                                         plain.tree->AppendItem(volumeItem, wxString::FromUTF8(chapter->strName)));
                const wxTreeItemId shown = plain.tree->AppendItem(chapterItem, wxString::FromUTF8(item->strName));
                plain.tree->SetItemHasChildren(shown, !item->listGuige.empty());
            }
        }
    }
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        plain.tree->Expand(*it);
    plain.tree->Expand(root);
    plain.tree->Thaw();
    return benchtiming::Seconds(start);
}

// The floor of the read: the file's bytes read in one go, then its counts
// and texts (GBK turned into UTF-8) walked into the same records.
double FloorRead(const fs::path& file, size_t& volumes)
{
    const auto start = std::chrono::steady_clock::now();
    std::string bytes;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        bytes.resize(static_cast<size_t>(fs::file_size(file)));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    size_t at = 0;
    const auto count = [&] {
        if (at + 4 > bytes.size())
            throw std::runtime_error("the floor's read ran past the file's end");
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        at += 4;
        return static_cast<size_t>(value);
    };
    const auto text = [&] {
        const size_t n = count();
        if (at + n > bytes.size())
            throw std::runtime_error("the floor's read ran past the file's end");
        at += n;
        return platform::GbkToUtf8(std::string_view(bytes).substr(at - n, n));
    };
    LibraryMap library;
    for (size_t v = count(); v > 0; --v) {
        auto volume = std::make_unique<FENLEI>();
        volume->strName = std::string("【") + kType + "】" + text();
        for (size_t c = count(); c > 0; --c) {
            auto chapter = std::make_unique<LEIBIE>();
            chapter->strName = text();
            chapter->pFenlei = volume.get();
            for (size_t i = count(); i > 0; --i) {
                auto item = std::make_unique<MINGCHENG>();
                item->strDanwei = text();
                item->strNum = text();
                item->strName = text();
                for (size_t k = count(); k > 0; --k) {
                    auto size = std::make_unique<GUIGE>();
                    size->strZengjia = text();
                    size->strGuige = text();
                    size->strD = text();
                    size->pMingcheng = item.get();
                    item->listGuige.push_back(std::move(size));
                }
                chapter->listMingcheng.push_back(std::move(item));
            }
            volume->listLeibie.push_back(std::move(chapter));
        }
        std::string key = volume->strName;
        library[std::move(key)] = std::move(volume);
    }
    const double seconds = benchtiming::Seconds(start);
    volumes = library.size();
    return seconds;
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
        size_t records = 0, hits = 0, volumes = 0;
        for (const auto& [name, volume] : NormVolumesOfType(library, kType))
            for (const auto& chapter : volume->listLeibie)
                for (const auto& item : chapter->listMingcheng)
                    records += 1 + item->listGuige.size();
        std::vector<double> floorOpen, floorSearch, floorRead, read, open, search;
        for (int run = 0; run < runs; ++run) {
            // What the first opening in a drawing window adds: the file read,
            // its records freed again before the floor's read, so that both
            // start from the same heap.
            {
                auto readStart = std::chrono::steady_clock::now();
                const LibraryMap again = LoadNormLibrary(file, kType);
                read.push_back(benchtiming::Seconds(readStart));
                if (again.size() != library.size())
                    throw std::runtime_error("a second read of the file gives other volumes");
            }

            floorRead.push_back(FloorRead(file, volumes));
            if (volumes != library.size())
                throw std::runtime_error("the floor's read gives other volumes");
            floorOpen.push_back(FloorOpen(library, volumes));
            if (volumes != static_cast<size_t>(kVolumes))
                throw std::runtime_error("the floor's tree does not show the 12 volumes");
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
        const double fr = benchtiming::Median(floorRead), r = benchtiming::Median(read);
        std::printf("%-36s %9.4f s\n", "floor: the same tree, plain control", fo);
        benchtiming::Report("open the browser", o, "s", 0.1, "limit 0.1 s", 4);
        benchtiming::ReportRatio("ratio open/floor", o, fo);
        std::printf("%-36s %9.4f s\n", "floor: bare read into the records", fr);
        benchtiming::Report("read the file (first opening)", r, "s", 0.1, "limit 0.1 s", 4);
        benchtiming::ReportRatio("ratio read/floor", r, fr);
        std::printf("%-36s %9.4f s\n", "floor: match test, hits into a tree", fs_);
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
