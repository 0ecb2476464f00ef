// The data-add page's cells, its cell pop-up and its single related-item
// dialog: what the pickers show and what a pick writes back.
#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/records/Xgx.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/PropertyGridCells.h"
#include "libraries/XiangguanxiangDlg.h"
#include "Ordaline/CadEntities.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/ProGridButton.h"
#include "PickerTestSupport.h"
#include "support/WxTestUtil.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace managertest {
namespace {

using testsupport::U;

// Drives the data-add page, its pop-up and the related-item dialog with built events and direct
// calls, then compares the places a pick may reach. OpenPage comes first in a test, since page and
// picker are null until then. Tests with increment or template data hand it over next, open the
// pop-up by a cell's button or ShowPicker, and pick from a list or tree. The outcome is read from
// the page's properties, the grid row, the record and the settings table, because some picks write
// all of them and others stop at the row.
class PickersTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        // Names ManagerTest and not the direct base, so no set-up of DrawingWindowTest runs here;
        // Start() follows later, in OpenPage. TearDown does go through the direct base.
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
    }

    void TearDown() override
    {
        page = nullptr;
        DrawingWindowTest::TearDown();
    }

    // Opens the plan with one related item (iNum 4) in the settings table
    // and the page's grid.
    void OpenPage()
    {
        // A fatal assertion inside a helper only returns from that helper. The wrapper makes the
        // caller stop too, and tests need it around OpenPage for the same reason: page would still
        // be null after a failed start.
        ASSERT_NO_FATAL_FAILURE(Start());
        App().m_dbSet->Execute(
            "INSERT INTO Xiangguanxiang (iNum, iShunxu, strLeibie, strName, strGuize, strDanwei) "
            "VALUES (4, 1, '', '踢脚', '长度', 'm')");
        // The record repeats the values of the inserted row and carries the same iNum, 4. That
        // number ties the two together: Stored reads the row by it, so a test can compare record
        // and table after a pick.
        record = std::make_shared<Xgx>();
        record->strName = "踢脚";
        record->strGuize = "长度";
        record->strDanwei = "m";
        record->iNum = 4;
        // The list shares ownership of the very object the fixture holds, so a change made through
        // the list is visible in record without looking it up again. The assignment also drops
        // whatever the list held before, which leaves one item, shown in grid row 1.
        App().m_listXgx = {record};
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        page = frame->m_wndAddPage;
        page->FillRelatedItemGrid();
        picker = page->Picker();
        ASSERT_NE(picker, nullptr);
    }

    wxPropertyGrid& Grid() { return *page->PropertyGrid(); }
    wxString Text(wxPGProperty* property) { return property->GetValueAsString(); }
    // Looks the column up by its header text, so the tests do not depend on column positions,
    // which may shift when SetupRelatedItemColumns runs again.
    wxString Cell(long row, const char* header)
    {
        return page->RelatedGrid().CellGetValue(row, page->FindColumnByHeader(U(header)));
    }
    std::string Stored(const char* column)
    {
        const auto values = Column(std::string("SELECT ") + column + " FROM Xiangguanxiang WHERE iNum = 4");
        return values.empty() ? std::string("<none>") : values.front();
    }

    // Presses the button of a property's value editor.
    void PressButton(wxPGProperty* property)
    {
        // Takes the grid from the property itself, so the same helper serves the page's cells and
        // those of the related-item dialog.
        wxPropertyGrid& grid = *property->GetGrid();
        // The editor's controls exist only while the property is selected; without this step there
        // would be no button to fetch on the next line.
        grid.SelectProperty(property, false);
        wxWindow* button = grid.GetEditorControlSecondary();
        ASSERT_NE(button, nullptr);
        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
        press.SetEventObject(button);
        // ProcessEvent runs the handlers before it returns, so callers may check the pop-up right
        // away.
        button->GetEventHandler()->ProcessEvent(press);
    }

    // Types a value into a property's editor and ends the edit.
    void Edit(wxPGProperty* property, const wxString& text)
    {
        wxPropertyGrid& grid = *property->GetGrid();
        grid.SelectProperty(property, true);
        auto* editor = dynamic_cast<wxTextCtrl*>(grid.GetEditorControl());
        ASSERT_NE(editor, nullptr);
        // SetValue sends a text event, unlike ChangeValue, and the property grid marks the editor
        // as modified through it. Without that mark the commit below would have nothing to take
        // over.
        editor->SetValue(text);
        grid.CommitChangesFromEditor();
    }

    // SetSelection sends no event of its own, so the helper selects the line and then sends the
    // list event itself, with the index in it. The search is case-sensitive, and a missing text
    // ends the helper before anything is picked.
    void Pick(int listId, const wxString& text)
    {
        wxListBox* list = picker->List(listId);
        const int index = list->FindString(text, true);
        ASSERT_NE(index, wxNOT_FOUND) << text;
        list->SetSelection(index);
        wxCommandEvent pick(wxEVT_LISTBOX, listId);
        pick.SetEventObject(list);
        pick.SetInt(index);
        list->GetEventHandler()->ProcessEvent(pick);
    }

    // Keeps the order of the list, so comparing the result checks the order of the lines as well
    // as their texts.
    std::vector<wxString> Items(int listId)
    {
        std::vector<wxString> items;
        for (const wxString& item : picker->List(listId)->GetStrings())
            items.push_back(item);
        return items;
    }

    // Returns an invalid id when no node has that exact text; tests use this to show that an item
    // is left out of a tree.
    wxTreeItemId Node(int treeId, const wxString& text) { return FindPickerNode(*picker, treeId, text); }
    void ClickNode(int treeId, const wxString& text) { ClickPickerNode(*picker, treeId, text); }

    // Opens the pop-up without a cell button, for tests that call the dialog's pick methods or
    // click its tree directly. Control ids of trees and lists share one parameter: if there is no
    // tree of that id, the list is taken.
    void ShowPicker(int ownerKind, int code, int control)
    {
        wxWindow* window = picker->Tree(control) ? static_cast<wxWindow*>(picker->Tree(control))
                                                 : static_cast<wxWindow*>(picker->List(control));
        picker->PopUp(ownerKind, code, window, wxRect(100, 100, 300, 300));
    }

    // Category 墙 with 抹灰 (0.02, 厚), 踢脚 (0.1) and 找平 without value.
    void GiveIncrementValues()
    {
        // Records point back to their category with a plain pointer. It stays valid when the
        // category is moved into the page's list, because moving the unique_ptr leaves the object
        // where it is.
        auto category = std::make_unique<LEIBIE>();
        category->strName = "墙";
        for (auto [name, value, remark] : {std::array<const char*, 3>{"抹灰", "0.02", "厚"},
                                           std::array<const char*, 3>{"踢脚", "0.1", ""},
                                           std::array<const char*, 3>{"找平", "", ""}}) {
            // This local hides the fixture's member of the same name; the related item's record is
            // not touched here.
            auto record = std::make_unique<MINGCHENG>();
            record->strName = name;
            record->strVal = value;
            record->strBeizhu = remark;
            record->pLeibie = category.get();
            category->listMingcheng.push_back(std::move(record));
        }
        // Clearing the list destroys the old categories and their records, so both trees are
        // marked stale below to be filled again from the new ones.
        page->m_listIncrementCategories.clear();
        page->m_listIncrementCategories.push_back(std::move(category));
        page->m_bIncrementTreeStale = 1;
        page->m_bDeductionTreeStale = 1;
    }

    // The templates of PaintTemplateLibrary, shown as template data.
    void GiveTemplates()
    {
        auto library = PaintTemplateLibrary();
        frame->m_pTemplateLibrary = std::move(library);
        // Must be set before the trees are filled: 1 shows the templates, while the test of added
        // items sets 0 and finds the root 相关项已添加数据 instead.
        App().AppSettings.m_setXiala.iZhuMoban = 1;
        // The window filled its trees when it opened; a changed library or
        // setting is refilled by whoever changed it, as the template
        // dialog's save does.
        page->FillMainItemTree();
        page->FillRelatedItemTree();
    }

    // Plain pointers to windows the fixture does not own; OpenPage sets all three. Only record is
    // shared with the application's list.
    CChildFrame* frame = nullptr;
    CPropertiesWnd* page = nullptr;
    CProGridButton* picker = nullptr;
    std::shared_ptr<Xgx> record;
};

