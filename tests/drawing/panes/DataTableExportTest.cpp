// The data table's two Excel exports, read back from the written workbook:
// the grid cell by cell with its widths and font, the riser quantities
// spelled out after "小计", and a target that cannot be written.
#include "app/VeltranoApp.h"
#include "ui/FileDialogs.h"
#include "drawing/RowsWindowFixture.h"
#include "app/project/ProjectCommands.h"
#include "ui/DialogJindu.h"
#include "platform/WxText.h"
#include "support/WorkbookDump.h"
#include "support/WorkbookReader.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <sys/fsuid.h>
#include <unistd.h>

namespace managertest {
namespace {

// A workbook's first sheet read back through openpyxl: each cell's text as
// a spreadsheet shows it (a number with its format's places) and its type
// ("s" string, "n" number; empty where nothing was written).
struct ShownSheet {
    std::vector<std::vector<std::string>> texts, types;
};
ShownSheet ReadShown(const fs::path& workbook)
{
    const std::vector<testsupport::DumpedSheet> sheets = testsupport::DumpWorkbook(workbook);
    ShownSheet shown;
    if (sheets.empty()) {
        ADD_FAILURE() << "unreadable " << workbook;
        return shown;
    }
    for (const auto& [at, cell] : sheets[0].cells) {
        const std::size_t digits = at.find_first_of("0123456789");
        std::size_t column = 0;
        for (std::size_t i = 0; i < digits; ++i)
            column = column * 26 + static_cast<std::size_t>(at[i] - 'A' + 1);
        const std::size_t row = std::stoul(at.substr(digits));
        for (auto* grid : {&shown.texts, &shown.types}) {
            grid->resize(std::max(grid->size(), row));
            (*grid)[row - 1].resize(std::max((*grid)[row - 1].size(), column));
        }
        std::string text = cell.value;
        if (cell.type == "n" && !cell.value.empty()) {
            const std::size_t point = cell.format.find('.');
            const int places = point == std::string::npos ? 0 : static_cast<int>(cell.format.size() - point - 1);
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*f", places, std::stod(cell.value));
            text = buffer;
        }
        shown.texts[row - 1][column - 1] = text;
        shown.types[row - 1][column - 1] = cell.value.empty() ? "" : cell.type;
    }
    return shown;
}

class DataTableExportTest : public RowsWindowTest {
protected:
    // Row 11 地面 measures a 4 long line and a 3.5 long riser, rule "X",
    // two places, multiple 2; the columns shown are the fixed ones and
    // those below.
    void OpenWithRiser()
    {
        ASSERT_NO_FATAL_FAILURE(Open([this](Project& project) {
            RowData& floor = *project.pTable->listRow[1];
            floor.strXGongshi = "X";
            floor.strDian = "2";
            floor.strXishu = "2";
            elements[2]->strX = "4";
            elements[3]->iFlag = 2;
            elements[3]->strX = "3.5";
        }));
        m_savedWidths = wxGetApp().AppSettings.m_setRow;
        SetRow widths;  // 0: not shown
        widths.iMingcheng = 80;
        widths.iGong = 100;
        widths.iXiaoji = 60;
        widths.iBeishu = 40;
        wxGetApp().AppSettings.m_setRow = widths;
        table->SetupColumns();
        ProjectCommandChoosers choosers;
        choosers.saveFile = [this](wxWindow*, const wxString&, const wxString& filter) {
            m_filters.push_back(filter);
            return m_chosen;
        };
        m_previousChoosers = SetProjectCommandChoosers(std::move(choosers));
    }
    void TearDown() override
    {
        SetProjectCommandChoosers(std::move(m_previousChoosers));
        if (m_savedWidths)
            wxGetApp().AppSettings.m_setRow = *m_savedWidths;
        RowsWindowTest::TearDown();
    }

    // The export command run with `chosen` picked in the save dialog.
    void Export(int command, const fs::path& chosen)
    {
        m_chosen = chosen;
        wxCommandEvent click(wxEVT_MENU, command);
        table->GetEventHandler()->ProcessEvent(click);
    }
    std::vector<std::string> GridLine(long line) const
    {
        std::vector<std::string> cells;
        for (long column = 0; column < table->Grid().ColumnGetCount(); ++column)
            cells.push_back(platform::ToUtf8(table->Grid().CellGetValue(line, column)));
        return cells;
    }
    long Column(const char* header) const { return table->FindColumnByHeader(wxString::FromUTF8(header)); }

    testsupport::TempFolder m_out;
    fs::path m_chosen;
    std::vector<wxString> m_filters;
    ProjectCommandChoosers m_previousChoosers;
    std::optional<SetRow> m_savedWidths;
};

TEST_F(DataTableExportTest, TableGoesCellByCellAndRisersSpelledOutAfterTheSubtotal)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithRiser());
    Export(37429, m_out.Path() / fs::path(u8"数据"));

