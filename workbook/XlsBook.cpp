#include "workbook/XlsBook.h"

#include "workbook/CompoundFile.h"
#include "workbook/WorkbookReader.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace reconcile {

namespace {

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

// A cell's text as the sheet shows its value; "" for none. FreeXL is given
// no number formats, so it gives no date cells.
std::string XlsCellText(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return CellNumberText(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return CellNumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return cell.value.text_value ? cell.value.text_value : "";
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
            // FreeXL reads the file with every number format set to
            // General (a number under a date format it would turn into a
            // date text, a day at a time and wrongly outside 1900-03-01 to
            // 2173; the cell's value is the number as stored) and without
            // the shared strings, which it cannot read past one CONTINUE
            // record: ReadSheet takes those cells from the records.
            bytes = file.WithWorkbookStream(BiffForFreexl(m_workbook));
        }
    } catch (const CompoundFileDamaged& damaged) {
        Fail(damaged.what());
    }

    // FreeXL opens a path: the copy is a file in memory only.
    m_copy.fd = memfd_create("brevanta-xls", MFD_CLOEXEC);
    if (m_copy.fd < 0)
        Fail("内存不足");
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(m_copy.fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            Fail("内存不足");
        done += static_cast<std::size_t>(wrote);
    }
    const std::string copy = "/proc/self/fd/" + std::to_string(m_copy.fd);
    const int opened = freexl_open(copy.c_str(), &m_handle);
    m_handleOwner.reset(m_handle);
    if (opened != FREEXL_OK)
        Fail(FreexlReason(opened));
    unsigned int value = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK && value == FREEXL_BIFF_OBFUSCATED)
        Fail("文件已加密");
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

XlsBook::Copy::~Copy()
{
    if (fd >= 0)
        close(fd);
}

std::vector<std::pair<int, int>> XlsBook::ReadSheet(std::size_t sheet, const Take& take, const Rows& going) const
{
    if (const int got = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(sheet)); got != FREEXL_OK)
        Fail(FreexlReason(got));
    // FreeXL gives Boolean and error cells as the numbers 1 and 0: their
    // records give their texts, found by cell (the last record of a cell
    // holds, as in FreeXL).
    std::vector<BiffCellText> booleans;
    // The cells showing a shared string FreeXL is not given: each cell's
    // last record holds, as in FreeXL.
    std::vector<BiffCellText> texts;
    const auto cellOrder = [](const BiffCellText& a, const BiffCellText& b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    };
    if (sheet < m_sheetOffsets.size() && m_sheetOffsets.size() == m_names.size()) {
        booleans = BiffBooleanCells(m_workbook, m_sheetOffsets[sheet]);
        texts = BiffSharedStringCells(m_workbook, m_sheetOffsets[sheet], BiffSharedStrings(m_workbook));
        std::reverse(texts.begin(), texts.end());
        std::stable_sort(texts.begin(), texts.end(), cellOrder);
        texts.erase(std::unique(texts.begin(), texts.end(),
                                [&](const BiffCellText& a, const BiffCellText& b) {
                                    return !cellOrder(a, b) && !cellOrder(b, a);
                                }),
                    texts.end());
    }
    std::stable_sort(booleans.begin(), booleans.end(), cellOrder);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int got = freexl_worksheet_dimensions(m_handle, &rows, &columns); got != FREEXL_OK)
        Fail(FreexlReason(got));
    // The texts go in among FreeXL's cells in row order, those outside the
    // sheet's DIMENSIONS too.
    auto text = texts.begin();
    const auto textsBefore = [&](int r, int c) {
        for (; text != texts.end() && cellOrder(*text, BiffCellText{r, c, {}}); ++text)
            if (!text->text.empty())
                take(text->row + 1, text->column + 1, std::move(text->text));
    };
    for (unsigned int r = 0; r < rows; ++r) {
        if (going)
            going(r, rows);
        for (unsigned short c = 0; c < columns; ++c) {
            textsBefore(static_cast<int>(r), c);
            if (text != texts.end() && text->row == static_cast<int>(r) && text->column == c) {
                if (!text->text.empty())
                    take(text->row + 1, text->column + 1, std::move(text->text));
                ++text;
                continue;
            }
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(m_handle, r, c, &cell) != FREEXL_OK)
                continue;
            std::string text = XlsCellText(cell);
            if (!booleans.empty() && !text.empty()) {
                const BiffCellText at{static_cast<int>(r), c, {}};
                if (const auto found = std::upper_bound(booleans.begin(), booleans.end(), at, cellOrder);
                    found != booleans.begin() && !cellOrder(*std::prev(found), at))
                    text = std::prev(found)->text;
            }
            if (!text.empty())
                take(static_cast<int>(r) + 1, c + 1, std::move(text));
        }
    }
    textsBefore(std::numeric_limits<int>::max(), 0);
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
            !XlsCellText(cell).empty())
            continue;
        valueless.emplace_back(r + 1, c + 1);
    }
    return valueless;
}

}  // namespace reconcile
