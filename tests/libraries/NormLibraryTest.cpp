// The project norm library: reading it under its volume keys, finding items
// by pinyin initials, Chinese text, code digits and typed codes.
#include "support/NormLibraryFile.h"
#include "support/TempDir.h"
#include "libraries/records/NormLibrary.h"
#include "libraries/records/Pinyin.h"
#include "libraries/records/TemplateFile.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets its own directory holding the small norm library, already loaded with 装修 as the
// project type. A test may overwrite the file and load it again; library keeps what SetUp loaded.
class NormLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::WriteNormLibrary(file, testsupport::SmallNormLibrary());
        library = LoadNormLibrary(file, "装修");
    }

    testsupport::TempDir dir{"brevanta-norms"};
    fs::path file = dir.Path() / fs::path("安装定额.bj");
    LibraryMap library;
};

bool Matches(const std::string& candidate, const std::string& typed)
{
    return PinyinInitialMatch(platform::Utf8ToGbk(candidate), platform::Utf8ToGbk(typed));
}

TEST(PinyinInitials, TheTableRunsInOrderOverTheLevelOneCharacters)
{
    const auto& table = BuildPinyinInitialTable();
    // GB2312 orders its level one characters by pinyin, from 啊 at 0xB0A1 to 座 at 0xD7F9, which is
    // why ranges of codes can stand for initials.
    EXPECT_EQ(table.front().low, 0xB0A1u);
    EXPECT_EQ(table.back().high, 0xD7F9u);
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_EQ(table[i].low, table[i - 1].high + 1) << table[i].letter;
    // 啊 and 座 are the two ends of the table. The full-width （ and Ａ lie below 0xB0A1 and so have
    // no initial, given as 0.
    const struct {
        const char* character;
        char initial;
    } cases[] = {{"啊", 'a'}, {"管", 'g'}, {"道", 'd'}, {"钢", 'g'}, {"座", 'z'}, {"线", 'x'},
                 {"压", 'y'}, {"一", 'y'}, {"（", 0},   {"Ａ", 0}};
    for (const auto& c : cases) {
        const std::string gbk = platform::Utf8ToGbk(c.character);
        // The lead byte is the high one: 啊 is B0 A1 and gives 0xB0A1. Without the casts a signed
        // char would turn both bytes negative.
        const unsigned code = static_cast<unsigned char>(gbk[0]) * 256u + static_cast<unsigned char>(gbk[1]);
        EXPECT_EQ(PinyinInitialOf(code), c.initial) << c.character;
    }
}

TEST(PinyinInitials, MatchRunsOfConsecutiveCharacters)
{
    // A run is not tried again from the character that breaks it: in 钢管道 the g falls on 钢, 管 is no
    // d, and gd misses although 管道 follows. For the same reason ab misses aab. Latin letters match
    // in either case.
    const struct {
        const char* candidate;
        const char* typed;
        bool match;
    } cases[] = {
        {"管道", "gd", true},       {"钢管道", "gd", false},  {"镀锌钢管道", "dxg", true},
        {"aab", "ab", false},       {"xab", "ab", true},      {"镀锌钢管道", "管道", true},
        {"钢管", "管道", false},    {"pvc管", "PVC", true},   {"PVC管", "pvcg", true},
        {"管道", "", false},        {"", "g", false},         {"管道", "g管", false},
        {"给水管道", "管道", true}, {"管a道", "ga", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matches(c.candidate, c.typed), c.match) << c.candidate << " / " << c.typed;
}

TEST_F(NormLibraryTest, VolumesAreKeyedByTheProjectTypeAndKeepTheirOwnType)
{
    std::vector<std::string> keys;
    for (const auto& [key, volume] : library) {
        keys.push_back(key);
        EXPECT_EQ(volume->strName, key);
    }
    // The key puts the type in 【】 before the volume's name. 通风空调工程 stays on the third volume
    // although 装修 was passed to the load.
    EXPECT_EQ(keys, (std::vector<std::string>{"【装修】第一册 电气", "【装修】第二册 管道",
                                              "【通风空调工程】第九册 通风"}));
    EXPECT_EQ(NormLibraryTypes(library), (std::vector<std::string>{"装修", "通风空调工程"}));
    const auto volumes = NormVolumesOfType(library, "装修");
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].first, "第一册 电气");
    EXPECT_EQ(volumes[1].first, "第二册 管道");
}

