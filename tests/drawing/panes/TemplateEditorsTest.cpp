// The two template editors of the data-add page: the item templates (384,
// opened by 33006 and 33019) over the window's Template library and
// "模板.de35", and the increment variables (602, opened by 37537) over the
// page's categories and the project's ZJ_Leibie and ZJ_Val.
#include "support/GridClipboard.h"
#include "support/WxTestUtil.h"
#include "LibraryPageFixture.h"
#include "drawing/VeltranoView.h"
#include "libraries/DialogMoban.h"
#include "libraries/DialogMobanZj.h"
#include "libraries/records/TemplateFile.h"
#include "Ordaline/ManageFile.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "ui/ProGridButton.h"
#include "ui/TickList.h"

#include <wx/aui/auibar.h>
#include <wx/listbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/treectrl.h>

namespace managertest {
namespace {

using testsupport::U;

// Fixture for both editors. It puts a small template library into the page's frame, opens an
// editor by sending the page its toolbar command, and then drives the editor by selecting tree
// nodes and handing it grid events. The helpers process their events synchronously, so a test can
// check the grid, the tree and the records right after a call.
class TemplateEditorsTest : public LibraryPageTest {
protected:
    // The type 装修 with the category 客厅: 地砖 (m2, main rule 面积, related
    // rule 周长, the size 800*800), 踢脚线 (no size) and the items A to F;
    // the category 卧室 with 乳胶漆 (one size 白色).
    void OpenWithTemplates()
    {
        // A fatal assertion merely returns from the function it stands in. The wrapper is what
        // stops this helper as well when the page did not open, before the page is used below.
        ASSERT_NO_FATAL_FAILURE(OpenLibraryPage());
        auto library = std::make_unique<LibraryMap>();
        auto type = std::make_unique<FENLEI>();
        type->strName = "装修";
        // The returned raw pointer stays valid when further categories are added: the vector may
        // move its unique_ptrs, but not the LEIBIE objects they own.
        auto addCategory = [&](const char* name) {
            auto category = std::make_unique<LEIBIE>();
            category->strName = name;
            category->pFenlei = type.get();
            type->listLeibie.push_back(std::move(category));
            return type->listLeibie.back().get();
        };
        // The parent pointers are plain back links, while ownership runs downwards through the
        // lists. An empty size list leaves the item with no GUIGE at all, which is the state the
        // first test starts from.
        auto addItem = [](LEIBIE* category, const char* name, std::vector<const char*> sizes) {
            auto item = std::make_unique<MINGCHENG>();
            item->strName = name;
            item->pLeibie = category;
            for (const char* text : sizes) {
                auto size = std::make_unique<GUIGE>();
                size->strGuige = text;
                size->pMingcheng = item.get();
                item->listGuige.push_back(std::move(size));
            }
            category->listMingcheng.push_back(std::move(item));
            return category->listMingcheng.back().get();
        };
        LEIBIE* living = addCategory("客厅");
        MINGCHENG* tile = addItem(living, "地砖", {"800*800"});
        tile->strDanwei = "m2";
        tile->strZhuGuize = "面积";
        tile->strXiangGuize = "周长";
        tile->strChangyongZhu = "1";
        addItem(living, "踢脚线", {})->strChangyongZhu = "1";
        for (const char* name : {"A", "B", "C", "D", "E", "F"})
            addItem(living, name, {});
        addItem(addCategory("卧室"), "乳胶漆", {"白色"})->strXiangGuize = "面积";
        (*library)["装修"] = std::move(type);
        // The library hangs on the page's parent frame, so the page must be open before it can be
        // put in place.
        auto* frame = dynamic_cast<CChildFrame*>(page->GetParent());
        ASSERT_NE(frame, nullptr);
        frame->m_pTemplateLibrary = std::move(library);
    }

    // The dialog stays with the page, in m_pDlgMoban. Tests call this a second time to show the
    // editor again and go on using the reference from the first call, so they rely on the page
    // keeping the same object.
    CDialogMoban& OpenTemplates(int command)
    {
        wxCommandEvent click(wxEVT_TOOL, command);
        page->GetEventHandler()->ProcessEvent(click);
        auto* dialog = dynamic_cast<CDialogMoban*>(page->m_pDlgMoban);
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    CDialogMobanZj& OpenVariables()
    {
        wxCommandEvent click(wxEVT_TOOL, 37537);
        page->GetEventHandler()->ProcessEvent(click);
        auto* dialog = dynamic_cast<CDialogMobanZj*>(page->m_pDlgMobanZj);
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    // The tree node of the path below the root; the root for none.
    static wxTreeItemId NodeOf(wxTreeCtrl& tree, std::vector<const char*> path)
    {
        // Goes down one level per text, so 客厅, 地砖, 800*800 leads to a category, its item and the
        // item's size. The first child with the text is taken; for two categories of one name use
        // CategoryNodes instead.
        wxTreeItemId node = tree.GetRootItem();
        for (const char* text : path) {
            wxTreeItemIdValue cookie;
            wxTreeItemId child = tree.GetFirstChild(node, cookie);
            while (child.IsOk() && tree.GetItemText(child) != U(text))
                child = tree.GetNextChild(node, cookie);
            // An invalid id tells the caller that the path does not exist. Callers have to check
            // IsOk before they select the node.
            if (!child.IsOk())
                return child;
            node = child;
        }
        return node;
    }

    // A template because the two dialogs are reached through their own types; each needs an
    // m_pTree and an OnTreeSelChanged that can be called from here.
    template <class Dialog>
    static void Select(Dialog& dialog, std::vector<const char*> path)
    {
        const wxTreeItemId node = NodeOf(*dialog.m_pTree, path);
        ASSERT_TRUE(node.IsOk());
        dialog.m_pTree->SelectItem(node);
        // Called directly so that the grid shows the node's rows by the time the helper returns,
        // without waiting for the event loop.
        dialog.OnTreeSelChanged();
    }

    static void DoubleClick(CDialogMoban& dialog, std::vector<const char*> path)
    {
        const wxTreeItemId node = NodeOf(*dialog.m_pTree, path);
        ASSERT_TRUE(node.IsOk());
        dialog.m_pTree->SelectItem(node);
        // The node is selected first, as a real double click would leave it, and the activation
        // event then carries the same node.
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, dialog.m_pTree, node);
        dialog.m_pTree->GetEventHandler()->ProcessEvent(activated);
    }

    // Row 0 is the header and is counted by RowGetCount. A grid without records therefore has the
    // count 1 and gives an empty list.
    static std::vector<std::string> Column(const CVuRaVO& grid, long column)
    {
        std::vector<std::string> texts;
        for (long row = 1; row < grid.RowGetCount(); ++row)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, column)));
        return texts;
    }

