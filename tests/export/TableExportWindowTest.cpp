// The quantity table window's two Excel commands, run from a real window
// on a stored project.
#include "app/manager/ManagerFixture.h"
#include "app/project/ProjectCommands.h"
#include "ui/DialogJindu.h"
#include "export/DialogShuchuXunwen.h"
#include "Ordaline/ManageFile.h"
#include "platform/NumberFormat.h"
#include "platform/Sqlite.h"
#include "platform/vuravo/VuRaVO.h"
#include "settings/store/AppSettings.h"
#include "support/WorkbookDump.h"
#include "ui/MainToolBar.h"
#include "tables/DialogGrid.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableFill.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "ui/CommandIds.h"

#include <wx/grid.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include <sys/fsuid.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace managertest;

class TableExportWindowTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        folder = MakeProject("A", {"一层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, folder); });
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        // The second row was stored without a multiple: it counts once.
        const std::vector<std::array<const char*, 3>> rows = {{"灯具", "2*3=6", "2"}, {"灯具", "4", ""}, {"=1+1", "2", "1"}};
        int id = 0;
        for (const auto& [name, formula, multiple] : rows) {
            RowData row;
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = name;
            row.strGong = formula;
            row.strXishu = multiple;
            row.strFenbu = "1F";
            row.strBuwei = "卫生间";
            row.strDrawName = "一层";
            store.Access_AddRow(project.Db(), row);
        }
        store.Access_Close(project);
        ProjectCommandChoosers choosers;
        choosers.saveFile = [this](wxWindow*, const wxString&, const wxString&) {
            ++saveDialogs;
            return chosen;
        };
        previousChoosers = SetProjectCommandChoosers(choosers);
    }
    void TearDown() override
    {
        SetProjectCommandChoosers(previousChoosers);
        ManagerTest::TearDown();
    }

    CTableFrame* OpenSummary(const char* kind = "工程量汇总表")
    {
        DoubleClick(Find({"A", "一层"}));
        Project* project = FindProject("A");
        if (!project || !project->database)
            return nullptr;
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), kind));
        testsupport::RunEventLoopFor(50ms);
        return frame;
    }

    static void Command(wxWindow* frame, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    static std::string FileBytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // What a finished export says.
    static wxString Exported(const fs::path& file)
    {
        return wxString::FromUTF8("已导出到：") + platform::PathToWx(file);
    }

    std::string folder;
    fs::path chosen;
    int saveDialogs = 0;
    ProjectCommandChoosers previousChoosers;
};

TEST_F(TableExportWindowTest, SummaryGoesToExcelAsShown)
{
    Start();
    CTableFrame* frame = OpenSummary();
    ASSERT_NE(frame, nullptr);
    testsupport::TempFolder out;
    chosen = out.Path() / "汇总";  // no ending: ".xlsx" is added
    Command(frame, 37121);

    const fs::path workbook = out.Path() / "汇总.xlsx";
    EXPECT_EQ(dynamic_cast<CTableView*>(frame->GetView())->m_strExportPath, workbook);
    const auto sheets = testsupport::DumpWorkbook(workbook);
    ASSERT_EQ(sheets.size(), 1u);
    const testsupport::DumpedSheet& sheet = sheets[0];
    EXPECT_EQ(sheet.freeze, "A2");
    EXPECT_FALSE(sheet.gridlines);
    EXPECT_EQ(sheet.heights.at(1), 28);
    EXPECT_EQ(sheet.Value("A1"), "序号");
    EXPECT_EQ(sheet.Value("B1"), "项目名称");
    // One row per item name: the name "=1+1" stays a text, the quantities
    // are numbers with the table's two places, the numbers texts.
    std::vector<std::string> names;
    for (const std::string row : {"2", "3"}) {
        names.push_back(sheet.Value("B" + row));
        if (names.back() == "灯具") {
            EXPECT_EQ(sheet.Value("D" + row), "16");
        }
        EXPECT_EQ(sheet.Cell("A" + row).type, "s");
        EXPECT_EQ(sheet.Cell("B" + row).type, "s");
        EXPECT_EQ(sheet.Cell("D" + row).type, "n");
        EXPECT_EQ(sheet.Cell("D" + row).format, "0.00");
        EXPECT_EQ(sheet.Cell("C" + row).border, "C0C0C0");
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"=1+1", "灯具"}));
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{Exported(workbook)});
}

