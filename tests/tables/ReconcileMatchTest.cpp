// The match tree of the "(送审)名称" drop-down and the matching it drives: a
// click on a submitted row, linking by analogy and the submitted-group picks,
// through the real window and picker, checked in the grid and in DL_ tables.
#include "tables/ReconcileFixture.h"
#include "Ordaline/ProjectDatabase.h"
#include "tables/fill/MatchTree.h"
#include "ui/ProGridButton.h"

#include <wx/grid.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

using namespace reconciletest;
using namespace panestest;

namespace {

ReconcileRowRecord Submitted(int num, const char* name, const char* size, const char* quantity, const char* room = "",
                             int flag = 0)
{
    ReconcileRowRecord row;
    row.iNum = num;
    row.strMingcheng = name;
    row.strGuige = size;
    row.strDanwei = "m";
    row.strGongchengliang = quantity;
    row.strBuwei = room;
    row.iFlag = flag;
    return row;
}

class ReconcileMatchTest : public ReconcileTest {
protected:
    // DL_Row and DL_Flag as an Excel import in `summaryMode` leaves them.
    void StoreSubmitted(const std::vector<ReconcileRowRecord>& rows, int summaryMode)
    {
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        store.Access_ReplaceReconcileRows(project.Db(), rows, 2, summaryMode);
        store.Access_Close(project);
    }

    // The summary in `mode` with item locations, of an electrical project.
    CTableView* OpenElectricalSummary(int mode)
    {
        CTableView* view = OpenSummary();
        if (!view)
            return nullptr;
        view->GetTable()->pProject->strProjectType = "电气设备安装工程";
        view->m_iNameWithLocation = 1;
        view->m_iSummaryMode = mode;
        // The room list the panel offers: the own rows' room.
        view->m_FilterLists.rooms = {"卫生间"};
        view->RefreshTableGrid();
        return view;
    }

    static long Line(CTableView* view, const char* name, const char* location)
    {
        const long nameCol = view->FindViewColumnByHeader(wxString::FromUTF8("项目名称"));
        const long locationCol = view->FindViewColumnByHeader(wxString::FromUTF8("项目位置"));
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            if (platform::ToUtf8(view->m_Grid.CellGetValue(line, nameCol)) == name &&
                platform::ToUtf8(view->m_Grid.CellGetValue(line, locationCol)) == location)
                return line;
        return -1;
    }

    // The drop-down of the row's "(送审)名称" cell; its tree.
    static wxTreeCtrl& DropDown(CTableView* view, long line)
    {
        view->OnGridCellButtonDown(line, view->FindViewColumnByHeader(wxString::FromUTF8("(送审)名称")));
        return *view->m_pPicker->Tree(CProGridButton::IDC_TREE_MATCH);
    }

    // The mouse on the drop-down button of the row's "(送审)名称" cell (the
    // 10 pixels at its right), as the estimator presses it.
    static void PressDropDownButton(CTableView* view, long line)
    {
        const long col = view->FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
        if (auto* grid = dynamic_cast<wxGrid*>(view->m_Grid.GetWindow()))
            grid->MakeCellVisible(static_cast<int>(line), static_cast<int>(col));
        testsupport::RunEventLoopFor(50ms);
        long l = 0, t = 0, r = 0, b = 0;
        view->m_Grid.CellGetRect(line, col, &l, &t, &r, &b);
        wxUIActionSimulator sim;
        sim.MouseMove(view->m_Grid.GetWindow()->ClientToScreen(wxPoint(r - 5, t + (b - t) / 2)));
        testsupport::RunEventLoopFor(30ms);
        sim.MouseClick();
        testsupport::RunEventLoopFor(100ms);
    }