    // A grid event as the grid sends it after the user's key, edit or tick.
    static void Send(CTemplateEditorDialog& dialog, wxEventType type, long row, long col, long value = 0,
                     long flags = 0)
    {
        // One helper serves several kinds of event: value is stored both as the key code and as
        // the tick state, and the event type decides which of the two has a meaning.
        CVuRaVOEvent event(type, CTemplateEditorDialog::IDC_GRID);
        event.nRow = row;
        event.nCol = col;
        event.nChar = value;
        event.nFlags = flags;
        event.nType = 1;
        event.iChecked = value;
        dialog.GetEventHandler()->ProcessEvent(event);
    }
    static void Key(CTemplateEditorDialog& dialog, long key, long flags = 0)
    {
        // A key press names no cell here, hence -1 for row and column. For cut and paste the tests
        // set the place beforehand with SelectCells.
        Send(dialog, EVT_VURAVO_KEY_PRESS, -1, -1, key, flags);
    }
    static void Type(CTemplateEditorDialog& dialog, long row, long col, const char* text)
    {
        // The text has to be in the cell before the end-edit event goes out, because the event
        // itself carries no text. A handler that refuses the text must therefore put the old one
        // back, which the tests check by reading the cell again.
        dialog.m_Grid.CellSetValue(row, col, U(text));
        Send(dialog, EVT_VURAVO_CELL_END_EDIT, row, col);
    }
    static void Tick(CTemplateEditorDialog& dialog, long row, long col = 1)
    {
        // As in Type, the cell's state is changed first and the event follows. Column 1 holds the
        // tick box and also the pointer to the row's record.
        dialog.m_Grid.CellSetChecked(row, col, 1);
        Send(dialog, EVT_VURAVO_CELL_CHECKBOX_CHECKED, row, col, 1);
    }

    // Hands the command straight to the dialog, past the toolbar. ClickTool covers the way through
    // the real button.
    static void Tool(CTemplateEditorDialog& dialog, int command)
    {
        wxCommandEvent click(wxEVT_TOOL, command);
        dialog.GetEventHandler()->ProcessEvent(click);
    }

    // A mouse click on the editor's toolbar button, as the user gives it.
    void ClickTool(CTemplateEditorDialog& dialog, int command)
    {
        auto* bar = dynamic_cast<wxAuiToolBar*>(dialog.FindWindow(CTemplateEditorDialog::IDR_TOOLBAR));
        ASSERT_NE(bar, nullptr);
        // The simulated mouse hits whatever lies on top at that point of the screen, so the dialog
        // is raised and given time to be drawn before the button's place is read.
        dialog.Raise();
        testsupport::RunEventLoopFor(200ms);
        const wxRect rect = bar->GetToolRect(command);
        ASSERT_FALSE(rect.IsEmpty());
        // GetToolRect answers in the bar's own coordinates, while the mouse needs screen
        // coordinates. Position plus half the size is the middle of the button.
        m_mouse.MouseMove(bar->ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
        testsupport::RunEventLoopFor(50ms);
        m_mouse.MouseClick();
        // The click arrives through the event loop; without this run the caller would check the
        // dialog before the command was handled.
        testsupport::RunEventLoopFor(100ms);
    }

    // The root's children that carry the name, in the tree's order.
    static std::vector<wxTreeItemId> CategoryNodes(wxTreeCtrl& tree, const char* name)
    {
        std::vector<wxTreeItemId> nodes;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(tree.GetRootItem(), cookie); child.IsOk();
             child = tree.GetNextChild(tree.GetRootItem(), cookie))
            if (tree.GetItemText(child) == U(name))
                nodes.push_back(child);
        return nodes;
    }

    // Both corners belong to the block: 2, 2, 3, 2 selects the cells of rows 2 and 3 in column 2.
    static void SelectCells(CVuRaVO& grid, long top, long left, long bottom, long right)
    {
        testsupport::SelectGridBlock(*grid.GetWindow(), top, left, bottom, right);
    }

