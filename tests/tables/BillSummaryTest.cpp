// The bill-of-quantities summary as the user opens it from the project tree:
// its bill rows, norm lines and unbilled rows, the edits of its cells, the
// saved order and the workbook it exports.
#include "TablePanesFixture.h"
#include "ui/CommandIds.h"
#include "ui/FileDialogs.h"
#include "ui/FileChoosers.h"
#include "tables/DialogGrid.h"
#include "tables/TableView.h"
#include "Ordaline/Records.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "app/project/ProjectCommands.h"
#include "support/TempDir.h"
#include "support/WorkbookReader.h"

#include <wx/config.h>
#include <wx/dcscreen.h>
#include <wx/grid.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace panestest;

// One stored row with its codes; `related` rows follow it as its related rows.
struct CodedRow {
    const char* name;
    const char* formula;
    const char* bill = "";
    const char* norm = "";
    const char* feature = "";
    const char* unit = "";
    const char* increment = "";
    const char* deduction = "";
    const char* floor = "1F";
    int deletedInReview = 0;
    std::vector<CodedRow> related = {};
    const char* location = "";
};

class BillSummaryTest : public TablePanesTest {
protected:
    void StoreCodedRows(const std::vector<CodedRow>& rows)
    {
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        int id = 0;
        const auto fill = [&](RowData& row, const CodedRow& given) {
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = given.name;
            row.strGong = given.formula;
            row.strOldJisuanshi = given.formula;
            row.strOldBeishu = "1";
            row.strXishu = "1";
            row.strQingdanCode = given.bill;
            row.strDingeCode = given.norm;
            row.strNeirong = given.feature;
            row.strDanwei = given.unit;
            row.strDinge = given.increment;
            row.strQingdan = given.deduction;
            row.strFenbu = given.floor;
            row.strBuwei = "客厅";
            row.strDrawName = "一层";
            row.iDelFlag = given.deletedInReview;
            row.strGuige = given.location;
        };
        for (const CodedRow& given : rows) {
            RowData row;
            fill(row, given);
            for (const CodedRow& related : given.related) {
                auto child = std::make_unique<RowData>();
                fill(*child, related);
                row.AddChild(std::move(child));
            }
            store.Access_AddRow(project.Db(), row);
        }
        store.Access_Close(project);
    }

    // Opens the bill summary by a double click on its node in the tree.
    CTableView* OpenBillSummary()
    {
        Start();
        // A click on the project opens it; the tree then shows its tables.
        Click(Find({"A"}));
        Tree()->Expand(Find({"A"}));
        DoubleClick(Find({"A", "工程量清单汇总表"}));
        testsupport::RunEventLoopFor(50ms);
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* frame = dynamic_cast<CTableFrame*>(child))
                if (auto* view = dynamic_cast<CTableView*>(frame->GetView());
                    view && view->TableKind() == kBillSummaryTable)
                    return view;
        return nullptr;
    }

    // The grid's rows under these column titles.
    static std::vector<std::vector<std::string>> Shown(CTableView* view, const std::vector<const char*>& titles)
    {
        std::vector<std::vector<std::string>> rows;
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line) {
            std::vector<std::string>& row = rows.emplace_back();
            for (const char* title : titles)
                row.push_back(std::string(title) == "序号" ? platform::ToUtf8(view->m_Grid.CellGetValue(line, 0))
                                                          : Cell(view, line, title));
        }
        return rows;
    }

    // Whether a workbook's first sheet holds a number in a cell.
    static bool IsNumberCell(const fs::path& workbook, const char* reference)
    {
        const std::string sheet = testsupport::ZipMember(workbook, "xl/worksheets/sheet1.xml");
        const std::size_t at = sheet.find(std::string("<c r=\"") + reference + "\"");
        if (at == std::string::npos)
            return false;
        const std::string type = testsupport::XmlAttribute(sheet.substr(at, sheet.find('>', at) - at), "t");
        return type.empty() || type == "n";
    }

    platform::Database ProjectDb(platform::OpenMode mode = platform::OpenMode::ReadOnly)
    {
        return platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), mode);
    }
};

