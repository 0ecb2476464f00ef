#include "export/TableExport.h"

#include "ui/DialogJindu.h"
#include "ui/FileChoosers.h"
#include "ui/GridLineColours.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableFill.h"
#include "tables/fill/TableKinds.h"
#include "workbook/XlsxWorkbook.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The table window's sheets: silver frame, no gridlines, the grid's font
// size, wrapped texts, a frozen first row 28 points high.
xlsx::CellLook TableLook(const TableSnapshot& table)
{
    xlsx::CellLook look;
    look.fontSize = table.fontSize;
    look.wrap = true;
    look.border = true;
    return look;
}

// The work is done: the bar shows it whole.
void FinishProgress(JinduState& progress)
{
    progress.Pos().store(progress.Max().load());
}

void StartTableSheet(xlsx::Sheet& sheet)
{
    sheet.HideGridlines();
    sheet.FreezeTopRow();
    sheet.SetRow(0, 28, 0);
}

// The formula as the detail shows it: cut before its "=", "0" when empty,
// marked when the row was deleted in review.
std::string DetailFormula(const ExportRow& row)
{
    std::string formula = row.strGong;
    CutAtEquals(formula);
    return ListedFormula(formula.empty() ? std::string("0") : formula, row.deleted);
}

// The quantity the summary counted for the row, with the row's decimals it
// was counted with: a row without a value counted 0.
std::string DetailTotal(const ExportRow& row)
{
    return platform::FormatFixed(row.quantity.value_or(0.0), row.decimals);
}

// What each grid row of a summary is; a grid whose copy says nothing (a
// kind without entries) has entries only.
GridLine LineOf(const TableSnapshot& table, std::size_t row)
{
    return row < table.lines.size() ? table.lines[row] : GridLine::Entry;
}

// How a grid row groups: a norm line goes with its bill row, a heading
// with the rows under it, which are those without a bill code (a bill row
// ends the heading's reach).
GroupRole RoleOf(const TableSnapshot& table, std::size_t row)
{
    switch (LineOf(table, row)) {
    case GridLine::Heading: return GroupRole::Heading;
    case GridLine::NormLine: return GroupRole::Follows;
    case GridLine::Entry: break;
    }
    if (table.cells.empty() || row >= table.cells.size())
        return GroupRole::Headed;
    const auto& header = table.cells[0];
    const auto code = std::find(header.begin(), header.end(), std::string("项目编码"));
    const auto column = static_cast<std::size_t>(code - header.begin());
    return code != header.end() && column < table.cells[row].size() && !table.cells[row][column].empty()
               ? GroupRole::Own
               : GroupRole::Headed;
}

}  // namespace

void ExportGridToExcelThread(JinduState& progress, const TableSnapshot& table, const fs::path& target,
                             GridSheetPart part)
{
    // The plain sheet leaves out column 0: sheet cell A1 takes grid cell (0, 1).
    const std::size_t first = part == GridSheetPart::Plain ? 1 : 0;
    const std::size_t columns = table.marked.size();
    progress.SetTotal(static_cast<int>(table.cells.size() + columns) + 2);
    xlsx::Workbook book(target, true);
    xlsx::Sheet& sheet = book.AddSheet("Sheet1");
    if (part == GridSheetPart::Whole)
        StartTableSheet(sheet);
    else
        sheet.HideGridlines();
    const xlsx::CellLook look = TableLook(table);
    xlsx::CellLook unevaluatedLook = look;
    unevaluatedLook.fill = xlsx::FromColorRef(kUnevaluatedBack);
    for (std::size_t r = 0; r < table.cells.size(); ++r) {
        const bool unevaluated = r < table.unevaluated.size() && table.unevaluated[r];
        for (std::size_t k = first; k < columns; ++k)
            sheet.Write(static_cast<std::uint32_t>(r), static_cast<std::uint16_t>(k - first),
                        k < table.cells[r].size() ? table.cells[r][k] : std::string(),
                        unevaluated ? unevaluatedLook : look,
                        table.marked[k] ? xlsx::CellKind::Text : xlsx::CellKind::Value);
        progress.Step();
    }
    // The grid's widths first; columns with texts then fit them.
    for (std::size_t k = first; k < columns; ++k) {
        sheet.SetColumnWidth(static_cast<std::uint16_t>(k - first), ExportColumnWidth(table.widths[k]));
        progress.Step();
    }
    sheet.FitColumns();
    progress.Step();
    book.Commit();
    FinishProgress(progress);
}

