// The table view's cell drop-down: what each column's picker shows, where
// every pick of the picker goes back, and the picker's dismissal.
#include "TablePanesFixture.h"

#include "support/NormLibraryFile.h"
#include "tables/DialogGrid.h"
#include "support/TempDir.h"
#include "support/WorkbookReader.h"
#include "support/WxTestUtil.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/ProGridButton.h"

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace panestest;

namespace {

// A bill library of one volume and chapter holding 030801001 镀锌钢管 and
// 030801002 塑料管, each with its features and content.
void AddBillLibrary(std::array<const char*, 2> pipe, std::array<const char*, 2> plastic)
{
    auto volume = std::make_unique<FENLEI>();
    volume->strName = "第08册 给排水";
    auto chapter = std::make_unique<LEIBIE>();
    chapter->strName = "第01章 管道";
    chapter->pFenlei = volume.get();
    for (const auto& [code, name, texts] : std::vector<std::tuple<const char*, const char*, std::array<const char*, 2>>>{
             {"030801001", "镀锌钢管", pipe}, {"030801002", "塑料管", plastic}}) {
        auto item = std::make_unique<MINGCHENG>();
        item->strNum = code;
        item->strName = name;
        item->strXiangGuize = texts[0];
        item->strZhuGuize = texts[1];
        item->pLeibie = chapter.get();
        chapter->listMingcheng.push_back(std::move(item));
    }
    volume->listLeibie.push_back(std::move(chapter));
    wxGetApp().m_listFenlei.push_back(std::move(volume));
}

using testsupport::U;

class TablePickerTest : public TablePanesTest {
protected:
    // The bill summary of project A over a norm library of two items, its
    // grid written as its layout writes it: one row whose entry holds the
    // project's rows, with the bill code 030801001 in the code column and an
    // increment-variable deduction in the rows' 扣减.
    CTableView* OpenBillSummary()
    {
        StoreRows({{"镀锌钢管", "1", "1F", "卫生间"}, {"镀锌钢管", "2", "1F", "厨房"}});
        Start();
        AddBillLibrary({"材质：PVC", "A"}, {"规格：DN25 连接方式", "B C"});

        CTableView* view = OpenTableOfKind(kBillSummaryTable);
        if (!view)
            return nullptr;
        for (const auto& row : FindProject("A")->pTable->listRow) {
            row->strQingdanCode = "030801001";
            row->strQingdan = "{墙&抹灰}";
            entry.listRow.push_back(row.get());
        }
        LayGrid(view);
        // The new window takes the focus first, as it does for a user.
        testsupport::RunEventLoopFor(300ms);
        return view;
    }

