// The data table pane: toolbar 320 and its boxes, the columns of Set_Row
// (review columns only in review mode), numbering and colours, and what a
// row shows as its subtotal, total and change.
#include "app/VeltranoApp.h"
#include "ui/ToolBarButtons.h"
#include "drawing/RowsWindowFixture.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/ChildFrame.h"
#include "platform/WxText.h"

#include <wx/aui/auibar.h>
#include <wx/combobox.h>

namespace managertest {
namespace {

// Checks what the data table displays by changing settings, variables or row objects in memory,
// laying the table out again and reading the grid's cells back as text. Edits to a row do not show
// until SetupColumns, a refresh or the selection view has run, so that call comes between each
// change and its check. The column settings belong to the whole application; tests that alter them
// keep a copy and put it back at the end. Review mode is a flag of the project, switched together
// with a new layout.
class DataTablePaneTest : public RowsWindowTest {
protected:
    std::vector<std::string> Headers() const
    {
        std::vector<std::string> headers;
        for (long column = 0; column < table->Grid().ColumnGetCount(); ++column)
            headers.push_back(platform::ToUtf8(table->Grid().CellGetValue(0, column)));
        return headers;
    }
    // Finds the line and the column afresh on each call, since a new layout may move both. A
    // hidden column returns a text of its own, so it cannot be mistaken for an empty cell.
    std::string Cell(const RowData* row, const char* header) const
    {
        const long column = table->FindColumnByHeader(wxString::FromUTF8(header));
        if (column < 0)
            return "(no column)";
        return platform::ToUtf8(table->Grid().CellGetValue(table->LineOfRow(row), column));
    }
    // The flag has to be set before the layout, which reads it to decide on the review columns.
    // Calling this with an unchanged flag still redraws the rows, and the tests use it that way
    // after editing a row.
    void Review(bool on)
    {
        view->m_pProject->iShenji = on ? 1 : 0;
        table->SetupColumns();
    }
};

TEST_F(DataTablePaneTest, ToolBarHasEveryButtonInOrderEnabledOnceBuilt)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    wxAuiToolBar& bar = table->ToolBar();
    // The tools from left to right, with 0 standing for a separator. Inserting or moving a button
    // means changing this list.
    const std::vector<int> expected = {32787, 32788, 32992, 32993, 37423, 32994, 32995, 32997, 32996, 37455,
                                       0,     32998, 37424, 0,     32999, 33000, 33003, 33004, 33005, 33017,
                                       37429, 37434, 0,     37440, 37441, 37445, 37439, 37471, 37475, 37492};
    // Fatal on purpose: with a different count, the loop below could ask for a tool that does not
    // exist and use a null pointer.
    ASSERT_EQ(static_cast<std::size_t>(bar.GetToolCount()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const wxAuiToolBarItem* item = bar.FindToolByIndex(static_cast<int>(i));
        if (expected[i] == 0)
            EXPECT_EQ(item->GetKind(), wxITEM_SEPARATOR) << i;
        else
            EXPECT_EQ(item->GetId(), expected[i]) << i;
    }
    EXPECT_EQ(bar.GetToolShortHelp(32787), wxString::FromUTF8("刷新"));
    EXPECT_EQ(bar.GetToolShortHelp(37492), wxString::FromUTF8("打开或关闭计算式显示窗口"));

    struct Box {
        wxComboBox& box;
        int id;
        unsigned count;
        const char* value;
    };
    // Each box must also be the very control placed in the toolbar under its id, not a second one
    // with the same contents. A count of 0 goes with the free text box, which offers no choices.
    for (const Box& b : {Box{table->RowsToAddBox(), 37424, 10, "1"}, Box{table->FindRangeBox(), 37441, 12, "全部"},
                         Box{table->FindRuleBox(), 37445, 2, "包含"}, Box{table->FindTextBox(), 37439, 0, ""}}) {
        EXPECT_EQ(b.box.GetCount(), b.count) << b.id;
        EXPECT_EQ(platform::ToUtf8(b.box.GetValue()), b.value) << b.id;
        ASSERT_NE(bar.FindTool(b.id), nullptr) << b.id;
        EXPECT_EQ(bar.FindTool(b.id)->GetWindow(), &b.box);
    }
    EXPECT_EQ(table->RowColourButton().GetColor(), wxColour(248, 91, 7));

    // A button is enabled exactly when its command is handled.
    const auto enabled = [&](int id) {
        wxUpdateUIEvent event(id);
        event.SetEventObject(&bar);
        bar.GetEventHandler()->ProcessEvent(event);
        return event.GetSetEnabled() && event.GetEnabled();
    };
    int unbuilt = 0;
    for (int id : expected) {
        // Separators have no command, and tools that carry a control are skipped because this
        // check is about plain buttons.
        if (id == 0 || bar.FindTool(id)->GetWindow())
            continue;
        EXPECT_EQ(enabled(id), table->IsBuilt(id)) << id;
        if (!table->IsBuilt(id))
            unbuilt = id;
    }
    // A fixed point beside the comparison above, which would also hold if both sides were false
    // for each button.
    EXPECT_TRUE(enabled(32996));
    // Marking a command as built must be enough to enable its button. The last command found
    // unbuilt serves as the sample; with none left, this step is skipped.
    if (unbuilt != 0) {
        table->MarkBuilt(unbuilt);
        EXPECT_TRUE(enabled(unbuilt)) << unbuilt;
    }
}

TEST_F(DataTablePaneTest, ColumnsFollowSetRowAndReviewMode)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SetRow& widths = wxGetApp().AppSettings.m_setRow;
    // A full copy, because the name above it is a reference to the live settings. Only EXPECT
    // checks follow, and a failed one does not leave the function, so the copy is restored at the
    // end even then.
    const SetRow saved = widths;
    ShowEveryColumn(40, 1);
    // These four head the list in each case below, at positions 0 to 3, whatever the widths and
    // the mode. The remaining columns come after them.
    const std::vector<std::string> fixed = {"序号", "选", "标记", "关联"};
    const auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = fixed;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const std::vector<std::string> front = {"楼层", "房号", "系统", "支路", "用途", "项目特征", "项目名称",
                                            "项目位置", "单位", "厚度(m)", "D值", "小数点", "计算规则"};
    const auto plus = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = front;
        all.insert(all.end(), tail.begin(), tail.end());
        return with(all);
    };
    struct Case {
        const char* name;
        bool review;
        int SetRow::*hidden;  // set to a negative width
        std::vector<std::string> headers;
    };
    // A negative width hides more than one column. With iXiaoji negative, the subtotal, the total,
    // the old values of both and the change column all go, while iGong takes out the formula
    // alone. In review mode each (原) column stands directly after the column it belongs to.
    const Case cases[] = {
        {"every column", false, nullptr, plus({"计算式", "增量", "扣减", "小计", "倍数", "合计"})},
        {"review columns follow theirs", true, nullptr,
         plus({"计算式", "(原)计算式", "增量", "扣减", "小计", "(原)小计", "倍数", "(原)倍数", "合计", "(原)合计",
               "改动增减量"})},
        {"no subtotal, no total", true, &SetRow::iXiaoji,
         plus({"计算式", "(原)计算式", "增量", "扣减", "倍数", "(原)倍数"})},
        {"no formula", false, &SetRow::iGong, plus({"增量", "扣减", "小计", "倍数", "合计"})},
    };
    for (const Case& c : cases) {
        // Shows all columns again before each case, so that a width made negative by one case does
        // not carry over to the next.
        ShowEveryColumn(40, 1);
        if (c.hidden)
            widths.*c.hidden = -50;
        Review(c.review);
        EXPECT_EQ(Headers(), c.headers) << c.name;
    }
    // A column is as wide as its setting; a review column as the one it follows.
    ShowEveryColumn(40, 1);
    Review(true);
    // 房号 takes its width from iBuwei, and the review column (原)倍数 has no width of its own but
    // shares iBeishu with 倍数.
    EXPECT_EQ(table->Grid().ColumnGetWidth(table->FindColumnByHeader(wxString::FromUTF8("房号"))), widths.iBuwei);
    EXPECT_EQ(table->Grid().ColumnGetWidth(table->FindColumnByHeader(wxString::FromUTF8("(原)倍数"))),
              widths.iBeishu);
    widths = saved;
}

