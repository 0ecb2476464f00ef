// The common-groups dialog (443) over "配置/Changyong.cy": loading the
// project type's groups, the related items' order through adds, moves,
// saves and reloads, numbering and quoted names on saving, applying a group
// to the data-add page, and the pop-up's picks into both grids.
#include "support/GridClipboard.h"
#include "support/WxTestUtil.h"
#include "LibraryPageFixture.h"
#include "PickerTestSupport.h"
#include "drawing/ChildFrame.h"
#include "libraries/records/CommonGroups.h"
#include "libraries/DialogChangyong.h"
#include "Ordaline/ManageFile.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"
#include "ui/ProGridButton.h"
#include "ui/TickList.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <tuple>

#include <wx/propgrid/propgrid.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace managertest {
namespace {

using testsupport::U;

// Opens the common-groups dialog from the page, stores groups straight into its database file and
// drives the dialog's two grids with hand-made events. Stored groups reach the grids through the
// refresh command, and what a save wrote is read back from the file, apart from what the dialog
// holds.
class CommonGroupsTest : public LibraryPageTest {
protected:
    // Opens the page and the dialog, which copies the empty seed in place.
    void OpenGroups()
    {
        ASSERT_NO_FATAL_FAILURE(OpenLibraryPage());
        wxCommandEvent click(wxEVT_TOOL, 37349);
        page->GetEventHandler()->ProcessEvent(click);
        // The page holds the dialog; the fixture keeps a plain pointer to it for the helpers
        // below.
        dialog = dynamic_cast<CDialogChangyong*>(page->m_pDlgChangyong);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->IsShown());
        // One row is the header alone: the seed has no groups, so rows seen later come from the
        // test itself.
        EXPECT_EQ(dialog->m_gridMain.RowGetCount(), 1);
    }

    // The groups with one group 旧 (related item 旧相关), the pop-up's item
    // trees showing the paint templates.
    void OpenGroupsOverPaintTemplates()
    {
        ASSERT_NO_FATAL_FAILURE(OpenGroups());
        dynamic_cast<CChildFrame*>(page->GetParent())->m_pTemplateLibrary = PaintTemplateLibrary();
        // The library and this setting have to be in place before the two trees are filled from
        // them.
        App().AppSettings.m_setXiala.iZhuMoban = 1;
        page->FillMainItemTree();
        page->FillRelatedItemTree();
        StoreGroup("装修", 1, "旧", {{"旧相关", ""}});
        // The group was written behind the open dialog's back; the refresh brings it into the main
        // grid.
        Command(frame::kTickRefresh);
    }

    // Opens the file anew on each call, so a test sees what was written there and not the dialog's
    // unsaved state.
    platform::Database Db() { return OpenCommonGroups(CommonGroupsPath(Folder())); }

    // Stores a main item of a type with its related items (name, location) in list order.
    void StoreGroup(const std::string& type, int number, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& related)
    {
        platform::Database db = Db();
        // The number goes into both iCount and iShunxu, and related items point to it through
        // iZhuCount. The fixed texts, such as 客厅 and {人工&系数}, are the ones tests later look for on
        // the page and in the grids.
        db.Prepare("INSERT INTO Zhuxiang (iCount, iShunxu, strMingcheng, strGuige, strGuize, strDanwei, strDinge, "
                   "strXiaoshu, strTezheng, strDingeCode, strQingdanCode, strProjectType) "
                   "VALUES (?, ?, ?, '客厅', '面积', 'm2', '{人工&系数}', '2', '特', 'D1', 'Q1', ?)")
            .BindAll(number, number, name, type)
            .Run();
        // The related rows are inserted in list order with iCount 0, so their order rests on the
        // insertion; the dialog's grid shows them in reverse.
        for (const auto& [item, location] : related)
            db.Prepare("INSERT INTO Xiangguanxiang (iCount, iZhuCount, strMingcheng, strGuige, strGuize, strDanwei, "
                       "strProjectType) VALUES (0, ?, ?, ?, '长度', 'm', ?)")
                .BindAll(number, item, location, type)
                .Run();
    }

