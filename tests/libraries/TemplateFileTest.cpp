// The item template file as a drawing window reads it: made when missing,
// read whole into the tree, and read as far as it goes when damaged.
#include "support/BinaryBytes.h"
#include "support/TempDir.h"
#include "libraries/records/TemplateFile.h"

#include "platform/BinaryText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("brevanta-templates") {}
};

// A text is stored as its length in bytes, four bytes with the lowest first, and then its GBK
// bytes: 装修 becomes 04 00 00 00 D7 B0 D0 DE. The cuts in the tests are computed from that.
std::string Text(const std::string& utf8)
{
    return testsupport::BinaryTextBytes(utf8);
}

std::string Count(std::int32_t value)
{
    return testsupport::BinaryCountBytes(value);
}

// An item whose ten texts are named after their meaning, in the file's order.
std::string Item(const std::string& name, const std::string& unit, const std::string& common,
                 std::vector<std::string> sizes)
{
    // The order is the file's, not that of the fields: the unit comes before the name, and in a
    // size the increment comes before the size itself. The suffixes tell the texts of one item
    // apart, so a text read into the wrong field shows up when the fields are compared.
    std::string bytes = Text(unit) + Text(common) + Text(name) + Text(name + "主规则") + Text(name + "相关规则") +
                        Text(name + "编号") + Text("2") + Text("1") + Text(name + "九") + Text(name + "十");
    bytes += Count(static_cast<std::int32_t>(sizes.size()));
    for (const std::string& size : sizes)
        bytes += Text(size + "增量") + Text(size) + Text(size + "附加");
    return bytes;
}

// Ten bytes, so the type count starts at byte 10 and the first type at byte 14; substr(10) and
// substr(14, ...) in the cases rely on this.
const std::string kMagic = "2019-88-01";

// Two types (a third repeats the first name), categories with items and
// sizes; what each part starts with, to cut it there.
struct RealFile {
    std::string bytes;
    size_t secondItem = 0;   // where the second item of 墙面 starts
    size_t secondSize = 0;   // where the second size of 乳胶漆 starts
    size_t secondType = 0;   // where the type 安装 starts
    size_t groundItems = 0;  // where the item count of 地面 starts
};

// The offsets are taken while the bytes grow, so each has to be read off before its part is
// appended. The first 装修 holds only 旧类别, which makes it visible which of the two equal types a
// reader kept.
RealFile MakeRealFile()
{
    RealFile f;
    f.bytes = kMagic + Count(3);
    f.bytes += Text("装修") + Count(1) + Text("旧类别") + Count(0);
    f.secondType = f.bytes.size();
    f.bytes += Text("安装") + Count(0);
    f.bytes += Text("装修") + Count(2) + Text("墙面") + Count(2);
    const std::string firstItem = Item("乳胶漆", "m2", "1", {"客厅", "卧室"});
    // The last size ends the item, so its start is found by going back over its three texts: 12 +
    // 8 + 12 = 32 bytes. f.bytes.size() is still the start of the item here; after the append
    // below, the sum would count the item twice.
    f.secondSize = f.bytes.size() + firstItem.size() - (Text("卧室增量") + Text("卧室") + Text("卧室附加")).size();
    f.bytes += firstItem;
    f.secondItem = f.bytes.size();
    f.bytes += Item("踢脚线", "m", "0", {});
    f.bytes += Text("地面");
    f.groundItems = f.bytes.size();
    // A size with an empty text is still a record and must appear in the outline, as a line ending
    // in a slash.
    f.bytes += Count(1) + Item("地砖", "m2", "1", {""});
    return f;
}

