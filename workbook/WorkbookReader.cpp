#include "workbook/WorkbookReader.h"

#include "workbook/XlsReadOutput.h"

#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"
#include "platform/ProgramFolder.h"
#include "platform/Sanitizers.h"
#include "platform/SideBySide.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace reconcile {

// Texts end to end in one buffer, each entry numbered: a shared-strings
// table of a million entries costs its text and eight bytes an entry, not a
// string object each.
class TextTable {
public:
    std::size_t Count() const { return m_ends.size(); }
    std::uint64_t Bytes() const { return m_bytes.size(); }
    std::string_view At(std::size_t index) const
    {
        const std::uint64_t begin = index ? m_ends[index - 1] : 0;
        return std::string_view(m_bytes).substr(begin, m_ends[index] - begin);
    }
    std::uint64_t Length(std::size_t index) const { return m_ends[index] - (index ? m_ends[index - 1] : 0); }
    // Text for the entry being written; Close ends it.
    void Append(std::string_view text) { m_bytes.append(text); }
    void Close() { m_ends.push_back(m_bytes.size()); }
    // Empty, keeping the room taken.
    void Clear()
    {
        m_bytes.clear();
        m_ends.clear();
    }
    void Reserve(std::size_t entries, std::size_t bytes)
    {
        m_ends.reserve(entries);
        m_bytes.reserve(bytes);
    }
    std::size_t Add(std::string_view text)
    {
        Append(text);
        Close();
        return Count() - 1;
    }

private:
    std::string m_bytes;
    std::vector<std::uint64_t> m_ends;
};

// Takes each cell with a text: its own (called as a function) or entry
// `index` of the source's shared texts; a reason back stops the read with
// it. (The sheet parser calls it from expat's callbacks, which must not be
// left by an exception.) The watch hears how far the read is.
//
// A cell is kept as the number of its text, a shared entry or a text of its
// own kept once in `own`, with the box of the cells and the bytes they show
// checked against the limits as it comes; the range handed back keeps the
// numbers too, so no cell's text is ever copied.
//
// Sheets give their cells row by row, each row within the columns of the
// rows before it or just past them: such cells go straight into the range's
// own grid, numbered as SheetRange numbers them, which is handed back as it
// is. A cell that comes above the rows already held, or widens a grid that
// has grown large, turns the grid into a list of cells once, and the cells
// after it are listed too; the range is then laid out from the list.
class CellSink {
public:
    struct Cell {
        int row;
        int column;
        std::uint32_t code;  // as SheetRange::m_cells numbers texts
    };

    CellSink(const std::string& sheet, const TextTable& shared, const WorkbookLimits& limits, const ReadWatch& watch,
             std::uint64_t& peakTextBytes)
        : m_sheet(sheet), m_shared(shared), m_limits(limits), m_watch(watch), m_peakTextBytes(peakTextBytes)
    {
    }

    std::string operator()(int row, int column, std::string_view text)
    {
        if (!Take(row, column, text.size()))
            return m_reason;
        Put(row, column, SheetRange::kOwnText | static_cast<std::uint32_t>(own.Add(text)));
        Held();
        return {};
    }
    std::string Shared(int row, int column, std::size_t index)
    {
        Held();
        if (!Take(row, column, m_shared.Length(index)))
            return m_reason;
        Put(row, column, static_cast<std::uint32_t>(index) + 1);
        return {};
    }
    // Room made at once for the cells a part of `bytes` can give (the
    // shortest cell with a text, <c><v>1</v></c>, takes 15 bytes) and for
    // their own texts (no longer than the part), no more than the limits let
    // a sheet give: the grid and the texts then never move as they grow, and
    // room no cell takes is never touched.
    void Expect(std::uint64_t bytes)
    {
        const auto cells = static_cast<std::size_t>(std::min(bytes / 15, m_limits.maxRangeCells));
        m_grid.reserve(cells);
        own.Reserve(cells, static_cast<std::size_t>(std::min(bytes, m_limits.maxTextBytes)));
    }
    // False once the reader's caller wants the read stopped.
    bool Going(std::uint64_t done, std::uint64_t total) const { return !m_watch || m_watch(done, total); }
    void Held() { m_peakTextBytes = std::max(m_peakTextBytes, m_shared.Bytes() + own.Bytes()); }
    std::uint64_t runsBeside = 0;  // runs of rows parsed side by side

    bool Empty() const { return m_given == 0; }
    // The cells of the box top, left, bottom, right, row by row; the sink
    // is spent.
    std::vector<std::uint32_t> TakeCells();

    TextTable own;
    int top = std::numeric_limits<int>::max(), left = std::numeric_limits<int>::max(), bottom = 0, right = 0;

private:
    // False, with the reason set, once the cell takes the sheet past a limit.
    bool Take(int row, int column, std::uint64_t bytes);
    void Put(int row, int column, std::uint32_t code);
    // The grid's cells as a list, from now on.
    void ToList();

    const std::string& m_sheet;
    const TextTable& m_shared;
    const WorkbookLimits& m_limits;
    const ReadWatch& m_watch;
    std::uint64_t& m_peakTextBytes;
    std::uint64_t m_shownBytes = 0;
    std::uint64_t m_given = 0;
    std::string m_reason;
    // The grid: rows from m_gridTop, m_gridWidth columns from m_gridLeft.
    std::vector<std::uint32_t> m_grid;
    int m_gridTop = 0, m_gridLeft = 0, m_gridWidth = 0;
    bool m_listed = false;
    std::vector<Cell> m_list;
};

namespace {

// The format's own bounds (the .xls bounds are smaller and FreeXL keeps to them).
constexpr int kMaxRow = 1'048'576;
constexpr int kMaxColumn = 16'384;

std::string MegabytesText(std::uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MB";
}

}  // namespace

bool CellSink::Take(int row, int column, std::uint64_t bytes)
{
    top = std::min(top, row);
    bottom = std::max(bottom, row);
    left = std::min(left, column);
    right = std::max(right, column);
    const std::uint64_t cap = m_limits.maxRangeCells;
    const std::uint64_t area =
        static_cast<std::uint64_t>(bottom - top + 1) * static_cast<std::uint64_t>(right - left + 1);
    if (area > cap || m_given >= cap) {
        m_reason = "工作表“" + m_sheet + "”的已用区域过大（超过" + std::to_string(cap) + "个单元格）";
        return false;
    }
    m_shownBytes += bytes;
    if (m_shownBytes > m_limits.maxTextBytes) {
        m_reason = "工作表“" + m_sheet + "”的文字过多（超过" + MegabytesText(m_limits.maxTextBytes) + "）";
        return false;
    }
    return true;
}

