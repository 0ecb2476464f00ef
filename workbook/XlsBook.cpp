#include "workbook/XlsBook.h"

#include "workbook/CompoundFile.h"
#include "workbook/WorkbookReader.h"

#include <freexl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace reconcile {

namespace {

// Serial day numbers count from 1899-12-30 (or from 1904-01-01 in workbooks
// of the 1904 date system), the way cell values give dates.
long DaysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// FreeXL hands dates and times over as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS"
// or "HH:MM:SS"; the cell's value is the serial number behind them.
std::string XlsDateText(const char* text, bool system1904)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    double serial = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3) {
        const long epoch = system1904 ? DaysFromCivil(1904, 1, 1) : DaysFromCivil(1899, 12, 30);
        serial = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - epoch);
    } else if (std::sscanf(text, "%d:%d:%d", &h, &mi, &s) != 3) {
        return text;
    }
    serial += (h * 3600.0 + mi * 60.0 + s) / 86400.0;
    return CellNumberText(serial);
}

std::string FreexlReason(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return "文件不存在或不能读取";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "内存不足";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "文件中没有工作簿（可能已加密）";
    default:
        return "不是完好的.xls文件（错误 " + std::to_string(code) + "）";
    }
}

// A cell's text as the sheet shows its value; "" for none.
std::string XlsCellText(const FreeXL_CellValue& cell, bool system1904)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return CellNumberText(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return CellNumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return cell.value.text_value ? cell.value.text_value : "";
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? XlsDateText(cell.value.text_value, system1904) : "";
    default:
        return {};
    }
}

}  // namespace

XlsBook::XlsBook(const std::filesystem::path& path, std::uint64_t maxFileBytes)
    : m_handleOwner(nullptr, &freexl_close)
{
    // FreeXL follows the file's directory, sector chains and records
    // as they stand: they are checked here first, in memory.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        Fail("文件不存在或不能读取");
    if (size > maxFileBytes)
        Fail("文件超过" + std::to_string(maxFileBytes >> 20) + " MB");
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof())
        Fail("文件不存在或不能读取");
    try {
        const CompoundFile file(bytes);
        if (std::optional<std::string> workbook = file.WorkbookStream()) {
            m_workbook = std::move(*workbook);
            if (CheckBiffRecords(m_workbook) == BiffRecords::Encrypted)
                Fail("文件已加密");
            m_sheetOffsets = BiffSheetOffsets(m_workbook);
        }
    } catch (const CompoundFileDamaged& damaged) {
        Fail(damaged.what());
    }

    const int opened = freexl_open(path.c_str(), &m_handle);
    m_handleOwner.reset(m_handle);
    if (opened != FREEXL_OK)
        Fail(FreexlReason(opened));
    unsigned int value = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK && value == FREEXL_BIFF_OBFUSCATED)
        Fail("文件已加密");
    if (freexl_get_info(m_handle, FREEXL_BIFF_DATEMODE, &value) == FREEXL_OK)
        m_system1904 = value == FREEXL_BIFF_DATEMODE_1904;
    unsigned int count = 0;
    if (const int got = freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count); got != FREEXL_OK)
        Fail(FreexlReason(got));
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        const char* name = nullptr;
        if (const int got = freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name); got != FREEXL_OK)
            Fail(FreexlReason(got));
        m_names.emplace_back(name ? name : "");
    }
}

XlsBook::~XlsBook() = default;

std::vector<std::pair<int, int>> XlsBook::ReadSheet(std::size_t sheet, const Take& take, const Rows& going) const
{
    if (const int got = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(sheet)); got != FREEXL_OK)
        Fail(FreexlReason(got));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int got = freexl_worksheet_dimensions(m_handle, &rows, &columns); got != FREEXL_OK)
        Fail(FreexlReason(got));
    for (unsigned int r = 0; r < rows; ++r) {
        if (going)
            going(r, rows);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(m_handle, r, c, &cell) != FREEXL_OK)
                continue;
            std::string text = XlsCellText(cell, m_system1904);
            if (!text.empty())
                take(static_cast<int>(r) + 1, c + 1, std::move(text));
        }
    }
    if (going)
        going(rows, rows);
    // FreeXL gives a formula cell no value (nor tells it from an empty
    // one): the formula records say which cells those are.
    std::vector<std::pair<int, int>> valueless;
    if (m_sheetOffsets.size() != m_names.size() || sheet >= m_sheetOffsets.size())
        return valueless;
    for (const auto& [r, c] : BiffFormulaCells(m_workbook, m_sheetOffsets[sheet])) {
        FreeXL_CellValue cell{};
        if (freexl_get_cell_value(m_handle, static_cast<unsigned>(r), static_cast<unsigned short>(c), &cell) ==
                FREEXL_OK &&
            !XlsCellText(cell, m_system1904).empty())
            continue;
        valueless.emplace_back(r + 1, c + 1);
    }
    return valueless;
}

}  // namespace reconcile