    // One line of the bill summary over the rows, with its drop-down cells.
    void LayGrid(CTableView* view)
    {
        CVuRaVO& grid = view->m_Grid;
        grid.ColumnSetCount(5);
        grid.RowSetCount(2);
        const char* titles[] = {"序号", "项目名称", "计量单位", "项目编码", "项目特征描述"};
        for (long col = 0; col < 5; ++col) {
            grid.ColumnSetWidth(col, 120);
            grid.CellSetValue(0, col, U(titles[col]));
        }
        grid.CellSetValue(1, 0, "1");
        grid.CellSetValue(1, 1, U("镀锌钢管"));
        grid.CellSetValue(1, 3, "030801002");
        grid.CellSetItemPtr(1, 1, &entry);
        for (long col = 2; col <= 4; ++col)
            grid.CellSetControl(1, col, platform::kVuRaVODropDownButton);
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

    // 项目编码: 清单库 over the library's volumes, chapters and items.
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
    // A click on an item takes its code into the cell, with the serial of
    // the item's first use in the project.
    ASSERT_NO_FATAL_FAILURE(ClickNode(picker, CProGridButton::IDC_TREE_DEDUCTION, item));
    EXPECT_FALSE(picker.IsShown());
    // Every row of the line takes the code; the table regroups at once
    // (TablePickerPathTest follows the line), and the line is laid again.
    for (const RowData* row : entry.listRow)
        EXPECT_EQ(row->strQingdanCode, "030801001001");
    LayGrid(view);

    // 项目特征描述: the work content and features of the bill code in the
    // rows' code column, not of the deduction text, every line ticked.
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
             list->Set(std::vector<wxString>{U("长度"), U("面积")});
             picker.PopUp(5, 5, list, at);
             PickLine(picker, CProGridButton::IDC_LIST_MAIN_RULE, U("面积"));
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
             const wxTreeItemId root = tree->AddRoot(U("工程量未匹配项"));
             const wxTreeItemId node = tree->AppendItem(root, U("送审行"), -1, -1, new MatchNode);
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

namespace {

// The bill summary as the estimator opens it from the project tree, with the
// project's norm library and the program's bill library behind its pickers.
class TablePickerPathTest : public TablePanesTest {
protected:
    // The rows given, their codes set by `coding`.
    CTableView* OpenCodedBillSummary(
        const std::vector<PaneRow>& rows = {{"镀锌钢管", "1", "1F", "卫生间"},
                                            {"镀锌钢管", "2", "1F", "厨房"},
                                            {"阀门", "3", "1F", "厨房"}},
        const char* coding = "UPDATE Row SET strQingdanCode='030801002', strDingeCode='2-3', strQingdan='2' "
                             "WHERE strMingcheng='镀锌钢管'")
    {
        StoreRows(rows);
        {
            auto db = platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"),
                                               platform::OpenMode::ReadWrite);
            db.Execute(coding);
        }
        testsupport::WriteNormLibrary(fs::path(folder) / "安装定额.bj", testsupport::SmallNormLibrary());
        Start();
        AddBillLibrary({"材质：镀锌 规格：DN25", "安装 试压"}, {"材质：PVC", "安装"});

        Click(Find({"A"}));
        Tree()->Expand(Find({"A"}));
        DoubleClick(Find({"A", "工程量清单汇总表"}));
        testsupport::RunEventLoopFor(100ms);
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* frame = dynamic_cast<CTableFrame*>(child))
                if (auto* view = dynamic_cast<CTableView*>(frame->GetView());
                    view && view->TableKind() == kBillSummaryTable)
                    return view;
        return nullptr;
    }

    // The first grid line whose cell under `title` reads `text`, -1 when none.
    static long LineOf(CTableView* view, const char* title, const char* text)
    {
        const long col = view->FindViewColumnByHeader(U(title));
        for (long line = 1; col >= 0 && line < view->m_Grid.RowGetCount(); ++line)
            if (platform::ToUtf8(view->m_Grid.CellGetValue(line, col)) == text)
                return line;
        return -1;
    }

    // The mouse on the drop-down button of a cell (the 10 pixels at its
    // right), as the estimator presses it; the picker then shown, or null.
    static CProGridButton* PressDropDown(CTableView* view, long line, const char* title)
    {
        const long col = view->FindViewColumnByHeader(U(title));
        if (line < 1 || col < 0)
            return nullptr;
        if (auto* grid = dynamic_cast<wxGrid*>(view->m_Grid.GetWindow()))
            grid->MakeCellVisible(static_cast<int>(line), static_cast<int>(col));
        testsupport::RunEventLoopFor(50ms);
        long l = 0, t = 0, r = 0, b = 0;
        view->m_Grid.CellGetRect(line, col, &l, &t, &r, &b);
        wxUIActionSimulator sim;
        sim.MouseMove(view->m_Grid.GetWindow()->ClientToScreen(wxPoint(r - 5, t + (b - t) / 2)));
        testsupport::RunEventLoopFor(30ms);
        sim.MouseClick();
        // The click travels through the X server; under load it may take
        // longer than a fixed pause. A cell without a picker waits it out.
        const auto shown = [&] {
            CProGridButton* picker = view->m_pPicker;
            return picker && picker->IsShown() && view->m_iPickRow == line && view->m_iPickCol == col;
        };
        testsupport::RunEventLoopUntil(shown, 2s);
        return shown() ? view->m_pPicker : nullptr;
    }

    // The node under the root whose text is `text`, at any depth.
    static wxTreeItemId FindNode(const wxTreeCtrl& tree, const char* text)
    {
        std::function<wxTreeItemId(const wxTreeItemId&)> walk = [&](const wxTreeItemId& at) -> wxTreeItemId {
            if (platform::ToUtf8(tree.GetItemText(at)) == text)
                return at;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(at, cookie); child.IsOk();
                 child = tree.GetNextChild(at, cookie))
                if (const wxTreeItemId found = walk(child); found.IsOk())
                    return found;
            return {};
        };
        return tree.IsEmpty() ? wxTreeItemId() : walk(tree.GetRootItem());
    }

