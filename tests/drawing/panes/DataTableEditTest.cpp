// The data table's typed cell edits (stored, flagged in review, one undo
// step each, bad input put back) and its row commands (ticks, marks, only
// the ticked rows, the elements of a row's group).
#include "app/VeltranoApp.h"
#include "drawing/RowsWindowFixture.h"
#include "drawing/ChildFrame.h"
#include "platform/WxText.h"

namespace managertest {
namespace {

class DataTableEditTest : public UndoReplayWindowTest {
protected:
    // Every column shown, so that each can be typed into.
    void OpenWithColumns(const std::function<void(Project&)>& adjust = {})
    {
        ASSERT_NO_FATAL_FAILURE(Open(adjust));
        ShowEveryColumn();
        table->SetupColumns();
    }


    long Column(const char* header) const
    {
        const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header), 4);
        EXPECT_GE(column, 4) << header;
        return column;
    }
    std::string Cell(const RowData* row, const char* header) const
    {
        return platform::ToUtf8(table->Grid().CellGetValue(table->LineOfRow(row), Column(header)));
    }
    // The text typed into the row's cell, as the grid reports the end of an edit.
    void Type(const RowData* row, const char* header, const char* text)
    {
        const long line = table->LineOfRow(row);
        ASSERT_GE(line, 1);
        table->Grid().CellSetValue(line, Column(header), wxString::FromUTF8(text));
        CVuRaVOEvent event(EVT_VURAVO_CELL_END_EDIT, COutputWnd::kGridId);
        event.nRow = line;
        event.nCol = Column(header);
        event.nType = 1;
        table->GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(DataTableEditTest, TypedCellsAreStoredAsOneUndoStepOrPutBack)
{
    // Row 11 without elements: its formula is typed.
    ASSERT_NO_FATAL_FAILURE(OpenWithColumns([this](Project&) {
        for (auto& e : elements)
            if (e->iRowNum == 11)
                e->iRowNum = -1;
    }));
    Row(11)->strGong = "1+1=2";
    ManageFile(view->m_strAppFolderA).Access_UpdataRow(Db(), *Row(11));
    table->RefreshDataTable();
    struct Case {
        const char* name;
        int row;
        const char* header;
        const char* typed;
        const char* field;   // the row's field afterwards, as stored
        const char* stored;  // column of Row or RowChild
        const char* cell;    // the cell afterwards
        bool step;
        const char* message = "";  // why the cell was put back, as the data-add page says it
    };
    const char* const decimals = "小数点只能是0到5中的一个数字！";
    const Case cases[] = {
        {"a floor", 10, "楼层", " 3层 ", "3层", "strFenbu", "3层", true},
        {"a related row's use", 20, "用途", "保洁", "保洁", "strBeizhu", "保洁", true},
        {"the same name again", 10, "项目名称", "墙面", "墙面", "strMingcheng", "墙面", false},
        {"decimals out of range", 10, "小数点", "7", "", "strDian", "", false, decimals},
        {"two-digit decimals", 10, "小数点", "12", "", "strDian", "", false, decimals},
        {"decimals", 10, "小数点", "3", "3", "strDian", "3", true},
        {"no decimals: the default 2", 10, "小数点", "", "", "strDian", "", true},
        {"decimals again", 10, "小数点", "3", "3", "strDian", "3", true},
        {"an empty multiple", 10, "倍数", "", "1", "strXishu", "1", false, "倍数不能为空！"},
        {"an empty name", 10, "项目名称", "", "墙面", "strMingcheng", "墙面", false,
         "第1行“墙面”的项目名称不能为空，这一行没有修改！"},
        {"a name of full-width blanks", 10, "项目名称", "\u3000\u3000", "墙面", "strMingcheng", "墙面", false,
         "第1行“墙面”的项目名称不能为空，这一行没有修改！"},
        {"a formula without a value", 11, "计算式", "2*", "1+1=2", "strGong", "1+1", false,
         "第2行“地面”的计算式为“2*”时算不出工程量，这一行没有修改！"},
        {"a multiple", 10, "倍数", "2", "2", "strXishu", "2", true},
        {"a multiple naming no variable", 10, "倍数", "abc", "2", "strXishu", "2", false,
         "倍数“abc”中有没有值的名称！"},
        {"a multiple dividing by 0", 10, "倍数", "1/0", "2", "strXishu", "2", false, "倍数“1/0”中的除数为0！"},
        {"a multiple too big", 10, "倍数", "1e400", "2", "strXishu", "2", false, "倍数“1e400”的数值太大！"},
        {"an increment naming no variable", 10, "增量", "{墙&抹灰}", "", "strDinge", "", false,
         "增量中的变量“墙&抹灰”没有值！"},
        {"a deduction that is no formula", 10, "扣减", "2*", "", "strQingdan", "", false,
         "扣减“2*”不是数字或算式！"},
        {"an empty rule", 11, "计算规则", "", "面积", "strXGongshi", "面积", true},
        {"a thickness", 10, "厚度(m)", "0.2", "0.2", "strHoudu", "0.2", true},
        {"a D value", 10, "D值", "25", "25", "strXR", "25", true},
        {"a typed formula", 11, "计算式", "2*3=5", "2*3=6.00", "strGong", "2*3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowData* row = AnyRow(c.row);
        const std::size_t steps = Undo().size();
        m_messages.Clear();
        ASSERT_NO_FATAL_FAILURE(Type(row, c.header, c.typed));
        EXPECT_EQ(Undo().size(), steps + (c.step ? 1 : 0));
        EXPECT_EQ(StoredText(row->IsChild() ? "RowChild" : "Row", c.stored, c.row), c.field);
        EXPECT_EQ(Cell(row, c.header), c.cell);
        EXPECT_EQ(m_messages.Texts(),
                  *c.message ? std::vector<wxString>{wxString::FromUTF8(c.message)} : std::vector<wxString>{});
    }
    m_messages.Clear();

    // A row whose formula comes from its elements keeps it.
    const std::string wall = Row(10)->strGong;
    ASSERT_NO_FATAL_FAILURE(Type(Row(10), "计算式", "9"));
    EXPECT_EQ(Row(10)->strGong, wall);
    EXPECT_EQ(Cell(Row(10), "计算式"), wall.substr(0, wall.find('=')));

    // Each typed change is its own step: undoing the formula's and then
    // the D value's and so on back to the floor's leaves everything stored.
    std::size_t steps = Undo().size();
    ASSERT_EQ(steps, 10u);
    while (steps-- > 1)
        UndoCommand();
    EXPECT_EQ(Row(11)->strGong, "1+1=2");
    EXPECT_EQ(StoredText("Row", "strGong", 11), "1+1=2");
    EXPECT_EQ(Row(10)->strDian, "");
    EXPECT_EQ(Row(10)->strFenbu, "3层");
    UndoCommand();
    EXPECT_EQ(Row(10)->strFenbu, "");
    EXPECT_EQ(StoredText("Row", "strFenbu", 10), "");
    EXPECT_EQ(Cell(Row(10), "楼层"), "");
    EXPECT_TRUE(m_messages.Shown().empty());
}

// A formula that cannot be built for want of its parameters is never
// stored as the message: a new empty row given a rule keeps no formula, a
// related rule mixing G with element values keeps the related row's
// formula, and the user is told once per edit.
TEST_F(DataTableEditTest, AFormulaWithoutParametersIsToldNotStored)
{
    // 顶棚 without elements: its related row 清理 follows from its rule.
    ASSERT_NO_FATAL_FAILURE(OpenWithColumns([this](Project&) {
        for (auto& e : elements)
            if (e->iRowNum == 12)
                e->iRowNum = -1;
    }));
    const wxString told = wxString::FromUTF8("等参数为空，请检查蓝色测量图元并赋值");
    // A new empty row has no formula.
    const int id = view->m_pProject->pTable->iRowCount + 1;
    table->Grid().GridSelectRow(table->LineOfRow(Row(12)));
    TableCommand(32998);
    RowData* fresh = Row(id);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->strGong, "");

    const struct {
        int row;   // 0: the new row
        const char* header;
        const char* typed;
        const char* formula;   // stored afterwards; null: as it was
        bool toldAgain;
    } cases[] = {
        {0, "计算规则", "长度*2", "", true},
        {0, "小数点", "3", "", true},
        {0, "计算式", "2*3", "2*3=6.000", false},
        {21, "计算规则", "G*X", nullptr, true},
    };
    std::size_t messages = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " " + c.typed);
        RowData* row = AnyRow(c.row == 0 ? id : c.row);
        const std::size_t steps = Undo().size();
        const std::string formula = c.formula ? c.formula : row->strGong;
        ASSERT_NO_FATAL_FAILURE(Type(row, c.header, c.typed));
        EXPECT_EQ(Undo().size(), steps + 1) << "the edit itself is stored";
        EXPECT_EQ(row->strGong, formula);
        EXPECT_EQ(StoredText(row->IsChild() ? "RowChild" : "Row", "strGong", row->iCount), formula);
        messages += c.toldAgain ? 1 : 0;
        ASSERT_EQ(m_messages.Texts().size(), messages);
        if (c.toldAgain) {
            EXPECT_EQ(m_messages.Texts().back(), told);
        }
    }
    EXPECT_EQ(StoredText("Row", "strXGongshi", id), "长度*2");
    EXPECT_EQ(StoredText("RowChild", "strXGongshi", 21), "G*X");
}