    EXPECT_EQ(m_filters, (std::vector<wxString>{wxString::FromUTF8("Excel文件(*.xlsx)|*.xlsx|所有文件(*.*)|*.*")}));
    const fs::path workbook = m_out.Path() / fs::path(u8"数据.xlsx");
    ASSERT_TRUE(fs::is_regular_file(workbook));
    EXPECT_EQ(table->m_strExportPath, platform::PathToWx(workbook));
    const ShownSheet shown = ReadShown(workbook);
    const std::vector<std::vector<std::string>>& rows = shown.texts;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(table->Grid().RowGetCount()));
    EXPECT_EQ(rows[0], (std::vector<std::string>{"序号", "选", "标记", "关联", "项目名称", "计算式", "小计", "倍数",
                                                 "合计"}));
    // The amounts are numbers a spreadsheet adds up, shown as the grid
    // shows them; every other cell, the captions and the formulas
    // included, a string.
    const std::vector<std::string> kinds = {"s", "s", "s", "s", "s", "s", "n", "n", "n"};
    for (long line = 1; line < table->Grid().RowGetCount(); ++line) {
        std::vector<std::string> cells = rows[line];
        cells.resize(rows[0].size());  // empty cells at the end of a row
        EXPECT_EQ(cells, GridLine(line)) << line;
        for (std::size_t column = 0; column < cells.size(); ++column) {
            if (!cells[column].empty()) {
                EXPECT_EQ(shown.types[line][column], kinds[column]) << line << " " << rows[0][column];
            }
        }
    }
    for (const std::string& type : shown.types[0])
        EXPECT_EQ(type, "s");
    const std::map<int, double> widths = testsupport::SheetColumnWidths(workbook);
    EXPECT_EQ(widths.at(Column("项目名称") + 1), 10);  // 80 pixels
    EXPECT_EQ(widths.at(Column("计算式") + 1), 12);    // 100 pixels
    EXPECT_EQ(widths.at(Column("倍数") + 1), 5);       // 40 pixels
    const std::string size = platform::ToUtf8(table->Grid().CellGetTextFontProperty(0, 0, "fontsize"));
    EXPECT_NE(testsupport::ZipMember(workbook, "xl/styles.xml").find("<sz val=\"" + size + "\"/>"), std::string::npos)
        << size;

    // The riser export: the row's quantities after "小计", each column at
    // its own grid column's width and the added ones at that of "小计".
    const fs::path risers = m_out.Path() / "risers.xlsx";
    Export(37434, risers);
    const ShownSheet spelledShown = ReadShown(risers);
    const std::vector<std::vector<std::string>>& spelled = spelledShown.texts;
    ASSERT_EQ(spelled.size(), static_cast<std::size_t>(table->Grid().RowGetCount()));
    EXPECT_EQ(spelled[0], (std::vector<std::string>{"序号", "选", "标记", "关联", "项目名称", "计算式", "小计",
                                                    "水平合计", "立管计算式", "立管小计", "立管合计", "倍数", "合计"}));
    const long line = table->LineOfRow(Row(11));
    const std::vector<std::string> grid = GridLine(line);
    std::vector<std::string> floor = spelled[line];
    floor.resize(spelled[0].size());
    EXPECT_EQ(floor, (std::vector<std::string>{grid[0], "", grid[2], grid[3], "地面", "4.00", "4.00", "8.00",
                                               "3.50", "3.50", "7.00", "2", grid[Column("合计")]}));
    // From 项目名称 on: the formulas strings, the amounts numbers.
    std::vector<std::string> floorTypes = spelledShown.types[line];
    floorTypes.resize(spelled[0].size());
    EXPECT_EQ(std::vector<std::string>(floorTypes.begin() + 4, floorTypes.end()),
              (std::vector<std::string>{"s", "s", "n", "n", "s", "n", "n", "n", "n"}));
    std::vector<double> riserWidths;
    for (const auto& [column, width] : testsupport::SheetColumnWidths(risers))
        riserWidths.push_back(width);
    EXPECT_EQ(riserWidths, (std::vector<double>{6, 2, 4, 4, 10, 12, 7, 7, 7, 7, 7, 5, 7}));

    // Without the subtotal shown the riser export is the table as it is.
    wxGetApp().AppSettings.m_setRow.iXiaoji = -60;
    table->SetupColumns();
    Export(37434, m_out.Path() / "hidden.xlsx");
    Export(37429, m_out.Path() / "table.xlsx");
    const auto hidden = ReadShown(m_out.Path() / "hidden.xlsx").texts;
    EXPECT_EQ(hidden.at(0), (std::vector<std::string>{"序号", "选", "标记", "关联", "项目名称", "计算式", "倍数"}));
    EXPECT_EQ(hidden, ReadShown(m_out.Path() / "table.xlsx").texts);
    // Each export said where it wrote, once it had.
    std::vector<wxString> said;
    for (const fs::path& file : {workbook, risers, m_out.Path() / "hidden.xlsx", m_out.Path() / "table.xlsx"})
        said.push_back(wxString::FromUTF8("已导出到：") + platform::PathToWx(file));
    EXPECT_EQ(m_messages.Texts(), said);
}