void CellSink::Put(int row, int column, std::uint32_t code)
{
    ++m_given;
    if (m_listed) {
        m_list.push_back({row, column, code});
        return;
    }
    if (m_gridWidth == 0) {
        m_gridTop = row;
        m_gridLeft = column;
        m_gridWidth = 1;
    }
    if (row < m_gridTop) {
        ToList();
        m_list.push_back({row, column, code});
        return;
    }
    if (column < m_gridLeft || column >= m_gridLeft + m_gridWidth) {
        // Widening moves every cell held: done while the grid is small (a
        // title in A1 above a wider table), else the list takes over.
        constexpr std::size_t kWidenedAtMost = std::size_t{1} << 16;
        if (m_grid.size() > kWidenedAtMost) {
            ToList();
            m_list.push_back({row, column, code});
            return;
        }
        const int newLeft = std::min(m_gridLeft, column);
        const int newWidth = std::max(m_gridLeft + m_gridWidth, column + 1) - newLeft;
        const std::size_t rows = m_grid.size() / static_cast<std::size_t>(m_gridWidth);
        std::vector<std::uint32_t> wider(rows * static_cast<std::size_t>(newWidth), 0);
        wider.reserve(std::max(wider.size(), m_grid.capacity()));
        for (std::size_t r = 0; r < rows; ++r)
            std::copy_n(m_grid.begin() + static_cast<std::ptrdiff_t>(r * static_cast<std::size_t>(m_gridWidth)),
                        m_gridWidth,
                        wider.begin() + static_cast<std::ptrdiff_t>(r * static_cast<std::size_t>(newWidth) +
                                                                    static_cast<std::size_t>(m_gridLeft - newLeft)));
        m_grid = std::move(wider);
        m_gridLeft = newLeft;
        m_gridWidth = newWidth;
    }
    const std::size_t width = static_cast<std::size_t>(m_gridWidth);
    const std::size_t rowAt = static_cast<std::size_t>(row - m_gridTop);
    if (rowAt >= m_grid.size() / width)
        m_grid.resize((rowAt + 1) * width, 0);
    m_grid[rowAt * width + static_cast<std::size_t>(column - m_gridLeft)] = code;
}

void CellSink::ToList()
{
    const std::size_t width = static_cast<std::size_t>(m_gridWidth);
    for (std::size_t at = 0; at < m_grid.size(); ++at)
        if (m_grid[at] != 0)
            m_list.push_back({m_gridTop + static_cast<int>(at / width), m_gridLeft + static_cast<int>(at % width),
                              m_grid[at]});
    m_grid = std::vector<std::uint32_t>();
    m_listed = true;
}

std::vector<std::uint32_t> CellSink::TakeCells()
{
    if (!m_listed)
        return std::move(m_grid);
    const std::size_t columns = static_cast<std::size_t>(right - left + 1);
    std::vector<std::uint32_t> cells(static_cast<std::size_t>(bottom - top + 1) * columns, 0);
    // A cell given twice keeps its last text, as a sheet shows the last write.
    for (const Cell& cell : m_list)
        cells[static_cast<std::size_t>(cell.row - top) * columns + static_cast<std::size_t>(cell.column - left)] =
            cell.code;
    return cells;
}

namespace {

std::string Failure(const std::filesystem::path& path, const std::string& reason)
{
    return "无法读取Excel文件“" + path.string() + "”：" + reason;
}

// ---- .xlsx ----------------------------------------------------------------

// Element and attribute names without their namespace prefix: the parts are
// read by local name, as producers differ in the prefixes they write.
const char* LocalName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

const char* XmlAttr(const char** attrs, const char* local)
{
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(LocalName(attrs[i]), local) == 0)
            return attrs[i + 1];
    return nullptr;
}

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void Start(const char* name, const char** attrs) = 0;
    virtual void End(const char* name) = 0;
    virtual void Text(const char*, int) {}
    // Stops the parse with a reason of the handler's own; the first reason
    // stands.
    void Fail(std::string reason)
    {
        if (failure.empty())
            failure = std::move(reason);
        if (parser)
            XML_StopParser(parser, XML_FALSE);
    }
    std::string failure;
    XML_Parser parser = nullptr;
};

// "AB12" into column 28, row 12; false for anything else or past the bounds.
bool ParseCellReference(const char* ref, int& row, int& column)
{
    int col = 0;
    const char* p = ref;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
        col = col * 26 + ((*p | 0x20) - 'a' + 1);
        if (col > kMaxColumn)
            return false;
    }
    long r = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > kMaxRow)
            return false;
    }
    if (col == 0 || p == digits || *p != '\0' || r == 0)
        return false;
    row = static_cast<int>(r);
    column = col;
    return true;
}

class RelationshipsHandler : public XmlHandler {
public:
    struct Relationship {
        std::string id, type, target;
    };
    std::vector<Relationship> found;
    void Start(const char* name, const char** attrs) override
    {
        if (std::strcmp(LocalName(name), "Relationship") != 0)
            return;
        const char* id = XmlAttr(attrs, "Id");
        const char* type = XmlAttr(attrs, "Type");
        const char* target = XmlAttr(attrs, "Target");
        if (id && target)
            found.push_back({id, type ? type : "", target});
    }
    void End(const char*) override {}
};

class PartHandler : public XmlHandler {
public:
    std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
    void Start(const char* name, const char** attrs) override
    {
        if (std::strcmp(LocalName(name), "sheet") != 0)
            return;
        const char* sheetName = XmlAttr(attrs, "name");
        const char* id = XmlAttr(attrs, "id");
        if (sheetName && id)
            sheets.emplace_back(sheetName, id);
    }
    void End(const char*) override {}
};

// Shared strings: the texts of each <si>, runs of rich text joined, the
// phonetic guides (<rPh>) left out, written straight into the table. The
// table's entries and bytes are bounded: a few kilobytes of zip can hold
// millions of empty entries.
class SharedStringsHandler : public XmlHandler {
public:
    SharedStringsHandler(TextTable& table, const WorkbookLimits& limits) : m_table(table), m_limits(limits) {}

    void Start(const char* name, const char**) override
    {
        const char* local = LocalName(name);
        if (std::strcmp(local, "si") == 0 && !m_inItem) {
            if (m_table.Count() >= m_limits.maxSharedStrings) {
                Fail("共享字符串过多（超过" + std::to_string(m_limits.maxSharedStrings) + "个）");
                return;
            }
            m_inItem = true;
        } else if (std::strcmp(local, "rPh") == 0) {
            ++m_phonetic;
        } else if (std::strcmp(local, "t") == 0) {
            m_inText = m_inItem && m_phonetic == 0;
        }
    }
    void End(const char* name) override
    {
        const char* local = LocalName(name);
        if (std::strcmp(local, "si") == 0) {
            if (m_inItem)
                m_table.Close();
            m_inItem = false;
        } else if (std::strcmp(local, "rPh") == 0) {
            --m_phonetic;
        } else if (std::strcmp(local, "t") == 0) {
            m_inText = false;
        }
    }
    void Text(const char* s, int n) override
    {
        if (!m_inText || !failure.empty())
            return;
        if (m_table.Bytes() + static_cast<std::uint64_t>(n) > m_limits.maxTextBytes) {
            Fail("共享字符串的文字过多（超过" + MegabytesText(m_limits.maxTextBytes) + "）");
            return;
        }
        m_table.Append(std::string_view(s, static_cast<std::size_t>(n)));
    }

private:
    TextTable& m_table;
    const WorkbookLimits& m_limits;
    bool m_inItem = false;
    bool m_inText = false;
    int m_phonetic = 0;
};

