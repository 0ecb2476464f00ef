// A bill item picked on the data-add page (from the library browser, or
// brought by a common group) gives the rows added the 12-digit bill code the
// project's other rows of the item hold, and the open bill summary shows the
// item once.
#include "LibraryPageFixture.h"
#include "app/manager/WindowOpeners.h"
#include "libraries/DialogChangyong.h"
#include "libraries/DialogQingdanDinge.h"
#include "libraries/records/CommonGroups.h"
#include "Ordaline/ManageFile.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "support/NormLibraryFile.h"
#include "support/WxTestUtil.h"
#include "tables/fill/TableKinds.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "ui/TickList.h"

#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace managertest {
namespace {

using testsupport::U;

class PickedBillCodesTest : public LibraryPageTest {
protected:
    // The plan over the small norm library (管道 030801001, 钢管道
    // 030801002, both m); the project holds two rows of 管道 already:
    // 030801001002 without a feature (quantity 4) and 030801001001 明装 (1).
    void OpenPageOverBilledRows()
    {
        ASSERT_NO_FATAL_FAILURE(OpenLibraryPage([&] {
            testsupport::WriteNormLibrary(fs::path(a) / fs::path("安装定额.bj"), testsupport::SmallNormLibrary());
            Project project;
            project.strFolder = a;
            ManageFile store(Folder().string());
            store.Access_Open(project);
            const struct {
                const char* code;
                const char* feature;
                const char* formula;
            } rows[] = {{"030801001002", "", "4"}, {"030801001001", "明装", "1"}};
            int id = 0;
            for (const auto& given : rows) {
                RowData row;
                row.iCount = ++id;
                row.iShunxu = id;
                row.strMingcheng = "管道";
                row.strDanwei = "m";
                row.strNeirong = given.feature;
                row.strQingdanCode = given.code;
                row.strGong = given.formula;
                row.strXishu = "1";
                row.strDrawName = "一层";
                store.Access_AddRow(project.Db(), row);
            }
            store.Access_UpdataProjieRowCount(project.Db(), id);
            store.Access_Close(project);
        }));
    }

    CTableView* OpenTable(const char* kind)
    {
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, page->View()->m_pProject->pTable.get(), kind));
        testsupport::RunEventLoopFor(50ms);
        return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
    }

    static void Activate(CTableView& view)
    {
        view.GetTableFrame()->Activate();
        testsupport::RunEventLoopFor(100ms);
    }

    // The bill summary's bill lines (their codes of the library's items) with
    // their quantities; a code shown twice counts its quantities apart.
    static std::multimap<std::string, double> BillLines(const CTableView& view)
    {
        const CVuRaVO& grid = view.m_Grid;
        const long code = platform::FindVuRaVOColumn(grid, U("项目编码"), 1);
        const long quantity = platform::FindVuRaVOColumn(grid, U("工程量"), 1);
        std::multimap<std::string, double> lines;
        if (code < 0 || quantity < 0)
            return lines;
        for (long row = 1; row < grid.RowGetCount(); ++row) {
            const std::string text = platform::ToUtf8(grid.CellGetValue(row, code));
            if (text.rfind("0308", 0) == 0)
                lines.emplace(text, std::stod("0" + platform::ToUtf8(grid.CellGetValue(row, quantity))));
        }
        return lines;
    }

    // Name, feature and bill code of every stored row of the table.
    std::vector<std::string> Stored(const char* table)
    {
        auto query = page->View()->m_pProject->Db().Prepare(
            std::string("SELECT strMingcheng || '|' || strNeirong || '|' || strQingdanCode FROM ") + table +
            " ORDER BY iCount");
        std::vector<std::string> rows;
        while (query.Step())
            rows.push_back(query.GetText(0));
        return rows;
    }

    // The node `node` double-clicked in the library browser (32789).
    void PickFromLibrary(const char* node)
    {
        wxCommandEvent click(wxEVT_TOOL, 32789);
        page->GetEventHandler()->ProcessEvent(click);
        auto* dialog = dynamic_cast<CDialogQingdanDinge*>(page->m_pDlgQingdanDinge);
        ASSERT_NE(dialog, nullptr);
        wxTreeCtrl& tree = *dialog->m_treeLibrary;
        const wxTreeItemId found = FindOpeningNodes(tree, tree.GetRootItem(), node);
        ASSERT_TRUE(found.IsOk());
        tree.SelectItem(found);
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, &tree, found);
        tree.GetEventHandler()->ProcessEvent(activated);
    }

    // 添加 with this formula; nothing may be refused.
    void Add(const char* formula)
    {
        page->FormulaText()->ChangeValue(formula);
        page->OnAddDataToProject();
        for (const wxString& text : m_messages.Texts())
            ADD_FAILURE() << text.utf8_string();
        m_messages.Clear();
    }
};

