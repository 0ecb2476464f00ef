// The library browser and the code boxes of the data-add page over a
// project's norm library: the tree of the project's type, searches, and
// what a pick or a typed code writes.
#include "LibraryPageFixture.h"
#include "libraries/DialogQingdanDinge.h"
#include "Ordaline/ManageFile.h"
#include "platform/WxText.h"
#include "support/NormLibraryFile.h"
#include "support/WxTestUtil.h"

#include <wx/combobox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace managertest {
namespace {

using testsupport::U;

// Drives the library dialog and the two code boxes of a live page, then reads back the page's
// cells, the template table or the project's rows. Each test calls OpenPage first, because that
// starts the program and sets `page`; Open then sends the page a command and hands back the dialog
// it shows. Command 32789 opens it for the main item and 33007 for the selected related row. Nodes
// are filled as they are opened, so the tree helpers expand on their way and change what is
// visible. References to the dialog and its tree are reused across openings, which relies on the
// page showing the same dialog again.
class LibraryBrowserTest : public LibraryPageTest {
protected:
    // Opens the plan, with the project's norm library when `withLibrary`.
    void OpenPage(bool withLibrary)
    {
        // The library has to be on disk before the program starts, so it is written in the
        // callback that runs ahead of Start.
        ASSERT_NO_FATAL_FAILURE(OpenLibraryPage([&] {
            if (withLibrary)
                testsupport::WriteNormLibrary(fs::path(a) / fs::path("安装定额.bj"), testsupport::SmallNormLibrary());
        }));
    }

    CDialogQingdanDinge& Open(int command)
    {
        // ProcessEvent runs the handler before it returns, so the dialog pointer can be read
        // straight after it.
        wxCommandEvent click(wxEVT_TOOL, command);
        page->GetEventHandler()->ProcessEvent(click);
        auto* dialog = dynamic_cast<CDialogQingdanDinge*>(page->m_pDlgQingdanDinge);
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    // The tree as indented lines, opening every node.
    static std::vector<std::string> Outline(wxTreeCtrl& tree)
    {
        std::vector<std::string> lines;
        // Expand comes before GetFirstChild because a closed node may have no children yet. Depth
        // becomes two spaces a level, so an item under root, volume and chapter is indented by
        // six.
        std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& id, int depth) {
            lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + platform::ToUtf8(tree.GetItemText(id)));
            tree.Expand(id);
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(id, cookie); child.IsOk();
                 child = tree.GetNextChild(id, cookie))
                walk(child, depth + 1);
        };
        // A tree without a root gives an empty list, which differs from a list holding just the
        // root's line.
        if (tree.GetRootItem().IsOk())
            walk(tree.GetRootItem(), 0);
        return lines;
    }

    // Texts are compared whole: "管道" finds neither "第二册 管道" nor "钢管道". Every node passed before
    // the hit stays open afterwards.
    static wxTreeItemId Find(wxTreeCtrl& tree, const wxTreeItemId& from, const std::string& text)
    {
        return FindOpeningNodes(tree, from, text);
    }

    // Sends the activation straight to the tree's handler, with no mouse or event loop, so the
    // pick's effects can be checked on the next line. The node is selected first, as a real double
    // click would leave it.
    static void DoubleClick(wxTreeCtrl& tree, const wxTreeItemId& id)
    {
        tree.SelectItem(id);
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, &tree, id);
        tree.GetEventHandler()->ProcessEvent(activated);
    }

    // The mouse on a node's text, clicked once or twice, as the user does.
    static void ClickNode(wxTreeCtrl& tree, const wxTreeItemId& id, bool twice)
    {
        ASSERT_TRUE(id.IsOk());
        tree.EnsureVisible(id);
        // Scrolling and layout have to settle before the node's rectangle is read, or the click
        // could land on another node.
        testsupport::RunEventLoopFor(50ms);
        wxRect rect;
        // The last argument asks for the rectangle of the text alone, so its centre is on the
        // label and not on the blank rest of the line.
        ASSERT_TRUE(tree.GetBoundingRect(id, rect, true));
        wxUIActionSimulator sim;
        sim.MouseMove(tree.ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
        testsupport::RunEventLoopFor(30ms);
        if (twice)
            sim.MouseDblClick();
        else
            sim.MouseClick();
        // A busy machine may take a while to hand the clicks on.
        testsupport::RunEventLoopUntil([&] { return tree.GetSelection() == id; }, 5s);
        // The selection already changes with the first click. A double click needs the longer wait
        // so that its activation is handled too, and a node that was selected before ends the wait
        // above at once.
        testsupport::RunEventLoopFor(twice ? 300ms : 100ms);
    }

    // The order is name, location, increment, deduction, unit, then the codes from m_strDingeCode
    // and m_strQingdanCode; the expected lists in the tests rely on it.
    std::vector<std::string> MainItem()
    {
        std::vector<std::string> texts;
        for (wxPGProperty* p : {static_cast<wxPGProperty*>(page->m_propName),
                                static_cast<wxPGProperty*>(page->m_propLocation),
                                static_cast<wxPGProperty*>(page->m_propIncrement),
                                static_cast<wxPGProperty*>(page->m_propDeduction),
                                static_cast<wxPGProperty*>(page->m_propUnit)})
            texts.push_back(platform::ToUtf8(p->GetValueAsString()));
        texts.push_back(page->m_strDingeCode);
        texts.push_back(page->m_strQingdanCode);
        return texts;
    }

    // The user's increment and deduction typed, then `node` double-clicked in the browser.
    CDialogQingdanDinge& PickOverTypedIncrementAndDeduction(const std::string& node)
    {
        page->SetPropertyText(page->m_propIncrement, "0.5");
        page->SetPropertyText(page->m_propDeduction, "{门窗&M1}");
        CDialogQingdanDinge& dialog = Open(32789);
        wxTreeCtrl& tree = *dialog.m_treeLibrary;
        DoubleClick(tree, Find(tree, tree.GetRootItem(), node));
        return dialog;
    }

    // Row 1 is the fixture's one related item. The column is looked up by its header because the
    // settings decide which columns are shown.
    wxString Cell(long row, const char* header)
    {
        return page->RelatedGrid().CellGetValue(row, page->FindColumnByHeader(U(header)));
    }

};