TEST_F(PickersTest, TheRuleButtonListsTheFiveKeywordsAndAPickRebuildsTheRule)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    ASSERT_NO_FATAL_FAILURE(PressButton(page->m_propRule));
    // Gives queued events time to run, so the checks below see a pop-up that has stayed open and
    // taken its final size, not just one that was told to show.
    testsupport::RunEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(picker->IsShown());
    EXPECT_TRUE(picker->List(CProGridButton::IDC_LIST_MAIN_RULE)->IsShown());
    EXPECT_EQ(picker->m_iOwnerKind, 0);
    EXPECT_EQ(picker->m_iShownControl, 5);
    EXPECT_EQ(Items(CProGridButton::IDC_LIST_MAIN_RULE),
              (std::vector<wxString>{U("面积"), U("长度"), U("长度*高度"), U("体积"), U("个数")}));
    // Five short lines need little height. The increment tree's 502 by 400 at the end of this test
    // then shows that the small size is not carried over to the next cell.
    EXPECT_LE(picker->GetSize().y, 200);

    Pick(CProGridButton::IDC_LIST_MAIN_RULE, U("长度*高度"));
    EXPECT_EQ(Text(page->m_propRule), U("长度*高度"));
    EXPECT_FALSE(picker->IsShown());

    // The next cell's pop-up takes its own size.
    ASSERT_NO_FATAL_FAILURE(PressButton(page->m_propIncrement));
    testsupport::RunEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(picker->IsShown());
    EXPECT_EQ(picker->GetSize(), wxSize(502, 400));
}