TEST_F(TableExportWindowTest, SummaryWithDetailsListsTheRowsBehindEachLine)
{
    Start();
    CTableFrame* frame = OpenSummary();
    ASSERT_NE(frame, nullptr);
    testsupport::TempFolder out;
    chosen = out.Path() / "明细.xls";  // another ending: ".xlsx" is added
    Command(frame, 37432);

    const auto sheets = testsupport::DumpWorkbook(out.Path() / "明细.xls.xlsx");
    ASSERT_EQ(sheets.size(), 1u);
    const testsupport::DumpedSheet& sheet = sheets[0];
    EXPECT_EQ(sheet.Value("A1"), "序号");
    EXPECT_EQ(sheet.Cell("A1").fill, "E4E4E4");
    // Two summary lines numbered 1 and 2, each followed by its rows one
    // level down; 计算式 (column H) holds the formulas cut at "=".
    std::vector<std::string> numbers, formulas;
    int details = 0;
    for (int row = 2; row <= 6; ++row) {
        const std::string at = std::to_string(row);
        if (sheet.Level(row) == 0) {
            numbers.push_back(sheet.Value("A" + at));
            EXPECT_EQ(sheet.Value("H" + at), "计算式");
        } else {
            ++details;
            formulas.push_back(sheet.Value("H" + at));
        }
    }
    std::sort(formulas.begin(), formulas.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(details, 3);
    EXPECT_EQ(formulas, (std::vector<std::string>{"2", "2*3", "4"}));
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{Exported(out.Path() / "明细.xls.xlsx")});
}

// The detail table asks first; "所有数据分页输出" numbers its rows per drawing.
TEST_F(TableExportWindowTest, CalculationDetailGoesOutPerDrawingAfterTheOptionDialog)
{
    Start();
    CTableFrame* frame = OpenSummary("工程量计算明细表");
    ASSERT_NE(frame, nullptr);
    testsupport::TempFolder out;
    chosen = out.Path() / "明细.xlsx";
    bool asked = false;
    wxTheApp->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CDialogShuchuXunwen*>(window); dialog && dialog->IsModal()) {
                asked = true;
                testsupport::ClickCheckBox(*dialog, CDialogShuchuXunwen::IDC_PAGED);
                testsupport::PressButton(*dialog, wxID_OK);
            }
    });
    Command(frame, 37121);
    ASSERT_TRUE(asked);
    const auto sheets = testsupport::DumpWorkbook(chosen);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "一层");
    EXPECT_EQ(sheets[0].Value("A4"), "3");
    EXPECT_EQ(sheets[0].Cell("A4").type, "s");
    std::vector<std::string> names;
    for (const char* at : {"D2", "D3", "D4"})
        names.push_back(sheets[0].Value(at));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"=1+1", "灯具", "灯具"}));

    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{Exported(out.Path() / "明细.xlsx")}));
}

