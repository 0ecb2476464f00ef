// The bill-of-quantities summary as the user opens it from the project tree:
// its bill rows, norm lines and unbilled rows, the edits of its cells, the
// saved order and the workbook it exports.
#include "TablePanesFixture.h"
#include "ui/CommandIds.h"
#include "ui/FileDialogs.h"
#include "app/project/ProjectCommands.h"
#include "support/TempDir.h"
#include "support/WorkbookReader.h"

#include <wx/config.h>

#include <memory>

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
    Edit(view, 4, "确认量", "12");
    {
        auto db = ProjectDb();
        EXPECT_EQ(ManageFile().Access_Get_Querenliang(db, {1, "", "", "", "灯具", "", "030412002 套 吸顶"}), "12");
    }

    // The order saved now comes back after a refill, though the new code
    // sorts after the old one.
    FrameOf(view)->OnSaveCurrentOrder();
    view->RefreshTableGrid();
    const std::vector<std::vector<std::string>> shown = Shown(view, {"序号", "项目编码", "项目特征描述", "工程量", "确认量"});
    ASSERT_GE(shown.size(), 8u);
    EXPECT_EQ(shown[3], (std::vector<std::string>{"3", "030412002", "吸顶", "10.00", "12"}));
    EXPECT_EQ(shown[6], (std::vector<std::string>{"4", "030412001", "嵌入", "5.00", ""}));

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
    const ProjectCommandChoosers previousChoosers = SetProjectCommandChoosers({});
    const frame::FileDialogAnswer previousAnswer =
        frame::SetFileDialogAnswer([&](const frame::FileRequest&) { return std::vector<fs::path>{workbook}; });
    view->OnExportToExcel();
    frame::SetFileDialogAnswer(previousAnswer);
    SetProjectCommandChoosers(previousChoosers);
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
}

}  // namespace