TEST_F(PickersTest, TheIncrementTreeShowsValuesWithRemarksAndPicksAppendTheVariable)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    GiveIncrementValues();
    ASSERT_NO_FATAL_FAILURE(PressButton(page->m_propIncrement));
    ASSERT_TRUE(picker->IsShown());
    EXPECT_EQ(picker->m_iOwnerKind, 12);
    wxTreeCtrl* tree = picker->Tree(CProGridButton::IDC_TREE_INCREMENT);
    ASSERT_TRUE(tree->IsShown());
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), U("增量数据"));
    const wxTreeItemId category = Node(CProGridButton::IDC_TREE_INCREMENT, U("墙"));
    ASSERT_TRUE(category.IsOk());
    std::vector<wxString> shown;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(category, cookie); child.IsOk();
         child = tree->GetNextChild(category, cookie))
        shown.push_back(tree->GetItemText(child));
    // A label is the name followed by value and remark in brackets, joined by 、: 抹灰 with 0.02 and
    // 厚 gives 抹灰【0.02、厚】. Without a remark just the value stands there, and 找平, which has no
    // value, still has a node but with an empty label.
    EXPECT_EQ(shown, (std::vector<wxString>{U("抹灰【0.02、厚】"), U("踢脚【0.1】"), wxString()}));

    tree->Expand(category);
    ASSERT_NO_FATAL_FAILURE(ClickNode(CProGridButton::IDC_TREE_INCREMENT, U("抹灰【0.02、厚】")));
    // The variable is built from the category and the bare name, {墙&抹灰}, not from the label that
    // was clicked. A second pick is joined to the text already in the cell with a plus sign.
    EXPECT_EQ(Text(page->m_propIncrement), U("{墙&抹灰}"));
    EXPECT_FALSE(picker->IsShown());

    ASSERT_NO_FATAL_FAILURE(PressButton(page->m_propIncrement));
    // Uses the node id from the first opening again. That works only while opening the pop-up a
    // second time leaves an up-to-date tree unfilled; a refill would make the id invalid.
    tree->Expand(category);
    ASSERT_NO_FATAL_FAILURE(ClickNode(CProGridButton::IDC_TREE_INCREMENT, U("踢脚【0.1】")));
    EXPECT_EQ(Text(page->m_propIncrement), U("{墙&抹灰}+{墙&踢脚}"));

    // Beside every node nothing happens.
    ASSERT_NO_FATAL_FAILURE(PressButton(page->m_propIncrement));
    // The point lies three pixels above the lower edge of the tree, below its last node. The
    // pop-up stays open since nothing was picked.
    picker->ClickTreeAt(CProGridButton::IDC_TREE_INCREMENT, wxPoint(5, tree->GetClientSize().y - 3));
    EXPECT_EQ(Text(page->m_propIncrement), U("{墙&抹灰}+{墙&踢脚}"));
    EXPECT_TRUE(picker->IsShown());
}

TEST_F(PickersTest, DoubleClickingThePropertyNameEmptiesItAndTheValueDoesNot)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    page->SetPropertyText(page->m_propFloor, U("一层"));
    auto doubleClick = [&](bool onName) {
        const wxRect rect = Grid().GetPropertyRect(page->m_propFloor, page->m_propFloor);
        // The property's rectangle is in the grid's unscrolled coordinates, mouse events are in
        // window coordinates, hence the conversion. Half the splitter position falls into the name
        // column, 20 pixels past it into the value column.
        const wxPoint at = Grid().CalcScrolledPosition(
            wxPoint(onName ? Grid().GetSplitterPosition() / 2 : Grid().GetSplitterPosition() + 20,
                    rect.y + rect.height / 2));
        // Sends the order a real double click has: move, press, release, double click, release.
        // The button counts as held down in the press and the double click only.
        for (wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetPosition(at);
            event.SetEventObject(&Grid());
            event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
            Grid().GetEventHandler()->ProcessEvent(event);
        }
    };
    // The value side goes first, while the text is still there to lose; after the name side the
    // cell would be empty and prove nothing.
    doubleClick(false);
    EXPECT_EQ(Text(page->m_propFloor), U("一层"));
    doubleClick(true);
    EXPECT_EQ(Text(page->m_propFloor), wxString());
}