    // Every item under the root, indented by its depth.
    static std::vector<std::string> Items(const wxTreeCtrl& tree)
    {
        std::vector<std::string> items;
        std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& item, int depth) {
            items.push_back(std::string(depth, ' ') + platform::ToUtf8(tree.GetItemText(item)));
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
                 child = tree.GetNextChild(item, cookie))
                walk(child, depth + 1);
        };
        if (tree.GetRootItem().IsOk())
            walk(tree.GetRootItem(), 0);
        return items;
    }

    static wxTreeItemId ItemAt(const wxTreeCtrl& tree, std::initializer_list<const char*> path)
    {
        wxTreeItemId item = tree.GetRootItem();
        for (const char* text : path) {
            wxTreeItemIdValue cookie;
            wxTreeItemId child = tree.GetFirstChild(item, cookie);
            while (child.IsOk() && platform::ToUtf8(tree.GetItemText(child)) != text)
                child = tree.GetNextChild(item, cookie);
            item = child;
            if (!item.IsOk())
                break;
        }
        return item;
    }

    // A click on the tree's item at that path, as the mouse gives it.
    static void Click(CTableView* view, wxTreeCtrl& tree, std::initializer_list<const char*> path)
    {
        Click(view, tree, ItemAt(tree, path));
    }
    static void Click(CTableView* view, wxTreeCtrl& tree, const wxTreeItemId& item)
    {
        ASSERT_TRUE(item.IsOk());
        tree.EnsureVisible(item);
        wxRect rect;
        ASSERT_TRUE(tree.GetBoundingRect(item, rect, true));
        view->m_pPicker->ClickTreeAt(CProGridButton::IDC_TREE_MATCH,
                                     rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }
};

TEST(MatchTreeCategoryTest, EachSpecialtyTakesARowIntoItsFirstFittingCategory)
{
    struct Case {
        const char* type;
        const char* name;
        const char* size;
        const char* category;
    };
    const Case cases[] = {
        {"电气设备安装工程", "镀锌钢管", "SC20", "配管"},
        {"电气设备安装工程", "电缆桥架", "200*100", "桥架线槽"},
        {"电气设备安装工程", "YJV电缆", "4*25", "电缆相关"},
        {"电气设备安装工程", "接线盒", "", "其他"},
        {"电气设备安装工程", "BV线", "2.5", "配线"},
        {"电气设备安装工程", "PVC线管", "", "配管"},
        {"电气设备安装工程", "导线", "BV-2.5", "配线"},
        {"电气设备安装工程", "动力柜", "", "配电箱"},
        {"通风空调工程", "防火阀", "", "风阀"},
        {"通风空调工程", "排风机", "", "风机"},
        {"通风空调工程", "镀锌钢板风管", "", "通风管道"},
        {"给排水、采暖、燃气工程", "钢套管", "DN50", "其他"},
        {"给排水、采暖、燃气工程", "PP-R给水管", "DN25", "管道"},
        {"消防工程", "钢套管", "", "其他"},
        {"消防工程", "消火栓套管", "", "消火栓"},
        {"消防工程", "湿式报警阀", "", "阀类"},
        {"消防工程", "喷淋头", "", "泵及喷头"},
        {"装修", "防滑地砖", "600*600", "楼地面"},
        {"装修", "墙面乳胶漆", "", "墙柱面"},
        {"装修", "石膏板吊顶", "", "天棚"},
        {"装修", "木门", "M1", "门窗"},
        {"装修", "镀锌钢管", "DN25", "其他"},
        // A type this program does not know sorts as decoration.
        {"", "实木踢脚线", "", "楼地面"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        const int index = MatchTreeCategoryOf(c.type, c.name, c.size);
        ASSERT_GE(index, 0);
        EXPECT_EQ(MatchTreeCategories(c.type).at(index), c.category);
    }
}

// Mode 1: categories in display order, names in text order, sizes by their
// number; a linked row and a name whose rows are all linked are not listed;
// a row without size is its name's item.
TEST_F(ReconcileMatchTest, TheTreeListsUnlinkedRowsByCategoryNameAndSize)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    StoreSubmitted({Submitted(2, "焊接钢管", "DN100", "5"), Submitted(3, "焊接钢管", "DN20", "4"),
                    Submitted(4, "焊接钢管", "?", "1"), Submitted(5, "配电箱", "AL1", "1", "", 1),
                    Submitted(6, "吸顶灯", "", "8"), Submitted(7, "镀锌钢管", "DN25", "10", "", 1)},
                   1);
    CTableView* view = OpenElectricalSummary(1);
    ASSERT_NE(view, nullptr);
    PressDropDownButton(view, Line(view, "镀锌钢管", "DN25"));
    ASSERT_NE(view->m_pPicker, nullptr);
    wxTreeCtrl& tree = *view->m_pPicker->Tree(CProGridButton::IDC_TREE_MATCH);
    EXPECT_EQ(Items(tree), (std::vector<std::string>{"工程量未匹配项", " 配电箱", " 灯具", "  吸顶灯", " 开关插座",
                                                     " 桥架线槽", " 配管", "  焊接钢管", "   ?", "   DN20", "   DN100",
                                                     " 配线", " 电缆相关", " 其他"}));
    EXPECT_TRUE(view->m_pPicker->IsShown());
    const auto* lamp = dynamic_cast<MatchTreeItem*>(tree.GetItemData(ItemAt(tree, {"灯具", "吸顶灯"})));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->m_pRow->strMingcheng, "吸顶灯");

    // A decoration project sorts the same rows by its own categories.
    view->m_pPicker->HideAllControls();
    view->DropMatchTree();
    view->GetTable()->pProject->strProjectType = "装修";
    EXPECT_EQ(Items(DropDown(view, 1)),
              (std::vector<std::string>{"工程量未匹配项", " 楼地面", " 墙柱面", " 天棚", " 门窗", " 其他", "  焊接钢管",
                                        "   ?", "   DN20", "   DN100", "  吸顶灯"}));

    // Clear-all takes the tree away before the rows it points at.
    Command(view, 37525);
    EXPECT_EQ(view->m_pMatchTree, nullptr);
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_FALSE(view->m_pPicker->IsShown());
}