TEST_F(DataTableEditTest, ReviewModeFlagsAndMarksChangedCells)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithColumns([](Project& project) {
        project.pTable->listRow[1]->iDelFlag = 2;  // 地面, added in review
    }));
    view->m_pProject->iShenji = 1;
    ASSERT_NO_FATAL_FAILURE(Type(Row(10), "楼层", "3层"));
    EXPECT_EQ(Row(10)->strXiugai, "0100000000000000");
    EXPECT_EQ(StoredText("Row", "strXiugai", 10), "0100000000000000");
    const long line = table->LineOfRow(Row(10));
    EXPECT_EQ(table->Grid().CellGetBackColor(line, Column("楼层")), 0xF0B0F9);

    // Decimals set no flag; a later edit keeps the earlier flag and its mark.
    ASSERT_NO_FATAL_FAILURE(Type(Row(10), "小数点", "3"));
    ASSERT_NO_FATAL_FAILURE(Type(Row(10), "房号", "A1"));
    EXPECT_EQ(StoredText("Row", "strXiugai", 10), "1100000000000000");
    EXPECT_EQ(table->Grid().CellGetBackColor(line, Column("楼层")), 0xF0B0F9);
    EXPECT_EQ(table->Grid().CellGetBackColor(line, Column("房号")), 0xF0B0F9);

    // A row added in review is stored but neither flagged nor marked.
    ASSERT_NO_FATAL_FAILURE(Type(Row(11), "楼层", "3层"));
    EXPECT_EQ(StoredText("Row", "strFenbu", 11), "3层");
    EXPECT_EQ(StoredText("Row", "strXiugai", 11), "");
    EXPECT_NE(table->Grid().CellGetBackColor(table->LineOfRow(Row(11)), Column("楼层")), 0xF0B0F9);
}