// The user has the bill summary open and turns to another table; on the
// page he picks 管道 DN32 from the browser and 钢管道 for the related row,
// and adds a row without a feature and one 暗装. The bill summary, looked
// at again, holds each item's code once.
TEST_F(PickedBillCodesTest, AnItemPickedOnThePageTakesTheProjectsCodeOfItAndTheOpenBillSummaryShowsItOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenPageOverBilledRows());
    CTableView* bills = OpenTable(kBillSummaryTable);
    ASSERT_NE(bills, nullptr);
    ASSERT_EQ(BillLines(*bills),
              (std::multimap<std::string, double>{{"030801001001", 1}, {"030801001002", 4}}));
    CTableView* summary = OpenTable(kSummaryTable);
    ASSERT_NE(summary, nullptr);
    Activate(*summary);

    ASSERT_NO_FATAL_FAILURE(PickFromLibrary("DN32"));
    ASSERT_EQ(page->m_strQingdanCode, "030801001");
    page->RelatedGrid().RowSelect(1);
    page->m_comboRelatedCode->SetValue("1234");
    page->WriteRelatedRow(1, {{U("计算规则"), "长度"}}, false);
    page->RelatedGrid().CellSetChecked(1, 1, 1);
    ASSERT_NO_FATAL_FAILURE(Add("2*3"));
    page->SetPropertyText(page->m_propFeature, U("暗装"));
    ASSERT_NO_FATAL_FAILURE(Add("5"));

    // The row without a feature joins the project's 管道 rows without one,
    // the 暗装 row takes the item's next serial; the related rows, alike in
    // unit and feature, share theirs. The page keeps the item's own code.
    EXPECT_EQ(Stored("Row"), (std::vector<std::string>{"管道||030801001002", "管道|明装|030801001001",
                                                       "管道||030801001002", "管道|暗装|030801001003"}));
    EXPECT_EQ(Stored("RowChild"), (std::vector<std::string>{"钢管道||030801002001", "钢管道||030801002001"}));
    EXPECT_EQ(page->m_strQingdanCode, "030801001");

    Activate(*bills);
    const auto lines = BillLines(*bills);
    EXPECT_EQ(lines.count("030801001002"), 1u);
    EXPECT_EQ(lines.count("030801002001"), 1u);
    EXPECT_EQ(lines.count("030801001"), 0u);
    EXPECT_EQ(lines.count("030801002"), 0u);
    const auto quantity = [&](const char* code) {
        const auto found = lines.find(code);
        return found == lines.end() ? -1.0 : found->second;
    };
    EXPECT_DOUBLE_EQ(quantity("030801001001"), 1);
    EXPECT_DOUBLE_EQ(quantity("030801001002"), 10);
    EXPECT_DOUBLE_EQ(quantity("030801001003"), 5);
}

// A common group (常用组合) holds the library's item codes; applied to the
// page and added, its rows take the project's codes of the items.
TEST_F(PickedBillCodesTest, ACommonGroupsItemsTakeTheProjectsCodesOfThemWhenAdded)
{
    ASSERT_NO_FATAL_FAILURE(OpenPageOverBilledRows());
    App().AppSettings.m_setTiqu = SetTiqu{1, 1, 1, 1, 1, 1, 1};
    wxCommandEvent open(wxEVT_TOOL, 37349);
    page->GetEventHandler()->ProcessEvent(open);
    auto* dialog = dynamic_cast<CDialogChangyong*>(page->m_pDlgChangyong);
    ASSERT_NE(dialog, nullptr);
    {
        platform::Database db = OpenCommonGroups(CommonGroupsPath(Folder()));
        db.Execute("INSERT INTO Zhuxiang (iCount, iShunxu, strMingcheng, strGuige, strGuize, strDanwei, strDinge, "
                   "strXiaoshu, strTezheng, strDingeCode, strQingdanCode, strProjectType) "
                   "VALUES (1, 1, '管道', 'DN32', '长度', 'm', '', '2', '', '2-4', '030801001', '装修')");
        db.Execute("INSERT INTO Xiangguanxiang (iCount, iZhuCount, strMingcheng, strGuige, strGuize, strDanwei, "
                   "strDingeCode, strQingdanCode, strProjectType) "
                   "VALUES (0, 1, '钢管道', '', '长度', 'm', '1234', '030801002', '装修')");
    }
    wxCommandEvent refresh(wxEVT_TOOL, frame::kTickRefresh);
    dialog->GetEventHandler()->ProcessEvent(refresh);
    ASSERT_EQ(dialog->m_gridMain.RowGetCount(), 2);
    CVuRaVOEvent doubleClick(EVT_VURAVO_DBLCLICK, dialog->m_gridMain.GetWindow()->GetId());
    doubleClick.nRow = 1;
    doubleClick.nCol = 0;
    dialog->GetEventHandler()->ProcessEvent(doubleClick);
    ASSERT_EQ(page->m_strQingdanCode, "030801001");

    ASSERT_NO_FATAL_FAILURE(Add("3"));
    EXPECT_EQ(Stored("Row").back(), "管道||030801001002");
    EXPECT_EQ(Stored("RowChild"), (std::vector<std::string>{"钢管道||030801002001"}));
}

}  // namespace
}  // namespace managertest
