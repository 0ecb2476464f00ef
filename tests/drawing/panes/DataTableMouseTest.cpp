// The data table's mouse: the context menu, the double click on "关联",
// column widths written after a drag, the status-bar sum and row colours.
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "ui/CommandIds.h"
#include "ui/ToolBarButtons.h"
#include "drawing/RowsWindowFixture.h"
#include "drawing/ChildFrame.h"
#include "platform/WxText.h"

#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <utility>

namespace managertest {
namespace {

class DataTableMouseTest : public UndoReplayWindowTest {
protected:
    struct Item {
        wxString text;
        bool enabled;
    };
    // The context menu a right click on that line shows: command → item.
    std::map<int, Item> RightClick(long line)
    {
        // Keyed by command rather than by menu id. Separators are left out, so a count of 0 means
        // the command is not offered at all, which differs from an item that is present but
        // greyed.
        std::map<int, Item> items;
        // The presenter stands in for the real popup, which would wait for a user. It captures the
        // local map by reference, so the previous presenter has to be put back before this method
        // returns.
        const auto previous = COutputWnd::SetMenuPresenter([&items](wxWindow&, wxMenu& menu, const wxPoint&) {
            for (const wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator())
                    items[cmd::CommandOfMenuId(item->GetId())] = {item->GetItemLabelText(), item->IsEnabled()};
        });
        Send(EVT_VURAVO_RCLICK_UP, line, 4);
        COutputWnd::SetMenuPresenter(previous);
        return items;
    }
    // Passes the event straight to the table's handler with the grid's id, as if the grid had sent
    // it. ProcessEvent returns after the handler has run, so callers need not pump the event loop.
    void Send(wxEventType type, long line, long column)
    {
        CVuRaVOEvent event(type, COutputWnd::kGridId);
        event.nRow = line;
        event.nCol = column;
        table->GetEventHandler()->ProcessEvent(event);
    }
    // Looks a column up by its header text, because hidden columns shift the positions of those
    // after them. Callers that depend on the result check that it is not negative.
    long HeaderColumn(const char* header) const
    {
        return platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header), 1);
    }
};

TEST_F(DataTableMouseTest, ContextMenuFollowsTheLineAndTheTableState)
{
    // A failed ASSERT inside a helper only leaves that helper. The wrapper ends the test as well,
    // so nothing below works on a table that was not opened.
    ASSERT_NO_FATAL_FAILURE(Open());
    std::map<int, Item> header = RightClick(0);
    EXPECT_EQ(header.count(37092), 0u);
    EXPECT_EQ(header.count(37103), 0u);
    // These commands must be present yet disabled: at() throws for a missing item, so an absent
    // command cannot pass as a greyed one.
    for (const int greyed : {37097, 37120, 37098, 37109})
        EXPECT_FALSE(header.at(greyed).enabled) << greyed;
    // The text names the state that choosing the item leads to: 编辑状态 while the table is not
    // editable, and 不可编辑 after the toggle below.
    EXPECT_EQ(header.at(37100).text, wxString::FromUTF8("编辑状态"));
    EXPECT_TRUE(header.at(37095).enabled);
    EXPECT_TRUE(header.at(37101).enabled);
    EXPECT_EQ(header.count(37112), 0u);

    // A data line, with a current measurement and the table editable.
    Current();
    table->ToggleEditable();
    std::map<int, Item> line = RightClick(3);
    for (const int offered : {37092, 37103, 37097, 37120, 37098, 37109})
        EXPECT_TRUE(line.at(offered).enabled) << offered;
    EXPECT_EQ(line.at(37100).text, wxString::FromUTF8("不可编辑"));
    EXPECT_FALSE(line.at(37110).enabled);   // nothing ticked on the page

    // 取消删除 only for a flagged row in review mode.
    Row(11)->iDelFlag = 1;
    EXPECT_EQ(RightClick(3).count(37112), 0u);
    view->m_pProject->iShenji = 1;
    EXPECT_TRUE(RightClick(3).at(37112).enabled);
    EXPECT_EQ(RightClick(1).count(37112), 0u);
    view->m_pProject->iShenji = 0;
    Row(11)->iDelFlag = 0;
}

