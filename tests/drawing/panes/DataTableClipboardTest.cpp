// The data table's clipboard: copied cells as text, pasted and deleted cells
// written back as one undo step, row groups moved by cut and paste, and a
// refused store or a read-only table changing nothing.
#include "support/GridClipboard.h"
#include "support/DataTableInput.h"
#include "app/VeltranoApp.h"
#include "drawing/RowsWindowFixture.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/ChildFrame.h"
#include "app/project/Review.h"
#include "calc/VariableForm.h"
#include "ui/CommandIds.h"
#include "platform/WxText.h"

#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/grid.h>

namespace managertest {
namespace {

class DataTableClipboardTest : public UndoReplayWindowTest {
protected:
    // Every column shown, the table editable.
    void OpenEditable(const std::function<void(Project&)>& adjust = {})
    {
        ASSERT_NO_FATAL_FAILURE(Open(adjust));
        ShowEveryColumn();
        table->SetupColumns();
        table->ToggleEditable();
    }

    std::string Stored(int id, const char* column) const
    {
        return StoredText(AnyRow(id)->IsChild() ? "RowChild" : "Row", column, id);
    }
    long Column(const char* header) const
    {
        return platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header));
    }
    long Line(int id) const { return table->LineOfRow(AnyRow(id)); }
    std::string Cell(long line, const char* header) const
    {
        return platform::ToUtf8(table->Grid().CellGetValue(line, Column(header)));
    }

    void Select(long top, long left, long bottom, long right)
    {
        testsupport::SelectGridBlock(*table->Grid().GetWindow(), top, left, bottom, right);
    }
    void Key(wxEventType type, long key, bool ctrl)
    {
        CVuRaVOEvent event(type, COutputWnd::kGridId);
        event.nChar = key;
        event.nFlags = ctrl ? CVuRaVOEvent::kKeyControl : 0;
        table->GetEventHandler()->ProcessEvent(event);
    }
    void Ctrl(char key) { Key(EVT_VURAVO_KEY_PRESS, key, true); }
    void DeleteKey()
    {
        Key(EVT_VURAVO_KEY_PRESS, 46, false);
        Key(EVT_VURAVO_KEY_UP, 46, false);
    }

    static void SetClipboard(const char* text) { testsupport::SetClipboardText(wxString::FromUTF8(text)); }
    static std::string Clipboard()
    {
        wxTextDataObject data;
        EXPECT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        return platform::ToUtf8(data.GetText());
    }
};

TEST_F(DataTableClipboardTest, CopiedCellsPasteBackAsTheyWereAndClipboardLinesFillTheirCells)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditable());
    Row(10)->strNeirong = "两\n行";
    ManageFile(view->m_strAppFolderA).Access_UpdataRow(Db(), *Row(10));
    table->RefreshDataTable();

    // 项目特征 and 项目名称 of 墙面 and 踢脚; the line break keeps its cell whole.
    Select(Line(10), Column("项目特征"), Line(20), Column("项目名称"));
    Ctrl('C');
    EXPECT_EQ(Clipboard(), "\"两\n行\"\t墙面\r\n\t踢脚\r\n");
    Select(Line(12), Column("项目特征"), Line(12), Column("项目特征"));
    Ctrl('V');
    EXPECT_EQ(Stored(12, "strNeirong"), "两\n行");
    EXPECT_EQ(Stored(12, "strMingcheng"), "墙面");
    EXPECT_EQ(Stored(21, "strMingcheng"), "踢脚");
    EXPECT_EQ(Cell(Line(12), "项目特征"), "两\n行");
    EXPECT_EQ(Cell(Line(21), "项目名称"), "踢脚");
    // One step for the whole paste.
    ASSERT_EQ(Undo().size(), 1u);
    UndoCommand();
    EXPECT_EQ(Stored(12, "strNeirong"), "");
    EXPECT_EQ(Stored(12, "strMingcheng"), "顶棚");
    EXPECT_EQ(Stored(21, "strMingcheng"), "清理");

    struct Field {
        int row;
        const char* column;
        const char* text;
    };
    const struct {
        const char* what;
        const char* clipboard;
        int row;  // the selected cell: the row's line, under the header
        const char* header;
        std::vector<Field> stored;
    } cases[] = {
        {"one line without a line end", "a\tb", 11, "项目特征", {{11, "strNeirong", "a"}, {11, "strMingcheng", "b"}}},
        {"lines ended by a bare LF", "c\nd\n", 11, "项目名称", {{11, "strMingcheng", "c"}, {12, "strMingcheng", "d"}}},
        {"from the number column on", "9\t\t√\t\t4层\r\n", 11, "序号", {{11, "strFenbu", "4层"}}},
        {"a rule with full-width signs", "（长度）×２\r\n", 11, "计算规则", {{11, "strXGongshi", "(长度)*2"}}},
        {"an empty multiple", "\r\n", 11, "倍数", {{11, "strXishu", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(SetClipboard(c.clipboard));
        const long line = Line(c.row);
        Select(line, Column(c.header), line, Column(c.header));
        Ctrl('V');
        for (const Field& f : c.stored)
            EXPECT_EQ(Stored(f.row, f.column), f.text) << f.row << ' ' << f.column;
    }
    EXPECT_EQ(Cell(0, "项目名称"), "项目名称");
    // The multiple that stayed is told as the data-add page tells it.
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("倍数不能为空！")});
    m_messages.Clear();

    // A clipboard without text pastes nothing.
    const std::size_t steps = Undo().size();
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
    Ctrl('V');
    EXPECT_EQ(Undo().size(), steps);
}

