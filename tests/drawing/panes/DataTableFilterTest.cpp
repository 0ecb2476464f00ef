// The data table's condition filter: the dialog's lists, values and
// choices, and its three actions (过滤, 勾选, 反向勾选) on the drawing's
// rows, each row (main or related) judged on its own fields.
#include "drawing/RowsWindowFixture.h"
#include "drawing/panes/DialogGuolv.h"
#include "drawing/ChildFrame.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>

namespace managertest {
namespace {

constexpr unsigned kDataTableFilterYellow = 0x00FFFF;

class DataTableFilterTest : public RowsWindowTest {
protected:
    // The fixture's rows with floors, locations, multiples and uses:
    //   墙面 A 北墙 ×2 (unit a lone line feed) / 踢脚 B ×1
    //   地面 C ×12 (use 厨房) / 顶棚 C ×1 / 清理 A ×1 / 找平 (no floor) ×1
    // and a row of another drawing on floor A, shown nowhere.
    void OpenFloors()
    {
        ASSERT_NO_FATAL_FAILURE(Open([](Project& project) {
            auto& rows = project.pTable->listRow;
            RowData& wall = *rows[0];
            RowData& floor = *rows[1];
            RowData& ceiling = *rows[2];
            wall.strFenbu = "A";
            wall.strGuige = "北墙";
            wall.strXishu = "2";
            wall.listChild[0]->strFenbu = "B";
            floor.strFenbu = "C";
            floor.strXishu = "12";
            floor.strBeizhu = "厨房";
            ceiling.strFenbu = "C";
            ceiling.listChild[0]->strFenbu = "A";
        }));
        // As a pasted text with its line end leaves it.
        Row(10)->strDanwei = "\n";
        auto other = NewRow(30, 4, "外墙");
        other->strDrawName = "二层";
        other->strFenbu = "A";
        view->m_pProject->pTable->listRow.push_back(std::move(other));
        EXPECT_TRUE(!table->m_pFilterDlg || !table->m_pFilterDlg->IsShown());
    }

    template <class T>
    T& Control(int id)
    {
        T* control = testsupport::FindControl<T>(table->m_pFilterDlg, id);
        if (!control)
            throw std::runtime_error("no control " + std::to_string(id));
        return *control;
    }
    static const CDialogGuolv::Condition& Condition(const char* label)
    {
        for (const auto& c : CDialogGuolv::Conditions())
            if (std::string(c.label) == label)
                return c;
        throw std::runtime_error(label);
    }
    void Click(int id, bool ticked) { ASSERT_TRUE(testsupport::ClickCheckBox(*table->m_pFilterDlg, id, ticked)) << id; }
    void Press(int id) { ASSERT_TRUE(testsupport::PressButton(*table->m_pFilterDlg, id)) << id; }
    wxComboBox& List(const char* label) { return Control<wxComboBox>(Condition(label).comboId); }
    // The condition ticked with that text typed.
    void Set(const char* label, const char* text)
    {
        Click(Condition(label).checkId, true);
        List(label).ChangeValue(wxString::FromUTF8(text));
    }
    std::vector<std::string> Items(const char* label)
    {
        std::vector<std::string> items;
        for (const wxString& item : List(label).GetStrings())
            items.push_back(platform::ToUtf8(item));
        // The list's own order follows the locale's collation.
        std::sort(items.begin(), items.end());
        return items;
    }
    // The names of the ticked lines, each of them yellow.
    std::vector<std::string> TickedNames() const
    {
        CVuRaVO& grid = table->Grid();
        std::vector<std::string> names;
        for (long line = 1; line < grid.RowGetCount(); ++line)
            if (grid.CellGetChecked(line, 1) == 1) {
                names.push_back(table->RowOfLine(line)->strMingcheng);
                EXPECT_EQ(grid.RowGetBackColor(line), kDataTableFilterYellow) << names.back();
            }
        return names;
    }
};

TEST_F(DataTableFilterTest, SeveralFloorsShowTheirRowsFlatEachRelatedRowOnItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(OpenFloors());
    TableCommand(33003);
    CDialogGuolv& dialog = *table->m_pFilterDlg;
    EXPECT_TRUE(dialog.IsShown());
    // The lists hold the shown drawing's values only, an empty one too.
    EXPECT_EQ(Items("楼层"), (std::vector<std::string>{"", "A", "B", "C"}));
    EXPECT_EQ(Items("名称"), (std::vector<std::string>{"地面", "墙面 北墙", "找平", "清理", "踢脚", "顶棚"}));
    EXPECT_FALSE(List("楼层").IsEnabled());

    Set("楼层", "A；B");
    EXPECT_TRUE(List("楼层").IsEnabled());
    Click(CDialogGuolv::IDC_MULTIPLE, true);
    Press(CDialogGuolv::IDC_FILTER);
    // 清理 matches without its main row 顶棚; the other drawing's row never shows.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "2 踢脚", "3 清理"}));
    EXPECT_EQ(table->m_iShowAll, 0);
    EXPECT_TRUE(TickedNames().empty());
    // The drawing shows the elements of the shown rows' groups alone.
    for (const auto& [number, shown] : std::map<int, int>{{1, 1}, {2, 1}, {3, 0}, {4, 0}, {6, 1}})
        EXPECT_EQ(element[number]->m_bShown, shown) << number;

    // 勾选 places every row again, numbered line by line after the filter.
    Press(CDialogGuolv::IDC_TICK);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "2 踢脚", "3 地面", "4 顶棚", "5 清理", "6 找平"}));
    EXPECT_EQ(TickedNames(), (std::vector<std::string>{"墙面", "踢脚", "清理"}));
    Press(CDialogGuolv::IDC_TICK_OTHERS);
    EXPECT_EQ(TickedNames(), (std::vector<std::string>{"地面", "顶棚", "找平"}));

    // Closing hides the dialog, and so does Esc; the command shows it with
    // fresh lists, its ticks kept.
    dialog.Close();
    EXPECT_FALSE(dialog.IsShown());
    table->OnContextCommand(37094);
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_TRUE(List("楼层").GetValue().empty());
    EXPECT_TRUE(Control<wxCheckBox>(Condition("楼层").checkId).GetValue());
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(escape);
    EXPECT_FALSE(dialog.IsShown());
}