TEST_F(DataTableMouseTest, DoubleClickOnTheLinkCellLinksTheCurrentMeasurementToTheGroup)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Two measurements are pending at once, so the test can tell that a double click links the
    // whole current set and not just one. The pointers stay in use after linking, to read the
    // numbers and the colour.
    CCeliangLine* first = Current();
    CCeliangLine* second = Current();
    first->strX = second->strX = "1";
    const std::string before = Dump();
    // On the related row: its main row takes them.
    Send(EVT_VURAVO_DBLCLICK, table->LineOfRow(Row(10)->listChild[0].get()), HeaderColumn("关联"));
    EXPECT_TRUE(!cad->HoldsCurrentElements());
    // The group held 1 and 2. The new numbers are appended in the order they were made, in the row
    // object as well as in the stored links, although the click was on the related row.
    EXPECT_EQ(Row(10)->listCL, (std::vector<int>{1, 2, first->iNum, second->iNum}));
    EXPECT_EQ(StoredLinks(10), (std::set<int>{1, 2, first->iNum, second->iNum}));
    EXPECT_EQ(Plan().m_mapCeliang.count(second->iNum), 1u);
    // Coloured as the group's first element.
    EXPECT_EQ(second->color.red, element[1]->color.red);
    ASSERT_FALSE(Undo().empty());
    EXPECT_EQ(Undo().front()->m_iKind, 1);

    UndoCommand();
    // Undo does more than drop the links: both measurements become current again, and the stored
    // group shrinks from four numbers to 1 and 2.
    EXPECT_EQ(cad->CurrentCount(), 2u);
    EXPECT_EQ(StoredLinks(10), (std::set<int>{1, 2}));

    // A count mark does not join a group of lines.
    RedoCommand();
    CCeliangLine* mark = Current();
    mark->iFlag = 3;
    // Row 11 holds 3 and 4. The flag set above makes the current measurement differ in kind from
    // them, so the link is refused with a message and the group keeps just those two.
    Send(EVT_VURAVO_DBLCLICK, table->LineOfRow(Row(11)), HeaderColumn("关联"));
    EXPECT_EQ(m_messages.Texts().back(), wxString::FromUTF8("测量图元属性不同，无法添加！"));
    EXPECT_EQ(Row(11)->listCL, (std::vector<int>{3, 4}));
    (void)before;
}

TEST_F(DataTableMouseTest, DoubleClickSelectsTheGroupsElementsThatHaveWhatItsRuleMeasures)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Row 10's elements 1 and 2 have a coefficient and a length; element 2 a height too.
    element[2]->strW = "3";
    const long line = table->LineOfRow(Row(10));
    const long name = HeaderColumn("项目名称");
    // An element qualifies when it has each quantity the rule names. The constant in 长度+0.1
    // demands nothing further, so the result equals that of 长度, while 面积 and an empty rule match
    // neither element.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"长度", {1, 2}}, {"长度*高度", {2}}, {"长度+0.1", {1, 2}}, {"面积", {}}, {"", {}},
    };
    for (const auto& [rule, selected] : cases) {
        Row(10)->strXGongshi = rule;
        // Cleared for each rule so that the size checked below counts the messages of this double
        // click alone: one when nothing is selected, none otherwise.
        m_messages.Clear();
        Send(EVT_VURAVO_DBLCLICK, line, name);
        std::vector<int> numbers;
        for (const CCeliangLine* e : cad->SelectedElements())
            numbers.push_back(e->iNum);
        // The order in which elements are selected is not part of the expectation, so the numbers
        // are sorted before they are compared.
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, selected) << rule;
        EXPECT_EQ(m_messages.Texts().size(), selected.empty() ? 1u : 0u) << rule;
    }
}

TEST_F(DataTableMouseTest, DoubleClickOnTheMarkColumnTogglesTheStoredMark)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const long line = table->LineOfRow(Row(11));
    // Each pass double clicks twice, to √ and \"1\" and then back to an empty cell and \"0\", so
    // the second pass starts from the same state. The table stays editable after the loop, and the
    // last checks depend on that.
    for (const bool editable : {false, true}) {
        if (editable)
            table->ToggleEditable();
        Send(EVT_VURAVO_DBLCLICK, line, 2);
        EXPECT_EQ(table->Grid().CellGetValue(line, 2), wxString::FromUTF8("√")) << editable;
        EXPECT_EQ(StoredText("Row", "strFlag", 11), "1") << editable;
        Send(EVT_VURAVO_DBLCLICK, line, 2);
        EXPECT_EQ(table->Grid().CellGetValue(line, 2), wxString()) << editable;
        EXPECT_EQ(StoredText("Row", "strFlag", 11), "0") << editable;
    }
    // An editable table leaves the data columns to editing.
    m_messages.Clear();
    // On a table that is not editable this column would select the group's elements or show a
    // message. Here neither may happen.
    Send(EVT_VURAVO_DBLCLICK, line, HeaderColumn("项目名称"));
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_TRUE(!cad->HasSelection());
}

TEST_F(DataTableMouseTest, ColumnWidthsAreWrittenAtTheClickAfterADrag)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const long name = HeaderColumn("项目名称");
    ASSERT_GE(name, 0);
    const std::vector<std::string> stored = Column("SELECT iMingcheng FROM Set_Row");
    // A click without a drag writes nothing.
    table->Grid().ColumnSetWidth(name, 177);
    Send(EVT_VURAVO_LCLICK_UP, 1, name);
    EXPECT_EQ(Column("SELECT iMingcheng FROM Set_Row"), stored);

    Send(EVT_VURAVO_COLUMN_RESIZE, -1, name);
    EXPECT_EQ(Column("SELECT iMingcheng FROM Set_Row"), stored);   // not during the drag
    // The release names column 4, yet the width stored is the 177 of 项目名称: the write depends on
    // the earlier resize event and not on where the click lands.
    Send(EVT_VURAVO_LCLICK_UP, 1, 4);
    EXPECT_EQ(Column("SELECT iMingcheng FROM Set_Row"), (std::vector<std::string>{"177"}));
    // The settings in memory must follow the stored table, since columns are laid out from those
    // settings.
    EXPECT_EQ(wxGetApp().AppSettings.m_setRow.iMingcheng, 177);
}