const std::vector<CodedRow> kLampsAndSwitches = {
    // Increment and deduction count, as in the quantity summary.
    {"灯具", "2", "030412001", "2-1", "吸顶", "套", "", "", "1F", 0, {{"灯具", "3", "030412001", "2-1", "吸顶", "套"}}},
    {"灯具", "3", "030412001", "2-1", "吸顶", "套"},
    {"灯具", "1", "030412001", "2-2", "吸顶", "套", "1"},
    {"开关", "4", "", "", "", "个"},
    {"灯具", "5", "030412001", "2-1", "嵌入", "套", "", "", "2F", 1},
    {"开关", "6", "030404034", "2-9", "", "个", "", "2"},
    // A related row of its own bill code counts there, not with its main row.
    {"开关", "1", "", "", "", "个", "", "", "1F", 0, {{"插座", "7", "030404035", "", "", "个"}}},
};

TEST_F(BillSummaryTest, BillRowsSumTheRowsBehindThemWithNormLinesAndUnbilledRowsLast)
{
    StoreCodedRows(kLampsAndSwitches);
    CTableView* view = OpenBillSummary();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_iSummaryMode, 1);
    const std::vector<const char*> titles{"序号", "项目编码", "项目名称", "项目特征描述", "计量单位", "工程量"};
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(Shown(view, titles), (Rows{
                                        {"1", "030404034", "开关", "", "个", "4.00"},
                                        {"", "2-9", "开关", "", "个", "4.00"},
                                        {"2", "030404035", "插座", "", "个", "7.00"},
                                        {"3", "030412001", "灯具", "吸顶", "套", "10.00"},
                                        {"", "2-1", "灯具", "", "套", "8.00"},
                                        {"", "2-2", "灯具", "", "套", "2.00"},
                                        {"4", "030412001", "灯具", "嵌入", "套", "5.00"},
                                        {"", "2-1", "灯具", "", "套", "5.00"},
                                        {"", "未套清单项目", "", "", "", ""},
                                        {"5", "", "开关", "", "个", "5.00"},
                                    }));
}


// Esc unmarks the selected rows: the bill rows take back their own numbers,
// counted over bill rows only, and the norm lines stay unnumbered.
TEST_F(BillSummaryTest, EscUnmarksBillRowsWithTheirOwnNumbersAndLeavesNormLinesBlank)
{
    StoreCodedRows(kLampsAndSwitches);
    {
        platform::Database db = ProjectDb(platform::OpenMode::ReadWrite);
        db.Execute("UPDATE Row SET strFlag='1'");
        db.Execute("UPDATE RowChild SET strFlag='1'");
    }
    CTableView* view = OpenBillSummary();
    ASSERT_NE(view, nullptr);
    const auto numbers = [&] {
        std::vector<std::string> shown;
        for (const auto& row : Shown(view, {"序号"}))
            shown.push_back(row.front());
        return shown;
    };
    ASSERT_EQ(numbers(), (std::vector<std::string>{"√", "", "√", "√", "", "", "√", "", "", "√"}));

    wxWindow* grid = view->m_Grid.GetWindow();
    Select(view->m_Grid, 1, 1, view->m_Grid.RowGetCount() - 1, 3);
    grid->SetFocus();
    testsupport::RunEventLoopFor(50ms);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    testsupport::RunEventLoopFor(100ms);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "", "2", "3", "", "", "4", "", "", "5"}));
    const std::vector<std::string> stored = Stored("strFlag");
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "1"), 0);
}


// Two item names under one bill code, one bill code with two norm codes, and
// an item without bill code measured in three locations.
const std::vector<CodedRow> kSkirtingLampsAndTiles = {
    {"踢脚线", "4", "011105003001", "1-1", "", "m"},
    {"灯具", "2", "030412001", "2-1", "", "套"},
    {"踢脚线瓷砖", "6", "011105003001", "1-1", "", "m"},
    {"灯具", "3", "030412001", "2-2", "", "套"},
    {"地砖楼地面", "53.2", "", "", "", "m2", "", "", "1F", 0, {}, "800*800"},
    {"地砖楼地面", "10.1", "", "", "", "m2", "", "", "1F", 0, {}, "600*600"},
    {"地砖楼地面", "4", "", "", "", "m2", "", "", "1F", 0, {}, "300*300"},
};

