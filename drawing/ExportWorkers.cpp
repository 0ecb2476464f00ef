#include "drawing/ExportWorkers.h"

#include "app/shell/DialogJindu.h"
#include "calc/Formula.h"
#include "calc/RowFormula.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/AtomicFile.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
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

// The horizontal and riser quantities of each data line's row, one per
// line from line 1 on; a line without a row gets empty texts.
std::vector<RowQuantity> ExportQuantities(const CVuRaVO& grid, CVeltranoView& view)
{
    static const calc::ElementMap kNoElements;
    COrdaline* cad = view.m_wndCad;
    DissectCadFile* drawing = cad ? cad->Dissect() : nullptr;
    std::unique_lock<std::recursive_mutex> lock;
    if (drawing)
        lock = std::unique_lock(cad->m_csData);
    std::vector<RowQuantity> quantities;
    for (long line = 1; line < grid.RowGetCount(); ++line) {
        RowQuantity& quantity = quantities.emplace_back();
        const RowData* row = grid.CellGetItemPtr<RowData>(line, kExportTickColumn);
        if (row && view.m_pProject)
            CalcRowQuantity(RowCalcContext{*view.m_pProject, drawing ? drawing->m_mapCeliang : kNoElements}, *row,
                            quantity);
    }
    return quantities;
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
    const std::vector<RowQuantity> quantities = ExportQuantities(grid, view);
    // One pass for the captions (no row) and one per data line.
    ExportSheet sheet;
    sheet.strName = name;
    for (long line = 0; line <= static_cast<long>(plain.rows.size()); ++line) {
        const std::vector<std::string>& from = line == 0 ? plain.captions : plain.rows[line - 1];
        const RowQuantity quantity =
            line == 0 ? RowQuantity{"水平计算式", "水平小计", "立管计算式", "立管小计"} : quantities[line - 1];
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

double ExportColumnWidth(long pixels)
{
    return std::floor((pixels * 12.0 / 96.0 * 100.0 + 0.5) / 100.0);
}

ExportSheet DataTableGridSheet(const CVuRaVO& grid)
{
    ExportSheet sheet;
    for (long column = 0; column < grid.ColumnGetCount(); ++column) {
        sheet.captions.push_back(platform::ToUtf8(grid.CellGetValue(0, column)));
        sheet.widths.push_back(ExportColumnWidth(grid.ColumnGetWidth(column)));
    }
    for (long line = 1; line < grid.RowGetCount(); ++line) {
        std::vector<std::string>& cells = sheet.rows.emplace_back();
        for (long column = 0; column < grid.ColumnGetCount(); ++column)
            cells.push_back(platform::ToUtf8(grid.CellGetValue(line, column)));
    }
    long size = 0;
    grid.CellGetTextFontProperty(0, 0, "fontsize").ToLong(&size);
    sheet.fontSize = static_cast<double>(size);
    sheet.wrap = true;
    sheet.borders = true;
    return sheet;
}

ExportSheet RiserTableSheet(const CVuRaVO& grid, CVeltranoView& view, bool subtotalShown)
{
    ExportSheet table = DataTableGridSheet(grid);
    if (!subtotalShown)
        return table;
    const std::vector<RowQuantity> quantities = ExportQuantities(grid, view);
    ExportSheet sheet = table;
    sheet.captions.clear();
    sheet.widths.clear();
    sheet.rows.clear();
    // The four added columns take the width of "小计", whose kind of value they hold.
    for (std::size_t i = 0; i < table.captions.size(); ++i) {
        const bool subtotal = table.captions[i] == "小计";
        sheet.captions.push_back(table.captions[i]);
        if (subtotal)
            sheet.captions.insert(sheet.captions.end(), {"水平合计", "立管计算式", "立管小计", "立管合计"});
        sheet.widths.insert(sheet.widths.end(), subtotal ? 5 : 1, table.widths[i]);
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const RowQuantity& quantity = quantities[r];
        const RowData* row = grid.CellGetItemPtr<RowData>(static_cast<long>(r) + 1, kExportTickColumn);
        double multiple = 0;
        if (row) {
            std::string text;
            EvaluateExpression(nullptr, row->strXishu, 1.0, text, 3);
            multiple = calc::ReadNumber(text);
        }
        const auto times = [multiple](const std::string& subtotal) {
            return platform::FormatFixed(calc::ReadNumber(subtotal) * multiple, 2);
        };
        std::vector<std::string>& cells = sheet.rows.emplace_back();
        for (std::size_t i = 0; i < table.captions.size(); ++i) {
            if (!row) {
                cells.push_back(table.rows[r][i]);
                if (table.captions[i] == "小计")
                    cells.insert(cells.end(), 4, std::string());
            } else if (table.captions[i] == "计算式") {
                cells.push_back(quantity.horizontalFormula);
            } else if (table.captions[i] == "小计") {
                cells.insert(cells.end(), {quantity.horizontalSubtotal, times(quantity.horizontalSubtotal),
                                           quantity.riserFormula, quantity.riserSubtotal,
                                           times(quantity.riserSubtotal)});
            } else {
                cells.push_back(table.rows[r][i]);
            }
        }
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
        // The columns carry the font and the wrapping for the cells left
        // empty; the written cells carry the frame as well.
        lxw_format* columnLook = nullptr;
        lxw_format* cellLook = nullptr;
        if (sheet.fontSize > 0 || sheet.wrap || sheet.borders) {
            for (lxw_format** look : {&columnLook, &cellLook}) {
                *look = workbook_add_format(workbook);
                if (sheet.fontSize > 0)
                    format_set_font_size(*look, sheet.fontSize);
                if (sheet.wrap)
                    format_set_text_wrap(*look);
            }
            if (sheet.borders) {
                format_set_border(cellLook, LXW_BORDER_THIN);
                format_set_border_color(cellLook, 0xC0C0C0);
                if (worksheet)
                    worksheet_gridlines(worksheet, LXW_HIDE_ALL_GRIDLINES);
            }
        }
        const std::size_t columns = std::max(sheet.captions.size(), sheet.widths.size());
        for (std::size_t column = 0; column < columns && error == LXW_NO_ERROR; ++column) {
            const bool sized = column < sheet.widths.size() && sheet.widths[column] >= 0;
            if (sized || columnLook)
                error = worksheet_set_column(worksheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                             sized ? sheet.widths[column] : LXW_DEF_COL_WIDTH, columnLook);
        }
        const auto put = [&](lxw_row_t row, const std::vector<std::string>& cells) {
            for (std::size_t column = 0; column < cells.size() && error == LXW_NO_ERROR; ++column) {
                const auto at = static_cast<lxw_col_t>(column);
                if (!cells[column].empty())
                    error = worksheet_write_string(worksheet, row, at, cells[column].c_str(), cellLook);
                else if (cellLook)
                    error = worksheet_write_blank(worksheet, row, at, cellLook);
            }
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