TEST_F(TableExportWindowTest, ExportIntoAReadOnlyFolderSaysSoAndKeepsTheEarlierFile)
{
    Start();
    CTableFrame* frame = OpenSummary();
    ASSERT_NE(frame, nullptr);
    testsupport::TempFolder out;
    const fs::path earlier = out.Path() / "汇总.xlsx";
    std::ofstream(earlier, std::ios::binary) << "earlier workbook";
    const std::size_t before = std::hash<std::string>{}(FileBytes(earlier));
    fs::permissions(out.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto previousHook = SetJinduWorkerHook([] {
        if (::geteuid() == 0)
            ::setfsuid(65534);
    });
    chosen = earlier;
    for (const int command : {37121, 37432})
        Command(frame, command);
    // The same from the table's grid dialog.
    CDialogGrid* dialog = dynamic_cast<CTableView*>(frame->GetView())->m_pGridDialog;
    ASSERT_NE(dialog, nullptr);
    dialog->ShowTable({{"项目名称", 80}}, {{"灯具"}}, false);
    Command(dialog, cmd::ID_GRID_EXPORT);
    SetJinduWorkerHook(previousHook);
    fs::permissions(out.Path(), fs::perms::owner_all);

    ASSERT_EQ(m_messages.Texts().size(), 3u);
    for (const wxString& text : m_messages.Texts()) {
        EXPECT_TRUE(text.StartsWith(wxString::FromUTF8("数据没有输出到Excel表：") + platform::PathToWx(earlier))) << text;
    }
    EXPECT_EQ(std::hash<std::string>{}(FileBytes(earlier)), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 1);
}

TEST_F(TableExportWindowTest, GridDialogWritesItsTitlesAndRowsFromColumnOneOnWithNothingFrozen)
{
    Start();
    CTableFrame* frame = OpenSummary();
    ASSERT_NE(frame, nullptr);
    CDialogGrid* dialog = dynamic_cast<CTableView*>(frame->GetView())->m_pGridDialog;
    ASSERT_NE(dialog, nullptr);
    // The titles in the grid's first row, a marked column keeping its texts
    // as texts; the others write plain numbers.
    dialog->ShowTable({{"编号", 60, true}, {"项目名称", 80}, {"工程量", 60}},
                      {{"007", "灯具", "12.5"}, {"2-3", "开关", "3"}}, false);
    testsupport::TempFolder out;
    chosen = out.Path() / "表格";
    Command(dialog, cmd::ID_GRID_EXPORT);

    EXPECT_EQ(dialog->m_strExportPath, out.Path() / "表格.xlsx");
    auto sheets = testsupport::DumpWorkbook(out.Path() / "表格.xlsx");
    ASSERT_EQ(sheets.size(), 1u);
    const testsupport::DumpedSheet& sheet = sheets[0];
    EXPECT_EQ(sheet.freeze, "-");
    EXPECT_FALSE(sheet.gridlines);
    const CVuRaVO& grid = dialog->m_wndGrid;
    ASSERT_EQ(grid.RowGetCount(), 3);
    for (long r = 0; r < 3; ++r)
        for (long k = 1; k < 4; ++k) {
            const std::string at = std::string(1, static_cast<char>('A' + k - 1)) + std::to_string(r + 1);
            EXPECT_EQ(sheet.Value(at), platform::ToUtf8(grid.CellGetValue(r, k))) << at;
        }
    EXPECT_EQ(sheet.Value("A1"), "编号");
    EXPECT_EQ(sheet.Cell("A2").type, "s");
    EXPECT_EQ(sheet.Cell("C2").type, "n");
    for (const auto& [at, cell] : sheet.cells)
        EXPECT_TRUE(cell.value.empty() || (at[0] <= 'C' && std::stoi(at.substr(1)) <= 3)) << at;

    // A table without lines gives its titles alone.
    dialog->ShowTable({{"项目名称", 80}}, {}, false);
    chosen = out.Path() / "空.xlsx";
    Command(dialog, cmd::ID_GRID_EXPORT);
    sheets = testsupport::DumpWorkbook(out.Path() / "空.xlsx");
    ASSERT_EQ(sheets.size(), 1u);
    for (const auto& [at, cell] : sheets[0].cells)
        EXPECT_TRUE(cell.value.empty() || at == "A1") << at;
    EXPECT_EQ(sheets[0].Value("A1"), "项目名称");
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{Exported(out.Path() / "表格.xlsx"), Exported(chosen)}));
}