// A click links the submitted row to the pressed row (a difference beyond
// 0.003 shows in two decimals, 10.004 against 10 too), takes it out of the tree
// and links the own rows of the name by analogy, one submitted row each; a
// click on a linked row puts its earlier link back last under its name.
TEST_F(ReconcileMatchTest, AClickLinksTheRowAndLinksSizesAlikeByAnalogy)
{
    StoreRows({Own("镀锌钢管", "DN25", "10.004"), Own("镀锌钢管", "DN32", "7"), Own("镀锌钢管", "沟槽连接", "2"),
               Own("镀锌钢管", "DN40", "1")});
    StoreSubmitted({Submitted(2, "焊接钢管", "Φ25", "10"), Submitted(3, "焊接钢管", "Φ32", "6"),
                    Submitted(4, "焊接钢管", "Φ32", "6"), Submitted(5, "焊接钢管", "沟槽连接", "0"),
                    Submitted(6, "焊接钢管", "DN50", "3")},
                   1);
    CTableView* view = OpenElectricalSummary(1);
    ASSERT_NE(view, nullptr);
    const long dn25 = Line(view, "镀锌钢管", "DN25");
    ASSERT_GT(dn25, 0);
    wxTreeCtrl& tree = DropDown(view, dn25);
    Click(view, tree, {"配管", "焊接钢管", "Φ25"});
    EXPECT_FALSE(view->m_pPicker->IsShown());
    EXPECT_TRUE(m_messages.Texts().empty());

    // The sheet's 10 is compared with the own 10.004 at the precision the
    // sheet gives (two decimals at least): no change.
    EXPECT_EQ(Row(view->m_Grid, dn25, kLinkTitles),
              (std::vector<std::string>{"10.00", "", "", "焊接钢管", "Φ25", "m"}));
    EXPECT_EQ(Row(view->m_Grid, Line(view, "镀锌钢管", "DN32"), kLinkTitles),
              (std::vector<std::string>{"6.00", "1.00", "16.67%", "焊接钢管", "Φ32", "m"}));
    EXPECT_EQ(Row(view->m_Grid, Line(view, "镀锌钢管", "沟槽连接"), kLinkTitles),
              (std::vector<std::string>{"0.00", "2.00", "新增", "焊接钢管", "沟槽连接", "m"}));
    EXPECT_EQ(Row(view->m_Grid, Line(view, "镀锌钢管", "DN40"), kLinkTitles),
              (std::vector<std::string>{"", "", "", "", "", ""}));
    EXPECT_EQ(Stored("SELECT iNum, iFlag, strGLMingcheng, strGLGuige FROM DL_Row ORDER BY iNum"),
              (std::vector<std::string>{"2|1|镀锌钢管|DN25", "3|1|镀锌钢管|DN32", "4|0||", "5|1|镀锌钢管|沟槽连接",
                                        "6|0||"}));
    EXPECT_EQ(Items(tree), (std::vector<std::string>{"工程量未匹配项", " 配电箱", " 灯具", " 开关插座", " 桥架线槽",
                                                     " 配管", "  焊接钢管", "   DN50", "   Φ32", " 配线", " 电缆相关",
                                                     " 其他"}));

    // Another row for DN25: its earlier link comes back last, nothing more
    // is linked by analogy.
    DropDown(view, dn25);
    Click(view, tree, {"配管", "焊接钢管", "DN50"});
    EXPECT_EQ(Row(view->m_Grid, dn25, kLinkTitles),
              (std::vector<std::string>{"3.00", "7.00", "233.33%", "焊接钢管", "DN50", "m"}));
    EXPECT_EQ(Items(tree), (std::vector<std::string>{"工程量未匹配项", " 配电箱", " 灯具", " 开关插座", " 桥架线槽",
                                                     " 配管", "  焊接钢管", "   Φ32", "   Φ25", " 配线", " 电缆相关",
                                                     " 其他"}));
    EXPECT_EQ(Stored("SELECT iNum, iFlag, strGLMingcheng, strGLGuige FROM DL_Row WHERE iNum IN (2, 6) ORDER BY iNum"),
              (std::vector<std::string>{"2|0||", "6|1|镀锌钢管|DN25"}));

    // The links are shown again after the window reopens.
    Close(view);
    view = OpenElectricalSummary(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Row(view->m_Grid, Line(view, "镀锌钢管", "DN32"), kLinkTitles),
              (std::vector<std::string>{"6.00", "1.00", "16.67%", "焊接钢管", "Φ32", "m"}));
}

