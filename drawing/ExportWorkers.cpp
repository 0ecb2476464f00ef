/*
 * Turns grids into ExportSheet values, plain captions and rows of UTF-8 text, and writes such a
 * sheet to a workbook file. The builders based on GridWorkbookSheet leave out grid column 0 and
 * pass each grid cell through GridWorkbookCell; DataTableGridSheet keeps column 0, the texts as
 * they are, and adds widths and look. Two builders start from one of these sheets and split the
 * quantity columns into horizontal and riser parts, calculated afresh from the rows behind the
 * lines. Those results are matched to sheet rows by position alone, so the grid must keep its
 * lines while a sheet is built.
 */
#include "drawing/ExportWorkers.h"

#include "ui/DialogJindu.h"
#include "calc/Formula.h"
#include "calc/RowFormula.h"
#include "calc/RuleLanguage.h"
#include "drawing/VeltranoView.h"
#include "workbook/XlsxWorkbook.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "VeltranoMfc/GridCtrl.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The grid's column of tick boxes, which holds no text.
constexpr long kExportTickColumn = 1;

// The horizontal and riser quantities of each data line's row, one per
// line from line 1 on; a line without a row gets empty texts.
std::vector<RowQuantity> ExportQuantities(const CVuRaVO& grid, CVeltranoView& view)
{
    // Stands in for the drawing's element map when there is no drawing, so the rows are still
    // calculated, just with no elements to look up.
    static const calc::ElementMap kNoElements;
    COrdaline* cad = view.m_wndCad;
    DissectCadFile* drawing = cad ? cad->Dissect() : nullptr;
    // Stays empty without a drawing; otherwise it holds the control's lock until the function
    // returns, because the calculation reads the drawing's element map. The mutex is recursive, so
    // a caller already holding it on this thread does not block itself.
    std::unique_lock<std::recursive_mutex> lock;
    if (drawing)
        lock = cad->LockData();
    std::vector<RowQuantity> quantities;
    for (long line = 1; line < grid.RowGetCount(); ++line) {
        // Added before the row is tested, so that entry i belongs to grid line i + 1 even when a
        // line has no row. Callers index by that rule.
        RowQuantity& quantity = quantities.emplace_back();
        const RowData* row = grid.CellGetItemPtr<RowData>(line, kExportTickColumn);
        if (row && view.m_pProject)
            CalcRowQuantity(RowCalcContext{*view.m_pProject, drawing ? drawing->m_mapCeliang : kNoElements}, *row,
                            quantity);
    }
    return quantities;
}

// Grid columns 1 to n-1 of every row, the header row first, as the grid
// workbooks hold them; `text` reads a cell.
template <class CellText>
ExportSheet GridWorkbookSheet(long rows, long columns, const std::string& name, CellText text)
{
    ExportSheet sheet;
    sheet.strName = name;
    for (long row = 0; row < rows; ++row) {
        // The first grid row fills the captions and each later one opens a new sheet row: a grid
        // of 3 rows and 4 columns gives 3 captions and 2 rows of 3 cells.
        std::vector<std::string>& cells = row == 0 ? sheet.captions : sheet.rows.emplace_back();
        for (long column = 1; column < columns; ++column)
            cells.push_back(GridWorkbookCell(platform::ToUtf8(text(row, column))));
    }
    return sheet;
}

// A computed riser text kept whole: its "=" become the full-width sign, so
// that no reader takes the cell for a formula.
std::string RiserWorkbookCell(std::string text)
{
    calc::ReplaceAll(text, "=", "＝");
    return text;
}

}  // namespace

// Decides whether WriteExportSheet writes a column as numbers. The match is exact, so a caption
// missing here, or differing by one character, makes its column text. The amount captions that the
// riser sheets add, such as "立管合计", have to be listed too.
bool IsNumberCaption(std::string_view caption)
{
    static constexpr std::string_view kNumberCaptions[] = {
        "工程量", "小计", "合计", "倍数", "(原)小计", "(原)倍数", "(原)合计", "改动增减量",
        "水平小计", "水平合计", "立管小计", "立管合计",
    };
    return std::find(std::begin(kNumberCaptions), std::end(kNumberCaptions), caption) != std::end(kNumberCaptions);
}

std::string GridWorkbookCell(std::string text)
{
    CutAtEquals(text);
    return text;
}

ExportSheet SelectedRowsWorkbookSheet(const CGridCtrl& grid, const std::string& name)
{
    return GridWorkbookSheet(grid.GetRowCount(), grid.GetColumnCount(), name,
                             [&grid](long row, long column) { return grid.GetItemText(row, column); });
}

ExportSheet DataTableWorkbookSheet(const CVuRaVO& grid, const std::string& name)
{
    return GridWorkbookSheet(grid.RowGetCount(), grid.ColumnGetCount(), name,
                             [&grid](long row, long column) { return grid.CellGetValue(row, column); });
}