// The tree as lines: type, type/category, …/item, …/item/size.
std::vector<std::string> Outline(const LibraryMap& library)
{
    // Lines are built from the map's key and not from the type's strName, and follow the order of
    // the lists, so comparing two outlines also compares order.
    std::vector<std::string> lines;
    for (const auto& [key, type] : library) {
        lines.push_back(key);
        for (const auto& category : type->listLeibie) {
            lines.push_back(key + "/" + category->strName);
            for (const auto& item : category->listMingcheng) {
                lines.push_back(key + "/" + category->strName + "/" + item->strName);
                for (const auto& size : item->listGuige)
                    lines.push_back(key + "/" + category->strName + "/" + item->strName + "/" + size->strGuige);
            }
        }
    }
    return lines;
}

// Binary mode keeps a byte 0x0A from becoming two bytes on Windows, which would shift what follows
// it. The stream closes on return, so the caller can read the file at once.
void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ItemTemplateFile, AMissingFileIsMadeWithOneDecorationTypeWithoutCategories)
{
    TempDir dir;
    const fs::path file = dir.Path() / fs::path(kItemTemplateFileName);
    // 10 bytes of mark, a type count of 1, the name 装修 in 4 + 4 bytes and a category count of 0
    // make 26. The lengths given to std::string are needed because the literals contain zero
    // bytes, where a plain conversion would stop.
    const std::string expected = kMagic + std::string("\x01\x00\x00\x00", 4) +
                                 std::string("\x04\x00\x00\x00\xD7\xB0\xD0\xDE", 8) + std::string(4, '\0');
    ASSERT_EQ(expected.size(), 26u);
    // Then its checksum: the mark and the CRC-32 of the 26 bytes before it.
    const std::string written = expected + std::string("\xFF" "BVC", 4) + std::string("\x26\xC5\x91\x72", 4);

    for (int open = 0; open < 2; ++open) {   // the second time the file is there
        const LibraryMap library = LoadItemTemplateLibrary(file);
        EXPECT_EQ(ReadBytes(file), written);
        EXPECT_EQ(Outline(library), (std::vector<std::string>{"装修"}));
        ASSERT_EQ(library.count("装修"), 1u);
        EXPECT_EQ(library.at("装修")->strName, "装修");
    }
    EXPECT_NO_THROW(CheckItemTemplateFile(file));
}

TEST(ItemTemplateFile, ReadsEveryRecordAndTextInFileOrderAndTheLaterTypeOfANameWins)
{
    TempDir dir;
    const fs::path file = dir.Path() / "模板.de35";
    const RealFile real = MakeRealFile();
    WriteBytes(file, real.bytes);
    ASSERT_NO_THROW(CheckItemTemplateBytes(real.bytes));

    const LibraryMap library = LoadItemTemplateLibrary(file);
    // 旧类别 is gone: the second 装修 replaces the first whole and is not merged into it.
    EXPECT_EQ(Outline(library), (std::vector<std::string>{
                                    "安装",
                                    "装修",
                                    "装修/墙面",
                                    "装修/墙面/乳胶漆",
                                    "装修/墙面/乳胶漆/客厅",
                                    "装修/墙面/乳胶漆/卧室",
                                    "装修/墙面/踢脚线",
                                    "装修/地面",
                                    "装修/地面/地砖",
                                    "装修/地面/地砖/",
                                }));
    EXPECT_EQ(ReadBytes(file), real.bytes);

    const FENLEI& decoration = *library.at("装修");
    const LEIBIE& walls = *decoration.listLeibie.at(0);
    EXPECT_EQ(walls.pFenlei, &decoration);
    const MINGCHENG& paint = *walls.listMingcheng.at(0);
    EXPECT_EQ(paint.pLeibie, &walls);
    // strVal and strBeizhu have no text in the file and stay empty after a load; the other ten are
    // the item's ten texts.
    const std::vector<std::string> texts = {paint.strName,     paint.strDanwei,       paint.strNum,
                                            paint.strXiaoshu,  paint.strZhuGuize,     paint.strXiangGuize,
                                            paint.strChangyongZhu, paint.strChangyongXiang, paint.strYuliu9,
                                            paint.strYuliu10,  paint.strVal,          paint.strBeizhu};
    EXPECT_EQ(texts, (std::vector<std::string>{"乳胶漆", "m2", "乳胶漆编号", "2", "乳胶漆主规则", "乳胶漆相关规则", "1",
                                               "1", "乳胶漆九", "乳胶漆十", "", ""}));
    const GUIGE& bedroom = *paint.listGuige.at(1);
    EXPECT_EQ(bedroom.pMingcheng, &paint);
    EXPECT_EQ(std::vector<std::string>({bedroom.strGuige, bedroom.strZengjia, bedroom.strD}),
              (std::vector<std::string>{"卧室", "卧室增量", "卧室附加"}));
}