// True when a number's text in a sheet is already the text its value gives
// as a cell (CellNumberText): no exponent, no sign but a minus, no leading
// or trailing zeros, at most 15 significant digits, and an exponent as the
// value would show between -4 and 14. Any decimal of 15 significant digits
// comes back as itself from the double nearest to it, so such a text needs
// no conversion; most numbers a program writes are in this form.
bool IsCellNumberText(std::string_view text)
{
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const std::size_t intStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
        return false;
    const bool zeroInteger = text[intStart] == '0';
    std::size_t significant = zeroInteger ? 0 : intDigits;
    if (i == text.size())
        return !(zeroInteger && intStart == 1) && significant <= 15;  // "-0" gives "0"
    if (text[i] != '.' || i + 1 == text.size() || text.back() == '0')
        return false;
    std::size_t leadingZeros = 0;
    for (std::size_t f = i + 1; f < text.size(); ++f) {
        if (text[f] < '0' || text[f] > '9')
            return false;
        if (significant == 0 && zeroInteger && text[f] == '0')
            ++leadingZeros;
        else
            ++significant;
    }
    return significant <= 15 && (!zeroInteger || leadingZeros <= 3);
}

// The cells of a sheet part, handed to a Sink: the sheet's CellSink, or the
// RowCells of one run of rows parsed beside the rest.
template <class Sink>
class SheetHandlerFor : public XmlHandler {
public:
    SheetHandlerFor(const TextTable& shared, Sink& sink, std::uint64_t maxCellBytes)
        : m_shared(shared), m_sink(sink), m_maxCellBytes(maxCellBytes)
    {
    }

    // Called for every element of the part: the cells' own elements are told
    // apart by their first letters before anything is compared whole.
    void Start(const char* name, const char** attrs) override
    {
        const char* local = LocalName(name);
        if (local[0] == 'c' && local[1] == '\0') {
            const char* ref = nullptr;
            const char* type = nullptr;
            for (int i = 0; attrs[i]; i += 2) {
                const char* attr = LocalName(attrs[i]);
                if (attr[0] == 'r' && attr[1] == '\0')
                    ref = attrs[i + 1];
                else if (attr[0] == 't' && attr[1] == '\0')
                    type = attrs[i + 1];
            }
            int row = std::max(m_row, 1);
            int column = m_column + 1;
            if (ref && !ParseCellReference(ref, row, column)) {
                Fail(std::string("单元格位置“") + ref + "”超出格式的范围");
                return;
            }
            if (column > kMaxColumn) {
                Fail("列号超出格式的范围");
                return;
            }
            m_row = row;
            m_column = column;
            m_type = TypeOf(type);
            m_value.clear();
            m_inline.clear();
            m_inCell = true;
        } else if (m_inCell && local[0] == 'v' && local[1] == '\0') {
            m_inValue = true;
        } else if (m_inCell && local[0] == 't' && local[1] == '\0') {
            m_inText = m_phonetic == 0;
        } else if (std::strcmp(local, "row") == 0) {
            const char* r = XmlAttr(attrs, "r");
            long row = m_row + 1;
            if (r) {
                row = std::strtol(r, nullptr, 10);
            }
            if (row < 1 || row > kMaxRow) {
                Fail("行号超出格式的范围");
                return;
            }
            m_row = static_cast<int>(row);
            m_column = 0;
        } else if (m_inCell && std::strcmp(local, "rPh") == 0) {
            ++m_phonetic;
        }
    }

    void End(const char* name) override
    {
        const char* local = LocalName(name);
        if (local[0] == 'v' && local[1] == '\0') {
            m_inValue = false;
        } else if (local[0] == 't' && local[1] == '\0') {
            m_inText = false;
        } else if (local[0] == 'c' && local[1] == '\0') {
            if (!m_inCell)
                return;
            m_inCell = false;
            std::string reason;
            if (m_type == CellType::Shared) {
                // The cell shows the shared entry; the text stays in the
                // table, however many cells show it.
                if (const std::size_t index = SharedIndex(); index != kNoEntry && m_shared.Length(index) > 0)
                    reason = m_sink.Shared(m_row, m_column, index);
            } else if (const std::string_view text = CellText(); failure.empty() && !text.empty()) {
                reason = m_sink(m_row, m_column, text);
            }
            if (!reason.empty())
                Fail(std::move(reason));
        } else if (std::strcmp(local, "rPh") == 0) {
            --m_phonetic;
        }
    }

    void Text(const char* s, int n) override
    {
        std::string* into = m_inValue ? &m_value : m_inText ? &m_inline : nullptr;
        if (!into || !failure.empty())
            return;
        if (into->size() + static_cast<std::uint64_t>(n) > m_maxCellBytes) {
            Fail("单元格的文字过多（超过" + MegabytesText(m_maxCellBytes) + "）");
            return;
        }
        into->append(s, static_cast<std::size_t>(n));
    }

private:
    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

    // The cell types the reader tells apart; the others keep their value's
    // text.
    enum class CellType { Number, Shared, Inline, Boolean, Other };
    static CellType TypeOf(const char* type)
    {
        if (!type || std::strcmp(type, "n") == 0)
            return CellType::Number;
        if (std::strcmp(type, "s") == 0)
            return CellType::Shared;
        if (std::strcmp(type, "inlineStr") == 0)
            return CellType::Inline;
        if (std::strcmp(type, "b") == 0)
            return CellType::Boolean;
        return CellType::Other;
    }

    // The shared entry a cell of type "s" names, or kNoEntry (for an empty
    // value, or after Fail for one not in the table).
    std::size_t SharedIndex()
    {
        if (m_value.empty())
            return kNoEntry;
        std::size_t index = 0;
        const auto [end, ec] = std::from_chars(m_value.data(), m_value.data() + m_value.size(), index);
        if (ec != std::errc() || end != m_value.data() + m_value.size() || index >= m_shared.Count()) {
            Fail("共享字符串编号“" + m_value.substr(0, 40) + "”不存在");
            return kNoEntry;
        }
        return index;
    }

    // The cell's text, good until the next cell.
    std::string_view CellText()
    {
        switch (m_type) {
        case CellType::Inline:
            return m_inline;
        case CellType::Boolean:
            return m_value.empty() ? std::string_view() : (m_value == "0" ? "FALSE" : "TRUE");
        case CellType::Number:
            if (!m_value.empty() && !IsCellNumberText(m_value)) {
                double number = 0;
                const char* first = m_value.data();
                const char* last = first + m_value.size();
                const auto [end, ec] = std::from_chars(first, last, number);
                if (ec == std::errc() && end == last)
                    m_value = CellNumberText(number);
            }
            return m_value;
        default:
            // Errors ("#N/A"), formula texts ("str"), dates of the strict
            // form ("d") and numbers that do not parse keep their text.
            return m_value;
        }
    }

    const TextTable& m_shared;
    Sink& m_sink;
    std::uint64_t m_maxCellBytes;
    int m_row = 0;
    int m_column = 0;
    CellType m_type = CellType::Number;
    std::string m_value;
    std::string m_inline;
    bool m_inCell = false;
    bool m_inValue = false;
    bool m_inText = false;
    int m_phonetic = 0;
};

using SheetHandler = SheetHandlerFor<CellSink>;

// The cells of one run of rows parsed beside the rest, in the order the
// part gives them, each own text kept in `own`; handed to the sheet's sink
// afterwards, which checks them against the limits as it would have.
struct RowCells {
    struct Cell {
        int row;
        int column;
        std::uint32_t text;
        bool shared;
    };
    std::string operator()(int row, int column, std::string_view text)
    {
        cells.push_back({row, column, static_cast<std::uint32_t>(own.Add(text)), false});
        return {};
    }
    std::string Shared(int row, int column, std::size_t index)
    {
        cells.push_back({row, column, static_cast<std::uint32_t>(index), true});
        return {};
    }
    std::vector<Cell> cells;
    TextTable own;
};