    // A click on a node of a shown tree, at the node as the mouse gives it.
    static void PickNode(CProGridButton& picker, int treeId, const char* text)
    {
        wxTreeCtrl* tree = picker.Tree(treeId);
        const wxTreeItemId item = FindNode(*tree, text);
        ASSERT_TRUE(item.IsOk()) << text;
        tree->EnsureVisible(item);
        // The tree lays out the node it scrolled to before it is hit.
        testsupport::RunEventLoopFor(50ms);
        wxRect rect;
        ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
        picker.ClickTreeAt(treeId, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }

    static std::vector<std::string> RowTexts(const std::vector<RowData*>& rows, std::string RowData::*field)
    {
        std::vector<std::string> texts;
        for (const RowData* row : rows)
            texts.push_back(row->*field);
        return texts;
    }
    // The rows behind a grid line (a code picked regroups the bill summary:
    // its entries go, the rows stay).
    static std::vector<RowData*> RowsOf(CTableView* view, long line)
    {
        const auto* entry = line > 0 ? view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1) : nullptr;
        return entry ? entry->listRow : std::vector<RowData*>();
    }
    // The line whose entry holds `row`, -1 when none.
    static long LineHolding(CTableView* view, const RowData* row)
    {
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            if (const auto* entry = view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1); entry && !entry->bNormLine)
                if (std::find(entry->listRow.begin(), entry->listRow.end(), row) != entry->listRow.end())
                    return line;
        return -1;
    }
};

}  // namespace

// The code and feature cells of the bill summary drop down their libraries:
// a bill row and an unbilled row take a bill code from 清单库, a norm line a
// norm code from the project's norm library, a bill row its 项目特征 from the
// settings panel; each pick lands in the cell, the rows behind it and the
// store, and never in the rows' 增量 or 扣减.
TEST_F(TablePickerPathTest, TheCodeAndFeatureCellsPickFromTheLibrariesIntoTheRows)
{
    CTableView* view = OpenCodedBillSummary();
    ASSERT_NE(view, nullptr);
    long bill = LineOf(view, "项目编码", "030801002");
    long norm = LineOf(view, "项目编码", "2-3");
    long unbilled = LineOf(view, "项目名称", "阀门");
    ASSERT_GT(bill, 0);
    ASSERT_GT(norm, 0);
    ASSERT_GT(unbilled, 0);
    const std::vector<RowData*> billEntry = RowsOf(view, bill);
    const std::vector<RowData*> normEntry = RowsOf(view, norm);
    const std::vector<RowData*> unbilledEntry = RowsOf(view, unbilled);
    // Columns of no picker show none.
    EXPECT_EQ(PressDropDown(view, bill, "项目名称"), nullptr);

    // A bill row: 清单库, and the picked item's code.
    CProGridButton* picker = PressDropDown(view, bill, "项目编码");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->m_iShownControl, 18);
    EXPECT_EQ(platform::ToUtf8(picker->Tree(CProGridButton::IDC_TREE_DEDUCTION)->GetItemText(
                  picker->Tree(CProGridButton::IDC_TREE_DEDUCTION)->GetRootItem())),
              "清单库");
    ASSERT_NO_FATAL_FAILURE(PickNode(*picker, CProGridButton::IDC_TREE_DEDUCTION, "镀锌钢管"));
    EXPECT_FALSE(picker->IsShown());
    // The bill summary regrouped: the rows' line shows the new code.
    bill = LineHolding(view, billEntry.front());
    ASSERT_GT(bill, 0);
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(bill, view->FindViewColumnByHeader(U("项目编码")))),
              "030801001001");
    EXPECT_EQ(RowTexts(billEntry, &RowData::strQingdanCode),
              (std::vector<std::string>{"030801001001", "030801001001"}));
    EXPECT_EQ(Stored("strQingdanCode"), (std::vector<std::string>{"030801001001", "030801001001", ""}));
    EXPECT_EQ(Stored("strQingdan"), (std::vector<std::string>{"2", "2", ""}));

    // Its feature: the work content and features of the code it has now.
    picker = PressDropDown(view, bill, "项目特征描述");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->m_iShownControl, 19);
    EXPECT_EQ(platform::ToUtf8(picker->FeatureGrid().CellGetValue(2, 2)), "规格");
    ASSERT_TRUE(testsupport::PressButton(*picker, CProGridButton::IDC_BUTTON_SET));
    const std::string feature = "[工程内容]\n1.安装\n2.试压\n[项目特征]\n1.材质：镀锌\n2.规格：DN25";
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(bill, view->FindViewColumnByHeader(U("项目特征描述")))),
              feature);
    EXPECT_EQ(RowTexts(billEntry, &RowData::strNeirong), (std::vector<std::string>{feature, feature}));
    EXPECT_EQ(Stored("strNeirong"), (std::vector<std::string>{feature, feature, ""}));

    // A norm line: the project's norm library; an item of two sizes waits
    // for a size, whose norm code the rows take.
    norm = LineOf(view, "项目编码", "2-3");
    picker = PressDropDown(view, norm, "项目编码");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->m_iShownControl, 17);
    ASSERT_NO_FATAL_FAILURE(PickNode(*picker, CProGridButton::IDC_TREE_INCREMENT, "管道"));
    EXPECT_TRUE(picker->IsShown());
    EXPECT_EQ(Stored("strDingeCode"), (std::vector<std::string>{"2-3", "2-3", ""}));
    ASSERT_NO_FATAL_FAILURE(PickNode(*picker, CProGridButton::IDC_TREE_INCREMENT, "DN32 2-4"));
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(norm, view->FindViewColumnByHeader(U("项目编码")))),
              "2-4");
    EXPECT_EQ(RowTexts(normEntry, &RowData::strDingeCode), (std::vector<std::string>{"2-4", "2-4"}));
    EXPECT_EQ(Stored("strDingeCode"), (std::vector<std::string>{"2-4", "2-4", ""}));
    EXPECT_EQ(Stored("strDinge"), (std::vector<std::string>{"", "", ""}));

    // An unbilled row takes its first bill code the same way.
    unbilled = LineOf(view, "项目名称", "阀门");
    picker = PressDropDown(view, unbilled, "项目编码");
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(PickNode(*picker, CProGridButton::IDC_TREE_DEDUCTION, "塑料管"));
    EXPECT_EQ(RowTexts(unbilledEntry, &RowData::strQingdanCode), (std::vector<std::string>{"030801002001"}));
    EXPECT_EQ(Stored("strQingdanCode"), (std::vector<std::string>{"030801001001", "030801001001", "030801002001"}));
    EXPECT_TRUE(m_messages.Texts().empty());

    // A refill shows the picked codes where the rows now group.
    view->RefreshTableGrid();
    EXPECT_GT(LineOf(view, "项目编码", "030801001001"), 0);
    EXPECT_GT(LineOf(view, "项目编码", "2-4"), 0);
    EXPECT_GT(LineOf(view, "项目编码", "030801002001"), 0);
}