TEST_F(LibraryBrowserTest, ShowsTheProjectTypeWithItsVolumesSortedAndSearchesThem)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage(true));
    CDialogQingdanDinge& dialog = Open(32789);
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(dialog.m_iChoiceMode, 0);
    EXPECT_EQ(dialog.m_comboFilter->GetCount(), 2u);
    EXPECT_EQ(dialog.m_comboFilter->GetValue(), U("装修"));
    wxTreeCtrl& tree = *dialog.m_treeLibrary;
    // Only the volumes are made until they are opened.
    EXPECT_EQ(tree.GetCount(), 3u);
    // 阀门 has no line below it: its one size has an empty text, so the item itself is the node to
    // pick.
    EXPECT_EQ(Outline(tree), (std::vector<std::string>{
                                 "装修", "  第一册 电气", "    第三章 配线", "      PVC管", "        PVC20",
                                 "  第二册 管道", "    第一章 给水", "      管道", "        DN25", "        DN32",
                                 "      钢管道", "        DN50", "        DN65", "      阀门"}));

    // The letters are the pinyin initials of 管道. 钢管道 has the initials ggd and is not listed, so gd
    // further inside a name is no hit. A name that matches brings all its sizes.
    dialog.m_comboSearch->SetValue("gd");
    EXPECT_EQ(Outline(tree), (std::vector<std::string>{"装修", "  第二册 管道", "    第一章 给水", "      管道",
                                                       "        DN25", "        DN32"}));
    // A code matches size by size, and each hit gets an item node of its own: 钢管道 stands there
    // twice with one size under each, while the volume and chapter are shared.
    dialog.m_comboSearch->SetValue("1234");
    EXPECT_EQ(Outline(tree), (std::vector<std::string>{"装修", "  第二册 管道", "    第一章 给水", "      钢管道",
                                                       "        DN50", "      钢管道", "        DN65"}));
    dialog.m_comboSearch->SetValue("");
    // Passing false counts direct children only: the two volumes are back once the search is
    // empty.
    EXPECT_EQ(tree.GetChildrenCount(tree.GetRootItem(), false), 2u);

    // Another type from the filter box.
    dialog.m_comboFilter->SetSelection(dialog.m_comboFilter->FindString(U("通风空调工程")));
    // SetSelection sends no event, so the choice is announced by hand as the user's click would
    // do.
    wxCommandEvent chosen(wxEVT_COMBOBOX, CDialogQingdanDinge::IDC_FILTER);
    chosen.SetEventObject(dialog.m_comboFilter);
    dialog.m_comboFilter->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(Outline(tree), (std::vector<std::string>{"通风空调工程", "  第九册 通风", "    第一章 风管", "      风管"}));
}

