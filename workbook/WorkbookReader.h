// Reads the cell texts of an Excel workbook for the summary import: .xlsx
// (a zip of XML parts, read with minizip and expat, the sheet streamed) and
// .xls (BIFF, read with FreeXL once its compound file and records have
// been checked whole, see CompoundFile.h and XlsBook.h, in brevanta-xlsread,
// a process of its own with limits). The kind is told by the file's first
// bytes, never by its name.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace reconcile {

// A workbook that cannot be read; the text names the file and the reason and
// is meant for the user.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read the caller stopped through its ReadWatch; nothing to tell the user.
class WorkbookCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "workbook read cancelled"; }
};

class CellSink;
class TextTable;

// The used range of a sheet: the smallest box holding every cell with a
// text. Rows and columns are numbered from 1 as the sheet numbers them; an
// empty sheet has no cells and first row and column 0. The texts are kept
// once each, as the workbook keeps them (a shared string however many cells
// show it), and read through Text.
struct SheetRange {
    int firstRow = 0;
    int firstColumn = 0;
    // Formula cells whose value could not be read, which read as "": FreeXL
    // reads no formula results, so in an .xls every formula cell is one.
    // Their number, and the first few by name ("F4").
    int valuelessFormulas = 0;
    std::vector<std::string> valuelessFormulaCells;

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    // The text of the cell `row`, `column` of the box, both from 0 (top
    // left); "" for an empty cell or one outside the box. Good while the
    // range lives.
    std::string_view Text(int row, int column) const;

private:
    friend class Workbook;
    friend class CellSink;
    int m_rows = 0;
    int m_columns = 0;
    // Row by row, each cell's text: 0 none, kOwnText | i entry i of `m_own`,
    // else entry (value - 1) of `m_shared`.
    static constexpr std::uint32_t kOwnText = std::uint32_t{1} << 31;
    std::vector<std::uint32_t> m_cells;
    std::shared_ptr<const TextTable> m_shared;
    std::shared_ptr<const TextTable> m_own;
};

// What one workbook may cost to read; a file past either bound is refused.
struct WorkbookLimits {
    // Bytes one part of an .xlsx may inflate to.
    std::uint64_t maxPartBytes = std::uint64_t{512} << 20;
    // Cells the used range of one sheet may span, and cells one sheet may
    // give (a cell given twice counts twice).
    std::uint64_t maxRangeCells = 4'000'000;
    // Bytes of text the cells of one sheet may show, each cell counted with
    // its whole text (a thousand cells showing one shared string of 1 KB
    // count 1 MB), and bytes the shared strings of a workbook may hold.
    std::uint64_t maxTextBytes = std::uint64_t{64} << 20;
    // Entries the shared-strings table of a workbook may have.
    std::uint64_t maxSharedStrings = 4'000'000;
};

// Told during a read how far it is (done of total, in the reader's own
// units); false back stops the read with WorkbookCancelled.
using ReadWatch = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The program that reads an .xls: FreeXL runs in it, so that a fault of
// FreeXL on a hostile file (a crash, a read past its buffers, a date cell
// whose conversion runs for minutes) ends that process, not this one. A run
// that crashes, passes a limit or writes what does not parse is refused with
// one WorkbookError.
struct XlsReader {
    // Empty: brevanta-xlsread in the program folder.
    std::filesystem::path program;
    // The processor time one run may use; 0: 30 s and 2 s for each MB of the
    // file. The clock allows twice as much.
    std::chrono::milliseconds timeLimit{0};
    // The cap on a run's memory (where the build allows one, see
    // WorkbookReader.cpp).
    std::uint64_t memoryBytes = std::uint64_t{2} << 30;
};

// Removes the temporary folders of .xls reads (up to the size of the
// cells of a sheet) that a program killed while its reader ran left in
// `in`; another running program's stay. Called at start.
void RemoveLeftoverXlsFolders(const std::filesystem::path& in);

// Makes the reads started while it lives use `reader`: for tests, which run
// a stand-in program that crashes, hangs or writes garbage.
class ScopedXlsReader {
public:
    explicit ScopedXlsReader(XlsReader reader);
    ~ScopedXlsReader();
    ScopedXlsReader(const ScopedXlsReader&) = delete;
    ScopedXlsReader& operator=(const ScopedXlsReader&) = delete;

private:
    XlsReader m_previous;
};

class Workbook {
public:
    // Opens the workbook and reads its sheet names; throws WorkbookError, or
    // WorkbookCancelled when the watch says stop (heard while an .xls is
    // opened).
    explicit Workbook(const std::filesystem::path& path, WorkbookLimits limits = {}, const ReadWatch& watch = {});
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // The sheet names in workbook order.
    const std::vector<std::string>& SheetNames() const;
    // The used range of the first sheet of that name, each cell as text the
    // way a cell value converts to one: numbers with up to 15 significant
    // digits and no trailing zeros, "TRUE"/"FALSE", errors as their text
    // ("#N/A"), rich text joined, dates their serial number. Formulas give
    // their last computed value in an .xlsx; in an .xls they are "" and
    // counted in valuelessFormulas. Throws WorkbookError, or
    // WorkbookCancelled when the watch says stop.
    SheetRange ReadSheet(const std::string& name, const ReadWatch& watch = {}) const;

    // The most bytes of text the reader held at once so far: the shared
    // strings and the cells' own texts, each text once however many cells
    // show it (the range handed back not counted).
    std::uint64_t PeakTextBytes() const { return m_peakTextBytes; }
    // How many runs of rows the reads so far parsed side by side (a large
    // sheet's rows are parsed in runs on several processors).
    std::uint64_t RowRunsReadSideBySide() const { return m_rowRunsSideBySide; }

    struct Source;

private:
    std::filesystem::path m_path;
    WorkbookLimits m_limits;
    std::unique_ptr<Source> m_source;
    mutable std::uint64_t m_peakTextBytes = 0;
    mutable std::uint64_t m_rowRunsSideBySide = 0;
};

// A number as a cell value gives it as text: 15 significant digits, no
// trailing zeros, an exponent ("1E+20", "1E-05") where the digits alone
// would not do.
std::string CellNumberText(double value);

}  // namespace reconcile