    // Searches by the name the record has at the time of the call, so a category that was renamed
    // has to be asked for by its new name.
    LEIBIE& Category(const char* name)
    {
        auto* frame = dynamic_cast<CChildFrame*>(page->GetParent());
        LEIBIE* category = FindTemplateCategory(frame->m_pTemplateLibrary->at("装修").get(), name);
        EXPECT_NE(category, nullptr) << name;
        return *category;
    }

    // The categories of the type 装修, in their order.
    const std::vector<std::unique_ptr<LEIBIE>>& Categories()
    {
        // Returned by reference to the live list: a test that holds it sees categories added or
        // renamed later without asking again.
        auto* frame = dynamic_cast<CChildFrame*>(page->GetParent());
        return frame->m_pTemplateLibrary->at("装修")->listLeibie;
    }

    static std::vector<std::string> Names(const LEIBIE& category)
    {
        std::vector<std::string> names;
        for (const auto& item : category.listMingcheng)
            names.push_back(item->strName);
        return names;
    }

    // The data-add page's project and its database.
    Project& ProjectOfPage() { return *page->View()->m_pProject; }
};

// Selecting an item that has no size is itself an edit: the editor creates an empty size for the
// grid to show, and that is enough to make closing ask.
TEST_F(TemplateEditorsTest, AnItemWithoutSizeGetsAnEmptyOneAndClosingAsksToSave)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTemplates());
    CDialogMoban& dialog = OpenTemplates(33006);
    ASSERT_TRUE(dialog.IsShown());
    EXPECT_EQ(dialog.m_iChoiceMode, 0);
    EXPECT_TRUE(NodeOf(*dialog.m_pTree, {"客厅", "地砖", "800*800"}).IsOk());
    // Closing without a change asks nothing.
    platform::MessageRecorder messages(platform::MessageAnswer::No);
    dialog.OnCancel();
    EXPECT_TRUE(messages.Texts().empty());

    OpenTemplates(33006);
    ASSERT_NO_FATAL_FAILURE(Select(dialog, {"客厅", "踢脚线"}));
    // A path of two names below the root, category and item, gives level 2.
    EXPECT_EQ(dialog.m_iLevel, 2);
    EXPECT_EQ(Column(dialog.m_Grid, 2), (std::vector<std::string>{""}));
    // The empty row is backed by a real record in the library, not just by a line in the grid.
    EXPECT_EQ(Category("客厅").listMingcheng[1]->listGuige.size(), 1u);
    EXPECT_EQ(dialog.m_bEdited, 1);
    dialog.OnCancel();
    EXPECT_EQ(messages.Texts(), (std::vector<wxString>{U("模板数据已经被编辑过，是否保存到模板文件中？")}));
    EXPECT_FALSE(dialog.IsShown());
    // The recorder answers No, so the dialog closes and drops its edited mark without a save.
    EXPECT_EQ(dialog.m_bEdited, 0);
}

// Covers the state right after opening, when the user has not touched the tree: the root must
// already be selected, since the selected node decides what Add creates.
TEST_F(TemplateEditorsTest, AddOnAFreshlyOpenedEditorAddsACategoryUnderTheSelectedRoot)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTemplates());
    CDialogMoban& dialog = OpenTemplates(33006);
    ASSERT_TRUE(dialog.IsShown());
    EXPECT_EQ(dialog.m_pTree->GetSelection(), dialog.m_pTree->GetRootItem());
    EXPECT_EQ(Column(dialog.m_Grid, 2), (std::vector<std::string>{"客厅", "卧室"}));
    ASSERT_NO_FATAL_FAILURE(ClickTool(dialog, frame::kTickAdd));
    const auto& categories = Categories();
    ASSERT_EQ(categories.size(), 3u);
    // Four rows are the header and three categories, so the new one is row 3.
    EXPECT_EQ(dialog.m_Grid.RowGetCount(), 4);
    EXPECT_EQ(dialog.m_bEdited, 1);
    Type(dialog, 3, 2, "厨房");
    EXPECT_EQ(categories.back()->strName, "厨房");
    // Naming the new row must label its one node in the tree; a second node under the same name
    // would show up in this count.
    EXPECT_EQ(CategoryNodes(*dialog.m_pTree, "厨房").size(), 1u);
}

