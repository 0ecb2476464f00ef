// The quantity table window's two Excel commands, run from a real window
// on a stored project.
#include "app/manager/ManagerFixture.h"
#include "app/project/ProjectCommands.h"
#include "ui/DialogJindu.h"
#include "export/DialogShuchuXunwen.h"
#include "support/WorkbookDump.h"
#include "tables/DialogGrid.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

#include <algorithm>
#include <fstream>
#include <iterator>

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
// Its grid rows carry calculation rows, not summary entries: the export
// with details lists none under them.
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

    chosen = out.Path() / "带明细.xlsx";
    Command(frame, 37432);
    const auto details = testsupport::DumpWorkbook(chosen);
    ASSERT_EQ(details.size(), 1u);
    for (const auto& [at, cell] : details[0].cells)
        EXPECT_NE(details[0].Level(std::stoi(at.substr(1))), 1) << at;
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{Exported(out.Path() / "明细.xlsx"), Exported(chosen)}));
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
    Command(dialog, CDialogGrid::ID_EXPORT);
    SetJinduWorkerHook(previousHook);
    fs::permissions(out.Path(), fs::perms::owner_all);

    ASSERT_EQ(m_messages.Texts().size(), 3u);
    for (const wxString& text : m_messages.Texts()) {
        EXPECT_TRUE(text.StartsWith(wxString::FromUTF8("数据没有输出到Excel表：") + platform::PathToWx(earlier))) << text;
    }
    EXPECT_EQ(std::hash<std::string>{}(FileBytes(earlier)), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 1);
}

TEST_F(TableExportWindowTest, GridDialogWritesRowsAndColumnsFromOneOnWithNothingFrozen)
{
    Start();
    CTableFrame* frame = OpenSummary();
    ASSERT_NE(frame, nullptr);
    CDialogGrid* dialog = dynamic_cast<CTableView*>(frame->GetView())->m_pGridDialog;
    ASSERT_NE(dialog, nullptr);
    CVuRaVO& grid = dialog->m_wndGrid;
    grid.ColumnSetCount(4);
    grid.RowSetCount(5);
    for (long r = 0; r < 5; ++r)
        for (long k = 0; k < 4; ++k)
            grid.CellSetText(r, k, "r" + std::to_string(r) + "k" + std::to_string(k));
    // A marked column keeps its texts as texts; others write plain numbers.
    grid.CellSetItemData(0, 2, 1);
    grid.CellSetText(2, 2, "007");
    grid.CellSetText(3, 3, "12.5");
    testsupport::TempFolder out;
    chosen = out.Path() / "表格";
    Command(dialog, CDialogGrid::ID_EXPORT);

    EXPECT_EQ(dialog->m_strExportPath, out.Path() / "表格.xlsx");
    auto sheets = testsupport::DumpWorkbook(out.Path() / "表格.xlsx");
    ASSERT_EQ(sheets.size(), 1u);
    const testsupport::DumpedSheet& sheet = sheets[0];
    EXPECT_EQ(sheet.freeze, "-");
    for (long r = 1; r < 5; ++r)
        for (long k = 1; k < 4; ++k) {
            const std::string at = std::string(1, static_cast<char>('A' + k - 1)) + std::to_string(r);
            EXPECT_EQ(sheet.Value(at), platform::ToUtf8(grid.CellGetValue(r, k))) << at;
        }
    EXPECT_EQ(sheet.Cell("B2").type, "s");
    EXPECT_EQ(sheet.Cell("C3").type, "n");
    for (const auto& [at, cell] : sheet.cells)
        EXPECT_TRUE(cell.value.empty() || (at[0] <= 'C' && std::stoi(at.substr(1)) <= 4)) << at;

    // A grid of its title row alone gives a sheet without texts.
    grid.RowSetCount(1);
    chosen = out.Path() / "空.xlsx";
    Command(dialog, CDialogGrid::ID_EXPORT);
    sheets = testsupport::DumpWorkbook(out.Path() / "空.xlsx");
    ASSERT_EQ(sheets.size(), 1u);
    for (const auto& [at, cell] : sheets[0].cells)
        EXPECT_TRUE(cell.value.empty()) << at;
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{Exported(out.Path() / "表格.xlsx"), Exported(chosen)}));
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

}  // namespace