bool ExportDetailToExcelThread(JinduState& progress, const TableSnapshot& table, const fs::path& target)
{
    if (table.drawings.empty())
        return false;
    static constexpr const char* kHeaders[] = {"序号", "楼层", "房号", "项目名称", "项目位置", "描述", "单位",
                                               "计算式", "扣减", "增量", "小计", "倍数", "合计"};
    static constexpr double kWidths[] = {10, 12, 12, 25, 15, 12, 7, 28, 8, 7, 12, 15, 12};
    // The rows bucketed once by drawing, in list order.
    std::map<std::string, std::vector<const ExportRow*>> byDrawing;
    for (const ExportRow& row : table.rows)
        byDrawing[row.strDrawName].push_back(&row);
    int written = 0;
    for (const auto& [name, rows] : byDrawing)
        written += static_cast<int>(rows.size());
    progress.SetTotal(written + static_cast<int>(table.drawings.size()) + 1);

    xlsx::Workbook book(target, true);
    const xlsx::CellLook look = TableLook(table);
    xlsx::CellLook unevaluatedLook = look;
    unevaluatedLook.fill = xlsx::FromColorRef(kUnevaluatedBack);
    for (const std::string& drawing : table.drawings) {
        xlsx::Sheet& sheet = book.AddSheet(drawing);
        StartTableSheet(sheet);
        for (std::uint16_t c = 0; c < 13; ++c)
            sheet.Write(0, c, kHeaders[c], look, xlsx::CellKind::Text);
        std::uint32_t line = 1;
        const auto put = [&](const ExportRow& row, const std::string& number) {
            const std::string cells[13] = {"'" + number,        row.strFenbu,        row.strBuwei,      row.strMingcheng,
                                           row.strGuige,        row.strBeizhu,       row.strDanwei,     DetailFormula(row),
                                           "'" + row.deduction, "'" + row.increment, row.shownSubtotal, row.strXishu,
                                           row.shownTotal};
            for (std::uint16_t c = 0; c < 13; ++c)
                sheet.Write(line, c, cells[c], row.unevaluated ? unevaluatedLook : look);
            ++line;
        };
        const auto found = byDrawing.find(drawing);
        int n = 0;
        if (found != byDrawing.end()) {
            for (const ExportRow* row : found->second) {
                const std::string number = std::to_string(++n);
                put(*row, number);
                int k = 0;
                for (const ExportRow& child : row->children)
                    put(child, number + "." + std::to_string(++k));
                progress.Step();
            }
        }
        for (std::uint16_t c = 0; c < 13; ++c)
            sheet.SetColumnWidth(c, kWidths[c]);
        sheet.FitColumns();
        progress.Step();
    }
    book.Commit();
    FinishProgress(progress);
    return true;
}

bool ExportGroupedSummaryToExcelThread(JinduState& progress, const TableSnapshot& table, const fs::path& target)
{
    const std::size_t columns = table.marked.size();
    const char* key = ModeGroupTitle(table.lastFillMode);
    std::size_t keyColumn = 0;
    if (key && !table.cells.empty()) {
        const auto& header = table.cells[0];
        const auto found = std::find(header.begin(), header.end(), std::string(key));
        if (found != header.end())
            keyColumn = static_cast<std::size_t>(found - header.begin());
    }
    // One sheet per key text, in the order group values are listed. A norm
    // line has no groups of its own: it goes where its bill row goes. A
    // heading is no row of a sheet: it goes before the first row under it
    // on each sheet that holds one.
    static const std::string kNoText;
    const std::size_t lines = table.cells.empty() ? 0 : table.cells.size() - 1;
    const std::vector<TableGroup> groups = GroupTableLines(
        lines,
        [&](std::size_t i) { return RoleOf(table, i + 1); },
        [&](std::size_t i) {
            const auto& cells = table.cells[i + 1];
            return std::vector<std::string>{keyColumn < cells.size() ? cells[keyColumn] : kNoText};
        });
    if (groups.empty())
        return false;
    progress.SetTotal(static_cast<int>(table.cells.size() - 1 + groups.size() * (columns - 1)) + 1);

    xlsx::Workbook book(target, true);
    const xlsx::CellLook look = TableLook(table);
    xlsx::CellLook unevaluatedLook = look;
    unevaluatedLook.fill = xlsx::FromColorRef(kUnevaluatedBack);
    // Column 0, the row numbers, stays behind; column j goes to column j - 1.
    const auto put = [&](xlsx::Sheet& sheet, std::uint32_t line, std::size_t r) {
        const std::vector<std::string>& cells = table.cells[r];
        const bool unevaluated = r < table.unevaluated.size() && table.unevaluated[r];
        for (std::size_t j = 1; j < columns; ++j)
            sheet.Write(line, static_cast<std::uint16_t>(j - 1), j < cells.size() ? cells[j] : std::string(),
                        unevaluated ? unevaluatedLook : look,
                        table.marked[j] ? xlsx::CellKind::Text : xlsx::CellKind::Value);
    };
    for (const TableGroup& group : groups) {
        xlsx::Sheet& sheet = book.AddSheet(ShownGroupValue(group.values.front()));
        StartTableSheet(sheet);
        put(sheet, 0, 0);
        std::uint32_t line = 1;
        for (const std::size_t i : group.lines) {
            put(sheet, line++, i + 1);
            progress.Step();
        }
        for (std::size_t j = 1; j < columns; ++j) {
            sheet.SetColumnWidth(static_cast<std::uint16_t>(j - 1), ExportColumnWidth(table.widths[j]));
            progress.Step();
        }
        sheet.FitColumns();
    }
    book.Commit();
    FinishProgress(progress);
    return true;
}