// Tree nodes have to find their records by identity. A lookup by name would lead both nodes to the
// first 客厅, and the new item would land in the wrong category.
TEST_F(TemplateEditorsTest, EachOfTwoCategoriesOfOneNameEditsItsOwnItems)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTemplates());
    CDialogMoban& dialog = OpenTemplates(33006);
    // A second 客厅, named as the user names a new category.
    ASSERT_NO_FATAL_FAILURE(Select(dialog, {}));
    // The root shows 客厅 in row 1 and 卧室 in row 2, so the added category is row 3.
    Tool(dialog, frame::kTickAdd);
    Type(dialog, 3, 2, "客厅");
    const std::vector<wxTreeItemId> nodes = CategoryNodes(*dialog.m_pTree, "客厅");
    ASSERT_EQ(nodes.size(), 2u);
    dialog.m_pTree->SelectItem(nodes[1]);
    dialog.OnTreeSelChanged();
    EXPECT_EQ(dialog.m_Grid.RowGetCount(), 1) << "the new category has no items";
    Tool(dialog, frame::kTickAdd);
    Type(dialog, 1, 2, "窗帘");
    // Column 2 holds the item's name and column 3 its unit.
    Type(dialog, 1, 3, "m");

    const auto& categories = Categories();
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(Names(*categories[0]), (std::vector<std::string>{"地砖", "踢脚线", "A", "B", "C", "D", "E", "F"}));
    ASSERT_EQ(Names(*categories[2]), std::vector<std::string>{"窗帘"});
    EXPECT_EQ(categories[2]->listMingcheng[0]->strDanwei, "m");
    EXPECT_EQ(categories[2]->listMingcheng[0]->pLeibie, categories[2].get());
    EXPECT_EQ(dialog.m_pTree->GetChildrenCount(nodes[1], false), 1u);
    // The argument false counts direct children only. 地砖 has a size node below it, which a
    // recursive count would add to the eight items.
    EXPECT_EQ(dialog.m_pTree->GetChildrenCount(nodes[0], false), 8u);

    // The first 客厅 still shows and edits its own items.
    dialog.m_pTree->SelectItem(nodes[0]);
    dialog.OnTreeSelChanged();
    // Row 3 of the first 客厅 is its third item, A, which is index 2 in the list because of the
    // header row.
    Type(dialog, 3, 2, "A1");
    EXPECT_EQ(categories[0]->listMingcheng[2]->strName, "A1");
    EXPECT_EQ(Names(*categories[2]), std::vector<std::string>{"窗帘"});
}

// The command that opened the editor decides where a pick goes: 33006 fills the main item and
// closes the editor, 33019 fills the selected related row and leaves it open.
TEST_F(TemplateEditorsTest, DoubleClicksPickIntoTheMainItemOrTheSelectedRelatedRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTemplates());
    CDialogMoban& dialog = OpenTemplates(33006);
    ASSERT_NO_FATAL_FAILURE(DoubleClick(dialog, {"客厅", "地砖", "800*800"}));
    // The name is the item and the size joined by a space, and the location is the category. The
    // rule is the item's main rule 面积, not its related rule 周长.
    EXPECT_EQ(page->m_propName->GetValueAsString(), U("地砖 800*800"));
    EXPECT_EQ(page->m_propLocation->GetValueAsString(), U("客厅"));
    EXPECT_EQ(page->m_propUnit->GetValueAsString(), "m2");
    EXPECT_EQ(page->m_propRule->GetValueAsString(), U("面积"));
    EXPECT_FALSE(dialog.IsShown());

    // From the related-item bar: the selected related row takes the item
    // with its only size as name and as location, and the editor stays.
    OpenTemplates(33019);
    EXPECT_EQ(dialog.m_iChoiceMode, 1);
    CVuRaVO& related = page->RelatedGrid();
    // The selection in the page's related grid is the target of the pick, so it has to be made
    // before the double click.
    SelectCells(related, 1, 2, 1, 2);
    ASSERT_NO_FATAL_FAILURE(DoubleClick(dialog, {"卧室", "乳胶漆"}));
    // Looks the column up by its header, so the checks do not depend on the order of the columns.
    const auto cell = [&](const char* header) {
        return platform::ToUtf8(related.CellGetValue(1, page->FindColumnByHeader(U(header))));
    };
    EXPECT_EQ(cell("项目名称"), "乳胶漆 白色");
    EXPECT_EQ(cell("项目位置"), "乳胶漆 白色");
    // 乳胶漆 has no main rule; 面积 can come only from its related rule, which shows that this mode
    // reads the other field.
    EXPECT_EQ(cell("计算规则"), "面积");
    EXPECT_TRUE(dialog.IsShown());
}

// A cut only marks the rows and the paste moves them. Grid, record list, row numbers and saved
// file must all end in the same order, because later edits go from a grid row to its record.
TEST_F(TemplateEditorsTest, CutRowsMoveWithTheirRecordsAndTheSaveWritesTheNewOrder)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTemplates());
    CDialogMoban& dialog = OpenTemplates(33006);
    ASSERT_NO_FATAL_FAILURE(Select(dialog, {"客厅"}));
    // 地砖, 踢脚线, A, B, C, D, E, F: rows 2 and 3 behind row 5.
    SelectCells(dialog.m_Grid, 2, 2, 3, 2);
    Key(dialog, 'X', CVuRaVOEvent::kKeyControl);
    Tick(dialog, 3);  // a marked row ticked meanwhile still moves
    SelectCells(dialog.m_Grid, 5, 2, 5, 2);
    Key(dialog, 'V', CVuRaVOEvent::kKeyControl);
    // Rows 2 and 3 are 踢脚线 and A, and row 5 is C. Taken out, they leave 地砖, B, C, D, E, F, and
    // they come back directly behind C.
    const std::vector<std::string> moved{"地砖", "B", "C", "踢脚线", "A", "D", "E", "F"};
    EXPECT_EQ(Column(dialog.m_Grid, 2), moved);
    EXPECT_EQ(Names(Category("客厅")), moved);
    // The number column is counted anew from 1; the moved rows do not bring their old numbers
    // along.
    EXPECT_EQ(Column(dialog.m_Grid, 0), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    // Each row has to carry the pointer of the record at its new place. Equal names alone would
    // not show a pointer left behind by the move.
    for (long row = 1; row < dialog.m_Grid.RowGetCount(); ++row)
        EXPECT_EQ(dialog.m_Grid.CellGetItemPtr<MINGCHENG>(row, 1), Category("客厅").listMingcheng[row - 1].get());
    EXPECT_EQ(dialog.m_bEdited, 1);

    m_messages.Clear();
    Tool(dialog, frame::kTickSave);
    EXPECT_EQ(dialog.m_bEdited, 0);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("保存完毕")});
    // Reads the file back into a library of its own, so the order is checked as written and not as
    // held in memory. The u8 literal keeps the Chinese file name independent of the system's code
    // page.
    const LibraryMap saved = LoadItemTemplateLibrary(Folder() / fs::path(u8"模板.de35"));
    ASSERT_EQ(saved.count("装修"), 1u);
    EXPECT_EQ(Names(*saved.at("装修")->listLeibie.front()), moved);
}