// 确认量 shows with the decimals of the 工程量 beside it, and each workbook
// of the table writes the figure the grid shows; the store keeps what was
// typed.
TEST_F(TableExportWindowTest, AConfirmedQuantityGoesToTheWorkbooksAsTheGridShowsIt)
{
    Start();
    CTableFrame* frame = OpenSummary();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CTableView*>(frame->GetView());
    App().AppSettings.m_setHuizong = SetHuizong{};
    view->m_iNameWithLocation = 1;
    view->RefreshTableGrid();
    CVuRaVO& grid = view->m_Grid;
    const long confirmed = view->FindViewColumnByHeader(wxString::FromUTF8("确认量"));
    ASSERT_GT(confirmed, 0);
    long lamp = -1;
    for (long row = 1; row < grid.RowGetCount(); ++row)
        if (grid.CellGetValue(row, 1) == wxString::FromUTF8("灯具"))
            lamp = row;
    ASSERT_GT(lamp, 0);
    grid.CellSetText(lamp, confirmed, "53.8");
    CVuRaVOEvent edited(EVT_VURAVO_CELL_END_EDIT, CTableView::IDC_TABLE_GRID);
    edited.nRow = lamp;
    edited.nCol = confirmed;
    edited.nType = 1;
    grid.GetWindow()->GetParent()->GetEventHandler()->ProcessEvent(edited);
    EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(lamp, confirmed)), "53.80");
    {
        auto db = platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadOnly);
        EXPECT_EQ(ManageFile().Access_Get_Querenliang(db, QuerenliangKeyOf(1, *view->GetTable()->listRow.front(),
                                                                           PaixuKind::Quantity)),
                  "53.8");
    }

    testsupport::TempFolder out;
    for (const int command : {37121, 37432}) {
        SCOPED_TRACE(command);
        chosen = out.Path() / ("汇总" + std::to_string(command) + ".xlsx");
        Command(frame, command);
        const auto sheets = testsupport::DumpWorkbook(chosen);
        ASSERT_FALSE(sheets.empty());
        const testsupport::DumpedSheet& sheet = sheets[0];
        std::string column;
        for (char letter = 'A'; letter <= 'Z' && column.empty(); ++letter)
            if (sheet.Value(std::string(1, letter) + "1") == "确认量")
                column = std::string(1, letter);
        ASSERT_FALSE(column.empty());
        // The summary line of 灯具 (the rows behind it are one level down).
        std::string lampLine;
        for (int row = 2; row <= 10 && lampLine.empty(); ++row)
            if (sheet.Level(row) == 0 && sheet.Value("B" + std::to_string(row)) == "灯具")
                lampLine = std::to_string(row);
        ASSERT_FALSE(lampLine.empty());
        EXPECT_EQ(sheet.Cell(column + lampLine).type, "n");
        EXPECT_EQ(sheet.Cell(column + lampLine).format, "0.00");
        EXPECT_EQ(sheet.Value(column + lampLine), "53.8");
    }
}

// The summary by item name goes straight to the save dialog; a grouped
// summary asks how to write first, and cancelling that question shows no
// save dialog and writes nothing.
TEST_F(TableExportWindowTest, OnlyGroupedSummariesAskFirstAndCancellingTheQuestionEndsTheExport)
{
    Start();
    CTableFrame* frame = OpenSummary();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CTableView*>(frame->GetView());
    testsupport::TempFolder out;
    int asked = 0;
    // Cancels the question if one comes while the command runs.
    auto cancelQuestion = [&] {
        wxTheApp->CallAfter([&asked] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDialogShuchuXunwen*>(window); dialog && dialog->IsModal()) {
                    ++asked;
                    dialog->EndModal(wxID_CANCEL);
                }
        });
    };

    chosen = out.Path() / "按名称.xlsx";
    cancelQuestion();
    Command(frame, 37121);
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_TRUE(fs::exists(chosen));

    view->m_iSummaryMode = 2;
    view->RefreshTableGrid();
    chosen = out.Path() / "按房号.xlsx";
    cancelQuestion();
    Command(frame, 37121);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_FALSE(fs::exists(chosen));
    // Only the export that wrote its file said so.
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{Exported(out.Path() / "按名称.xlsx")});
}