// A bill item picked for rows that the automatic assignment left unbilled
// takes the 12-digit code the assignment gave the item's other rows, so the
// bill summary, after 重新汇总, and its workbook hold the item once with the
// rows of both; rows of another feature take the item's next serial, and a
// second pick for rows already coded keeps their code.
TEST_F(TablePickerPathTest, APickedBillItemTakesTheTwelveDigitCodeTheProjectGivesItsItem)
{
    // As the automatic assignment stores its codes: 镀锌钢管 030801001001,
    // 塑料管 030801002001 with the feature PVC.
    CTableView* view = OpenCodedBillSummary(
        {{"镀锌钢管", "1", "1F", "卫生间"}, {"钢管", "2", "1F", "厨房"}, {"塑料管", "3", "1F", "厨房"},
         {"给水管", "4", "1F", "厨房"}},
        "UPDATE Row SET strQingdanCode=CASE strMingcheng WHEN '镀锌钢管' THEN '030801001001' "
        "WHEN '塑料管' THEN '030801002001' ELSE '' END, strNeirong=CASE strMingcheng WHEN '塑料管' "
        "THEN 'PVC' ELSE '' END, strDanwei='m'");
    ASSERT_NE(view, nullptr);

    struct Pick {
        const char* row;     // the item name of the picked-for rows
        const char* item;    // the bill item picked
        const char* stored;  // the code their rows take
    };
    const Pick picks[] = {
        {"钢管", "镀锌钢管", "030801001001"},    // the assigned rows' code
        {"给水管", "塑料管", "030801002002"},    // another feature: the next serial
        {"塑料管", "塑料管", "030801002001"},    // the rows' own code stays
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.row);
        long line = LineOf(view, "项目名称", pick.row);
        ASSERT_GT(line, 0);
        const std::vector<RowData*> entry = RowsOf(view, line);
        CProGridButton* picker = PressDropDown(view, line, "项目编码");
        ASSERT_NE(picker, nullptr);
        ASSERT_NO_FATAL_FAILURE(PickNode(*picker, CProGridButton::IDC_TREE_DEDUCTION, pick.item));
        line = LineHolding(view, entry.front());
        ASSERT_GT(line, 0);
        EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(line, view->FindViewColumnByHeader(U("项目编码")))),
                  pick.stored);
        EXPECT_EQ(RowTexts(entry, &RowData::strQingdanCode), (std::vector<std::string>{pick.stored}));
    }
    EXPECT_EQ(Stored("strQingdanCode"),
              (std::vector<std::string>{"030801001001", "030801001001", "030801002001", "030801002002"}));
    EXPECT_TRUE(m_messages.Texts().empty());

    // 重新汇总: one line per code, 镀锌钢管's holding both rows; the
    // workbook writes the same lines.
    view->RefreshTableGrid();
    const long code = view->FindViewColumnByHeader(U("项目编码"));
    const long quantity = view->FindViewColumnByHeader(U("工程量"));
    ASSERT_GE(code, 0);
    ASSERT_GE(quantity, 0);
    std::vector<std::pair<std::string, std::string>> shown;
    for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
        if (const auto* entry = view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1); entry && !entry->bNormLine)
            shown.emplace_back(platform::ToUtf8(view->m_Grid.CellGetValue(line, code)),
                               platform::ToUtf8(view->m_Grid.CellGetValue(line, quantity)));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"030801001001", "3.00"}, {"030801002001", "3.00"}, {"030801002002", "4.00"}};
    EXPECT_EQ(shown, expected);

    testsupport::TempDir out;
    const fs::path workbook = out.Path() / fs::path(u8"清单.xlsx");
    AnsweringWith(workbook, [&] { view->OnExportToExcel(); });
    const auto book = testsupport::SheetRows(workbook);
    ASSERT_FALSE(book.empty());
    const auto at = [&](const char* title) {
        return static_cast<std::size_t>(std::find(book[0].begin(), book[0].end(), title) - book[0].begin());
    };
    ASSERT_LT(at("项目编码"), book[0].size());
    ASSERT_LT(at("工程量"), book[0].size());
    std::vector<std::pair<std::string, std::string>> written;
    for (std::size_t line = 1; line < book.size(); ++line)
        if (book[line].size() > std::max(at("项目编码"), at("工程量")) && book[line][at("项目编码")].size() == 12)
            written.emplace_back(book[line][at("项目编码")], book[line][at("工程量")]);
    EXPECT_EQ(written, (std::vector<std::pair<std::string, std::string>>{
                           {"030801001001", "3"}, {"030801002001", "3"}, {"030801002002", "4"}}));
}