    void Command(int id)
    {
        wxCommandEvent click(wxEVT_TOOL, id);
        dialog->GetEventHandler()->ProcessEvent(click);
    }

    // Both grids report to the dialog, and the window id in the event tells it which of the two is
    // meant.
    void Send(CVuRaVO& grid, wxEventType type, long row, long col, long key = 0, long flags = 0)
    {
        CVuRaVOEvent event(type, grid.GetWindow()->GetId());
        event.nRow = row;
        event.nCol = col;
        event.nChar = key;
        event.nFlags = flags;
        dialog->GetEventHandler()->ProcessEvent(event);
    }

    static void Select(CVuRaVO& grid, long row, long col)
    {
        testsupport::SelectGridBlock(*grid.GetWindow(), row, col, row, col);
    }

    // Starts at row 1 to leave the header out, so a grid without items gives an empty list.
    static std::vector<std::string> Column(const CVuRaVO& grid, long column)
    {
        std::vector<std::string> texts;
        for (long row = 1; row < grid.RowGetCount(); ++row)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, column)));
        return texts;
    }

    // Returns the first result column alone, which is why the queries join several fields into one
    // text with ||.
    std::vector<std::string> Stored(const std::string& sql)
    {
        std::vector<std::string> rows;
        platform::Database db = Db();
        auto query = db.Prepare(sql);
        while (query.Step())
            rows.push_back(query.GetText(0));
        return rows;
    }

    // Null until OpenGroups has run; Command and Send go through it.
    CDialogChangyong* dialog = nullptr;
};

TEST_F(CommonGroupsTest, TheTypesGroupsLoadAndRelatedItemsStayWhereTheUserLeftThemThroughAddMoveSaveAndRefresh)
{
    ASSERT_NO_FATAL_FAILURE(OpenGroups());
    StoreGroup("装修", 1, "地砖", {{"A", ""}, {"B", ""}, {"C", ""}});
    // A group of another type with the same number 1: it must stay out of the grid, and the save
    // below must not replace it.
    StoreGroup("消防工程", 1, "喷淋", {{"X", ""}});
    Command(frame::kTickRefresh);
    ASSERT_EQ(Column(dialog->m_gridMain, 3), (std::vector<std::string>{"地砖"}));

    // The related grid fills when a main row is clicked, not when the groups are loaded.
    Send(dialog->m_gridMain, EVT_VURAVO_LCLICK_UP, 1, 3);
    // Stored as A, B, C and shown as C, B, A.
    EXPECT_EQ(Column(dialog->m_gridRelated, 3), (std::vector<std::string>{"C", "B", "A"}));

    // An item added under B, then C cut and pasted below A.
    Select(dialog->m_gridMain, 1, 3);
    // Row 2 is B. The added item goes below it, so it is named in row 3 and the grid reads C B D
    // A.
    Select(dialog->m_gridRelated, 2, 3);
    Command(cmd::ID_GROUP_RELATED_ADD);
    dialog->m_gridRelated.CellSetValue(3, 3, "D");
    Send(dialog->m_gridRelated, EVT_VURAVO_CELL_END_EDIT, 3, 3);
    Select(dialog->m_gridRelated, 1, 3);
    Send(dialog->m_gridRelated, EVT_VURAVO_KEY_PRESS, 1, 3, 'X', CVuRaVOEvent::kKeyControl);
    // Row 4 is A in the numbering before the cut; C lands below it, which gives B D A C.
    Select(dialog->m_gridRelated, 4, 3);
    Send(dialog->m_gridRelated, EVT_VURAVO_KEY_PRESS, 4, 3, 'V', CVuRaVOEvent::kKeyControl);
    const std::vector<std::string> left{"B", "D", "A", "C"};
    ASSERT_EQ(Column(dialog->m_gridRelated, 3), left);

    ASSERT_TRUE(dialog->SaveCommonGroups());
    Command(frame::kTickRefresh);
    // A refresh leaves the related grid with its header until a main row is clicked again.
    EXPECT_EQ(dialog->m_gridRelated.RowGetCount(), 1);
    Send(dialog->m_gridMain, EVT_VURAVO_LCLICK_UP, 1, 3);
    // The order comes back as the user left it, although rows inserted in plain order come back
    // reversed. A change to the order of loading or of saving has to keep the two matched.
    EXPECT_EQ(Column(dialog->m_gridRelated, 3), left);
    // The other type's group is not touched.
    EXPECT_EQ(Stored("SELECT strMingcheng FROM Xiangguanxiang WHERE strProjectType = '消防工程'"),
              (std::vector<std::string>{"X"}));
}