TEST_F(DataTableClipboardTest, LinesPastedIntoUseFillEachGroupAndDeleteEmptiesThemAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditable());
    ASSERT_NO_FATAL_FAILURE(SetClipboard("甲\r\n乙\r\n丙\r\n"));
    Select(Line(10), Column("用途"), Line(10), Column("用途"));
    Ctrl('V');
    const std::pair<int, const char*> uses[] = {{10, "甲"}, {20, "甲"}, {11, "乙"}, {12, "丙"}, {21, "丙"}, {22, "丙"}};
    for (const auto& [id, use] : uses) {
        EXPECT_EQ(Stored(id, "strBeizhu"), use) << id;
        EXPECT_EQ(Cell(Line(id), "用途"), use) << id;
    }
    ASSERT_EQ(Undo().size(), 1u);

    // Only the cells from 楼层 on are written back: 序号 to 关联 alone is nothing.
    Select(1, 0, 6, 3);
    DeleteKey();
    EXPECT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Cell(1, "序号"), "1");

    // 用途 to 倍数 of the three groups would leave each row without its
    // name: every group keeps every cell, and one message names them.
    Select(Line(10), Column("用途"), Line(12), Column("倍数"));
    DeleteKey();
    EXPECT_EQ(Undo().size(), 1u);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8(
                                      "第1行“墙面”的项目名称不能为空，这一行没有修改！\n"
                                      "第2行“地面”的项目名称不能为空，这一行没有修改！\n"
                                      "第3行“顶棚”的项目名称不能为空，这一行没有修改！")});
    m_messages.Clear();
    for (const auto& [id, use] : uses) {
        EXPECT_EQ(Stored(id, "strBeizhu"), use) << id;
        EXPECT_EQ(Cell(Line(id), "用途"), use) << id;
    }
    EXPECT_EQ(Stored(11, "strMingcheng"), "地面");
    EXPECT_EQ(Cell(Line(11), "项目名称"), "地面");

    // The multiples of the three groups stay, told once for the whole delete.
    Select(Line(10), Column("倍数"), Line(12), Column("倍数"));
    DeleteKey();
    EXPECT_EQ(Undo().size(), 1u);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("倍数不能为空！")});
    m_messages.Clear();

    // 用途 of 地面, then its rule, which becomes "X" (its lines' factors
    // count); undone, both come back with the formula.
    const std::string formula = Row(11)->strGong;
    Select(Line(11), Column("用途"), Line(11), Column("用途"));
    DeleteKey();
    Select(Line(11), Column("计算规则"), Line(11), Column("计算规则"));
    DeleteKey();
    ASSERT_EQ(Undo().size(), 3u);
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(Stored(11, "strBeizhu"), "");
    EXPECT_EQ(Stored(11, "strXGongshi"), "X");
    EXPECT_EQ(Cell(Line(11), "计算规则"), "X");
    UndoCommand();
    UndoCommand();
    EXPECT_EQ(Stored(11, "strXGongshi"), "长度");
    EXPECT_EQ(Row(11)->strGong, formula);
    EXPECT_EQ(Stored(11, "strBeizhu"), "乙");

    // In review a pasted room sets its flag as typing does; a pasted
    // thickness sets none.
    view->m_pProject->iShenji = 1;
    for (const char* header : {"房号", "厚度(m)"}) {
        ASSERT_NO_FATAL_FAILURE(SetClipboard("0.3\r\n"));
        Select(Line(11), Column(header), Line(11), Column(header));
        Ctrl('V');
    }
    EXPECT_EQ(Stored(11, "strBuwei"), "0.3");
    EXPECT_EQ(Stored(11, "strHoudu"), "0.3");
    EXPECT_EQ(Stored(11, "strXiugai"), "1000000000000000");
    EXPECT_EQ(table->Grid().CellGetBackColor(Line(11), Column("房号")), 0xF0B0F9);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// An electrical project's lamps marked by hand and added as 灯具 "1+1=2.00"