// A bill code picked from 清单库 for an unbilled line, or typed in 编辑状态,
// takes the line's rows out of 未套清单项目 at once: the grid shows them
// under their code (with a bill row of the same code, one line), and
// 输出到Excel表 right after writes them there, not under the heading.
TEST_F(TablePickerPathTest, APickedOrTypedBillCodeTakesTheRowsOutOfTheUnbilledAtOnce)
{
    CTableView* view = OpenCodedBillSummary(
        {{"踢脚线", "20", "1F", "客厅"}, {"踢脚线", "22.1", "1F", "卧室"}, {"墙面", "3", "1F", "卧室"},
         {"钢管", "4", "1F", "厨房"}, {"给水管", "5", "1F", "厨房"}},
        "UPDATE Row SET strQingdanCode=CASE strMingcheng WHEN '钢管' THEN '030801001001' ELSE '' END, "
        "strDanwei='m'");
    ASSERT_NE(view, nullptr);
    const long codeColumn = view->FindViewColumnByHeader(U("项目编码"));
    ASSERT_GE(codeColumn, 0);
    // Each line as "code|name|quantity"; the heading as its text.
    const auto shown = [&] {
        std::vector<std::string> lines;
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            lines.push_back(Cell(view, line, "项目编码") + "|" + Cell(view, line, "项目名称") + "|" +
                            Cell(view, line, "工程量"));
        return lines;
    };
    ASSERT_EQ(shown(), (std::vector<std::string>{"030801001001|镀锌钢管|4.00", "未套清单项目||", "|给水管|5.00",
                                                 "|踢脚线|42.10", "|墙面|3.00"}));

    // Picked: 镀锌钢管's code, which 钢管 holds, for 踢脚线.
    const std::vector<RowData*> skirting = RowsOf(view, LineOf(view, "项目名称", "踢脚线"));
    CProGridButton* picker = PressDropDown(view, LineOf(view, "项目名称", "踢脚线"), "项目编码");
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(PickNode(*picker, CProGridButton::IDC_TREE_DEDUCTION, "镀锌钢管"));
    EXPECT_EQ(RowTexts(skirting, &RowData::strQingdanCode),
              (std::vector<std::string>{"030801001001", "030801001001"}));
    EXPECT_EQ(shown(),
              (std::vector<std::string>{"030801001001|镀锌钢管|46.10", "未套清单项目||", "|给水管|5.00", "|墙面|3.00"}));

    // Typed in 编辑状态: 给水管 takes a code of its own.
    wxCommandEvent editState(wxEVT_MENU, cmd::ID_EDIT_STATE);
    FrameOf(view)->GetEventHandler()->ProcessEvent(editState);
    ASSERT_EQ(view->m_iEditable, 1);
    Edit(view, LineOf(view, "项目名称", "给水管"), "项目编码", "030801002001");
    EXPECT_EQ(Stored("strQingdanCode"),
              (std::vector<std::string>{"030801001001", "030801001001", "", "030801001001", "030801002001"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"030801001001|镀锌钢管|46.10", "030801002001|塑料管|5.00",
                                                 "未套清单项目||", "|墙面|3.00"}));

    EXPECT_TRUE(m_messages.Texts().empty());

    // 输出到Excel表 right after writes what the grid shows.
    testsupport::TempFolder out;
    const fs::path workbook = out.Path() / fs::path(u8"清单.xlsx");
    ProjectCommandChoosers choosers;
    choosers.saveFile = [&](wxWindow*, const wxString&, const wxString&) { return workbook; };
    const ProjectCommandChoosers previous = SetProjectCommandChoosers(choosers);
    view->OnExportToExcel();
    SetProjectCommandChoosers(previous);
    const auto book = testsupport::SheetRows(workbook);
    ASSERT_FALSE(book.empty());
    const auto column = [&](const char* title) {
        return static_cast<std::size_t>(std::find(book[0].begin(), book[0].end(), title) - book[0].begin());
    };
    std::vector<std::string> written;
    for (std::size_t line = 1; line < book.size(); ++line)
        if (column("项目名称") < book[line].size())
            written.push_back(book[line].at(column("项目编码")) + "|" + book[line].at(column("项目名称")) + "|" +
                              book[line].at(column("工程量")));
    EXPECT_EQ(written, (std::vector<std::string>{"030801001001|镀锌钢管|46.1", "030801002001|塑料管|5",
                                                 "未套清单项目||", "|墙面|3"}));
}

