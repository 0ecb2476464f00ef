// The settings window driven in a real drawing window: its trees by the way
// it was opened, the dispatch by tree text with its saves and re-applies,
// and the pages' loads and saves read back from the settings database.
#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "ui/ButtonColor.h"
#include "ui/ColourChooser.h"
#include "ui/CommandIds.h"
#include "settings/store/SettingsDatabase.h"
#include "settings/store/SettingsPageStore.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "platform/Message.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "settings/DialogVtSet.h"
#include "settings/SettingsPages.h"
#include "VeltranoMfc/GridCtrl.h"
#include "support/WxTestUtil.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/propgrid/propgrid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <iterator>
#include <set>

namespace managertest {
namespace {

using testsupport::U;

// The tests mostly open the window through the real commands. Since a modal window blocks its
// caller, the checks are handed to WithSettingsWindow, which runs them from inside the modal loop.
class SettingsWindowTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
    }

    // Runs `open` (which shows the settings window modally) and, inside its
    // modal loop, `inside` on the window; the window must have ended after.
    void WithSettingsWindow(const std::function<void()>& open, const std::function<void(CDialogVtSet&)>& inside)
    {
        bool ran = false;
        // This must be queued before open is called, because open does not return until the window
        // has ended. The queued function runs once the modal loop handles pending events, when the
        // window is already up.
        wxTheApp->CallAfter([&] {
            CDialogVtSet* window = nullptr;
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* found = dynamic_cast<CDialogVtSet*>(top); found && found->IsModal())
                    window = found;
            // Set before the window is checked, so the two failures stay distinct: the loop never
            // ran the function, or it ran and found no settings window.
            ran = true;
            if (!window) {
                ADD_FAILURE() << "no settings window";
                return;
            }
            inside(*window);
            // The body may have closed the window itself. If it did not, the window has to be
            // ended here, otherwise open would never return and the test would hang.
            if (window->IsModal())
                window->EndModal(wxID_OK);
        });
        open();
        EXPECT_TRUE(ran);
    }

    // The tree's texts, depth first, indented by level.
    static std::vector<std::string> TreeTexts(wxTreeCtrl& tree)
    {
        std::vector<std::string> texts;
        std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& item, int level) {
            // Two spaces for each level, so the expected lists show the nesting as well as the
            // order of the items.
            texts.push_back(std::string(2 * level, ' ') + platform::ToUtf8(tree.GetItemText(item)));
            // The cookie holds the position among one item's children. Each level of the recursion
            // needs its own, or walking a child would lose the place in its parent.
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
                 child = tree.GetNextChild(item, cookie))
                walk(child, level + 1);
        };
        walk(tree.GetRootItem(), 0);
        return texts;
    }

    static wxTreeItemId FindItem(wxTreeCtrl& tree, const wxString& text)
    {
        // Searches depth first and returns the first item with exactly this text. If there is
        // none, the result is an invalid id, which callers have to test with IsOk.
        std::function<wxTreeItemId(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) -> wxTreeItemId {
            if (tree.GetItemText(item) == text)
                return item;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
                 child = tree.GetNextChild(item, cookie))
                if (wxTreeItemId found = walk(child); found.IsOk())
                    return found;
            return {};
        };
        return walk(tree.GetRootItem());
    }

    // Chooses a tree item as a click does.
    static void Choose(CDialogVtSet& window, const char* text)
    {
        const wxTreeItemId item = FindItem(*window.Tree(), U(text));
        ASSERT_TRUE(item.IsOk()) << text;
        // Selecting an item from code sends the same selection event as a click, so the window
        // saves the page being left and shows the new one during this call.
        window.Tree()->SelectItem(item);
    }

    // A click on a check box: its state flips and its handler runs.
    static void ClickBox(wxCheckBox* box)
    {
        ASSERT_NE(box, nullptr);
        // SetValue changes the box without sending an event, so the click event is built and
        // delivered by hand. It comes after the change because a handler expects to find the new
        // state, both in the box and in the event.
        box->SetValue(!box->GetValue());
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetEventObject(box);
        click.SetInt(box->GetValue() ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(click);
    }

    static void PressEscape(CDialogVtSet& window)
    {
        // wxWidgets offers a key to the window as a char hook event before the focused control
        // gets it, so Esc is delivered in that form whatever has the focus.
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        window.GetEventHandler()->ProcessEvent(escape);
    }

    std::string Stored(const std::string& sql)
    {
        // Returns the first column of the first row as text. A query without a row gives "(none)",
        // so a missing record cannot be mistaken for an empty value.
        auto query = App().m_dbSet->Prepare(sql);
        return query.Step() ? query.GetText(0) : std::string("(none)");
    }

    static std::vector<std::string> Shown(wxPropertyCategory* group)
    {
        std::vector<std::string> captions;
        // A null group gives an empty list. Entries that exist but are hidden are left out,
        // because the settings hide entries of the pane rather than remove them.
        for (unsigned i = 0; group && i < group->GetChildCount(); ++i)
            if (!group->Item(i)->HasFlag(wxPG_PROP_HIDDEN))
                captions.push_back(platform::ToUtf8(group->Item(i)->GetLabel()));
        return captions;
    }
};