// (rule 个数), each row with an increment of 1, 地面's formula typed.
// Outside review, Delete over the formulas and increments of 地面 down to
// the lamps: 地面 would lose its quantity, so it keeps every cell, stored
// and shown, and one message names it; the other rows lose their
// increments in one undo step, their formulas from elements stay. In
// review, the lamps' line selected by its number and Delete: the row would
// lose its name, so it keeps everything, in memory and stored, with its
// marks, and one message names it; no step is made.
TEST_F(DataTableClipboardTest, DeleteNeverLeavesARowWithoutItsNameOrQuantity)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditable([this](Project& project) {
        for (const auto& row : project.pTable->listRow)
            ForEachRowPart(*row, [](RowData& part) { part.strDinge = "1"; });
        for (auto& e : elements)
            if (e->iRowNum == 11)
                e->iRowNum = -1;
    }));
    // The project's type as the new-project dialog gives it.
    view->m_pProject->strProjectType = calc::kElectricalProject;
    Row(11)->strGong = "1+1=2";
    ManageFile(view->m_strAppFolderA).Access_UpdataRow(Db(), *Row(11));
    table->RefreshDataTable();
    CPropertiesWnd& page = *frame->m_wndAddPage;
    page.SetPropertyText(page.m_propName, wxString::FromUTF8("灯具"));
    page.SetPropertyText(page.m_propIncrement, wxString::FromUTF8("1"));
    page.SetPropertyText(page.m_propRule, wxString::FromUTF8("个数"));
    page.m_propRule->OnEndEdit();
    Command(frame, cmd::ID_COUNT_MARK);
    ClickOver(*cad, 250, 0);
    ClickOver(*cad, 750, 0);
    Command(frame, cmd::ID_SELECT_MODE);
    ASSERT_EQ(cad->CurrentMeasurement().size(), 2u);
    Command(frame, cmd::ID_ADD_DATA);
    const RowData& lamps = *view->m_pProject->pTable->listRow.back();
    ASSERT_EQ(lamps.strMingcheng, "灯具");
    ASSERT_EQ(lamps.strGong, "1+1=2.00");
    const int id = lamps.iCount;
    const std::string number = Cell(Line(id), "序号");
    // The row as stored, with its marks, and as shown.
    const auto stored = [&](int row) {
        std::string texts;
        for (const char* column : {"strMingcheng", "strXGongshi", "strGong", "strXishu", "strDian", "strDinge",
                                   "strXiugai"})
            texts += Stored(row, column) + "|";
        auto links = Db().Prepare("SELECT COUNT(*) FROM celiangbiao WHERE iRowNum=?");
        links.BindAll(row);
        links.Step();
        return texts + std::to_string(links.GetInt(0));
    };
    const auto shown = [&](int row) {
        std::string texts;
        for (const char* header : {"项目名称", "计算规则", "计算式", "增量", "倍数"})
            texts += Cell(Line(row), header) + "|";
        return texts;
    };
    const std::string floor = stored(11), floorShown = shown(11);
    ASSERT_EQ(floorShown, "地面|长度|1+1|1|1|");
    m_messages.Clear();

    const std::size_t steps = Undo().size();
    ASSERT_EQ(Column("增量"), Column("计算式") + 1);
    Select(Line(11), Column("计算式"), Line(id), Column("增量"));
    DeleteKey();
    EXPECT_EQ(m_messages.Texts(),
              std::vector<wxString>{wxString::FromUTF8("第2行“地面”的计算式不能为空，这一行没有修改！")});
    m_messages.Clear();
    EXPECT_EQ(stored(11), floor);
    EXPECT_EQ(Row(11)->strGong, "1+1=2");
    EXPECT_EQ(shown(11), floorShown);
    for (const int other : {12, 21, 22, id}) {
        EXPECT_EQ(Stored(other, "strDinge"), "") << other;
        EXPECT_EQ(Cell(Line(other), "增量"), "") << other;
        EXPECT_NE(Cell(Line(other), "计算式"), "") << other;
    }
    EXPECT_EQ(lamps.strGong, "1+1=2.00");
    ASSERT_EQ(Undo().size(), steps + 1);
    UndoCommand();
    for (const int other : {12, 21, 22, id})
        EXPECT_EQ(Stored(other, "strDinge"), "1") << other;

    const std::string before = stored(id), shownBefore = shown(id);
    ASSERT_EQ(shownBefore, "灯具|个数|1+1|1|1|");
    ASSERT_TRUE(SwitchReviewOn(frame, *view->m_pProject));
    ASSERT_NO_FATAL_FAILURE(ClickRowHeader(&lamps));
    long top = -1, left = -1, bottom = -1, right = -1;
    ASSERT_TRUE(table->Grid().GridGetSelectRange(&top, &left, &bottom, &right));
    ASSERT_EQ(std::vector<long>({top, bottom, right}),
              std::vector<long>({Line(id), Line(id), table->Grid().ColumnGetCount() - 1}));
    const std::size_t reviewSteps = Undo().size();
    m_mouse.Char(WXK_DELETE);
    testsupport::RunEventLoopFor(100ms);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8(
                                      "第" + number + "行“灯具”的项目名称不能为空，这一行没有修改！")});
    EXPECT_EQ(stored(id), before);
    EXPECT_EQ(lamps.strMingcheng, "灯具");
    EXPECT_EQ(lamps.strXGongshi, "个数");
    EXPECT_EQ(lamps.strGong, "1+1=2.00");
    EXPECT_EQ(lamps.listCL.size(), 2u);
    EXPECT_EQ(shown(id), shownBefore);
    EXPECT_EQ(Undo().size(), reviewSteps);
}

