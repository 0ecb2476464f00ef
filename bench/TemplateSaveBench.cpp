// The save of the item-template editor (SaveItemTemplateLibrary over the
// file in place, as the editor's 保存 runs it) of a library of 20,000 items
// with 60,000 sizes in 200 categories, and the reading back of the file
// (LoadItemTemplateLibrary, as a drawing window opening reads it).
//
//   bench_template_save [runs]   (default 5 runs, median)
//
//   floor   the same bytes: every count and text of the library written
//           with platform::WriteInt32 and WriteBinaryText into one buffer,
//           the buffer put in place with WriteFileAtomically, the file read
//           whole and every field read back with ReadInt32 and
//           ReadBinaryText (no records made)
//   save    SaveItemTemplateLibrary over the file the last run wrote
//   read    LoadItemTemplateLibrary
//   aim     save and read under 0.3 s, under 1.5 × the floor
//
// The saved file must equal the floor's bytes (but for the eight bytes of
// the checksum it ends in) and read back to the same counts and texts, so
// neither side times a no-op.
#include "bench/BenchTiming.h"
#include "libraries/records/TemplateFile.h"
#include "platform/AtomicFile.h"
#include "platform/BinaryText.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int Categories()
{
    return benchtiming::SizeFor(200, 3);
}
constexpr int kItemsPerCategory = 100;  // 20,000 items
constexpr int kSizesPerItem = 3;        // 60,000 sizes

LibraryMap MakeLibrary()
{
    const char* const names[] = {"地砖", "墙面乳胶漆", "石膏板吊顶", "踢脚线", "木地板", "铝扣板", "窗帘盒", "门套"};
    const char* const sizes[] = {"800*800", "600*600", "白色", "米色", "12mm", "φ50", "300*300", "DN25"};
    LibraryMap library;
    auto type = std::make_unique<FENLEI>();
    type->strName = "装修";
    for (int c = 0; c < Categories(); ++c) {
        auto category = std::make_unique<LEIBIE>();
        category->strName = "房间" + std::to_string(c + 1);
        category->pFenlei = type.get();
        for (int i = 0; i < kItemsPerCategory; ++i) {
            auto item = std::make_unique<MINGCHENG>();
            item->strName = std::string(names[i % 8]) + std::to_string(i);
            item->strDanwei = i % 2 ? "m2" : "m";
            item->strNum = "B" + std::to_string(c * kItemsPerCategory + i);
            item->strXiaoshu = "2";
            item->strZhuGuize = "面积";
            item->strXiangGuize = "长度*高度";
            item->strChangyongZhu = i % 3 ? "1" : "";
            item->strChangyongXiang = i % 5 ? "" : "1";
            item->pLeibie = category.get();
            for (int s = 0; s < kSizesPerItem; ++s) {
                auto size = std::make_unique<GUIGE>();
                size->strGuige = sizes[(i + s) % 8];
                size->strZengjia = "{人工&系数}*" + std::to_string(s);
                size->pMingcheng = item.get();
                item->listGuige.push_back(std::move(size));
            }
            category->listMingcheng.push_back(std::move(item));
        }
        type->listLeibie.push_back(std::move(category));
    }
    library["装修"] = std::move(type);
    return library;
}

// The library's fields in the file's order through the binary-text routines.
std::string FloorBytes(const LibraryMap& library)
{
    std::ostringstream out(std::ios::out | std::ios::binary);
    out << kItemTemplateMagic;
    platform::WriteInt32(out, static_cast<std::int32_t>(library.size()));
    for (const auto& [name, type] : library) {
        platform::WriteBinaryText(out, type->strName);
        platform::WriteInt32(out, static_cast<std::int32_t>(type->listLeibie.size()));
        for (const auto& category : type->listLeibie) {
            platform::WriteBinaryText(out, category->strName);
            platform::WriteInt32(out, static_cast<std::int32_t>(category->listMingcheng.size()));
            for (const auto& item : category->listMingcheng) {
                for (const std::string* text : {&item->strDanwei, &item->strChangyongZhu, &item->strName,
                                                &item->strZhuGuize, &item->strXiangGuize, &item->strNum,
                                                &item->strXiaoshu, &item->strChangyongXiang, &item->strYuliu9,
                                                &item->strYuliu10})
                    platform::WriteBinaryText(out, *text);
                platform::WriteInt32(out, static_cast<std::int32_t>(item->listGuige.size()));
                for (const auto& size : item->listGuige)
                    for (const std::string* text : {&size->strZengjia, &size->strGuige, &size->strD})
                        platform::WriteBinaryText(out, *text);
            }
        }
    }
    return out.str();
}