extern "C" {
static void XmlStart(void* data, const XML_Char* name, const XML_Char** attrs)
{
    static_cast<XmlHandler*>(data)->Start(name, attrs);
}
static void XmlEnd(void* data, const XML_Char* name)
{
    static_cast<XmlHandler*>(data)->End(name);
}
static void XmlText(void* data, const XML_Char* s, int len)
{
    static_cast<XmlHandler*>(data)->Text(s, len);
}
// Parts come from the file: no document type declarations, so no entity
// can be declared, let alone expanded.
static void XmlDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<XmlHandler*>(data)->Fail("部件含有文档类型声明");
}
}

// Join a relationship's target to the folder of the part that names it.
std::string ResolvePartName(const std::string& fromFolder, const std::string& target)
{
    std::vector<std::string> parts;
    auto push = [&parts](const std::string& path) {
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t slash = std::min(path.find('/', start), path.size());
            const std::string piece = path.substr(start, slash - start);
            if (piece == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!piece.empty() && piece != ".") {
                parts.push_back(piece);
            }
            start = slash + 1;
        }
    };
    if (target.empty() || target[0] != '/')
        push(fromFolder);
    push(target);
    std::string name;
    for (const std::string& part : parts)
        name += (name.empty() ? "" : "/") + part;
    return name;
}

std::string PartFolder(const std::string& part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash);
}

}  // namespace

struct Workbook::Source {
    virtual ~Source() = default;
    virtual void ReadCells(std::size_t sheet, CellSink& sink) = 0;
    std::vector<std::string> names;
    // Of the last sheet read: its formula cells without a value ({row,
    // column}, from 1).
    std::vector<std::pair<int, int>> valuelessFormulas;
    // The texts cells refer to by number (an .xlsx's shared strings, once
    // read); the ranges read keep it too.
    std::shared_ptr<TextTable> shared = std::make_shared<TextTable>();
};

namespace {

// A large sheet part is parsed in runs of whole rows side by side: expat's
// pass over the text is most of a sheet's read, and rows do not depend on
// one another once each names its number. The sheet's own parser takes what
// comes before the first row and what comes after the last run; each run
// between is parsed on a worker into RowCells, wrapped in a sheetData of its
// own, and handed to the sheet's sink in the part's order, so the sink sees
// the cells as a parse from start to end would give them.
//
// A run is cut only before a row start tag that names its row (r="..."),
// and only where nothing but elements and text came before it in the run:
// from a comment, CDATA section or processing instruction on, the rest of
// the part goes to the sheet's own parser. A run whose parse fails is handed
// to the sheet's own parser too, with the runs after it, so the reason
// given is the one a parse from start to end gives.
class RowsSideBySide {
public:
    // Parses bytes on the sheet's own parser; false once it has failed.
    using Parse = std::function<bool(const char* bytes, std::size_t size, bool final)>;
    // Hands a run's cells to the sheet's sink; false once it has failed.
    using Replay = std::function<bool(const RowCells& cells)>;

    static constexpr std::size_t kRunBytes = std::size_t{256} << 10;

    RowsSideBySide(const TextTable& shared, std::uint64_t maxCellBytes, std::size_t workers, Parse parse,
                   Replay replay)
        : m_shared(shared), m_maxCellBytes(maxCellBytes), m_parse(std::move(parse)), m_replay(std::move(replay))
    {
        try {
            for (std::size_t i = 0; i < workers; ++i)
                m_workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        }
        if (m_workers.size() < 2)
            m_phase = Phase::Serial;
    }
    ~RowsSideBySide()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
    }
    RowsSideBySide(const RowsSideBySide&) = delete;
    RowsSideBySide& operator=(const RowsSideBySide&) = delete;

    // The part's next bytes (final: its end); false once the parse failed.
    bool Take(const char* bytes, std::size_t size, bool final)
    {
        if (m_phase == Phase::Serial)
            return m_parse(bytes, size, final);
        m_pending.append(bytes, size);
        if (m_phase == Phase::Prefix) {
            const std::size_t cut = RowStart(0);
            if (cut == std::string::npos) {
                if (final || m_pending.size() > 8 * kRunBytes)
                    return ToSerial(final);
                return true;
            }
            // The prolog's declaration and comments closed before it are
            // fine; a row tag inside a comment is none.
            if (InsideMarkup(cut))
                return ToSerial(final);
            if (!m_parse(m_pending.data(), cut, false))
                return false;
            m_pending.erase(0, cut);
            m_phase = Phase::Runs;
        }
        while (!final && m_pending.size() >= 2 * kRunBytes) {
            const std::size_t cut = RowStart(kRunBytes);
            if (cut == std::string::npos || Markup(cut)) {
                if (cut == std::string::npos && m_pending.size() <= 8 * kRunBytes)
                    return true;
                return ToSerial(false);
            }
            if (!Dispatch(cut))
                return false;
        }
        if (!final)
            return true;
        return ToSerial(true);
    }

    // Lines of the part the sheet's own parser has not seen before the
    // point where it is: its messages count them in.
    std::uint64_t LinesBeside() const { return m_linesBeside; }

private:
    enum class Phase { Prefix, Runs, Serial };
    struct Run {
        std::string bytes;
        RowCells cells;
        bool failed = false;
        bool done = false;
        std::uint64_t lines = 0;
    };