TEST_F(DataTableClipboardTest, CutGroupsMoveBelowTheSelectedGroupAndOneUndoPutsThemBack)
{
    // 地面 has the cut colour as its own.
    ASSERT_NO_FATAL_FAILURE(OpenEditable([](Project& project) { project.pTable->listRow[1]->iRowColor = 0xC8C8C8; }));
    table->RefreshDataTable();
    const auto original = Lines();

    // Both lines of 墙面's group: the group once.
    Select(Line(10), 5, Line(20), 5);
    Ctrl('X');
    EXPECT_EQ(table->Grid().RowGetBackColor(Line(20)), 0xC8C8C8);
    EXPECT_EQ(table->Grid().RowGetBackColor(Line(12)), 0xFFFFFF);
    // Numbered again before the paste, 墙面 has lost the cut colour and 地面
    // shows its own: 墙面 still moves, once, and 地面 stays.
    table->RenumberRows(1);
    ASSERT_EQ(table->Grid().RowGetBackColor(Line(11)), 0xC8C8C8);
    Select(Line(22), 5, Line(22), 5);
    Ctrl('V');
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "2 顶棚", "2.1 清理", "2.2 找平", "3 墙面", "3.1 踢脚"}));
    EXPECT_EQ(table->Grid().RowGetBackColor(Line(20)), 0x00FF00);
    for (const auto& [id, order] : {std::pair{11, 1}, {12, 2}, {10, 3}}) {
        EXPECT_EQ(Row(id)->iShunxu, order) << id;
        EXPECT_EQ(Stored(id, "iShunxu"), std::to_string(order)) << id;
    }
    ASSERT_EQ(Undo().size(), 1u);

    UndoCommand();
    EXPECT_EQ(Lines(), original);
    for (const auto& [id, order] : {std::pair{10, 1}, {11, 2}, {12, 3}})
        EXPECT_EQ(Stored(id, "iShunxu"), std::to_string(order)) << id;

    // With no data line selected the groups go to the top.
    Select(Line(12), 5, Line(12), 5);
    Ctrl('X');
    Select(0, 5, 0, 5);
    Ctrl('V');
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 顶棚", "1.1 清理", "1.2 找平", "2 墙面", "2.1 踢脚", "3 地面"}));

    // Ticking all lines colours over the cut: the paste moves nothing.
    const std::size_t steps = Undo().size();
    Select(Line(11), 5, Line(11), 5);
    Ctrl('X');
    wxCommandEvent tickAll(wxEVT_MENU, 32788);
    table->GetEventHandler()->ProcessEvent(tickAll);
    Select(0, 5, 0, 5);
    Ctrl('V');
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 顶棚", "1.1 清理", "1.2 找平", "2 墙面", "2.1 踢脚", "3 地面"}));
    EXPECT_EQ(Undo().size(), steps);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// Order numbers run through the project: inserting and moving rows in one