TEST_F(PickersTest, EndedEditsNormaliseTheRuleAndTheDecimals)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    // Full-width signs become ASCII, letters become capitals, × becomes * and ÷ becomes //. So
    // （a＋b）÷2。5 ends as (A+B)//2.5, with the 。 taken as a decimal point. An empty or blank rule
    // falls back to 面积.
    const struct {
        const char* typed;
        const char* stored;
    } rules[] = {{"长度×高度", "长度*高度"}, {"  ", "面积"},  {"", "面积"},
                 {"（a＋b）÷2。5", "(A+B)//2.5"}, {"l－h", "L-H"}, {"（l＋w）÷2", "(L+W)//2"}};
    for (const auto& c : rules) {
        ASSERT_NO_FATAL_FAILURE(Edit(page->m_propRule, U(c.typed)));
        EXPECT_EQ(Text(page->m_propRule), U(c.stored)) << c.typed;
    }
    // 0, 3 and 5 are kept, while 7, 12, -1 and an empty text end as 2. The empty text follows 3
    // and still gives 2, so the fallback is the fixed value and not the one the cell had before.
    const struct {
        const char* typed;
        const char* stored;
    } decimals[] = {{"7", "2"}, {"3", "3"}, {"", "2"}, {"0", "0"}, {"12", "2"}, {"-1", "2"}, {"5", "5"}};
    for (const auto& c : decimals) {
        ASSERT_NO_FATAL_FAILURE(Edit(page->m_propDecimals, U(c.typed)));
        EXPECT_EQ(Text(page->m_propDecimals), U(c.stored)) << c.typed;
    }
}

TEST_F(PickersTest, PageListsFillFromTheProjectAndPicksSetTheirProperty)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    ManageFile store(Folder().string());
    platform::Database& db = FindProject("A")->Db();
    // Written after the page was opened, so the lists below can show these values only if they are
    // read when the button is pressed. Floors come back in the reverse of the order written,
    // multiples in the same order.
    for (const char* floor : {"一层", "二层", "三层"})
        store.Access_WriteFenbu(db, floor);
    for (const char* multiple : {"1", "2", "4"})
        store.Access_WriteBeishu(db, multiple);

    ASSERT_NO_FATAL_FAILURE(PressButton(page->m_propFloor));
    EXPECT_EQ(picker->m_iShownControl, 8);
    EXPECT_EQ(Items(CProGridButton::IDC_LIST_FLOOR), (std::vector<wxString>{U("三层"), U("二层"), U("一层")}));
    Pick(CProGridButton::IDC_LIST_FLOOR, U("二层"));
    EXPECT_EQ(Text(page->m_propFloor), U("二层"));
    EXPECT_FALSE(picker->IsShown());

    ASSERT_NO_FATAL_FAILURE(PressButton(page->m_propMultiple));
    EXPECT_EQ(Items(CProGridButton::IDC_LIST_MULTIPLE), (std::vector<wxString>{"1", "2", "4"}));
    Pick(CProGridButton::IDC_LIST_MULTIPLE, "4");
    EXPECT_EQ(Text(page->m_propMultiple), "4");

    ASSERT_NO_FATAL_FAILURE(PressButton(page->m_propUnit));
    EXPECT_EQ(picker->m_iOwnerKind, 4);
    EXPECT_EQ(Items(CProGridButton::IDC_LIST_UNIT).size(), 10u);
    Pick(CProGridButton::IDC_LIST_UNIT, "m3");
    EXPECT_EQ(Text(page->m_propUnit), "m3");

    // Focus going elsewhere closes the list without a pick.
    ASSERT_NO_FATAL_FAILURE(PressButton(page->m_propDecimals));
    ASSERT_TRUE(picker->IsShown());
    // The event is built by hand, since real focus changes are not dependable in a test run. The
    // list must take it as a cancel: the pop-up closes and the decimals stay at 2.
    wxFocusEvent lost(wxEVT_KILL_FOCUS, CProGridButton::IDC_LIST_DECIMALS);
    lost.SetEventObject(picker->List(CProGridButton::IDC_LIST_DECIMALS));
    picker->List(CProGridButton::IDC_LIST_DECIMALS)->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(Text(page->m_propDecimals), "2");
}