TEST_F(LibraryBrowserTest, APickFillsNameLocationAndUnitAndKeepsCodesOutOfIncrementAndDeduction)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage(true));
    CDialogQingdanDinge& dialog = PickOverTypedIncrementAndDeduction("DN32");
    wxTreeCtrl& tree = *dialog.m_treeLibrary;
    EXPECT_FALSE(dialog.IsShown());
    // Picking a size writes its parent's name as the name and the size's text as the location.
    EXPECT_EQ(MainItem(), (std::vector<std::string>{"管道", "DN32", "0.5", "{门窗&M1}", "m", "2-4", "030801001"}));

    // A chapter empties what a pick writes.
    Open(32789);
    DoubleClick(tree, Find(tree, tree.GetRootItem(), "第一章 给水"));
    // Name, location, unit and both codes are emptied, while the typed increment and deduction
    // stay.
    EXPECT_EQ(MainItem(), (std::vector<std::string>{"", "", "0.5", "{门窗&M1}", "", "", ""}));

    // An item with one size whose text is empty still gives its code.
    Open(32789);
    DoubleClick(tree, Find(tree, tree.GetRootItem(), "阀门"));
    EXPECT_EQ(MainItem(), (std::vector<std::string>{"阀门", "", "0.5", "{门窗&M1}", "个", "8-1", "030803001"}));
}

TEST_F(LibraryBrowserTest, AddingDataAfterAPickStoresItsCodesBesideTheUsersIncrementAndDeduction)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage(true));
    // The related grid shows its 增量 column.
    int& shownIncrement = App().AppSettings.m_setXiangguanxiang.iDinge;
    // The setting matters while the grid is rebuilt, so it is put back right after; the column
    // stays and the application's settings end as they were.
    const int shown = shownIncrement;
    shownIncrement = 1;
    page->RebuildRelatedItemGrid();
    shownIncrement = shown;
    PickOverTypedIncrementAndDeduction("DN32");
    // The related row takes its codes from its own code box; its increment stays.
    page->RelatedGrid().RowSelect(1);
    page->WriteRelatedRow(1, {{U("计算规则"), "长度"}, {U("增量"), "0.2"}}, false);
    page->m_comboRelatedCode->SetValue("1234");
    page->RelatedGrid().CellSetChecked(1, 1, 1);
    page->SetPropertyText(page->m_propRule, U("面积"));
    page->FormulaText()->ChangeValue("2*3");
    // The deduction's variable has its value: a row is not counted by one without.
    ManageFile().Access_WriteZJ(page->View()->m_pProject->Db(), std::vector<std::string>{"门窗"},
                                std::vector<ZJ_Val>{{"门窗", "M1", "1.2", "", 1}});
    page->OnAddDataToProject();
    // Each message shown becomes a failure with its text, so an add that was refused tells why.
    for (const wxString& text : m_messages.Texts())
        ADD_FAILURE() << text.utf8_string();

    CVeltranoView* view = page->View();
    ASSERT_NE(view, nullptr);
    // strDinge and strQingdan hold the increment and the deduction here, despite their names; the
    // codes have the two columns ending in Code. In SQL a single NULL column would make the whole
    // joined text NULL.
    const auto stored = [&](const char* table) {
        auto q = view->m_pProject->Db().Prepare(
            std::string("SELECT strMingcheng || '|' || strDinge || '|' || strQingdan || '|' || strDingeCode || '|' || "
                        "strQingdanCode FROM ") +
            table);
        std::vector<std::string> rows;
        while (q.Step())
            rows.push_back(q.GetText(0));
        return rows;
    };
    // The picked items' codes in the 12-digit form, their first serials.
    EXPECT_EQ(stored("Row"), (std::vector<std::string>{"管道|0.5|{门窗&M1}|2-4|030801001001"}));
    // The nine digits 030801002 and the serial 001 give 030801002001. The empty part between the
    // bars is the deduction, which this row has none of.
    EXPECT_EQ(stored("RowChild"), (std::vector<std::string>{"钢管道|0.2||1234|030801002001"}));
}