TEST_F(DataTableMouseTest, SelectedTotalCellsAreSummedInTheStatusBar)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const long total = HeaderColumn("合计");
    ASSERT_GE(total, 0);
    CVuRaVO& grid = table->Grid();
    // The texts go directly into the grid cells, and the sum is taken from what the cells show.
    // The third is not a number and adds nothing: 1.5 + 2 gives 3.50.
    grid.CellSetValue(1, total, "1.5");
    grid.CellSetValue(2, total, "2");
    grid.CellSetValue(3, total, "abc");
    wxStatusBar* bar = wxGetApp().GetMainFrame()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    // Emptied first, so the check after the two-column selection can tell that no sum was written.
    bar->SetStatusText(wxString(), 0);

    // Over two columns: nothing.
    grid.GetWindow()->SelectBlock(1, total - 1, 3, total);
    Send(EVT_VURAVO_LCLICK_UP, 3, total);
    EXPECT_EQ(bar->GetStatusText(0), wxString());

    grid.GetWindow()->SelectBlock(1, total, 3, total);
    Send(EVT_VURAVO_LCLICK_UP, 3, total);
    EXPECT_TRUE(bar->GetStatusText(0).EndsWith(wxString::FromUTF8("选中单元格合计：3.50"))) << bar->GetStatusText(0);

    // Rows of two units: metres and square metres are summed apart.
    grid.CellSetValue(3, total, "4");
    for (const auto& [line, unit] : {std::pair{1L, "m"}, {2L, "m2"}, {3L, "m2"}}) {
        RowData* row = table->RowOfLine(line);
        ASSERT_NE(row, nullptr);
        row->strDanwei = unit;
    }
    Send(EVT_VURAVO_LCLICK_UP, 3, total);
    EXPECT_TRUE(bar->GetStatusText(0).EndsWith(wxString::FromUTF8("选中单元格合计：1.50 m；6.00 m2")))
        << bar->GetStatusText(0);
}

TEST_F(DataTableMouseTest, RowColoursAreStoredInTheirOwnTables)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The related row 踢脚 and the main row 地面.
    table->Grid().GetWindow()->SelectBlock(2, 4, 3, 4);
    struct Case {
        int red, green, blue;
        const char* stored;
    };
    // The stored number has red in the lowest byte: 0x12 + 0x34 * 256 + 0x56 * 65536 = 18 + 13312
    // + 5636096 = 5649426. Black therefore stores 0, the same value a row without a colour has.
    for (const Case& c : {Case{0x12, 0x34, 0x56, "5649426"}, Case{0, 0, 0, "0"}}) {
        table->RowColourButton().SetColor(c.red, c.green, c.blue);
        table->SetSelectedRowColour();
        EXPECT_EQ(StoredText("RowChild", "iRowColor", 20), c.stored);
        EXPECT_EQ(StoredText("Row", "iRowColor", 11), c.stored);
        // Row 10 is the main row of the selected related row but is not selected itself, so the
        // colour must not spread to it.
        EXPECT_EQ(StoredText("Row", "iRowColor", 10), "0");
        EXPECT_EQ(std::to_string(Row(11)->iRowColor), c.stored);
    }
    // The loop ended on black, which is already 0. A colour other than 0 is set first so that
    // clearing has something to change.
    table->RowColourButton().SetColor(1, 2, 3);
    table->SetSelectedRowColour();
    table->ClearSelectedRowColour();
    EXPECT_EQ(StoredText("RowChild", "iRowColor", 20), "0");
    EXPECT_EQ(Row(11)->iRowColor, 0);
}

// 按添加顺序显示 has no toolbar button: the context menu offers it, and it
// brings back every row of the drawing after only the ticked ones were shown.
TEST_F(DataTableMouseTest, TheMenuShowsAllRowsInTheOrderOfAdding)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // This count includes the header line. It serves only for comparison, first as an upper bound
    // and then as the exact count to return to.
    const long all = table->Grid().RowGetCount();
    table->Grid().CellSetChecked(1, 1, 1);
    // The toolbar command is sent under its plain number, while the one chosen from the context
    // menu below goes through MenuId, the counterpart of the mapping RightClick uses to read the
    // menu.
    wxCommandEvent tickedOnly(wxEVT_MENU, 32994);
    table->GetEventHandler()->ProcessEvent(tickedOnly);
    ASSERT_LT(table->Grid().RowGetCount(), all);
    const std::map<int, Item> menu = RightClick(1);
    ASSERT_EQ(menu.count(33001), 1u);
    EXPECT_TRUE(menu.at(33001).enabled);
    wxCommandEvent choose(wxEVT_MENU, cmd::MenuId(33001));
    table->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(table->Grid().RowGetCount(), all);
}

}  // namespace
}  // namespace managertest