// A project as an estimator keeps it, in review: walls with an increment
// and a deduction through the increment variable {门窗&M1}, a row deleted in
// review, a row whose increment has no value, 3-decimal rows, one item on
// three floors and in two locations; a skirting bill item with norm lines
// on two floors.
class CountedExportTest : public TableExportWindowTest {
protected:
    void SetUp() override
    {
        TableExportWindowTest::SetUp();
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        const std::vector<std::string> categories = {"门窗"};
        const std::vector<ZJ_Val> values = {{"门窗", "M1", "1.89*2.1", "", 1}};
        store.Access_WriteZJ(project.Db(), categories, values);
        struct Given {
            const char* name;
            const char* formula;
            const char* increment;
            const char* deduction;
            const char* floor;
            const char* location;
            const char* bill;
            const char* norm;
            int deleted;
        };
        const Given rows[] = {
            {"墙面", "3.2*2.5", "0.5", "{门窗&M1}", "1F", "东", "", "", 0},  // 4.531
            {"墙面", "1.005*3", "", "", "2F", "西", "", "", 0},              // 3.015
            {"墙面", "4", "", "", "1F", "东", "", "", 1},                    // deleted in review: 0
            {"墙面", "2", "{门窗&M9}", "", "3F", "东", "", "", 0},           // no value: 0
            {"墙面", "1.234", "", "", "2F", "东", "", "", 0},
            {"踢脚线", "3", "", "", "1F", "", "011105003001", "1-1", 0},
            {"踢脚线", "2.5", "", "", "2F", "", "011105003001", "1-1", 0},
            {"踢脚线", "1.5", "", "", "2F", "", "011105003001", "1-2", 0},
        };
        int id = 10;
        for (const Given& given : rows) {
            RowData row;
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = given.name;
            row.strGong = given.formula;
            row.strOldJisuanshi = given.formula;
            row.strXishu = "1";
            row.strOldBeishu = "1";
            row.strDinge = given.increment;
            row.strQingdan = given.deduction;
            row.strFenbu = given.floor;
            row.strBuwei = "客厅";
            row.strGuige = given.location;
            row.strDanwei = "m";
            row.strQingdanCode = given.bill;
            row.strDingeCode = given.norm;
            row.strDrawName = "一层";
            row.iDelFlag = given.deleted;
            store.Access_AddRow(project.Db(), row);
        }
        store.Access_UpdataShenji(project.Db(), 1);
        store.Access_Close(project);
    }

    CTableView* Open(const char* kind)
    {
        if (!FindProject("A") || !FindProject("A")->database)
            DoubleClick(Find({"A", "一层"}));
        Project* project = FindProject("A");
        if (!project || !project->pTable)
            return nullptr;
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), kind));
        testsupport::RunEventLoopFor(50ms);
        return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
    }

    // The summary by floor, every floor ticked.
    static void ByFloor(CTableView* view)
    {
        view->m_FilterLists.floors = {"1F", "2F", "3F"};
        view->m_iSummaryMode = 4;
        view->RefreshTableGrid();
    }

    // Runs 输出到Excel表 with "所有数据分页输出" chosen.
    void ExportPaged(CTableView* view)
    {
        wxTheApp->CallAfter([] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDialogShuchuXunwen*>(window); dialog && dialog->IsModal()) {
                    testsupport::ClickCheckBox(*dialog, CDialogShuchuXunwen::IDC_PAGED);
                    testsupport::PressButton(*dialog, wxID_OK);
                }
        });
        Command(view->GetTableFrame(), 37121);
    }

    // The column (letter) whose row-1 header is `title`.
    static std::string Column(const testsupport::DumpedSheet& sheet, const std::string& title)
    {
        for (char c = 'A'; c <= 'Z'; ++c)
            if (sheet.Value(std::string(1, c) + "1") == title)
                return std::string(1, c);
        ADD_FAILURE() << "no column " << title;
        return "Z";
    }

    static double Number(const std::string& text) { return text.empty() ? 0.0 : std::stod(text); }
};

