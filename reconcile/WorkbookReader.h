// Reads the cell texts of an Excel workbook for the summary import: .xlsx
// (a zip of XML parts, read with minizip and expat, the sheet streamed) and
// .xls (BIFF, read with FreeXL once its compound file has been checked
// whole, see CompoundFile.h). The kind is told by the file's first bytes,
// never by its name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace reconcile {

// A workbook that cannot be read; the text names the file and the reason and
// is meant for the user.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The used range of a sheet: the smallest box holding every cell with a
// text. Rows and columns are numbered from 1 as the sheet numbers them; an
// empty sheet has no cells and first row and column 0.
struct SheetRange {
    int firstRow = 0;
    int firstColumn = 0;
    // Top to bottom, each row as wide as the box; an empty cell is "".
    std::vector<std::vector<std::string>> cells;
    // Formula cells whose value could not be read, which read as "": FreeXL
    // reads no formula results, so in an .xls every formula cell is one.
    // Their number, and the first few by name ("F4").
    int valuelessFormulas = 0;
    std::vector<std::string> valuelessFormulaCells;

    int Rows() const { return static_cast<int>(cells.size()); }
    int Columns() const { return cells.empty() ? 0 : static_cast<int>(cells.front().size()); }
};

// What one workbook may cost to read; a file past either bound is refused.
struct WorkbookLimits {
    // Bytes one part of an .xlsx may inflate to.
    std::uint64_t maxPartBytes = std::uint64_t{512} << 20;
    // Cells the used range of one sheet may span.
    std::uint64_t maxRangeCells = 4'000'000;
};

class Workbook {
public:
    // Opens the workbook and reads its sheet names; throws WorkbookError.
    explicit Workbook(const std::filesystem::path& path, WorkbookLimits limits = {});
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
    // counted in valuelessFormulas. Throws WorkbookError.
    SheetRange ReadSheet(const std::string& name) const;

    struct Source;

private:
    std::filesystem::path m_path;
    WorkbookLimits m_limits;
    std::unique_ptr<Source> m_source;
};

// A number as a cell value gives it as text: 15 significant digits, no
// trailing zeros, an exponent ("1E+20", "1E-05") where the digits alone
// would not do.
std::string CellNumberText(double value);

}  // namespace reconcile
