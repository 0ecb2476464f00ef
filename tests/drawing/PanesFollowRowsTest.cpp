// What the drawing window shows of its rows beside the data table follows
// every change of them, whichever command made it: the formula pane shows
// the chosen row as it is now, and the manager's information rows count the
// drawing's rows as they are now. A user measures and adds a row, types into
// the data table, stretches a measured line and undoes it, and reads the
// pane and the counts after each step.
//   row 10 墙面 (elements 1, 2) with related row 20 踢脚
//   row 11 地面: element 3 (2000,2000)-(6000,2000), element 4 (2000,6000)-(7000,6000)
//   row 12 顶棚 (element 6) with related rows 21 清理, 22 找平
#include "drawing/RowsWindowFixture.h"
#include "drawing/ChildFrame.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace managertest;

namespace {

class PanesFollowRowsTest : public UndoReplayWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // The walls the measuring and the stretch snap to.
        MakePlan({{"墙", {0, 0}, {10000, 0}}, {"墙", {10000, 0}, {10000, 8000}}, {"墙", {8000, 2000}, {8000, 4000}}});
    }

    void OpenWithLines()
    {
        ASSERT_NO_FATAL_FAILURE(Open([this](Project&) {
            for (auto& e : elements) {
                if (e->iNum == 3)
                    Place(*e, {2000, 2000}, {6000, 2000}, "4.000000");
                if (e->iNum == 4)
                    Place(*e, {2000, 6000}, {7000, 6000}, "5.000000");
            }
        }));
        view->m_pDrawing->strBilichi = "1:1";
        view->OnDrawingEvent(196, 0);
        ShowEveryColumn();
        table->SetupColumns();
        testsupport::RunEventLoopFor(50ms);
    }

    static void Place(CCeliangLine& e, CadPoint from, CadPoint to, const char* length)
    {
        e.dbBx = from.x, e.dbBy = from.y, e.dbEx = to.x, e.dbEy = to.y;
        e.dbPosX = (from.x + to.x) / 2, e.dbPosY = (from.y + to.y) / 2;
        e.strL = length;
    }

    // The formula pane's text as the user reads it, once the window has
    // caught up with what was done.
    std::string FormulaPane()
    {
        testsupport::RunEventLoopFor(50ms);
        return platform::ToUtf8(frame->m_wndJisuanshi->FormulaText()->GetValue());
    }
    // The manager's counts of the drawing's rows, once the window has
    // caught up with what was done.
    std::vector<std::string> Counts()
    {
        testsupport::RunEventLoopFor(50ms);
        std::vector<std::string> rows = Rows();
        rows.resize(std::min<std::size_t>(rows.size(), 2));
        return rows;
    }
    // The data table's cell of a row, as shown.
    std::string Cell(const RowData* row, const char* header) const
    {
        const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header), 4);
        EXPECT_GE(column, 4) << header;
        return platform::ToUtf8(table->Grid().CellGetValue(table->LineOfRow(row), column));
    }
    // Text typed into the row's cell and ended with Enter, with the
    // table's editing switched on.
    void TypeIntoCell(const RowData* row, const char* header, const char* text)
    {
        ASSERT_NO_FATAL_FAILURE(ClickCell(row, header));
        wxGrid* grid = table->Grid().GetWindow();
        m_mouse.Text(text);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return grid->IsCellEditControlShown(); }, 3s));
        m_mouse.Char(WXK_RETURN);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !grid->IsCellEditControlShown(); }, 3s));
        testsupport::RunEventLoopFor(50ms);
    }
    RowData* LastRow() const { return view->m_pProject->pTable->listRow.back().get(); }
};