TEST_F(PickersTest, AMainItemPickFillsThePageAndASizeCompletesTheName)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    GiveTemplates();
    ASSERT_NO_FATAL_FAILURE(PressButton(page->m_propName));
    ASSERT_TRUE(picker->IsShown());
    EXPECT_EQ(picker->m_iShownControl, 4);
    wxTreeCtrl* tree = picker->Tree(CProGridButton::IDC_TREE_MAIN);
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), U("主项模板数据"));
    tree->ExpandAll();

    // An item with two sizes fills name, location, unit and rule at once, the location being its
    // category 墙面. The pop-up stays open so that a size can follow.
    ASSERT_NO_FATAL_FAILURE(ClickNode(CProGridButton::IDC_TREE_MAIN, U("乳胶漆")));
    EXPECT_EQ(Text(page->m_propName), U("乳胶漆"));
    EXPECT_EQ(Text(page->m_propLocation), U("墙面"));
    EXPECT_EQ(Text(page->m_propUnit), "m2");
    EXPECT_EQ(Text(page->m_propRule), U("长度*高度"));
    EXPECT_TRUE(picker->IsShown());

    // The size is added to the name after a space, which completes the pick and closes the pop-up.
    ASSERT_NO_FATAL_FAILURE(ClickNode(CProGridButton::IDC_TREE_MAIN, U("米色")));
    EXPECT_EQ(Text(page->m_propName), U("乳胶漆 米色"));
    EXPECT_EQ(Text(page->m_propDecimals), "3");
    EXPECT_FALSE(picker->IsShown());

    // The size's record: its increment code, found by name and size.
    page->SetPropertyText(page->m_propName, U("乳胶漆"));
    // The name is put back to 乳胶漆 before this call because the lookup goes by name and size, and
    // the last pick had left 乳胶漆 米色 there. The size goes into the location, its strZengjia, Z-白色,
    // into the increment.
    page->ApplyPickedSpecification("白色");
    EXPECT_EQ(Text(page->m_propLocation), U("白色"));
    EXPECT_EQ(Text(page->m_propIncrement), U("Z-白色"));
}

TEST_F(PickersTest, ADialogPickOfATemplateItemWritesTheRowItsRecordAndTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    GiveTemplates();
    CXiangguanxiangDlg& dialog = *page->m_pRelatedItemDlg;
    // The dialog writes its picks into this grid row, so the row has to be set before a pick; row
    // 1 is the one with the record.
    dialog.m_iRow = 1;
    page->FillRelatedItemTree();
    wxTreeCtrl* tree = picker->Tree(CProGridButton::IDC_TREE_RELATED);
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), U("相关项模板数据"));
    // 腻子 is marked common as main item but not as related item, so the related tree leaves it out.
    EXPECT_FALSE(Node(CProGridButton::IDC_TREE_RELATED, U("腻子")).IsOk());
    ShowPicker(13, 0, CProGridButton::IDC_TREE_RELATED);
    tree->ExpandAll();

    ASSERT_NO_FATAL_FAILURE(ClickNode(CProGridButton::IDC_TREE_RELATED, U("乳胶漆")));
    EXPECT_EQ(Cell(1, "项目名称"), U("乳胶漆"));
    EXPECT_TRUE(picker->IsShown());

    ASSERT_NO_FATAL_FAILURE(ClickNode(CProGridButton::IDC_TREE_RELATED, U("米色")));
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(Cell(1, "项目名称"), U("乳胶漆 米色"));
    EXPECT_EQ(Cell(1, "项目位置"), U("墙面"));
    EXPECT_EQ(Cell(1, "单位"), "m2");
    // The related rule 面积 is taken here, not the main rule 长度*高度 that the same item gives the
    // page's own rule cell.
    EXPECT_EQ(Cell(1, "计算规则"), U("面积"));
    EXPECT_EQ(dialog.Cell(U("项目名称"))->GetValueAsString(), U("乳胶漆 米色"));
    EXPECT_EQ(dialog.Cell(U("单位"))->GetValueAsString(), "m2");
    EXPECT_EQ(record->strName, "乳胶漆 米色");
    EXPECT_EQ(record->strWeizhi, "墙面");
    EXPECT_EQ(record->strGuize, "面积");
    EXPECT_EQ(Stored("strName"), "乳胶漆 米色");
    // The location has two names: strWeizhi in the record and strLeibie in the settings table.
    EXPECT_EQ(Stored("strLeibie"), "墙面");
    EXPECT_EQ(Stored("strDanwei"), "m2");
    EXPECT_EQ(Stored("strGuize"), "面积");

    // A location from the list reaches the row but not the record.
    dialog.ApplyPickedLocation(U("内墙"));
    EXPECT_EQ(Cell(1, "项目位置"), U("内墙"));
    EXPECT_EQ(record->strWeizhi, "墙面");
}

