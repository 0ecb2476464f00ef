// A project norm library ("安装定额.bj") made in tests and benchmarks: volumes
// of chapters of items of sizes, written in the file's layout (no magic;
// item texts unit, code, name; size texts code, text, D value).
#pragma once

#include "support/BinaryBytes.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

struct NormSizeFixture {
    std::string text;
    std::string code;
    std::string d = {};   // the third text, the size's D value
};

struct NormItemFixture {
    std::string name;
    std::string unit;
    std::string code;
    std::vector<NormSizeFixture> sizes;
};

struct NormChapterFixture {
    std::string name;
    std::vector<NormItemFixture> items;
};

struct NormVolumeFixture {
    std::string name;
    std::vector<NormChapterFixture> chapters;
};

inline std::string NormLibraryBytes(const std::vector<NormVolumeFixture>& volumes)
{
    auto count = [](size_t n) { return BinaryCountBytes(static_cast<std::int32_t>(n)); };
    std::string bytes = count(volumes.size());
    for (const NormVolumeFixture& volume : volumes) {
        bytes += BinaryTextBytes(volume.name) + count(volume.chapters.size());
        for (const NormChapterFixture& chapter : volume.chapters) {
            bytes += BinaryTextBytes(chapter.name) + count(chapter.items.size());
            for (const NormItemFixture& item : chapter.items) {
                bytes += BinaryTextBytes(item.unit) + BinaryTextBytes(item.code) + BinaryTextBytes(item.name);
                bytes += count(item.sizes.size());
                for (const NormSizeFixture& size : item.sizes)
                    bytes += BinaryTextBytes(size.code) + BinaryTextBytes(size.text) + BinaryTextBytes(size.d);
            }
        }
    }
    return bytes;
}

inline void WriteNormLibrary(const std::filesystem::path& file, const std::vector<NormVolumeFixture>& volumes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << NormLibraryBytes(volumes);
}

// A small library of the type "装修" (two volumes) and one volume of
// another type.
inline std::vector<NormVolumeFixture> SmallNormLibrary()
{
    return {
        {"第二册 管道",
         {{"第一章 给水",
           {{"管道", "m", "030801001", {{"DN25", "2-3"}, {"DN32", "2-4"}}},
            {"钢管道", "m", "030801002", {{"DN50", "1234"}, {"DN65", "51234"}}},
            {"阀门", "个", "030803001", {{"", "8-1"}}}}}}},
        {"第一册 电气",
         {{"第三章 配线", {{"PVC管", "m", "030411001", {{"PVC20", "2-1100"}}}}}}},
        {"【通风空调工程】第九册 通风", {{"第一章 风管", {{"风管", "m2", "030702001", {{"", "9-1"}}}}}}},
    };
}

}  // namespace testsupport