// Summary mode 2: the tree holds the rows of the pressed row's submitted
// floor; a click records the own room as the link's group, so the link is
// shown again after a refill; a pick replaces the room's earlier
// correspondence in DL_Buwei and relinks the rows remembered for the room.
TEST_F(ReconcileMatchTest, ByRoomTheTreeFollowsTheSubmittedRoomAndPicksReplaceCorrespondences)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    StoreSubmitted({Submitted(2, "镀锌钢管", "DN25", "10", "卫生间A"), Submitted(3, "镀锌钢管", "DN32", "3", "卫生间B"),
                    Submitted(4, "镀锌钢管", "DN25", "11", "卫生间B")},
                   2);
    CTableView* view = OpenElectricalSummary(2);
    ASSERT_NE(view, nullptr);
    const long line = Line(view, "镀锌钢管", "DN25");
    ASSERT_GT(line, 0);
    const long roomCol = view->FindViewColumnByHeader(wxString::FromUTF8("(送审)楼层"));
    ASSERT_GE(roomCol, 0);

    view->OnCorrespondencePick(line, roomCol, "卫生间B");
    EXPECT_EQ(Stored("SELECT strBuwei, strBuweiS FROM DL_Buwei"), (std::vector<std::string>{"卫生间B|卫生间"}));
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(line, roomCol)), "卫生间B");
    wxTreeCtrl& tree = DropDown(view, line);
    EXPECT_EQ(Items(tree), (std::vector<std::string>{"工程量未匹配项", " 配电箱", " 灯具", " 开关插座", " 桥架线槽",
                                                     " 配管", "  镀锌钢管", "   DN25", "   DN32", " 配线", " 电缆相关",
                                                     " 其他"}));
    Click(view, tree, {"配管", "镀锌钢管", "DN25"});
    EXPECT_EQ(Stored("SELECT iNum, iFlag, strGLBuwei, strGLMingcheng, strGLGuige FROM DL_Row ORDER BY iNum"),
              (std::vector<std::string>{"2|0|||", "3|0|卫生间||", "4|1|卫生间|镀锌钢管|DN25"}));
    view->RefreshTableGrid();
    EXPECT_EQ(Row(view->m_Grid, line, {"(送审)楼层", "(送审)工程量", "(送审)名称"}),
              (std::vector<std::string>{"卫生间B", "11.00", "镀锌钢管"}));

    // The room now corresponds to 卫生间A: the record of 卫生间B goes.
    view->OnCorrespondencePick(line, roomCol, "卫生间A");
    EXPECT_EQ(Stored("SELECT strBuwei, strBuweiS FROM DL_Buwei"), (std::vector<std::string>{"卫生间A|卫生间"}));
    EXPECT_EQ(view->m_mapBuwei, (std::map<std::string, std::string>{{"卫生间A", "卫生间"}}));
}

