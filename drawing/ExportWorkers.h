// The Excel exports of a drawing window. What is written is read from the
// data table on the user-interface thread into an ExportSheet; the worker
// gets only that copy and writes the workbook.
//
//   ExportSheet sheet = DataTableSheet(m_wndOutput->Grid(), name);     // UI thread
//   RunWithJindu(this, [&](JinduState& progress) {
//       ExportSummaryThread(progress, sheet, path);                       // worker
//   });
#pragma once

#include "export/XlsxWorkbook.h"

#include <filesystem>
#include <string>
#include <vector>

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

// The data table as the user sees it: the captions of its columns (but the
// tick column) and the text of every data line.
ExportSheet DataTableSheet(const CVuRaVO& grid, const std::string& name);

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

// The same with each row's formula and subtotal split into the horizontal
// and the riser part ("水平计算式", "水平小计", "立管计算式", "立管小计") in
// the place of "计算式" and "小计".
ExportSheet DrawingQuantitiesSheet(const CVuRaVO& grid, CVeltranoView& view, const std::string& name);

// Worker: writes the sheet as a new workbook, one step per row. The file is
// made whole in a scratch place and then takes the target's name, so a
// failure (thrown) leaves an earlier file at the target as it was.
void ExportSummaryThread(JinduState& progress, const ExportSheet& sheet, const std::filesystem::path& target);