TEST_F(BillSummaryTest, OneRowPerBillCodeNamedByTheBillItemWithItsRowsNamesOnTheNormLine)
{
    StoreCodedRows(kSkirtingLampsAndTiles);
    SetBillLibrary({{"011105003", "块料踢脚线"}});
    CTableView* view = OpenBillSummary();
    ASSERT_NE(view, nullptr);
    using Rows = std::vector<std::vector<std::string>>;
    // A code missing from the library names its row by its rows' names.
    EXPECT_EQ(Shown(view, {"序号", "项目编码", "项目名称", "计量单位", "工程量"}),
              (Rows{
                  {"1", "011105003001", "块料踢脚线", "m", "10.00"},
                  {"", "1-1", "踢脚线、踢脚线瓷砖", "m", "10.00"},
                  {"2", "030412001", "灯具", "套", "5.00"},
                  {"", "2-1", "灯具", "套", "2.00"},
                  {"", "2-2", "灯具", "套", "3.00"},
                  {"", "未套清单项目", "", "", ""},
                  {"3", "", "地砖楼地面", "m2", "67.30"},
              }));
    // The detail pane lists the rows behind the bill row, both names.
    view->ListClickedSummaryRow(1);
    CTableRow* pane = FrameOf(view)->GetRowPane();
    ASSERT_NE(pane, nullptr);
    const long nameColumn = platform::FindVuRaVOColumn(pane->m_Grid, U("项目名称"), 0);
    ASSERT_GE(nameColumn, 0);
    std::vector<std::string> names;
    for (long line = 1; line < pane->m_Grid.RowGetCount(); ++line)
        names.push_back(platform::ToUtf8(pane->m_Grid.CellGetValue(line, nameColumn)));
    EXPECT_EQ(names, (std::vector<std::string>{"踢脚线", "踢脚线瓷砖"}));

    // The bill row's name is its item's, no row's: an edit of it is undone
    // and the rows keep their names. Its confirmed quantity and saved place
    // hold for the code whatever row comes first.
    App().AppSettings.m_setHuizong = SetHuizong{};
    view->RefreshTableGrid();
    Edit(view, 1, "项目名称", "踢脚");
    EXPECT_EQ(Cell(view, 1, "项目名称"), "块料踢脚线");
    // A quantity confirmed when bill rows were keyed with a row's name too
    // is still shown.
    ManageFile().Access_Add_Querenliang(*view->m_Database, {1, "", "", "", "踢脚线瓷砖", "", "011105003001 m "}, "7");
    view->RefreshTableGrid();
    EXPECT_EQ(Cell(view, 1, "确认量"), "7.00");
    Edit(view, 1, "确认量", "9.5");
    {
        auto db = ProjectDb();
        auto query = db.Prepare("SELECT strMingcheng FROM Row ORDER BY iCount");
        std::vector<std::string> stored;
        while (query.Step())
            stored.push_back(query.GetText(0));
        EXPECT_EQ(stored[0], "踢脚线");
        EXPECT_EQ(stored[2], "踢脚线瓷砖");
        EXPECT_EQ(ManageFile().Access_Get_Querenliang(db, {1, "", "", "", "", "", "011105003001 m "}), "9.5");
    }
    // The rows of the other name alone still make the one bill row, with
    // its confirmed quantity.
    std::vector<std::string>& listed = view->m_FilterLists.names;
    listed.erase(std::remove(listed.begin(), listed.end(), "踢脚线"), listed.end());
    view->RefreshTableGrid();
    EXPECT_EQ(Shown(view, {"项目编码", "项目名称", "工程量", "确认量"})[0],
              (std::vector<std::string>{"011105003001", "块料踢脚线", "6.00", "9.50"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// 计价格式导出 of the bill summary, written by the grid dialog's 37430 and read
// back: each bill row once with its quantity, its norm lines under it with
// theirs, and each line's texts describing the whole line.
TEST_F(BillSummaryTest, ThePricingWorkbookWritesEachBillRowOnceWithItsNormLines)
{
    StoreCodedRows(kSkirtingLampsAndTiles);
    SetBillLibrary({{"011105003", "块料踢脚线"}, {"030412001", "普通灯具"}});
    CTableView* view = OpenBillSummary();
    ASSERT_NE(view, nullptr);
    view->OnExportPricingFormat();
    ASSERT_NE(view->m_pGridDialog, nullptr);
    testsupport::TempDir out;
    const fs::path workbook = out.Path() / fs::path(u8"计价.xlsx");
    AnsweringWith(workbook, [&] { view->m_pGridDialog->OnExportToExcel(); });
    using Rows = std::vector<std::vector<std::string>>;
    Rows book = testsupport::SheetRows(workbook);
    for (auto& row : book)
        row.resize(7);
    EXPECT_EQ(book, (Rows{
                        {"序号", "编号", "项目名称", "项目特征描述", "项目位置", "单位", "工程量"},
                        {"1", "011105003001", "块料踢脚线", "", "", "m", "10"},
                        {"", "1-1", "踢脚线、踢脚线瓷砖", "", "", "m", "10"},
                        {"2", "030412001", "普通灯具", "", "", "套", "5"},
                        {"", "2-1", "灯具", "", "", "套", "2"},
                        {"", "2-2", "灯具", "", "", "套", "3"},
                        {"", "", "未套清单项目", "", "", "", ""},
                        // One line over three locations names them all.
                        {"3", "", "地砖楼地面", "", "800*800、600*600、300*300", "m2", "67.3"},
                    }));
    // Numbers of lines are numbers; codes keep their leading zero as texts.
    EXPECT_TRUE(IsNumberCell(workbook, "A2"));
    EXPECT_FALSE(IsNumberCell(workbook, "B4"));
}

// The pricing window names itself, offers "<project>-计价格式.xlsx" in
// place of the summary's name, and shows a 12-digit code on one line.
TEST_F(BillSummaryTest, ThePricingWindowNamesItselfAndItsWorkbook)
{
    StoreCodedRows(kSkirtingLampsAndTiles);
    SetBillLibrary({{"011105003", "块料踢脚线"}, {"030412001", "普通灯具"}});
    CTableView* view = OpenBillSummary();
    ASSERT_NE(view, nullptr);
    view->OnExportPricingFormat();
    CDialogGrid* dialog = view->m_pGridDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), wxString::FromUTF8("计价格式"));
    wxString offered;
    const ProjectCommandChoosers previousChoosers = SetProjectCommandChoosers({});
    const frame::FileDialogAnswer previousAnswer = frame::SetFileDialogAnswer([&](const frame::FileRequest& request) {
        offered = request.defaultName;
        return std::vector<fs::path>{};
    });
    dialog->OnExportToExcel();
    frame::SetFileDialogAnswer(previousAnswer);
    SetProjectCommandChoosers(previousChoosers);
    const Project* project = view->GetTable()->pProject;
    EXPECT_EQ(offered, wxString::FromUTF8(project->strName + "-计价格式.xlsx"));
    wxGrid* grid = dialog->m_wndGrid.GetWindow();
    ASSERT_NE(grid, nullptr);
    const long code = 2;
    EXPECT_EQ(platform::ToUtf8(dialog->m_wndGrid.CellGetValue(1, code)), "011105003001");
    wxScreenDC dc;
    dc.SetFont(grid->GetCellFont(1, code));
    EXPECT_GE(dialog->m_wndGrid.ColumnGetWidth(code), dc.GetTextExtent("011105003001").x + 8);
}

// The quantity summary's pricing lines name the locations their quantity
// covers: without 项目位置参与汇总 a line spans them all; with it, each
// line has its own.
TEST_F(BillSummaryTest, ThePricingLinesOfTheQuantitySummaryNameTheLocationsTheyCount)
{
    StoreCodedRows(kSkirtingLampsAndTiles);
    Start();
    Click(Find({"A"}));
    Tree()->Expand(Find({"A"}));
    DoubleClick(Find({"A", "工程量汇总表"}));
    testsupport::RunEventLoopFor(50ms);
    CTableView* view = nullptr;
    for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
        if (auto* frame = dynamic_cast<CTableFrame*>(child))
            if (auto* table = dynamic_cast<CTableView*>(frame->GetView()); table && table->TableKind() == kSummaryTable)
                view = table;
    ASSERT_NE(view, nullptr);
    const auto tileLines = [&] {
        view->OnExportPricingFormat();
        const CVuRaVO& grid = view->m_pGridDialog->m_wndGrid;
        std::vector<std::vector<std::string>> lines;
        for (long row = 1; row < grid.RowGetCount(); ++row)
            if (grid.CellGetValue(row, 3) == U("地砖楼地面"))
                lines.push_back({platform::ToUtf8(grid.CellGetValue(row, 4)),
                                 platform::ToUtf8(grid.CellGetValue(row, 6))});
        return lines;
    };
    using Lines = std::vector<std::vector<std::string>>;
    EXPECT_EQ(tileLines(), (Lines{{"800*800、600*600、300*300", "67.30"}}));
    view->m_iNameWithLocation = 1;
    view->RefreshTableGrid();
    Lines split = tileLines();
    std::sort(split.begin(), split.end());
    EXPECT_EQ(split, (Lines{{"300*300", "4.00"}, {"600*600", "10.10"}, {"800*800", "53.20"}}));
}

TEST_F(BillSummaryTest, ReviewModeComparesEachBillRowWithItsPreReviewQuantity)
{
    StoreCodedRows(kLampsAndSwitches);
    CTableView* view = OpenBillSummary();
    ASSERT_NE(view, nullptr);
    FindProject("A")->iShenji = 1;
    view->RefreshTableGrid();
    // The row deleted in review counts 0 now and its old quantity before.
    EXPECT_EQ(Shown(view, {"项目编码", "项目特征描述", "工程量", "(原)工程量", "改动增减量", "改动增减比例"})[6],
              (std::vector<std::string>{"030412001", "嵌入", "0.00", "5.00", "-5.00", "-100.00%"}));
    EXPECT_EQ(Shown(view, {"项目编码", "工程量", "(原)工程量", "改动增减量"})[3],
              (std::vector<std::string>{"030412001", "10.00", "10.00", ""}));
}

TEST_F(BillSummaryTest, CellEditsSavedOrderAndTheOtherKindsWorkFromTheWindow)
{
    StoreCodedRows(kLampsAndSwitches);
    App().AppSettings.m_setHuizong = SetHuizong{};
    CTableView* view = OpenBillSummary();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Cell(view, 4, "项目特征描述"), "吸顶");
    const auto codes = [&](const char* table, const char* column) {
        std::vector<std::string> values;
        auto db = ProjectDb();
        auto query = db.Prepare(std::string("SELECT ") + column + " FROM " + table + " ORDER BY iCount");
        while (query.Step())
            values.push_back(query.GetText(0));
        return values;
    };

    // A norm line edits nothing.
    Edit(view, 5, "项目编码", "9-9");
    EXPECT_EQ(codes("Row", "strDingeCode"), (std::vector<std::string>{"2-1", "2-1", "2-2", "", "2-1", "2-9", ""}));

    // A bill code typed on the bill row goes to every row behind it.
    Edit(view, 4, "项目编码", "030412002");
    EXPECT_EQ(codes("Row", "strQingdanCode"),
              (std::vector<std::string>{"030412002", "030412002", "030412002", "", "030412001", "030404034", ""}));
    EXPECT_EQ(codes("RowChild", "strQingdanCode"), (std::vector<std::string>{"030412002", "030404035"}));
    // The bill summary regrouped at once: the rows stand under their new code.
    long renamed = -1;
    for (long line = 1; line < view->m_Grid.RowGetCount() && renamed < 0; ++line)
        if (Cell(view, line, "项目编码") == "030412002")
            renamed = line;
    ASSERT_GT(renamed, 0);
    Edit(view, renamed, "确认量", "12");
    {
        auto db = ProjectDb();
        // A bill row spans item names: its key holds none.
        EXPECT_EQ(ManageFile().Access_Get_Querenliang(db, {1, "", "", "", "", "", "030412002 套 吸顶"}), "12");
    }

    FrameOf(view)->OnSaveCurrentOrder();
    view->RefreshTableGrid();
    const std::vector<std::vector<std::string>> shown = Shown(view, {"序号", "项目编码", "项目特征描述", "工程量", "确认量"});
    ASSERT_GE(shown.size(), 8u);
    // The new code took its place in code order when it was typed; the
    // order saved then comes back, its confirmed quantity with it.
    EXPECT_EQ(shown[3], (std::vector<std::string>{"3", "030412001", "嵌入", "5.00", ""}));
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::vector<std::string>{"4", "030412002", "吸顶", "10.00", "12.00"}),
              shown.end());

    // 表格 lists the other three kinds; one opens the project's summary.
    wxMenuBar* bar = FrameOf(view)->GetMenuBar();
    const int tables = bar->FindMenu(U("表格"));
    ASSERT_NE(tables, wxNOT_FOUND);
    std::vector<std::string> kinds;
    for (const wxMenuItem* item : bar->GetMenu(static_cast<size_t>(tables))->GetMenuItems())
        kinds.push_back(platform::ToUtf8(item->GetItemLabelText()));
    EXPECT_EQ(kinds, (std::vector<std::string>{"工程量汇总表", "工程量统计表", "工程量计算明细表"}));
    // The main frame hands a menu item's event on under its command's id.
    wxCommandEvent choose(wxEVT_MENU, cmd::CommandOfMenuId(bar->FindMenuItem(U("表格"), U("工程量汇总表"))));
    FrameOf(view)->GetEventHandler()->ProcessEvent(choose);
    testsupport::RunEventLoopFor(50ms);
    std::vector<std::string> open;
    for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
        if (auto* frame = dynamic_cast<CTableFrame*>(child))
            open.push_back(dynamic_cast<CTableView*>(frame->GetView())->TableKind());
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表"}));
    EXPECT_TRUE(m_messages.Texts().size() == 1u && m_messages.Texts()[0] == U("保存完毕"));
}

