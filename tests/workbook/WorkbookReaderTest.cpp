#include "support/BuildPaths.h"
#include "workbook/WorkbookReader.h"
#include "workbook/CompoundFile.h"
#include "workbook/XlsReadOutput.h"
#include "support/HandMadeWorkbook.h"
#include "support/ProcessEnds.h"
#include "support/StandInXlsReader.h"
#include "support/TempDir.h"
#include "support/WorkbookDump.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/SideBySide.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using reconcile::SheetRange;
using reconcile::Workbook;
using reconcile::WorkbookError;
using testsupport::kRootRels;
using testsupport::SheetXml;
using testsupport::StringsXml;
using testsupport::WriteZip;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// An .xls is read by brevanta-xlsread, found in the program folder as the
// program finds it.
class ProgramFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_folder = std::make_unique<platform::ScopedProgramFolder>(BREVANTA_TEST_PROGRAM_DIR); }
    void TearDown() override { m_folder.reset(); }

private:
    std::unique_ptr<platform::ScopedProgramFolder> m_folder;
};
[[maybe_unused]] const ::testing::Environment* const kProgramFolder =
    ::testing::AddGlobalTestEnvironment(new ProgramFolderEnvironment);

// The range's texts row by row, each row as wide as the range.
Rows Cells(const SheetRange& range)
{
    Rows rows(static_cast<std::size_t>(range.Rows()));
    for (int r = 0; r < range.Rows(); ++r)
        for (int c = 0; c < range.Columns(); ++c)
            rows[static_cast<std::size_t>(r)].emplace_back(range.Text(r, c));
    return rows;
}

fs::path DataFile(const char* name)
{
    return fs::path(BREVANTA_TEST_DATA_DIR) / "workbooks" / name;
}

fs::path HandMade(const testsupport::TempDir& dir, const std::string& name, const std::string& sheet,
                  const std::string& strings = StringsXml(""))
{
    const fs::path path = dir.Path() / name;
    testsupport::WriteHandMadeWorkbook(path, sheet, strings);
    return path;
}

