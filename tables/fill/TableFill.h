// The table fill without windows: the column layouts of the filled table
// kinds, and the work that groups the rows of a snapshot into summary entries
// or detail rows and turns them into the texts and colours of grid rows. The
// fill runs on a worker and touches no window and no member of the view: it
// gets a snapshot, reads through the view's own connection and hands back a
// private result that the view swaps in on the user-interface thread.
#pragma once

#include "settings/store/AppSettings.h"
#include "calc/IncrementVariables.h"
#include "calc/ReviewQuantity.h"
#include "tables/fill/SummaryEntries.h"
#include "VeltranoMfc/Expression.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class JinduState;
struct FENLEI;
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
// quantity summary. A bill row shows its bill item's name (from the bill
// library; without one, its rows' item names) and stands for every row of
// its bill code, groups, feature and unit, whatever their item names. `confirmed` is whether 确认量 may show (setting on, no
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
    // The bill library (清单库), whose item names the bill summary's bill
    // rows show; not changed while a fill runs. Null: no library.
    const std::vector<std::unique_ptr<FENLEI>>* billLibrary = nullptr;
};

// One cell of a written row.
struct FilledCell {
    int col = 0;
    std::string text;
    std::optional<std::uint32_t> colour;  // text colour, COLORREF
    bool readOnly = true;
    int align = -1;  // -1 keeps the grid's
    bool dropDown = false;  // the cell carries a drop-down button (the view's picker)
};

// A grid row that counts a calculation row 0 for want of a value is drawn
// in this colour (COLORREF), and its column 0 carries kUnevaluatedRowMark as
// item data: the mark goes wherever a sort or move takes the row, and
// whatever repaints, prints or exports the table reads it there.
constexpr std::uint32_t kUnevaluatedBack = 0xC8C8FF;
constexpr std::int64_t kUnevaluatedRowMark = 1;
// The background of a summary's `number`th row when nothing marks it: white
// and pale yellow in turn.
constexpr std::uint32_t SummaryStripe(long number)
{
    return number % 2 ? 0xFFFFFF : 0xFFFF96;
}

// One grid row: its entry (summary) or row (detail) as item data of column 1,
// or a group header whose cells 1 to mergeTo are merged.
struct FilledRow {
    HUIZONG_VAL* entry = nullptr;
    RowData* row = nullptr;
    std::optional<std::uint32_t> back;
    bool unevaluated = false;  // it counts a row 0 for want of a value
    int mergeTo = 0;
    std::vector<FilledCell> cells;
};

struct FillResult {
    SummaryMaps maps;
    // The columns of a table whose columns follow its rows (the quantity
    // statistics), laid out before its rows are shown; else empty.
    std::vector<TableColumn> columns;
    std::vector<FilledRow> rows;
    int unevaluatedRows = 0;  // the rows counted 0 for want of a value (the detail: the rows it draws pink)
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
// In `review` a row deleted in review shows its formula and counts 0, as
// the summary counts it. A row without value is drawn as the summary draws
// its line (kUnevaluatedBack, kUnevaluatedRowMark).
std::vector<FilledRow> FillDetailRowsByRoom(int style, const std::vector<RowData*>& rows, int& counter,
                                            const CValueMap* variables, const IncrementVariables& increments,
                                            bool review);

// The formula a listing of rows shows (the calculation detail, the detail
// panes, the detail workbooks): a row deleted in review, which counts 0 but
// keeps the formula it had, says so before it ("（已删除）4").
std::string ListedFormula(std::string formula, bool deletedInReview);

// The formula of one calculation row as every table counts it: its formula
// (cut at "=") with increment and deduction, "0" for a row deleted in review.
std::string SummaryRowFormula(const RowData& row, const IncrementVariables& increments, bool review);

// The quantity of one calculation row as every table adds it: its formula
// with increment and deduction ("0" for a row deleted in review) times its
// multiple (calc::RowMultiple), counted with the row's own decimals as its
// 合计 shows it (calc::CountedQuantity). Nothing when the formula with increment and deduction, or the
// multiple, cannot be evaluated: the summary counts such a row 0 and says so.
std::optional<double> SummaryRowQuantity(const RowData& row, const CValueMap* variables,
                                         const IncrementVariables& increments, bool review);

// A calculation row's 小计 and 合计 as every detail of rows shows them (the
// calculation detail, its workbooks, the detail panes): the formula with
// increment and deduction ("0" for a row deleted in review) with the row's
// own decimals (calc::ShownRowAmounts); an increment or deduction without
// value names itself in the subtotal as the data table shows it.
// `unevaluated` when the summary counts the row 0 for want of a value
// (SummaryRowQuantity has none): the row is then marked as the summary
// marks its line.
struct DetailAmounts {
    std::string subtotal;
    std::string total;
    bool unevaluated = false;
};
DetailAmounts DetailRowAmounts(const RowData& row, const CValueMap* variables, const IncrementVariables& increments,
                               bool review);

// The text that tells a summary line from the others: two rows stand on one
// line of the quantity summary (`bill` false), or on one bill or unbilled
// line of the bill summary, when their texts are equal, and only then.
std::string SummaryLineKey(bool bill, int mode, const RowData& row, bool withLocation);

// The quantity text of a summary row: what the fill writes in its "工程量"
// cell and what every reader of the row's quantity (the pricing export, the
// selection sum, the comparisons) takes. Read the entry, never the cell: an
// assignment puts the chosen item's name before the number there.
std::string SummaryQuantityText(const HUIZONG_VAL& entry);
// A summed quantity as a summary row shows its 工程量 (what
// SummaryQuantityText writes): a figure shown beside it (the submitted
// quantity a reconciliation links) takes the same decimals.
std::string SummaryQuantityFigure(double quantity);
// What a summary row's 确认量 cell shows for a confirmed quantity as stored:
// a number (blanks around it allowed) with the decimals of the 工程量 beside
// it, rounded half away from zero ("53.8" shows "53.80"); any other text as
// typed. Exports and the print take the cell, so they write the same figure.
std::string ConfirmedQuantityText(const std::string& stored);

// A summary row against a base quantity by the program's one comparison
// (calc::CompareQuantity). The compared quantity is the confirmed text's
// number when above 0, 0 when it reads 0 or less and begins with "0", else
// the computed quantity (the text is taken without surrounding blanks). The
// review's change (改动增减量) passes no confirmed text: it compares the
// 工程量 the review changed, whatever was agreed beside it; the
// reconciliation (审核增减量) compares the agreed quantity when there is one.
using QuantityChange = calc::QuantityChange;
QuantityChange CompareQuantities(double computed, const std::string& confirmedText, double base);