TEST_F(BillSummaryTest, TheWorkbookReadsBackWithTheShownCodesAndNumbers)
{
    StoreCodedRows(kLampsAndSwitches);
    CTableView* view = OpenBillSummary();
    ASSERT_NE(view, nullptr);
    testsupport::TempDir out;
    const fs::path workbook = out.Path() / fs::path(u8"清单.xlsx");
    AnsweringWith(workbook, [&] { view->OnExportToExcel(); });
    const auto book = testsupport::SheetRows(workbook);
    ASSERT_EQ(book.size(), static_cast<std::size_t>(view->m_Grid.RowGetCount()));
    const auto at = [&](const char* title) {
        return static_cast<std::size_t>(std::find(book[0].begin(), book[0].end(), title) - book[0].begin());
    };
    std::vector<std::pair<std::string, std::string>> written;
    for (std::size_t line = 1; line < book.size(); ++line)
        written.emplace_back(book[line].at(at("项目编码")), book[line].at(at("工程量")));
    // Codes keep their leading zero; quantities are numbers.
    EXPECT_EQ(written, (std::vector<std::pair<std::string, std::string>>{{"030404034", "4"},
                                                                         {"2-9", "4"},
                                                                         {"030404035", "7"},
                                                                         {"030412001", "10"},
                                                                         {"2-1", "8"},
                                                                         {"2-2", "2"},
                                                                         {"030412001", "5"},
                                                                         {"2-1", "5"},
                                                                         {"未套清单项目", ""},
                                                                         {"", "5"}}));
    // 序号 is a number.
    EXPECT_TRUE(IsNumberCell(workbook, "A2"));
}

}  // namespace