TEST_F(DataTablePaneTest, RowsShowSubtotalTotalAndErrors)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SetRow& widths = wxGetApp().AppSettings.m_setRow;
    const SetRow saved = widths;
    ShowEveryColumn(40, 1);
    auto& variables = frame->m_wndAddPage->m_mapIncrementValues.values;
    // A formula refers to these values by key in braces, as in {墙&厚}. The second value is itself a
    // sum, to show that it is worked out before it is subtracted.
    variables["墙&厚"] = "0.2";
    variables["墙&洞"] = "1+2";
    struct Case {
        const char* name;
        const char* formula;
        const char* increment;
        const char* deduction;
        const char* multiple;
        const char* decimals;
        const char* subtotal;
        const char* total;
    };
    // The subtotal is formula plus increment minus deduction, and the total is that times the
    // multiple. For {墙&洞}, 12 + 2 - (1+2) = 11; pasting the text in unbracketed would give 12 + 2
    // - 1 + 2 = 15. With 0 decimals 7/2 is cut to 3 before it is multiplied, so the total is 3 * 3
    // = 9 and not 3.5 * 3. A key without a value puts the error text in the subtotal and 0.00 in
    // the total.
    const Case cases[] = {
        {"plain deduction", "3*4=12", "2", "2", "1", "", "12.00", "12.00"},
        {"a key holding a sum is taken off whole", "3*4", "2", "{墙&洞}", "1", "", "11.00", "11.00"},
        {"a key holding a number", "3*4", "", "{墙&厚}", "1", "", "11.80", "11.80"},
        {"a sum typed as the deduction", "3*4", "2", "1+1", "2", "", "12.00", "24.00"},
        {"a key without a value", "3*4", "", "{墙&抹灰}", "1", "", "(减)错误：墙&抹灰没有匹配值", "0.00"},
        {"the multiple with 3 decimals", "10", "", "", "1/3", "", "10.00", "3.33"},
        {"an empty multiple counts once", "10", "", "", "", "", "10.00", "10.00"},
        {"no decimals cut toward zero", "7/2", "", "", "3", "0", "3", "9"},
        {"more than 5 decimals", "7/2", "", "", "1", "6", "", ""},
        {"a large total keeps its cents", "1234567.89", "", "", "1", "", "1234567.89", "1234567.89"},
    };
    RowData* row = Row(11);
    for (const Case& c : cases) {
        row->strGong = c.formula;
        row->strDinge = c.increment;
        row->strQingdan = c.deduction;
        row->strXishu = c.multiple;
        row->strDian = c.decimals;
        // The row's fields were changed behind the grid's back. Laying the columns out again also
        // fills in the lines, so the cells read next belong to this case.
        table->SetupColumns();
        EXPECT_EQ(Cell(row, "小计"), c.subtotal) << c.name;
        EXPECT_EQ(Cell(row, "合计"), c.total) << c.name;
    }
    // The row still holds the last case of the loop. The formula is shown as typed, with no
    // rounding or grouping.
    EXPECT_EQ(Cell(row, "计算式"), "1234567.89");
    // The star belongs to the main row that holds the linked elements; its related row leaves the
    // cell empty.
    EXPECT_EQ(Cell(Row(10), "关联"), "★");
    EXPECT_EQ(Cell(Row(10)->listChild[0].get(), "关联"), "");
    widths = saved;
}