// Pasted rows must end up as complete records, with parent link and tree node, just as if they had
// been typed one by one.
TEST_F(TemplateEditorsTest, PastedLinesFillAndAddItemsAsEditsWouldAndUnholdableTextsAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTemplates());
    CDialogMoban& dialog = OpenTemplates(33006);
    ASSERT_NO_FATAL_FAILURE(Select(dialog, {"卧室"}));
    platform::MessageRecorder messages;
    // Three lines on the last (only) item row: it is overwritten and two
    // items follow; the line after the last CR LF is left out.
    SelectCells(dialog.m_Grid, 1, 2, 1, 2);
    // A tab separates name and unit, and CR LF ends a line. 不要 has no CR LF behind it and is
    // dropped, so three lines count: the first replaces 乳胶漆 and the other two are added.
    ASSERT_NO_FATAL_FAILURE(testsupport::SetClipboardText(
        U("腻子\tm2\r\n石膏线\tm\r\n吊顶\tm2\r\n不要")));
    Key(dialog, 'V', CVuRaVOEvent::kKeyControl);
    EXPECT_EQ(Column(dialog.m_Grid, 2), (std::vector<std::string>{"腻子", "石膏线", "吊顶"}));
    EXPECT_EQ(Names(Category("卧室")), (std::vector<std::string>{"腻子", "石膏线", "吊顶"}));
    EXPECT_EQ(Category("卧室").listMingcheng[1]->strDanwei, "m");
    EXPECT_EQ(Category("卧室").listMingcheng[1]->pLeibie, &Category("卧室"));
    EXPECT_TRUE(NodeOf(*dialog.m_pTree, {"卧室", "石膏线"}).IsOk());

    // A text the template file cannot hold is refused where it is typed.
    Type(dialog, 2, 2, "emoji 😀");
    ASSERT_EQ(messages.Texts().size(), 1u);
    // The refused text was already in the cell, so the editor has to put the old name back.
    EXPECT_EQ(dialog.m_Grid.CellGetValue(2, 2), U("石膏线"));
    // 1100 characters are more than a name may have. The recorder is not cleared in between, so
    // this refusal is the second message.
    Type(dialog, 2, 2, std::string(1100, 'x').c_str());
    EXPECT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(Category("卧室").listMingcheng[1]->strName, "石膏线");

    // The unit button opens the page's pop-up; its pick lands in the cell and the record.
    Send(dialog, EVT_VURAVO_CELL_BTN_LCLICK_DOWN, 3, 3);
    // The pop-up belongs to the page and is shared. While this editor uses it, its owner kind is
    // 3.
    CProGridButton& picker = *page->Picker();
    EXPECT_EQ(picker.m_iOwnerKind, 3);
    wxListBox* units = picker.List(CProGridButton::IDC_LIST_UNIT);
    ASSERT_TRUE(units->IsShown());
    const int index = units->FindString("m3");
    // Stands in for the user's click in the list: the event needs the list as its source and the
    // index of the picked line.
    wxCommandEvent pick(wxEVT_LISTBOX, CProGridButton::IDC_LIST_UNIT);
    pick.SetEventObject(units);
    pick.SetInt(index);
    units->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(dialog.m_Grid.CellGetValue(3, 3), "m3");
    // Row 3 is the third item, index 2. The pick has to reach the record as well as the cell, or
    // the unit would be missing from a save.
    EXPECT_EQ(Category("卧室").listMingcheng[2]->strDanwei, "m3");
    EXPECT_FALSE(picker.IsShown());

    // Adding or deleting at a size is refused; the records stay.
    ASSERT_NO_FATAL_FAILURE(Select(dialog, {"客厅", "地砖", "800*800"}));
    // Drops the two refusals from above, so the next comparison sees only the messages of Add and
    // Delete.
    messages.Clear();
    Tool(dialog, frame::kTickAdd);
    Tool(dialog, frame::kTickDelete);
    EXPECT_EQ(messages.Texts(), (std::vector<wxString>{U("您选中了规格项，不允许添加新行！"),
                                                       U("您选中了规格项，不允许删除！")}));
    EXPECT_EQ(Category("客厅").listMingcheng.front()->listGuige.size(), 1u);
}