TEST_F(PickersTest, ADialogPickStoresAnEmptyRuleAndARowWithoutRecordChangesOnlyThePage)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    GiveTemplates();
    CXiangguanxiangDlg& dialog = *page->m_pRelatedItemDlg;
    // Plain pointers into the frame's library, in the order PaintTemplateLibrary adds the items: 0
    // is 乳胶漆, 1 is 腻子. They hold until the library is replaced.
    MINGCHENG* paint = frame->m_pTemplateLibrary->at("装修")->listLeibie.at(0)->listMingcheng.at(0).get();
    MINGCHENG* putty = frame->m_pTemplateLibrary->at("装修")->listLeibie.at(0)->listMingcheng.at(1).get();

    // An item of one size without related-item rule: the rule empties
    // everywhere and the pop-up closes.
    dialog.m_iRow = 1;
    ShowPicker(13, 0, CProGridButton::IDC_TREE_RELATED);
    // A null size stands for a pick of the item itself. With two sizes the pop-up would wait for
    // one; 腻子 has a single one, so this pick is already complete.
    dialog.ApplyPickedItem(putty, nullptr);
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(Cell(1, "项目名称"), U("腻子"));
    EXPECT_EQ(Cell(1, "计算规则"), wxString());
    EXPECT_EQ(dialog.Cell(U("计算规则"))->GetValueAsString(), wxString());
    EXPECT_EQ(record->strGuize, "");
    EXPECT_EQ(Stored("strGuize"), "");

    // A common group's row carries no record: the pick fills the row and
    // the dialog, and the settings table keeps what it had.
    const long groupRow = platform::AppendVuRaVORow(page->RelatedGrid());
    ASSERT_EQ(page->RelatedRecord(groupRow), nullptr);
    dialog.m_iRow = groupRow;
    ShowPicker(13, 0, CProGridButton::IDC_TREE_RELATED);
    dialog.ApplyPickedItem(paint, paint->listGuige.at(0).get());
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(Cell(groupRow, "项目名称"), U("乳胶漆 白色"));
    EXPECT_EQ(Cell(groupRow, "项目位置"), U("墙面"));
    EXPECT_EQ(Cell(groupRow, "计算规则"), U("面积"));
    EXPECT_EQ(dialog.Cell(U("项目名称"))->GetValueAsString(), U("乳胶漆 白色"));
    // Read without a condition on iNum, so the check also proves that the pick added no row. The
    // text is name, bar, rule: 腻子 with the rule emptied by the pick before gives "腻子|".
    EXPECT_EQ(Column("SELECT strName || '|' || strGuize FROM Xiangguanxiang"),
              (std::vector<std::string>{"腻子|"}));
    EXPECT_EQ(record->strName, "腻子");

    // A settings table that cannot be written: one message, and the row and
    // its record keep what the table keeps.
    dialog.m_iRow = 1;
    m_messages.Clear();
    // With the table renamed, the pick's write fails. The name is put back before the checks,
    // because Stored reads the same table.
    App().m_dbSet->Execute("ALTER TABLE Xiangguanxiang RENAME TO XiangguanxiangAway");
    dialog.ApplyPickedItem(paint, paint->listGuige.at(1).get());
    App().m_dbSet->Execute("ALTER TABLE XiangguanxiangAway RENAME TO Xiangguanxiang");
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Cell(1, "项目名称"), U("腻子"));
    EXPECT_EQ(record->strName, "腻子");
    EXPECT_EQ(Stored("strName"), "腻子");
}

TEST_F(PickersTest, DialogCellsWriteTheirEditsAndIncrementPicksThroughToThePageRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    App().AppSettings.m_setXiangguanxiang.iDinge = 1;
    // The columns are set up again for the changed setting and the rows filled after that, since a
    // fill goes by the columns present. The assertion below makes sure that the 增量 column is
    // there.
    page->SetupRelatedItemColumns();
    page->FillRelatedItemGrid();
    ASSERT_GT(page->FindColumnByHeader(U("增量")), 1);
    GiveIncrementValues();
    CXiangguanxiangDlg& dialog = *page->m_pRelatedItemDlg;
    dialog.m_iRow = 1;
    dialog.Show();

    ASSERT_NO_FATAL_FAILURE(PressButton(dialog.Cell(U("增量"))));
    ASSERT_TRUE(picker->IsShown());
    EXPECT_EQ(picker->m_iOwnerKind, 13);
    EXPECT_EQ(picker->m_iShownControl, 17);
    picker->Tree(CProGridButton::IDC_TREE_INCREMENT)->ExpandAll();
    ASSERT_NO_FATAL_FAILURE(ClickNode(CProGridButton::IDC_TREE_INCREMENT, U("抹灰【0.02、厚】")));
    EXPECT_EQ(dialog.Cell(U("增量"))->GetValueAsString(), U("{墙&抹灰}"));
    EXPECT_EQ(Cell(1, "增量"), U("{墙&抹灰}"));

    // A typed unit reaches the row, not the record or the settings.
    ASSERT_NO_FATAL_FAILURE(Edit(dialog.Cell(U("单位")), "m2"));
    // Compare the template pick, which changes row, record and table together: a typed edit stops
    // at the row, and both others keep m.
    EXPECT_EQ(Cell(1, "单位"), "m2");
    EXPECT_EQ(record->strDanwei, "m");
    EXPECT_EQ(Stored("strDanwei"), "m");
}