namespace {

struct DetailsSheetColumn {
    const char* tableHeader;  // the grid's header
    const char* excelHeader;  // row 1 of the sheet
    double width;
};

enum class DetailField { Room, Floor, Use, Formula, Increment, Deduction, Subtotal, Multiple, Total };

struct DetailPart {
    DetailField field;
    const char* header;
    const char* subHeader;
    double width;
};

constexpr std::uint32_t kGrey = 0xE4E4E4;       // header cells (COLORREF)
constexpr std::uint32_t kAmber = 0x30C7FF;      // group lines, inner group lines
constexpr std::uint32_t kLightRed = 0x7979FF;   // outer group lines

std::vector<DetailPart> DetailPartsOf(int mode)
{
    std::vector<DetailPart> parts;
    if (mode == 1 || mode == 4)
        parts.push_back({DetailField::Room, "'房号", "房号", 10});
    if (mode == 1 || mode == 2)
        parts.push_back({DetailField::Floor, "'楼层", "楼层", 10});
    for (const DetailPart& part : {DetailPart{DetailField::Use, "'描述", "描述", 10},
                                   DetailPart{DetailField::Formula, "'计算式", "计算式", mode == 5 ? 50.0 : 40.0},
                                   DetailPart{DetailField::Increment, "'增量", "增量", 10},
                                   DetailPart{DetailField::Deduction, "'扣减", "扣减", 7},
                                   DetailPart{DetailField::Subtotal, "'明细小计", "小计", 10},
                                   DetailPart{DetailField::Multiple, "'倍数", "倍数", 12},
                                   DetailPart{DetailField::Total, "'明细合计", "合计", 10}})
        parts.push_back(part);
    return parts;
}

std::vector<DetailsSheetColumn> SummaryColumnsOf(int mode)
{
    std::vector<DetailsSheetColumn> columns;
    if (mode == 4 || mode == 5)
        columns.push_back({"增量", "'定额编号", 8});
    // The bill summary's code, feature and unit stand where its grid has
    // them; the quantity summary has none of them.
    columns.push_back({"项目编码", "'项目编码", 14});
    columns.push_back({"项目名称", "'项目名称", 20});
    if (mode == 4 || mode == 5)
        columns.push_back({"项目名称及规格", "'项目名称及规格", 35});
    columns.insert(columns.end(), {{"项目特征描述", "'项目特征描述", 20},
                                   {"项目位置", "'项目位置", 15},
                                   {"单位", "'单位", 6},
                                   {"计量单位", "'计量单位", 6},
                                   {"工程量", "'工程量", 10},
                                   {"确认量", "'确认量", 10}});
    return columns;
}

// The grid column (from 1) whose header is exactly `text`, or -1.
long FindColumn(const TableSnapshot& table, const std::string& text)
{
    if (table.cells.empty())
        return -1;
    for (std::size_t c = 1; c < table.cells[0].size(); ++c)
        if (table.cells[0][c] == text)
            return static_cast<long>(c);
    return -1;
}

// The fills of the details sheet over the table's own look.
struct DetailsLooks {
    xlsx::CellLook plain, grey, amber, lightRed, unevaluated, deleted;
};

DetailsLooks DetailsLooksOf(const TableSnapshot& table)
{
    DetailsLooks looks{TableLook(table), {}, {}, {}, {}, {}};
    looks.grey = looks.amber = looks.lightRed = looks.unevaluated = looks.deleted = looks.plain;
    looks.unevaluated.fill = xlsx::FromColorRef(kUnevaluatedBack);
    looks.deleted.fill = xlsx::FromColorRef(frame::kDeletedLineColour);
    looks.grey.fill = xlsx::FromColorRef(kGrey);
    looks.amber.fill = xlsx::FromColorRef(kAmber);
    looks.lightRed.fill = xlsx::FromColorRef(kLightRed);
    return looks;
}

// Which of the grid's columns the details sheet shows and where: the
// grouping columns, the summary columns, the detail parts.
struct DetailsLayout {
    struct Shown {
        DetailsSheetColumn column;
        long gridColumn;
    };
    long group = -1, outer = -1, inner = -1;
    bool grouped = false;
    std::vector<Shown> summary;
    std::vector<DetailPart> details;
    std::uint16_t summaryWidth = 0;  // 序号, the group column and the summary columns
    std::uint16_t width = 0;         // with the detail parts
};

// The columns the table shows, looked up once.
DetailsLayout DetailsLayoutOf(const TableSnapshot& table, int mode)
{
    DetailsLayout layout;
    if (mode == 2)
        layout.group = FindColumn(table, "房号");
    else if (mode == 4)
        layout.group = FindColumn(table, "楼层");
    else if (mode == 5) {
        layout.outer = FindColumn(table, "楼层");
        layout.inner = FindColumn(table, "房号");
        if (layout.outer < 0 || layout.inner < 0)
            layout.outer = layout.inner = -1;
    }
    layout.grouped = layout.group >= 0 || layout.outer >= 0;
    for (const DetailsSheetColumn& column : SummaryColumnsOf(mode))
        if (const long at = FindColumn(table, column.tableHeader); at >= 0)
            layout.summary.push_back({column, at});
    layout.details = DetailPartsOf(mode);
    layout.summaryWidth = static_cast<std::uint16_t>(1 + (layout.grouped ? 1 : 0) + layout.summary.size());
    layout.width = static_cast<std::uint16_t>(layout.summaryWidth + layout.details.size());
    return layout;
}

// The details sheet line by line: a line is filled in `line` and `looks`,
// then written whole at its outline level. Every cell of a line is
// written, so the frame covers the whole block.
class DetailsLines {
public:
    DetailsLines(xlsx::Sheet& sheet, const DetailsLayout& layout, const DetailsLooks& fills)
        : line(layout.width), looks(layout.width, &fills.plain), m_sheet(sheet), m_layout(layout), m_fills(fills)
    {
    }