TEST_F(DataTableFilterTest, TickedConditionsMatchRowsAsTheirValuesRead)
{
    ASSERT_NO_FATAL_FAILURE(OpenFloors());
    table->OnFilterCommand();
    struct Case {
        std::vector<std::pair<const char*, const char*>> conditions;
        bool multiple;
        bool fuzzy;
        std::vector<std::string> ticked;
    };
    using Names = std::vector<std::string>;
    const Names all = {"墙面", "踢脚", "地面", "顶棚", "清理", "找平"};
    const Case cases[] = {
        {{}, false, false, all},
        {{{"名称", "墙面 北墙"}}, false, false, {"墙面"}},
        {{{"名称", "墙面"}}, false, false, {}},
        {{{"名称", "墙"}}, false, true, {"墙面"}},
        {{{"倍数", "2"}}, false, false, {"墙面"}},
        {{{"倍数", "2"}}, false, true, {"墙面", "地面"}},
        {{{"楼层", ""}}, false, false, {"找平"}},
        {{{"楼层", ""}}, false, true, all},
        {{{"楼层", "a"}}, false, false, {}},
        {{{"单位", ""}}, false, false, all},
        {{{"描述", "厨"}}, false, true, {"地面"}},
        {{{"楼层", "A;B"}}, false, false, {}},
        {{{"楼层", "A;B"}}, true, false, {"墙面", "踢脚", "清理"}},
        {{{"楼层", "A；；C"}}, true, false, {"墙面", "地面", "顶棚", "清理", "找平"}},
        {{{"楼层", "A"}, {"倍数", "2"}}, false, false, {"墙面"}},
        {{{"楼层", "C"}, {"名称", "顶"}}, false, true, {"顶棚"}},
    };
    for (const Case& c : cases) {
        for (const auto& condition : CDialogGuolv::Conditions())
            if (!condition.hidden)
                Click(condition.checkId, false);
        for (const auto& [label, text] : c.conditions)
            Set(label, text);
        Click(CDialogGuolv::IDC_MULTIPLE, c.multiple);
        Click(CDialogGuolv::IDC_FUZZY, c.fuzzy);
        Press(CDialogGuolv::IDC_TICK);
        const std::string name = c.conditions.empty() ? "none" : std::string(c.conditions[0].first) + c.conditions[0].second;
        EXPECT_EQ(TickedNames(), c.ticked) << name << " multiple " << c.multiple << " fuzzy " << c.fuzzy;
        EXPECT_EQ(table->m_iShowAll, 1) << name;
    }
    EXPECT_EQ(table->m_pFilterDlg->m_iMohu, 1);
    // The lone line feed was only read as empty, never written.
    EXPECT_EQ(Row(10)->strDanwei, "\n");
}

