// The quantity table window's workbooks, written from hand-made copies of
// a table and read back through openpyxl.
#include "export/TableExport.h"

#include "Ordaline/Records.h"
#include "ui/DialogJindu.h"
#include "support/TempDir.h"
#include "platform/NumberFormat.h"
#include "support/WorkbookDump.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::DumpedSheet;

namespace {

class TableExportTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    OwnJinduState progress;
    // What the rows are counted with, as the project holds it.
    CValueMap variables;
    IncrementVariables increments;
    bool review = false;

    fs::path Target(const char* name) const { return dir.Path() / name; }

    // A grid of texts, row 0 the header; every column 96 pixels wide.
    static TableSnapshot Grid(std::vector<std::vector<std::string>> cells, std::vector<bool> marked = {})
    {
        TableSnapshot table;
        table.cells = std::move(cells);
        const std::size_t columns = table.cells.empty() ? 0 : table.cells[0].size();
        table.marked = marked.empty() ? std::vector<bool>(columns, false) : std::move(marked);
        table.widths.assign(columns, 96);
        table.fontSize = 10;
        return table;
    }

    // A calculation row with an increment of 0.5, copied as the commands
    // copy it: counted as the summary counts it.
    ExportRow Row(const char* floor, const char* room, const char* formula, const char* multiple,
                  const char* drawing = "一层", std::vector<ExportRow> children = {})
    {
        RowData row;
        row.strDrawName = drawing;
        row.strFenbu = floor;
        row.strBuwei = room;
        row.strMingcheng = "墙面";
        row.strBeizhu = "抹灰";
        row.strDanwei = "m2";
        row.strGong = formula;
        row.strXishu = multiple;
        row.strDinge = "0.5";
        row.strQingdan = "";
        ExportRow copy = SnapshotRow(row, RowCounting{&variables, &increments, review});
        copy.children = std::move(children);
        return copy;
    }

    static std::vector<std::string> RowValues(const DumpedSheet& sheet, int row, int columns)
    {
        std::vector<std::string> values;
        for (int c = 0; c < columns; ++c)
            values.push_back(sheet.Value(std::string(1, static_cast<char>('A' + c)) + std::to_string(row)));
        return values;
    }
};