    void Flush(int level)
    {
        m_sheet.SetRow(m_next, m_next == 0 ? 28 : -1, level);
        for (std::uint16_t c = 0; c < m_layout.width; ++c)
            m_sheet.Write(m_next, c, line[c], *looks[c]);
        ++m_next;
        std::fill(line.begin(), line.end(), std::string());
        std::fill(looks.begin(), looks.end(), &m_fills.plain);
    }

    std::uint32_t Next() const { return m_next; }

    std::vector<std::string> line;
    std::vector<const xlsx::CellLook*> looks;

private:
    xlsx::Sheet& m_sheet;
    const DetailsLayout& m_layout;
    const DetailsLooks& m_fills;
    std::uint32_t m_next = 0;
};

// Row 1: the headers, all grey.
void WriteDetailsHeader(DetailsLines& out, const DetailsLayout& layout, const DetailsLooks& looks, int mode)
{
    out.line[0] = "'序号";
    std::uint16_t c = 1;
    if (layout.grouped)
        out.line[c++] = mode == 2 ? "'房号" : mode == 4 ? "'分部分项" : "'楼层/房号";
    for (const DetailsLayout::Shown& shown : layout.summary)
        out.line[c++] = shown.column.excelHeader;
    for (const DetailPart& part : layout.details)
        out.line[c++] = part.header;
    std::fill(out.looks.begin(), out.looks.end(), &looks.grey);
    out.Flush(0);
}

// The group lines above the summary lines: one for each group (in mode 5
// the floor, then each room within it), named as the lists name them.
class DetailsGroups {
public:
    DetailsGroups(DetailsLines& out, const DetailsLayout& layout, const DetailsLooks& looks)
        : m_out(out), m_layout(layout), m_looks(looks)
    {
    }