TEST_F(CommonGroupsTest, ASaveNumbersMainItemsInGridOrderKeepsQuotesAndAFailedSaveKeepsTheStoredRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenGroups());
    // The numbers 7 and 9 leave gaps, so the renumbering to 1, 2, 3 on saving is visible.
    StoreGroup("装修", 7, "地砖", {{"踢脚", "客厅"}});
    StoreGroup("装修", 9, "吊顶", {});
    Command(frame::kTickRefresh);
    ASSERT_EQ(Column(dialog->m_gridMain, 3), (std::vector<std::string>{"地砖", "吊顶"}));

    // A new main item between the two, named with both kinds of quote.
    Select(dialog->m_gridMain, 1, 3);
    // With row 1 selected the new item becomes row 2 and 吊顶 moves down to row 3.
    Command(frame::kTickAdd);
    // Either kind of quote would end a literal if the name were pasted into the SQL text, so the
    // name has to be bound or escaped.
    const std::string quoted = "12\" 管'件";
    dialog->m_gridMain.CellSetValue(2, 3, platform::ToWx(quoted));
    Send(dialog->m_gridMain, EVT_VURAVO_CELL_END_EDIT, 2, 3);
    ASSERT_TRUE(dialog->SaveCommonGroups());
    // iCount and iShunxu both follow the grid row: 地砖 goes from 7 to 1, the new item gets 2 and 吊顶
    // goes from 9 to 3.
    EXPECT_EQ(Stored("SELECT iCount || '/' || iShunxu || '/' || strMingcheng FROM Zhuxiang ORDER BY iCount"),
              (std::vector<std::string>{"1/1/地砖", "2/2/" + quoted, "3/3/吊顶"}));
    // The related item's link has to be renumbered with its owner, from 7 to 1; left at 7 it would
    // belong to no group.
    EXPECT_EQ(Stored("SELECT iCount || '/' || iZhuCount || '/' || strMingcheng FROM Xiangguanxiang"),
              (std::vector<std::string>{"0/1/踢脚"}));

    // A store that refuses part-way: one message, the stored groups and
    // the grid's edits stay.
    Db().Execute("CREATE TRIGGER refuse BEFORE INSERT ON Zhuxiang WHEN NEW.strMingcheng = '坏' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The refused name stands in row 3, so the refusal comes after other groups of the same save
    // could have been written.
    dialog->m_gridMain.CellSetValue(3, 3, U("坏"));
    Send(dialog->m_gridMain, EVT_VURAVO_CELL_END_EDIT, 3, 3);
    m_messages.Clear();
    EXPECT_FALSE(dialog->SaveCommonGroups());
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    // The old rows are back in full, which needs the save to be undone as a whole and not stopped
    // half-way.
    EXPECT_EQ(Stored("SELECT strMingcheng FROM Zhuxiang ORDER BY iCount"),
              (std::vector<std::string>{"地砖", quoted, "吊顶"}));
    // The related items share the fate of the main items: their old rows stay as well.
    EXPECT_EQ(Stored("SELECT strMingcheng FROM Xiangguanxiang"), (std::vector<std::string>{"踢脚"}));
    // The failed save does not reload the grid, so the user's 坏 is still there to correct.
    EXPECT_EQ(Column(dialog->m_gridMain, 3), (std::vector<std::string>{"地砖", quoted, "坏"}));
}

