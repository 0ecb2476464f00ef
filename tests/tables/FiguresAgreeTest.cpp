// Figures a user reads side by side agree on their face: one figure shows
// with the same decimals wherever it stands (a summary's 工程量 and its
// (送审)工程量, a statistics line's cells and its 合计, the calculation
// detail and its paged workbook), and a row without value is pink wherever
// its line goes (the calculation detail, the pricing lines, their workbooks).
#include "tables/WorkbookExportFixture.h"

#include "platform/WxText.h"
#include "support/WorkbookDump.h"
#include "tables/DialogGrid.h"
#include "tables/fill/TableFill.h"
#include "tables/fill/TableKinds.h"
#include "ui/CommandIds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace reconciletest;

namespace {

using Texts = std::vector<std::string>;

// A shown number in thousandths (an empty text is none: -1).
long Milli(const std::string& text)
{
    return text.empty() ? -1 : std::lround(std::strtod(text.c_str(), nullptr) * 1000);
}

class FiguresAgreeTest : public WorkbookExportTest {
protected:
    void SetUp() override
    {
        WorkbookExportTest::SetUp();
        ProjectCommandChoosers choosers;
        choosers.saveFile = [this](wxWindow*, const wxString&, const wxString&) { return chosen; };
        choosers.chooseFolder = [this](wxWindow*, const wxString&) { return fs::path(submitted); };
        SetProjectCommandChoosers(choosers);
    }

    // The rows' decimals (strDian) and units by item name, as the data
    // table stores them.
    static void SetRowFields(const std::string& in, const std::map<std::string, std::pair<const char*, const char*>>& byName)
    {
        auto db = platform::Database::Open(fs::path(in) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
        for (const auto& [name, fields] : byName) {
            auto update = db.Prepare("UPDATE Row SET strDian=?, strDanwei=? WHERE strMingcheng=?");
            update.Bind(1, fields.first);
            update.Bind(2, fields.second);
            update.Bind(3, name);
            update.Step();
        }
    }

    // Runs an export command into a workbook of its own and reads it back;
    // `paged` answers the output question where it is asked.
    std::vector<testsupport::DumpedSheet> Export(CTableView* view, int id, bool paged = false)
    {
        const fs::path book = ExportWorkbook(view, id, paged);
        return book.empty() ? std::vector<testsupport::DumpedSheet>{} : testsupport::DumpWorkbook(book);
    }

    // The sheet's row (from 1) whose column `col` (a letter) reads `text`, 0 when none.
    static int SheetRowOf(const testsupport::DumpedSheet& sheet, char col, const std::string& text)
    {
        for (int row = 1; row < 200; ++row)
            if (sheet.Value(std::string(1, col) + std::to_string(row)) == text)
                return row;
        return 0;
    }
    // The letter of the sheet's column titled `title` in row 1, 0 when none.
    static char SheetColumn(const testsupport::DumpedSheet& sheet, const std::string& title)
    {
        for (char c = 'A'; c <= 'Z'; ++c)
            if (sheet.Value(std::string(1, c) + "1") == title)
                return c;
        return 0;
    }

    // The statistics by floor (1F, 2F, 3F) as opened: each line's figures
    // (its floors' cells and 合计) by item name, the foot's under "合计";
    // each line's cells add up to its 合计 as shown.
    std::map<std::string, Texts> StatisticsFigures()
    {
        std::map<std::string, Texts> figures;
        CTableView* view = OpenTableOfKind(kStatisticsTable);
        if (!view) {
            ADD_FAILURE() << "no statistics";
            return figures;
        }
        EXPECT_EQ(view->m_iSummaryMode, 4);
        const CVuRaVO& grid = view->m_Grid;
        EXPECT_EQ(Row(grid, 0), (Texts{"序号", "项目名称", "项目位置", "单位", "1F", "2F", "3F", "合计"}));
        for (long line = 1; line < grid.RowGetCount(); ++line) {
            const Texts texts = Row(grid, line);
            figures[texts[1]] = Texts(texts.begin() + 4, texts.end());
            long sum = 0;
            for (std::size_t c = 4; c + 1 < texts.size(); ++c)
                sum += std::max(0L, Milli(texts[c]));
            EXPECT_EQ(sum, Milli(texts.back()))
                << texts[1] << " adds up to " << sum / 1000.0 << " beside " << texts.back();
        }
        return figures;
    }

    // Both readers of grid rows: every cell, or the cells under titles.
    using TablePanesTest::Row;
    using ReconcileTest::Row;
};

// The own and the submitted project hold the same rows: 3 × 1.005 with 3
// decimals (3.015), 0.008 with 3 decimals, 7 with none. Linked from the
// folder or from the summary's own workbook, each (送审)工程量 reads as the
// 工程量 beside it, and no change shows.
TEST_F(FiguresAgreeTest, TheSubmittedQuantityShowsWithTheDecimalsOfTheQuantityBesideIt)
{
    const std::vector<panestest::PaneRow> rows = {Own("防水涂料", "", "1.005"), Own("防水涂料", "", "1.005"),
                                                  Own("防水涂料", "", "1.005"), Own("密封胶", "", "0.008"),
                                                  Own("踢脚线", "", "7")};
    const std::map<std::string, std::pair<const char*, const char*>> fields = {
        {"防水涂料", {"3", "m2"}}, {"密封胶", {"3", "m"}}, {"踢脚线", {"0", "m"}}};
    StoreRows(rows);
    StoreRows(rows, submitted);
    SetRowFields(folder, fields);
    SetRowFields(submitted, fields);
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_iSummaryMode, 1);
    const std::map<std::string, std::string> shown = {{"防水涂料", "3.02"}, {"密封胶", "0.01"}, {"踢脚线", "7.00"}};
    const auto expectSame = [&](const char* how) {
        SCOPED_TRACE(how);
        for (const auto& [name, quantity] : shown) {
            const long line = SummaryLine(view, name.c_str());
            ASSERT_GT(line, 0) << name;
            EXPECT_EQ(Row(view->m_Grid, line, {"工程量", "(送审)工程量", "审核增减量", "审核增减比例"}),
                      (Texts{quantity, quantity, "", ""}))
                << name;
        }
    };
    Command(view, 37504);
    ASSERT_TRUE(m_messages.Texts().empty()) << m_messages.Texts()[0];
    expectSame("folder");
    Command(view, 37525);