// A norm code picked for a norm line from the project's norm library joins
// the norm line of that code under the same bill row at once: the grid, 输出
// 到Excel表 and 计价格式导出 right after show the code once, with both rows'
// quantity.
TEST_F(TablePickerPathTest, APickedNormCodeJoinsTheNormLineOfThatCodeAtOnce)
{
    CTableView* view = OpenCodedBillSummary(
        {{"管道", "2", "1F", "厨房"}, {"管道", "7", "1F", "卫生间"}},
        "UPDATE Row SET strQingdanCode='030801001001', strDanwei='m', "
        "strDingeCode=CASE strBuwei WHEN '厨房' THEN '2-3' ELSE '2-4' END");
    ASSERT_NE(view, nullptr);
    const auto shown = [&] {
        std::vector<std::string> lines;
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            lines.push_back(Cell(view, line, "项目编码") + "|" + Cell(view, line, "工程量"));
        return lines;
    };
    ASSERT_EQ(shown(), (std::vector<std::string>{"030801001001|9.00", "2-3|2.00", "2-4|7.00"}));

    CProGridButton* picker = PressDropDown(view, LineOf(view, "项目编码", "2-3"), "项目编码");
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(PickNode(*picker, CProGridButton::IDC_TREE_INCREMENT, "DN32 2-4"));
    EXPECT_EQ(Stored("strDingeCode"), (std::vector<std::string>{"2-4", "2-4"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"030801001001|9.00", "2-4|9.00"}));
    EXPECT_TRUE(m_messages.Texts().empty());

    // 输出到Excel表 and 计价格式导出 right after write the one norm line.
    testsupport::TempFolder out;
    const auto written = [](const fs::path& workbook, const char* codeTitle, const char* quantityTitle) {
        const auto book = testsupport::SheetRows(workbook);
        std::vector<std::string> lines;
        if (book.empty())
            return lines;
        const auto column = [&](const char* title) {
            return static_cast<std::size_t>(std::find(book[0].begin(), book[0].end(), title) - book[0].begin());
        };
        for (std::size_t line = 1; line < book.size(); ++line)
            if (std::max(column(codeTitle), column(quantityTitle)) < book[line].size())
                lines.push_back(book[line][column(codeTitle)] + "|" + book[line][column(quantityTitle)]);
        return lines;
    };
    const fs::path table = out.Path() / fs::path(u8"清单.xlsx");
    AnsweringWith(table, [&] { view->OnExportToExcel(); });
    EXPECT_EQ(written(table, "项目编码", "工程量"), (std::vector<std::string>{"030801001001|9", "2-4|9"}));
    view->OnExportPricingFormat();
    ASSERT_NE(view->m_pGridDialog, nullptr);
    const fs::path pricing = out.Path() / fs::path(u8"计价.xlsx");
    AnsweringWith(pricing, [&] { view->m_pGridDialog->OnExportToExcel(); });
    EXPECT_EQ(written(pricing, "编号", "工程量"), (std::vector<std::string>{"030801001001|9", "2-4|9"}));
}