TEST_F(CommonGroupsTest, AFileThatIsNoDatabaseLoadsNothingAndRefusesToSaveWithOneMessageEach)
{
    ASSERT_NO_FATAL_FAILURE(OpenGroups());
    StoreGroup("装修", 1, "地砖", {});
    Command(frame::kTickRefresh);
    ASSERT_EQ(dialog->m_gridMain.RowGetCount(), 2);
    const fs::path file = CommonGroupsPath(Folder());
    {
        // The inner scope closes the stream, so the text is in the file before the dialog opens
        // it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "not a database";
    }
    m_messages.Clear();
    Command(frame::kTickRefresh);
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    // The row loaded earlier goes too: the count falls from 2 to the header's 1, and the grid does
    // not keep showing groups it can no longer read.
    EXPECT_EQ(dialog->m_gridMain.RowGetCount(), 1);
    m_messages.Clear();
    EXPECT_FALSE(dialog->SaveCommonGroups());
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    std::ifstream in(file, std::ios::binary);
    // The refused save must leave the user's file byte for byte as it was, not replace it with a
    // new database.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a database");
}

TEST_F(CommonGroupsTest, ADoubleClickOnARowNumberFillsThePageAndPutsTheGroupsItemsTickedOnTop)
{
    ASSERT_NO_FATAL_FAILURE(OpenGroups());
    App().AppSettings.m_setTiqu = SetTiqu{1, 1, 1, 1, 1, 1, 1};
    // The page shows 踢脚 (settings key 4) and 墙裙, ticked; the group brings 找平 and 踢脚 again.
    page->AddRelatedRowFromRow(1);
    ASSERT_TRUE(page->WriteRelatedRow(2, {{U("项目名称"), "墙裙"}}, true));
    // Ticked on purpose: the 0 expected below for 墙裙 then proves that applying a group clears
    // older ticks.
    page->RelatedGrid().CellSetChecked(2, 1, 1);
    StoreGroup("装修", 1, "地砖", {{"找平", "地面"}, {"踢脚", ""}});
    Command(frame::kTickRefresh);

    Send(dialog->m_gridMain, EVT_VURAVO_DBLCLICK, 1, 3);  // beside the number: nothing
    EXPECT_TRUE(dialog->IsShown());
    Send(dialog->m_gridMain, EVT_VURAVO_DBLCLICK, 1, 0);
    EXPECT_FALSE(dialog->IsShown());

    EXPECT_EQ(page->PropertyText(page->m_propName), "地砖");
    EXPECT_EQ(page->PropertyText(page->m_propLocation), "客厅");
    EXPECT_EQ(page->PropertyText(page->m_propRule), "面积");
    EXPECT_EQ(page->PropertyText(page->m_propUnit), "m2");
    EXPECT_EQ(page->PropertyText(page->m_propIncrement), "{人工&系数}");
    // The two codes are kept in members of the page, not in its property rows.
    EXPECT_EQ(page->m_strDingeCode, "D1");
    EXPECT_EQ(page->m_strQingdanCode, "Q1");

    CVuRaVO& grid = page->RelatedGrid();
    const int name = page->FindColumnByHeader(U("项目名称"));
    ASSERT_GE(name, 0);
    // The group's items go on top in their stored order. 踢脚 was on the page and is in the group,
    // and still appears once; 墙裙 follows behind them.
    EXPECT_EQ(Column(grid, name), (std::vector<std::string>{"找平", "踢脚", "墙裙"}));
    std::vector<int> ticks;
    for (long row = 1; row < grid.RowGetCount(); ++row)
        ticks.push_back(grid.CellGetChecked(row, 1));
    // One tick per row: the group's two items are ticked and 墙裙 has lost its tick.
    EXPECT_EQ(ticks, (std::vector<int>{1, 1, 0}));
    // 墙裙 keeps its settings record.
    ASSERT_NE(page->RelatedRecord(3), nullptr);
    // 墙裙 moved from row 2 to row 3, and its record has to be found under the new row number.
    EXPECT_EQ(page->RelatedRecord(3)->strName, "墙裙");
}