// drawing numbers its rows with numbers the other drawing's rows do not
// hold, and those keep theirs.
TEST_F(DataTableClipboardTest, InsertedAndMovedRowsKeepOrderNumbersUniqueAcrossDrawings)
{
    // 一层's rows hold 1, 3 and 5, 二层's 2 and 4.
    ASSERT_NO_FATAL_FAILURE(OpenEditable([](Project& project) {
        TableClass& rows = *project.pTable;
        rows.listRow[1]->iShunxu = 3;
        rows.listRow[2]->iShunxu = 5;
        for (const auto& [id, order] : {std::pair{30, 2}, {31, 4}}) {
            auto other = NewRow(id, order, "楼梯");
            other->strDrawName = "二层";
            rows.listRow.push_back(std::move(other));
        }
    }));
    const auto stored = [this] {
        std::string out;
        auto q = Db().Prepare("SELECT iCount, iShunxu FROM Row ORDER BY iShunxu, iCount");
        while (q.Step())
            out += std::to_string(q.GetInt(0)) + ":" + std::to_string(q.GetInt(1)) + " ";
        return out;
    };

    // Two empty rows below 墙面, first and second.
    const std::string first = std::to_string(view->m_pProject->pTable->iRowCount + 1);
    const std::string second = std::to_string(view->m_pProject->pTable->iRowCount + 2);
    table->Grid().GridSelectRow(Line(10));
    table->RowsToAddBox().SetValue("2");
    TableCommand(32998);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 ", "3 ", "4 地面", "5 顶棚", "5.1 清理",
                                                 "5.2 找平"}));
    const std::string inserted = "10:1 30:2 " + first + ":3 31:4 " + second + ":5 11:6 12:7 ";
    EXPECT_EQ(stored(), inserted);
    EXPECT_EQ(Row(12)->iShunxu, 7);

    // 顶棚 cut and pasted to the top.
    Select(Line(12), 5, Line(12), 5);
    Ctrl('X');
    Select(0, 5, 0, 5);
    Ctrl('V');
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 顶棚", "1.1 清理", "1.2 找平", "2 墙面", "2.1 踢脚", "3 ", "4 ",
                                                 "5 地面"}));
    EXPECT_EQ(stored(), "12:1 30:2 10:3 31:4 " + first + ":5 " + second + ":6 11:7 ");
    for (const auto& [id, order] : {std::pair{12, 1}, {30, 2}, {10, 3}, {31, 4}, {11, 7}})
        EXPECT_EQ(Row(id)->iShunxu, order) << id;
    EXPECT_EQ(frame->m_wndAddPage->NextRowOrder(), 8);
    EXPECT_TRUE(m_messages.Shown().empty());

    UndoCommand();
    EXPECT_EQ(stored(), inserted);
}

TEST_F(DataTableClipboardTest, ARefusedPasteOrMoveChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditable());
    ASSERT_NO_FATAL_FAILURE(SetClipboard("甲\r\n乙\r\n丙\r\n"));
    const std::string before = Dump();
    Select(Line(10), Column("用途"), Line(10), Column("用途"));

    table->ToggleEditable();
    Ctrl('V');
    DeleteKey();
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("不可编辑状态下，不允许粘贴数据到单元格！"),
                                                         wxString::FromUTF8("不可编辑状态下，不允许删除单元格上的数据！")}));
    table->ToggleEditable();

    // The database takes the first rows' writes, then refuses 顶棚's.
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON Row WHEN OLD.iCount = 12 "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")
        .Run();
    m_messages.Clear();
    Ctrl('V');
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    for (int id : {10, 20, 11, 12}) {
        EXPECT_EQ(AnyRow(id)->strBeizhu, "") << id;
        EXPECT_EQ(Stored(id, "strBeizhu"), "") << id;
        EXPECT_EQ(Cell(Line(id), "用途"), "") << id;
    }

    m_messages.Clear();
    Select(Line(10), 5, Line(10), 5);
    Ctrl('X');
    Select(Line(22), 5, Line(22), 5);
    Ctrl('V');
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(table->Grid().RowGetBackColor(Line(10)), 0xFFFFFF);
    EXPECT_TRUE(Undo().empty());
    EXPECT_EQ(Dump(), before);
}