TEST_F(NormLibraryTest, AMissingForeignOrCutFileGivesWhatItHolds)
{
    EXPECT_TRUE(LoadNormLibrary(dir.Path() / "无.bj", "装修").empty());
    // Cut by three bytes, the file still gives three volumes: the last one is kept with what was
    // read of it, while a volume whose name cannot be read is not added.
    const std::string whole = testsupport::NormLibraryBytes(testsupport::SmallNormLibrary());
    const struct {
        std::string bytes;
        size_t volumes;
    } cases[] = {
        {"", 0},
        {"2019-88-01" + whole, 0},  // a template file, not a norm library
        {testsupport::BinaryCountBytes(-3), 0},
        {whole.substr(0, whole.size() - 3), 3},  // cut in the last volume
        {testsupport::BinaryCountBytes(1) + testsupport::BinaryCountBytes(2000) + std::string(2000, 'x'), 0},
    };
    for (const auto& c : cases) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the load below opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(LoadNormLibrary(file, "装修").size(), c.volumes) << c.bytes.size();
    }
}

TEST_F(NormLibraryTest, TypedCodesFindTheItemOrItsSizeFirstInLibraryOrder)
{
    // The full-width hyphen in 2－3 is read as a plain one. A nine-digit item code picks the item
    // without a size, and 9-1 is found in the 通风空调工程 volume because no type limits this lookup.
    const struct {
        const char* typed;
        bool hit;
        LibraryPick pick;
    } cases[] = {
        {"2－3", true, {"管道", "DN25", "2-3", "030801001", "m"}},
        {"030801002", true, {"钢管道", "", "", "030801002", "m"}},
        {"8-1", true, {"阀门", "", "8-1", "030803001", "个"}},
        {"9-1", true, {"风管", "", "9-1", "030702001", "m2"}},
        {"2-", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        const auto pick = FindLibraryCode(library, c.typed);
        ASSERT_EQ(pick.has_value(), c.hit) << c.typed;
        if (!pick)
            continue;
        EXPECT_EQ((std::vector<std::string>{pick->name, pick->size, pick->sizeCode, pick->itemCode, pick->unit}),
                  (std::vector<std::string>{c.pick.name, c.pick.size, c.pick.sizeCode, c.pick.itemCode,
                                            c.pick.unit}))
            << c.typed;
    }
    EXPECT_EQ(NormalizedLibraryCode("a1－b"), "A1-B");
}

TEST_F(NormLibraryTest, SearchesByDigitsHitEverySizeAndByNamesEveryItem)
{
    auto names = [&](const std::string& typed) {
        std::vector<std::string> found;
        for (const NormSearchHit& hit : SearchNormLibrary(library, "装修", typed))
            found.push_back(hit.volumeName + "/" + hit.chapter->strName + "/" + hit.item->strName +
                            (hit.size ? "/" + hit.size->strGuige : ""));
        return found;
    };
    EXPECT_EQ(names("1234"), (std::vector<std::string>{"第二册 管道/第一章 给水/钢管道/DN50",
                                                       "第二册 管道/第一章 给水/钢管道/DN65"}));
    // 钢管道 is missing here because its run breaks at 管. Typed as 管道 it is found, since 钢 starts no
    // run.
    EXPECT_EQ(names("gd"), (std::vector<std::string>{"第二册 管道/第一章 给水/管道"}));
    EXPECT_EQ(names("管道"), (std::vector<std::string>{"第二册 管道/第一章 给水/管道",
                                                       "第二册 管道/第一章 给水/钢管道"}));
    EXPECT_EQ(names("pvc"), (std::vector<std::string>{"第一册 电气/第三章 配线/PVC管"}));
    // Five digits or a letter among them search the names.
    EXPECT_TRUE(names("12345").empty());
    EXPECT_TRUE(names("12a").empty());
    EXPECT_TRUE(names("").empty());
    // The search stays within the given type: gd is the 管道 of 装修, while fg finds 风管 in the other.
    EXPECT_TRUE(SearchNormLibrary(library, "通风空调工程", "gd").empty());
    EXPECT_EQ(SearchNormLibrary(library, "通风空调工程", "fg").size(), 1u);
}

}  // namespace