// Adding, typing into the table and undoing both: the pane shows the row
// of the line the table shows chosen, the counts are the drawing's.
TEST_F(PanesFollowRowsTest, ThePaneAndTheCountsFollowAnAddAnEditAndTheirUndo)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithLines());
    // The double click that opened the window showed the drawing's counts.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程量组数|3", "2|工程量条数|6", "3|对应文件|YZN1",
                                                "4|横向比例|1:100", "5|纵向比例|1:50", "6|图纸缩放|未缩放"}));
    ASSERT_NO_FATAL_FAILURE(ClickCell(Row(10), "项目名称"));
    EXPECT_EQ(FormulaPane(), "2.00+3.00");

    // A wall measured with the ruler and added with Enter.
    CPropertiesWnd& page = *frame->m_wndAddPage;
    page.SetPropertyText(page.m_propName, wxString::FromUTF8("踢脚线"));
    page.SetPropertyText(page.m_propRule, wxString::FromUTF8("长度*2"));
    page.SetPropertyText(page.m_propDecimals, "2");
    cad->SetFocus();
    m_mouse.Char(WXK_F4);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 4; }, 3s));
    ClickOver(*cad, 0, 0);
    ClickOver(*cad, 10000, 0);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->CurrentCount() == 1; }, 3s));
    m_mouse.Char(WXK_ESCAPE);
    testsupport::RunEventLoopFor(50ms);
    cad->SetFocus();
    const std::size_t rows = view->m_pProject->pTable->listRow.size();
    m_mouse.Char(WXK_RETURN);
    ASSERT_TRUE(testsupport::RunEventLoopUntil(
        [&] { return view->m_pProject->pTable->listRow.size() == rows + 1; }, 3s));
    RowData* added = LastRow();
    EXPECT_EQ(added->strMingcheng, "踢脚线");
    EXPECT_EQ(FormulaPane(), "10.00*2");
    EXPECT_EQ(Cell(added, "计算式"), "10.00*2");
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1|工程量组数|4", "2|工程量条数|7"}));

    // Its decimals typed into the table: the formula has three.
    TableCommand(37471);   // 编辑状态
    ASSERT_NO_FATAL_FAILURE(TypeIntoCell(added, "小数点", "3"));
    EXPECT_EQ(added->strDian, "3");
    EXPECT_EQ(Cell(added, "计算式"), "10.000*2");
    EXPECT_EQ(FormulaPane(), "10.000*2");
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1|工程量组数|4", "2|工程量条数|7"}));

    // Undone twice: the decimals, then the row itself.
    UndoCommand();
    EXPECT_EQ(FormulaPane(), "10.00*2");
    UndoCommand();
    EXPECT_EQ(view->m_pProject->pTable->listRow.size(), rows);
    // The row is gone: the pane shows the row of the line chosen now.
    long line = -1, left = -1, bottom = -1, right = -1;
    table->Grid().GridGetSelectRange(&line, &left, &bottom, &right);
    const RowData* chosen = table->RowOfLine(line);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->strMingcheng, "找平");
    EXPECT_EQ(FormulaPane(), "6.00");
    EXPECT_EQ(Cell(chosen, "计算式"), "6.00");
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1|工程量组数|3", "2|工程量条数|6"}));
    EXPECT_TRUE(m_messages.Shown().empty());
}

// A line of row 11 stretched in mode 20 and the stretch undone: the pane
// shows the longer line, then the line as it was.
TEST_F(PanesFollowRowsTest, ThePaneFollowsAStretchAndItsUndo)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithLines());
    ASSERT_NO_FATAL_FAILURE(ClickCell(Row(11), "项目名称"));
    EXPECT_EQ(FormulaPane(), "4.00+5.00");

    Command(frame, 37269);  // 移动测量图元位置
    ASSERT_EQ(cad->MouseMode(), 20);
    DragOver(*cad, {6000, 2000}, {8000, 2000});
    ASSERT_EQ(Row(11)->strGong.substr(0, 9), "6.00+5.00");
    EXPECT_EQ(FormulaPane(), "6.00+5.00");

    UndoCommand();
    EXPECT_EQ(Row(11)->strGong.substr(0, 9), "4.00+5.00");
    EXPECT_EQ(Cell(Row(11), "计算式"), "4.00+5.00");
    EXPECT_EQ(FormulaPane(), "4.00+5.00");
    RedoCommand();
    EXPECT_EQ(FormulaPane(), "6.00+5.00");
    EXPECT_TRUE(m_messages.Shown().empty());
}

}  // namespace