// A line that joins another one, by a name or location typed in the quantity
// summary (名称+位置) or by a bill code typed or picked in the bill summary:
// the line joined keeps the 确认量 typed on it, and a 确认量 the joining line
// brings goes with one message saying so, never unsaid.
TEST_F(TablePickerPathTest, ALineJoiningAnotherLeavesItsConfirmedQuantityAndNamesWhatItBrought)
{
    // Four pairs of lines for each way of joining: the line that joins (1
    // each) and the line joined (2 each); the bill summary's on a floor each.
    std::vector<PaneRow> rows;
    const char* const floors[] = {"1F", "2F", "3F", "4F"};
    const std::vector<std::string> pairs = {"1", "2", "3", "4"};
    std::vector<std::string> names;  // kept alive for the rows
    names.reserve(64);
    const auto name = [&](const std::string& text) { return names.emplace_back(text).c_str(); };
    for (std::size_t i = 0; i < 4; ++i) {
        rows.push_back({name("甲" + pairs[i]), "1", "1F", "客厅"});
        rows.push_back({name("乙" + pairs[i]), "2", "1F", "客厅"});
        rows.push_back({name("丙" + pairs[i]), "1", "1F", "客厅", "一层", "", "东"});
        rows.push_back({name("丙" + pairs[i]), "2", "1F", "客厅", "一层", "", "西"});
        rows.push_back({name("管" + pairs[i]), "1", floors[i], "客厅"});
        rows.push_back({"塑料管", "2", floors[i], "客厅"});
        rows.push_back({name("钢" + pairs[i]), "1", floors[i], "客厅"});
        rows.push_back({"镀锌钢管", "2", floors[i], "客厅"});
    }
    CTableView* bill = OpenCodedBillSummary(
        rows, "UPDATE Row SET strDanwei='m', strQingdanCode=CASE strMingcheng WHEN '塑料管' THEN '030801002001' "
              "WHEN '镀锌钢管' THEN '030801001001' ELSE '' END");
    ASSERT_NE(bill, nullptr);
    // The bill summary by floor.
    ASSERT_TRUE(testsupport::ClickCheckBox(*FrameOf(bill)->GetFilterPane()->GetPanel(), CDialogHuizong::IDC_FLOOR_SWITCH,
                                           true));
    PressResummarize(bill);
    ASSERT_EQ(bill->m_iSummaryMode, 4);
    CTableView* summary = OpenTableOfKind(kSummaryTable);
    ASSERT_NE(summary, nullptr);
    CDialogHuizong& panel = *FrameOf(summary)->GetFilterPane()->GetPanel();
    ASSERT_TRUE(testsupport::ClickCheckBox(panel, CDialogHuizong::IDC_LOCATION_SWITCH, true));
    PressResummarize(summary);
    ASSERT_EQ(summary->m_iNameWithLocation, 1);
    for (CTableView* view : {summary, bill}) {
        FrameOf(view)->Activate();
        testsupport::RunEventLoopFor(50ms);
        wxCommandEvent editState(wxEVT_MENU, cmd::ID_EDIT_STATE);
        FrameOf(view)->GetEventHandler()->ProcessEvent(editState);
        ASSERT_EQ(view->m_iEditable, 1);
    }
    // A line by its name, location (quantity summary) or floor (bill summary).
    const auto lineOf = [](CTableView* view, const std::string& shownName, const std::string& where) {
        const bool billLine = view->TableKind() == kBillSummaryTable;
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            if (const auto* entry = view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
                entry && !entry->bNormLine && Cell(view, line, "项目名称") == shownName &&
                (billLine ? entry->listRow.front()->strFenbu : entry->listRow.front()->strGuige) == where)
                return line;
        return -1L;
    };

    enum class Way { Rename, Location, TypedCode, PickedCode };
    struct Case {
        Way way;
        std::size_t pair;
        const char* brought;  // 确认量 of the line that joins
        const char* kept;     // 确认量 of the line joined
        const char* shown;    // 确认量 of the one line after
        const char* told;     // the message, "" none
    };
    const Case cases[] = {
        {Way::Rename, 0, "", "", "", ""},
        {Way::Rename, 1, "1", "", "", "“甲2”的确认量“1”没有带到“乙2”：两行已合为一行，这一行没有确认量。"},
        {Way::Rename, 2, "", "9.5", "9.50", ""},
        {Way::Rename, 3, "1", "9.5", "9.50",
         "“甲4”的确认量“1”没有带到“乙4”：两行已合为一行，这一行保留“乙4”原有的确认量“9.5”。"},
        {Way::Location, 0, "", "", "", ""},
        {Way::Location, 1, "1", "", "", "“丙2 东”的确认量“1”没有带到“丙2 西”：两行已合为一行，这一行没有确认量。"},
        {Way::Location, 2, "", "9.5", "9.50", ""},
        {Way::Location, 3, "1", "9.5", "9.50",
         "“丙4 东”的确认量“1”没有带到“丙4 西”：两行已合为一行，这一行保留“丙4 西”原有的确认量“9.5”。"},
        {Way::TypedCode, 0, "", "", "", ""},
        {Way::TypedCode, 1, "1", "", "", "“管2”的确认量“1”没有带到“塑料管”：两行已合为一行，这一行没有确认量。"},
        {Way::TypedCode, 2, "", "12", "12.00", ""},
        {Way::TypedCode, 3, "1", "12", "12.00",
         "“管4”的确认量“1”没有带到“塑料管”：两行已合为一行，这一行保留“塑料管”原有的确认量“12”。"},
        {Way::PickedCode, 0, "", "", "", ""},
        {Way::PickedCode, 1, "1", "", "", "“钢2”的确认量“1”没有带到“镀锌钢管”：两行已合为一行，这一行没有确认量。"},
        {Way::PickedCode, 2, "", "12", "12.00", ""},
        {Way::PickedCode, 3, "1", "12", "12.00",
         "“钢4”的确认量“1”没有带到“镀锌钢管”：两行已合为一行，这一行保留“镀锌钢管”原有的确认量“12”。"},
    };
    for (const Case& c : cases) {
        const std::string n = pairs[c.pair];
        const bool inBill = c.way == Way::TypedCode || c.way == Way::PickedCode;
        CTableView* view = inBill ? bill : summary;
        FrameOf(view)->Activate();
        testsupport::RunEventLoopFor(50ms);
        // The two lines before, and the one line after (its name and where).
        std::pair<std::string, std::string> joining, joined;
        switch (c.way) {
        case Way::Rename:
            joining = {"甲" + n, ""};
            joined = {"乙" + n, ""};
            break;
        case Way::Location:
            joining = {"丙" + n, "东"};
            joined = {"丙" + n, "西"};
            break;
        case Way::TypedCode:
            joining = {"管" + n, floors[c.pair]};
            joined = {"塑料管", floors[c.pair]};
            break;
        case Way::PickedCode:
            joining = {"钢" + n, floors[c.pair]};
            joined = {"镀锌钢管", floors[c.pair]};
            break;
        }
        SCOPED_TRACE(joining.first + " onto " + joined.first);
        const long from = lineOf(view, joining.first, joining.second);
        const long onto = lineOf(view, joined.first, joined.second);
        ASSERT_GT(from, 0);
        ASSERT_GT(onto, 0);
        Edit(view, from, "确认量", c.brought);
        Edit(view, onto, "确认量", c.kept);
        m_messages.Clear();
        switch (c.way) {
        case Way::Rename:
            Edit(view, from, "项目名称", joined.first.c_str());
            break;
        case Way::Location:
            Edit(view, from, "项目位置", "西");
            break;
        case Way::TypedCode:
            Edit(view, from, "项目编码", "030801002001");
            break;
        case Way::PickedCode: {
            CProGridButton* picker = PressDropDown(view, from, "项目编码");
            ASSERT_NE(picker, nullptr);
            ASSERT_NO_FATAL_FAILURE(PickNode(*picker, CProGridButton::IDC_TREE_DEDUCTION, "镀锌钢管"));
            break;
        }
        }
        // One line at once, showing the 确认量 kept; the same once filled again.
        EXPECT_EQ(lineOf(view, joining.first, joining.second), -1);
        const long line = lineOf(view, joined.first, joined.second);
        ASSERT_GT(line, 0);
        EXPECT_EQ(Cell(view, line, "工程量"), "3.00");
        EXPECT_EQ(Cell(view, line, "确认量"), c.shown);
        std::vector<std::string> told;
        for (const wxString& text : m_messages.Texts())
            told.push_back(platform::ToUtf8(text));
        EXPECT_EQ(told, *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        PressResummarize(view);
        EXPECT_EQ(Cell(view, lineOf(view, joined.first, joined.second), "确认量"), c.shown);
    }
}