TEST_F(CommonGroupsTest, AGroupsItemCodesMoveWithTheirRowIntoTheAddedChildRowAndNeverIntoTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(OpenGroups());
    App().AppSettings.m_setTiqu = SetTiqu{1, 1, 1, 1, 1, 1, 1};
    StoreGroup("装修", 1, "地砖", {{"找平", "地面"}, {"踢脚", ""}});
    // Just 找平 gets values and codes, so a code that strays to 踢脚 shows in the added rows.
    Db().Execute("UPDATE Xiangguanxiang SET strDinge='0.5', strQingdan='0.2', strDingeCode='D9', "
                 "strQingdanCode='Q9' WHERE strMingcheng='找平'");
    Command(frame::kTickRefresh);
    // Reads the related items of the settings database, a table with the same name as the one in
    // the groups file. The rows are compared before and after, since applying and adding a group
    // must not write there.
    const auto settings = [this] {
        std::vector<std::string> rows;
        auto query = App().m_dbSet->Prepare("SELECT iNum || ' ' || iShunxu || ' ' || strName FROM Xiangguanxiang");
        while (query.Step())
            rows.push_back(query.GetText(0));
        return rows;
    };
    const std::vector<std::string> stored = settings();
    App().AppSettings.m_setXiangguanxiang.iDinge = 1;
    App().AppSettings.m_setXiangguanxiang.iQingdan = 1;
    // The grid is rebuilt after the two settings change and before the group is applied to it.
    page->RebuildRelatedItemGrid();
    Send(dialog->m_gridMain, EVT_VURAVO_DBLCLICK, 1, 0);

    // 找平 is cut and pasted below 踢脚: its codes go with it.
    CVuRaVO& grid = page->RelatedGrid();
    // These keys go to the page with the id of its related grid, unlike Send, which addresses the
    // dialog.
    const auto key = [&](long character) {
        CVuRaVOEvent event(EVT_VURAVO_KEY_PRESS, CPropertiesWnd::kRelatedGridId);
        event.nChar = character;
        event.nFlags = CVuRaVOEvent::kKeyControl;
        page->GetEventHandler()->ProcessEvent(event);
    };
    // 找平 is in row 1 and 踢脚 in row 2; after the paste they have changed places.
    Select(grid, 1, 2);
    key('X');
    Select(grid, 2, 2);
    key('V');
    const int name = page->FindColumnByHeader(U("项目名称"));
    ASSERT_EQ(Column(grid, name), (std::vector<std::string>{"踢脚", "找平"}));
    // Both rows are ticked so that both are added as child rows of the main item.
    for (long row = 1; row < grid.RowGetCount(); ++row)
        grid.CellSetChecked(row, 1, 1);

    // ChangeValue sets the formula without raising a text event.
    page->FormulaText()->ChangeValue("2");
    // The group's increment names a variable the project gives a value.
    ManageFile().Access_WriteZJ(page->View()->m_pProject->Db(), std::vector<std::string>{"人工"},
                                std::vector<ZJ_Val>{{"人工", "系数", "1.1", "", 1}});
    // A recorder of its own, set up just before the add, catches the messages of this step alone.
    platform::MessageRecorder messages;
    page->OnAddDataToProject();
    EXPECT_TRUE(messages.Texts().empty());
    // The added main item is the last row of the project's table, and its children follow the
    // order of the page's grid.
    const RowData& added = *page->View()->m_pProject->pTable->listRow.back();
    EXPECT_EQ(added.strDingeCode, "D1");
    ASSERT_EQ(added.listChild.size(), 2u);
    const RowData& plain = *added.listChild[0];
    const RowData& coded = *added.listChild[1];
    // 踢脚 stays without codes, although its row stood next to 找平 and changed places with it.
    EXPECT_EQ(std::tie(plain.strMingcheng, plain.strDingeCode, plain.strQingdanCode),
              std::make_tuple("踢脚", "", ""));
    // The values and the codes arrive together in the row they were stored for, after the cut and
    // paste.
    EXPECT_EQ(std::tie(coded.strMingcheng, coded.strDingeCode, coded.strQingdanCode, coded.strDinge, coded.strQingdan),
              std::make_tuple("找平", "D9", "Q9", "0.5", "0.2"));
    EXPECT_EQ(settings(), stored);
}