// A decoration project against a submitted decoration project folder: rows
// of one name and 规格 link at the import, the tree lists the submitted
// rest by category, name and 规格, a click links a row by hand and the
// sizes alike by analogy, the grid's right-click menu takes a link back,
// and the links stand again after reopening and in another summary mode.
TEST_F(ReconcileMatchTest, ADecorationProjectIsReconciledAgainstASubmittedFolder)
{
    StoreRows({Own("地砖", "600*600", "12"), Own("墙面乳胶漆", "", "30"), Own("踢脚线", "H100", "8"),
               Own("踢脚线", "H120", "5")});
    StoreRows({Own("地砖", "600*600", "10"), Own("墙面涂料", "", "28"), Own("踢脚板", "H100", "7"),
               Own("踢脚板", "H120", "4"), Own("木门", "M1", "2")},
              submitted);
    auto open = [&] {
        CTableView* view = OpenSummary();
        if (view) {
            view->GetTable()->pProject->strProjectType = "装修";
            view->m_iNameWithLocation = 1;
            view->m_FilterLists.rooms = {"卫生间"};
            view->RefreshTableGrid();
        }
        return view;
    };
    CTableView* view = open();
    ASSERT_NE(view, nullptr);
    ProjectCommandChoosers choosers;
    choosers.chooseFolder = [this](wxWindow*, const wxString&) { return fs::path(submitted); };
    SetProjectCommandChoosers(choosers);
    Command(view, 37504);
    ASSERT_TRUE(m_messages.Texts().empty());
    ASSERT_EQ(view->m_iReconcileMode, 1);

    const long tile = Line(view, "地砖", "600*600");
    EXPECT_EQ(Row(view->m_Grid, tile, kLinkTitles),
              (std::vector<std::string>{"10.00", "2.00", "20.00%", "地砖", "600*600", ""}));
    EXPECT_EQ(Stored("SELECT iNum, strMingcheng, strGuige, strGongchengliang, iFlag, strGLMingcheng FROM DL_Row "
                     "ORDER BY iNum"),
              (std::vector<std::string>{"1|地砖|600*600|10|1|地砖", "2|墙面涂料||28|0|", "3|木门|M1|2|0|",
                                        "4|踢脚板|H100|7|0|", "5|踢脚板|H120|4|0|"}));
    // The review pane lists the submitted rows behind a linked row.
    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, tile, 1);
    EXPECT_EQ(FrameOf(view)->GetReviewRowPane()->m_Grid.RowGetCount(), 2);

    // By hand: the tree of the wall row's drop-down, opened with the mouse.
    const long wall = Line(view, "墙面乳胶漆", "");
    PressDropDownButton(view, wall);
    ASSERT_TRUE(view->m_pPicker && view->m_pPicker->IsShown());
    wxTreeCtrl& tree = *view->m_pPicker->Tree(CProGridButton::IDC_TREE_MATCH);
    EXPECT_EQ(Items(tree), (std::vector<std::string>{"工程量未匹配项", " 楼地面", "  踢脚板", "   H100", "   H120",
                                                     " 墙柱面", "  墙面涂料", " 天棚", " 门窗", "  木门", "   M1",
                                                     " 其他"}));
    Click(view, tree, {"墙柱面", "墙面涂料"});
    EXPECT_EQ(Row(view->m_Grid, wall, kLinkTitles),
              (std::vector<std::string>{"28.00", "2.00", "7.14%", "墙面涂料", "", ""}));
    EXPECT_EQ(Stored("SELECT strKey, strMing, strGui, strMingS, strGuiS FROM DL_MingGui"),
              (std::vector<std::string>{"墙面涂料￥|墙面乳胶漆||墙面涂料|"}));

    // H100 by hand links H120 by analogy.
    const long h100 = Line(view, "踢脚线", "H100"), h120 = Line(view, "踢脚线", "H120");
    Click(view, DropDown(view, h100), {"楼地面", "踢脚板", "H100"});
    EXPECT_EQ(Row(view->m_Grid, h100, kLinkTitles),
              (std::vector<std::string>{"7.00", "1.00", "14.29%", "踢脚板", "H100", ""}));
    EXPECT_EQ(Row(view->m_Grid, h120, kLinkTitles),
              (std::vector<std::string>{"4.00", "1.00", "25.00%", "踢脚板", "H120", ""}));
    EXPECT_EQ(Items(tree), (std::vector<std::string>{"工程量未匹配项", " 楼地面", " 墙柱面", " 天棚", " 门窗",
                                                     "  木门", "   M1", " 其他"}));

    // The right-click menu of H120's submitted name takes its link back.
    const long nameCol = view->FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
    EXPECT_EQ(RightClickOver(view->m_Grid, h120, nameCol, ItemNamed("删除本行名称对应关系")),
              (MenuItems{{"删除本行名称对应关系", true}}));
    EXPECT_EQ(Row(view->m_Grid, h120, kLinkTitles), (std::vector<std::string>{"", "", "", "", "", ""}));
    EXPECT_EQ(Stored("SELECT strKey FROM DL_MingGui ORDER BY strKey"),
              (std::vector<std::string>{"墙面涂料￥", "踢脚板￥H100"}));
    EXPECT_EQ(Items(tree), (std::vector<std::string>{"工程量未匹配项", " 楼地面", "  踢脚板", "   H120", " 墙柱面",
                                                     " 天棚", " 门窗", "  木门", "   M1", " 其他"}));
    EXPECT_TRUE(m_messages.Texts().empty());

    auto linkedNames = [&] {
        std::vector<std::string> names;
        for (const auto& [name, location] : std::vector<std::pair<const char*, const char*>>{
                 {"地砖", "600*600"}, {"墙面乳胶漆", ""}, {"踢脚线", "H100"}, {"踢脚线", "H120"}})
            names.push_back(Row(view->m_Grid, Line(view, name, location), {"(送审)名称"})[0]);
        return names;
    };
    const std::vector<std::string> linked{"地砖", "墙面涂料", "踢脚板", ""};
    Close(view);
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(linkedNames(), linked);
    // By room the submitted rows are summed again; the links follow what
    // was recorded by hand.
    view->m_iSummaryMode = 2;
    view->RefreshTableGrid();
    EXPECT_EQ(linkedNames(), linked);
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Two lines of one name apart by unit (灯具 m first, 灯具 套), a submitted
// 灯具 in m linked to the first by its name and a submitted row without a
// unit free: the row linked by hand to the second line stays there in the
// open window, after 重新汇总, in the table opened again and once the
// program has started again, against a submitted project as against a
// workbook; the line of m keeps 灯具 alone.
class AHandLinkOnOneOfTwoUnits : public ReconcileMatchTest, public testing::WithParamInterface<bool> {
protected:
    static long LineOfUnit(CTableView* view, const char* name, const char* unit)
    {
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            if (Cell(view, line, "项目名称") == name && Cell(view, line, "单位") == unit)
                return line;
        return -1;
    }
    static wxTreeItemId TreeItemNamed(const wxTreeCtrl& tree, const wxTreeItemId& at, const char* text)
    {
        if (platform::ToUtf8(tree.GetItemText(at)) == text)
            return at;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(at, cookie); child.IsOk(); child = tree.GetNextChild(at, cookie))
            if (const wxTreeItemId found = TreeItemNamed(tree, child, text); found.IsOk())
                return found;
        return {};
    }
    // (送审)工程量 and (送审)名称 of the two lines, 套's first.
    static std::vector<std::string> Links(CTableView* view)
    {
        std::vector<std::string> links;
        for (const char* unit : {"套", "m"})
            for (const std::string& text :
                 Row(view->m_Grid, LineOfUnit(view, "灯具", unit), {"(送审)工程量", "(送审)名称"}))
                links.push_back(text);
        return links;
    }
};