ExportSheet DrawingQuantitiesWorkbookSheet(const CVuRaVO& grid, CVeltranoView& view, const std::string& name)
{
    // Serves both as the source of the cells that are kept and as the result when there is nothing
    // to split.
    const ExportSheet plain = DataTableWorkbookSheet(grid, name);
    // The last column of each caption decides (sheet column i is grid column i + 1).
    long formula = -1, subtotal = -1;
    for (long i = 0; i < static_cast<long>(plain.captions.size()); ++i) {
        if (plain.captions[i] == "计算式")
            formula = i;
        else if (plain.captions[i] == "小计")
            subtotal = i;
    }
    // Returning here also spares the calculation and the control's lock.
    if (formula < 0 && subtotal < 0)
        return plain;
    const std::vector<RowQuantity> quantities = ExportQuantities(grid, view);
    // The new columns go in together at the leftmost replaced column. With the formula at 3, the
    // subtotal at 5 and seven columns in all, the result is 0, 1, 2, the four new ones, 4, 6.
    const long first = formula < 0 ? subtotal : subtotal < 0 ? formula : std::min(formula, subtotal);
    ExportSheet sheet;
    sheet.strName = name;
    for (std::size_t line = 0; line <= plain.rows.size(); ++line) {
        const std::vector<std::string>& from = line == 0 ? plain.captions : plain.rows[line - 1];
        const RowQuantity quantity =
            line == 0 ? RowQuantity{"水平计算式", "水平小计", "立管计算式", "立管小计"} : quantities[line - 1];
        std::vector<std::string> riser;
        if (formula >= 0 && subtotal >= 0)
            riser = {quantity.horizontalFormula, quantity.horizontalSubtotal, quantity.riserFormula,
                     quantity.riserSubtotal};
        else if (formula >= 0)
            riser = {quantity.horizontalFormula, quantity.riserFormula};
        else
            riser = {quantity.horizontalSubtotal, quantity.riserSubtotal};
        std::vector<std::string>& cells = line == 0 ? sheet.captions : sheet.rows.emplace_back();
        for (long i = 0; i < static_cast<long>(from.size()); ++i) {
            if (i == first)
                for (const std::string& text : riser)
                    cells.push_back(line == 0 ? text : RiserWorkbookCell(text));
            else if (i != formula && i != subtotal)
                cells.push_back(from[i]);
        }
    }
    return sheet;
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
    // Starts at 0 so that the size is defined even if the property holds no number. The font of
    // the top left cell counts for the whole sheet.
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
    // Copied for its look and name; captions, widths and rows are then refilled from `table`,
    // which must stay unchanged as the source.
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
        // One width per caption: the subtotal's is repeated for itself and its four new
        // neighbours, so later widths still meet their own columns.
        sheet.widths.insert(sheet.widths.end(), subtotal ? 5 : 1, table.widths[i]);
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const RowQuantity& quantity = quantities[r];
        const RowData* row = grid.CellGetItemPtr<RowData>(static_cast<long>(r) + 1, kExportTickColumn);
        const CValueMap* variables = view.m_pProject ? &view.m_pProject->m_mapVariables : nullptr;
        // A multiple that cannot be worked out counts as 0 in the totals.
        const double multiple = row ? calc::RowMultiple(variables, row->strXishu).value_or(0.0) : 0.0;
        // With the row's decimals, as the data table shows its 合计.
        const auto times = [&](const std::string& subtotal) {
            // Reads `row` without a test, so it may be called only in the branches below where the
            // line has a row.
            return calc::FormatRowValue(calc::RowTotal(calc::ReadNumber(subtotal), multiple, calc::DecimalsForValues(row->strDian)),
                                        row->strDian);
        };
        std::vector<std::string>& cells = sheet.rows.emplace_back();
        for (std::size_t i = 0; i < table.captions.size(); ++i) {
            if (!row) {
                cells.push_back(table.rows[r][i]);
                // Four blanks fill the added columns; without them the cells after "小计" would
                // slide left under the wrong captions.
                if (table.captions[i] == "小计")
                    cells.insert(cells.end(), 4, std::string());
            } else if (table.captions[i] == "计算式") {
                cells.push_back(quantity.horizontalFormula);
            } else if (table.captions[i] == "小计") {
                // Same order as the captions: the first value stands under "小计" itself, which here
                // holds the horizontal part only, and the other four under the inserted captions.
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

void WriteExportSheet(JinduState& progress, const ExportSheet& sheet, const fs::path& target)
{
    // One step per data row plus one for the commit: 200 rows make 201, and the last is reported
    // only after Commit returns, so progress is not full before that.
    progress.SetTotal(static_cast<int>(sheet.rows.size()) + 1);
    xlsx::Workbook book(target);
    xlsx::Sheet& out = book.AddSheet(sheet.strName.empty() ? std::string("Sheet1") : sheet.strName);
    xlsx::CellLook look;
    look.fontSize = sheet.fontSize;
    look.wrap = sheet.wrap;
    look.border = sheet.borders;
    if (sheet.borders)
        out.HideGridlines();
    for (std::size_t column = 0; column < sheet.widths.size(); ++column)
        if (sheet.widths[column] >= 0)
            out.SetColumnWidth(static_cast<std::uint16_t>(column), sheet.widths[column]);
    // The table's texts go over as they are shown; the amounts of the
    // number columns as numbers, so that a spreadsheet can add them up.
    std::vector<xlsx::CellKind> kinds;
    for (const std::string& caption : sheet.captions)
        kinds.push_back(IsNumberCaption(caption) ? xlsx::CellKind::Value : xlsx::CellKind::Text);
    // Captions are text even above number columns, and so are cells beyond the last caption, which
    // have no entry in `kinds`.
    const auto put = [&](std::uint32_t row, const std::vector<std::string>& cells, bool captions) {
        for (std::size_t column = 0; column < cells.size(); ++column)
            out.Write(row, static_cast<std::uint16_t>(column), cells[column], look,
                      captions || column >= kinds.size() ? xlsx::CellKind::Text : kinds[column]);
    };
    put(0, sheet.captions, true);
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        put(static_cast<std::uint32_t>(r + 1), sheet.rows[r], false);
        progress.Step();
    }
    book.Commit();
    progress.Step();
}