// The riser export's totals are the row's subtotals times its multiple with
// the row's decimals, as the data table shows the row's 合计 beside them.
TEST_F(DataTableExportTest, RiserTotalsTakeTheRowsDecimals)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithRiser());
    struct Case {
        const char* dian;
        const char* multiple;
        std::vector<std::string> amounts;  // 小计, 水平合计, 立管小计, 立管合计
    };
    const Case cases[] = {
        {"3", "2", {"4.000", "8.000", "3.500", "7.000"}},
        {"1", "1.25", {"4.0", "5.0", "3.5", "4.4"}},  // 3.5 × 1.25 = 4.375
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dian);
        RowData& floor = *Row(11);
        floor.strDian = c.dian;
        floor.strXishu = c.multiple;
        RecomputeRow(*view, floor);
        table->RefreshDataTable();
        const fs::path risers = m_out.Path() / (std::string("risers") + c.dian + ".xlsx");
        Export(37434, risers);
        const std::vector<std::vector<std::string>> spelled = ReadShown(risers).texts;
        const long line = table->LineOfRow(Row(11));
        ASSERT_LT(static_cast<std::size_t>(line), spelled.size());
        std::vector<std::string> cells = spelled[line];
        cells.resize(spelled[0].size());
        const auto cell = [&](const char* caption) {
            const auto at = std::find(spelled[0].begin(), spelled[0].end(), caption);
            return at == spelled[0].end() ? std::string("no ") + caption : cells[at - spelled[0].begin()];
        };
        EXPECT_EQ((std::vector<std::string>{cell("小计"), cell("水平合计"), cell("立管小计"), cell("立管合计")}),
                  c.amounts);
        EXPECT_EQ(cell("合计"), GridLine(line)[Column("合计")]);
    }
}

TEST_F(DataTableExportTest, SaveDialogIsTitledAndOffersTheProjectAndDrawingName)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithRiser());
    // The program's own file dialog, answered in its place.
    SetProjectCommandChoosers({});
    std::vector<frame::FileRequest> asked;
    const fs::path chosen = m_out.Path() / fs::path(u8"A-一层.xlsx");
    const frame::FileDialogAnswer previous = frame::SetFileDialogAnswer([&](const frame::FileRequest& request) {
        asked.push_back(request);
        return std::vector<fs::path>{chosen};
    });
    for (int command : {37429, 37434}) {
        asked.clear();
        TableCommand(command);
        ASSERT_EQ(asked.size(), 1u) << command;
        EXPECT_STREQ(asked[0].title, "导出到Excel文件");
        EXPECT_EQ(asked[0].defaultName, wxString::FromUTF8("A-一层.xlsx"));
        EXPECT_TRUE(asked[0].save);
        EXPECT_TRUE(fs::is_regular_file(chosen));
    }
    frame::SetFileDialogAnswer(previous);
    // The next dialog starts where the workbook went, not in the program folder.
    EXPECT_EQ(frame::FileDialogStartFolder(), m_out.Path());
    std::vector<wxString> said(2, wxString::FromUTF8("已导出到：") + platform::PathToWx(chosen));
    EXPECT_EQ(m_messages.Texts(), said);
}

TEST_F(DataTableExportTest, ExportThatCannotWriteSaysSoAndKeepsTheEarlierFile)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithRiser());
    const fs::path earlier = m_out.Path() / "earlier.xlsx";
    std::ofstream(earlier, std::ios::binary) << "earlier workbook";
    fs::permissions(m_out.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    // The superuser writes into any folder; the worker gives that up.
    auto previousHook = SetJinduWorkerHook([] {
        if (::geteuid() == 0)
            ::setfsuid(65534);
    });
    Export(37429, earlier);
    SetJinduWorkerHook(previousHook);
    fs::permissions(m_out.Path(), fs::perms::owner_all);

    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts().front().StartsWith(wxString::FromUTF8("数据没有输出到Excel表：")))
        << m_messages.Texts().front();
    std::ifstream in(earlier, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "earlier workbook");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_out.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace managertest
