// The quantity table window's workbooks. The starter copies what a worker
// needs from the view on the user-interface thread into a TableSnapshot
// (the table window's SnapshotTable, SnapshotGrid of any grid); the worker
// reads only that copy, under RunWithJindu, and writes the file once
// through the workbook writer (workbook/XlsxWorkbook.h).
//
//   TableSnapshot snapshot = SnapshotTable(view, TableSnapshotParts::Entries);  // UI thread
//   RunWithJindu(frame, [&](JinduState& progress) {
//       ExportWithDetailsThread(progress, snapshot, path);                       // worker
//   });
#pragma once

#include "VeltranoMfc/Expression.h"
#include "calc/IncrementVariables.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CVuRaVO;
class JinduState;
class Project;
class RowData;
class wxWindow;

// The fields of one calculation row the workbooks show, with its
// related-item child rows.
struct ExportRow {
    std::string strDrawName, strFenbu, strBuwei, strMingcheng, strGuige, strBeizhu, strDanwei, strGong,
        strQingdan, strDinge, strXishu;
    std::vector<ExportRow> children;
    // What the summary counts for the row, worked out by SnapshotRow with
    // the summary's own routine, so a detail line adds up as its summary
    // line does: the quantity (unset when it has no value, which counts 0),
    // the subtotal before the multiple (or what names no value, as the
    // panes show it) and the increment and deduction expanded.
    std::optional<double> quantity;
    std::string subtotal, increment, deduction;
    // The 小计 and 合计 the calculation detail shows for the row, with the
    // row's own decimals (DetailRowAmounts), so its paged workbook shows
    // what its grid does; `unevaluated` when the row has no value (the
    // summary counts it 0), `deleted` when it was deleted in review.
    std::string shownSubtotal, shownTotal;
    bool unevaluated = false;
    bool deleted = false;
    int decimals = 3;  // the row's, which the quantity and subtotal were counted with
};

// How the summary counts a project's rows: its variables, its increment
// variables and whether it is in review (a row deleted in review counts 0).
struct RowCounting {
    const CValueMap* variables = nullptr;
    const IncrementVariables* increments = nullptr;
    bool review = false;
};

// What a grid row of a summary kind is: a summary row, a norm line under
// the bill row before it, or a heading without an entry (未套清单项目).
enum class GridLine { Entry, NormLine, Heading };

struct TableSnapshot {
    std::vector<std::vector<std::string>> cells;  // the grid's texts, row 0 the header
    std::vector<bool> marked;                     // per column: its texts go over as text
    std::vector<long> widths;                     // per column, in pixels
    // Per grid row: it counts a calculation row 0 for want of a value (the
    // table draws it pink; the workbook fills it so).
    std::vector<char> unevaluated;
    double fontSize = 0;                          // of grid cell (0, 0)
    int summaryMode = 1;                          // the view's summary mode
    int lastFillMode = 0;                         // the summary mode of the last fill
    // Per grid row: the calculation rows of its summary entry (summary kinds).
    std::vector<std::vector<ExportRow>> entryRows;
    // Per grid row of a summary kind (row 0 included); empty for the other
    // kinds, whose rows are all taken as entries.
    std::vector<GridLine> lines;
    std::vector<std::string> drawings;            // the project's drawings in list order
    std::vector<ExportRow> rows;                  // the project's main rows in list order
    CValueMap variables;                          // the project's increment variables
};

ExportRow SnapshotRow(const RowData& row, const RowCounting& counting);
// A grid's texts, header marks, widths and the font size of cell (0, 0).
TableSnapshot SnapshotGrid(const CVuRaVO& grid);

// Whole: the grid as shown, its header row frozen. Plain: every grid row
// and columns 1 on from cell A1 on (the header row the sheet's first),
// nothing frozen, no gridlines (the table grid dialog, whose column 0 holds
// no data).
enum class GridSheetPart { Whole, Plain };
// The grid, one sheet.
void ExportGridToExcelThread(JinduState& progress, const TableSnapshot& table, const std::filesystem::path& target,
                             GridSheetPart part = GridSheetPart::Whole);
// The numbered calculation detail, one sheet per drawing, each row with the
// 小计 and 合计 the calculation detail shows and pink as the detail draws it
// when it has no value; false (no file written) when the project has no
// drawings.
bool ExportDetailToExcelThread(JinduState& progress, const TableSnapshot& table, const std::filesystem::path& target);
// One sheet per value of the grouping column; a norm line goes with its
// bill row, a heading goes before the first row under it on each sheet.
// False (no file written) when the grid has no data rows.
bool ExportGroupedSummaryToExcelThread(JinduState& progress, const TableSnapshot& table,
                                       const std::filesystem::path& target);
// Whether a table kind offers 带明细导出: only the two summaries, whose
// lines have calculation rows behind them.
bool OffersExportWithDetails(const std::string& kind);
// The summary with each row's calculation rows grouped below it; a bill
// row's norm lines follow its calculation rows inside its group. A row
// deleted in review is drawn grey, as the review's panes draw it.
void ExportWithDetailsThread(JinduState& progress, const TableSnapshot& table, const std::filesystem::path& target);

// The name (without ending) every export offers: "<project>-<part>" (part:
// the table, drawing or selection exported), one file name.
std::string ExportWorkbookName(const Project* project, const std::string& part);
// The workbook a command is to write, asked through ChooseFileToSave: the
// name offered is ExportWorkbookName + ".xlsx", the dialog starts in the project's folder when the user has no
// last folder, ".xlsx" is added to any other ending; empty when the user
// cancelled.
std::filesystem::path ChooseExportWorkbook(wxWindow* parent, const Project* project, const std::string& part);
// Runs a workbook worker under the progress dialog (`total` steps, 0: the
// worker sets them). A failure shows the one message
// "数据没有输出到Excel表：<target>" with its reason; a worker that wrote the
// file (returned true) is followed by "已导出到：<target>".
void RunWorkbookExport(wxWindow* parent, const std::filesystem::path& target,
                       const std::function<bool(JinduState&)>& work, int total = 0);