TEST_F(SettingsWindowTest, FromTheDrawingWindowLeavingAPageSavesItAndTheWindowTakesItOver)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    // The name and rule columns are in the same table as the floor switch. They are kept here to
    // show later that saving the page changes only the switch that was clicked.
    const std::string nameBefore = Stored("SELECT iMingcheng FROM Set_Zhuxiang");
    const std::string ruleBefore = Stored("SELECT iGuize FROM Set_Zhuxiang");
    ASSERT_EQ(App().AppSettings.m_setZhuxiang.iFenbu, 1);
    // Looks for 楼层 among the visible entries of three groups of the pane, so the check does not
    // depend on which group holds it.
    const auto floorShown = [&] {
        for (wxPropertyCategory* group : {frame->m_wndAddPage->m_groupItem, frame->m_wndAddPage->m_groupPlace,
                                          frame->m_wndAddPage->m_groupOther})
            for (const std::string& caption : Shown(group))
                if (caption == "楼层")
                    return true;
        return false;
    };
    ASSERT_TRUE(floorShown());

    // The command blocks until the window closes. All checks on the open window are therefore in
    // the second function.
    WithSettingsWindow([&] { Command(frame, 32939); }, [&](CDialogVtSet& window) {
        EXPECT_EQ(window.GetTitle(), U("设置对话框"));
        EXPECT_EQ(TreeTexts(*window.Tree()),
                  (std::vector<std::string>{"设置项", "  数据添加页", "    主项数据显示", "    相关项表格", "    倍数",
                                            "    下拉框显示设置", "    计算规则设置", "  数据区", "    数据列显示",
                                            "    数据列显示设置", "    提取设置", "    排序设置", "  图形区",
                                            "    图元尺寸设置", "    精度", "    底图及测量图元设置",
                                            "    测量图元与数据关联设置", "    测量图元默认值设置",
                                            "    I值对应图元颜色", "    快速布线参数设置", "  汇总表、统计表、明细表",
                                            "    汇总表设置", "    统计表设置", "    明细表设置",
                                            "    汇总表明细统计设置", "  综合", "    数据同步", "    备份"}));
        ASSERT_NO_FATAL_FAILURE(Choose(window, "主项数据显示"));
        EXPECT_TRUE(window.m_zhuxiang->IsShown());
        // This switch is shown but cannot be clicked, so the column behind it cannot be changed
        // from this page.
        EXPECT_FALSE(window.m_zhuxiang->Box(1042)->IsEnabled());
        ClickBox(window.m_zhuxiang->Box(1039));
        // The click took effect at once, the table waits for the page to be left.
        EXPECT_EQ(App().AppSettings.m_setZhuxiang.iFenbu, 0);
        EXPECT_EQ(Stored("SELECT iFenbu FROM Set_Zhuxiang"), "1");
        // Choosing another item saves the page being left and applies it to the open drawing
        // window: the stored 1 becomes 0, and 楼层 disappears from the pane while the settings
        // window is still open.
        ASSERT_NO_FATAL_FAILURE(Choose(window, "倍数"));
        EXPECT_EQ(Stored("SELECT iFenbu FROM Set_Zhuxiang"), "0");
        EXPECT_FALSE(floorShown());
        EXPECT_EQ(Stored("SELECT iMingcheng FROM Set_Zhuxiang"), nameBefore);
        EXPECT_EQ(Stored("SELECT iGuize FROM Set_Zhuxiang"), ruleBefore);

        // A group text without a page hides the page and saves nothing; the
        // next known text saves it.
        ASSERT_NO_FATAL_FAILURE(Choose(window, "备份"));
        auto* combo = dynamic_cast<wxComboBox*>(window.m_beifen->FindWindow(1000));
        ASSERT_NE(combo, nullptr);
        // The apostrophe must come back unchanged from the database, as part of the value.
        combo->SetValue("5'");
        ASSERT_NO_FATAL_FAILURE(Choose(window, "综合"));
        EXPECT_FALSE(window.m_beifen->IsShown());
        EXPECT_NE(Stored("SELECT strVal FROM Set_Beifen"), "5'");
        ASSERT_NO_FATAL_FAILURE(Choose(window, "倍数"));
        EXPECT_EQ(Stored("SELECT strVal FROM Set_Beifen"), "5'");
        EXPECT_EQ(App().AppSettings.m_setBeifen.strVal, "5'");
        EXPECT_TRUE(window.m_beishu->IsShown());
        EXPECT_EQ(window.m_strCurPage, U("倍数"));
    });
}