// 带明细导出 of the quantity summary: each detail line shows the quantity the
// summary counted for its row, and the lines of every summary line add up to it.
TEST_F(CountedExportTest, WithDetailsLinesAddUpToEverySummaryLine)
{
    Start();
    CTableView* view = Open("工程量汇总表");
    ASSERT_NE(view, nullptr);
    testsupport::TempFolder out;
    chosen = out.Path() / "带明细.xlsx";
    Command(view->GetTableFrame(), 37432);

    const auto sheets = testsupport::DumpWorkbook(chosen);
    ASSERT_EQ(sheets.size(), 1u);
    const testsupport::DumpedSheet& sheet = sheets[0];
    const std::string name = Column(sheet, "项目名称"), quantity = Column(sheet, "工程量"),
                      total = Column(sheet, "明细合计"), deduction = Column(sheet, "扣减");
    int lines = 0;
    std::vector<std::string> walls;
    for (int row = 2; sheet.cells.count("A" + std::to_string(row)); ++row) {
        if (sheet.Level(row) != 0)
            continue;
        const std::string at = std::to_string(row);
        double sum = 0;
        int details = 0;
        for (int below = row + 1; sheet.Level(below) == 1; ++below, ++details) {
            sum += Number(sheet.Value(total + std::to_string(below)));
            if (sheet.Value(name + at) == "墙面")
                walls.push_back(sheet.Value(total + std::to_string(below)) + "|" +
                                sheet.Value(deduction + std::to_string(below)));
        }
        ++lines;
        EXPECT_NEAR(sum, Number(sheet.Value(quantity + at)), 0.005) << sheet.Value(name + at);
    }
    EXPECT_EQ(lines, 4);  // 灯具, =1+1, 墙面, 踢脚线
    // Rows kept with 2 decimals count, and show, 2 (4.531 is 4.53).
    EXPECT_EQ(walls, (std::vector<std::string>{"4.53|1.89*2.1", "3.02|", "0|", "0|", "1.23|"}));
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{Exported(chosen)});
}

// 所有数据分页输出 of the calculation detail: each row shows the 小计 and 合计
// its grid shows (the row's decimals; nothing for a row without value, which
// is pink, as in the grid), so the detail's two workbooks agree.
TEST_F(CountedExportTest, NumberedDetailShowsWhatTheDetailShows)
{
    Start();
    CTableView* view = Open("工程量计算明细表");
    ASSERT_NE(view, nullptr);
    testsupport::TempFolder out;
    chosen = out.Path() / "明细.xlsx";
    ExportPaged(view);

    const auto sheets = testsupport::DumpWorkbook(chosen);
    ASSERT_EQ(sheets.size(), 1u);
    const testsupport::DumpedSheet& sheet = sheets[0];
    // A figure to compare as a number ("4.53" and "4.530" alike); a text
    // that is none (empty, what names no value) as it is.
    const auto figure = [](const std::string& text) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        return !text.empty() && *end == '\0' ? platform::FormatFixed(value, 3) : text;
    };
    std::vector<std::string> walls;
    std::multiset<std::string> written;
    for (int row = 2; sheet.cells.count("A" + std::to_string(row)); ++row) {
        const std::string at = std::to_string(row);
        if (sheet.Value("D" + at) != "墙面")
            continue;
        walls.push_back(sheet.Value("I" + at) + "|" + sheet.Value("J" + at) + "|" + sheet.Value("K" + at) + "|" +
                        sheet.Value("M" + at));
        const bool pink = sheet.Cell("D" + at).fill == "FFC8C8";
        written.insert(figure(sheet.Value("K" + at)) + "|" + figure(sheet.Value("M" + at)) + (pink ? "|pink" : ""));
    }
    // 1.005*3 with 2 decimals shows 3.02 (the decimal 3.015 rounded half
    // away from zero), as the data table shows the row.
    EXPECT_EQ(walls, (std::vector<std::string>{"1.89*2.1|0.5|4.53|4.53", "||3.02|3.02", "||0|0",
                                               "|错误：门窗&M9没有匹配值|(增)错误：门窗&M9没有匹配值|",
                                               "||1.23|1.23"}));
    // The grid's rows of 墙面, the same figures and marks.
    const CVuRaVO& grid = view->m_Grid;
    const long name = view->FindViewColumnByHeader(wxString::FromUTF8("项目名称")),
               subtotal = view->FindViewColumnByHeader(wxString::FromUTF8("小计")),
               total = view->FindViewColumnByHeader(wxString::FromUTF8("合计"));
    ASSERT_GT(std::min({name, subtotal, total}), 0);
    std::multiset<std::string> shown;
    for (long line = 1; line < grid.RowGetCount(); ++line) {
        if (platform::ToUtf8(grid.CellGetValue(line, name)) != "墙面")
            continue;
        const bool pink = grid.CellGetItemData(line, 0) == kUnevaluatedRowMark;
        shown.insert(figure(platform::ToUtf8(grid.CellGetValue(line, subtotal))) + "|" +
                     figure(platform::ToUtf8(grid.CellGetValue(line, total))) + (pink ? "|pink" : ""));
    }
    EXPECT_EQ(written, shown);
    EXPECT_EQ(shown.count("(增)错误：门窗&M9没有匹配值||pink"), 1u);  // the row without value

    // The row deleted in review says so before its formula, in the grid
    // and in the workbook (the grid's rows in its own order).
    const std::vector<std::string> formulas = {"3.2*2.5", "1.005*3", "（已删除）4", "2", "1.234"};
    const std::string formulaCol = Column(sheet, "计算式");
    std::vector<std::string> writtenFormulas, shownFormulas;
    for (int row = 2; sheet.cells.count("A" + std::to_string(row)); ++row)
        if (sheet.Value("D" + std::to_string(row)) == "墙面")
            writtenFormulas.push_back(sheet.Value(formulaCol + std::to_string(row)));
    const long formula = view->FindViewColumnByHeader(wxString::FromUTF8("计算式"));
    for (long line = 1; line < grid.RowGetCount(); ++line)
        if (platform::ToUtf8(grid.CellGetValue(line, name)) == "墙面")
            shownFormulas.push_back(platform::ToUtf8(grid.CellGetValue(line, formula)));
    EXPECT_EQ(writtenFormulas, formulas);
    EXPECT_EQ(std::multiset<std::string>(shownFormulas.begin(), shownFormulas.end()),
              std::multiset<std::string>(formulas.begin(), formulas.end()));
}