    // Where a row start tag naming its row begins at or after `from` in the
    // pending bytes, or npos (also when the bytes end inside the tag).
    std::size_t RowStart(std::size_t from) const
    {
        const std::string& text = m_pending;
        const auto space = [&text](std::size_t at) { return std::isspace(static_cast<unsigned char>(text[at])) != 0; };
        const auto nameEnd = [&text](std::size_t at, std::size_t& local) {
            local = at;
            while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_' ||
                                        text[at] == '-' || text[at] == '.' || text[at] == ':')) {
                if (text[at] == ':')
                    local = at + 1;
                ++at;
            }
            return at;
        };
        for (std::size_t at = text.find('<', from); at != std::string::npos; at = text.find('<', at + 1)) {
            std::size_t local = 0;
            std::size_t i = nameEnd(at + 1, local);
            if (i >= text.size())
                return std::string::npos;
            if (text.compare(local, i - local, "row") != 0 || !space(i))
                continue;
            // The attributes one by one, quoted values skipped whole.
            for (;;) {
                while (i < text.size() && space(i))
                    ++i;
                if (i >= text.size())
                    return std::string::npos;
                if (text[i] == '>' || text[i] == '/')
                    break;
                const std::size_t end = nameEnd(i, local);
                if (end == i)
                    break;
                const bool isR = end - local == 1 && text[local] == 'r';
                i = end;
                while (i < text.size() && space(i))
                    ++i;
                if (i >= text.size())
                    return std::string::npos;
                if (text[i] != '=')
                    break;
                ++i;
                while (i < text.size() && space(i))
                    ++i;
                if (i >= text.size())
                    return std::string::npos;
                if (text[i] != '"' && text[i] != '\'')
                    break;
                const std::size_t close = text.find(text[i], i + 1);
                if (close == std::string::npos)
                    return std::string::npos;
                if (isR)
                    return at;
                i = close + 1;
            }
        }
        return std::string::npos;
    }

    // True when `end` lies inside a comment, CDATA section or processing
    // instruction begun in the pending bytes, or when a document type
    // declaration comes before it.
    bool InsideMarkup(std::size_t end) const
    {
        const std::string_view text = std::string_view(m_pending).substr(0, end);
        for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
            const std::string_view rest = text.substr(at);
            std::string_view open, close;
            if (rest.starts_with("<!--"))
                open = "<!--", close = "-->";
            else if (rest.starts_with("<![CDATA["))
                open = "<![CDATA[", close = "]]>";
            else if (rest.starts_with("<?"))
                open = "<?", close = "?>";
            else if (rest.starts_with("<!"))
                return true;
            else
                continue;
            const std::size_t closed = text.find(close, at + open.size());
            if (closed == std::string_view::npos)
                return true;
            at = closed + close.size() - 1;
        }
        return false;
    }

    // True when the pending bytes before `end` hold markup other than
    // elements and text.
    bool Markup(std::size_t end) const
    {
        const std::string_view text = std::string_view(m_pending).substr(0, end);
        return text.find("<!") != std::string_view::npos || text.find("<?") != std::string_view::npos;
    }

    bool Dispatch(std::size_t cut)
    {
        std::unique_ptr<Run> run;
        if (!m_spare.empty()) {
            run = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            run = std::make_unique<Run>();
        }
        run->bytes.assign(m_pending, 0, cut);
        m_pending.erase(0, cut);
        run->done = false;
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(run.get());
        }
        m_changed.notify_one();
        m_runs.push_back(std::move(run));
        // Runs done are handed on at once; no more than two a worker wait.
        while (!m_runs.empty() && (m_runs.size() > 2 * m_workers.size() || Done(*m_runs.front()))) {
            switch (HandOnFirst()) {
            case HandOn::Handed:
                break;
            case HandOn::RunFailed:
                return ToSerial(false);
            case HandOn::SinkFailed:
                return false;
            }
        }
        return true;
    }

    bool Done(const Run& run)
    {
        std::lock_guard lock(m_mutex);
        return run.done;
    }

    void Wait(const Run& run)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return run.done; });
    }

    // Hands the first run on once parsed: its cells to the sink. A run whose
    // parse failed stays.
    enum class HandOn { Handed, RunFailed, SinkFailed };
    HandOn HandOnFirst()
    {
        Run& run = *m_runs.front();
        Wait(run);
        if (run.failed)
            return HandOn::RunFailed;
        if (!m_replay(run.cells))
            return HandOn::SinkFailed;
        m_linesBeside += run.lines;
        m_spare.push_back(std::move(m_runs.front()));
        m_runs.pop_front();
        return HandOn::Handed;
    }

    // From here on the sheet's own parser takes everything: the runs parsed
    // are handed on first, then the first run that failed, the runs after
    // it and the bytes pending go to it.
    bool ToSerial(bool final)
    {
        while (!m_runs.empty()) {
            const HandOn handed = HandOnFirst();
            if (handed == HandOn::SinkFailed)
                return false;
            if (handed == HandOn::RunFailed)
                break;
        }
        m_phase = Phase::Serial;
        for (const std::unique_ptr<Run>& run : m_runs) {
            Wait(*run);
            if (!m_parse(run->bytes.data(), run->bytes.size(), false))
                return false;
        }
        m_runs.clear();
        const bool parsed = m_parse(m_pending.data(), m_pending.size(), final);
        m_pending = std::string();
        return parsed;
    }

    void Work()
    {
        for (;;) {
            Run* run = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop)
                    return;
                run = m_queue.front();
                m_queue.pop_front();
            }
            run->cells.cells.clear();
            run->cells.own.Clear();
            run->failed = !ParseRun(*run);
            run->lines = static_cast<std::uint64_t>(std::count(run->bytes.begin(), run->bytes.end(), '\n'));
            {
                std::lock_guard lock(m_mutex);
                run->done = true;
            }
            m_changed.notify_all();
        }
    }

    // The run's rows as the children of a sheetData of their own.
    bool ParseRun(Run& run) const
    {
        std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
        if (!parser)
            return false;
        SheetHandlerFor<RowCells> handler(m_shared, run.cells, m_maxCellBytes);
        XML_SetUserData(parser.get(), &handler);
        handler.parser = parser.get();
        XML_SetElementHandler(parser.get(), XmlStart, XmlEnd);
        XML_SetCharacterDataHandler(parser.get(), XmlText);
        XML_SetStartDoctypeDeclHandler(parser.get(), XmlDoctype);
        static constexpr std::string_view kOpen = "<sheetData>", kClose = "</sheetData>";
        return XML_Parse(parser.get(), kOpen.data(), static_cast<int>(kOpen.size()), XML_FALSE) == XML_STATUS_OK &&
               XML_Parse(parser.get(), run.bytes.data(), static_cast<int>(run.bytes.size()), XML_FALSE) ==
                   XML_STATUS_OK &&
               XML_Parse(parser.get(), kClose.data(), static_cast<int>(kClose.size()), XML_TRUE) == XML_STATUS_OK &&
               handler.failure.empty();
    }

    const TextTable& m_shared;
    std::uint64_t m_maxCellBytes;
    Parse m_parse;
    Replay m_replay;
    Phase m_phase = Phase::Prefix;
    std::string m_pending;
    std::deque<std::unique_ptr<Run>> m_runs;
    std::vector<std::unique_ptr<Run>> m_spare;
    std::uint64_t m_linesBeside = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Run*> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

// The pieces of the part open in a zip, inflated on a thread of their own a
// few pieces ahead of the caller, who parses them meanwhile (inflating is a
// tenth of reading a sheet, and the parse need not wait for it). Without a
// thread to be had, each piece is inflated when asked for.
class InflatedPieces {
public:
    explicit InflatedPieces(unzFile zip) : m_zip(zip)
    {
        try {
            m_thread = std::thread([this] { Inflate(); });
        } catch (const std::system_error&) {
        }
    }
    ~InflatedPieces()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    InflatedPieces(const InflatedPieces&) = delete;
    InflatedPieces& operator=(const InflatedPieces&) = delete;

    // The next piece, good until the next call: its size, 0 at the part's
    // end, negative for a damaged part (and no piece after).
    int Next(const char*& bytes)
    {
        if (!m_thread.joinable()) {
            bytes = m_ring[0].bytes.data();
            return unzReadCurrentFile(m_zip, m_ring[0].bytes.data(), static_cast<unsigned>(kPieceBytes));
        }
        std::unique_lock lock(m_mutex);
        if (m_holding) {
            ++m_taken;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [this] { return m_made > m_taken; });
        m_holding = true;
        const Piece& piece = m_ring[m_taken % kPieces];
        bytes = piece.bytes.data();
        return piece.size;
    }

private:
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 16;
    static constexpr std::size_t kPieces = 8;
    struct Piece {
        std::array<char, kPieceBytes> bytes;
        int size = 0;
    };

    void Inflate()
    {
        for (std::size_t next = 0;; ++next) {
            {
                std::unique_lock lock(m_mutex);
                // The caller holds piece m_taken until it asks for the next.
                m_changed.wait(lock, [&] { return m_stop || next < m_taken + kPieces; });
                if (m_stop)
                    return;
            }
            Piece& piece = m_ring[next % kPieces];
            piece.size = unzReadCurrentFile(m_zip, piece.bytes.data(), static_cast<unsigned>(kPieceBytes));
            {
                std::lock_guard lock(m_mutex);
                ++m_made;
            }
            m_changed.notify_all();
            if (piece.size <= 0)
                return;
        }
    }