TEST_F(SettingsWindowTest, FromTheDataTableOnlyItsPagesAndSavingOnEscapeStoresTheSignedWidths)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    platform::MessageRecorder messages(platform::MessageAnswer::Yes);
    // The sign of a width says whether the column is shown, and the amount is kept for later. With
    // -80 the floor column is hidden but remembers its 80. It is stored before the drawing window
    // opens, so the table is built without that column.
    SetRow widths = App().AppSettings.m_setRow;
    widths.iFenbu = -80;
    StoreRowWidths(*App().m_dbSet, App().AppSettings, widths);
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    COutputWnd& table = *frame->m_wndOutput;
    ASSERT_EQ(platform::FindVuRaVOColumn(table.Grid(), U("楼层")), -1);
    int code = 0;
    WithSettingsWindow([&] { table.OnContextCommand(37101); }, [&](CDialogVtSet& window) {
        EXPECT_EQ(TreeTexts(*window.Tree()),
                  (std::vector<std::string>{"设置项", "  数据区", "    数据列显示", "    提取设置", "    排序设置"}));
        EXPECT_EQ(window.m_strCurPage, U("数据列显示"));
        ASSERT_NE(window.m_row, nullptr);
        EXPECT_TRUE(window.m_row->IsShown());
        // Pages outside this window's tree have no page object at all, so looking one up by its
        // text gives null and not a hidden page.
        for (const char* other : {"主项数据显示", "备份", "精度", "汇总表明细统计设置"})
            EXPECT_EQ(window.PageOf(U(other)), nullptr) << other;
        // The boxes follow the sign of the widths: -80 leaves the floor box empty, and the
        // positive name width ticks the other one.
        EXPECT_FALSE(window.m_row->Box(1039)->GetValue());
        EXPECT_TRUE(window.m_row->Box(1042)->GetValue());
        // One box is turned on and the other off, so both directions of the sign change are stored
        // by a single save.
        ClickBox(window.m_row->Box(1039));
        ClickBox(window.m_row->Box(1042));
        PressEscape(window);
        // Records how the window ended: the value stays 0 if the window is still modal after Esc
        // and becomes the cancel code if it has gone.
        code = window.IsModal() ? 0 : wxID_CANCEL;
    });
    EXPECT_EQ(code, wxID_CANCEL);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].buttons, platform::MessageButtons::YesNoCancel);
    EXPECT_EQ(Stored("SELECT iFenbu FROM Set_Row"), "80");
    EXPECT_EQ(App().AppSettings.m_setRow.iFenbu, 80);
    // Only the sign is checked, because the test did not set this width. Hiding the column has to
    // make it negative.
    const int nameWidth = std::stoi(Stored("SELECT iMingcheng FROM Set_Row"));
    EXPECT_LT(nameWidth, 0);
    // The table is rebuilt from the new widths: 楼层 is back at its old width of 80, and 项目名称 can no
    // longer be found.
    const long floor = platform::FindVuRaVOColumn(table.Grid(), U("楼层"));
    ASSERT_GT(floor, 0);
    EXPECT_EQ(table.Grid().ColumnGetWidth(floor), 80);
    EXPECT_EQ(platform::FindVuRaVOColumn(table.Grid(), U("项目名称")), -1);
}

// Every page is reached by choosing its item, from the drawing window all of
// them, from a table window its five; the buttons say what they do.
TEST_F(SettingsWindowTest, EveryPageIsReachedFromTheTree)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    // Selects each item in turn and collects the pages shown.
    const auto walk = [](CDialogVtSet& window) {
        // A set, so that a page reached through more than one item counts once. Group items
        // without a page add nothing to it.
        std::set<wxWindow*> shown;
        wxTreeCtrl& tree = *window.Tree();
        std::function<void(const wxTreeItemId&)> visit = [&](const wxTreeItemId& item) {
            tree.SelectItem(item);
            for (wxWindow* child : window.GetChildren())
                if (dynamic_cast<CSettingsPage*>(child) && child->IsShown())
                    shown.insert(child);
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
                 child = tree.GetNextChild(item, cookie))
                visit(child);
        };
        visit(tree.GetRootItem());
        return shown;
    };
    WithSettingsWindow([&] { Command(frame, 32939); }, [&](CDialogVtSet& window) {
        std::set<wxWindow*> all;
        for (wxWindow* child : window.GetChildren())
            if (dynamic_cast<CSettingsPage*>(child))
                all.insert(child);
        // The groups of the tree have 5, 4, 7, 4 and 2 items, 22 in all, one for each page.
        // Comparing with the walk shows that no page exists without an item leading to it.
        EXPECT_EQ(all.size(), 22u);
        EXPECT_EQ(walk(window), all);
        EXPECT_EQ(window.FindWindow(CDialogVtSet::IDC_SAVE_CLOSE)->GetLabel(), U("保存并关闭"));
        EXPECT_EQ(window.FindWindow(CDialogVtSet::IDC_DISCARD_CLOSE)->GetLabel(), U("不保存关闭"));
    });
    CDialogVtSet tableWindow(m_mainFrame);
    // The mode has to be set before OnInitDialog, which builds the tree from it. This window is
    // shown without a modal loop, so the walk can run directly.
    tableWindow.m_iSetMode = 2;
    tableWindow.OnInitDialog();
    tableWindow.Show();
    EXPECT_EQ(walk(tableWindow), (std::set<wxWindow*>{tableWindow.m_huizong, tableWindow.m_tongji,
                                                      tableWindow.m_mingxi, tableWindow.m_paixu,
                                                      tableWindow.m_fenzu}));
}

