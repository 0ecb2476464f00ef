// The program's one workbook writer, over libxlsxwriter. Every Excel export
// builds its sheets here and commits once:
//
//   xlsx::Workbook book(target);              // scratch file beside target
//   xlsx::Sheet& sheet = book.AddSheet("一层");
//   sheet.Write(0, 0, "序号", look, xlsx::CellKind::Text);
//   book.Commit();                            // close, fsync, rename over target
//
// A workbook that is not committed (an exception on the way) leaves no
// scratch file and the earlier file at the target as it was. Every failure
// throws std::runtime_error naming the target and the reason.
//
// Cells are values, never typed input: a text meant as text stays a string
// (a "=" or "3-4" is never read as a formula or a date), and only a plain
// decimal in an unmarked column becomes a number shown with its own places.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// The sheet width, in characters, of a column `pixels` wide on the screen
// (96 pixels an inch, 12 points a character, two places, whole characters
// kept): 80 pixels give 10, 100 give 12.
double ExportColumnWidth(long pixels);

namespace xlsx {

// The look of a cell. Formats are made once per distinct look and shared.
struct CellLook {
    double fontSize = 0;        // points; 0 the workbook's own
    bool wrap = false;
    bool border = false;        // thin silver frame
    bool bold = false;
    std::int64_t fill = -1;     // 0xRRGGBB, -1 none
    int decimals = -1;          // number shown with that many places; -1 general
    auto operator<=>(const CellLook&) const = default;
};

// A Windows COLORREF (0x00BBGGRR) as the 0xRRGGBB a fill takes.
constexpr std::int64_t FromColorRef(std::uint32_t colorref)
{
    return static_cast<std::int64_t>(((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF));
}

enum class CellKind {
    Value,  // a plain decimal becomes a number, a text starting with "'" the string after it, the rest strings
    Text,   // always the string (a leading "'" dropped)
};

// The places of a plain decimal ("12.50" gives 2, "7" gives 0): an optional
// minus, at most eleven integer digits without a leading zero, at most six
// places. -1 for anything else ("007", "1e3", "+1", "1.", " 1").
int PlainDecimalPlaces(std::string_view text);

// The width of a text's longest line in column units: a CJK or other wide
// character counts 2, any other 1.
int TextWidthUnits(std::string_view utf8);

// The longest a cell's text may be; longer texts are cut there.
constexpr std::size_t kMaxCellCharacters = 32767;

class Workbook;

class Sheet {
public:
    // A cell; an empty text writes a blank carrying the look (nothing when
    // the look is the default one). Text that is not valid UTF-8 is written
    // with U+FFFD for each broken sequence.
    void Write(std::uint32_t row, std::uint16_t col, std::string_view text, const CellLook& look,
               CellKind kind = CellKind::Value);
    // One column merged over rows first..last. Call before anything of
    // row `first` is written; the cells are then written as usual.
    void MergeColumn(std::uint16_t col, std::uint32_t first, std::uint32_t last);
    // Height in points (below 0: the default) and outline level of a row;
    // before anything of the row is written.
    void SetRow(std::uint32_t row, double height, int level);
    // Widths take effect when the workbook is committed; the last one set
    // for a column counts.
    void SetColumnWidth(std::uint16_t col, double width);
    // Each written column as wide as its longest line + 1, at most 255.
    void FitColumns();
    // The width FitColumns gives a column (0 when nothing was written there).
    double FittedWidth(std::uint16_t col) const;
    void FreezeTopRow();
    void HideGridlines();
    // Outline buttons on the row above each block instead of below it.
    void OutlineButtonsAbove();

    const std::string& Name() const { return m_strName; }

private:
    friend class Workbook;
    Sheet(Workbook& book, lxw_worksheet* sheet, std::string name) : m_book(book), m_sheet(sheet), m_strName(std::move(name)) {}
    void Check(int error, const char* what) const;

    Workbook& m_book;
    lxw_worksheet* m_sheet;
    std::string m_strName;
    void ApplyWidths();

    std::vector<int> m_widthUnits;  // longest line written per column
    std::map<std::uint16_t, double> m_widths;
};

class Workbook {
public:
    // rowsInOrder: every sheet is written row after row (a row is never
    // returned to once a later one was written), which keeps memory flat.
    explicit Workbook(std::filesystem::path target, bool rowsInOrder = false);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // A sheet named after `wanted`: text that is not UTF-8 mended (as every
    // cell's), "[]:*?/\" become "_", outer "'" go, at most 31 characters
    // (UTF-16 units, as Excel counts them), "空" for nothing left, "(2)",
    // "(3)"… after a name already taken (letter case ignored as Excel
    // ignores it: Unicode case folding, "Ａ" is "ａ").
    Sheet& AddSheet(std::string_view wanted);
    // The sheet name AddSheet would give `wanted` next.
    std::string SheetNameFor(std::string_view wanted) const;

    // Writes the workbook into the scratch file, forces it to disk and
    // renames it over the target. Throws, with the target left as it was.
    void Commit();

    const std::filesystem::path& Target() const { return m_target; }
    [[noreturn]] void Fail(const std::string& reason) const;

private:
    friend class Sheet;
    lxw_format* Format(const CellLook& look);

    std::filesystem::path m_target;
    std::filesystem::path m_scratch;
    lxw_workbook* m_book = nullptr;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::map<CellLook, lxw_format*> m_formats;
    bool m_bCommitted = false;
};

}  // namespace xlsx