// Reads every field of the file back; the number of texts read.
size_t FloorRead(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::istringstream bytes(std::string(std::istreambuf_iterator<char>(in), {}), std::ios::in | std::ios::binary);
    char magic[10];
    bytes.read(magic, sizeof magic);
    size_t texts = 0;
    const auto text = [&] {
        platform::ReadBinaryText(bytes);
        ++texts;
    };
    for (std::int32_t t = platform::ReadInt32(bytes); t > 0; --t) {
        text();
        for (std::int32_t c = platform::ReadInt32(bytes); c > 0; --c) {
            text();
            for (std::int32_t i = platform::ReadInt32(bytes); i > 0; --i) {
                for (int k = 0; k < 10; ++k)
                    text();
                for (std::int32_t s = platform::ReadInt32(bytes); s > 0; --s)
                    for (int k = 0; k < 3; ++k)
                        text();
            }
        }
    }
    return texts;
}

std::string FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(5, 1);
    const fs::path folder = benchtiming::MakeWorkFolder("bench_template_save");
    if (folder.empty()) {
        std::fprintf(stderr, "no work folder\n");
        return 1;
    }
    const fs::path floorFile = folder / "floor.de35";
    const fs::path file = folder / "模板.de35";
    const LibraryMap library = MakeLibrary();
    std::printf("%d items, %d sizes\n", Categories() * kItemsPerCategory,
                Categories() * kItemsPerCategory * kSizesPerItem);

    std::vector<double> floorTimes, saveTimes, readTimes;
    size_t floorTexts = 0;
    LibraryMap read;
    SaveItemTemplateLibrary(file, library);  // the file in place that each save replaces
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        platform::WriteFileAtomically(floorFile, FloorBytes(library));
        floorTexts = FloorRead(floorFile);
        floorTimes.push_back(benchtiming::Seconds(start));

        start = std::chrono::steady_clock::now();
        SaveItemTemplateLibrary(file, library);
        saveTimes.push_back(benchtiming::Seconds(start));
        start = std::chrono::steady_clock::now();
        read = LoadItemTemplateLibrary(file);
        readTimes.push_back(benchtiming::Seconds(start));
    }
    const size_t expectedTexts =
        1 + Categories() + static_cast<size_t>(Categories()) * kItemsPerCategory * (10 + 3 * kSizesPerItem);
    const std::string saved = FileBytes(file);
    const bool same = saved.size() > 8 && saved.substr(0, saved.size() - 8) == FileBytes(floorFile) &&
                      floorTexts == expectedTexts &&
                      read.count("装修") == 1 && read.at("装修")->listLeibie.size() == Categories() &&
                      read.at("装修")->listLeibie.back()->listMingcheng.back()->listGuige.back()->strZengjia ==
                          library.at("装修")->listLeibie.back()->listMingcheng.back()->listGuige.back()->strZengjia;
    fs::remove_all(folder);
    if (!same) {
        std::fprintf(stderr, "the saved or read library differs from the floor's bytes\n");
        return 1;
    }
    const double floor = benchtiming::Median(floorTimes);
    const double save = benchtiming::Median(saveTimes);
    const double readBack = benchtiming::Median(readTimes);
    benchtiming::Report("floor: same bytes written and read", floor, "s", 0.3, "under 0.3 s");
    benchtiming::Report("save (SaveItemTemplateLibrary)", save, "s", 0.3, "under 0.3 s");
    benchtiming::Report("read (LoadItemTemplateLibrary)", readBack, "s", 0.3, "under 0.3 s");
    benchtiming::Report("save and read", save + readBack, "s", 0.3, "under 0.3 s");
    benchtiming::ReportRatio("save and read / floor", save + readBack, floor);
    return 0;
}