// Enter pressed in a text field and in a cell being edited ends the edit
// and leaves the window open; what was entered is what 保存并关闭 stores.
TEST_F(SettingsWindowTest, EnterEndsTheEditAndNeverTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    // Stored before the window opens, so the grouping page starts with two known levels and grid
    // row 2 is 房号.
    settingsdb::StoreFenzu(*App().m_dbSet, App().AppSettings, {"楼层", "房号"});
    WithSettingsWindow([&] { Command(frame, 32939); }, [&](CDialogVtSet& window) {
        window.SetSize(1000, 700);
        // The simulator sends real key strokes through the system, which arrive at whatever has
        // the focus and only when events are handled. This is why each step sets the focus and
        // then lets the event loop run for a moment.
        wxUIActionSimulator keys;
        ASSERT_NO_FATAL_FAILURE(Choose(window, "精度"));
        auto* distance = dynamic_cast<wxTextCtrl*>(window.m_jingdu->FindWindow(1182));
        ASSERT_NE(distance, nullptr);
        distance->SetFocus();
        // With the whole text selected, typing replaces the old number instead of adding to it.
        distance->SelectAll();
        testsupport::RunEventLoopFor(100ms);
        keys.Text("2.5");
        keys.Char(WXK_RETURN);
        testsupport::RunEventLoopFor(200ms);
        // In a dialog, Enter would normally press the default button. Here it may only end the
        // entry, and the typed number stays in the field as an unsaved change.
        EXPECT_TRUE(window.IsModal());
        EXPECT_EQ(distance->GetValue(), "2.5");
        EXPECT_TRUE(window.HasUnsavedChanges());

        ASSERT_NO_FATAL_FAILURE(Choose(window, "汇总表明细统计设置"));
        // Choosing the next page has stored the entry. The exact comparison works because 2.5 has
        // an exact representation as a float.
        EXPECT_EQ(App().AppSettings.m_setJingdu.fDianDian, 2.5f);
        wxGrid* grid = window.m_fenzu->Grid().GetWindow();
        ASSERT_NE(grid, nullptr);
        testsupport::RunEventLoopFor(100ms);
        grid->SetFocus();
        // Row 2, column 2 is the name of the second level, the one holding 房号.
        grid->SetGridCursor(2, 2);
        grid->EnableCellEditControl();
        testsupport::RunEventLoopFor(100ms);
        ASSERT_TRUE(grid->IsCellEditControlShown());
        wxGridCellEditor* editor = grid->GetCellEditor(2, 2);
        auto* combo = dynamic_cast<wxComboBox*>(editor->GetControl());
        // GetCellEditor hands out a counted reference that the caller has to release. The control
        // stays usable afterwards because the grid still holds the editor.
        editor->DecRef();
        ASSERT_NE(combo, nullptr);
        combo->SetFocus();
        // This only changes the choice in the combo box. The cell takes it over when Enter ends
        // the edit, which is what the entries are checked for below.
        combo->SetStringSelection(U("系统"));
        testsupport::RunEventLoopFor(100ms);
        keys.Char(WXK_RETURN);
        testsupport::RunEventLoopFor(200ms);
        EXPECT_TRUE(window.IsModal());
        EXPECT_FALSE(grid->IsCellEditControlShown());
        EXPECT_EQ(window.m_fenzu->Entries(), (std::vector<std::string>{"楼层", "系统"}));

        wxCommandEvent save(wxEVT_BUTTON, CDialogVtSet::IDC_SAVE_CLOSE);
        save.SetEventObject(window.FindWindow(CDialogVtSet::IDC_SAVE_CLOSE));
        window.FindWindow(CDialogVtSet::IDC_SAVE_CLOSE)->GetEventHandler()->ProcessEvent(save);
        // The button has ended the window itself, after saving the page that was still open. The
        // helper notices that it is no longer modal and does not end it again.
        EXPECT_FALSE(window.IsModal());
    });
    // The rows are joined into one text, so a level too many would show up as well as a wrong
    // name.
    EXPECT_EQ(Stored("SELECT group_concat(strVal, ',') FROM Set_Fenzu"), "楼层,系统");
    EXPECT_EQ(App().AppSettings.m_listFenzu, (std::vector<std::string>{"楼层", "系统"}));
}