TEST(ItemTemplateFile, AFileThatDoesNotStartLikeATemplateGivesNothingAndStaysAsItIs)
{
    // Only a missing file is replaced by the default one. An empty file, one with nine of the ten
    // mark bytes and one with another last digit exist already, so the load gives nothing and
    // writes nothing.
    const std::string valid = MakeRealFile().bytes;
    const std::string cases[] = {
        "",
        kMagic.substr(0, 9),
        "2019-88-02" + valid.substr(10),
    };
    TempDir dir;
    const fs::path file = dir.Path() / "模板.de35";
    for (const std::string& bytes : cases) {
        WriteBytes(file, bytes);
        EXPECT_TRUE(LoadItemTemplateLibrary(file).empty()) << bytes.size();
        EXPECT_EQ(ReadBytes(file), bytes);
    }
}

// A damaged file gives the records before the damage, and the check before
// an import refuses it, as both walk the file the same way.
TEST(ItemTemplateFile, ADamagedFileGivesTheRecordsBeforeTheDamage)
{
    const RealFile real = MakeRealFile();
    // The 2000 bytes are really there, so it is the length limit of 1023 that stops the read and
    // not the end of the file.
    const std::string tooLong = Count(2000) + std::string(2000, 'a');
    // FF is no lead byte in GBK, so the length fits but the two bytes form no character.
    const std::string notGbk = Count(2) + "\xff\xff";
    const std::vector<std::string> firstTypeOnly = {"装修", "装修/旧类别"};
    // An item or size cut within its texts is dropped, while the records finished before it stay,
    // and so does a category or type whose name was read but whose count was not.
    const std::vector<std::string> upToFirstSize = {"安装", "装修", "装修/墙面", "装修/墙面/乳胶漆",
                                                    "装修/墙面/乳胶漆/客厅"};
    std::vector<std::string> upToSecondItem = upToFirstSize;
    upToSecondItem.push_back("装修/墙面/乳胶漆/卧室");
    std::vector<std::string> upToGround = upToSecondItem;
    upToGround.push_back("装修/墙面/踢脚线");
    upToGround.push_back("装修/地面");
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> outline;
    };
    // At secondItem + 9 the unit m has taken 5 bytes and the length of the next text 4, so its one
    // character is missing; secondSize + 5 leaves one byte of 卧室增量; groundItems + 2 halves a
    // count. With a count of 2^31-1 the records run out first, and those read are kept. The
    // category count of -5 ends the read, so the second 装修 is not reached and the first keeps 旧类别.
    const Case cases[] = {
        {"cut inside the second item", real.bytes.substr(0, real.secondItem + 9), upToSecondItem},
        {"cut inside a size", real.bytes.substr(0, real.secondSize + 5), upToFirstSize},
        {"cut before a count", real.bytes.substr(0, real.groundItems + 2), upToGround},
        {"a text of 2000 bytes", real.bytes.substr(0, real.secondItem) + tooLong, upToSecondItem},
        {"a text not in the system code page", real.bytes.substr(0, real.secondSize) + notGbk, upToFirstSize},
        {"a type count of 2^31-1", kMagic + Count(std::numeric_limits<std::int32_t>::max()) +
                                        real.bytes.substr(14, real.secondType - 14),
         firstTypeOnly},
        {"an item count of 2^31-1", kMagic + Count(1) + Text("装修") + Count(1) + Text("旧类别") +
                                         Count(std::numeric_limits<std::int32_t>::max()),
         firstTypeOnly},
        {"a negative category count", real.bytes.substr(0, real.secondType) + Text("安装") + Count(-5) +
                                          real.bytes.substr(real.secondType + Text("安装").size() + 4),
         {"安装", "装修", "装修/旧类别"}},
    };
    TempDir dir;
    const fs::path file = dir.Path() / "模板.de35";
    for (const Case& c : cases) {
        WriteBytes(file, c.bytes);
        EXPECT_EQ(Outline(LoadItemTemplateLibrary(file)), c.outline) << c.what;
        EXPECT_THROW(CheckItemTemplateBytes(c.bytes), TemplateFileError) << c.what;
    }
}

}  // namespace