    Export(view, 37121);
    m_messages.Clear();  // the export's 已导出到
    ImportWorkbook(view, chosen);
    ASSERT_TRUE(m_messages.Texts().empty()) << m_messages.Texts()[0];
    expectSame("workbook");
    Command(view, 37525);
    Close(view);
}

// One 踢脚线 row's unit typed m2: the quantity summary and its workbook show
// 踢脚线 in m and in m2 on lines of their own, as the statistics does, never
// 4 m2 added to 20.2 m; the reconciliation compares a line only with the
// submitted rows of its unit (a submitted 灯具 in m is no 灯具 in 套).
TEST_F(FiguresAgreeTest, NoLineAddsUpRowsOfDifferentUnits)
{
    StoreRows({Own("踢脚线", "", "12"), Own("踢脚线", "", "8.2"), Own("踢脚线", "", "4"), Own("灯具", "", "2")});
    StoreRows({Own("踢脚线", "", "10"), Own("灯具", "", "3")}, submitted);
    for (const std::string& in : {folder, submitted}) {
        auto db = platform::Database::Open(fs::path(in) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
        db.Execute("UPDATE Row SET strDanwei=CASE WHEN strMingcheng='踢脚线' AND strGong<>'4' THEN 'm' "
                   "WHEN strMingcheng='踢脚线' THEN 'm2' ELSE '套' END");
    }
    {
        auto db = platform::Database::Open(fs::path(submitted) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
        db.Execute("UPDATE Row SET strDanwei='m' WHERE strMingcheng='灯具'");
    }
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_iSummaryMode, 1);
    const auto lines = [&](std::initializer_list<const char*> titles) {
        std::vector<Texts> shown;
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            shown.push_back(Row(view->m_Grid, line, titles));
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    EXPECT_EQ(lines({"项目名称", "单位", "工程量"}),
              (std::vector<Texts>{{"灯具", "套", "2.00"}, {"踢脚线", "m", "20.20"}, {"踢脚线", "m2", "4.00"}}));
    // 输出到Excel表 writes the lines the grid shows.
    const std::vector<testsupport::DumpedSheet> book = Export(view, 37121);
    ASSERT_EQ(book.size(), 1u);
    const char name = SheetColumn(book[0], "项目名称");
    const char unit = SheetColumn(book[0], "单位");
    const char quantity = SheetColumn(book[0], "工程量");
    ASSERT_TRUE(name && unit && quantity);
    std::vector<Texts> written;
    for (int row = 2; !book[0].Value(std::string(1, name) + std::to_string(row)).empty(); ++row)
        written.push_back({book[0].Value(std::string(1, name) + std::to_string(row)),
                           book[0].Value(std::string(1, unit) + std::to_string(row)),
                           book[0].Value(std::string(1, quantity) + std::to_string(row))});
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<Texts>{{"灯具", "套", "2"}, {"踢脚线", "m", "20.2"}, {"踢脚线", "m2", "4"}}));

    m_messages.Clear();
    Command(view, 37504);
    ASSERT_TRUE(m_messages.Texts().empty()) << m_messages.Texts()[0];
    EXPECT_EQ(lines({"项目名称", "单位", "工程量", "(送审)工程量", "(送审)单位"}),
              (std::vector<Texts>{{"灯具", "套", "2.00", "", ""},
                                  {"踢脚线", "m", "20.20", "10.00", "m"},
                                  {"踢脚线", "m2", "4.00", "", ""}}));
    Close(view);
}

// 3-decimal rows of 0.004 on three floors beside 2-decimal rows: each line
// shows its cells with the decimals its 合计 has, and its cells add up to
// its 合计 as shown; so does the foot.
TEST_F(FiguresAgreeTest, AStatisticsLinesCellsShowWithItsTotalsDecimalsAndAddUpToIt)
{
    StoreRows({{"密封胶", "0.004", "1F", "客厅"},
               {"密封胶", "0.004", "2F", "卧室"},
               {"密封胶", "0.004", "3F", "阳台"},
               {"踢脚线", "2.5", "1F", "客厅"},
               {"踢脚线", "1.25", "2F", "卧室"}});
    SetRowFields(folder, {{"密封胶", {"3", "m"}}, {"踢脚线", {"", "m"}}});
    Start();
    EXPECT_EQ(StatisticsFigures(), (std::map<std::string, Texts>{{"密封胶", {"0.004", "0.004", "0.004", "0.012"}},
                                                                {"踢脚线", {"2.50", "1.25", "", "3.75"}},
                                                                {"合计", {"2.504", "1.254", "0.004", "3.762"}}}));
}

// Rows kept with 2 decimals whose quantities hold a third (0.004) on three
// floors: each counts 0.00, as the data table and the detail show it, so
// the line shows no digit its rows do not, its cells add up to its 合计,
// and the foot with it.
TEST_F(FiguresAgreeTest, AStatisticsLineOfTwoDecimalRowsCountsWhatTheRowsShow)
{
    StoreRows({{"胶条", "0.004", "1F", "客厅"},
               {"胶条", "0.004", "2F", "卧室"},
               {"胶条", "0.004", "3F", "阳台"},
               {"踢脚线", "2.5", "1F", "客厅"}});
    SetRowFields(folder, {{"胶条", {"", "m"}}, {"踢脚线", {"", "m"}}});
    Start();
    EXPECT_EQ(StatisticsFigures(), (std::map<std::string, Texts>{{"胶条", {"0.00", "0.00", "0.00", "0.00"}},
                                                                {"踢脚线", {"2.50", "", "", "2.50"}},
                                                                {"合计", {"2.50", "0.00", "0.00", "2.50"}}}));
}

// Rows kept without decimals whose values land a hair below a whole number
// as doubles (8.2-0.2 is 7.999999999999999, 2.3*100 and 100 times 2.3 are
// 229.99999999999997): each counts the whole number of its decimal value,
// 8 and 230, never 7 and 229, in the summary, the statistics by floor and
// the calculation detail alike, and the detail's 小计 and 合计 are those the
// data table shows.
TEST_F(FiguresAgreeTest, ZeroDecimalRowsCountTheWholeNumberOfTheirDecimalValueEverywhere)
{
    StoreRows({{"踢脚线", "8.2-0.2", "1F", "客厅"},
               {"石膏线", "2.3*100", "2F", "卧室"},
               {"窗帘盒", "100", "3F", "阳台", "一层", "", "", "2.3"}});
    SetRowFields(folder, {{"踢脚线", {"0", "m"}}, {"石膏线", {"0", "m"}}, {"窗帘盒", {"0", "m"}}});
    Start();
    EXPECT_EQ(StatisticsFigures(),
              (std::map<std::string, Texts>{{"踢脚线", {"8.00", "", "", "8.00"}},
                                            {"石膏线", {"", "230.00", "", "230.00"}},
                                            {"窗帘盒", {"", "", "230.00", "230.00"}},
                                            {"合计", {"8.00", "230.00", "230.00", "468.00"}}}));

    CTableView* summary = OpenSummary();
    ASSERT_NE(summary, nullptr);
    for (const auto& [name, quantity] : {std::pair{"踢脚线", "8.00"}, {"石膏线", "230.00"}, {"窗帘盒", "230.00"}}) {
        const long line = SummaryLine(summary, name);
        ASSERT_GT(line, 0) << name;
        EXPECT_EQ(Cell(summary, line, "工程量"), quantity) << name;
    }

    CTableView* detail = OpenTableOfKind(kDetailTable);
    ASSERT_NE(detail, nullptr);
    const long nameCol = detail->FindViewColumnByHeader(wxString::FromUTF8("项目名称"));
    ASSERT_GE(nameCol, 0);
    struct Shown {
        const char* name;
        const char* subtotal;
        const char* total;
    };
    for (const Shown& e : {Shown{"踢脚线", "8", "8"}, Shown{"石膏线", "230", "230"}, Shown{"窗帘盒", "100", "230"}}) {
        SCOPED_TRACE(e.name);
        long line = -1;
        for (long l = 1; l < detail->m_Grid.RowGetCount(); ++l)
            if (platform::ToUtf8(detail->m_Grid.CellGetValue(l, nameCol)) == e.name)
                line = l;
        ASSERT_GT(line, 0);
        EXPECT_EQ(Cell(detail, line, "小计"), e.subtotal);
        EXPECT_EQ(Cell(detail, line, "合计"), e.total);
    }
}

// The calculation detail and its paged workbook give one figure for one
// row: 6.5625 with 2 decimals is 6.56 in both, 0.004 with 3 is 0.004; a row
// without value has no 小计 or 合计 and is pink in the grid and in both
// workbooks.
TEST_F(FiguresAgreeTest, TheCalculationDetailAndItsWorkbooksShowOneFigurePerRowAndMarkTheRowWithoutValue)
{
    StoreRows({{"地砖楼地面", "6.5625", "1F", "客厅"}, {"密封胶", "0.004", "1F", "客厅"}, {"乳胶漆墙面", "2*长", "1F", "客厅"}});
    SetRowFields(folder, {{"地砖楼地面", {"2", "m2"}}, {"密封胶", {"3", "m"}}, {"乳胶漆墙面", {"", "m2"}}});
    Start();
    CTableView* view = OpenTableOfKind(kDetailTable);
    ASSERT_NE(view, nullptr);
    const CVuRaVO& grid = view->m_Grid;
    struct Expected {
        const char* name;
        const char* subtotal;
        const char* total;
        bool pink;
    };
    const Expected expected[] = {{"地砖楼地面", "6.56", "6.56", false},
                                 {"密封胶", "0.004", "0.004", false},
                                 {"乳胶漆墙面", "", "", true}};
    const long nameCol = view->FindViewColumnByHeader(wxString::FromUTF8("项目名称"));
    ASSERT_GE(nameCol, 0);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        long line = -1;
        for (long l = 1; l < grid.RowGetCount(); ++l)
            if (platform::ToUtf8(grid.CellGetValue(l, nameCol)) == e.name)
                line = l;
        ASSERT_GT(line, 0);
        EXPECT_EQ(Cell(view, line, "小计"), e.subtotal);
        EXPECT_EQ(Cell(view, line, "合计"), e.total);
        EXPECT_EQ(grid.CellGetItemData(line, 0) == kUnevaluatedRowMark, e.pink);
        EXPECT_EQ(grid.RowGetBackColor(line) == static_cast<long>(kUnevaluatedBack), e.pink);
    }
    // The status bar counts the rows the detail draws pink, and says the
    // rows themselves are marked (it lists no summary lines).
    EXPECT_EQ(platform::ToUtf8(m_mainFrame->GetStatusBar()->GetStatusText(0)),
              "1行算不出工程量（计算式、增量、扣减或倍数没有值），按0计入，以粉红底色标出");