    unzFile m_zip;
    std::array<Piece, kPieces> m_ring;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_made = 0;
    std::size_t m_taken = 0;
    bool m_holding = false;
    bool m_stop = false;
    std::thread m_thread;
};

class XlsxSource : public Workbook::Source {
public:
    XlsxSource(const std::filesystem::path& path, const WorkbookLimits& limits) : m_path(path), m_limits(limits)
    {
        m_zip = unzOpen64(path.c_str());
        m_zipOwner.reset(m_zip);
        if (!m_zip)
            throw WorkbookError(Failure(path, "不是完好的.xlsx文件（压缩包无法打开）"));

        std::string workbookPart = "xl/workbook.xml";
        RelationshipsHandler root;
        if (ParsePart("_rels/.rels", root, false)) {
            for (const auto& rel : root.found)
                if (rel.type.ends_with("/officeDocument")) {
                    workbookPart = ResolvePartName("", rel.target);
                    break;
                }
        }
        PartHandler workbook;
        ParsePart(workbookPart, workbook, true);
        const std::string folder = PartFolder(workbookPart);
        RelationshipsHandler rels;
        const std::string relsPart =
            (folder.empty() ? "" : folder + "/") + "_rels/" + workbookPart.substr(folder.empty() ? 0 : folder.size() + 1) + ".rels";
        ParsePart(relsPart, rels, true);
        for (const auto& [name, id] : workbook.sheets) {
            const auto rel = std::find_if(rels.found.begin(), rels.found.end(), [&wanted = id](const auto& r) { return r.id == wanted; });
            if (rel == rels.found.end())
                throw WorkbookError(Failure(path, "工作表“" + name + "”的部件未列出"));
            names.push_back(name);
            m_sheetParts.push_back(ResolvePartName(folder, rel->target));
        }
        m_sharedPart = folder.empty() ? "sharedStrings.xml" : folder + "/sharedStrings.xml";
        for (const auto& rel : rels.found)
            if (rel.type.ends_with("/sharedStrings"))
                m_sharedPart = ResolvePartName(folder, rel.target);
    }