// The bill summary by floor, 所有数据分页输出: a sheet per floor, each bill
// row with its norm lines, the unbilled rows under their heading; no sheet
// "空" and none of the heading alone.
TEST_F(CountedExportTest, PagedBillSummaryKeepsNormLinesOnTheirBillRowsFloor)
{
    Start();
    CTableView* view = Open("工程量清单汇总表");
    ASSERT_NE(view, nullptr);
    ByFloor(view);
    testsupport::TempFolder out;
    chosen = out.Path() / "分页.xlsx";
    ExportPaged(view);

    const auto sheets = testsupport::DumpWorkbook(chosen);
    std::vector<std::string> names;
    for (const testsupport::DumpedSheet& sheet : sheets)
        names.push_back(sheet.name);
    EXPECT_EQ(names, (std::vector<std::string>{"1F", "2F", "3F"}));
    for (const testsupport::DumpedSheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        const std::string code = Column(sheet, "项目编码"), quantity = Column(sheet, "工程量");
        // Each bill row's norm lines follow it and add up to it.
        std::vector<std::string> bills;
        double bill = -1, norms = 0;
        bool headed = false;
        for (int row = 2; row <= 30; ++row) {
            const std::string at = std::to_string(row);
            const std::string text = sheet.Value(code + at);
            if (sheet.Value("A" + at) == "未套清单项目") {
                headed = true;
            } else if (text == "011105003001") {
                EXPECT_FALSE(headed);
                if (bill >= 0) {
                    EXPECT_NEAR(bill, norms, 0.005);
                }
                bill = Number(sheet.Value(quantity + at));
                norms = 0;
                bills.push_back(sheet.Value(quantity + at));
            } else if (text == "1-1" || text == "1-2") {
                EXPECT_GE(bill, 0) << "a norm line before its bill row";
                EXPECT_FALSE(headed);
                norms += Number(sheet.Value(quantity + at));
            } else if (!sheet.Value("A" + at).empty()) {
                EXPECT_TRUE(headed) << "an unbilled row before the heading";
            }
        }
        if (bill >= 0) {
            EXPECT_NEAR(bill, norms, 0.005);
        }
        EXPECT_EQ(bills, sheet.name == "1F"   ? std::vector<std::string>{"3"}
                         : sheet.name == "2F" ? std::vector<std::string>{"4"}
                                              : std::vector<std::string>{});
        EXPECT_TRUE(headed);  // every floor has unbilled walls
    }
}