TEST_F(DataTablePaneTest, ReviewShowsOldAmountsChangesAndColours)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SetRow& widths = wxGetApp().AppSettings.m_setRow;
    const SetRow saved = widths;
    ShowEveryColumn(40, 1);
    RowData* row = Row(11);
    // The old amounts are worked out from the old formula and the old multiple. Only the part
    // before the equals sign appears in the formula column, so \"10=10\" is shown as 10.
    row->strOldJisuanshi = "10=10";
    row->strOldBeishu = "1";
    row->strXishu = "1";
    // The change is the current total minus the old 10.00, both with two decimals. So 10.004 and
    // 9.996 both come to 10.00 and leave the cell empty, while 9.5 gives -0.50.
    struct Case {
        const char* formula;
        const char* change;
    };
    // A change is a difference the totals show: one cent shows, less does not.
    for (const Case& c : {Case{"10.01", "0.01"}, Case{"9.99", "-0.01"}, Case{"10.004", ""}, Case{"9.996", ""},
                          Case{"10.02", "0.02"}, Case{"9.5", "-0.50"}}) {
        row->strGong = c.formula;
        Review(true);
        EXPECT_EQ(Cell(row, "(原)计算式"), "10") << c.formula;
        EXPECT_EQ(Cell(row, "(原)小计"), "10.00") << c.formula;
        EXPECT_EQ(Cell(row, "(原)合计"), "10.00") << c.formula;
        EXPECT_EQ(Cell(row, "改动增减量"), c.change) << c.formula;
    }
    // A deleted row is grey over its own colour, an added one green; a
    // changed cell of a row of neither kind is marked.
    CVuRaVO& grid = table->Grid();
    // The row gets a colour of its own before it is flagged as deleted, so the test can see grey
    // win in review mode and this colour come back once the mode is off.
    Row(10)->iRowColor = 0x123456;
    Row(10)->iDelFlag = 1;
    Row(12)->iDelFlag = 2;
    // One character per tracked cell, with 1 for changed. The two marks, at offsets 0 and 13,
    // colour two cells, 房号 and 倍数; 楼层 is checked as a cell that must stay unmarked.
    row->strXiugai = "1000000000000100";
    Review(true);
    EXPECT_EQ(grid.RowGetBackColor(table->LineOfRow(Row(10))), 0x9E9E9E);
    EXPECT_EQ(grid.RowGetBackColor(table->LineOfRow(Row(12))), 0xB3FF66);
    const long line = table->LineOfRow(row);
    EXPECT_EQ(grid.CellGetBackColor(line, table->FindColumnByHeader(wxString::FromUTF8("房号"))), 0xF0B0F9);
    EXPECT_EQ(grid.CellGetBackColor(line, table->FindColumnByHeader(wxString::FromUTF8("倍数"))), 0xF0B0F9);
    EXPECT_NE(grid.CellGetBackColor(line, table->FindColumnByHeader(wxString::FromUTF8("楼层"))), 0xF0B0F9);
    Review(false);
    EXPECT_EQ(grid.RowGetBackColor(table->LineOfRow(Row(10))), 0x123456);
    // Leaving review mode removes the column itself, which is why the expected text is the
    // helper's answer for a missing column and not an empty string.
    EXPECT_EQ(Cell(row, "改动增减量"), "(no column)");
    widths = saved;
}