// Esc and the close box leave at once without changes; with a switch
// clicked they ask, and each answer leaves memory and the database agreeing.
TEST_F(SettingsWindowTest, LeavingWithUnsavedChangesAsksAndKeepsMemoryAndStoreAgreeing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    enum class Way { Escape, CloseBox };
    const struct {
        const char* name;
        Way way;
        bool change;
        platform::MessageAnswer answer;
        // Says whether a question is expected at all. The next two say whether the window closes
        // by itself and whether the click ends up stored.
        bool asked;
        bool closes;
        bool saved;
    } cases[] = {
        {"Esc, nothing changed", Way::Escape, false, platform::MessageAnswer::Yes, false, true, false},
        {"Esc, saved", Way::Escape, true, platform::MessageAnswer::Yes, true, true, true},
        {"Esc, not saved", Way::Escape, true, platform::MessageAnswer::No, true, true, false},
        {"Esc, question cancelled", Way::Escape, true, platform::MessageAnswer::Cancel, true, false, false},
        {"close box, saved", Way::CloseBox, true, platform::MessageAnswer::Yes, true, true, true},
        {"close box, question cancelled", Way::CloseBox, true, platform::MessageAnswer::Cancel, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run one after another in the same program, and a saved one changes the
        // starting point of the next. The value is therefore read anew each time, and memory and
        // table must agree before the case begins.
        const int before = App().AppSettings.m_setZhuxiang.iFenbu;
        ASSERT_EQ(Stored("SELECT iFenbu FROM Set_Zhuxiang"), std::to_string(before));
        // A new recorder for each case, so the count of questions starts at zero.
        platform::MessageRecorder messages;
        messages.Answer(c.answer);
        bool open = true;
        WithSettingsWindow([&] { Command(frame, 32939); }, [&](CDialogVtSet& window) {
            ASSERT_NO_FATAL_FAILURE(Choose(window, "主项数据显示"));
            if (c.change)
                ClickBox(window.m_zhuxiang->Box(1039));
            if (c.way == Way::Escape)
                PressEscape(window);
            else
                window.Close();
            // Noted before the cleanup below, because leaving without saving closes the window in
            // the cancelled cases too.
            open = window.IsModal();
            if (open) {
                // Still on the page: 不保存关闭 then leaves it unsaved.
                EXPECT_TRUE(window.HasUnsavedChanges());
                // This leaves without asking again, so a cancelled case still counts one question.
                // It also has to undo the click in memory, since the click had already taken
                // effect there.
                window.CloseDiscarding();
            }
        });
        EXPECT_EQ(messages.Shown().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(open, !c.closes);
        // The switch is 0 or 1, so a saved click turns 1 into 0 or 0 into 1, and any other way of
        // leaving keeps the old value.
        const int after = c.saved ? 1 - before : before;
        EXPECT_EQ(App().AppSettings.m_setZhuxiang.iFenbu, after);
        EXPECT_EQ(Stored("SELECT iFenbu FROM Set_Zhuxiang"), std::to_string(after));
    }
}

// The pages no tree lists, reached by their texts: numbers read as their
// leading number, texts as typed, colours from the chooser.
TEST_F(SettingsWindowTest, ValuePagesStoreWhatTheirControlsMean)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    WithSettingsWindow([&] { Command(frame, 32939); }, [&](CDialogVtSet& window) {
        const struct {
            const char* typed;
            const char* asNumber;   // shown again after the save
            // The two readings differ for 1e400: as a decimal number it is out of range and
            // becomes 0, while the integer reading stops at the e and gives 1. For 2.5mm both
            // ignore the unit, and the integer reading also stops at the point and gives 2.
            const char* asInteger;  // stored for 配线根数
        } cases[] = {
            {"2.5mm", "2.500000", "2"}, {"abc", "0.000000", "0"}, {"1e400", "0.000000", "1"},
            {"3.7", "3.700000", "3"},   {" -4", "-4.000000", "-4"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            window.ChoosePage(U("精度"));
            auto* distance = dynamic_cast<wxTextCtrl*>(window.m_jingdu->FindWindow(1182));
            ASSERT_NE(distance, nullptr);
            distance->SetValue(c.typed);
            // Switching to the next page stores the one being left, so the loop goes back and
            // forth between two pages and checks each after leaving it.
            window.ChoosePage(U("快速布线参数设置"));
            EXPECT_EQ(platform::FormatFixed(App().AppSettings.m_setJingdu.fDianDian, 6), c.asNumber);
            auto* wires = dynamic_cast<wxTextCtrl*>(window.m_buxian->FindWindow(1213));
            auto* riser = dynamic_cast<wxTextCtrl*>(window.m_buxian->FindWindow(1098));
            ASSERT_NE(wires, nullptr);
            wires->SetValue(c.typed);
            riser->SetValue(c.typed);
            // Returning to the first page stores the wiring page and loads the precision page
            // again. The field then shows the number that was understood, with six decimals, and
            // not the text that was typed.
            window.ChoosePage(U("精度"));
            EXPECT_EQ(distance->GetValue(), U(c.asNumber));
            EXPECT_EQ(Stored("SELECT iPeixian FROM Set_Buxian"), c.asInteger);
            // This field is stored as text, so even the unit and the leading space of " -4" are
            // kept.
            EXPECT_EQ(Stored("SELECT strLiguanPlt FROM Set_Buxian"), c.typed);
        }

        // Colours: pure red from the chooser, a cancelled chooser keeps the old one.
        wxColour answer = *wxRED;
        bool accept = true;
        // Stands in for the colour dialog while it is in scope. It reads both variables at the
        // time of each click, so changing them between clicks gives a different answer.
        frame::ScopedColourChooser chooser([&](wxWindow*, wxColour& colour) {
            if (accept)
                colour = answer;
            return accept;
        });
        window.ChoosePage(U("底图及测量图元设置"));
        auto* base = dynamic_cast<CButtonColor*>(window.m_dituCeliang->FindWindow(1258));
        ASSERT_NE(base, nullptr);
        const auto click = [](wxWindow* button) {
            wxCommandEvent event(wxEVT_BUTTON, button->GetId());
            event.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(event);
        };
        click(base);
        // Blue is prepared but never handed over, because the chooser now reports a cancel. The
        // red from the first click has to remain on the button and in the table.
        accept = false;
        answer = *wxBLUE;
        click(base);
        window.ChoosePage(U("I值对应图元颜色"));
        EXPECT_EQ(Stored("SELECT red || ',' || green || ',' || blue FROM Set_DituCeliang"), "255,0,0");
        EXPECT_EQ(base->GetColor(), *wxRED);
        accept = true;
        answer = wxColour(1, 2, 3);
        click(window.m_yanseI->FindWindow(CCtrlYanseI::kButtonIds[9]));
        window.ChoosePage(U("倍数"));
        // Only the button at index 9 was changed, yet all ten colours are stored. The row number
        // in the table equals the button's index, so the new colour is in row 9.
        EXPECT_EQ(Stored("SELECT count(*) FROM Set_ColorI"), "10");
        EXPECT_EQ(Stored("SELECT iRed || ',' || iGreen || ',' || iBlue FROM Set_ColorI WHERE iI=9"), "1,2,3");
    });
}

// Switch pages: a click changes the settings at once, leaving the page
// writes the table; the element sizes belong to the drawing shown.
TEST_F(SettingsWindowTest, SwitchClicksTakeEffectAtOnceAndLeavingStoresThem)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    SettingsBlock& settings = App().AppSettings;
    // Sets known values in memory before the window opens, so each click below has a definite
    // result: 0 becomes 1 for the first page, 1 becomes 0 for the second, and the choice moves
    // from one option to the other on the third.
    settings.m_setXiala.iZhuAdded = 1;
    settings.m_setXiala.iZhuMoban = 0;
    settings.m_setXiangguanxiang.iDinge = 0;
    settings.m_setHuizong.iQueren = 1;
    WithSettingsWindow([&] { Command(frame, 32939); }, [&](CDialogVtSet& window) {
        const struct {
            const char* page;
            int id;
            std::function<int()> field;
            int after;
            // Two settings of the radio page are joined into one number, template times ten plus
            // added. It goes from 1 to 10, which shows that choosing one option also turns the
            // other off.
            const char* stored;  // SQL reading the stored value
        } cases[] = {
            {"相关项表格", 1037, [&] { return settings.m_setXiangguanxiang.iDinge; }, 1,
             "SELECT iDinge FROM Set_Xiangguanxiang"},
            {"汇总表设置", 1242, [&] { return settings.m_setHuizong.iQueren; }, 0, "SELECT iQueren FROM Set_Huizong"},
            {"下拉框显示设置", 1181, [&] { return settings.m_setXiala.iZhuMoban * 10 + settings.m_setXiala.iZhuAdded; },
             10, "SELECT iZhuMoban * 10 + iZhuAdded FROM Set_Xiala"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.page);
            window.ChoosePage(U(c.page));
            // The control is looked up inside its own page and not in the whole window.
            wxWindow* control = window.PageOf(U(c.page))->FindWindow(c.id);
            ASSERT_NE(control, nullptr);
            // A radio button is switched on, whereas a check box is flipped, so the two need
            // different click events.
            if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
                radio->SetValue(true);
                wxCommandEvent click(wxEVT_RADIOBUTTON, c.id);
                click.SetEventObject(radio);
                radio->GetEventHandler()->ProcessEvent(click);
            } else {
                ClickBox(dynamic_cast<wxCheckBox*>(control));
            }
            EXPECT_EQ(c.field(), c.after);
            // At this point only memory has changed. The table still differs and catches up when
            // the next page is chosen.
            EXPECT_NE(Stored(c.stored), std::to_string(c.after));
            window.ChoosePage(U("倍数"));
            EXPECT_EQ(Stored(c.stored), std::to_string(c.after));
        }

        window.ChoosePage(U("图元尺寸设置"));
        auto* width = dynamic_cast<wxTextCtrl*>(window.m_chicun->FindWindow(1177));
        ASSERT_NE(width, nullptr);
        width->SetValue("7.5mm");
        window.ChoosePage(U("倍数"));
        float sizes[6] = {};
        // The sizes are read back from the drawing's own pane, not from the settings in memory.
        // The edited width is the first of the six, and 7.5mm is taken as 7.5.
        frame->m_wndAddPage->ReadElementSizes(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5]);
        EXPECT_FLOAT_EQ(sizes[0], 7.5f);
        window.ChoosePage(U("图元尺寸设置"));
        EXPECT_EQ(width->GetValue(), "7.500000");
    });
}

