/*
 * Builds a workbook through libxlsxwriter in a scratch file and puts it over the target only at
 * the end. Cell text passes through one path: it is mended to valid UTF-8, cut, measured for
 * column width, then stored as a number or a string under a format shared by equal looks. Widths
 * gather in each Sheet until Commit applies them, closes the library's book and replaces the
 * target. Closing frees the library's objects, so neither a Sheet nor its Workbook may be written
 * to after Commit.
 */
#include "workbook/XlsxWorkbook.h"

#include "platform/AtomicFile.h"

#include <glib.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

double ExportColumnWidth(long pixels)
{
    return std::floor((pixels * 12.0 / 96.0 * 100.0 + 0.5) / 100.0);
}

namespace xlsx {

namespace {

// The code point starting at `at` and the byte after it; a broken sequence
// reads as one byte.
char32_t XlsxNextCodePoint(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A stray lead or a sequence cut off by the end of the text still advances by one, so the
    // callers' loops end. The caller guarantees that `at` is inside the text.
    if (length == 1 || at + length > text.size()) {
        ++at;
        return lead;
    }
    // The mask keeps the payload bits of the lead byte. For "层" (E5 B1 82) it leaves 5, and the
    // two following bytes add six bits each: 0x5, 0x171, 0x5C42.
    char32_t point = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += length;
    return point;
}

bool XlsxWide(char32_t c)
{
    // The full-width forms stop at U+FF60 because the half-width ones after it take a single
    // column.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

// The first `count` code points of a text.
std::string_view XlsxCut(std::string_view text, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n)
        XlsxNextCodePoint(text, at);
    return text.substr(0, at);
}

// A text the workbook can hold: nothing when `text` is valid UTF-8 as it
// is, else the text with each broken sequence (and any NUL) made U+FFFD.
// One stray byte in a project would otherwise make the whole file
// unreadable to Excel.
std::optional<std::string> XlsxMendedText(std::string_view text)
{
    // With an explicit length GLib also rejects a NUL inside the text, which would otherwise end
    // the C string handed to the library early.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::nullopt;
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string mended(valid);
    g_free(valid);
    return mended;
}

// A sheet name as Excel compares names: Unicode case folded, so that "Ａ"
// and "ａ" (or "Σ" and "σ") count as the same name.
std::string XlsxFolded(std::string_view text)
{
    gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    std::string result(folded);
    g_free(folded);
    return result;
}

// The longest start of a name that Excel's 31 characters hold: it counts
// UTF-16 units, so a character beyond U+FFFF takes two.
std::string_view XlsxCutName(std::string_view text, std::size_t units)
{
    std::size_t at = 0, used = 0;
    while (at < text.size()) {
        // Decoding moves a copy of the position, so a character that does not fit is left out
        // whole: after 30 ASCII letters an emoji needs units 31 and 32, and the cut falls before
        // it.
        std::size_t next = at;
        const std::size_t width = XlsxNextCodePoint(text, next) > 0xFFFF ? 2 : 1;
        if (used + width > units)
            break;
        used += width;
        at = next;
    }
    return text.substr(0, at);
}

}  // namespace

int PlainDecimalPlaces(std::string_view text)
{
    // For "-12.50" the integer part runs from 1 to 3, two digits, and "50" gives 2. A lone "-" has
    // no integer digits and gives -1.
    std::size_t at = text.starts_with('-') ? 1 : 0;
    const std::size_t digits = text.find_first_not_of("0123456789", at);
    const std::size_t intEnd = digits == std::string_view::npos ? text.size() : digits;
    const std::size_t intLength = intEnd - at;
    if (intLength == 0 || intLength > 11 || (intLength > 1 && text[at] == '0'))
        return -1;
    if (intEnd == text.size())
        return 0;
    if (text[intEnd] != '.')
        return -1;
    const std::string_view places = text.substr(intEnd + 1);
    if (places.empty() || places.size() > 6 || places.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    return static_cast<int>(places.size());
}

int TextWidthUnits(std::string_view utf8)
{
    int longest = 0;
    int line = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = XlsxNextCodePoint(utf8, at);
        if (c == '\n') {
            line = 0;
            continue;
        }
        // A carriage return takes no width, so CRLF line ends measure like LF ones. "一层\nabc"
        // gives 4, the wider of 4 and 3.
        if (c != '\r')
            line += XlsxWide(c) ? 2 : 1;
        longest = std::max(longest, line);
    }
    return longest;
}

// ---- Sheet ----

void Sheet::Check(int error, const char* what) const
{
    if (error != LXW_NO_ERROR)
        m_book.Fail(std::string(what) + " (" + m_strName + "): " + lxw_strerror(static_cast<lxw_error>(error)));
}

void Sheet::Write(std::uint32_t row, std::uint16_t col, std::string_view text, const CellLook& look, CellKind kind)
{
    lxw_format* format = m_book.Format(look);
    const std::optional<std::string> mended = XlsxMendedText(text);
    // From here `text` may view into `mended`, which therefore has to live until the end of the
    // function.
    if (mended)
        text = *mended;
    // Changing the kind keeps the rest from being read as a number: "'12" is stored as the string
    // "12". A lone "'" becomes empty and is handled as a blank below.
    if (kind == CellKind::Value && text.starts_with('\'')) {
        text.remove_prefix(1);
        kind = CellKind::Text;
    }
    // Returning before the width is recorded keeps a column of blanks at 0, so FitColumns leaves
    // it alone.
    if (text.empty()) {
        if (format)
            Check(worksheet_write_blank(m_sheet, row, col, format), "cannot write a cell");
        return;
    }
    // The size in bytes is never below the number of code points, so this cheap test only spares
    // short texts the walk; XlsxCut makes the actual cut.
    if (text.size() > kMaxCellCharacters)
        text = XlsxCut(text, kMaxCellCharacters);
    if (m_widthUnits.size() <= col)
        m_widthUnits.resize(col + 1u, 0);
    m_widthUnits[col] = std::max(m_widthUnits[col], TextWidthUnits(text));
    const int places = kind == CellKind::Value ? PlainDecimalPlaces(text) : -1;
    if (places >= 0) {
        // from_chars ignores the locale and needs no terminating NUL. "12.50" is stored as 12.5,
        // and the look with two decimals shows it as 12.50 again.
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        CellLook numberLook = look;
        numberLook.decimals = places;
        Check(worksheet_write_number(m_sheet, row, col, value, m_book.Format(numberLook)), "cannot write a cell");
        return;
    }
    // The view may end before its buffer does, while the library reads up to a NUL, so the text is
    // copied first.
    const std::string owned(text);
    Check(worksheet_write_string(m_sheet, row, col, owned.c_str(), format), "cannot write a cell");
}

// Excel does not allow a merge of a single cell, so a range with `first` equal to `last` is
// skipped.
void Sheet::MergeColumn(std::uint16_t col, std::uint32_t first, std::uint32_t last)
{
    // With no text and no format the range is only recorded; the cells
    // under it are written like any other.
    if (last > first)
        Check(worksheet_merge_range(m_sheet, first, col, last, col, "", nullptr), "cannot merge cells");
}

void Sheet::SetRow(std::uint32_t row, double height, int level)
{
    lxw_row_col_options options{};
    // Excel has seven outline levels; deeper nesting is flattened to 7.
    options.level = static_cast<std::uint8_t>(std::clamp(level, 0, 7));
    Check(worksheet_set_row_opt(m_sheet, row, height < 0 ? LXW_DEF_ROW_HEIGHT : height, nullptr, &options),
          "cannot set a row");
}

void Sheet::SetColumnWidth(std::uint16_t col, double width)
{
    // Only remembered here, so a later call simply replaces the value; 255 is Excel's widest
    // column.
    m_widths[col] = std::clamp(width, 0.0, 255.0);
}

void Sheet::ApplyWidths()
{
    for (const auto& [col, width] : m_widths)
        Check(worksheet_set_column(m_sheet, col, col, width, nullptr), "cannot set a column");
}

double Sheet::FittedWidth(std::uint16_t col) const
{
    if (col >= m_widthUnits.size() || m_widthUnits[col] == 0)
        return 0;
    return std::min(m_widthUnits[col] + 1, 255);
}

void Sheet::FitColumns()
{
    // Call after the last Write, since later texts are not measured again. This replaces widths
    // set earlier for written columns and keeps those of unwritten ones.
    for (std::size_t col = 0; col < m_widthUnits.size(); ++col)
        if (m_widthUnits[col] > 0)
            SetColumnWidth(static_cast<std::uint16_t>(col), FittedWidth(static_cast<std::uint16_t>(col)));
}

void Sheet::FreezeTopRow()
{
    worksheet_freeze_panes(m_sheet, 1, 0);
}

void Sheet::HideGridlines()
{
    worksheet_gridlines(m_sheet, LXW_HIDE_ALL_GRIDLINES);
}

void Sheet::OutlineButtonsAbove()
{
    // The second argument, symbols below, is the one that moves the buttons; the others keep
    // Excel's defaults.
    worksheet_outline_settings(m_sheet, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
}

// ---- Workbook ----

Workbook::Workbook(fs::path target, bool rowsInOrder)
    : m_target(std::move(target)), m_scratch(platform::ScratchPathBeside(m_target))
{
    lxw_workbook_options options{};
    // In constant memory mode the library flushes a row once a later one is started, so cells
    // written to an earlier row afterwards would be lost.
    options.constant_memory = rowsInOrder ? LXW_TRUE : LXW_FALSE;
    m_book = workbook_new_opt(m_scratch.c_str(), &options);
    if (!m_book)
        Fail("cannot start the workbook");
}

Workbook::~Workbook()
{
    // Without a successful Commit two states are possible: m_book is still open, or Commit has
    // already closed it and set it to null.
    if (m_bCommitted)
        return;
    // Closing frees the workbook; what it wrote is thrown away.
    if (m_book)
        workbook_close(m_book);
    platform::RemoveQuietly(m_scratch);
}

void Workbook::Fail(const std::string& reason) const
{
    throw std::runtime_error(m_target.string() + ": " + reason);
}

std::string Workbook::SheetNameFor(std::string_view wanted) const
{
    std::string name = XlsxMendedText(wanted).value_or(std::string(wanted));
    // Going byte by byte is enough: the forbidden characters are ASCII, and no byte of a longer
    // UTF-8 sequence is below 0x80.
    for (char& c : name)
        if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos)
            c = '_';
    while (name.starts_with('\''))
        name.erase(0, 1);
    while (name.ends_with('\''))
        name.pop_back();
    name = std::string(XlsxCutName(name, 31));
    if (name.empty())
        name = "空";
    const auto taken = [this](const std::string& candidate) {
        const std::string folded = XlsxFolded(candidate);
        return std::any_of(m_sheets.begin(), m_sheets.end(),
                           [&](const auto& sheet) { return XlsxFolded(sheet->Name()) == folded; });
    };
    if (!taken(name))
        return name;
    for (int n = 2;; ++n) {
        std::string suffix = "(";
        suffix.append(std::to_string(n)).append(")");
        // The suffix is ASCII, so its size equals its UTF-16 units. A 31-letter name keeps 28
        // letters before "(2)" and 27 before "(10)". Each try starts from `name`, so suffixes do
        // not pile up.
        std::string candidate = std::string(XlsxCutName(name, 31 - suffix.size())) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

Sheet& Workbook::AddSheet(std::string_view wanted)
{
    std::string name = SheetNameFor(wanted);
    // The library's own rules have the last word; a name it refuses gives
    // way to its default one.
    lxw_worksheet* sheet = workbook_validate_sheet_name(m_book, name.c_str()) == LXW_NO_ERROR
                               ? workbook_add_worksheet(m_book, name.c_str())
                               : nullptr;
    if (!sheet) {
        sheet = workbook_add_worksheet(m_book, nullptr);
        if (!sheet)
            Fail("cannot add the sheet " + name);
        // Records the name the library chose, so later duplicate checks and error messages use the
        // real one.
        name = sheet->name;
    }
    // Sheets are held by pointer so that references already handed out stay valid when the vector
    // grows.
    m_sheets.push_back(std::unique_ptr<Sheet>(new Sheet(*this, sheet, name)));
    return *m_sheets.back();
}

lxw_format* Workbook::Format(const CellLook& look)
{
    if (look == CellLook{})
        return nullptr;
    // Decimals are part of the key, so 1.5 and 1.25 under one look get two formats, while repeated
    // looks reuse theirs. The library's book owns the formats.
    auto [at, added] = m_formats.try_emplace(look, nullptr);
    if (!added)
        return at->second;
    lxw_format* format = workbook_add_format(m_book);
    if (!format)
        Fail("cannot add a cell format");
    if (look.fontSize > 0)
        format_set_font_size(format, look.fontSize);
    if (look.wrap)
        format_set_text_wrap(format);
    if (look.bold)
        format_set_bold(format);
    if (look.border) {
        format_set_border(format, LXW_BORDER_THIN);
        format_set_border_color(format, 0xC0C0C0);
    }
    if (look.fill >= 0) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, static_cast<lxw_color_t>(look.fill));
    }
    // Two decimals give "0.00". The temporary string lives until the call returns.
    if (look.decimals >= 0)
        format_set_num_format(format, look.decimals == 0 ? "0" : ("0." + std::string(look.decimals, '0')).c_str());
    at->second = format;
    return format;
}

void Workbook::Commit()
{
    // An Excel file needs at least one sheet.
    if (m_sheets.empty())
        AddSheet("Sheet1");
    // Must come before the close, which writes the sheets out.
    for (const auto& sheet : m_sheets)
        sheet->ApplyWidths();
    lxw_workbook* book = m_book;
    // workbook_close frees the book even when it fails, so the pointer is cleared first to keep
    // the destructor from closing it again.
    m_book = nullptr;
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        platform::RemoveQuietly(m_scratch);
        Fail(lxw_strerror(closed));
    }
    try {
        platform::ReplaceWithScratch(m_scratch, m_target);
    } catch (const fs::filesystem_error& e) {
        // Turned into the same runtime_error as other failures. m_bCommitted is still false, so
        // the destructor removes the scratch file.
        Fail(e.code().message());
    }
    m_bCommitted = true;
}

}  // namespace xlsx