namespace {

TEST(ItemTemplateFile, ASavedLibraryReadsBackByteForByteWithTheTextsNobodyShows)
{
    TempDir dir;
    const fs::path file = dir.Path() / "模板.de35";
    const RealFile real = MakeRealFile();
    WriteBytes(file, real.bytes);
    const LibraryMap library = LoadItemTemplateLibrary(file);

    SaveItemTemplateLibrary(file, library);
    const LibraryMap again = LoadItemTemplateLibrary(file);
    EXPECT_EQ(Outline(again), Outline(library));
    const MINGCHENG& paint = *again.at("装修")->listLeibie.at(0)->listMingcheng.at(0);
    EXPECT_EQ(paint.strYuliu9, "乳胶漆九");
    EXPECT_EQ(paint.strYuliu10, "乳胶漆十");
    EXPECT_EQ(paint.listGuige.at(1)->strD, "卧室附加");
    // The same library gives the same bytes; the repeated type went.
    EXPECT_EQ(ItemTemplateBytes(again), ReadBytes(file));
    EXPECT_EQ(again.size(), 2u);
    // A whole file in place is not kept aside.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename(), fs::path("模板.de35"));
}

TEST(ItemTemplateFile, ATextTheFileCannotHoldIsRefusedAndTheOldFileStaysWhole)
{
    TempDir dir;
    const fs::path file = dir.Path() / "模板.de35";
    const RealFile real = MakeRealFile();
    WriteBytes(file, real.bytes);
    // The limit of 1023 counts GBK bytes: 中 takes two, so 1022 letters and 中 make 1024 and are
    // refused, while 1021 and 中 make 1023 and pass, though in UTF-8 they would be 1024. The emoji
    // has no GBK code at all.
    const std::string cases[] = {std::string(1024, 'a'), std::string(1022, 'a') + "中", "表情😀"};
    for (const std::string& text : cases) {
        LibraryMap library = LoadItemTemplateLibrary(file);
        library.at("装修")->listLeibie.at(0)->listMingcheng.at(0)->strYuliu10 = text;
        EXPECT_FALSE(LibraryTextProblem(text).empty());
        EXPECT_THROW(SaveItemTemplateLibrary(file, library), TemplateFileError);
        EXPECT_EQ(ReadBytes(file), real.bytes);
    }
    EXPECT_TRUE(LibraryTextProblem(std::string(1023, 'a')).empty());
    EXPECT_TRUE(LibraryTextProblem(std::string(1021, 'a') + "中").empty());
}

TEST(ItemTemplateFile, ASaveOverAFileReadOnlyInPartKeepsThatFileAside)
{
    TempDir dir;
    const fs::path file = dir.Path() / "模板.de35";
    // Byte 60 lies right after the name of the third type: 14 bytes of mark and count, 26 for the
    // first 装修, 12 for 安装 and 8 for the name. Its category count is missing.
    const std::string damaged = MakeRealFile().bytes.substr(0, 60);
    WriteBytes(file, damaged);
    const LibraryMap library = LoadItemTemplateLibrary(file);
    SaveItemTemplateLibrary(file, library);

    std::vector<fs::path> kept;
    // With position 0, rfind can match only at the start of the name, so this is a test for the
    // prefix; what follows damaged- is left open.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("模板.de35.damaged-", 0) == 0)
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(kept.front()), damaged);
    EXPECT_NO_THROW(CheckItemTemplateFile(file));
}