// The bill summary by floor, 带明细导出: a bill row's norm lines follow its
// calculation rows inside its floor's group, unnumbered and opening no group
// of their own; the bill rows' details add up to them.
TEST_F(CountedExportTest, BillSummaryWithDetailsKeepsNormLinesInTheirBillRowsGroup)
{
    Start();
    CTableView* view = Open("工程量清单汇总表");
    ASSERT_NE(view, nullptr);
    ByFloor(view);
    testsupport::TempFolder out;
    chosen = out.Path() / "清单带明细.xlsx";
    Command(view->GetTableFrame(), 37432);

    const auto sheets = testsupport::DumpWorkbook(chosen);
    ASSERT_EQ(sheets.size(), 1u);
    const testsupport::DumpedSheet& sheet = sheets[0];
    const std::string code = Column(sheet, "项目编码"), quantity = Column(sheet, "工程量"),
                      total = Column(sheet, "明细合计");
    std::vector<std::string> skirting, groups, numbers;
    for (int row = 2; row <= 60; ++row) {
        const std::string at = std::to_string(row);
        if (sheet.Level(row) == 0 && !sheet.Value("B" + at).empty())
            groups.push_back(sheet.Value("B" + at));
        if (sheet.Level(row) == 1 && !sheet.Value("A" + at).empty())
            numbers.push_back(sheet.Value("A" + at));
        const std::string text = sheet.Value(code + at);
        if (text == "011105003001") {
            double sum = 0;
            for (int below = row + 1; sheet.Level(below) == 2 && sheet.Value(code + std::to_string(below)).empty();
                 ++below)
                sum += Number(sheet.Value(total + std::to_string(below)));
            EXPECT_NEAR(sum, Number(sheet.Value(quantity + at)), 0.005);
            skirting.push_back(std::to_string(sheet.Level(row)) + "|" + sheet.Value("A" + at) + "|" +
                               sheet.Value(quantity + at));
        } else if (text == "1-1" || text == "1-2") {
            skirting.push_back(std::to_string(sheet.Level(row)) + "|" + sheet.Value("A" + at) + "|" + text + "|" +
                               sheet.Value(quantity + at));
        }
    }
    EXPECT_EQ(skirting, (std::vector<std::string>{"1|1|3", "2||1-1|3", "1|5|4", "2||1-1|2.5", "2||1-2|1.5"}));
    // One group line per floor: a floor's unbilled rows stay in its group,
    // under the heading there.
    EXPECT_EQ(groups, (std::vector<std::string>{"1F", "2F", "3F"}));
    // Numbered as the grid numbers them; the grid comes floor by floor as
    // the export writes it, so the numbers count down the sheet.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
}

// 带明细导出 lists the rows behind summary lines: only the two summaries
// offer it. Elsewhere its menu item is disabled, its button hidden, and the
// command writes nothing.
TEST_F(CountedExportTest, WithDetailsIsOfferedByTheSummariesOnly)
{
    Start();
    testsupport::TempFolder out;
    struct Case {
        const char* kind;
        bool offered;
    };
    for (const Case c : {Case{"工程量统计表", false}, Case{"工程量计算明细表", false}, Case{"工程量汇总表", true},
                         Case{"工程量清单汇总表", true}}) {
        SCOPED_TRACE(c.kind);
        CTableView* view = Open(c.kind);
        ASSERT_NE(view, nullptr);
        CTableFrame* frame = view->GetTableFrame();
        frame->Activate();
        testsupport::RunEventLoopFor(100ms);
        wxUpdateUIEvent update(37432);
        update.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(update);
        EXPECT_TRUE(update.GetSetEnabled());
        EXPECT_EQ(update.GetEnabled(), c.offered);
        EXPECT_EQ(m_mainFrame->GetMainToolBar().IsButtonVisible(13), c.offered);

        m_messages.Clear();
        chosen = out.Path() / (std::string(c.kind) + ".xlsx");
        const int dialogs = saveDialogs;
        Command(frame, 37432);
        EXPECT_EQ(fs::exists(chosen), c.offered);
        EXPECT_EQ(saveDialogs, dialogs + (c.offered ? 1 : 0));
        EXPECT_EQ(m_messages.Texts(), c.offered ? std::vector<wxString>{Exported(chosen)} : std::vector<wxString>{});
    }
}

}  // namespace