    void ReadCells(std::size_t sheet, CellSink& sink) override
    {
        // The watch hears of the shared strings and the sheet as one read.
        const std::string& sheetPart = m_sheetParts.at(sheet);
        const std::uint64_t sharedBytes = m_sharedRead ? 0 : PartSize(m_sharedPart);
        const std::uint64_t all = sharedBytes + PartSize(sheetPart);
        if (!m_sharedRead) {
            // No range holds the table before it has been read whole.
            *shared = TextTable();
            SharedStringsHandler handler(*shared, m_limits);
            ParsePart(m_sharedPart, handler, false, [&](std::uint64_t done) { return sink.Going(done, all); });
            m_sharedRead = true;
        }
        sink.Expect(PartSize(sheetPart));
        SheetHandler handler(*shared, sink, m_limits.maxTextBytes);
        const RowsBeside beside{*shared, m_limits.maxTextBytes, [&sink, &handler](const RowCells& run) {
                                    ++sink.runsBeside;
                                    for (const RowCells::Cell& cell : run.cells) {
                                        std::string reason = cell.shared
                                                                 ? sink.Shared(cell.row, cell.column, cell.text)
                                                                 : sink(cell.row, cell.column, run.own.At(cell.text));
                                        if (!reason.empty()) {
                                            handler.Fail(std::move(reason));
                                            return false;
                                        }
                                    }
                                    return true;
                                }};
        ParsePart(sheetPart, handler, true, [&](std::uint64_t done) { return sink.Going(sharedBytes + done, all); },
                  &beside);
    }

private:
    // The size a part says it inflates to; 0 for a part not there.
    std::uint64_t PartSize(const std::string& name)
    {
        unz_file_info64 info{};
        if (unzLocateFile(m_zip, name.c_str(), 2) != UNZ_OK ||
            unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return 0;
        return info.uncompressed_size;
    }

    // Streams one part through the handler; false when an optional part is
    // not there. `going` hears the bytes inflated after each piece; false
    // back stops the read with WorkbookCancelled.
    // A sheet's rows parsed side by side (see RowsSideBySide): the shared
    // texts the cells name, and where the runs' cells go.
    struct RowsBeside {
        const TextTable& shared;
        std::uint64_t maxCellBytes;
        RowsSideBySide::Replay replay;
    };

    bool ParsePart(const std::string& name, XmlHandler& handler, bool required,
                   const std::function<bool(std::uint64_t done)>& going = {}, const RowsBeside* beside = nullptr)
    {
        if (unzLocateFile(m_zip, name.c_str(), 2) != UNZ_OK) {
            if (required)
                throw WorkbookError(Failure(m_path, "缺少部件“" + name + "”"));
            return false;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw WorkbookError(Failure(m_path, "部件“" + name + "”无法读取"));
        if (info.flag & 1)
            throw WorkbookError(Failure(m_path, "文件已加密"));
        const std::string tooLarge =
            "部件“" + name + "”解压后超过" + std::to_string(m_limits.maxPartBytes >> 20) + " MB";
        if (info.uncompressed_size > m_limits.maxPartBytes)
            throw WorkbookError(Failure(m_path, tooLarge));
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw WorkbookError(Failure(m_path, "部件“" + name + "”无法读取"));

        std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
        XML_SetUserData(parser.get(), &handler);
        handler.parser = parser.get();
        XML_SetElementHandler(parser.get(), XmlStart, XmlEnd);
        XML_SetCharacterDataHandler(parser.get(), XmlText);
        XML_SetStartDoctypeDeclHandler(parser.get(), XmlDoctype);

        std::uint64_t total = 0;
        std::string failure;
        bool cancelled = false;
        // Inflating stops before the part is closed.
        auto pieces = std::make_unique<InflatedPieces>(m_zip);
        const auto parse = [&parser, &handler](const char* bytes, std::size_t size, bool final) {
            return XML_Parse(parser.get(), bytes, static_cast<int>(size), final ? XML_TRUE : XML_FALSE) ==
                       XML_STATUS_OK &&
                   handler.failure.empty();
        };
        std::unique_ptr<RowsSideBySide> runs;
        if (beside && info.uncompressed_size >= 4 * RowsSideBySide::kRunBytes)
            runs = std::make_unique<RowsSideBySide>(beside->shared, beside->maxCellBytes,
                                                    std::min(platform::UsableProcessors() - 1, 4u), parse,
                                                    beside->replay);
        for (;;) {
            const char* bytes = nullptr;
            const int n = pieces->Next(bytes);
            if (n < 0) {
                failure = "部件“" + name + "”已损坏";
                break;
            }
            total += static_cast<std::uint64_t>(n);
            if (total > m_limits.maxPartBytes) {
                failure = tooLarge;
                break;
            }
            if (!(runs ? runs->Take(bytes, static_cast<std::size_t>(n), n == 0)
                       : parse(bytes, static_cast<std::size_t>(n), n == 0))) {
                const std::uint64_t line =
                    XML_GetCurrentLineNumber(parser.get()) + (runs ? runs->LinesBeside() : 0);
                failure = !handler.failure.empty()
                              ? handler.failure
                              : "部件“" + name + "”的XML有误（第" + std::to_string(line) + "行：" +
                                    XML_ErrorString(XML_GetErrorCode(parser.get())) + "）";
                break;
            }
            if (n == 0)
                break;
            if (going && !going(total)) {
                cancelled = true;
                break;
            }
        }
        runs.reset();
        pieces.reset();
        const int closed = unzCloseCurrentFile(m_zip);
        if (cancelled)
            throw WorkbookCancelled();
        if (failure.empty() && closed != UNZ_OK)
            failure = "部件“" + name + "”已损坏（校验不符）";
        if (!failure.empty())
            throw WorkbookError(Failure(m_path, failure));
        return true;
    }

    std::filesystem::path m_path;
    WorkbookLimits m_limits;
    // Owned apart from the plain handle, so a constructor that throws
    // half way still closes the file.
    std::unique_ptr<void, int (*)(unzFile)> m_zipOwner{nullptr, &unzClose};
    unzFile m_zip = nullptr;
    std::vector<std::string> m_sheetParts;
    std::string m_sharedPart;
    bool m_sharedRead = false;
};

// ---- .xls -----------------------------------------------------------------

XlsReader& ReaderInForce()
{
    static XlsReader reader;
    return reader;
}

// A record of brevanta-xlsread's output (XlsReadOutput.h).
struct XlsRecord {
    char tag = 0;
    std::uint32_t first = 0, second = 0;
    std::string_view text;
};

// Walks the output of a run, handing each record to `take` up to the end
// record; false when the output is not whole or holds what no run writes.
bool WalkXlsOutput(std::string_view out, const std::function<void(const XlsRecord&)>& take)
{
    if (out.substr(0, xlsread::kMagic.size()) != xlsread::kMagic)
        return false;
    std::size_t at = xlsread::kMagic.size();
    const auto number = [&out, &at](std::uint32_t& value) {
        if (out.size() - at < 4)
            return false;
        value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(out[at + static_cast<std::size_t>(i)]);
        at += 4;
        return true;
    };
    const auto text = [&out, &at, &number](std::string_view& value) {
        std::uint32_t size = 0;
        if (!number(size) || out.size() - at < size)
            return false;
        value = out.substr(at, size);
        at += size;
        return true;
    };
    while (at < out.size()) {
        XlsRecord record;
        record.tag = out[at++];
        bool read = false;
        switch (record.tag) {
        case xlsread::kName:
        case xlsread::kFailure:
            read = text(record.text);
            break;
        case xlsread::kRows:
            read = number(record.first);
            break;
        case xlsread::kCell:
            read = number(record.first) && number(record.second) && text(record.text);
            break;
        case xlsread::kFormula:
            read = number(record.first) && number(record.second);
            break;
        case xlsread::kEnd:
            return at == out.size();
        default:
            break;
        }
        if (!read)
            return false;
        take(record);
    }
    return false;
}

// The last progress line of a run's standard output: rows done, rows.
std::pair<std::uint64_t, std::uint64_t> XlsProgress(const std::filesystem::path& log)
{
    std::ifstream in(log, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    constexpr std::streamoff kTail = 256;
    in.seekg(std::max<std::streamoff>(0, size - kTail));
    std::string tail(static_cast<std::size_t>(std::min(size, kTail)), '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    const std::size_t end = tail.rfind('\n');
    const std::size_t start = end == std::string::npos ? end : tail.rfind(xlsread::kProgress, end);
    if (start == std::string::npos)
        return {0, 0};
    std::uint64_t done = 0, rows = 0;
    const char* p = tail.data() + start + xlsread::kProgress.size();
    const char* last = tail.data() + end;
    const auto first = std::from_chars(p, last, done);
    if (first.ec != std::errc() || first.ptr == last || *first.ptr != ' ')
        return {0, 0};
    if (const auto second = std::from_chars(first.ptr + 1, last, rows); second.ec != std::errc() || done > rows)
        return {0, 0};
    return {done, rows};
}

// A sanitized build's reader maps terabytes of shadow memory as it starts,
// which no cap on its data segment lets through: it runs uncapped.
constexpr bool kReaderMemoryCapped = !BREVANTA_ASAN && !BREVANTA_TSAN;

// The temporary folder of a reader's run: the reader writes its cells there.
constexpr std::string_view kXlsScratchPrefix = "brevanta-xls";

// An .xls, read by brevanta-xlsread: one run for the sheet names, one for
// the cells of each sheet read. Whatever the run writes is checked as it is
// taken: a run fed a hostile file may have been made to write anything.
class XlsSource : public Workbook::Source {
public:
    XlsSource(const std::filesystem::path& path, const WorkbookLimits& limits, const ReadWatch& watch)
        : m_path(path), m_limits(limits), m_reader(ReaderInForce())
    {
        const Output out = Run({}, [&watch](std::uint64_t done, std::uint64_t total) {
            return !watch || watch(done, total);
        });
        Walk(out, [this](const XlsRecord& record) {
            if (record.tag != xlsread::kName || names.size() > 0xFFFF)
                Malformed();
            names.emplace_back(record.text);
        });
    }

    void ReadCells(std::size_t sheet, CellSink& sink) override
    {
        // Heard in rows twice: as the reader reads them, then as they are
        // taken from its output.
        const Output out = Run({std::to_string(sheet)}, [&sink](std::uint64_t done, std::uint64_t rows) {
            return sink.Going(done, 2 * rows);
        });
        valuelessFormulas.clear();
        std::optional<std::uint32_t> rows;
        std::uint32_t heardRow = 0;
        Walk(out, [&](const XlsRecord& record) {
            switch (record.tag) {
            case xlsread::kRows:
                if (rows)
                    Malformed();
                rows = record.first;
                return;
            case xlsread::kCell:
                if (!rows || record.first < 1 || record.first > *rows || record.first > kMaxRow ||
                    record.second < 1 || record.second > kMaxColumn)
                    Malformed();
                if (record.first != heardRow) {
                    heardRow = record.first;
                    if (!sink.Going(std::uint64_t{*rows} + heardRow - 1, 2 * std::uint64_t{*rows}))
                        throw WorkbookCancelled();
                }
                if (std::string reason = sink(static_cast<int>(record.first), static_cast<int>(record.second),
                                              record.text);
                    !reason.empty())
                    Fail(reason);
                return;
            case xlsread::kFormula:
                if (record.first < 1 || record.first > kMaxRow || record.second < 1 || record.second > kMaxColumn ||
                    valuelessFormulas.size() >= m_limits.maxRangeCells)
                    Malformed();
                valuelessFormulas.emplace_back(static_cast<int>(record.first), static_cast<int>(record.second));
                return;
            default:
                Malformed();
            }
        });
        if (!rows)
            Malformed();
    }

private:
    [[noreturn]] void Fail(const std::string& reason) const { throw WorkbookError(Failure(m_path, reason)); }
    [[noreturn]] void Malformed() const { Fail("读取程序的输出不完整或有误，文件可能已损坏"); }

    // Runs the reader on the file with `extra` arguments; gives back its
    // output once it ended well or told why not. `going` hears the rows it has read every
    // tenth of a second, and stops it with false.
    struct Output {
        std::string bytes;
        bool refused = false;  // the run told why it cannot read the file
    };
    Output Run(const std::vector<std::string>& extra,
                    const std::function<bool(std::uint64_t done, std::uint64_t rows)>& going) const
    {
        std::optional<platform::ScratchFolder> scratch;
        try {
            scratch.emplace(kXlsScratchPrefix);
        } catch (const std::system_error& error) {
            Fail("无法在临时文件夹中建立读取所需的文件：" + std::string(std::strerror(error.code().value())));
        }
        const std::filesystem::path output = scratch->Path() / "cells";
        const std::filesystem::path log = scratch->Path() / "reader.log";
        const std::filesystem::path program =
            m_reader.program.empty() ? platform::ProgramPath("brevanta-xlsread") : m_reader.program;
        const std::uint64_t cap = xlsread::OutputCap(m_limits.maxRangeCells, m_limits.maxTextBytes);
        std::error_code error;
        std::vector<std::string> argv = {program.string(), std::filesystem::absolute(m_path, error).string(),
                                         output.string(), std::to_string(m_limits.maxPartBytes), std::to_string(cap)};
        argv.insert(argv.end(), extra.begin(), extra.end());

        std::atomic<bool> stop{false};
        platform::ChildLimits limits;
        const std::uintmax_t size = std::filesystem::file_size(m_path, error);
        limits.cpuLimit = m_reader.timeLimit.count() > 0
                              ? m_reader.timeLimit
                              : std::chrono::milliseconds(30'000 + static_cast<std::int64_t>((error ? 0 : size) >> 20) * 2'000);
        limits.timeLimit = limits.cpuLimit * 2;
        limits.memoryBytes = kReaderMemoryCapped ? m_reader.memoryBytes : 0;
        limits.stop = &stop;
        auto running = std::async(std::launch::async, [&argv, &limits, &log] {
            return platform::RunChildProcess(argv, limits, log);
        });
        bool stopped = false;
        while (running.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            if (!stopped) {
                const auto [done, rows] = XlsProgress(log);
                if (!going(done, rows)) {
                    stopped = true;
                    stop = true;
                }
            }
        const platform::ChildResult result = running.get();

        using End = platform::ChildResult::End;
        switch (result.end) {
        case End::NotStarted:
            Fail("无法启动读取程序（" + program.string() + "）：" + std::strerror(result.code));
        case End::CpuLimit:
            Fail("读取超过了" + std::to_string((limits.cpuLimit.count() + 999) / 1000) + "秒的时间限制，文件可能已损坏");
        case End::TimedOut:
            Fail("读取程序在" + std::to_string(limits.timeLimit.count() / 1000) +
                 "秒内没有结束，超过了时间限制，文件可能已损坏");
        case End::Stopped:
            throw WorkbookCancelled();
        case End::Signalled:
            Fail(kEndedUnexpectedly);
        case End::Exited:
            break;
        }
        if (stopped)
            throw WorkbookCancelled();
        if (result.code != 0 && result.code != xlsread::kRefused)
            Fail(kEndedUnexpectedly);
        const std::uintmax_t written = std::filesystem::file_size(output, error);
        if (error || written > cap)
            Malformed();
        std::string out;
        try {
            out = platform::ReadWholeFile(output);
        } catch (const std::filesystem::filesystem_error&) {
            Malformed();
        }
        return {std::move(out), result.code == xlsread::kRefused};
    }

    // Hands each record of a run's output to `take`; the reason the run
    // told ends the read with it.
    void Walk(const Output& out, const std::function<void(const XlsRecord&)>& take) const
    {
        if (!WalkXlsOutput(out.bytes, [&](const XlsRecord& record) {
                if (record.tag != xlsread::kFailure) {
                    take(record);
                    return;
                }
                // One short line of text, as the reader words its reasons.
                constexpr std::size_t kLongest = 1024;
                if (record.text.empty() || record.text.size() > kLongest ||
                    std::any_of(record.text.begin(), record.text.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
                    Malformed();
                Fail(std::string(record.text));
            }) ||
            out.refused)
            Malformed();
    }

    static constexpr const char* kEndedUnexpectedly = "读取程序意外结束，文件可能已损坏或过大";

    std::filesystem::path m_path;
    WorkbookLimits m_limits;
    XlsReader m_reader;
};

}  // namespace

namespace {

// "F4" for row 4, column 6.
std::string CellName(int row, int column)
{
    std::string letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

}  // namespace

void RemoveLeftoverXlsFolders(const std::filesystem::path& in)
{
    platform::RemoveEndedScratchFolders(in, kXlsScratchPrefix);
}

ScopedXlsReader::ScopedXlsReader(XlsReader reader) : m_previous(ReaderInForce())
{
    ReaderInForce() = std::move(reader);
}

ScopedXlsReader::~ScopedXlsReader()
{
    ReaderInForce() = std::move(m_previous);
}

Workbook::Workbook(const std::filesystem::path& path, WorkbookLimits limits, const ReadWatch& watch) : m_path(path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw WorkbookError(Failure(path, "文件不存在或不能读取"));
    std::array<unsigned char, 8> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    in.close();
    static constexpr std::array<unsigned char, 4> kZip{'P', 'K', 3, 4};
    static constexpr std::array<unsigned char, 8> kCompound{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (got >= kZip.size() && std::equal(kZip.begin(), kZip.end(), head.begin()))
        m_source = std::make_unique<XlsxSource>(path, limits);
    else if (got == kCompound.size() && std::equal(kCompound.begin(), kCompound.end(), head.begin()))
        m_source = std::make_unique<XlsSource>(path, limits, watch);
    else
        throw WorkbookError(Failure(path, "既不是.xlsx文件也不是.xls文件"));
    if (m_source->names.empty())
        throw WorkbookError(Failure(path, "工作簿中没有工作表"));
    m_limits = limits;
}

Workbook::~Workbook() = default;

const std::vector<std::string>& Workbook::SheetNames() const
{
    return m_source->names;
}

SheetRange Workbook::ReadSheet(const std::string& name, const ReadWatch& watch) const
{
    const auto at = std::find(m_source->names.begin(), m_source->names.end(), name);
    if (at == m_source->names.end())
        throw WorkbookError(Failure(m_path, "没有名为“" + name + "”的工作表"));

    CellSink sink(name, *m_source->shared, m_limits, watch, m_peakTextBytes);
    m_source->ReadCells(static_cast<std::size_t>(at - m_source->names.begin()), sink);
    sink.Held();
    m_rowRunsSideBySide += sink.runsBeside;

    SheetRange range;
    range.valuelessFormulas = static_cast<int>(m_source->valuelessFormulas.size());
    for (const auto& [row, column] : m_source->valuelessFormulas) {
        if (range.valuelessFormulaCells.size() == 5)
            break;
        range.valuelessFormulaCells.push_back(CellName(row, column));
    }
    if (sink.Empty())
        return range;
    range.firstRow = sink.top;
    range.firstColumn = sink.left;
    range.m_rows = sink.bottom - sink.top + 1;
    range.m_columns = sink.right - sink.left + 1;
    range.m_cells = sink.TakeCells();
    range.m_shared = m_source->shared;
    range.m_own = std::make_shared<const TextTable>(std::move(sink.own));
    return range;
}

std::string_view SheetRange::Text(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return {};
    const std::uint32_t text =
        m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(column)];
    if (text == 0)
        return {};
    return text & kOwnText ? m_own->At(text & ~kOwnText) : m_shared->At(text - 1);
}

}  // namespace reconcile
