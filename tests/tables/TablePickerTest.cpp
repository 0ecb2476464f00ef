// The table view's cell drop-down: what each column's picker shows, where
// every pick of the picker goes back, and the picker's dismissal.
#include "TablePanesFixture.h"

#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/ProGridButton.h"

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

using namespace panestest;

namespace {

wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}

class TablePickerTest : public TablePanesTest {
protected:
    // The bill summary of project A over a norm library of two items, its
    // grid written as its layout writes it: one row whose entry holds the
    // project's rows, with the bill code 030801001 in the code column and an
    // increment-variable deduction in 扣减.
    CTableView* OpenBillSummary()
    {
        StoreRows({{"镀锌钢管", "1", "1F", "卫生间"}, {"镀锌钢管", "2", "1F", "厨房"}});
        Start();
        auto volume = std::make_unique<FENLEI>();
        volume->strName = "第08册 给排水";
        auto chapter = std::make_unique<LEIBIE>();
        chapter->strName = "第01章 管道";
        chapter->pFenlei = volume.get();
        for (const auto& [code, name, features, content] :
             std::vector<std::array<const char*, 4>>{{"030801001", "镀锌钢管", "材质：PVC", "A"},
                                                     {"030801002", "塑料管", "规格：DN25 连接方式", "B C"}}) {
            auto item = std::make_unique<MINGCHENG>();
            item->strNum = code;
            item->strName = name;
            item->strXiangGuize = features;
            item->strZhuGuize = content;
            item->pLeibie = chapter.get();
            chapter->listMingcheng.push_back(std::move(item));
        }
        volume->listLeibie.push_back(std::move(chapter));
        App().m_listFenlei.push_back(std::move(volume));

        CTableView* view = OpenTableOfKind(kBillSummaryTable);
        if (!view)
            return nullptr;
        for (const auto& row : FindProject("A")->pTable->listRow) {
            row->strQingdanCode = "030801001";
            row->strQingdan = "{墙&抹灰}";
            entry.listRow.push_back(row.get());
        }
        CVuRaVO& grid = view->m_Grid;
        grid.ColumnSetCount(5);
        grid.RowSetCount(2);
        const char* titles[] = {"序号", "项目名称", "增量", "扣减", "项目特征"};
        for (long col = 0; col < 5; ++col) {
            grid.ColumnSetWidth(col, 120);
            grid.CellSetValue(0, col, U8(titles[col]));
        }
        grid.CellSetValue(1, 0, "1");
        grid.CellSetValue(1, 1, U8("镀锌钢管"));
        grid.CellSetValue(1, 3, U8("{墙&抹灰}"));
        grid.CellSetItemPtr(1, 1, &entry);
        for (long col = 2; col <= 4; ++col)
            grid.CellSetControl(1, col, platform::kVuRaVODropDownButton);
        // The new window takes the focus first, as it does for a user.
        testsupport::RunEventLoopFor(300ms);
        return view;
    }

    // The bill summary with the feature panel of its row open.
    CProGridButton* OpenFeaturePanel(CTableView*& view)
    {
        view = OpenBillSummary();
        if (!view)
            return nullptr;
        DropDown(view, 1, 4);
        return view->m_pPicker;
    }

    // The drop-down of a cell, as the grid reports the press of its button.
    // What shows is checked at once: the display has no window manager to
    // keep the focus in the new pop-up.
    static void DropDown(CTableView* view, long row, long col)
    {
        Send(view->m_Grid, EVT_VURAVO_CELL_BTN_LCLICK_DOWN, row, col);
    }

    static std::vector<std::string> GridColumn(const CVuRaVO& grid, long col)
    {
        std::vector<std::string> texts;
        for (long row = 1; row < grid.RowGetCount(); ++row)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        return texts;
    }

    static void ClickNode(CProGridButton& picker, int treeId, const wxTreeItemId& item)
    {
        wxTreeCtrl* tree = picker.Tree(treeId);
        tree->EnsureVisible(item);
        wxRect rect;
        ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
        picker.ClickTreeAt(treeId, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }

    static void PickLine(CProGridButton& picker, int listId, const wxString& text)
    {
        wxListBox* list = picker.List(listId);
        const int index = list->FindString(text, true);
        ASSERT_NE(index, wxNOT_FOUND) << text;
        list->SetSelection(index);
        wxCommandEvent pick(wxEVT_LISTBOX, listId);
        pick.SetEventObject(list);
        pick.SetInt(index);
        list->GetEventHandler()->ProcessEvent(pick);
    }

    HUIZONG_VAL entry;
};

}  // namespace