// The page's pop-up tree shows the same records as the editor. After a deletion it has to be
// rebuilt, or its nodes would still refer to the removed item.
TEST_F(TemplateEditorsTest, ADeletedItemLeavesThePagesItemTreeAndAFailedSaveKeepsTheEdits)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithTemplates());
    App().AppSettings.m_setXiala.iZhuMoban = 1;
    page->FillMainItemTree();
    CProGridButton& picker = *page->Picker();
    wxTreeCtrl& mainTree = *picker.Tree(CProGridButton::IDC_TREE_MAIN);
    // Looks through the items of each category, two levels below the root, without regard to which
    // category holds the text.
    const auto holds = [&](const char* text) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = mainTree.GetFirstChild(mainTree.GetRootItem(), cookie); c.IsOk();
             c = mainTree.GetNextChild(mainTree.GetRootItem(), cookie)) {
            wxTreeItemIdValue inner;
            for (wxTreeItemId i = mainTree.GetFirstChild(c, inner); i.IsOk(); i = mainTree.GetNextChild(c, inner))
                if (mainTree.GetItemText(i) == U(text))
                    return true;
        }
        return false;
    };
    // Needed for the check after the deletion to mean anything: a tree that never held the item
    // would pass it too.
    ASSERT_TRUE(holds("地砖"));

    CDialogMoban& dialog = OpenTemplates(33006);
    ASSERT_NO_FATAL_FAILURE(Select(dialog, {"客厅"}));
    Tick(dialog, 1);
    Tool(dialog, frame::kTickDelete);
    EXPECT_EQ(Names(Category("客厅")).front(), "踢脚线");
    // The page shows its main-item tree again: built anew, without the item.
    page->PrepareMainItemTree();
    EXPECT_FALSE(holds("地砖"));
    EXPECT_TRUE(holds("踢脚线"));
    picker.PopUp(0, 4, &mainTree, wxRect(100, 100, 300, 300));
    wxRect rect;
    wxTreeItemIdValue cookie;
    const wxTreeItemId living = mainTree.GetFirstChild(mainTree.GetRootItem(), cookie);
    // A node has a rectangle only while it is visible. Hence the pop-up is shown first, then the
    // category is expanded and the item scrolled into view.
    mainTree.Expand(living);
    const wxTreeItemId first = mainTree.GetFirstChild(living, cookie);
    mainTree.EnsureVisible(first);
    ASSERT_TRUE(mainTree.GetBoundingRect(first, rect, true));
    // The rectangle covers just the label, so two pixels in from its corner is still on the text.
    picker.ClickTreeAt(CProGridButton::IDC_TREE_MAIN, rect.GetPosition() + wxPoint(2, 2));
    // 踢脚线 has no size text, so its name stands alone, without the space that joins name and size
    // in 地砖 800*800.
    EXPECT_EQ(page->m_propName->GetValueAsString(), U("踢脚线"));

    // A save the program folder refuses says so; the editor stays edited
    // and open after the close question.
    const fs::path file = Folder() / fs::path(u8"模板.de35");
    fs::remove(file);
    // A directory that is not empty now has the template file's name, so the save can neither open
    // it as a file nor simply replace it.
    fs::create_directories(file / "x");
    platform::MessageRecorder messages(platform::MessageAnswer::Yes);
    OpenTemplates(33006);
    // The deletion above was never saved, so closing asks. The recorder answers Yes, the save
    // fails and reports it, which makes two messages.
    dialog.OnCancel();
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Texts()[0], U("模板数据已经被编辑过，是否保存到模板文件中？"));
    EXPECT_TRUE(messages.Texts()[1].StartsWith(U("模板数据没有保存到模板文件中")));
    EXPECT_EQ(dialog.m_bEdited, 1);
    EXPECT_TRUE(dialog.IsShown());
}

// ---- increment variables -----------------------------------------------------

class IncrementEditorTest : public TemplateEditorsTest {
protected:
    // The project stores 人工 (系数 1.2, 工日 8) and 材料 (损耗 0.05); a
    // related row of a main row refers to {人工&系数}.
    void OpenWithVariables()
    {
        ASSERT_NO_FATAL_FAILURE(OpenLibraryPage());
        // The fields are category, name, value, unit and order number. The order numbers run on
        // across the categories.
        const std::vector<ZJ_Val> values{{"人工", "系数", "1.2", "", 0}, {"人工", "工日", "8", "天", 1},
                                         {"材料", "损耗", "0.05", "", 2}};
        // Writes to the project's database behind the page's back, so the page must load its
        // increment data again before the editor is opened over it.
        ManageFile(Folder().string()).Access_WriteZJ(ProjectOfPage().Db(), std::vector<std::string>{"人工", "材料"},
                                                     values);
        page->LoadIncrementData();
        auto row = std::make_unique<RowData>();
        // The count 900 marks this row so that TearDown can find it again.
        row->iCount = 900;
        auto child = std::make_unique<RowData>();
        // This one reference puts both the variable 系数 and its category 人工 in use; 工日 and 材料
        // remain free to change.
        child->strDinge = "0.5+{人工&系数}";
        child->pParent = row.get();
        row->listChild.push_back(std::move(child));
        ProjectOfPage().pTable->listRow.push_back(std::move(row));
    }

    void TearDown() override
    {
        // Takes the marked row out of the project's table before the base class tears down. The
        // pointers are checked in turn because TearDown also runs when opening the page failed
        // halfway.
        if (page && page->View() && page->View()->m_pProject)
            std::erase_if(ProjectOfPage().pTable->listRow, [](const auto& r) { return r->iCount == 900; });
        TemplateEditorsTest::TearDown();
    }

