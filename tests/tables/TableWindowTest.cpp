// The quantity table window as a user opens it from the project tree.
#include "app/manager/ManagerFixture.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

namespace {

using namespace managertest;

class TableWindowTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        folder = MakeProject("A", {"一层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, folder); });
    }

    // Stores main rows (name, formula, increment, deduction) in the project.
    void StoreRows(const std::vector<std::array<const char*, 4>>& rows)
    {
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        int id = 0;
        for (const auto& [name, formula, increment, deduction] : rows) {
            RowData row;
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = name;
            row.strGong = formula;
            row.strDinge = increment;
            row.strQingdan = deduction;
            row.strXishu = "1";
            row.strFenbu = "1F";
            row.strBuwei = "卫生间";
            row.strDrawName = "一层";
            store.Access_AddRow(project.Db(), row);
        }
        store.Access_Close(project);
    }

    // Opens the project from the tree, then the table window of that kind.
    CTableView* OpenTable(const char* kind)
    {
        DoubleClick(Find({"A", "一层"}));
        Project* project = FindProject("A");
        if (!project || !project->database)
            return nullptr;
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), kind));
        testsupport::RunEventLoopFor(50ms);
        return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
    }

    static std::vector<std::string> RowTexts(const CVuRaVO& grid, long row)
    {
        std::vector<std::string> texts;
        for (long col = 0; col < grid.ColumnGetCount(); ++col)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        return texts;
    }

    std::string folder;
};

}  // namespace

TEST_F(TableWindowTest, TheSummaryOpensFilledWithOneRowPerItem)
{
    StoreRows({{"灯具", "2*3=6", "", ""}, {"灯具", "4", "1", "0.5"}, {"开关", "2", "", ""}});
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    const CVuRaVO& grid = view->m_Grid;
    EXPECT_EQ(RowTexts(grid, 0), (std::vector<std::string>{"序号", "项目名称", "单位", "工程量"}));
    ASSERT_EQ(grid.RowGetCount(), 3);
    EXPECT_EQ(RowTexts(grid, 1), (std::vector<std::string>{"1", "开关", "", "2.00"}));
    EXPECT_EQ(RowTexts(grid, 2), (std::vector<std::string>{"2", "灯具", "", "10.50"}));
    // Each summary row carries its entry, whose rows are the project's.
    auto* entry = grid.CellGetItemPtr<HUIZONG_VAL>(2, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->listRow.size(), 2u);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(TableWindowTest, AFailedFillShowsOneMessageAndAnEmptyTable)
{
    StoreRows({{"灯具", "1", "", ""}});
    {
        // A table the fill reads is gone: the store fails under the fill.
        auto db = platform::Database::Open(std::filesystem::path(folder) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadWrite);
        db.Execute("DROP TABLE ZJ_Val");
    }
    Start();
    CTableView* view = OpenTable("工程量汇总表");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_Grid.RowGetCount(), 1);
    EXPECT_TRUE(view->m_SummaryMaps.Empty());
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts()[0].StartsWith(U("无法生成工程量表")));
}