TEST_F(SettingsWindowTest, AReadOnlySettingsFileGivesOneMessagePerFailedSave)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    const std::filesystem::path file = App().m_dbSet->Path();
    const auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The connection is closed before the file is read, so that the bytes compared at the end are
    // those of a file nobody has open. It is then opened again read-only under the running
    // program.
    App().m_dbSet.reset();
    const std::string before = bytes();
    App().m_dbSet.emplace(platform::Database::Open(file, platform::OpenMode::ReadOnly));
    // Kept for the check that a value which could not be stored does not stay in the settings in
    // memory.
    const std::string kept = App().AppSettings.m_setBeifen.strVal;
    platform::MessageRecorder messages;
    WithSettingsWindow([&] { Command(frame, 32939); }, [&](CDialogVtSet& window) {
        ASSERT_NO_FATAL_FAILURE(Choose(window, "备份"));
        dynamic_cast<wxComboBox*>(window.m_beifen->FindWindow(1000))->SetValue("3");
        ASSERT_NO_FATAL_FAILURE(Choose(window, "倍数"));
        // Leaving 倍数 tries to save it although nothing was edited there, so it gives a failure
        // message of its own, the second after the one for 备份. Unlike on Esc, a failed save does
        // not hold the window on the page.
        ASSERT_NO_FATAL_FAILURE(Choose(window, "主项数据显示"));
        ClickBox(window.m_zhuxiang->Box(1039));
        // Saving on Esc fails: the window stays for the user to decide.
        messages.Answer(platform::MessageAnswer::Yes);
        PressEscape(window);
        EXPECT_TRUE(window.IsModal());
    });
    // Two messages come from the pages that were left, one is the question on Esc, and the last
    // reports the save that Yes asked for.
    ASSERT_EQ(messages.Texts().size(), 4u);
    EXPECT_TRUE(messages.Texts()[0].Contains(U("备份")));
    EXPECT_TRUE(messages.Texts()[1].Contains(U("倍数")));
    EXPECT_EQ(messages.Shown()[2].buttons, platform::MessageButtons::YesNoCancel);
    EXPECT_TRUE(messages.Texts()[3].Contains(U("主项数据显示")));
    EXPECT_EQ(App().AppSettings.m_setBeifen.strVal, kept);
    // The click that could not be stored is not kept in memory either.
    EXPECT_EQ(App().AppSettings.m_setZhuxiang.iFenbu, std::stoi(Stored("SELECT iFenbu FROM Set_Zhuxiang")));
    // Closed once more before the comparison, then opened for writing again so the program can go
    // on to its normal end.
    App().m_dbSet.reset();
    EXPECT_EQ(bytes(), before);
    App().m_dbSet.emplace(platform::Database::Open(file, platform::OpenMode::ReadWrite));
}

