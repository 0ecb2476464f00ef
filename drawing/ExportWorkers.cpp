#include "drawing/ExportWorkers.h"

#include "app/shell/DialogJindu.h"
#include "calc/RowFormula.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/AtomicFile.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"

#include <xlsxwriter.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The grid's column of tick boxes, which holds no text.
constexpr long kExportTickColumn = 1;

std::vector<long> ExportColumns(const CVuRaVO& grid)
{
    std::vector<long> columns;
    for (long column = 0; column < grid.ColumnGetCount(); ++column)
        if (column != kExportTickColumn)
            columns.push_back(column);
    return columns;
}

// A sheet name Excel accepts: at most 31 characters, none of []:*?/\ .
std::string ExportSheetName(const std::string& name)
{
    wxString text = platform::ToWx(name);
    for (const wxChar bad : wxString("[]:*?/\\"))
        text.Replace(wxString(bad), "_");
    text = text.Left(31);
    return text.empty() ? std::string("Sheet1") : platform::ToUtf8(text);
}

// A fresh empty file for the workbook outside the target's folder; the
// caller removes it.
fs::path ExportScratchFile()
{
    std::string pattern = (fs::temp_directory_path() / "brevanta-export-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a scratch file in " + fs::temp_directory_path().string());
    ::close(fd);
    return pattern;
}

void ExportCheck(lxw_error error, const char* what)
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
}

}  // namespace

ExportSheet DataTableSheet(const CVuRaVO& grid, const std::string& name)
{
    ExportSheet sheet;
    sheet.strName = name;
    const std::vector<long> columns = ExportColumns(grid);
    for (long column : columns)
        sheet.captions.push_back(platform::ToUtf8(grid.CellGetValue(0, column)));
    for (long line = 1; line < grid.RowGetCount(); ++line) {
        std::vector<std::string> cells;
        for (long column : columns)
            cells.push_back(platform::ToUtf8(grid.CellGetValue(line, column)));
        sheet.rows.push_back(std::move(cells));
    }
    return sheet;
}

ExportSheet DrawingQuantitiesSheet(const CVuRaVO& grid, CVeltranoView& view, const std::string& name)
{
    ExportSheet plain = DataTableSheet(grid, name);
    static const calc::ElementMap kNoElements;
    COrdaline* cad = view.m_wndCad;
    DissectCadFile* drawing = cad ? cad->Dissect() : nullptr;
    std::unique_lock<std::recursive_mutex> lock;
    if (drawing)
        lock = std::unique_lock(cad->m_csData);
    // One pass for the captions (no row) and one per data line.
    ExportSheet sheet;
    sheet.strName = name;
    for (long line = 0; line <= static_cast<long>(plain.rows.size()); ++line) {
        const std::vector<std::string>& from = line == 0 ? plain.captions : plain.rows[line - 1];
        RowQuantity quantity{"水平计算式", "水平小计", "立管计算式", "立管小计"};
        if (line > 0) {
            quantity = {};
            const RowData* row = grid.CellGetItemPtr<RowData>(line, kExportTickColumn);
            if (row && view.m_pProject)
                CalcRowQuantity(RowCalcContext{*view.m_pProject, drawing ? drawing->m_mapCeliang : kNoElements},
                                *row, quantity);
        }
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < plain.captions.size(); ++i) {
            if (plain.captions[i] == "计算式")
                cells.insert(cells.end(), {quantity.horizontalFormula, quantity.horizontalSubtotal,
                                           quantity.riserFormula, quantity.riserSubtotal});
            else if (plain.captions[i] != "小计")
                cells.push_back(from[i]);
        }
        (line == 0 ? sheet.captions : sheet.rows.emplace_back()) = std::move(cells);
    }
    return sheet;
}

void ExportSummaryThread(JinduState& progress, const ExportSheet& sheet, const fs::path& target)
{
    progress.SetTotal(static_cast<int>(sheet.rows.size()) + 1);
    const fs::path scratch = ExportScratchFile();
    try {
        lxw_workbook* workbook = workbook_new(scratch.c_str());
        if (!workbook)
            throw std::runtime_error("cannot start the workbook");
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, ExportSheetName(sheet.strName).c_str());
        if (!worksheet)
            worksheet = workbook_add_worksheet(workbook, nullptr);
        lxw_error error = worksheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
        const auto put = [&](lxw_row_t row, const std::vector<std::string>& cells) {
            for (std::size_t column = 0; column < cells.size() && error == LXW_NO_ERROR; ++column)
                if (!cells[column].empty())
                    error = worksheet_write_string(worksheet, row, static_cast<lxw_col_t>(column),
                                                   cells[column].c_str(), nullptr);
        };
        put(0, sheet.captions);
        for (std::size_t r = 0; r < sheet.rows.size() && error == LXW_NO_ERROR; ++r) {
            put(static_cast<lxw_row_t>(r + 1), sheet.rows[r]);
            progress.Step();
        }
        // Closing writes the file and frees the workbook, also after an error.
        const lxw_error closed = workbook_close(workbook);
        ExportCheck(error, "cannot write the sheet");
        ExportCheck(closed, "cannot write the workbook");

        std::ifstream in(scratch, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            throw std::runtime_error("cannot read the workbook back from " + scratch.string());
        platform::WriteFileAtomically(target, bytes);
    } catch (...) {
        platform::RemoveQuietly(scratch);
        throw;
    }
    platform::RemoveQuietly(scratch);
    progress.Step();
}