TEST_F(LibraryBrowserTest, RelatedModeStoresTheSelectedRowOnlyOnAnItemsPickOrAsksForARow)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage(true));
    CDialogQingdanDinge& dialog = Open(33007);
    EXPECT_EQ(dialog.m_iChoiceMode, 1);
    wxTreeCtrl& tree = *dialog.m_treeLibrary;
    const auto node = [&](const char* text) { return Find(tree, tree.GetRootItem(), U(text).utf8_string()); };
    // Reads the template record with the fixture's key 4. The location is kept in strLeibie, as
    // the pick of DN25 shows further down.
    const auto storedRow = [&] {
        return Column("SELECT strName || '|' || strLeibie || '|' || strDanwei FROM Xiangguanxiang WHERE iNum = 4");
    };
    const std::vector<std::string> before = storedRow();
    ASSERT_EQ(before, (std::vector<std::string>{"踢脚||"}));

    // Without a selected row only the pick asks for one.
    ASSERT_NO_FATAL_FAILURE(ClickNode(tree, node("DN25"), true));
    // Exactly one message: the first click of the double click selects the node and must not ask
    // as well.
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("请选中相关项表格要添加的数据行！")}));
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(Cell(1, "项目名称"), U("踢脚"));

    // Browsing with a row selected, by mouse and by keyboard, writes nothing.
    m_messages.Clear();
    page->RelatedGrid().RowSelect(1);
    for (const char* text : {"第二册 管道", "第一章 给水", "管道", "DN32"})
        ASSERT_NO_FATAL_FAILURE(ClickNode(tree, node(text), false));
    // The arrow keys below count from this node, so a wrong start ends the test here.
    ASSERT_EQ(tree.GetItemText(tree.GetSelection()), U("DN32"));
    tree.SetFocus();
    wxUIActionSimulator keys;
    // Two steps lead from DN32 over 钢管道 to 阀门, because 钢管道 is still closed: no search so far went
    // past DN32. Were it open, the second step would stop at DN50.
    for (int i = 0; i < 2; ++i) {
        keys.Char(WXK_DOWN);
        testsupport::RunEventLoopFor(50ms);
    }
    EXPECT_EQ(tree.GetItemText(tree.GetSelection()), U("阀门"));
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(Cell(1, "项目名称"), U("踢脚"));
    EXPECT_EQ(storedRow(), before);

    // A volume or a chapter picked names no item: nothing is written.
    for (const char* text : {"第二册 管道", "第一章 给水"}) {
        ASSERT_NO_FATAL_FAILURE(ClickNode(tree, node(text), true));
        EXPECT_TRUE(dialog.IsShown()) << text;
        EXPECT_EQ(Cell(1, "项目名称"), U("踢脚")) << text;
        EXPECT_EQ(storedRow(), before) << text;
    }

    ASSERT_NO_FATAL_FAILURE(ClickNode(tree, node("DN25"), true));
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(Cell(1, "项目名称"), U("管道"));
    EXPECT_EQ(Cell(1, "项目位置"), U("DN25"));
    EXPECT_EQ(Cell(1, "单位"), U("m"));
    // The pick reaches the stored template at once, with no separate save.
    EXPECT_EQ(storedRow(), (std::vector<std::string>{"管道|DN25|m"}));

    // Enter on a selected item picks it as a double click does.
    Open(33007);
    // Looking for 阀门 opens 钢管道 on the way, so the tree is longer from here on.
    ASSERT_NO_FATAL_FAILURE(ClickNode(tree, node("阀门"), false));
    EXPECT_EQ(storedRow(), (std::vector<std::string>{"管道|DN25|m"}));
    // Simulated keys go to the window that has the focus.
    tree.SetFocus();
    keys.Char(WXK_RETURN);
    testsupport::RunEventLoopFor(100ms);
    EXPECT_FALSE(dialog.IsShown());
    // The empty size also replaces the DN25 of the pick before, so no old location is left beside
    // the new name.
    EXPECT_EQ(storedRow(), (std::vector<std::string>{"阀门||个"}));
}

TEST_F(LibraryBrowserTest, CodeBoxesFillTheMainItemOrTheSelectedRelatedRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage(true));
    page->SetPropertyText(page->m_propIncrement, "0.5");
    // The sign is the full-width one; the code is found and kept as 2-3 with the plain hyphen.
    page->m_comboMainCode->SetValue(U("2－3"));
    EXPECT_EQ(MainItem(), (std::vector<std::string>{"管道", "DN25", "0.5", "", "m", "2-3", "030801001"}));
    // Typing on past a hit leaves the cells and drops the codes.
    page->m_comboMainCode->SetValue(U("2－3x"));
    EXPECT_EQ(MainItem(), (std::vector<std::string>{"管道", "DN25", "0.5", "", "m", "", ""}));

    // This box accepts either kind of code: the nine digits find 钢管道 just as 1234 does in the
    // adding test.
    page->m_comboRelatedCode->SetValue("030801002");
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<wxString>{U("请在相关项表格中，选中要添加定额数据的数据行！")}));
    page->RelatedGrid().RowSelect(1);
    page->m_comboRelatedCode->SetValue("030801002");
    EXPECT_EQ(Cell(1, "项目名称"), U("钢管道"));
    EXPECT_EQ(Cell(1, "单位"), U("m"));
}

TEST_F(LibraryBrowserTest, WithoutTheFileTheTreeIsItsRootAndNothingIsFound)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage(false));
    CDialogQingdanDinge& dialog = Open(32789);
    EXPECT_EQ(Outline(*dialog.m_treeLibrary), (std::vector<std::string>{"装修"}));
    // The types offered come from the library, so the filter is empty, while the root still shows
    // the project's own type.
    EXPECT_EQ(dialog.m_comboFilter->GetCount(), 0u);
    dialog.m_comboSearch->SetValue("gd");
    EXPECT_EQ(Outline(*dialog.m_treeLibrary), (std::vector<std::string>{"装修"}));
    page->m_comboMainCode->SetValue("2-3");
    // With the library this code fills in 管道; here the name stays empty.
    EXPECT_EQ(MainItem()[0], "");
}

}  // namespace
}  // namespace managertest