TEST_F(DataTableEditTest, RefusedWritesChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithColumns([](Project& project) {
        project.pTable->listRow[0]->strFlag = "1";
    }));
    table->Grid().GridSelectRow(table->LineOfRow(Row(10)));
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON Row BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    const std::string before = Dump();

    TableCommand(37455);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Row(10)->strFlag, "1");
    EXPECT_EQ(platform::ToUtf8(table->Grid().CellGetValue(table->LineOfRow(Row(10)), 2)), "√");

    m_messages.Clear();
    ASSERT_NO_FATAL_FAILURE(Type(Row(10), "小数点", "3"));
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Row(10)->strDian, "");
    EXPECT_EQ(Cell(Row(10), "小数点"), "");
    EXPECT_TRUE(Undo().empty());
    EXPECT_EQ(Dump(), before);

    // Once the database takes writes again, the marks go.
    Db().Prepare("DROP TRIGGER refuse").Run();
    m_messages.Clear();
    TableCommand(37455);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(StoredText("Row", "strFlag", 10), "0");
    EXPECT_EQ(platform::ToUtf8(table->Grid().CellGetValue(table->LineOfRow(Row(10)), 2)), "");
}

TEST_F(DataTableEditTest, TicksAndTheTickedRowsAlone)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithColumns());
    CVuRaVO& grid = table->Grid();
    grid.CellSetChecked(2, 1, 1);
    grid.CellSetChecked(4, 1, 1);
    TableCommand(32992);  // invert
    EXPECT_EQ(TickedLines(), (std::vector<long>{1, 3, 5, 6}));
    EXPECT_EQ(grid.RowGetBackColor(1), 0x00FFFF);
    EXPECT_EQ(grid.RowGetBackColor(2), 0xFFFFFF);
    TableCommand(32993);  // untick all
    EXPECT_TRUE(TickedLines().empty());
    grid.GridSelectRow(3);
    TableCommand(37423);  // tick the selected rows
    EXPECT_EQ(TickedLines(), (std::vector<long>{3}));
    TableCommand(32788);  // tick all
    EXPECT_EQ(TickedLines().size(), 6u);

    // Lines 2 (踢脚, a related row of 墙面) and 4 (顶棚) stay, still ticked;
    // the drawing shows the elements of their groups only.
    TableCommand(32993);
    grid.CellSetChecked(2, 1, 1);
    grid.CellSetChecked(4, 1, 1);
    TableCommand(32994);
    ASSERT_EQ(grid.RowGetCount(), 3);
    EXPECT_EQ(table->RowOfLine(1), AnyRow(20));
    EXPECT_EQ(table->RowOfLine(2), Row(12));
    EXPECT_EQ(TickedLines(), (std::vector<long>{1, 2}));
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(element[n]->m_bShown, n == 1 || n == 2 || n == 6 ? 1 : 0) << n;

    // 删除勾选行 and the like read these ticks; refresh brings every row back.
    TableCommand(32787);
    EXPECT_EQ(grid.RowGetCount(), 7);
}

TEST_F(DataTableEditTest, GroupElementsOfTheSelectedRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithColumns([this](Project&) {
        for (auto& e : elements)
            if (e->iRowNum == 11)
                e->iRowNum = -1;
    }));
    TableCommand(33004);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("请选中要查找的数据行！")}));
    m_messages.Clear();

    // A related row stands for its main row's elements.
    table->Grid().GridSelectRow(table->LineOfRow(AnyRow(20)));
    TableCommand(33004);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(element[n]->m_bShown, n <= 2 ? 1 : 0) << n;
    table->Grid().GridSelectRow(table->LineOfRow(Row(12)));
    TableCommand(33005);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{element[6]}));

    table->Grid().GridSelectRow(table->LineOfRow(Row(11)));
    TableCommand(33005);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("没有图元与这行数据相关连！")}));
}

}  // namespace
}  // namespace managertest
