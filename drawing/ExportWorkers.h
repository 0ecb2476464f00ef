// The Excel exports of a drawing window. What is written is read from a
// grid on the user-interface thread into an ExportSheet; the worker gets
// only that copy and writes the workbook.
//
//   ExportSheet sheet = DataTableWorkbookSheet(m_wndOutput->Grid(), name);   // UI thread
//   RunWithJindu(this, [&](JinduState& progress) {
//       WriteExportSheet(progress, sheet, path);                             // worker
//   });
//
// The grid workbooks (the viewer's 1157, the frame's 37121 and 32941) hold
// grid columns 1 to n-1 (column 0, the line number, is written nowhere),
// the header row first, every cell a string cut at its first "="
// (GridWorkbookCell), except the amounts under a number caption
// (IsNumberCaption), which are written as numbers.
#pragma once

#include "workbook/XlsxWorkbook.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class CGridCtrl;
class CVuRaVO;
class CVeltranoView;
class JinduState;

struct ExportSheet {
    std::string strName;                          // the sheet's name (UTF-8)
    std::vector<std::string> captions;            // the first row
    std::vector<std::vector<std::string>> rows;   // one per data line, as many cells as captions
    // The look of the sheet; left empty, Excel's own. The widths of the
    // columns from the first on, in characters (below 0: Excel's own).
    std::vector<double> widths;
    double fontSize = 0;      // of every cell; 0: Excel's own
    bool wrap = false;        // every cell wraps its text
    bool borders = false;     // the written cells framed in grey, no gridlines
};

// True for the captions of the columns that hold amounts (quantities,
// subtotals, multiples, totals): a workbook writes their plain decimals as
// numbers with the places shown ("1.50" a number shown 1.50), anything else
// there ("2*3", an error text) as the text.
bool IsNumberCaption(std::string_view caption);

// A grid text as a grid workbook stores it: what stands before its first
// "=" ("2*3=6" gives "2*3", "a'b=c" gives "a'b").
std::string GridWorkbookCell(std::string text);

// The viewer's grid (CDialogShowSelectRows) as its workbook holds it.
ExportSheet SelectedRowsWorkbookSheet(const CGridCtrl& grid, const std::string& name);

// The data table of a drawing window as 37121 and 32941 write it.
ExportSheet DataTableWorkbookSheet(const CVuRaVO& grid, const std::string& name);

// DataTableWorkbookSheet with the riser columns: the last "计算式" column
// gives way to 水平计算式 and 立管计算式, the last "小计" column to 水平小计
// and 立管小计 (all four, in that order, at the formula's place when both
// are there). The texts are each row's CalcRowQuantity, computed here on
// the UI thread, kept whole ("=" as "＝"); a line without a row record gets
// empty riser cells.
ExportSheet DrawingQuantitiesWorkbookSheet(const CVuRaVO& grid, CVeltranoView& view, const std::string& name);

// The data table cell by cell, as its own export writes it: every column
// of the grid in grid order (the number and the tick column too) at the
// grid's width, the grid's font size, texts wrapped, the table framed.
ExportSheet DataTableGridSheet(const CVuRaVO& grid);

// DataTableGridSheet with each row's quantities spelled out: "计算式" holds
// the horizontal formula and "小计" the horizontal subtotal, followed by
// "水平合计", "立管计算式", "立管小计" and "立管合计" (the subtotals times
// the row's multiple, two places). Without a shown "小计" (subtotalShown
// false) the table as it is.
ExportSheet RiserTableSheet(const CVuRaVO& grid, CVeltranoView& view, bool subtotalShown);

// Writes the sheet as a new workbook, every cell a string but the amounts
// of the number columns (IsNumberCaption), one step per
// row. The file is made whole in a scratch place and then takes the
// target's name, so a failure (thrown) leaves an earlier file at the target
// as it was. The one worker of every grid workbook: each starter takes its
// sheet from the grid and hands it here.
void WriteExportSheet(JinduState& progress, const ExportSheet& sheet, const std::filesystem::path& target);