// A save keeps aside what it replaces only when that did not read whole: a
// file ending in its own checksum is taken as whole without a walk, so one
// whose checksum no longer fits must still go aside, however well its
// records read.
TEST(ItemTemplateFile, ASaveKeepsAsideExactlyTheFilesThatDoNotReadWhole)
{
    TempDir dir;
    const fs::path file = dir.Path() / "模板.de35";
    WriteBytes(file, MakeRealFile().bytes);
    SaveItemTemplateLibrary(file, LoadItemTemplateLibrary(file));
    const std::string written = ReadBytes(file);
    // The checksum takes the last eight bytes, four of mark and four of CRC-32; what remains is a
    // complete file of records.
    const std::string records = written.substr(0, written.size() - 8);
    std::string otherLetter = written;
    // m2 becomes m3 with its length unchanged, so a walk over the records finds nothing wrong and
    // only the checksum tells. records is a prefix of written, so the position fits both.
    otherLetter[records.rfind("m2") + 1] = '3';  // still reads as records
    struct Case {
        const char* what;
        std::string bytes;
        bool keptAside;
    };
    const Case cases[] = {
        {"as a save wrote it", written, false},
        {"without its checksum", records, false},
        {"a letter changed after the save", otherLetter, true},
        {"cut before its last text", records.substr(0, records.size() - 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        const fs::path target = here.Path() / "模板.de35";
        WriteBytes(target, c.bytes);
        // The load is an argument and runs before the save. The save is given only the path and
        // the tree, so it has to find out from the bytes on disk whether the file it replaces was
        // whole.
        SaveItemTemplateLibrary(target, LoadItemTemplateLibrary(target));
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(here.Path()))
            if (entry.path() != target)
                kept.push_back(ReadBytes(entry.path()));
        EXPECT_EQ(kept, c.keptAside ? std::vector<std::string>{c.bytes} : std::vector<std::string>{});
        EXPECT_NO_THROW(CheckItemTemplateFile(target));
    }
}

// A file the program writes ends in a checksum, so that no change of a
// single byte passes the check before an import, even one that still reads
// as records (another letter in a text, another count that fits).
TEST(ItemTemplateFile, NoSingleByteChangeOfAWrittenFilePassesTheCheck)
{
    TempDir dir;
    const fs::path file = dir.Path() / "模板.de35";
    WriteBytes(file, MakeRealFile().bytes);
    SaveItemTemplateLibrary(file, LoadItemTemplateLibrary(file));
    const std::string written = ReadBytes(file);
    ASSERT_NO_THROW(CheckItemTemplateBytes(written));
    const size_t mark = written.size() - 8;
    // The literal is split after FF because a hex escape takes in all hex digits that follow, and
    // the B would become part of it.
    ASSERT_EQ(written.substr(mark, 4), std::string("\xFF" "BVC", 4));

    int passed = 0;
    int otherwise = 0;  // refused for another reason than expected
    std::string first;
    for (size_t at = 0; at < written.size(); ++at) {
        std::string changed = written;
        // Adding 1 to 255 reaches every other value of the byte, as the cast wraps: FF + 1 gives
        // 00. The sum starts from written[at], so the steps do not add up.
        for (int delta = 1; delta < 256; ++delta) {
            changed[at] = static_cast<char>(static_cast<unsigned char>(written[at]) + delta);
            const std::string where = "byte " + std::to_string(at) + " + " + std::to_string(delta);
            try {
                // A CRC-32 catches every change within one byte. The checksum message is expected
                // even for the ten bytes that open the file and for the counts, so the checksum
                // has to be compared before those are looked at. With its own mark changed no
                // checksum is recognized, and its eight bytes count as content after the last
                // record.
                CheckItemTemplateBytes(changed);
                ++passed;
                first = first.empty() ? where + " passed" : first;
            } catch (const TemplateFileError& e) {
                // A changed mark leaves the checksum as bytes after the records.
                const std::string expected = at >= mark && at < mark + 4
                                                 ? "文件在最后一项之后还有多余的内容。"
                                                 : "文件的校验和不符：内容在写入之后被改动过，或已损坏。";
                if (e.what() != expected) {
                    ++otherwise;
                    first = first.empty() ? where + ": " + e.what() : first;
                }
            }
        }
    }
    EXPECT_EQ(passed, 0) << first;
    EXPECT_EQ(otherwise, 0) << first;
}

// Written, read and written again, a file keeps its bytes; the reader takes
// the records before the checksum, and files without one still read.
TEST(ItemTemplateFile, AFileReadsAndWritesBackToTheSameBytesWithOrWithoutItsChecksum)
{
    TempDir dir;
    const fs::path file = dir.Path() / "模板.de35";
    const RealFile real = MakeRealFile();
    WriteBytes(file, real.bytes);
    const std::vector<std::string> outline = Outline(LoadItemTemplateLibrary(file));
    SaveItemTemplateLibrary(file, LoadItemTemplateLibrary(file));
    const std::string first = ReadBytes(file);
    EXPECT_EQ(Outline(LoadItemTemplateLibrary(file)), outline);
    // The first save drops the repeated type and adds the checksum; from then on load and save
    // must change nothing.
    SaveItemTemplateLibrary(file, LoadItemTemplateLibrary(file));
    EXPECT_EQ(ReadBytes(file), first);
    EXPECT_NO_THROW(CheckItemTemplateFile(file));
    // The records before the checksum are the records an older file held
    // (the repeated type gone); those bytes alone still check and read.
    const std::string records = first.substr(0, first.size() - 8);
    EXPECT_NO_THROW(CheckItemTemplateBytes(records));
    WriteBytes(file, records);
    EXPECT_EQ(Outline(LoadItemTemplateLibrary(file)), outline);
    // A load adds no checksum to a file without one; the next save would.
    EXPECT_EQ(ReadBytes(file), records);
}

// What the check says of a file it refuses, in the user's words: the caller
// puts the file's name before it.
TEST(ItemTemplateFile, TheCheckSaysWhatIsWrongInChinese)
{
    const RealFile real = MakeRealFile();
    const std::string withChecksum = ItemTemplateBytes(LibraryMap{});
    std::string otherChecksum = withChecksum;
    // Flipping one bit of the last byte changes the stored checksum and leaves the records as they
    // were.
    otherChecksum.back() = static_cast<char>(otherChecksum.back() ^ 1);
    struct Case {
        const char* what;
        std::string bytes;
        bool norm;
        const char* message;
    };
    // The messages name the part at which the walk stopped: groundItems + 2 lies in an item count,
    // secondItem + 9 in a text of an item. In the cut norm library the first text promises 4 bytes
    // and has 2.
    const Case cases[] = {
        {"another magic", "2019-88-02" + real.bytes.substr(10), false, "文件开头不是模板文件的标记。"},
        {"cut before a count", real.bytes.substr(0, real.groundItems + 2), false, "文件不完整：缺少项目数。"},
        {"cut inside a text", real.bytes.substr(0, real.secondItem + 9), false, "项目不完整：文件在一段文字中间结束。"},
        {"a text of 2000 bytes", real.bytes.substr(0, real.secondItem) + Count(2000) + std::string(2000, 'a'), false,
         "项目的文字长度无效（应在0到1023字节之间）。"},
        {"a text not in the system code page", kMagic + Count(1) + Count(2) + "\xff\xff", false,
         "类型名称的文字含有无法识别的字符。"},
        {"a negative count", kMagic + Count(-1), false, "类型数不能是负数。"},
        {"bytes after the end", real.bytes + "x", false, "文件在最后一项之后还有多余的内容。"},
        {"another checksum", otherChecksum, false, "文件的校验和不符：内容在写入之后被改动过，或已损坏。"},
        {"a norm library cut in a text", Count(1) + Count(4) + "ab", true, "类型名称不完整：文件在一段文字中间结束。"},
        {"a norm library with another checksum", Count(0) + otherChecksum.substr(otherChecksum.size() - 8), true,
         "文件的校验和不符：内容在写入之后被改动过，或已损坏。"},
    };
    ASSERT_NO_THROW(CheckItemTemplateBytes(withChecksum));
    // A norm library ending in the checksum of its records passes as well.
    EXPECT_NO_THROW(CheckNormLibraryBytes(Count(0) + std::string("\xFF" "BVC", 4) + std::string("\x1C\xDF\x44\x21", 4)));
    for (const Case& c : cases) {
        try {
            // A norm library starts with its count and no mark, so the case and not the bytes says
            // which check applies.
            c.norm ? CheckNormLibraryBytes(c.bytes) : CheckItemTemplateBytes(c.bytes);
            ADD_FAILURE() << c.what << " passed";
        } catch (const TemplateFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
    TempDir dir;
    try {
        // Nothing was written into the new directory. The check reports a missing file as an
        // error, where loading a template library would make one.
        CheckNormLibraryFile(dir.Path() / "无.de35");
        ADD_FAILURE() << "a missing file passed";
    } catch (const TemplateFileError& e) {
        EXPECT_EQ(std::string(e.what()), "文件无法读取（文件不存在、没有权限或所在位置无法访问）。");
    }
}

TEST(LibraryLookups, FindTheFirstOfEqualNamesWithLetterCaseCounting)
{
    FENLEI type;
    for (const char* name : {"Wall", "墙面", "墙面"}) {
        auto category = std::make_unique<LEIBIE>();
        category->strName = name;
        category->pFenlei = &type;
        type.listLeibie.push_back(std::move(category));
    }
    // The raw pointers stay valid while the lists grow, since the lists hold unique_ptrs and the
    // objects do not move. The second 墙面 has the same name, so only the address tells which one a
    // lookup found.
    LEIBIE* walls = type.listLeibie.at(1).get();
    for (const char* name : {"PVC管", "PVC管"}) {
        auto item = std::make_unique<MINGCHENG>();
        item->strName = name;
        walls->listMingcheng.push_back(std::move(item));
    }
    MINGCHENG* pipe = walls->listMingcheng.front().get();
    for (const char* size : {"DN25", "DN25"}) {
        auto g = std::make_unique<GUIGE>();
        g->strGuige = size;
        pipe->listGuige.push_back(std::move(g));
    }
    EXPECT_EQ(FindTemplateCategory(&type, "墙面"), walls);
    EXPECT_EQ(FindTemplateCategory(&type, "wall"), nullptr);
    // The cast gives the null the type of a pointer to const FENLEI. In these lookups a missing
    // parent is a plain miss and not an error.
    EXPECT_EQ(FindTemplateCategory(static_cast<const FENLEI*>(nullptr), "墙面"), nullptr);
    EXPECT_EQ(FindTemplateItem(walls, "PVC管"), pipe);
    EXPECT_EQ(FindTemplateItem(walls, "pvc管"), nullptr);
    EXPECT_EQ(FindTemplateItem(nullptr, "PVC管"), nullptr);
    EXPECT_EQ(FindListEntryByName("DN25", pipe), pipe->listGuige.front().get());
    EXPECT_EQ(FindListEntryByName("dn25", pipe), nullptr);
    EXPECT_EQ(FindListEntryByName("DN25", nullptr), nullptr);
}

}  // namespace