TEST_F(CommonGroupsTest, PicksFromThePopUpFillTheSelectedRowsWithCodesApartFromTheFormulas)
{
    ASSERT_NO_FATAL_FAILURE(OpenGroupsOverPaintTemplates());
    CProGridButton* picker = page->Picker();

    auto clickNode = [&](int treeId, const char* text) { ClickPickerNode(*picker, treeId, U(text)); };

    // The main grid's name button: tree 1305 for owner kind 1.
    Select(dialog->m_gridMain, 1, 3);
    Send(dialog->m_gridMain, EVT_VURAVO_CELL_BTN_LCLICK_DOWN, 1, 3);
    ASSERT_TRUE(picker->IsShown());
    // The owner kind tells the pop-up which grid receives the pick: 1 for the main grid, 2 for the
    // related one.
    EXPECT_EQ(picker->m_iOwnerKind, 1);
    ASSERT_NO_FATAL_FAILURE(clickNode(CProGridButton::IDC_TREE_MAIN, "乳胶漆"));
    // Two sizes to choose from: the pop-up stays, the size is empty.
    EXPECT_TRUE(picker->IsShown());
    // The record is fetched once and read again after the next pick, so the picks have to change
    // it in place.
    ZUHE_DATA* group = dialog->MainRecord(1);
    ASSERT_NE(group, nullptr);
    // The old 客厅 is cleared as soon as another item is chosen, since it belonged to the former
    // name.
    EXPECT_EQ(group->strGuige, "");
    // The size completes the pick, and so the pop-up closes by itself.
    ASSERT_NO_FATAL_FAILURE(clickNode(CProGridButton::IDC_TREE_MAIN, "米色"));
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(Column(dialog->m_gridMain, 3), (std::vector<std::string>{"乳胶漆"}));
    EXPECT_EQ(Column(dialog->m_gridMain, 4), (std::vector<std::string>{"米色"}));
    EXPECT_EQ(Column(dialog->m_gridMain, 5), (std::vector<std::string>{"长度*高度"}));  // the main-item rule
    // The stored 2 in column 7 is replaced by the template's value.
    EXPECT_EQ(Column(dialog->m_gridMain, 7), (std::vector<std::string>{"3"}));
    EXPECT_EQ(Column(dialog->m_gridMain, 8), (std::vector<std::string>{"{人工&系数}"}));  // 增量 stays
    // The first code comes with the chosen size, the second with the item; neither has a column
    // among those checked here.
    EXPECT_EQ(group->strDingeCode, "Z-米色");
    EXPECT_EQ(group->strQingdanCode, "011407001");

    // The related grid: the related-item rule, then a unit from list 1304.
    Send(dialog->m_gridMain, EVT_VURAVO_LCLICK_UP, 1, 3);
    Select(dialog->m_gridRelated, 1, 3);
    Send(dialog->m_gridRelated, EVT_VURAVO_CELL_BTN_LCLICK_DOWN, 1, 3);
    EXPECT_EQ(picker->m_iOwnerKind, 2);
    // Clicking a size directly is enough: the name 乳胶漆 is taken from the node above it.
    ASSERT_NO_FATAL_FAILURE(clickNode(CProGridButton::IDC_TREE_RELATED, "白色"));
    EXPECT_EQ(Column(dialog->m_gridRelated, 3), (std::vector<std::string>{"乳胶漆"}));
    EXPECT_EQ(Column(dialog->m_gridRelated, 5), (std::vector<std::string>{"面积"}));
    Select(dialog->m_gridRelated, 1, 6);
    Send(dialog->m_gridRelated, EVT_VURAVO_CELL_BTN_LCLICK_DOWN, 1, 6);
    wxListBox* units = picker->List(CProGridButton::IDC_LIST_UNIT);
    const int index = units->FindString("kg", true);
    ASSERT_NE(index, wxNOT_FOUND);
    // Selecting in code raises no list event, so the pick is made by calling PickListItem.
    units->SetSelection(index);
    picker->PickListItem(CProGridButton::IDC_LIST_UNIT, index);
    EXPECT_FALSE(picker->IsShown());

    // The main grid's 扣减 shows the bill library in the pop-up's shared
    // tree; the page's own 扣减 button shows its deduction values again.
    page->FillDeductionTree();  // the page showed its tree before
    Select(dialog->m_gridMain, 1, 9);
    // Opening the list for column 9 has to refill a tree that already shows the page's deduction
    // values, and the root text tells which content is in place.
    Send(dialog->m_gridMain, EVT_VURAVO_CELL_BTN_LCLICK_DOWN, 1, 9);
    wxTreeCtrl* deductions = picker->Tree(CProGridButton::IDC_TREE_DEDUCTION);
    EXPECT_EQ(deductions->GetItemText(deductions->GetRootItem()), U("清单库"));
    // The page in turn has to refill the tree, or its own button would offer the bill library left
    // there by the dialog.
    page->FillDeductionTree();  // what each of the page's 扣减 buttons does first
    EXPECT_EQ(deductions->GetItemText(deductions->GetRootItem()), U("扣减数据"));
    picker->HideAllControls();

    // What the grids show is what is saved.
    ASSERT_TRUE(dialog->SaveCommonGroups());
    // The increment {人工&系数} is still the stored one, while name, size and both codes come from the
    // pick.
    EXPECT_EQ(Stored("SELECT strMingcheng || '/' || strGuige || '/' || strDinge || '/' || strDingeCode || '/' || "
                     "strQingdanCode FROM Zhuxiang"),
              (std::vector<std::string>{"乳胶漆/米色/{人工&系数}/Z-米色/011407001"}));
    // The rule 面积 comes from the pick and the unit kg from the list, so both steps ended in the
    // same row.
    EXPECT_EQ(Stored("SELECT strMingcheng || '/' || strGuige || '/' || strGuize || '/' || strDanwei || '/' || "
                     "strDingeCode FROM Xiangguanxiang"),
              (std::vector<std::string>{"乳胶漆/白色/面积/kg/Z-白色"}));
}