TEST_P(AHandLinkOnOneOfTwoUnits, StaysOnItsLineInEveryWindow)
{
    const bool againstProject = GetParam();
    PaneRow metres = Own("灯具", "", "8"), sets = Own("灯具", "", "3");
    metres.unit = "m";
    sets.unit = "套";
    StoreRows({metres, sets});
    if (againstProject) {
        PaneRow lamp = Own("灯具", "", "7"), coating = Own("防水涂料", "", "5");
        lamp.unit = "m";
        StoreRows({lamp, coating}, submitted);
    } else {
        ReconcileRowRecord lamp = Submitted(1, "灯具", "", "7", "", 1), coating = Submitted(2, "防水涂料", "", "5");
        lamp.strGLMingcheng = "灯具";
        coating.strDanwei.clear();
        StoreSubmitted({lamp, coating}, 1);
    }
    CTableView* view = OpenElectricalSummary(1);
    ASSERT_NE(view, nullptr);
    if (againstProject) {
        ProjectCommandChoosers choosers;
        choosers.chooseFolder = [this](wxWindow*, const wxString&) { return fs::path(submitted); };
        SetProjectCommandChoosers(choosers);
        Command(view, 37504);
        ASSERT_EQ(view->m_iReconcileMode, 1);
    }
    ASSERT_LT(LineOfUnit(view, "灯具", "m"), LineOfUnit(view, "灯具", "套"));
    ASSERT_EQ(Links(view), (std::vector<std::string>{"", "", "7.00", "灯具"}));

    wxTreeCtrl& tree = DropDown(view, LineOfUnit(view, "灯具", "套"));
    Click(view, tree, TreeItemNamed(tree, tree.GetRootItem(), "防水涂料"));
    const std::vector<std::string> linked{"5.00", "防水涂料", "7.00", "灯具"};
    EXPECT_EQ(Links(view), linked);
    PressResummarize(view);
    EXPECT_EQ(Links(view), linked) << "after 重新汇总";
    Close(view);
    view = OpenElectricalSummary(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Links(view), linked) << "in the table opened again";
    Close(view);
    Stop();
    view = OpenElectricalSummary(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Links(view), linked) << "after the program started again";
    EXPECT_TRUE(m_messages.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Against, AHandLinkOnOneOfTwoUnits, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ASubmittedProject" : "AWorkbook");
                         });