    // The grid as shown, and 所有数据分页输出 (a sheet per drawing).
    for (const bool paged : {false, true}) {
        SCOPED_TRACE(paged ? "paged" : "as shown");
        const std::vector<testsupport::DumpedSheet> sheets = Export(view, 37121, paged);
        ASSERT_FALSE(sheets.empty());
        const testsupport::DumpedSheet& sheet = sheets.front();
        const char name = SheetColumn(sheet, "项目名称"), subtotal = SheetColumn(sheet, "小计"),
                   total = SheetColumn(sheet, "合计");
        ASSERT_TRUE(name && subtotal && total);
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.name);
            const int row = SheetRowOf(sheet, name, e.name);
            ASSERT_GT(row, 0);
            const std::string at = std::to_string(row);
            EXPECT_EQ(Milli(sheet.Value(std::string(1, subtotal) + at)), Milli(e.subtotal));
            EXPECT_EQ(Milli(sheet.Value(std::string(1, total) + at)), Milli(e.total));
            EXPECT_EQ(sheet.Cell(std::string(1, name) + at).fill, e.pink ? "FFC8C8" : "-");
        }
    }
}

// 计价格式导出 of a summary with a row without value: its line is pink in the
// grid dialog, as the summary draws it, and in the workbook written from there.
TEST_F(FiguresAgreeTest, ThePricingLinesMarkTheLineOfARowWithoutValue)
{
    StoreRows({{"地砖楼地面", "30", "1F", "客厅"}, {"乳胶漆墙面", "2*长", "1F", "客厅"}, {"踢脚线", "12", "1F", "客厅"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    const long unvalued = SummaryLine(view, "乳胶漆墙面");
    ASSERT_GT(unvalued, 0);
    ASSERT_EQ(view->m_Grid.CellGetItemData(unvalued, 0), kUnevaluatedRowMark);

    Command(view, cmd::ID_PRICING_EXPORT);
    ASSERT_NE(view->m_pGridDialog, nullptr);
    const CVuRaVO& lines = view->m_pGridDialog->m_wndGrid;
    std::map<std::string, bool> pink;
    for (long line = 1; line < lines.RowGetCount(); ++line) {
        const std::string name = platform::ToUtf8(lines.CellGetValue(line, 3));
        pink[name] = lines.RowGetBackColor(line) == static_cast<long>(kUnevaluatedBack) &&
                     lines.CellGetItemData(line, 0) == kUnevaluatedRowMark;
    }
    EXPECT_EQ(pink, (std::map<std::string, bool>{{"地砖楼地面", false}, {"乳胶漆墙面", true}, {"踢脚线", false}}));

    chosen = out.Path() / "pricing.xlsx";
    wxCommandEvent command(wxEVT_MENU, cmd::ID_GRID_EXPORT);
    view->m_pGridDialog->GetEventHandler()->ProcessEvent(command);
    ASSERT_TRUE(fs::exists(chosen));
    const std::vector<testsupport::DumpedSheet> sheets = testsupport::DumpWorkbook(chosen);
    ASSERT_EQ(sheets.size(), 1u);
    const char name = SheetColumn(sheets[0], "项目名称");
    ASSERT_TRUE(name);
    for (const auto& [item, marked] : pink) {
        const int row = SheetRowOf(sheets[0], name, item);
        ASSERT_GT(row, 0) << item;
        EXPECT_EQ(sheets[0].Cell(std::string(1, name) + std::to_string(row)).fill, marked ? "FFC8C8" : "-") << item;
    }
}

}  // namespace