std::string ReadError(const fs::path& path, reconcile::WorkbookLimits limits = {})
{
    try {
        Workbook book(path, limits);
        for (const std::string& name : book.SheetNames())
            book.ReadSheet(name);
    } catch (const WorkbookError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace

TEST(WorkbookReaderTest, NumbersReadAsCellValuesGiveThem)
{
    const std::vector<std::pair<double, const char*>> cases = {
        {12.5, "12.5"},   {0.1 + 0.2, "0.3"},         {7, "7"},
        {-0.0, "0"},      {1e20, "1E+20"},            {1e-5, "1E-05"},
        {123456789012345678.0, "1.23456789012346E+17"}, {10.004, "10.004"},
        {-2.25, "-2.25"}, {46369, "46369"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(reconcile::CellNumberText(value), text) << value;
}

// A number cell's text as the sheet stores it reads as its value gives it:
// texts already in that form come through as they are, any other is
// converted, whichever way the producer wrote them.
TEST(WorkbookReaderTest, NumberCellsReadAsTheirValuesGiveThemHoweverTheyAreWritten)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"7", "7"},
        {"0", "0"},
        {"-0", "0"},
        {"23.25", "23.25"},
        {"-2.25", "-2.25"},
        {"2.50", "2.5"},
        {"007", "7"},
        {"0.0001", "0.0001"},
        {"0.00001", "1E-05"},
        {"-0.00012", "-0.00012"},
        {"100000000000000", "100000000000000"},
        {"1000000000000000", "1E+15"},
        {"123456789012345", "123456789012345"},
        {"1234567890123456", "1.23456789012346E+15"},
        {"0.123456789012345", "0.123456789012345"},
        {"0.1234567890123456", "0.123456789012346"},
        {"12.3456789012345678", "12.3456789012346"},
        {"1E+20", "1E+20"},
        {"1e-5", "1E-05"},
        {"5.", "5"},
        {".5", "0.5"},
        {"+5", "+5"},
        {"12a", "12a"},
    };
    std::string row;
    for (std::size_t i = 0; i < cases.size(); ++i)
        row += "<c><v>" + std::string(cases[i].first) + "</v></c>";
    testsupport::TempDir dir;
    Workbook book(HandMade(dir, "numbers.xlsx", SheetXml("<row>" + row + "</row>")));
    const SheetRange range = book.ReadSheet("表一");
    ASSERT_EQ(range.Rows(), 1);
    ASSERT_EQ(range.Columns(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(range.Text(0, static_cast<int>(i)), cases[i].second) << cases[i].first;
}

TEST(WorkbookReaderTest, WorkbookOfTheExcelWriterReadsAsItsCellsShow)
{
    testsupport::TempDir dir;
    const fs::path path = dir.Path() / "writer.xlsx";
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* first = workbook_add_worksheet(book, "汇总表");
    workbook_add_worksheet(book, "空表");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    // The used range starts at C3: nothing above or left of it counts.
    worksheet_write_string(first, 2, 2, "项目名称", nullptr);
    worksheet_write_string(first, 2, 3, "工程量", nullptr);
    worksheet_write_string(first, 3, 2, "镀锌钢管\"DN25\"￥", nullptr);
    worksheet_write_number(first, 3, 3, 0.1 + 0.2, nullptr);
    worksheet_write_formula_num(first, 4, 3, "=2*3", nullptr, 6);
    worksheet_write_boolean(first, 4, 4, 1, nullptr);
    worksheet_write_boolean(first, 5, 4, 0, nullptr);
    lxw_rich_string_tuple bulb = {bold, const_cast<char*>("灯")};
    lxw_rich_string_tuple rest = {nullptr, const_cast<char*>("具")};
    lxw_rich_string_tuple* runs[] = {&bulb, &rest, nullptr};
    worksheet_write_rich_string(first, 4, 2, runs, nullptr);
    worksheet_write_string(first, 6, 2, "", nullptr);  // an empty text stretches nothing
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    Workbook read(path);
    EXPECT_EQ(read.SheetNames(), (std::vector<std::string>{"汇总表", "空表"}));
    const SheetRange range = read.ReadSheet("汇总表");
    EXPECT_EQ(range.firstRow, 3);
    EXPECT_EQ(range.firstColumn, 3);
    EXPECT_EQ(Cells(range), (Rows{{"项目名称", "工程量", ""},
                                 {"镀锌钢管\"DN25\"￥", "0.3", ""},
                                 {"灯具", "6", "TRUE"},
                                 {"", "", "FALSE"}}));
    const SheetRange empty = read.ReadSheet("空表");
    EXPECT_EQ(empty.Rows(), 0);
    EXPECT_EQ(empty.firstRow, 0);
}

TEST(WorkbookReaderTest, HandMadeSheetWithoutPositionsInlineTextsAndErrors)
{
    testsupport::TempDir dir;
    // Row 1 has no positions at all; row 3 names its first cell only; the
    // phonetic guide of a text is not part of it.
    const std::string sheet = SheetXml(
        R"(<row><c t="s"><v>0</v></c><c t="inlineStr"><is><r><t>配</t></r><r><t xml:space="preserve">电 箱</t></r></is></c>)"
        R"(<c t="e"><f>1/0</f><v>#DIV/0!</v></c><c><v>2.50</v></c></row>)"
        R"(<row r="3"><c r="B3" t="str"><f>A1&amp;"x"</f><v>名称x</v></c><c t="e"><v>#N/A</v></c><c t="s"><v>1</v></c></row>)");
    const std::string strings =
        StringsXml(R"(<si><t>名称</t></si><si><r><t>房</t></r><r><t>号</t></r><rPh sb="0" eb="1"><t>ファン</t></rPh></si>)");
    Workbook book(HandMade(dir, "hand.xlsx", sheet, strings));
    const SheetRange range = book.ReadSheet("表一");
    EXPECT_EQ(range.firstRow, 1);
    EXPECT_EQ(range.firstColumn, 1);
    EXPECT_EQ(Cells(range), (Rows{{"名称", "配电 箱", "#DIV/0!", "2.5"}, {"", "", "", ""}, {"", "名称x", "#N/A", "房号"}}));
}

// However a sheet orders its cells, the range shows each where the sheet
// puts it, the last write of a cell given twice winning: a title above a
// wider table, rows given bottom first, a cell left of those before it in a
// sheet large enough that the cells are no longer moved as they come.
TEST(WorkbookReaderTest, CellsLandWhereTheSheetPutsThemInWhateverOrderTheyCome)
{
    testsupport::TempDir dir;
    std::string large;
    for (int r = 1; r <= 20'000; ++r)
        large += "<row r=\"" + std::to_string(r) + "\"><c r=\"C" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                 "</v></c><c r=\"D" + std::to_string(r) + "\"><v>1</v></c><c r=\"E" + std::to_string(r) +
                 "\"><v>2</v></c><c r=\"F" + std::to_string(r) + "\"><v>3</v></c></row>";
    large += R"(<row r="20001"><c r="A20001"><v>7</v></c></row><row r="2"><c r="C2"><v>8</v></c></row>)";
    const struct {
        const char* name;
        std::string sheet;
        int firstRow, firstColumn;
        Rows cells;
    } cases[] = {
        {"title above a wider table",
         R"(<row r="1"><c r="B1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c><c r="D2"><v>3</v></c></row>)", 1, 1,
         {{"", "1", "", ""}, {"2", "", "", "3"}}},
        {"rows bottom first",
         R"(<row r="3"><c r="B3"><v>3</v></c></row><row r="2"><c r="C2"><v>2</v></c></row><row r="1"><c r="A1"><v>1</v></c></row>)",
         1, 1, {{"1", "", ""}, {"", "", "2"}, {"", "3", ""}}},
        {"a cell given twice",
         R"(<row r="1"><c r="A1"><v>1</v></c><c r="A1"><v>2</v></c></row><row r="2"><c r="A2"><v>3</v></c></row>)", 1, 1,
         {{"2"}, {"3"}}},
        {"rows far apart", R"(<row r="5"><c r="C5"><v>1</v></c></row><row r="9"><c r="C9"><v>2</v></c></row>)", 5, 3,
         {{"1"}, {""}, {""}, {""}, {"2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workbook book(HandMade(dir, "order.xlsx", SheetXml(c.sheet)));
        const SheetRange range = book.ReadSheet("表一");
        EXPECT_EQ(range.firstRow, c.firstRow);
        EXPECT_EQ(range.firstColumn, c.firstColumn);
        EXPECT_EQ(Cells(range), c.cells);
    }

    Workbook book(HandMade(dir, "large.xlsx", SheetXml(large)));
    const SheetRange range = book.ReadSheet("表一");
    EXPECT_EQ(range.firstRow, 1);
    EXPECT_EQ(range.firstColumn, 1);
    ASSERT_EQ(range.Rows(), 20'001);
    ASSERT_EQ(range.Columns(), 6);
    EXPECT_EQ(range.Text(0, 2), "1");
    EXPECT_EQ(range.Text(1, 2), "8");
    EXPECT_EQ(range.Text(19'999, 2), "20000");
    EXPECT_EQ(range.Text(19'999, 5), "3");
    EXPECT_EQ(range.Text(19'999, 0), "");
    EXPECT_EQ(range.Text(20'000, 0), "7");
    EXPECT_EQ(range.Text(20'000, 2), "");
}

// A sheet of many rows, one row a line: row r shows its number in A, the
// shared text "名称" in B and a number in C; `row` may write a row its own
// way instead.
std::string ManyRows(int rows, const std::function<std::string(int)>& row = {})
{
    std::string xml;
    for (int r = 1; r <= rows; ++r) {
        const std::string own = row ? row(r) : std::string();
        if (!own.empty()) {
            xml += own + "\n";
            continue;
        }
        const std::string n = std::to_string(r);
        xml += "<row r=\"" + n + "\" spans=\"1:3\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
               "\" t=\"s\"><v>0</v></c><c r=\"C" + n + "\"><v>" + std::to_string(r % 97) + ".5</v></c></row>\n";
    }
    return xml;
}

// A large sheet reads the same however its rows are written: rows that do
// not name their number, a comment between rows, a row tag whose other
// attributes hold an r. A fault in a row far into the sheet is told with
// the line it is on, a missing shared text by its number.
TEST(WorkbookReaderTest, LargeSheetsReadWholeAndTellTheirFaultsWhereTheyAre)
{
    testsupport::TempDir dir;
    constexpr int kRows = 40'000;
    const std::string strings = StringsXml("<si><t>名称</t></si>");
    const auto plainRow = [](int r) {
        const std::string n = std::to_string(r);
        return "<c><v>" + n + "</v></c><c t=\"s\"><v>0</v></c><c><v>" + std::to_string(r % 97) + ".5</v></c></row>";
    };
    const struct {
        const char* name;
        std::function<std::string(int)> row;
    } sheets[] = {
        {"every row named", {}},
        {"rows after 20000 not named", [&](int r) { return r > 20'000 ? "<row>" + plainRow(r) : std::string(); }},
        {"a commented-out row before the first",
         [&](int r) {
             return r == 1 ? "<!-- <row r=\"7\"><c><v>9</v></c></row> -->\n<row r=\"1\">" + plainRow(r) : std::string();
         }},
        {"a comment between rows",
         [&](int r) { return r == 25'000 ? "<!-- <row r=\"1\"> -->\n<row r=\"25000\">" + plainRow(r) : std::string(); }},
        {"an r inside another attribute",
         [&](int r) {
             return r % 1000 == 0 ? "<row x=\" r=&quot;1&quot;\">" + plainRow(r) : std::string();
         }},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        Workbook book(HandMade(dir, "many.xlsx", SheetXml(ManyRows(kRows, sheet.row)), strings));
        const SheetRange range = book.ReadSheet("表一");
        ASSERT_EQ(range.Rows(), kRows);
        ASSERT_EQ(range.Columns(), 3);
        // A sheet as Excel writes it, its prolog's declaration included, is
        // read side by side where there are processors to spare.
        if (std::string_view(sheet.name) == "every row named" && platform::UsableProcessors() >= 3) {
            EXPECT_GT(book.RowRunsReadSideBySide(), 0u);
        }
        for (int r = 0; r < kRows; ++r) {
            ASSERT_EQ(range.Text(r, 0), std::to_string(r + 1)) << "row " << r + 1;
            ASSERT_EQ(range.Text(r, 1), "名称") << "row " << r + 1;
            ASSERT_EQ(range.Text(r, 2), std::to_string((r + 1) % 97) + ".5") << "row " << r + 1;
        }
    }

    // SheetXml puts the first row on the line of the prolog: row r is on line r.
    const fs::path broken = HandMade(
        dir, "broken.xlsx",
        SheetXml(ManyRows(kRows, [](int r) { return r == 30'000 ? std::string("<row r=\"30000\"><c><v>1</c></row>") : ""; })),
        strings);
    EXPECT_NE(ReadError(broken).find("的XML有误（第30000行"), std::string::npos) << ReadError(broken);
    const fs::path unknown = HandMade(
        dir, "unknown.xlsx",
        SheetXml(ManyRows(kRows, [](int r) {
            return r == 35'000 ? std::string("<row r=\"35000\"><c t=\"s\"><v>7</v></c></row>") : "";
        })),
        strings);
    EXPECT_NE(ReadError(unknown).find("共享字符串编号“7”不存在"), std::string::npos) << ReadError(unknown);
    reconcile::WorkbookLimits small;
    small.maxTextBytes = 100'000;
    EXPECT_NE(ReadError(HandMade(dir, "much.xlsx", SheetXml(ManyRows(kRows)), strings), small).find("的文字过多"),
              std::string::npos);
}

TEST(WorkbookReaderTest, WorkbooksSavedByLibreOfficeReadAlike)
{
    // The same sheet (submitted.fods) saved by LibreOffice as .xlsx and as
    // .xls: rich text, a quoted text, a date (its serial number). Its last
    // cell holds a formula, whose value only the .xlsx reader gives; the
    // .xls reader names it instead.
    const Rows expected = {{"序号", "项目名称", "规格型号", "单位", "工程量"},
                           {"1", "镀锌钢管", "DN25", "m", "10"},
                           {"2", "灯具", "\"Φ32\"", "套", "0.3"},
                           {"3", "配电箱", "46369", "台", "25"}};
    for (const char* name : {"submitted.xlsx", "submitted.xls"}) {
        SCOPED_TRACE(name);
        Workbook book(DataFile(name));
        EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"送审汇总", "Sheet2"}));
        const SheetRange range = book.ReadSheet("送审汇总");
        EXPECT_EQ(range.firstRow, 1);
        EXPECT_EQ(range.firstColumn, 2);
        ASSERT_EQ(range.Rows(), 4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c)
                if (r < 3 || c < 4 || std::string(name).ends_with(".xlsx")) {
                    EXPECT_EQ(range.Text(r, c), expected[r][c]) << r << "," << c;
                }
        const bool xls = std::string(name).ends_with(".xls");
        EXPECT_EQ(range.valuelessFormulas, xls ? 1 : 0);
        EXPECT_EQ(range.valuelessFormulaCells, xls ? std::vector<std::string>{"F4"} : std::vector<std::string>{});
        EXPECT_EQ(book.ReadSheet("Sheet2").Rows(), 0);
        EXPECT_EQ(book.ReadSheet("Sheet2").valuelessFormulas, 0);
    }
}

TEST(WorkbookReaderTest, DamagedOrHostileFilesAreRefusedNamingTheFile)
{
    testsupport::TempDir dir;
    const std::string cell = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
    struct Case {
        const char* what;
        fs::path path;
        const char* reason;
        reconcile::WorkbookLimits limits = {};
    };
    std::vector<Case> cases;
    cases.push_back({"text file", dir.Write("plain.xlsx", "序号,名称\n1,a\n"), "既不是"});
    cases.push_back({"empty file", dir.Write("empty.xls", ""), "既不是"});
    cases.push_back({"missing file", dir.Path() / "none.xlsx", "不存在"});
    cases.push_back({"zip cut short", dir.Write("cut.xlsx", std::string("PK\x03\x04", 4) + "xx"),
                     "压缩包无法打开"});
    const fs::path noBook = dir.Path() / "nobook.xlsx";
    WriteZip(noBook, {{"_rels/.rels", kRootRels}});
    cases.push_back({"no workbook part", noBook, "缺少部件“xl/workbook.xml”"});
    cases.push_back({"bad XML", HandMade(dir, "bad.xlsx", SheetXml("<row><c><v>1</c></row>")), "XML有误"});
    cases.push_back({"entity declarations",
                     HandMade(dir, "dtd.xlsx",
                              R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>)"
                              R"(<worksheet><sheetData><row><c t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>)"),
                     "文档类型声明"});
    cases.push_back({"shared string out of range",
                     HandMade(dir, "sst.xlsx", SheetXml(R"(<row><c t="s"><v>5</v></c></row>)")), "共享字符串编号“5”"});
    cases.push_back({"cell past the last column",
                     HandMade(dir, "col.xlsx", SheetXml(R"(<row><c r="XFE1"><v>1</v></c></row>)")), "XFE1"});
    cases.push_back({"row past the last row",
                     HandMade(dir, "row.xlsx", SheetXml(R"(<row r="1048577"><c><v>1</v></c></row>)")), "行号"});
    cases.push_back({"part inflating past the cap",
                     HandMade(dir, "big.xlsx", SheetXml(cell + std::string(200'000, ' '))), "解压后超过", {64 << 10, 1000}});
    cases.push_back({"used range past the cap",
                     HandMade(dir, "wide.xlsx", SheetXml(R"(<row r="1"><c r="A1"><v>1</v></c><c r="AB40"><v>2</v></c></row>)")),
                     "已用区域过大", {1 << 20, 1000}});
    cases.push_back({"used range of an .xls past the cap", DataFile("submitted.xls"), "已用区域过大", {1 << 20, 3}});
    cases.push_back({"compound file that is no workbook",
                     dir.Write("ole.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                                                  std::string(600, '\0')),
                     "无法读取Excel文件"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = ReadError(c.path, c.limits);
        EXPECT_NE(message.find("无法读取Excel文件“" + c.path.string() + "”"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    Workbook book(HandMade(dir, "good.xlsx", SheetXml(cell)));
    EXPECT_NE(std::string(ReadError(dir.Path() / "good.xlsx")), "");
    try {
        book.ReadSheet("表二");
        ADD_FAILURE() << "an unknown sheet was read";
    } catch (const WorkbookError& error) {
        EXPECT_NE(std::string(error.what()).find("没有名为“表二”的工作表"), std::string::npos);
    }
}

// The compound file of an .xls is checked before FreeXL reads it: FreeXL
// overran a stack buffer with an unchecked directory name length.
TEST(WorkbookReaderTest, DamagedCompoundFilesAreRefusedBeforeFreexlReadsThem)
{
    testsupport::TempDir dir;
    std::ifstream in(DataFile("submitted.xls"), std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto u32 = [&good](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(good[at]) |
                                          static_cast<unsigned char>(good[at + 1]) << 8 |
                                          static_cast<unsigned char>(good[at + 2]) << 16 |
                                          static_cast<std::uint32_t>(static_cast<unsigned char>(good[at + 3])) << 24);
    };
    // 512-byte sectors, sector n at (n + 1) * 512.
    const std::size_t directory = (u32(0x30) + 1) * 512;
    const std::size_t fat = (u32(0x4C) + 1) * 512;
    struct Case {
        const char* what;
        std::size_t at;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"root name length 0xFFFF", directory + 64, std::string("\xFF\xFF", 2)},
        {"odd name length", directory + 128 + 64, std::string("\x11\x00", 2)},
        {"name length 66", directory + 128 + 64, std::string("\x42\x00", 2)},
        {"directory sector past the end", 0x30, std::string("\x00\x10\x00\x00", 4)},
        {"directory chain looping", fat + 4 * u32(0x30), good.substr(0x30, 4)},
        {"allocation table sectors past the end", 0x2C, std::string("\x00\x01\x00\x00", 4)},
        {"workbook stream longer than its chain", directory + 128 + 120, std::string("\x00\x0F\x00\x00", 4)},
        {"header cut short", 512, ""},
        // FreeXL reads every header slot that is not free as a sector of the
        // allocation table, whatever the count says.
        {"allocation table slot past the count in use", 0x4C + 4 * u32(0x2C), std::string("\x00\x00\x00\x00", 4)},
        // FreeXL reads a small workbook stream from the start of the mini
        // stream, not where the stream's entry says (here: the CompObj
        // stream's bytes).
        {"workbook stream not at the start of the mini stream", directory + 128 + 116,
         std::string("\x2B\x00\x00\x00\x49\x00\x00\x00", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        if (c.bytes.empty())
            bytes.resize(c.at);
        else
            bytes.replace(c.at, c.bytes.size(), c.bytes);
        const fs::path path = dir.Write("damaged.xls", bytes);
        const std::string message = ReadError(path);
        EXPECT_NE(message.find("无法读取Excel文件“" + path.string() + "”：文件已损坏"), std::string::npos) << message;
    }
}

// The records of an .xls are walked as FreeXL parses them before FreeXL
// reads them: one changed byte of a sound workbook had FreeXL read 60 KB
// past a record, or crash while giving up.
TEST(WorkbookReaderTest, DamagedRecordsOfAnXlsAreRefusedBeforeFreexlReadsThem)
{
    testsupport::TempDir dir;
    std::ifstream in(DataFile("submitted.xls"), std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Its workbook stream is the start of the mini stream, whose sectors
    // follow one another from the root entry's first.
    const std::size_t directory = (static_cast<unsigned char>(good[0x30]) + 1u) * 512;
    const std::size_t stream = (static_cast<unsigned char>(good[directory + 116]) + 1u) * 512;
    struct Case {
        const char* what;
        fs::path path;
        const char* reason;
    };
    const auto patched = [&](const char* name, std::size_t at, std::string_view bytes) {
        std::string copy = good;
        copy.replace(stream + at, bytes.size(), bytes);
        return dir.Write(name, copy);
    };
    const fs::path damaged = fs::path(BREVANTA_TEST_DATA_DIR) / "workbooks" / "damaged";
    const std::vector<Case> cases = {
        // The issue's three: an RK cell turned into a second DIMENSIONS
        // record, a FORMAT record and a shared string declaring more
        // characters than their records hold.
        {"RK record made a DIMENSIONS record", damaged / "second-dimensions.xls", "偏移2005处的DIMENSIONS记录不完整"},
        {"number format longer than its record", damaged / "format-text-past-record.xls",
         "偏移452处的FORMAT记录中的文字长于记录"},
        {"shared string longer than its record", damaged / "shared-string-past-record.xls", "偏移1239处的SST记录"},
        {"a whole second DIMENSIONS record in a sheet", patched("dimensions.xls", 0x6af, std::string("\x00\x02", 2)),
         "第1个工作表的第二个DIMENSIONS记录"},
        {"last record past the stream's end", patched("end.xls", 0xa9f + 2, std::string("\x10\x00", 2)),
         "超出工作簿流的末尾"},
        {"sheet starting past the stream's end", patched("offset.xls", 0x44b + 4, std::string("\x00\x00\x01\x00", 4)),
         "第2个工作表的BOUNDSHEET记录指向的不是工作表的开头"},
        {"two sheets at one place", patched("same.xls", 0x44b + 4, std::string("\x78\x05\x00\x00", 4)),
         "与另一个工作表指向同一位置"},
        {"sheet name longer than its record", patched("name.xls", 0x44b + 4 + 6, std::string("\x07", 1)),
         "BOUNDSHEET记录中的名称长于记录"},
        {"encrypted records", patched("password.xls", 0x98, std::string("\x2F\x00", 2)), "：文件已加密"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = ReadError(c.path);
        EXPECT_NE(message.find("无法读取Excel文件“" + c.path.string() + "”"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

namespace {

std::string BiffRecord(std::uint16_t type, const std::string& body)
{
    std::string record;
    for (const unsigned value : {unsigned{type}, static_cast<unsigned>(body.size())}) {
        record += static_cast<char>(value & 0xFF);
        record += static_cast<char>(value >> 8);
    }
    return record + body;
}

std::string Le(std::uint32_t value, int bytes)
{
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text += static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

// A BIFF8 workbook stream: the globals (`globals` after the BOF, then one
// BOUNDSHEET per sheet and the shared strings) and each sheet's records
// between its BOF and EOF.
std::string BiffStream(const std::string& globals, const std::string& strings, const std::vector<std::string>& sheets)
{
    const std::string bof = BiffRecord(0x0809, Le(0x0600, 2) + Le(0x0005, 2) + std::string(12, '\0'));
    const std::string eof = BiffRecord(0x000A, "");
    const std::size_t boundSheet = 4 + 8 + 2;  // "S" and its index
    std::size_t at = bof.size() + globals.size() + sheets.size() * boundSheet + strings.size() + eof.size();
    std::string head = bof + globals;
    std::string body;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        head += BiffRecord(0x0085, Le(static_cast<std::uint32_t>(at), 4) + std::string(2, '\0') + Le(2, 1) +
                                       std::string(1, '\0') + "S" + std::to_string(i));
        const std::string sheet = bof + sheets[i] + eof;
        body += sheet;
        at += sheet.size();
    }
    return head + strings + eof + body;
}

// A string of a shared-strings table: its count, its flags, its bytes.
std::string SharedString(std::uint16_t characters, std::uint8_t flags, const std::string& bytes)
{
    return Le(characters, 2) + Le(flags, 1) + bytes;
}

}  // namespace

TEST(WorkbookReaderTest, TheRecordWalkFollowsWhatFreexlReadsAndRefusesWhatWouldTakeItPastARecord)
{
    using reconcile::BiffRecords;
    using reconcile::CheckBiffRecords;
    const std::string dimensions = BiffRecord(0x0200, Le(0, 4) + Le(2, 4) + Le(0, 2) + Le(1, 2) + Le(0, 2));
    const std::string cell = BiffRecord(0x00FD, Le(0, 2) + Le(0, 2) + Le(15, 2) + Le(0, 4));
    const auto sst = [](std::uint32_t count, const std::string& strings) {
        return BiffRecord(0x00FC, Le(count, 4) + Le(count, 4) + strings);
    };
    const auto xfs = [](int count) {
        std::string records;
        for (int i = 0; i < count; ++i)
            records += BiffRecord(0x00E0, std::string(20, '\0'));
        return records;
    };
    struct Case {
        const char* what;
        std::string stream;
        const char* refusal;  // nullptr: readable
    };
    const std::vector<Case> cases = {
        {"a sound workbook", BiffStream("", sst(1, SharedString(2, 0, "ab")), {dimensions + cell}), nullptr},
        // A string's characters carried into a CONTINUE record, which
        // starts with fresh flags (here 16-bit), then the next string.
        {"a string carried over a CONTINUE record",
         BiffStream("",
                    sst(2, SharedString(4, 0, "ab")) +
                        BiffRecord(0x003C, "\x01" + std::string("c\0d\0", 4) + SharedString(1, 0, "e")),
                    {dimensions + cell}),
         nullptr},
        {"a string's rest longer than its CONTINUE record",
         BiffStream("", sst(1, SharedString(4, 0, "ab")) + BiffRecord(0x003C, "\x01" + std::string("c\0", 2)),
                    {dimensions + cell}),
         "CONTINUE记录中的共享字符串长于记录"},
        // The format carries a string on over as many CONTINUE records as
        // it needs; their end before the string's is damage.
        {"a string's rest cut short by the end of its CONTINUE records",
         BiffStream("",
                    sst(1, SharedString(6, 0, "ab")) + BiffRecord(0x003C, std::string("\0cd", 3)) +
                        BiffRecord(0x003C, std::string("\0e", 2)),
                    {dimensions + cell}),
         "CONTINUE记录中的共享字符串长于记录"},
        // 65,535 rich-text runs after a string, more than the records
        // after it hold.
        {"rich text runs past the next record",
         BiffStream("", sst(2, SharedString(1, 0x08, Le(0xFFFF, 2) + "a")) + BiffRecord(0x003C, SharedString(1, 0, "b")),
                    {dimensions + cell}),
         "CONTINUE记录中的共享字符串长于记录"},
        {"a string header cut by the record's end", BiffStream("", sst(1, Le(1, 2)), {dimensions + cell}),
         "SST记录不完整"},
        {"a 16-bit text longer than its LABEL record",
         BiffStream("", sst(0, ""), {dimensions + BiffRecord(0x0204, Le(0, 2) + Le(0, 2) + Le(15, 2) + Le(3, 2) + "\x01" + "a")}),
         "LABEL记录中的文字长于记录"},
        {"a second DIMENSIONS record", BiffStream("", sst(1, SharedString(1, 0, "a")), {dimensions + cell + dimensions}),
         "第1个工作表的第二个DIMENSIONS记录"},
        // Formatting runs carried on into the next record, which starts
        // with the rest of them (no flags), then the next string.
        {"rich text runs ending in the next record",
         BiffStream("",
                    sst(2, SharedString(1, 0x08, Le(2, 2) + "a" + Le(0, 4))) +
                        BiffRecord(0x003C, Le(1, 4) + SharedString(1, 0, "b")),
                    {dimensions + cell}),
         nullptr},
        {"a cell showing a string past the table", BiffStream("", sst(1, SharedString(1, 0, "a")),
                                                              {dimensions + BiffRecord(0x00FD, Le(0, 2) + Le(0, 2) + Le(15, 2) + Le(1, 4))}),
         "LABELSST记录指向不存在的共享字符串"},
        {"a cell showing a string without a table", BiffStream("", "", {dimensions + cell}),
         "LABELSST记录指向不存在的共享字符串"},
        // FreeXL lays out the sheet it ended in from its cells.
        {"the last sheet without DIMENSIONS", BiffStream("", sst(1, SharedString(1, 0, "a")), {dimensions, cell}),
         nullptr},
        {"another sheet without DIMENSIONS", BiffStream("", sst(1, SharedString(1, 0, "a")), {cell, dimensions}),
         "第1个工作表没有DIMENSIONS记录"},
        {"8,192 XF records", BiffStream(xfs(8192), sst(0, ""), {dimensions}), nullptr},
        {"8,193 XF records", BiffStream(xfs(8193), sst(0, ""), {dimensions}), "超出8192个XF记录"},
        {"a record longer than FreeXL's buffer", BiffStream(BiffRecord(0x00E0, std::string(8225, '\0')), "", {dimensions}),
         "长于8224字节"},
        // FreeXL gives up by itself at a first record that is no BOF.
        {"no BOF first", BiffRecord(0x0085, "x") + BiffStream("", "", {dimensions}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            EXPECT_EQ(CheckBiffRecords(c.stream), BiffRecords::Readable);
            EXPECT_EQ(c.refusal, nullptr);
        } catch (const reconcile::CompoundFileDamaged& damaged) {
            ASSERT_NE(c.refusal, nullptr) << damaged.what();
            EXPECT_NE(std::string(damaged.what()).find(c.refusal), std::string::npos) << damaged.what();
        }
    }
    EXPECT_EQ(CheckBiffRecords(BiffStream(BiffRecord(0x002F, std::string(6, '\0')), "", {dimensions})),
              BiffRecords::Encrypted);
}

// The shared strings are read as the format stores them, whatever records
// they run over: characters carried into a record take its fresh flags,
// while a header, formatting runs and phonetic data run on as plain bytes.
// FreeXL took a string's runs that passed a record's end for the next
// string, and read a string's rest from one CONTINUE record only.
TEST(WorkbookReaderTest, SharedStringsReadAsStoredOverAnyRecords)
{
    using reconcile::BiffSharedStrings;
    const std::string dimensions = BiffRecord(0x0200, Le(0, 4) + Le(2, 4) + Le(0, 2) + Le(2, 2) + Le(0, 2));
    const auto sst = [](std::uint32_t count, const std::string& strings) {
        return BiffRecord(0x00FC, Le(count, 4) + Le(count, 4) + strings);
    };
    const auto more = [](const std::string& body) { return BiffRecord(0x003C, body); };
    const auto cellAt = [](int row, int column, std::uint32_t index) {
        return BiffRecord(0x00FD, Le(row, 2) + Le(column, 2) + Le(15, 2) + Le(index, 4));
    };
    const std::string u16 = std::string("\x2D\x4E", 2);  // 中
    struct Case {
        const char* what;
        std::string strings;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"8-bit, then 16-bit, then 8-bit characters over three records",
         sst(2, SharedString(6, 0, "ab")) + more("\x01" + std::string("c\0d\0", 4)) +
             more(std::string("\0ef", 3) + SharedString(1, 0, "g")),
         {"abcdef", "g"}},
        {"runs passing two records' ends",
         sst(2, SharedString(2, 0x09, Le(3, 2) + std::string("a\0", 2) + u16 + Le(0, 4))) + more(Le(1, 4)) +
             more(Le(0, 4) + SharedString(1, 1, u16)),
         {"a中", "中"}},
        {"phonetic data and runs passing a record's end",
         sst(2, SharedString(1, 0x0C, Le(1, 2) + Le(6, 4) + "x" + Le(0, 4) + "ph")) + more("onet" + SharedString(2, 0, "yz")),
         {"x", "yz"}},
        {"a header cut by a record's end", sst(2, SharedString(1, 0, "p") + Le(2, 2)) + more("\x01" + u16 + u16),
         {"p", "中中"}},
        {"characters starting in the next record",
         sst(2, SharedString(1, 0, "p") + SharedString(2, 0, "")) + more(std::string("\0qr", 3)),
         {"p", "qr"}},
        {"a surrogate pair split between records",
         sst(1, SharedString(2, 1, std::string("\x3D\xD8", 2))) + more(std::string("\x01\x00\xDE", 3)),
         {"\xF0\x9F\x98\x80"}},
        {"an empty string", sst(2, SharedString(0, 0, "") + SharedString(1, 0, "e")), {"", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stream =
            BiffStream("", c.strings, {dimensions + cellAt(0, 0, 0) + cellAt(1, 1, static_cast<std::uint32_t>(c.texts.size() - 1))});
        ASSERT_NO_THROW(reconcile::CheckBiffRecords(stream));
        EXPECT_EQ(BiffSharedStrings(stream), c.texts);
        const std::vector<reconcile::BiffCellText> cells =
            reconcile::BiffSharedStringCells(stream, reconcile::BiffSheetOffsets(stream).at(0), BiffSharedStrings(stream));
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0].text, c.texts.front());
        EXPECT_EQ(std::pair(cells[1].row, cells[1].column), std::pair(1, 1));
        EXPECT_EQ(cells[1].text, c.texts.back());
    }
}

// LibreOffice writes a formatting run at each change between Latin and CJK
// script: texts such as "a中" repeated 1,500 times, whose runs pass their
// records' ends, and texts over more than two CONTINUE records (4,224
// characters starting late in a record, 10,001 characters of 10,001 runs),
// read as the .xlsx they were saved from gives them through openpyxl.
TEST(WorkbookReaderTest, AnXlsOfLongTextsWithScriptRunsReadsAsItsXlsxCopy)
{
    const std::vector<testsupport::DumpedSheet> expected = testsupport::DumpWorkbook(DataFile("script-runs.xlsx"));
    ASSERT_EQ(expected.size(), 2u);
    Workbook xls(DataFile("script-runs.xls"));
    ASSERT_EQ(xls.SheetNames(), (std::vector<std::string>{"汇总", "错位"}));
    std::size_t compared = 0;
    for (const testsupport::DumpedSheet& sheet : expected) {
        SCOPED_TRACE(sheet.name);
        const Rows cells = Cells(xls.ReadSheet(sheet.name));
        std::size_t filled = 0;
        for (std::size_t r = 0; r < cells.size(); ++r)
            for (std::size_t c = 0; c < cells[r].size(); ++c) {
                const std::string at = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
                EXPECT_EQ(cells[r][c], sheet.Value(at)) << at;
                filled += !cells[r][c].empty();
            }
        EXPECT_EQ(filled, sheet.cells.size());
        compared += filled;
    }
    EXPECT_EQ(compared, 15u + 36u);
}

// A cell text of 10,000 Chinese and one of 20,000 ASCII characters, which
// LibreOffice stores over four CONTINUE records each, read whole.
TEST(WorkbookReaderTest, AnXlsWithATextOverSeveralContinueRecordsReadsWhole)
{
    Workbook book(DataFile("long-texts.xls"));
    const Rows cells = Cells(book.ReadSheet(book.SheetNames().at(0)));
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"序号", "项目名称", "单位", "工程量"}));
    EXPECT_EQ(platform::Utf8CharacterCount(cells[1][1]), 10'000u);
    EXPECT_EQ(cells[1][1].size(), 30'000u);
    EXPECT_TRUE(cells[1][1].starts_with("一严乊乯五亹仞伃伨位")) << cells[1][1].substr(0, 30);
    EXPECT_EQ(cells[1][2], "m");
    ASSERT_EQ(cells[2][1].size(), 20'000u);
    EXPECT_TRUE(cells[2][1].starts_with("abcdefghij"));
    EXPECT_EQ(cells[2][2], "m2");
    EXPECT_EQ(cells[3][1], "短文字");
    EXPECT_EQ(cells[3][2], "个");
}

// Dates far from today (serials 1, 60, 0.5, 100000, 2958465, 1999998976)
// and Booleans: the .xls reads each number as stored and each Boolean as
// TRUE or FALSE, the cells the .xlsx it was saved from gives, at once.
TEST(WorkbookReaderTest, AnXlsGivesDateCellsAsStoredAndBooleansAsTheXlsxDoes)
{
    Workbook xlsx(DataFile("dates-and-booleans.xlsx"));
    const Rows expected = Cells(xlsx.ReadSheet("汇总"));
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_EQ(expected[1], (std::vector<std::string>{"一", "1", "12.5", "TRUE"}));
    EXPECT_EQ(expected[2], (std::vector<std::string>{"二", "60", "3", "FALSE"}));
    EXPECT_EQ(expected[3], (std::vector<std::string>{"三", "0.5", "7", "TRUE"}));
    EXPECT_EQ(expected[4], (std::vector<std::string>{"四", "100000", "1999998976", "FALSE"}));
    EXPECT_EQ(expected[7], (std::vector<std::string>{"七", "1999998976", "4", "TRUE"}));
    const auto start = std::chrono::steady_clock::now();
    Workbook xls(DataFile("dates-and-booleans.xls"));
    EXPECT_EQ(Cells(xls.ReadSheet("汇总")), expected);

    // A sheet of dates that once kept FreeXL busy for 18 seconds reads
    // within the reader's own time limit, its numbers as stored.
    Workbook far(DataFile("far-dates.xls"));
    const Rows farCells = Cells(far.ReadSheet(far.SheetNames().at(0)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    ASSERT_EQ(farCells.size(), 4u);
    EXPECT_EQ(farCells[1], (std::vector<std::string>{"1999998976", "镀锌钢管", "DN25", "m", "1999998976"}));
}

// Many shared strings run over CONTINUE records: a workbook LibreOffice
// saved reads whole.
TEST(WorkbookReaderTest, AnXlsWhoseSharedStringsRunOverContinueRecordsReadsWhole)
{
    Workbook book(DataFile("many-strings.xls"));
    const SheetRange range = book.ReadSheet(book.SheetNames().at(0));
    ASSERT_EQ(range.Rows(), 401);
    ASSERT_EQ(range.Columns(), 5);
    const Rows cells = Cells(range);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"序号", "项目名称", "规格型号", "单位", "工程量"}));
    EXPECT_EQ(cells[1], (std::vector<std::string>{"1", "睳慏肉吮坅銗1", "DN16-1", "m", "1.5"}));
    EXPECT_EQ(cells[400], (std::vector<std::string>{"400", "尕嶞嶎臬徇鍓400", "DN15-400", "m", "600"}));
}

TEST(WorkbookReaderTest, CellsShowingOneSharedStringHoldItOnce)
{
    testsupport::TempDir dir;
    const std::string text(1000, 'x');
    std::string rows;
    for (int r = 1; r <= 3000; ++r)
        rows += R"(<row><c t="s"><v>0</v></c><c><v>)" + std::to_string(r % 7) + "</v></c></row>";
    Workbook book(HandMade(dir, "shared.xlsx", SheetXml(rows), StringsXml("<si><t>" + text + "</t></si>")));
    const SheetRange range = book.ReadSheet("表一");
    ASSERT_EQ(range.Rows(), 3000);
    const Rows cells = Cells(range);
    EXPECT_EQ(cells[0], (std::vector<std::string>{text, "1"}));
    EXPECT_EQ(cells[2999], (std::vector<std::string>{text, "4"}));
    // 3 MB shown, the string held once beside the cells' own short texts.
    EXPECT_LT(book.PeakTextBytes(), 20'000u);
}

TEST(WorkbookReaderTest, WorkbooksThatInflateIntoTooMuchTextAreRefusedQuicklyHoldingLittle)
{
    testsupport::TempDir dir;
    // A few kilobytes of zip each.
    std::string oneString;
    for (int r = 0; r < 40'000; ++r)
        oneString += R"(<row><c t="s"><v>0</v></c></row>)";
    std::string empties;
    for (int i = 0; i < 1'000'000; ++i)
        empties += "<si/>";
    std::string sameCell;
    for (int i = 0; i < 5'000; ++i)
        sameCell += R"(<c r="A1"><v>1</v></c>)";
    struct Case {
        const char* what;
        fs::path path;
        const char* reason;
        std::uint64_t held;  // bytes of text the read may hold at most
        reconcile::WorkbookLimits limits = {};
    };
    const Case cases[] = {
        {"40,000 cells showing one string of 32 KB (1.3 GB of text)",
         HandMade(dir, "one.xlsx", SheetXml(oneString), StringsXml("<si><t>" + std::string(32 << 10, 'x') + "</t></si>")),
         "工作表“表一”的文字过多（超过64 MB）", 33 << 10},
        {"1,000,000 empty shared strings", HandMade(dir, "empties.xlsx", SheetXml(""), StringsXml(empties)),
         "共享字符串过多（超过100000个）", 0, {64 << 20, 1000, 64 << 20, 100'000}},
        {"shared strings past the text cap",
         HandMade(dir, "long.xlsx", SheetXml(""), StringsXml("<si><t>" + std::string(2 << 20, 'x') + "</t></si>")),
         "共享字符串的文字过多（超过1 MB）", 1 << 20, {64 << 20, 1000, 1 << 20}},
        {"one inline text past the text cap",
         HandMade(dir, "inline.xlsx",
                  SheetXml(R"(<row><c t="inlineStr"><is><t>)" + std::string(2 << 20, 'x') + "</t></is></c></row>")),
         "单元格的文字过多（超过1 MB）", 0, {64 << 20, 1000, 1 << 20}},
        {"one cell given 5,000 times", HandMade(dir, "same.xlsx", SheetXml("<row>" + sameCell + "</row>")),
         "已用区域过大（超过1000个单元格）", 1000, {1 << 20, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(fs::file_size(c.path), 64u << 10);
        // Processor time, not the clock: on a loaded machine the clock
        // counts other work, while reading all the text would cost seconds
        // of this process's own.
        const std::clock_t start = std::clock();
        Workbook book(c.path, c.limits);
        try {
            book.ReadSheet("表一");
            ADD_FAILURE() << "read";
        } catch (const WorkbookError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 2.0);
        EXPECT_LE(book.PeakTextBytes(), c.held);
    }
}

TEST(WorkbookReaderTest, AWatchHearsTheReadAndCanStopIt)
{
    testsupport::TempDir dir;
    std::string rows;
    for (int r = 1; r <= 20'000; ++r)
        rows += "<row><c><v>" + std::to_string(r) + "</v></c></row>";
    Workbook book(HandMade(dir, "watched.xlsx", SheetXml(rows)));
    std::uint64_t heard = 0, total = 0;
    const SheetRange range = book.ReadSheet("表一", [&](std::uint64_t done, std::uint64_t of) {
        EXPECT_GE(done, heard);
        heard = done;
        total = of;
        return true;
    });
    EXPECT_EQ(range.Rows(), 20'000);
    EXPECT_GT(heard, 0u);
    EXPECT_EQ(heard, total);
    int calls = 0;
    EXPECT_THROW(book.ReadSheet("表一", [&](std::uint64_t, std::uint64_t) { return ++calls < 2; }),
                 reconcile::WorkbookCancelled);
    EXPECT_EQ(calls, 2);
    // An .xls is heard row by row.
    Workbook xls(DataFile("submitted.xls"));
    int rowsHeard = 0;
    EXPECT_THROW(xls.ReadSheet("送审汇总", [&](std::uint64_t, std::uint64_t) { return ++rowsHeard < 2; }),
                 reconcile::WorkbookCancelled);
    EXPECT_EQ(rowsHeard, 2);
}

namespace {

// A record of the .xls reader's output, as brevanta-xlsread writes it.
std::string Record(char tag, std::initializer_list<std::uint32_t> numbers, std::string_view text = {},
                   bool withText = false)
{
    std::string bytes(1, tag);
    const auto number = [&bytes](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    for (const std::uint32_t value : numbers)
        number(value);
    if (withText || !text.empty()) {
        number(static_cast<std::uint32_t>(text.size()));
        bytes += text;
    }
    return bytes;
}

std::string Cell(std::uint32_t row, std::uint32_t column, std::string_view text)
{
    return Record(reconcile::xlsread::kCell, {row, column}, text, true);
}

}  // namespace

// Whatever the .xls reader does, the read ends in one WorkbookError naming
// the file: a reader that crashes, ends badly, hangs, writes garbage or an
// output that is cut short, out of range or too large; and the reason a
// reader tells is passed on only when it is a line of text.
TEST(WorkbookReaderTest, AnXlsReaderThatCrashesHangsOrWritesWhatDoesNotParseEndsInOneError)
{
    testsupport::TempDir dir;
    const std::string magic(reconcile::xlsread::kMagic);
    const std::string rows = Record(reconcile::xlsread::kRows, {2});
    const std::string end(1, reconcile::xlsread::kEnd);
    struct Case {
        const char* what;
        std::string body;         // the stand-in's sheet run
        std::string output;       // written to OUTPUT first, when not empty
        const char* reason;
        bool namesRunToo = false;
    };
    const char* const malformed = "读取程序的输出不完整或有误";
    const Case cases[] = {
        {"crashes opening the file", "kill -SEGV $$", "", "读取程序意外结束", true},
        {"crashes reading the sheet", "kill -SEGV $$", "", "读取程序意外结束"},
        {"ends with a status of its own", "exit 1", magic + rows + end, "读取程序意外结束"},
        {"hangs", "exec sleep 300", "", "秒内没有结束"},
        {"writes garbage for the names", "exit 0", "garbage", malformed, true},
        {"writes garbage", "exit 0", "garbage", malformed},
        {"writes nothing", "exit 0", "", malformed},
        {"cuts a cell short", "exit 0", magic + rows + Cell(1, 1, "镀锌钢管").substr(0, 15), malformed},
        {"leaves off the end", "exit 0", magic + rows + Cell(1, 1, "a"), malformed},
        {"writes past the end", "exit 0", magic + rows + end + "x", malformed},
        {"gives no rows", "exit 0", magic + Cell(1, 1, "a") + end, malformed},
        {"gives a cell below its rows", "exit 0", magic + rows + Cell(3, 1, "a") + end, malformed},
        {"gives row 0", "exit 0", magic + rows + Cell(0, 1, "a") + end, malformed},
        {"gives a column past the last", "exit 0", magic + rows + Cell(1, 16'385, "a") + end, malformed},
        {"gives a name in a sheet run", "exit 0", magic + rows + Record('N', {}, "表") + end, malformed},
        {"gives a record of no kind", "exit 0", magic + rows + "Q" + end, malformed},
        {"refuses without a reason", "exit 3", magic + rows + end, malformed},
        {"tells a reason that is no line of text", "exit 3", magic + Record('X', {}, "a\nb") + end, malformed},
        {"writes past its cap", "head -c 17000000 /dev/zero >> \"$2\"; exit 0", magic + rows, malformed},
        {"tells its reason", "exit 3", magic + Record('X', {}, "文件已损坏（某处）") + end, "：文件已损坏（某处）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path prepared = dir.Write("prepared", c.output);
        const std::string body = (c.output.empty() ? std::string() : "cp '" + prepared.string() + "' \"$2\"\n") + c.body;
        reconcile::XlsReader reader;
        reader.program = testsupport::WriteStandInXlsReader(dir.Path(), "reader", body, c.namesRunToo);
        // Only the reader that hangs meets the limit; the others get one a
        // loaded machine cannot reach with a shell that starts slowly.
        const bool hangs = std::string_view(c.reason) == "秒内没有结束";
        reader.timeLimit = std::chrono::milliseconds(hangs ? 1000 : 10'000);
        const reconcile::ScopedXlsReader scoped(reader);
        const auto start = std::chrono::steady_clock::now();
        const fs::path book = DataFile("submitted.xls");
        const std::string message = ReadError(book, {1 << 20, 1000, 1 << 10});
        EXPECT_TRUE(message.starts_with("无法读取Excel文件“" + book.string() + "”：")) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        if (hangs)
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    }
    reconcile::XlsReader missing;
    missing.program = dir.Path() / "no-reader";
    const reconcile::ScopedXlsReader scoped(missing);
    EXPECT_NE(ReadError(DataFile("submitted.xls")).find("无法启动读取程序"), std::string::npos);
}

// A watch that says stop ends a reader that hangs, opening the file or
// reading a sheet, at once: the read is cancelled and the reader killed.
TEST(WorkbookReaderTest, AWatchThatSaysStopKillsAHangingXlsReader)
{
    testsupport::TempDir dir;
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "opening" : "reading a sheet");
        const fs::path pid = dir.Path() / "pid";
        // The number goes in under another name first: the file appears
        // whole, so the stop that waits for it never meets it empty.
        reconcile::XlsReader reader;
        reader.program = testsupport::WriteStandInXlsReader(
            dir.Path(), "reader",
            "echo $$ > '" + pid.string() + ".part'\nmv '" + pid.string() + ".part' '" + pid.string() +
                "'\nexec sleep 300",
            opening);
        const reconcile::ScopedXlsReader scoped(reader);
        const auto start = std::chrono::steady_clock::now();
        int calls = 0;
        // The second look says stop, once the reader runs the hang: on a
        // loaded machine the shell may not have reached it yet.
        const reconcile::ReadWatch stopAtOnce = [&calls, &pid](std::uint64_t, std::uint64_t) {
            if (++calls < 2)
                return true;
            for (int i = 0; i < 400 && !fs::exists(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return false;
        };
        if (opening) {
            EXPECT_THROW(Workbook(DataFile("submitted.xls"), {}, stopAtOnce), reconcile::WorkbookCancelled);
        } else {
            const Workbook book(DataFile("submitted.xls"));
            EXPECT_THROW(book.ReadSheet("送审汇总", stopAtOnce), reconcile::WorkbookCancelled);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(calls, 2);
        std::ifstream in(pid);
        int number = 0;
        ASSERT_TRUE(in >> number);
        EXPECT_TRUE(testsupport::ProcessEnds(number));
        fs::remove(pid);
    }
}

// A program killed while its .xls reader runs takes the reader with it. The
// reader's temporary folder it leaves goes at the next start; one of a
// running program and names that only look alike stay.
TEST(WorkbookReaderTest, AKilledProgramsXlsReaderEndsWithItAndItsFolderGoesAtTheNextStart)
{
    testsupport::TempDir dir;
    const fs::path temp = dir.Path() / "temp";
    fs::create_directories(temp);
    const fs::path pid = dir.Path() / "pid";
    reconcile::XlsReader reader;
    reader.program = testsupport::WriteStandInXlsReader(
        dir.Path(), "reader",
        "echo $$ > '" + pid.string() + ".part'\nmv '" + pid.string() + ".part' '" + pid.string() +
            "'\nexec sleep 300",
        true);
    const reconcile::ScopedXlsReader scoped(reader);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::setenv("TMPDIR", temp.c_str(), 1);
        try {
            const Workbook book(DataFile("submitted.xls"));
        } catch (...) {
        }
        ::_exit(0);
    }
    for (int i = 0; i < 1000 && !fs::exists(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(program, SIGKILL);
    ASSERT_EQ(::waitpid(program, nullptr, 0), program);
    std::ifstream in(pid);
    int number = 0;
    ASSERT_TRUE(in >> number) << "the reader never ran";
    EXPECT_TRUE(testsupport::ProcessEnds(number, std::chrono::seconds(5))) << "the reader " << number << " runs on";

    const std::string killedTag = "brevanta-xls-" + std::to_string(program) + "-";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(killedTag)) << left[0];
    std::ofstream(temp / left[0] / "cells") << std::string(4096, 'x');
    const std::vector<std::string> kept = {
        "brevanta-xls-" + std::to_string(::getppid()) + "-a8Xk2Q",  // a running program's
        "brevanta-xls-Zq81bT",                                       // a name without the owner
        "brevanta-xlsx-" + std::to_string(program) + "-a8Xk2Q",      // another prefix
        "brevanta-xls-" + std::to_string(program) + "-a8Xk2",        // no unique tail
    };
    for (const std::string& name : kept)
        fs::create_directories(temp / name / "inside");

    reconcile::RemoveLeftoverXlsFolders(temp);
    EXPECT_EQ(testsupport::FolderNames(temp), std::set<std::string>(kept.begin(), kept.end()));
}