// Rows kept with 2 decimals whose 小数点 cell is emptied in the data table,
// by Delete, by typing it empty or by pasting an empty cell: a main row of
// four lengths, the related row that takes its G, a related row of its own
// lengths and a circuit's row (长度*3 over a line and a riser, as 电气快速布线
// makes it) each keep the formula, 小计 and 合计 that 2 decimals give; the
// lengths are never cut to whole numbers (5.70+5.20+4.82+2.99 as 5+5+4+2).
TEST_F(DataTableClipboardTest, AnEmptiedDecimalsCellKeepsWhatTwoDecimalsGive)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditable([this](Project& project) {
        // 墙面 (10) over four lines, its 踢脚 (20) G*2; 顶棚 (12) a circuit
        // of three wires over a line and a riser, its 清理 (21) of its own
        // lengths.
        for (const auto& e : elements) {
            static const std::map<int, const char*> lengths = {{1, "5.7"}, {2, "5.2"}, {3, "4.82"}, {4, "2.99"}};
            if (const auto at = lengths.find(e->iNum); at != lengths.end()) {
                e->strL = at->second;
                e->iRowNum = 10;
            }
        }
        auto riser = std::make_unique<CCeliangLine>();
        riser->iNum = 7;
        riser->iFlag = 2;
        riser->iRowNum = 12;
        riser->strL = "1";
        riser->strX = "3.15";
        riser->strDrawName = "一层";
        riser->color = CeliangColor{12, 20, 30};
        elements.push_back(std::move(riser));
        for (const auto& main : project.pTable->listRow) {
            main->strDian = "2";
            for (const auto& child : main->listChild)
                child->strDian = "2";
            if (main->iCount == 10) {
                main->listCL = {1, 2, 3, 4};
                main->listChild.front()->strXGongshi = "G*2";
            } else if (main->iCount == 11) {
                main->listCL.clear();
            } else if (main->iCount == 12) {
                main->strXGongshi = "长度*3";
                main->listCL = {6, 7};
            }
        }
    }));
    const auto shown = [this](int id) {
        const long line = Line(id);
        return Cell(line, "计算式") + " | " + Cell(line, "小计") + " | " + Cell(line, "合计");
    };
    const std::map<int, std::string> twoDecimals = {
        {10, "5.70+5.20+4.82+2.99 | 18.71 | 18.71"},
        {20, "18.71*2 | 37.42 | 37.42"},
        {12, "(6.00+1.00*3.15)*3 | 27.45 | 27.45"},
        {21, "(6.00+1.00*3.15) | 9.15 | 9.15"},
    };
    for (const auto& [id, texts] : twoDecimals)
        ASSERT_EQ(shown(id), texts) << id;
    struct Case {
        const char* name;
        int row;
        std::function<void()> empty;
    };
    const auto selectDecimals = [this](int id) {
        Select(Line(id), Column("小数点"), Line(id), Column("小数点"));
    };
    const Case cases[] = {
        {"Delete on a main row", 10, [&] {
             selectDecimals(10);
             DeleteKey();
         }},
        {"typed empty on its related row of G", 20,
         [&] { testsupport::EndCellEdit(*table, Line(20), Column("小数点"), ""); }},
        {"an empty cell pasted on a circuit's row", 12, [&] {
             SetClipboard("\r\n");
             selectDecimals(12);
             Ctrl('V');
         }},
        {"Delete on a related row of its own lengths", 21, [&] {
             selectDecimals(21);
             DeleteKey();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t steps = Undo().size();
        c.empty();
        EXPECT_EQ(Undo().size(), steps + 1);
        EXPECT_EQ(Stored(c.row, "strDian"), "");
        EXPECT_EQ(Cell(Line(c.row), "小数点"), "");
        for (const auto& [id, texts] : twoDecimals)
            EXPECT_EQ(shown(id), texts) << id;
        EXPECT_EQ(Stored(c.row, "strGong").substr(0, twoDecimals.at(c.row).find(' ')),
                  twoDecimals.at(c.row).substr(0, twoDecimals.at(c.row).find(' ')));
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

}  // namespace
}  // namespace managertest