    // The grid line's group values (none when the sheet is not grouped).
    template <class Text>
    std::vector<std::string> ValuesOf(const Text& text) const
    {
        if (m_layout.group >= 0)
            return {text(m_layout.group)};
        if (m_layout.outer >= 0)
            return {text(m_layout.outer), text(m_layout.inner)};
        return {};
    }

    void Open(const std::vector<std::string>& values)
    {
        if (values.empty())
            return;
        if (m_layout.group >= 0) {
            Line("", values[0], m_looks.amber, 0);
            return;
        }
        if (m_previous != values[0]) {
            m_previous = values[0];
            Line("*", values[0], m_looks.lightRed, 0);
        }
        Line("**", values[1], m_looks.amber, 1);
    }

private:
    void Line(const char* mark, const std::string& value, const xlsx::CellLook& fill, int level)
    {
        m_out.line[0] = mark;
        m_out.line[1] = ShownGroupValue(value);
        std::fill(m_out.looks.begin(), m_out.looks.end(), &fill);
        m_out.Flush(level);
    }

    DetailsLines& m_out;
    const DetailsLayout& m_layout;
    const DetailsLooks& m_looks;
    std::optional<std::string> m_previous;
};

// The summary cells of a grid row from column `c` on.
template <class Text>
void PutSummaryCells(DetailsLines& out, const TableSnapshot& table, const DetailsLayout& layout, const Text& text)
{
    std::uint16_t c = layout.grouped ? 2 : 1;
    for (const DetailsLayout::Shown& shown : layout.summary) {
        out.line[c] = text(shown.gridColumn);
        if (table.marked[shown.gridColumn])
            out.line[c] = "'" + out.line[c];
        ++c;
    }
}

// A summary line numbered `number` with the detail parts' sub-headers; its
// summary cells span the lines of its calculation rows, pink as in the
// table when a row of it has no value.
template <class Text>
void WriteSummaryLine(DetailsLines& out, xlsx::Sheet& sheet, const TableSnapshot& table, const DetailsLayout& layout,
                      const DetailsLooks& looks, int number, std::size_t rowCount, const Text& text, int level,
                      bool unevaluated)
{
    if (rowCount > 0)
        for (std::uint16_t m = 0; m < layout.summaryWidth; ++m)
            sheet.MergeColumn(m, out.Next(), out.Next() + static_cast<std::uint32_t>(rowCount));
    out.line[0] = std::to_string(number);
    PutSummaryCells(out, table, layout, text);
    if (unevaluated)
        std::fill(out.looks.begin(), out.looks.begin() + layout.summaryWidth, &looks.unevaluated);
    std::uint16_t c = layout.summaryWidth;
    for (const DetailPart& part : layout.details) {
        out.line[c] = part.subHeader;
        out.looks[c++] = &looks.grey;
    }
    out.Flush(level);
}

// A norm line of the bill summary inside its bill row's group, after the
// bill row's calculation rows (which hold its rows): unnumbered, its code,
// name, unit and quantity in the summary columns.
template <class Text>
void WriteNormLine(DetailsLines& out, const TableSnapshot& table, const DetailsLayout& layout, const Text& text,
                   int level)
{
    PutSummaryCells(out, table, layout, text);
    out.Flush(level);
}

// One calculation row below its summary line, in the detail parts; a row
// deleted in review grey, as the review's panes draw it, since it still
// shows the formula it had.
void WriteCalculationLine(DetailsLines& out, const DetailsLayout& layout, const DetailsLooks& looks,
                          const ExportRow& row, int level)
{
    if (row.deleted)
        std::fill(out.looks.begin() + layout.summaryWidth, out.looks.end(), &looks.deleted);
    std::uint16_t c = layout.summaryWidth;
    for (const DetailPart& part : layout.details) {
        switch (part.field) {
        case DetailField::Room: out.line[c] = row.strBuwei; break;
        case DetailField::Floor: out.line[c] = row.strFenbu; break;
        case DetailField::Use: out.line[c] = row.strBeizhu; break;
        case DetailField::Formula: out.line[c] = DetailFormula(row); break;
        case DetailField::Increment: out.line[c] = row.increment; break;
        case DetailField::Deduction: out.line[c] = row.deduction; break;
        case DetailField::Subtotal: out.line[c] = row.subtotal; break;
        case DetailField::Multiple: out.line[c] = row.strXishu; break;
        case DetailField::Total: out.line[c] = DetailTotal(row); break;
        }
        ++c;
    }
    out.Flush(level);
}

// Widths: column 1 fitted, the others as their kind wants.
void SetDetailsWidths(xlsx::Sheet& sheet, const DetailsLayout& layout)
{
    sheet.FitColumns();
    std::uint16_t c = 1;
    if (layout.grouped)
        sheet.SetColumnWidth(c++, 10);
    for (const DetailsLayout::Shown& shown : layout.summary)
        sheet.SetColumnWidth(c++, shown.column.width);
    for (const DetailPart& part : layout.details)
        sheet.SetColumnWidth(c++, part.width);
}

}  // namespace