    // Reads the database on each call, so it shows what was really stored and not what the page or
    // the editor holds.
    std::vector<ZJ_Val> Stored() { return ManageFile(Folder().string()).Access_ReadZJVal(ProjectOfPage().Db()); }
};

// A stored formula refers to a variable by its category and name, so renaming or deleting either
// would leave the reference pointing at nothing.
TEST_F(IncrementEditorTest, NamesARowUsesAreNeitherRenamedNorDeletedAndTakenNamesAreNotTaken)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithVariables());
    CDialogMobanZj& dialog = OpenVariables();
    EXPECT_TRUE(NodeOf(*dialog.m_pTree, {"材料"}).IsOk());
    EXPECT_EQ(IsVariableInUse(dialog, "人工", "系数"), 1);
    // 人工 has no variable called 空, yet the answer is 1: with this name the question is about the
    // category as a whole. An empty name, two lines below, gives 0.
    EXPECT_EQ(IsVariableInUse(dialog, "人工", "空"), 1);
    EXPECT_EQ(IsVariableInUse(dialog, "人工", "工日"), 0);
    EXPECT_EQ(IsVariableInUse(dialog, "人工", ""), 0);
    platform::MessageRecorder messages;
    // An empty node path selects the root, where the rows are categories. Under a category the
    // rows are its variables.
    struct Case {
        std::vector<const char*> node;
        long row;
        const char* typed;    // typed into column 2, or deleted when null
        const char* message;  // empty: refused without one, or taken
        const char* shown;    // the name the cell and the record keep
    };
    // The cases run in order on one open dialog, and accepted names stay: row 2 under 人工 is 工日
    // until the fourth case makes it 工时. A new case must start from the names its predecessors
    // leave.
    const Case cases[] = {
        {{"人工"}, 1, "人", "系数……已经被工程使用，不允许被修改！", "系数"},
        {{"人工"}, 1, nullptr, "系数……已经被工程使用，不允许被删除！", "系数"},
        {{"人工"}, 2, "系数", "", "工日"},           // another variable's name
        {{"人工"}, 2, "工时", "", "工时"},           // a free name is taken
        {{}, 1, "工", "人工……已经被工程使用，不允许被修改！", "人工"},
        {{}, 1, nullptr, "人工……已经被工程使用，不允许被删除！", "人工"},
        {{}, 2, "人工", "", "材料"},                 // another category's name
        {{}, 2, "辅材", "", "辅材"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "deleted");
        ASSERT_NO_FATAL_FAILURE(Select(dialog, c.node));
        messages.Clear();
        if (c.typed) {
            Type(dialog, c.row, 2, c.typed);
        } else {
            Tick(dialog, c.row);
            Tool(dialog, frame::kTickDelete);
        }
        // Compares the complete list, so a name that is taken elsewhere has to be refused without
        // any message.
        const std::vector<wxString> expected =
            *c.message ? std::vector<wxString>{U(c.message)} : std::vector<wxString>{};
        EXPECT_EQ(messages.Texts(), expected);
        EXPECT_EQ(platform::ToUtf8(dialog.m_Grid.CellGetValue(c.row, 2)), c.shown);
        const auto* record = dialog.m_Grid.CellGetItemPtr<LEIBIE>(c.row, 1);
        // The rows carry LEIBIE records at the root and MINGCHENG records under a category, so the
        // node decides as which type the pointer is read.
        if (c.node.empty())
            EXPECT_EQ(record->strName, c.shown);
        else
            EXPECT_EQ(dialog.m_Grid.CellGetItemPtr<MINGCHENG>(c.row, 1)->strName, c.shown);
    }
    EXPECT_TRUE(NodeOf(*dialog.m_pTree, {"辅材"}).IsOk());
    EXPECT_EQ(dialog.m_bEdited, 1);
}

// In a reference {分类&名称} the & ends the category and the } ends the name. A name containing either
// could never be read back whole, while an opening brace does no harm and is accepted.
TEST_F(IncrementEditorTest, NamesNoReferenceCouldReachAreRefusedWithTheFieldAndTheReason)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithVariables());
    CDialogMobanZj& dialog = OpenVariables();
    platform::MessageRecorder messages;
    const char* const reason = "不能含有“}”或“&”：增量和扣减以{分类&名称}引用变量，这个名称无法被引用。";
    // The field is the label the message begins with, and it differs between variables and
    // categories. As above, accepted names carry over: {工日 is what the fourth case renames to 工时.
    const struct {
        std::vector<const char*> node;
        const char* typed;
        const char* field;  // null: taken
        const char* shown;
    } cases[] = {
        {{"人工"}, "工}日", "变量名称", "工日"},
        {{"人工"}, "工&日", "变量名称", "工日"},
        {{"人工"}, "{工日", nullptr, "{工日"},
        {{"人工"}, "工时", nullptr, "工时"},
        {{}, "材}料", "变量分类", "材料"},
        {{}, "材&料", "变量分类", "材料"},
        {{}, "辅材", nullptr, "辅材"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_NO_FATAL_FAILURE(Select(dialog, c.node));
        messages.Clear();
        // Row 2 is 工日 under 人工 and 材料 at the root, so one row number serves all cases.
        Type(dialog, 2, 2, c.typed);
        const std::vector<wxString> expected =
            c.field ? std::vector<wxString>{U(c.field) + U("“") + U(c.typed) +
                                            U("”") + U(reason)}
                    : std::vector<wxString>{};
        EXPECT_EQ(messages.Texts(), expected);
        EXPECT_EQ(platform::ToUtf8(dialog.m_Grid.CellGetValue(2, 2)), c.shown);
    }
    Tool(dialog, frame::kTickSave);
    std::vector<std::string> keys;
    for (const ZJ_Val& value : Stored())
        keys.push_back(value.strLeibie + "&" + value.strName);
    // The refused names left no trace in the store, and 损耗 followed its category from 材料 to 辅材.
    EXPECT_EQ(keys, (std::vector<std::string>{"人工&系数", "人工&工时", "辅材&损耗"}));
}