TEST_F(PickersTest, RelatedCellPicksStoreTheRuleOrChangeNothingWhenTheSettingsFail)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    const int rule = page->FindColumnByHeader(U("计算规则"));
    ASSERT_GT(rule, 1);
    page->RelatedGrid().GetWindow()->SetGridCursor(1, rule);

    const struct {
        bool settingsFail;
        const char* shown;
        const char* stored;
        size_t messages;
    } cases[] = {{true, "长度", "长度", 1}, {false, "体积", "体积", 0}};
    for (const auto& c : cases) {
        m_messages.Clear();
        if (c.settingsFail)
            App().m_dbSet->Execute("ALTER TABLE Xiangguanxiang RENAME TO XiangguanxiangAway");
        page->OnRelatedCellButton(1, rule);
        ASSERT_TRUE(picker->IsShown());
        EXPECT_EQ(picker->m_iShownControl, 2);
        EXPECT_EQ(Items(CProGridButton::IDC_LIST_RELATED_RULE).size(), 5u);
        Pick(CProGridButton::IDC_LIST_RELATED_RULE, U("体积"));
        if (c.settingsFail)
            App().m_dbSet->Execute("ALTER TABLE XiangguanxiangAway RENAME TO Xiangguanxiang");
        EXPECT_EQ(m_messages.Shown().size(), c.messages);
        EXPECT_EQ(Cell(1, "计算规则"), U(c.shown));
        EXPECT_EQ(record->strGuize, c.stored);
        EXPECT_EQ(Stored("strGuize"), c.stored);
    }
}

TEST_F(PickersTest, AddedRelatedItemsGiveOneEntryPerNameAndKeepTheLocation)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    App().AppSettings.m_setXiala.iZhuMoban = 0;
    ManageFile store(Folder().string());
    platform::Database& db = FindProject("A")->Db();
    // The first two entries share name and size and differ in their codes D1 and D2; the third has
    // another size. The tree makes one entry 踢脚线 of them with two sizes, 100 and 120, and a lookup
    // of size 100 gives the code written first, D1.
    store.Access_WriteXiangguanxiangAdded(db, "踢脚线", "100", "长度", "", "D1", "Q1", "m", "1");
    store.Access_WriteXiangguanxiangAdded(db, "踢脚线", "100", "长度", "", "D2", "Q1", "m", "2");
    store.Access_WriteXiangguanxiangAdded(db, "踢脚线", "120", "长度", "", "D3", "Q1", "m", "");
    const int name = page->FindColumnByHeader(U("项目名称"));
    page->RelatedGrid().GetWindow()->SetGridCursor(1, name);
    page->OnRelatedCellButton(1, name);
    ASSERT_TRUE(picker->IsShown());
    EXPECT_EQ(picker->m_iShownControl, 0);
    wxTreeCtrl* tree = picker->Tree(CProGridButton::IDC_TREE_RELATED);
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), U("相关项已添加数据"));
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem(), false), 1u);
    const wxTreeItemId entry = Node(CProGridButton::IDC_TREE_RELATED, U("踢脚线"));
    ASSERT_TRUE(entry.IsOk());
    EXPECT_EQ(tree->GetChildrenCount(entry, false), 2u);

    // Items added meanwhile show the next time the tree opens.
    store.Access_WriteXiangguanxiangAdded(db, "压条", "", "长度", "", "D4", "Q2", "m", "");
    // Pressing the button fills the tree anew, so node ids taken before, such as entry, must not
    // be used after this line.
    page->OnRelatedCellButton(1, name);
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem(), false), 2u);

    const int location = page->FindColumnByHeader(U("项目位置"));
    // Set by hand before the pick: items added in the project leave the row's location alone,
    // whereas a template pick overwrites it with the category.
    page->RelatedGrid().CellSetValue(1, location, U("客厅"));
    tree->ExpandAll();
    ASSERT_NO_FATAL_FAILURE(ClickNode(CProGridButton::IDC_TREE_RELATED, "120"));
    EXPECT_EQ(Cell(1, "项目名称"), U("踢脚线 120"));
    EXPECT_EQ(Cell(1, "项目位置"), U("客厅"));
    EXPECT_EQ(Stored("strName"), "踢脚线 120");
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(page->FindRelatedItemSpecRecord("踢脚线", "100")->strZengjia, "D1");

    // A table that cannot be read: one message, and the tree as it was.
    m_messages.Clear();
    db.Execute("ALTER TABLE XiangguanxiangAdded RENAME TO XiangguanxiangAddedAway");
    // The failed read must spoil neither the nodes nor the records behind them, so the lookup of
    // size 120 still has to find D3 below.
    page->OnRelatedCellButton(1, name);
    db.Execute("ALTER TABLE XiangguanxiangAddedAway RENAME TO XiangguanxiangAdded");
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem(), false), 2u);
    EXPECT_EQ(page->FindRelatedItemSpecRecord("踢脚线", "120")->strZengjia, "D3");
}