TEST_F(DataTablePaneTest, SelectionRowsAreNumberedLineByLine)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Row 12 is given first, yet 地面 of row 11 leads the list below: the lines follow the map's
    // keys and not the order of insertion.
    table->m_mapSelectionRows = {{12, Row(12)}, {11, Row(11)}};
    table->ShowSelectionRows();
    // Related rows count as lines of their own here, so 清理 and 找平 become 3 and 4 instead of 2.1
    // and 2.2.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "2 顶棚", "3 清理", "4 找平"}));
    CVuRaVO& grid = table->Grid();
    for (long line = 1; line <= 4; ++line)
        EXPECT_EQ(grid.RowGetBackColor(line), line % 2 == 1 ? 0xFFFFFF : 0xFFFF96) << line;
    // A refresh writes over the lines there are: their ticks go.
    grid.CellSetChecked(1, 1, 1);
    table->RefreshDataTable();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 地面", "3 顶棚", "3.1 清理", "3.2 找平"}));
    for (long line = 1; line < grid.RowGetCount(); ++line)
        EXPECT_EQ(grid.CellGetChecked(line, 1), 0) << line;
    EXPECT_EQ(grid.RowGetBackColor(table->LineOfRow(Row(12)->listChild[0].get())), 0xFFFFFF);
    EXPECT_EQ(grid.RowGetBackColor(table->LineOfRow(Row(11))), 0xFFFF96);
}

}  // namespace
}  // namespace managertest