TEST_F(TablePickerTest, TheDeductionAndFeatureColumnsOpenTheLibraryAndTheRowsBillItem)
{
    CTableView* view = OpenBillSummary();
    ASSERT_NE(view, nullptr);

    // 扣减: 清单库 over the norm volumes, chapters and items.
    DropDown(view, 1, 3);
    ASSERT_NE(view->m_pPicker, nullptr);
    CProGridButton& picker = *view->m_pPicker;
    EXPECT_EQ(view->m_iPickRow, 1);
    EXPECT_EQ(view->m_iPickCol, 3);
    wxTreeCtrl* library = picker.Tree(CProGridButton::IDC_TREE_DEDUCTION);
    ASSERT_TRUE(picker.IsShown());
    EXPECT_TRUE(library->IsShown());
    EXPECT_EQ(picker.m_iOwnerKind, 7);
    EXPECT_EQ(picker.m_iShownControl, 18);
    EXPECT_EQ(picker.GetSize(), wxSize(352, 400));
    long left = 0, top = 0, right = 0, bottom = 0;
    view->m_Grid.CellGetRect(1, 3, &left, &top, &right, &bottom);
    EXPECT_EQ(picker.GetPosition(), view->m_Grid.GetWindow()->ClientToScreen(wxPoint(left, bottom + 2)));
    const wxTreeItemId root = library->GetRootItem();
    EXPECT_EQ(platform::ToUtf8(library->GetItemText(root)), "清单库");
    wxTreeItemIdValue cookie;
    const wxTreeItemId volume = library->GetFirstChild(root, cookie);
    EXPECT_EQ(platform::ToUtf8(library->GetItemText(volume)), "第08册 给排水");
    const wxTreeItemId chapter = library->GetFirstChild(volume, cookie);
    const wxTreeItemId item = library->GetFirstChild(chapter, cookie);
    EXPECT_EQ(platform::ToUtf8(library->GetItemText(item)), "镀锌钢管");
    EXPECT_EQ(library->GetChildrenCount(chapter), 2u);
    // The table takes nothing from the library tree: a click leaves the cell.
    ASSERT_NO_FATAL_FAILURE(ClickNode(picker, CProGridButton::IDC_TREE_DEDUCTION, item));
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(1, 3)), "{墙&抹灰}");

    // 项目特征: the work content and features of the bill code in the rows'
    // code column, not of the deduction text, every line ticked.
    DropDown(view, 1, 4);
    EXPECT_EQ(picker.m_iShownControl, 19);
    EXPECT_FALSE(library->IsShown());
    EXPECT_TRUE(picker.ContentGrid().GetWindow()->IsShown());
    EXPECT_EQ(picker.GetSize(), wxSize(602, 260));
    EXPECT_EQ(GridColumn(picker.ContentGrid(), 2), (std::vector<std::string>{"A"}));
    EXPECT_EQ(GridColumn(picker.FeatureGrid(), 2), (std::vector<std::string>{"材质"}));
    EXPECT_EQ(GridColumn(picker.FeatureGrid(), 3), (std::vector<std::string>{"PVC"}));
    EXPECT_EQ(picker.FeatureGrid().CellGetChecked(1, 1), 1);
    ASSERT_TRUE(testsupport::PressButton(picker, CProGridButton::IDC_BUTTON_SET));
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(1, 4)), "[工程内容]\n1.A\n[项目特征]\n1.材质：PVC");
    EXPECT_FALSE(picker.IsShown());

    // Another code: its lines replace the last ones; a line break or a blank
    // in a library text starts a line of its own.
    for (RowData* row : entry.listRow)
        row->strQingdanCode = "030801002";
    DropDown(view, 1, 4);
    EXPECT_EQ(GridColumn(picker.ContentGrid(), 2), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(GridColumn(picker.FeatureGrid(), 2), (std::vector<std::string>{"规格", "连接方式"}));
    EXPECT_EQ(GridColumn(picker.FeatureGrid(), 3), (std::vector<std::string>{"DN25", ""}));
    // A column without a picker shows none.
    picker.HideAllControls();
    DropDown(view, 1, 1);
    EXPECT_FALSE(picker.IsShown());
}