// A project stored before links kept their line's unit: it opens, DL_Row
// gains the column, and its links show as they did.
TEST_F(ReconcileMatchTest, ALinkStoredBeforeLinksKeptTheirUnitStillShows)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    ReconcileRowRecord pipe = Submitted(1, "焊接钢管", "Φ25", "10", "", 1);
    pipe.strGLMingcheng = "镀锌钢管";
    pipe.strGLGuige = "DN25";
    StoreSubmitted({pipe}, 1);
    {
        auto db = platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
        db.Execute("ALTER TABLE DL_Row DROP COLUMN strGLDanwei; PRAGMA user_version = 4;");
    }
    CTableView* view = OpenElectricalSummary(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Row(view->m_Grid, Line(view, "镀锌钢管", "DN25"), kLinkTitles),
              (std::vector<std::string>{"10.00", "2.00", "20.00%", "焊接钢管", "Φ25", "m"}));
    EXPECT_EQ(Stored("SELECT iFlag, strGLMingcheng, strGLDanwei FROM DL_Row"),
              (std::vector<std::string>{"1|镀锌钢管|"}));
    EXPECT_EQ(Stored("PRAGMA user_version"), (std::vector<std::string>{std::to_string(ordaline::ProjectSchemaVersion())}));
}

// A store that fails during a click: one message, and memory, grid and
// tree as the tables still hold them.
TEST_F(ReconcileMatchTest, AClickTheStoreRefusesChangesNothing)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    StoreSubmitted({Submitted(2, "镀锌钢管", "DN25", "10"), Submitted(3, "镀锌钢管", "DN32", "3")}, 1);
    CTableView* view = OpenElectricalSummary(1);
    ASSERT_NE(view, nullptr);
    const long line = Line(view, "镀锌钢管", "DN25");
    wxTreeCtrl& tree = DropDown(view, line);
    const std::vector<std::string> listed = Items(tree);
    view->GetTable()->pProject->Db().Execute("PRAGMA query_only=ON");
    Click(view, tree, {"配管", "镀锌钢管", "DN32"});
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_EQ(Items(tree), listed);
    EXPECT_EQ(Stored("SELECT iNum, iFlag FROM DL_Row ORDER BY iNum"), (std::vector<std::string>{"2|0", "3|0"}));
    ASSERT_EQ(view->m_listDuiliangRow.size(), 2u);
    EXPECT_EQ(view->m_listDuiliangRow[1]->iFlag, 0);
    EXPECT_EQ(Row(view->m_Grid, Line(view, "镀锌钢管", "DN25"), {"(送审)名称"}), (std::vector<std::string>{""}));
}

}  // namespace
