// The workbook writer: cells as values, sheet names, widths, and a commit
// that either replaces the target whole or leaves it as it was.
#include "workbook/XlsxWorkbook.h"

#include "support/TempDir.h"
#include "support/WorkbookDump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <sys/fsuid.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// catches a missing target.
std::string FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Repeated(std::string_view text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Writes one case per row and reads column A back. As a Value, a plain decimal becomes a number
// whose format keeps the decimals typed: 12.50 is stored as 12.5 with format 0.00. Leading zeros,
// formulas, exponents, seven decimals and twelve digits stay strings, and a leading apostrophe is
// dropped but still forces a string.
TEST(XlsxWorkbookTest, CellsAreValuesNeverTypedInput)
{
    struct Case {
        const char* text;
        xlsx::CellKind kind;
        const char* type;    // as read back
        const char* format;
        const char* value;
    };
    const Case cases[] = {
        {"12.50", xlsx::CellKind::Value, "n", "0.00", "12.5"},
        {"-0.125", xlsx::CellKind::Value, "n", "0.000", "-0.125"},
        {"7", xlsx::CellKind::Value, "n", "0", "7"},
        {"007", xlsx::CellKind::Value, "s", "General", "007"},
        {"=1+1", xlsx::CellKind::Value, "s", "General", "=1+1"},
        {"3-4", xlsx::CellKind::Value, "s", "General", "3-4"},
        {"1e3", xlsx::CellKind::Value, "s", "General", "1e3"},
        {"1.1234567", xlsx::CellKind::Value, "s", "General", "1.1234567"},
        {"123456789012", xlsx::CellKind::Value, "s", "General", "123456789012"},
        {"'12", xlsx::CellKind::Value, "s", "General", "12"},
        {"12", xlsx::CellKind::Text, "s", "General", "12"},
        {"1.1", xlsx::CellKind::Text, "s", "General", "1.1"},
    };
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "cells.xlsx";
    {
        xlsx::Workbook book(target);
        xlsx::Sheet& sheet = book.AddSheet("cells");
        std::uint32_t row = 0;
        for (const Case& c : cases)
            sheet.Write(row++, 0, c.text, {}, c.kind);
        book.Commit();
    }
    const auto sheets = testsupport::DumpWorkbook(target);
    // Stops here on a wrong count, since sheets[0] below would be out of range on an empty dump.
    ASSERT_EQ(sheets.size(), 1u);
    // Write counts rows from 0 but cell names count from 1, so the case written to row 0 is read
    // from A1.
    int row = 1;
    for (const Case& c : cases) {
        const testsupport::DumpedCell& cell = sheets[0].Cell("A" + std::to_string(row++));
        EXPECT_EQ(cell.type, c.type) << c.text;
        EXPECT_EQ(cell.format, c.format) << c.text;
        EXPECT_EQ(cell.value, c.value) << c.text;
    }
}

TEST(XlsxWorkbookTest, SheetNamesAreValidAndDistinct)
{
    const std::string forty(40, 'x');
    // The order matters, as each name is made distinct from those before it: "a" meets "A" and
    // becomes "a(2)", then the next "A" becomes "A(3)". The suffix counts towards the limit of 31,
    // so the second name of forty x keeps 28 of them plus three characters. Outer apostrophes go
    // first, which leaves "''" empty and makes it the second "空".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a/b", "a_b"},
        {"A", "A"},
        {"a", "a(2)"},
        {"A", "A(3)"},
        {"[1]:*?\\", "_1_____"},
        {"'引号'", "引号"},
        {"", "空"},
        {"''", "空(2)"},
        {forty, std::string(31, 'x')},
        {forty, std::string(28, 'x') + "(2)"},
        {std::string(40, 'k') + "楼", std::string(31, 'k')},
        // Excel ignores case beyond ASCII too: full-width and Greek letters.
        {"Ａ区", "Ａ区"},
        {"ａ区", "ａ区(2)"},
        {"Σ层", "Σ层"},
        {"σ层", "σ层(2)"},
        // 31 characters as Excel counts them: one beyond U+FFFF takes two.
        {Repeated("𠀀", 20), Repeated("𠀀", 15)},
        // Bytes that are not UTF-8 are mended, never written as they are.
        {"层\xFF", "层\uFFFD"},
    };
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "names.xlsx";
    {
        xlsx::Workbook book(target);
        // The name must be settled as soon as the sheet is added; the loop after the commit checks
        // that the file holds the same names in the same order.
        for (const auto& [wanted, expected] : cases)
            EXPECT_EQ(book.AddSheet(wanted).Name(), expected) << wanted;
        book.Commit();
    }
    const auto sheets = testsupport::DumpWorkbook(target);
    ASSERT_EQ(sheets.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(sheets[i].name, cases[i].second);
}

TEST(XlsxWorkbookTest, TextThatIsNotUtf8LeavesTheWorkbookReadable)
{
    // Each bad byte becomes one U+FFFD, so the three bytes of the surrogate give three. Literals
    // are split after a hex escape because it would otherwise swallow following hex digits, such
    // as 12 or b.
    const std::pair<std::string, std::string> cases[] = {
        {"墙\xE5\xB7", "墙\uFFFD\uFFFD"},      // a character cut off
        {"\xFF" "12", "\uFFFD" "12"},            // a stray byte, then digits: still a string
        {"a\xC0\xAF" "b", "a\uFFFD\uFFFD" "b"}, // an overlong form
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {"正常", "正常"},
    };
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "mended.xlsx";
    {
        xlsx::Workbook book(target);
        xlsx::Sheet& sheet = book.AddSheet("mended");
        std::uint32_t row = 0;
        for (const auto& [text, shown] : cases)
            sheet.Write(row++, 0, text, {});
        book.Commit();
    }
    const auto sheets = testsupport::DumpWorkbook(target);
    ASSERT_EQ(sheets.size(), 1u);
    int row = 1;
    for (const auto& [text, shown] : cases) {
        const testsupport::DumpedCell& cell = sheets[0].Cell("A" + std::to_string(row++));
        EXPECT_EQ(cell.type, "s") << shown;
        EXPECT_EQ(cell.value, shown);
    }
}

// A fitted width is the longest line plus one, with a wide character counting as two. In column A
// five wide characters make 10, so the width is 11, and "ab" on the line above adds nothing;
// "12.50" gives 5 + 1 = 6.
TEST(XlsxWorkbookTest, LongTextsAreCutAndColumnsFitTheirLongestLine)
{
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "fit.xlsx";
    std::string huge;
    for (int i = 0; i < 40000; ++i)
        huge += "楼";
    {
        xlsx::Workbook book(target, true);
        xlsx::Sheet& sheet = book.AddSheet("fit");
        sheet.Write(0, 0, "卫生间", {});
        sheet.Write(0, 1, "12.50", {});
        sheet.Write(0, 2, huge, {});
        sheet.Write(0, 3, "", {});
        sheet.Write(1, 0, "ab\n长长长长长", {});  // the longer line counts: 5 wide characters
        // The column index counts from 0 here and from 1 in the dump, so this is widths.at(4). Set
        // before FitColumns, it also shows that fitting keeps an explicit width.
        sheet.SetColumnWidth(3, 9);
        sheet.FitColumns();
        book.Commit();
    }
    const auto sheets = testsupport::DumpWorkbook(target);
    ASSERT_EQ(sheets.size(), 1u);
    // size() counts bytes and 楼 takes three in UTF-8, so the limit is in characters and the cut
    // never splits one.
    EXPECT_EQ(sheets[0].Value("C1").size(), xlsx::kMaxCellCharacters * 3);
    EXPECT_EQ(sheets[0].widths.at(1), 11);
    EXPECT_EQ(sheets[0].widths.at(2), 6);
    // The long text would need far more, so the width stops at 255.
    EXPECT_EQ(sheets[0].widths.at(3), 255);
    EXPECT_EQ(sheets[0].widths.at(4), 9);
}

TEST(XlsxWorkbookTest, FailedCommitLeavesTheEarlierFileAndNoScratch)
{
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "汇总.xlsx";
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // folder is made read-only.
    std::ofstream(target, std::ios::binary) << "earlier workbook";
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    // The superuser writes into any folder; the test gives that up meanwhile.
    const int previous = ::setfsuid(::geteuid() == 0 ? 65534 : ::geteuid());
    // Stays empty if nothing is thrown, so a commit that wrongly succeeds fails the check for the
    // path below.
    std::string message;
    try {
        xlsx::Workbook book(target);
        book.AddSheet("x").Write(0, 0, "1", {});
        book.Commit();
    } catch (const std::exception& e) {
        message = e.what();
    }
    ::setfsuid(previous);
    // Done after the file system user is restored, because only the owner or the superuser may
    // change the folder's mode.
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    EXPECT_EQ(FileBytes(target), "earlier workbook");
    // The one entry is the target itself; a scratch file left behind would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(XlsxWorkbookTest, AbandonedWorkbookLeavesNothing)
{
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "a.xlsx";
    std::ofstream(target, std::ios::binary) << "earlier";
    try {
        xlsx::Workbook book(target, true);
        xlsx::Sheet& sheet = book.AddSheet("a");
        sheet.Write(5, 0, "x", {});
        sheet.Write(2, 0, "y", {});  // an earlier row once a later one was written
        book.Commit();
        // Reached only if neither the write nor the commit threw.
        ADD_FAILURE() << "a row written out of order was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos);
    }
    EXPECT_EQ(FileBytes(target), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

}  // namespace