// From a quantity table window: only the two table pages; the grouping
// levels stop at three and move by dragging.
TEST_F(SettingsWindowTest, FromATableWindowTheGroupingLevelsStopAtThreeAndMoveByDragging)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Three levels, the number at which the page refuses to add another.
    App().AppSettings.m_listFenzu = {"楼层", "房号", "系统"};
    platform::MessageRecorder messages;
    CDialogVtSet window(m_mainFrame);
    window.m_iSetMode = 2;
    window.OnInitDialog();
    window.Show();
    EXPECT_EQ(TreeTexts(*window.Tree()),
              (std::vector<std::string>{"设置项", "  汇总表、统计表、明细表", "    汇总表设置", "    统计表设置",
                                        "    明细表设置", "    排序设置", "    汇总表明细统计设置"}));
    // After opening in this mode no page is shown until an item of the tree is chosen.
    for (wxWindow* child : window.GetChildren()) {
        if (dynamic_cast<CSettingsPage*>(child)) {
            EXPECT_FALSE(child->IsShown());
        }
    }
    ASSERT_NO_FATAL_FAILURE(Choose(window, "汇总表明细统计设置"));
    CCtrlFenzu& page = *window.m_fenzu;
    // The refusal gives one message and leaves the three levels as they were.
    page.OnAddRow();
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{U("目前只支持三级明细统计")});
    EXPECT_EQ(page.Entries(), (std::vector<std::string>{"楼层", "房号", "系统"}));
    // One level ticked and deleted, one added back and one more: a fourth
    // level stored in full all the same.
    static_cast<CGridCellCheck*>(page.Grid().GetCell(2, 0))->SetCheck(1);
    // Row 2 is 房号, so two levels remain and the page allows a row to be added again without a
    // message. The new one becomes row 3 and is numbered accordingly.
    page.OnDeleteTicked();
    page.OnAddRow();
    page.Grid().SetItemText(3, 2, U("项目位置"));
    EXPECT_EQ(page.Entries(), (std::vector<std::string>{"楼层", "系统", "项目位置"}));
    EXPECT_EQ(page.Grid().GetItemText(3, 1), "3");
    const auto* added = dynamic_cast<CGridCellCombo*>(page.Grid().GetCell(3, 2));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetOptions().size(), 3u);
    EXPECT_EQ(added->GetOptions()[2], U("项目位置"));

    // Drags with the mouse, rows 1 to 4 being A, B, C, D.
    page.Grid().InsertRow(wxString());
    // The row was inserted into the grid directly, past the page's limit of three, so it has to be
    // given its tick cell by hand.
    page.Grid().SetCellType<CGridCellCheck>(4, 0);
    page.Grid().SetItemText(4, 2, "D");
    for (int row = 1; row <= 3; ++row)
        page.Grid().SetItemText(row, 2, wxString(wxUniChar('A' + row - 1)));
    window.SetSize(900, 700);
    testsupport::RunEventLoopFor(200ms);
    wxGrid* grid = page.Grid().GetWindow();
    ASSERT_NE(grid, nullptr);
    // Finds the middle of a name cell on the screen. CellToRect ignores scrolling, so its position
    // is corrected for that first and then converted from the grid's inner window to screen
    // coordinates.
    const auto point = [&](int row) {
        const wxRect rect = grid->CellToRect(row, 2);
        return grid->GetGridWindow()->ClientToScreen(grid->CalcScrolledPosition(rect.GetTopLeft()) +
                                                     wxPoint(rect.width / 2, rect.height / 2));
    };
    const auto drag = [&](int from, int to) {
        wxUIActionSimulator sim;
        sim.MouseMove(point(from));
        testsupport::RunEventLoopFor(50ms);
        sim.MouseDown();
        testsupport::RunEventLoopFor(50ms);
        // The pointer travels in five small steps with events handled in between, because a jump
        // straight to the target may not be recognised as a drag.
        for (int step = 1; step <= 5; ++step) {
            sim.MouseMove(point(from) + (point(to) - point(from)) * step / 5);
            testsupport::RunEventLoopFor(30ms);
        }
        sim.MouseUp();
        testsupport::RunEventLoopFor(200ms);
    };
    // The dragged row lands directly below the row it is dropped on, in both directions. A dropped
    // on C gives B, C, A, D; dropping A from row 3 on B in row 1 then gives B, A, C, D, with A
    // second and not first.
    drag(1, 3);
    EXPECT_EQ(page.Entries(), (std::vector<std::string>{"B", "C", "A", "D"}));
    drag(3, 1);
    EXPECT_EQ(page.Entries(), (std::vector<std::string>{"B", "A", "C", "D"}));
    // The numbers belong to the positions and not to the rows, so they still read 1 to 4 after the
    // moves.
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(page.Grid().GetItemText(row, 1), wxString::Format("%d", row));

    ASSERT_NO_FATAL_FAILURE(Choose(window, "排序设置"));
    // Leaving the page stores all four rows in their new order. The limit applies only to adding
    // through the page and does not cut the list when it is saved.
    EXPECT_EQ(App().AppSettings.m_listFenzu, (std::vector<std::string>{"B", "A", "C", "D"}));
    EXPECT_EQ(Stored("SELECT group_concat(strVal, ',') FROM Set_Fenzu"), "B,A,C,D");
}

}  // namespace
}  // namespace managertest