TEST_F(IncrementEditorTest, TheSaveNumbersAllVariablesAndThePageShowsThemNext)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithVariables());
    // A category stored twice by an earlier save is read as one.
    ManageFile store(Folder().string());
    // Stores 人工 as a category twice and its variable 系数 twice, the second time with order number
    // 3.
    store.Access_WriteZJ(ProjectOfPage().Db(), std::vector<std::string>{"人工", "材料", "人工"},
                         std::vector<ZJ_Val>{{"人工", "系数", "1.2", "", 0}, {"人工", "工日", "8", "天", 1},
                                             {"材料", "损耗", "0.05", "", 2}, {"人工", "系数", "1.2", "", 3}});
    page->LoadIncrementData();
    ASSERT_EQ(page->m_listIncrementCategories.size(), 2u);
    CDialogMobanZj& dialog = OpenVariables();
    ASSERT_NO_FATAL_FAILURE(Select(dialog, {"材料"}));
    SelectCells(dialog.m_Grid, 1, 2, 1, 2);
    Tool(dialog, frame::kTickAdd);
    // The apostrophe would end a text literal in SQL, so the name survives the save only if it is
    // passed or escaped properly.
    Type(dialog, 2, 2, "运费'");
    Type(dialog, 2, 3, "30");
    // The page's variables change only with the save.
    EXPECT_EQ(page->m_mapIncrementValues.values.count("材料&运费'"), 0u);

    m_messages.Clear();
    Tool(dialog, frame::kTickSave);
    EXPECT_EQ(dialog.m_bEdited, 0);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("保存完毕")});
    const std::vector<ZJ_Val> stored = Stored();
    std::vector<std::string> keys;
    for (size_t i = 0; i < stored.size(); ++i) {
        // The numbers run from 0 through all categories without starting again: 人工 takes 0 and 1,
        // 材料 takes 2 and 3.
        EXPECT_EQ(stored[i].iShunxu, static_cast<int>(i));
        keys.push_back(stored[i].strLeibie + "&" + stored[i].strName);
    }
    // 人工&系数 is there once, so the save also clears the repeated variable out of the store.
    EXPECT_EQ(keys, (std::vector<std::string>{"人工&系数", "人工&工日", "材料&损耗", "材料&运费'"}));
    EXPECT_EQ(store.Access_ReadZJLeibie(ProjectOfPage().Db()), (std::vector<std::string>{"人工", "材料"}));
    // The save brings the page's own map up to date; before it, the new key was not in there.
    EXPECT_EQ(page->m_mapIncrementValues.values.at("材料&运费'"), "30");
    page->FillIncrementTree();
    wxTreeCtrl& tree = *page->Picker()->Tree(CProGridButton::IDC_TREE_INCREMENT);
    bool shown = false;
    wxTreeItemIdValue cookie, inner;
    for (wxTreeItemId c = tree.GetFirstChild(tree.GetRootItem(), cookie); c.IsOk();
         c = tree.GetNextChild(tree.GetRootItem(), cookie))
        for (wxTreeItemId v = tree.GetFirstChild(c, inner); v.IsOk(); v = tree.GetNextChild(c, inner))
            shown = shown || tree.GetItemText(v).StartsWith(U("运费'"));
    // The node's text is compared by its beginning, since more than the name may follow in it.
    EXPECT_TRUE(shown);

    // A store that refuses: one message, the tables, the map and the edits stay.
    ProjectOfPage().Db().Execute("CREATE TRIGGER refuse BEFORE INSERT ON ZJ_Val BEGIN SELECT RAISE(ABORT, 'no'); END");
    // The trigger aborts every insert into ZJ_Val, and this edit gives the editor something to
    // save again.
    Type(dialog, 2, 3, "35");
    platform::MessageRecorder messages(platform::MessageAnswer::Yes);
    dialog.OnCancel();
    // The first message is the question on closing, answered Yes; the second reports the failed
    // save.
    EXPECT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(dialog.m_bEdited, 1);
    EXPECT_TRUE(dialog.IsShown());
    // All four variables are still stored: a write that fails partway must not leave the table
    // emptied or half filled.
    EXPECT_EQ(Stored().size(), 4u);
    // The map keeps 30 although the editor shows 35, because the page takes over new values only
    // after the store has accepted them.
    EXPECT_EQ(page->m_mapIncrementValues.values.at("材料&运费'"), "30");
}

}  // namespace
}  // namespace managertest