TEST_F(CommonGroupsTest, ANameOrLocationTypedOverAPickedItemDropsTheCodesThePickGave)
{
    ASSERT_NO_FATAL_FAILURE(OpenGroupsOverPaintTemplates());
    CProGridButton& picker = *page->Picker();

    // The pick of 乳胶漆 米色 (main) or 白色 (related) into the first row.
    const auto pick = [&](bool main) {
        // The click on the main row fills the related grid, which the related cases need before
        // they can select row 1.
        Send(dialog->m_gridMain, EVT_VURAVO_LCLICK_UP, 1, 3);
        CVuRaVO& grid = main ? dialog->m_gridMain : dialog->m_gridRelated;
        Select(grid, 1, 3);
        Send(grid, EVT_VURAVO_CELL_BTN_LCLICK_DOWN, 1, 3);
        const int tree = main ? CProGridButton::IDC_TREE_MAIN : CProGridButton::IDC_TREE_RELATED;
        // The main pick goes through the item and then the size, the related one straight to the
        // size; both ways must set the codes.
        if (main) {
            ASSERT_NO_FATAL_FAILURE(ClickPickerNode(picker, tree, U("乳胶漆")));
        }
        ASSERT_NO_FATAL_FAILURE(ClickPickerNode(picker, tree, U(main ? "米色" : "白色")));
        picker.HideAllControls();
    };
    // Text typed into a cell's editor and the edit ended, as the user does.
    const auto type = [&](CVuRaVO& grid, long row, long column, const char* text) {
        wxGrid& window = *grid.GetWindow();
        window.SetGridCursor(static_cast<int>(row), static_cast<int>(column));
        // Goes through the grid's real cell editor, where other tests send the end-edit event
        // themselves, so the path from typing to dropping the codes is covered whole.
        window.EnableCellEditControl();
        ASSERT_TRUE(window.IsCellEditControlShown());
        // GetCellEditor hands out a counted reference, which the pointer class gives back at the
        // end of the scope.
        wxGridCellEditorPtr editor(window.GetCellEditor(static_cast<int>(row), static_cast<int>(column)));
        auto* box = dynamic_cast<wxTextCtrl*>(editor->GetWindow());
        ASSERT_NE(box, nullptr);
        box->SetValue(U(text));
        // Closing the edit control is what takes the text into the cell and ends the edit.
        window.DisableCellEditControl();
        // Lets events still waiting after the edit run before the test saves.
        testsupport::RunEventLoopFor(std::chrono::milliseconds(100));
    };
    // Read from the file because the codes have no column in the grids; name, size and the two
    // codes are joined with slashes.
    const auto storedCodes = [&](bool main) {
        return Stored(std::string("SELECT strMingcheng || '/' || strGuige || '/' || strDingeCode || '/' || "
                                  "strQingdanCode FROM ") +
                      (main ? "Zhuxiang" : "Xiangguanxiang"));
    };

    struct Case {
        bool main;
        long column;  // 3 项目名称, 4 项目位置
        const char* typed;
        // The first code depends on the size and goes in all four cases; the bill code depends on
        // the item and goes when the name is typed over.
        bool keepsBillCode;  // the item stays, only its size changed
    };
    const Case cases[] = {
        {true, 3, "木地板", false},
        {true, 4, "灰色", true},
        {false, 3, "腻子", false},
        {false, 4, "灰色", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.main ? "main " : "related ") << c.typed);
        ASSERT_NO_FATAL_FAILURE(pick(c.main));
        // Saved before typing too, so that the codes are known to be in the file and their absence
        // later is due to the typed text.
        Command(frame::kTickSave);
        const std::vector<std::string> picked = storedCodes(c.main);
        ASSERT_EQ(picked.size(), 1u);
        // Each case picks over the one before: a pick sets the codes again.
        const std::string name = "乳胶漆";
        const std::string location = c.main ? "米色" : "白色";
        const std::string billCode = "011407001";
        // For the main grid this is 乳胶漆/米色/Z-米色/011407001. It also shows that a new pick restores
        // what the case before had dropped.
        ASSERT_EQ(picked[0], name + "/" + location + "/Z-" + location + "/" + billCode);

        CVuRaVO& grid = c.main ? dialog->m_gridMain : dialog->m_gridRelated;
        ASSERT_NO_FATAL_FAILURE(type(grid, 1, c.column, c.typed));
        Command(frame::kTickSave);
        // The typed text replaces the field of its own column, and the other field stays as
        // picked.
        const std::string typedName = c.column == 3 ? c.typed : name;
        const std::string typedLocation = c.column == 4 ? c.typed : location;
        // Typing 木地板 as the name leaves "木地板/米色//"; typing 灰色 as the location leaves
        // "乳胶漆/灰色//011407001".
        EXPECT_EQ(storedCodes(c.main), (std::vector<std::string>{typedName + "/" + typedLocation + "//" +
                                                                  (c.keepsBillCode ? billCode : "")}));
    }
}

}  // namespace
}  // namespace managertest
