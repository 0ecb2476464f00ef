// The table fill without windows: the column layouts of the filled table
// kinds, and the work that groups the rows of a snapshot into summary entries
// or detail rows and turns them into the texts and colours of grid rows. The
// fill runs on a worker and touches no window and no member of the view: it
// gets a snapshot, reads through the view's own connection and hands back a
// private result that the view swaps in on the user-interface thread.
#pragma once

#include "settings/store/AppSettings.h"
#include "calc/IncrementVariables.h"
#include "tables/fill/SummaryEntries.h"
#include "VeltranoMfc/Expression.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class JinduState;
namespace platform {
class Database;
}

// One column of a layout.
struct TableColumn {
    std::string title;
    int width = 0;
    bool textColumn = false;  // its title cell carries the text-column mark
    bool wrap = false;
};

// The quantity summary's columns for a mode (none for modes 3 and 6).
// `confirmed` is whether 确认量 may show (setting on, no filter applied,
// location in the key); `review` adds the three change columns.
std::vector<TableColumn> SummaryLayout(int mode, bool withLocation, bool confirmed, bool review,
                                       const SetHuizong& show, const SetKuandu& widths);
// The bill summary's columns for a mode (none for modes 3 and 6): the
// groups, the bill code, name, feature, unit and quantity, then as in the
// quantity summary. `confirmed` is whether 确认量 may show (setting on, no
// filter applied).
std::vector<TableColumn> BillSummaryLayout(int mode, bool confirmed, bool review, const SetHuizong& show,
                                           const SetKuandu& widths);
// The quantity statistics' columns: item name, location and unit, one
// column per group value (the floors of mode 4 or the rooms of mode 2, none
// in mode 3) and the row total 合计.
std::vector<TableColumn> StatisticsLayout(const std::vector<std::string>& groups, const SetKuandu& widths);
// The calculation detail's columns by style: 4 家装, 2 工装, 3 普通;
// another style has none.
std::vector<TableColumn> DetailLayout(int style);

// What a fill needs, taken on the user-interface thread before it starts.
struct FillSnapshot {
    std::string kind;             // the table kind
    int mode = 1;                 // summary mode, or the detail's style
    bool withLocation = false;
    bool review = false;          // the project is in review mode
    bool confirmed = false;       // 确认量 shows (see SummaryLayout)
    bool editable = false;        // name, location and unit may be edited
    SetHuizong show;
    SetKuandu widths;             // the statistics' column widths
    std::vector<RowData*> scopeRows;
    FilterLists lists;
    const CValueMap* variables = nullptr;  // the project's; not changed while a fill runs
};

// One cell of a written row.
struct FilledCell {
    int col = 0;
    std::string text;
    std::optional<std::uint32_t> colour;  // text colour, COLORREF
    bool readOnly = true;
    int align = -1;  // -1 keeps the grid's
};

// One grid row: its entry (summary) or row (detail) as item data of column 1,
// or a group header whose cells 1 to mergeTo are merged.
struct FilledRow {
    HUIZONG_VAL* entry = nullptr;
    RowData* row = nullptr;
    std::optional<std::uint32_t> back;
    int mergeTo = 0;
    std::vector<FilledCell> cells;
};

struct FillResult {
    SummaryMaps maps;
    // The columns of a table whose columns follow its rows (the quantity
    // statistics), laid out before its rows are shown; else empty.
    std::vector<TableColumn> columns;
    std::vector<FilledRow> rows;
    int unevaluatedRows = 0;  // the summary's rows counted 0 for want of a value
};

// The fill. Reads the project's increment variables, saved order and
// confirmed quantities through `db` (the view's own connection). Throws on a
// store failure; the result is then never seen. Steps `progress` once per
// scope row and once per phase (total: scope rows + 4).
FillResult FillTable(const FillSnapshot& snapshot, platform::Database& db, JinduState& progress);

// The grid rows of the calculation detail's rows in style 4 (家装: under
// "楼层->房号：" headers), 2 (工装: under "项目名称：" headers) or 3 (普通:
// alternating backgrounds); `counter` is the last grid row written and
// grows by one per row, headers included. Every call begins with a header.
std::vector<FilledRow> FillDetailRowsByRoom(int style, const std::vector<RowData*>& rows, int& counter,
                                            const CValueMap* variables, const IncrementVariables& increments);

// The quantity of one calculation row as the summary adds it: its formula with
// increment and deduction ("0" for a row deleted in review), evaluated with
// 5 decimals and times its multiple (calc::RowMultiple), rounded to 3
// decimals. Nothing when the formula with increment and deduction, or the
// multiple, cannot be evaluated: the summary counts such a row 0 and says so.
std::optional<double> SummaryRowQuantity(const RowData& row, const CValueMap* variables,
                                         const IncrementVariables& increments, bool review);

// The quantity text of a summary row: what the fill writes in its "工程量"
// cell and what every reader of the row's quantity (the pricing export, the
// selection sum, the comparisons) takes. Read the entry, never the cell: an
// assignment puts the chosen item's name before the number there.
std::string SummaryQuantityText(const HUIZONG_VAL& entry);

// A summary row against a base quantity (the pre-review or the submitted
// one). The compared quantity is the confirmed text's number when above 0, 0
// when it reads 0 or less and begins with "0", else the computed quantity
// (the text is taken without surrounding blanks). Quantities that show alike
// with 2 decimals give two empty texts (calc::ShownChange); else the
// difference as shown with 2 decimals and its ratio to the base "%.2f%", or
// "新增" over a base of 0.
struct QuantityChange {
    std::string change;
    std::string ratio;
};
QuantityChange CompareQuantities(double computed, const std::string& confirmedText, double base);