// Every pick route of the picker, each from the control and code its owner
// shows, into the one place it belongs; the pop-up hides after each.
TEST_F(TablePickerTest, EveryPickGoesBackToItsOwner)
{
    CTableView* view = nullptr;
    CProGridButton* opened = OpenFeaturePanel(view);
    ASSERT_NE(opened, nullptr);
    CProGridButton& picker = *opened;
    std::vector<std::string> got;
    picker.m_onOwnerPick = [&](const wxString& text) { got.push_back("owner:" + platform::ToUtf8(text)); };
    view->m_onCorrespondencePick = [&](long row, long col, const wxString& text) {
        got.push_back(wxString::Format("correspond:%ld,%ld,", row, col).ToStdString() + platform::ToUtf8(text));
    };
    struct MatchNode : wxTreeItemData {};
    wxTreeItemData* matched = nullptr;
    view->m_onMatchTreeClick = [&](long row, long col, wxTreeItemData* node) {
        matched = node;
        got.push_back(wxString::Format("match:%ld,%ld", row, col).ToStdString());
    };
    const wxRect at(view->m_Grid.GetWindow()->GetScreenPosition(), wxSize(300, 200));

    struct Route {
        const char* what;
        std::function<void()> pick;
        std::vector<std::string> expected;
    };
    const std::vector<Route> routes = {
        {"kind 5: a rule from list 1029",
         [&] {
             wxListBox* list = picker.List(CProGridButton::IDC_LIST_MAIN_RULE);
             list->Set(std::vector<wxString>{U8("长度"), U8("面积")});
             picker.PopUp(5, 5, list, at);
             PickLine(picker, CProGridButton::IDC_LIST_MAIN_RULE, U8("面积"));
         },
         {"owner:面积"}},
        {"code 22: a submitted floor into the reconciliation",
         [&] {
             wxListBox* list = picker.List(CProGridButton::IDC_LIST_COLUMN);
             list->Set(std::vector<wxString>{"1F", "2F"});
             picker.m_iCellRow = 1;
             picker.m_iCellCol = 2;
             picker.PopUp(7, 22, list, at);
             PickLine(picker, CProGridButton::IDC_LIST_COLUMN, "2F");
         },
         {"correspond:1,2,2F"}},
        {"tree 1311: a submitted row into the reconciliation",
         [&] {
             wxTreeCtrl* tree = picker.Tree(CProGridButton::IDC_TREE_MATCH);
             tree->DeleteAllItems();
             const wxTreeItemId root = tree->AddRoot(U8("工程量未匹配项"));
             const wxTreeItemId node = tree->AppendItem(root, U8("送审行"), -1, -1, new MatchNode);
             tree->Expand(root);
             picker.PopUp(7, 21, tree, at);
             ClickNode(picker, CProGridButton::IDC_TREE_MATCH, root);  // no record: nothing
             ClickNode(picker, CProGridButton::IDC_TREE_MATCH, node);
         },
         {"match:1,2"}},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.what);
        got.clear();
        route.pick();
        EXPECT_EQ(got, route.expected);
        EXPECT_FALSE(picker.IsShown());
    }
    ASSERT_NE(matched, nullptr);
    EXPECT_NE(dynamic_cast<MatchNode*>(matched), nullptr);

    // Kind 7's "设置" with both boxes off writes an empty text into the cell
    // that opened the panel.
    DropDown(view, 1, 4);
    picker.ContentCheck()->SetValue(false);
    picker.FeatureCheck()->SetValue(false);
    ASSERT_TRUE(testsupport::PressButton(picker, CProGridButton::IDC_BUTTON_SET));
    EXPECT_EQ(view->m_Grid.CellGetValue(1, 4), "");
    EXPECT_FALSE(picker.IsShown());
}

// A press anywhere outside the pop-up closes it as a transient pop-up closes;
// a press inside it does not.
TEST_F(TablePickerTest, APressOutsideThePopUpHidesIt)
{
    CTableView* view = nullptr;
    CProGridButton* opened = OpenFeaturePanel(view);
    ASSERT_NE(opened, nullptr);
    CProGridButton& picker = *opened;
    ASSERT_TRUE(picker.IsShown());

    wxUIActionSimulator sim;
    wxCheckBox* box = picker.ContentCheck();
    sim.MouseMove(box->GetScreenRect().GetPosition() + wxPoint(6, 6));
    sim.MouseClick();
    testsupport::RunEventLoopFor(200ms);
    EXPECT_TRUE(picker.IsShown());

    long left = 0, top = 0, right = 0, bottom = 0;
    view->m_Grid.CellGetRect(1, 1, &left, &top, &right, &bottom);
    sim.MouseMove(view->m_Grid.GetWindow()->ClientToScreen(wxPoint(left + 5, top + 5)));
    sim.MouseClick();
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !picker.IsShown(); }, 2s));
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(1, 4)), "");
}