TEST_F(TableExportTest, GridAsShownKeepsMarkedColumnsAsTextAndFreezesItsHeader)
{
    TableSnapshot table = Grid({{"序号", "项目名称", "工程量", "单位"},
                                {"1", "=1+1", "12.50", "m"},
                                {"2", "墙面", "3-4", ""}},
                               {true, false, false, false});
    ExportGridToExcelThread(progress, table, Target("grid.xlsx"));

    const auto sheets = testsupport::DumpWorkbook(Target("grid.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    const DumpedSheet& sheet = sheets[0];
    EXPECT_EQ(sheet.freeze, "A2");
    EXPECT_FALSE(sheet.gridlines);
    EXPECT_EQ(sheet.heights.at(1), 28);
    EXPECT_EQ(RowValues(sheet, 1, 4), (std::vector<std::string>{"序号", "项目名称", "工程量", "单位"}));
    EXPECT_EQ(sheet.Cell("A2").type, "s");  // a marked column, though "1" reads as a number
    EXPECT_EQ(sheet.Cell("B2").type, "s");
    EXPECT_EQ(sheet.Value("B2"), "=1+1");
    EXPECT_EQ(sheet.Cell("C2").type, "n");
    EXPECT_EQ(sheet.Cell("C2").format, "0.00");
    EXPECT_EQ(sheet.Cell("C3").type, "s");
    // The whole block is framed in silver, empty cells included.
    EXPECT_EQ(sheet.Cell("D3").border, "C0C0C0");
    EXPECT_EQ(sheet.Cell("A1").border, "C0C0C0");
    // A column with texts fits them; the grid's 96 pixels give 12 otherwise.
    EXPECT_EQ(sheet.widths.at(2), 9);
    EXPECT_EQ(progress.Pos().load(), progress.Max().load());
}

TEST_F(TableExportTest, NumberedDetailHasASheetPerDrawingWithValidDistinctNames)
{
    TableSnapshot table = Grid({{"序号"}});
    const std::string forty(40, 'd');
    table.drawings = {"a/b", "A", "a", forty, "空图"};
    variables["L"] = CValue(4.0);
    table.variables = variables;
    ExportRow main = Row("1F", "厨房", "2*3=6", "2", "a/b",
                         {Row("1F", "厨房", "", "1", "a/b"), Row("1F", "厨房", "L*2", "1", "a/b")});
    table.rows = {main, Row("2F", "客厅", "1+1", "1", "a"), Row("2F", "x", "7", "1", "A"),
                  Row("3F", "x", "1", "1", "other")};
    ASSERT_TRUE(ExportDetailToExcelThread(progress, table, Target("detail.xlsx")));

    const auto sheets = testsupport::DumpWorkbook(Target("detail.xlsx"));
    ASSERT_EQ(sheets.size(), 5u);
    std::vector<std::string> names;
    for (const DumpedSheet& sheet : sheets)
        names.push_back(sheet.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a_b", "A", "a(2)", std::string(31, 'd'), "空图"}));
    const DumpedSheet& first = sheets[0];
    EXPECT_EQ(first.freeze, "A2");
    EXPECT_EQ(RowValues(first, 1, 13),
              (std::vector<std::string>{"序号", "楼层", "房号", "项目名称", "项目位置", "描述", "单位", "计算式", "扣减",
                                        "增量", "小计", "倍数", "合计"}));
    // 小计 and 合计 take the increment as the summary does: (6 + 0.5) × 2.
    EXPECT_EQ(RowValues(first, 2, 13), (std::vector<std::string>{"1", "1F", "厨房", "墙面", "", "抹灰", "m2", "2*3",
                                                                 "", "0.5", "6.5", "2", "13"}));
    for (const char* number : {"A2", "A3", "A4", "J2", "H2"})
        EXPECT_EQ(first.Cell(number).type, "s") << number;
    EXPECT_EQ(first.Value("A3"), "1.1");
    EXPECT_EQ(first.Value("A4"), "1.2");
    // With the row's decimals ("" gives 2), as the calculation detail shows them.
    EXPECT_EQ(first.Cell("K2").format, "0.00");
    EXPECT_EQ(first.Cell("M2").format, "0.00");
    // An empty formula is "0"; a variable of the project takes its value.
    EXPECT_EQ(first.Value("H3"), "0");
    EXPECT_EQ(first.Value("K3"), "0.5");
    EXPECT_EQ(first.Value("K4"), "8.5");
    EXPECT_EQ(sheets[2].Value("A2"), "1");  // every sheet counts from 1
    EXPECT_TRUE(sheets[4].cells.count("A2") == 0);
}

TEST_F(TableExportTest, NumberedDetailOfAProjectWithoutDrawingsWritesNothing)
{
    TableSnapshot table = Grid({{"序号"}});
    table.rows = {Row("1F", "a", "1", "1")};
    EXPECT_FALSE(ExportDetailToExcelThread(progress, table, Target("none.xlsx")));
    EXPECT_FALSE(fs::exists(Target("none.xlsx")));
}

TEST_F(TableExportTest, GroupedSummaryHasASheetPerRoomInTheListsOrderTheRowsWithoutOneLast)
{
    TableSnapshot table = Grid({{"序号", "房号", "项目名称", "工程量"},
                                {"1", "厨房", "墙面", "1.50"},
                                {"2", "客厅", "地面", "2"},
                                {"3", "厨房", "顶棚", "3"},
                                {"4", "", "踢脚", "4"}},
                               {true, false, false, false});
    table.lastFillMode = 2;
    // 客厅's row has no value: it stays pink on its sheet.
    table.unevaluated = {0, 0, 1, 0, 0};
    ASSERT_TRUE(ExportGroupedSummaryToExcelThread(progress, table, Target("grouped.xlsx")));

    const auto sheets = testsupport::DumpWorkbook(Target("grouped.xlsx"));
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].name, "厨房");
    EXPECT_EQ(sheets[1].name, "客厅");
    EXPECT_EQ(sheets[2].name, "空");
    EXPECT_EQ(RowValues(sheets[0], 1, 4), (std::vector<std::string>{"房号", "项目名称", "工程量", ""}));
    EXPECT_EQ(RowValues(sheets[0], 2, 3), (std::vector<std::string>{"厨房", "墙面", "1.5"}));
    EXPECT_EQ(RowValues(sheets[0], 3, 3), (std::vector<std::string>{"厨房", "顶棚", "3"}));
    EXPECT_EQ(sheets[0].Value("A4"), "");
    EXPECT_EQ(RowValues(sheets[2], 2, 3), (std::vector<std::string>{"", "踢脚", "4"}));
    EXPECT_EQ(sheets[1].Cell("B2").fill, "FFC8C8");
    EXPECT_EQ(sheets[0].Cell("B2").fill, "-");
    for (const DumpedSheet& sheet : sheets)
        EXPECT_EQ(sheet.freeze, "A2") << sheet.name;

    // A grid without data rows writes no file and keeps the earlier one.
    std::ofstream(Target("kept.xlsx")) << "earlier";
    EXPECT_FALSE(ExportGroupedSummaryToExcelThread(progress, Grid({{"序号", "房号"}}), Target("kept.xlsx")));
    EXPECT_EQ(fs::file_size(Target("kept.xlsx")), 7u);
}

// Mode 1: each summary line with its sub-header, its calculation rows one
// level below it and its summary cells merged down over them.
TEST_F(TableExportTest, WithDetailsByItemNameGroupsAndMergesTheCalculationRows)
{
    TableSnapshot table = Grid({{"序号", "项目名称", "单位", "工程量", "确认量"},
                                {"1", "墙面", "m2", "12.50", ""},
                                {"2", "地面", "m2", "4", ""}},
                               {true, false, false, false, false});
    table.summaryMode = 1;
    table.entryRows = {{}, {Row("1F", "厨房", "2*3=6", "2"), Row("1F", "厨房", "", "1")}, {Row("2F", "客厅", "bad(", "1")}};
    // 地面's row has no value: its summary cells stay pink as in the table.
    table.unevaluated = {0, 0, 1};
    ExportWithDetailsThread(progress, table, Target("details1.xlsx"));

    const auto sheets = testsupport::DumpWorkbook(Target("details1.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    const DumpedSheet& sheet = sheets[0];
    // 项目位置 is not shown: the columns after it move left.
    EXPECT_EQ(RowValues(sheet, 1, 14),
              (std::vector<std::string>{"序号", "项目名称", "单位", "工程量", "确认量", "房号", "楼层", "描述", "计算式",
                                        "增量", "扣减", "明细小计", "倍数", "明细合计"}));
    EXPECT_EQ(RowValues(sheet, 2, 14), (std::vector<std::string>{"1", "墙面", "m2", "12.5", "", "房号", "楼层", "描述",
                                                                 "计算式", "增量", "扣减", "小计", "倍数", "合计"}));
    // The subtotal and total the summary counted: (6 + 0.5) × 2, with the
    // row's decimals (2 when it keeps none).
    EXPECT_EQ(RowValues(sheet, 3, 14), (std::vector<std::string>{"", "", "", "", "", "厨房", "1F", "抹灰", "2*3",
                                                                 "0.5", "", "6.5", "2", "13"}));
    EXPECT_EQ(sheet.Cell("L3").format, "0.00");
    EXPECT_EQ(sheet.Cell("N3").format, "0.00");
    EXPECT_EQ(sheet.Value("I4"), "0");
    // A formula that does not evaluate: no subtotal, a total of 0.
    EXPECT_EQ(sheet.Value("L6"), "");
    EXPECT_EQ(sheet.Value("N6"), "0");
    EXPECT_EQ(sheet.Cell("D2").format, "0.00");
    EXPECT_EQ((std::vector<int>{sheet.Level(2), sheet.Level(3), sheet.Level(4), sheet.Level(5), sheet.Level(6)}),
              (std::vector<int>{0, 1, 1, 0, 1}));
    std::vector<std::string> merges = sheet.merges;
    std::sort(merges.begin(), merges.end());
    EXPECT_EQ(merges, (std::vector<std::string>{"A2:A4", "A5:A6", "B2:B4", "B5:B6", "C2:C4", "C5:C6", "D2:D4",
                                                "D5:D6", "E2:E4", "E5:E6"}));
    EXPECT_EQ(sheet.Cell("A1").fill, "E4E4E4");
    EXPECT_EQ(sheet.Cell("F2").fill, "E4E4E4");
    EXPECT_EQ(sheet.Cell("B2").fill, "-");
    EXPECT_EQ(sheet.Cell("B5").fill, "FFC8C8");
    EXPECT_EQ(sheet.Cell("F5").fill, "E4E4E4");
    EXPECT_FALSE(sheet.summaryBelow);
    EXPECT_EQ(sheet.freeze, "A2");
    EXPECT_EQ(sheet.heights.at(1), 28);
    EXPECT_EQ(sheet.widths.at(2), 20);
    EXPECT_EQ(sheet.widths.at(9), 40);
}

TEST_F(TableExportTest, WithDetailsByRoomOpensAnAmberLineForEachRoom)
{
    TableSnapshot table = Grid({{"序号", "房号", "项目名称", "工程量"},
                                {"1", "A", "墙面", "1"},
                                {"2", "A", "地面", "2"},
                                {"3", "B", "墙面", "3"}});
    table.summaryMode = 2;
    variables["L"] = CValue(2.5);
    table.entryRows = {{}, {Row("1F", "A", "1", "1")}, {}, {Row("1F", "B", "L", "1")}};
    ExportWithDetailsThread(progress, table, Target("details2.xlsx"));

    const auto sheets = testsupport::DumpWorkbook(Target("details2.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    const DumpedSheet& sheet = sheets[0];
    EXPECT_EQ(RowValues(sheet, 1, 4), (std::vector<std::string>{"序号", "房号", "项目名称", "工程量"}));
    // Rows: 2 line A, 3 summary 1, 4 its row, 5 summary 2, 6 line B, 7 summary 3, 8 its row.
    EXPECT_EQ(RowValues(sheet, 2, 2), (std::vector<std::string>{"", "A"}));
    EXPECT_EQ(RowValues(sheet, 3, 4), (std::vector<std::string>{"1", "", "墙面", "1"}));
    EXPECT_EQ(sheet.Value("A5"), "2");
    EXPECT_EQ(RowValues(sheet, 6, 2), (std::vector<std::string>{"", "B"}));
    EXPECT_EQ(sheet.Value("A7"), "3");
    EXPECT_EQ(sheet.Value("J8"), "3");  // the project's variable and the increment
    for (const char* cell : {"A2", "B2", "L2", "A6", "L6"})
        EXPECT_EQ(sheet.Cell(cell).fill, "FFC730") << cell;
    std::vector<int> levels;
    for (int row = 2; row <= 8; ++row)
        levels.push_back(sheet.Level(row));
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 1, 0, 1, 2}));
}

TEST_F(TableExportTest, WithDetailsByFloorAndRoomNestsThreeLevels)
{
    TableSnapshot table = Grid({{"序号", "楼层", "房号", "项目名称"},
                                {"1", "1", "a", "墙面"},
                                {"2", "1", "b", "墙面"},
                                {"3", "2", "a", "墙面"}});
    table.summaryMode = 5;
    table.entryRows = {{}, {Row("1", "a", "1", "1")}, {Row("1", "b", "1", "1")}, {Row("2", "a", "1", "1")}};
    ExportWithDetailsThread(progress, table, Target("details5.xlsx"));

    const auto sheets = testsupport::DumpWorkbook(Target("details5.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    const DumpedSheet& sheet = sheets[0];
    EXPECT_EQ(sheet.Value("B1"), "楼层/房号");
    std::vector<std::string> marks;
    std::vector<int> levels;
    std::vector<std::string> fills;
    for (int row = 2; row <= 12; ++row) {
        marks.push_back(sheet.Value("A" + std::to_string(row)) + "|" + sheet.Value("B" + std::to_string(row)));
        levels.push_back(sheet.Level(row));
        fills.push_back(sheet.Cell("A" + std::to_string(row)).fill);
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"*|1", "**|a", "1|", "|", "**|b", "2|", "|", "*|2", "**|a", "3|", "|"}));
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 3, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(fills[0], "FF7979");
    EXPECT_EQ(fills[1], "FFC730");
    EXPECT_EQ(fills[2], "-");
    EXPECT_EQ(sheet.widths.at(5), 50);  // 计算式 is wider in this mode
}

TEST_F(TableExportTest, WithDetailsInAModeWithoutLayoutWritesOneEmptyFrozenSheet)
{
    TableSnapshot table = Grid({{"序号", "系统"}, {"1", "x"}});
    table.summaryMode = 3;
    ExportWithDetailsThread(progress, table, Target("details3.xlsx"));
    const auto sheets = testsupport::DumpWorkbook(Target("details3.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(sheets[0].cells.empty());
    EXPECT_EQ(sheets[0].freeze, "A2");
}


// Each detail line shows what the summary counted for its row: the formula
// with its increment and deduction (an increment variable expanded), 0 for
// a row deleted in review and for a row without value, each row with the
// 3 decimals it is kept with; the lines add up to the summary line's 8.78.
TEST_F(TableExportTest, WithDetailsLinesShowWhatTheSummaryCountedAndAddUpToTheirLine)
{
    increments.values["门窗&M1"] = "1.89*2.1";
    review = true;
    struct Case {
        const char* formula;
        const char* increment;
        const char* deduction;
        int deleted;
        const char* shownIncrement;
        const char* shownDeduction;
        const char* subtotal;
        const char* total;
    };
    const Case cases[] = {
        {"3.2*2.5", "0.5", "{门窗&M1}", 0, "0.5", "1.89*2.1", "4.531", "4.531"},
        {"1.005*3", "", "", 0, "", "", "3.015", "3.015"},
        {"4", "", "", 1, "", "", "0", "0"},                                      // deleted in review
        {"2", "{门窗&M9}", "", 0, "错误：门窗&M9没有匹配值", "", "(增)错误：门窗&M9没有匹配值", "0"},  // no value
        {"1.234", "", "", 0, "", "", "1.234", "1.234"},
    };
    TableSnapshot table = Grid({{"序号", "项目名称", "工程量"}, {"1", "墙面", "8.78"}}, {true, false, false});
    table.summaryMode = 1;
    table.entryRows.resize(2);
    for (const Case& c : cases) {
        RowData row;
        row.strMingcheng = "墙面";
        row.strGong = c.formula;
        row.strDinge = c.increment;
        row.strQingdan = c.deduction;
        row.strXishu = "1";
        row.strDian = "3";
        row.iDelFlag = c.deleted;
        table.entryRows[1].push_back(SnapshotRow(row, RowCounting{&variables, &increments, review}));
    }
    ExportWithDetailsThread(progress, table, Target("counted.xlsx"));

    const auto sheets = testsupport::DumpWorkbook(Target("counted.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    const DumpedSheet& sheet = sheets[0];
    ASSERT_EQ(RowValues(sheet, 1, 13),
              (std::vector<std::string>{"序号", "项目名称", "工程量", "房号", "楼层", "描述", "计算式", "增量", "扣减",
                                        "明细小计", "倍数", "明细合计", ""}));
    double sum = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.formula);
        const std::string at = std::to_string(3 + i);
        // The deleted row says so before its formula.
        EXPECT_EQ(sheet.Value("G" + at), (c.deleted ? std::string("（已删除）") : std::string()) + c.formula);
        EXPECT_EQ(sheet.Value("H" + at), c.shownIncrement);
        EXPECT_EQ(sheet.Value("I" + at), c.shownDeduction);
        EXPECT_EQ(sheet.Value("J" + at), c.subtotal);
        EXPECT_EQ(sheet.Value("L" + at), c.total);
        // A deleted row still shows its formula: its line says it is deleted
        // in the review's grey.
        for (const char* col : {"D", "G", "L"})
            EXPECT_EQ(sheet.Cell(col + at).fill, c.deleted ? "9E9E9E" : "-") << col;
        sum += std::stod(sheet.Value("L" + at));
    }
    EXPECT_EQ(platform::FormatFixed(sum, 2), "8.78");
}

// The bill summary by floor: each bill row's norm lines go with it to its
// floor's sheet, and the 未套清单项目 heading goes before the unbilled rows
// of each sheet that holds some; no sheet "空", no sheet of the heading alone.
TEST_F(TableExportTest, PagedBillSummaryKeepsNormLinesWithTheirBillRowAndHeadsTheUnbilledRows)
{
    TableSnapshot table = Grid({{"序号", "楼层", "项目编码", "项目名称", "工程量"},
                                {"1", "1F", "011105003001", "块料踢脚线", "3"},
                                {"", "", "1-1", "踢脚线", "3"},
                                {"2", "2F", "011105003001", "块料踢脚线", "4"},
                                {"", "", "1-1", "踢脚线", "2.5"},
                                {"", "", "1-2", "踢脚线", "1.5"},
                                {"", "未套清单项目", "", "", ""},
                                {"3", "1F", "", "墙面", "4.53"},
                                {"4", "3F", "", "墙面", "0"}},
                               {true, false, true, false, false});
    table.lastFillMode = 4;
    table.lines = {GridLine::Heading, GridLine::Entry,   GridLine::NormLine, GridLine::Entry, GridLine::NormLine,
                   GridLine::NormLine, GridLine::Heading, GridLine::Entry,    GridLine::Entry};
    ASSERT_TRUE(ExportGroupedSummaryToExcelThread(progress, table, Target("bill-paged.xlsx")));

    const auto sheets = testsupport::DumpWorkbook(Target("bill-paged.xlsx"));
    std::vector<std::vector<std::string>> shown;
    for (const DumpedSheet& sheet : sheets) {
        std::vector<std::string>& lines = shown.emplace_back(1, sheet.name);
        for (int row = 2; !sheet.Value("B" + std::to_string(row)).empty() || !sheet.Value("A" + std::to_string(row)).empty(); ++row)
            lines.push_back(sheet.Value("A" + std::to_string(row)) + "|" + sheet.Value("B" + std::to_string(row)) + "|" +
                            sheet.Value("D" + std::to_string(row)));
    }
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{
                         {"1F", "1F|011105003001|3", "|1-1|3", "未套清单项目||", "1F||4.53"},
                         {"2F", "2F|011105003001|4", "|1-1|2.5", "|1-2|1.5"},
                         {"3F", "未套清单项目||", "3F||0"},
                     }));
}

// With details: a bill row's norm lines follow its calculation rows inside
// its group, unnumbered and opening no group; each floor opens once, its
// unbilled rows under the heading inside it, numbered as the grid numbers
// them.
TEST_F(TableExportTest, WithDetailsKeepsNormLinesInTheirBillRowsGroup)
{
    TableSnapshot table = Grid({{"序号", "楼层", "项目编码", "项目名称", "工程量"},
                                {"1", "1F", "011105003001", "块料踢脚线", "3"},
                                {"", "", "1-1", "踢脚线", "3"},
                                {"2", "2F", "011105003001", "块料踢脚线", "4"},
                                {"", "", "1-1", "踢脚线", "2.5"},
                                {"", "", "1-2", "踢脚线", "1.5"},
                                {"", "未套清单项目", "", "", ""},
                                {"3", "1F", "", "墙面", "1"}},
                               {true, false, true, false, false});
    table.summaryMode = 4;
    table.lines = {GridLine::Heading, GridLine::Entry,    GridLine::NormLine, GridLine::Entry,
                   GridLine::NormLine, GridLine::NormLine, GridLine::Heading,  GridLine::Entry};
    table.entryRows = {{}, {Row("1F", "a", "2.5", "1")}, {}, {Row("2F", "a", "2", "1"), Row("2F", "a", "1", "1")},
                       {}, {}, {}, {Row("1F", "a", "0.5", "1")}};
    ExportWithDetailsThread(progress, table, Target("bill-details.xlsx"));

    const auto sheets = testsupport::DumpWorkbook(Target("bill-details.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    const DumpedSheet& sheet = sheets[0];
    // A 序号, B 分部分项, C 项目编码, D 项目名称, E 工程量, then the details
    // (房号, 描述, 计算式, 增量, 扣减, 明细小计, 倍数, 明细合计: M).
    std::vector<std::string> lines;
    for (int row = 2; row <= 14; ++row) {
        const std::string at = std::to_string(row);
        lines.push_back(std::to_string(sheet.Level(row)) + "|" + sheet.Value("A" + at) + "|" + sheet.Value("B" + at) +
                        "|" + sheet.Value("C" + at) + "|" + sheet.Value("E" + at) + "|" + sheet.Value("M" + at));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "0||1F|||",
                         "1|1||011105003001|3|合计",
                         "2|||||3",
                         "2|||1-1|3|",
                         "1||未套清单项目|||",
                         "1|3|||1|合计",
                         "2|||||1",
                         "0||2F|||",
                         "1|2||011105003001|4|合计",
                         "2|||||2.5",
                         "2|||||1.5",
                         "2|||1-1|2.5|",
                         "2|||1-2|1.5|",
                     }));
    EXPECT_EQ(sheet.Value("A15"), "");
}

}  // namespace