TEST_F(PickersTest, TheLastPickedDrawingTextGoesIntoThePropertyOfTheCaption)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);
    // Lives on the test's stack while the control keeps it as picked, so the last line of the test
    // toggles it out of the selection before it goes.
    CAD_META picked{CAD_KIND_TEXT, std::make_unique<CAD_TEXT>()};
    static_cast<CAD_TEXT&>(*picked.pEntity).strText = "KL-1";
    cad->PickEntities({&picked}, COrdaline::SelectHow::Add);
    const struct {
        const char* caption;
        wxPGProperty* property;
    } cases[] = {{"项目位置", page->m_propLocation}, {"描述", page->m_propUse}, {"项目名称", page->m_propName},
                 {"房号", page->m_propRoom}};
    for (const auto& c : cases) {
        page->PickDrawingTextIntoProperty(U(c.caption));
        EXPECT_EQ(Text(c.property), "KL-1") << c.caption;
    }
    // 倍数 is not among the captions that take drawing text, so the multiple keeps its 1.
    page->PickDrawingTextIntoProperty(U("倍数"));
    EXPECT_EQ(Text(page->m_propMultiple), "1");

    // A right click takes the text into a page cell; the single related-item
    // dialog's cells leave it.
    auto rightClick = [](wxPGProperty* property) {
        wxPropertyGrid& grid = *property->GetGrid();
        wxPropertyGridEvent event(wxEVT_PG_RIGHT_CLICK, grid.GetId());
        event.SetPropertyGrid(&grid);
        event.SetProperty(property);
        event.SetEventObject(&grid);
        grid.GetEventHandler()->ProcessEvent(event);
    };
    rightClick(page->m_propFloor);
    EXPECT_EQ(Text(page->m_propFloor), "KL-1");
    CXiangguanxiangDlg& dialog = *page->m_pRelatedItemDlg;
    // The page has a cell of the same caption, 项目名称. A different text in it shows if the dialog's
    // right click is wrongly passed on to the page.
    page->SetPropertyText(page->m_propName, U("墙"));
    dialog.m_iRow = 1;
    dialog.Show();
    rightClick(dialog.Cell(U("项目名称")));
    EXPECT_EQ(dialog.Cell(U("项目名称"))->GetValueAsString(), wxString());
    EXPECT_EQ(Text(page->m_propName), U("墙"));
    EXPECT_EQ(Cell(1, "项目名称"), U("踢脚"));
    cad->PickEntities({&picked}, COrdaline::SelectHow::Toggle);
}

TEST_F(PickersTest, TheSettingsTextListsTheTickedLines)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    auto fill = [](CVuRaVO& grid, std::initializer_list<std::pair<const char*, bool>> lines) {
        // Row 0 is the header and stays. Old lines are removed first because the grids are filled
        // once more for each case.
        if (grid.RowGetCount() > 1)
            grid.RowDelete(1, grid.RowGetCount() - 1);
        for (const auto& [text, ticked] : lines) {
            const long row = platform::AppendVuRaVORow(grid);
            grid.CellSetControl(row, 1, platform::kVuRaVOTickBoxTicked);
            grid.CellSetChecked(row, 1, ticked ? 1 : 0);
            grid.CellSetValue(row, 2, U(text));
        }
    };
    // Unticked lines are skipped and the numbers close up: 材质 ticked, 颜色 not, 规格 ticked gives 1
    // and 2. Feature lines get a ： at the end, content lines do not. With the last content line
    // unticked, the text ends in a line break.
    const struct {
        bool content, feature, lastContentTicked;
        const char* text;
    } cases[] = {
        {true, true, true, "[工程内容]\n1.放线\n2.安装\n[项目特征]\n1.材质：\n2.规格："},
        {true, false, true, "[工程内容]\n1.放线\n2.安装"},
        {true, false, false, "[工程内容]\n1.放线\n"},
        {false, true, true, "[项目特征]\n1.材质：\n2.规格："},
        {false, false, true, ""},
    };
    for (const auto& c : cases) {
        fill(picker->ContentGrid(), {{"放线", true}, {"安装", c.lastContentTicked}});
        fill(picker->FeatureGrid(), {{"材质", true}, {"颜色", false}, {"规格", true}});
        picker->ContentCheck()->SetValue(c.content);
        picker->FeatureCheck()->SetValue(c.feature);
        EXPECT_EQ(picker->BuildSettingsText(), U(c.text)) << c.text;
    }

    // "设置" writes the text into the page's feature property and closes.
    picker->ContentCheck()->SetValue(true);
    // The grids and the feature box still hold the state of the last case: both content lines
    // ticked, features off. Ticking the content box alone therefore gives the text of the second
    // case.
    picker->PopUpSettingsPanel(12, wxRect(100, 100, 602, 260));
    wxWindow* set = picker->FindWindow(CProGridButton::IDC_BUTTON_SET);
    ASSERT_NE(set, nullptr);
    wxCommandEvent press(wxEVT_BUTTON, CProGridButton::IDC_BUTTON_SET);
    press.SetEventObject(set);
    set->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(Text(page->m_propFeature), U("[工程内容]\n1.放线\n2.安装"));
    EXPECT_FALSE(picker->IsShown());
}

}  // namespace
}  // namespace managertest