TEST_F(DataTableFilterTest, ChosenValuesJoinWhileSeveralAreWantedAndTheJoinLeavesTheList)
{
    ASSERT_NO_FATAL_FAILURE(OpenFloors());
    table->OnFilterCommand();
    CDialogGuolv& dialog = *table->m_pFilterDlg;
    Click(Condition("楼层").checkId, true);
    Click(CDialogGuolv::IDC_MULTIPLE, true);
    wxComboBox& list = List("楼层");
    const auto dropDown = [&] {
        wxCommandEvent drop(wxEVT_COMBOBOX_DROPDOWN, list.GetId());
        drop.SetEventObject(&list);
        list.GetEventHandler()->ProcessEvent(drop);
    };
    // A choice, as the user makes it: the list drops down first.
    const auto choose = [&](const char* value) {
        dropDown();
        list.SetSelection(list.FindString(wxString::FromUTF8(value), true));
        wxCommandEvent event(wxEVT_COMBOBOX, list.GetId());
        event.SetEventObject(&list);
        list.GetEventHandler()->ProcessEvent(event);
        testsupport::RunEventLoopFor(std::chrono::milliseconds(20));
    };
    // The user types a floor and picks another one from the list with the
    // mouse and the keys; the toolkit shows the picked text before it
    // announces the pick.
    list.SetValue("A");
    testsupport::RunEventLoopFor(std::chrono::milliseconds(20));
    bool dropped = false;
    const auto seeDrop = [&](wxCommandEvent& event) {
        dropped = true;
        event.Skip();
    };
    list.Bind(wxEVT_COMBOBOX_DROPDOWN, seeDrop);
    wxUIActionSimulator input;
    const wxRect box = list.GetScreenRect();
    input.MouseMove(box.GetRight() - 8, box.GetTop() + box.height / 2);
    input.MouseClick();
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return dropped; }));
    list.Unbind(wxEVT_COMBOBOX_DROPDOWN, seeDrop);
    testsupport::RunEventLoopFor(std::chrono::milliseconds(100));
    for (int down = list.FindString("C", true); down > 0; --down)
        input.Char(WXK_DOWN);
    input.Char(WXK_RETURN);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return list.GetValue() != "A"; }));
    EXPECT_EQ(list.GetValue(), "A;C");
    EXPECT_EQ(dialog.m_strJoinedItem[2], "A;C");
    choose("B");
    EXPECT_EQ(list.GetValue(), "A;C;B");

    // Before the list drops down the joined entry leaves it; the text stays.
    EXPECT_EQ(Items("楼层"), (std::vector<std::string>{"", "A", "A;C;B", "B", "C"}));
    dropDown();
    EXPECT_EQ(list.GetValue(), "A;C;B");
    EXPECT_TRUE(dialog.m_strJoinedItem[2].empty());
    EXPECT_EQ(Items("楼层"), (std::vector<std::string>{"", "A", "B", "C"}));
    Press(CDialogGuolv::IDC_FILTER);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "2 踢脚", "3 地面", "4 顶棚", "5 清理"}));

    // Without 多项过滤 a choice is just the value chosen.
    Click(CDialogGuolv::IDC_MULTIPLE, false);
    choose("C");
    EXPECT_EQ(list.GetValue(), "C");

    // 清空 empties the text only: the condition now asks for an empty floor.
    Press(Condition("楼层").clearId);
    EXPECT_TRUE(list.GetValue().empty());
    Press(CDialogGuolv::IDC_FILTER);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 找平"}));
}

}  // namespace
}  // namespace managertest