void ExportWithDetailsThread(JinduState& progress, const TableSnapshot& table, const fs::path& target)
{
    progress.SetTotal(static_cast<int>(table.cells.size()) + 1);
    const int mode = table.summaryMode;
    xlsx::Workbook book(target, true);
    xlsx::Sheet& sheet = book.AddSheet("Sheet1");
    StartTableSheet(sheet);
    sheet.OutlineButtonsAbove();
    if (mode != 1 && mode != 2 && mode != 4 && mode != 5) {
        book.Commit();
        FinishProgress(progress);
        return;
    }
    const DetailsLooks looks = DetailsLooksOf(table);
    const DetailsLayout layout = DetailsLayoutOf(table, mode);
    DetailsLines out(sheet, layout, looks);
    WriteDetailsHeader(out, layout, looks, mode);
    progress.Step();

    // The outline levels: group lines above summary lines above their rows.
    const int summaryLevel = mode == 5 && layout.grouped ? 2 : layout.grouped ? 1 : 0;
    DetailsGroups groups(out, layout, looks);
    // Summary lines are numbered as the table numbers them: norm lines and
    // headings take no number. Each group of the table comes once, its
    // lines in the table's order.
    const auto textOf = [&](std::size_t u) {
        return [&cells = table.cells[u]](long col) {
            return col >= 0 && static_cast<std::size_t>(col) < cells.size() ? cells[col] : std::string();
        };
    };
    std::vector<int> numbers(table.cells.size(), 0);
    int number = 0;
    for (std::size_t u = 1; u < table.cells.size(); ++u)
        if (LineOf(table, u) == GridLine::Entry)
            numbers[u] = ++number;
    const std::vector<TableGroup> lineGroups = GroupTableLines(
        table.cells.empty() ? 0 : table.cells.size() - 1,
        [&](std::size_t i) { return RoleOf(table, i + 1); },
        [&](std::size_t i) { return groups.ValuesOf(textOf(i + 1)); });
    for (const TableGroup& group : lineGroups) {
        groups.Open(group.values);
        for (const std::size_t i : group.lines) {
            const std::size_t u = i + 1;
            const auto text = textOf(u);
            switch (LineOf(table, u)) {
            case GridLine::Heading:
                out.line[1] = text(1);
                out.Flush(layout.grouped ? summaryLevel : 0);
                break;
            case GridLine::NormLine:
                WriteNormLine(out, table, layout, text, summaryLevel + 1);
                break;
            case GridLine::Entry: {
                static const std::vector<ExportRow> kNoRows;
                const std::vector<ExportRow>& rows = u < table.entryRows.size() ? table.entryRows[u] : kNoRows;
                WriteSummaryLine(out, sheet, table, layout, looks, numbers[u], rows.size(), text, summaryLevel,
                                 u < table.unevaluated.size() && table.unevaluated[u]);
                for (const ExportRow& row : rows)
                    WriteCalculationLine(out, layout, looks, row, summaryLevel + 1);
                break;
            }
            }
            progress.Step();
        }
    }
    SetDetailsWidths(sheet, layout);
    book.Commit();
    FinishProgress(progress);
}

ExportRow SnapshotRow(const RowData& row, const RowCounting& counting)
{
    ExportRow copy;
    copy.strDrawName = row.strDrawName;
    copy.strFenbu = row.strFenbu;
    copy.strBuwei = row.strBuwei;
    copy.strMingcheng = row.strMingcheng;
    copy.strGuige = row.strGuige;
    copy.strBeizhu = row.strBeizhu;
    copy.strDanwei = row.strDanwei;
    copy.strGong = row.strGong;
    copy.strQingdan = row.strQingdan;
    copy.strDinge = row.strDinge;
    copy.strXishu = row.strXishu;
    static const IncrementVariables kNone;
    const IncrementVariables& increments = counting.increments ? *counting.increments : kNone;
    copy.quantity = SummaryRowQuantity(row, counting.variables, increments, counting.review);
    copy.decimals = calc::CountedDecimals(row.strDian);
    copy.increment = row.strDinge.empty() ? std::string() : ExpandBraceVariables(increments, row.strDinge);
    copy.deduction = row.strQingdan.empty() ? std::string() : ExpandBraceVariables(increments, row.strQingdan);
    // The subtotal is what the quantity was taken from before the multiple;
    // a row deleted in review was taken as 0.
    if (counting.review && row.iDelFlag == 1) {
        copy.subtotal = "0";
    } else if (std::string errors = IncrementErrors(increments, row.strDinge, row.strQingdan); !errors.empty()) {
        copy.subtotal = std::move(errors);
    } else {
        std::string formula = row.strGong;
        CutAtEquals(formula);
        EvaluateExpression(counting.variables, FormulaWithIncrements(increments, formula, row.strDinge, row.strQingdan),
                           1.0, copy.subtotal, copy.decimals);
    }
    const DetailAmounts shown = DetailRowAmounts(row, counting.variables, increments, counting.review);
    copy.shownSubtotal = shown.subtotal;
    copy.shownTotal = shown.total;
    copy.unevaluated = shown.unevaluated;
    copy.deleted = counting.review && row.iDelFlag == 1;
    for (const auto& child : row.listChild)
        copy.children.push_back(SnapshotRow(*child, counting));
    return copy;
}

TableSnapshot SnapshotGrid(const CVuRaVO& grid)
{
    TableSnapshot table;
    const long columns = grid.ColumnGetCount();
    for (long col = 0; col < columns; ++col) {
        table.marked.push_back(grid.CellGetItemData(0, col) == 1);
        table.widths.push_back(grid.ColumnGetWidth(col));
    }
    for (long row = 0; row < grid.RowGetCount(); ++row) {
        std::vector<std::string>& cells = table.cells.emplace_back();
        for (long col = 0; col < columns; ++col)
            cells.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        table.unevaluated.push_back(row > 0 && columns > 0 && grid.CellGetItemData(row, 0) == kUnevaluatedRowMark);
    }
    long size = 0;
    if (columns > 0 && grid.RowGetCount() > 0)
        grid.CellGetTextFontProperty(0, 0, "fontsize").ToLong(&size);
    table.fontSize = static_cast<double>(size);
    return table;
}

std::string ExportWorkbookName(const Project* project, const std::string& part)
{
    std::string name = project ? project->strName : std::string();
    if (!part.empty()) {
        if (!name.empty())
            name += '-';
        name += part;
    }
    if (name.empty())
        name = "导出";
    // The name offered is one file name; a slash in a drawing's name would
    // make it a path.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::filesystem::path ChooseExportWorkbook(wxWindow* parent, const Project* project, const std::string& part)
{
    return ChooseFileToSave(parent, "导出到Excel文件", platform::ToWx(ExportWorkbookName(project, part) + ".xlsx"),
                            platform::ToWx("Excel文件(*.xlsx)|*.xlsx|所有文件(*.*)|*.*"), ".xlsx", true,
                            project ? platform::Utf8Path(project->strFolder) : std::filesystem::path());
}

void RunWorkbookExport(wxWindow* parent, const std::filesystem::path& target,
                       const std::function<bool(JinduState&)>& work, int total)
{
    bool written = false;
    try {
        RunWithJindu(parent, [&](JinduState& progress) { written = work(progress); }, total);
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, platform::ToWx("数据没有输出到Excel表：") + platform::PathToWx(target), e);
        return;
    }
    if (written)
        InformExportedTo(parent, target);
}

bool OffersExportWithDetails(const std::string& kind)
{
    // Only the summaries have rows behind their lines: the statistics' cells
    // and the calculation detail's rows have none to list.
    return kind == kSummaryTable || kind == kBillSummaryTable;
}
