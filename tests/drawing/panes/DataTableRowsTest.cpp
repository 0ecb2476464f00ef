// The data table's rows: empty rows inserted below a group, ticked and
// selected rows deleted with their elements (flagged instead in review
// mode) and flagged rows restored.
#include "drawing/RowsWindowFixture.h"
#include "drawing/ChildFrame.h"
#include "Ordaline/ManageFile.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"

#include <wx/msgdlg.h>  // before the generic box, which derives from its base
#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace managertest {
namespace {

class DataTableRowsTest : public UndoReplayWindowTest {
protected:
    // Main rows by stored order: "id:order" with the stored rule.
    std::string StoredOrders() const
    {
        std::string out;
        auto q = Db().Prepare("SELECT iCount, iShunxu, strXGongshi FROM Row ORDER BY iShunxu");
        while (q.Step())
            out += std::to_string(q.GetInt(0)) + ":" + std::to_string(q.GetInt(1)) + q.GetText(2) + " ";
        return out;
    }
    void Tick(const RowData* row) { table->Grid().CellSetChecked(table->LineOfRow(row), 1, 1); }
    int StoredFlag(const char* tableName, int id) const { return std::stoi(StoredText(tableName, "iDelFlag", id)); }
    unsigned LineColour(const RowData* row) const
    {
        return table->Grid().RowGetBackColor(table->LineOfRow(row));
    }

    // Three empty rows inserted with `selected` the selected line (0 the
    // header): the lines and the stored main rows "id:order rule" after.
    void InsertThree(long selected, const std::vector<std::string>& lines, const char* orders)
    {
        ASSERT_NO_FATAL_FAILURE(Open([](Project& project) { project.pTable->iRowCount = 22; }));
        table->Grid().GridSelectRow(selected);
        table->InsertEmptyRows(3);
        EXPECT_EQ(Lines(), lines);
        EXPECT_EQ(StoredOrders(), orders);
        EXPECT_EQ(StoredText("Row", "strDian", 24), "2");
        EXPECT_EQ(StoredText("Row", "strXishu", 24), "1");
        EXPECT_EQ(view->m_pProject->pTable->iRowCount, 25);
        long line = -1, column = -1;
        ASSERT_TRUE(table->Grid().GridGetSelectedCell(0, &line, &column));
        EXPECT_EQ(table->RowOfLine(line), Row(23));
        // 撤销 takes them out again.
        UndoCommand();
        EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
        EXPECT_EQ(Lines().size(), 6u);
    }
};

TEST_F(DataTableRowsTest, EmptyRowsGoBelowTheSecondRelatedRowOfTheSelectedMainRow)
{
    InsertThree(4, {"1 墙面", "1.1 踢脚", "2 地面", "3 顶棚", "3.1 清理", "3.2 找平", "4 ", "5 ", "6 "},
                "10:1长度 11:2长度 12:3长度 23:4面积 24:5面积 25:6面积 ");
}

TEST_F(DataTableRowsTest, EmptyRowsGoBelowTheGroupOfASelectedRelatedRowAndRenumberTheRest)
{
    InsertThree(2, {"1 墙面", "1.1 踢脚", "2 ", "3 ", "4 ", "5 地面", "6 顶棚", "6.1 清理", "6.2 找平"},
                "10:1长度 23:2面积 24:3面积 25:4面积 11:5长度 12:6长度 ");
}

TEST_F(DataTableRowsTest, EmptyRowsBelowTheHeaderComeFirst)
{
    InsertThree(0, {"1 ", "2 ", "3 ", "4 墙面", "4.1 踢脚", "5 地面", "6 顶棚", "6.1 清理", "6.2 找平"},
                "23:1面积 24:2面积 25:3面积 10:4长度 11:5长度 12:6长度 ");
}

TEST_F(DataTableRowsTest, RowsInsertedInReviewAreMarkedAsAddedByIt)
{
    ASSERT_NO_FATAL_FAILURE(Open([](Project& project) { project.pTable->iRowCount = 22; }));
    view->m_pProject->iShenji = 1;
    table->Grid().GridSelectRow(1);
    table->InsertEmptyRows(1);
    ASSERT_NE(Row(23), nullptr);
    EXPECT_EQ(Row(23)->iDelFlag, 2);
    EXPECT_EQ(StoredFlag("Row", 23), 2);
    view->m_pProject->iShenji = 0;
}

TEST_F(DataTableRowsTest, RowCountBoxTextGivesAtLeastOneRow)
{
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"-2", 1}, {"abc", 1}, {"", 1}, {"10", 10}, {"3行", 3}};
    for (const auto& [text, rows] : cases)
        EXPECT_EQ(COutputWnd::RowsToAddFrom(wxString::FromUTF8(text)), rows) << text;
}

TEST_F(DataTableRowsTest, TickedRowsLeaveWithTheirElementsAndComeBackOnUndo)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string before = Dump();
    // A main row with its related row ticked too, and a related row alone.
    Tick(Row(10));
    Tick(Row(10)->listChild[0].get());
    Tick(Row(12)->listChild[1].get());
    m_messages.Answer(platform::MessageAnswer::Yes);
    TableCommand(32999);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "2 顶棚", "2.1 清理"}));
    EXPECT_EQ(StoredRows(), (std::set<int>{11, 12}));
    EXPECT_EQ(StoredChildren(), (std::set<int>{21}));
    EXPECT_EQ(StoredElements(), (std::set<int>{3, 4, 5, 6}));
    EXPECT_EQ(Keys(Plan().m_mapCeliang), (std::set<int>{3, 4, 5, 6}));
    ASSERT_FALSE(Undo().empty());
    EXPECT_EQ(Undo().front()->m_iKind, 2);

    UndoCommand();
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 地面", "3 顶棚", "3.1 清理", "3.2 找平"}));
}

TEST_F(DataTableRowsTest, AfterShowingTheTickedRowsAloneExactlyThoseAreDeleted)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // 踢脚 (a related row of 墙面) and 顶棚 (with its two related rows).
    Tick(Row(10)->listChild[0].get());
    Tick(Row(12));
    TableCommand(32994);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 踢脚", "2 顶棚"}));
    // Nor does the subset take empty rows: it has no groups to put them below.
    table->InsertEmptyRows(1);
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
    m_messages.Answer(platform::MessageAnswer::Yes);
    TableCommand(32999);
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11}));
    EXPECT_TRUE(StoredChildren().empty());
}

TEST_F(DataTableRowsTest, AnsweringNoDeletesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string before = Dump();
    Tick(Row(11));
    table->Grid().GridSelectRow(table->LineOfRow(Row(11)));
    for (const int command : {32999, 33000}) {
        m_messages.Answer(platform::MessageAnswer::No);
        TableCommand(command);
        EXPECT_EQ(Dump(), before) << command;
    }
    EXPECT_TRUE(Undo().empty());
}

TEST_F(DataTableRowsTest, AStoreThatRefusesLeavesRowsElementsGridAndHistoryAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        const char* trigger;
        std::size_t messages;   // the question, if any, and the failure
        std::function<void()> command;
    };
    const Case cases[] = {
        {"BEFORE DELETE ON celiangbiao WHEN OLD.iNum = 2", 2,
         [this] {
             Tick(Row(11));
             Tick(Row(10));
             m_messages.Answer(platform::MessageAnswer::Yes);
             TableCommand(32999);
             table->Grid().CellSetChecked(table->LineOfRow(Row(10)), 1, 0);
             table->Grid().CellSetChecked(table->LineOfRow(Row(11)), 1, 0);
         }},
        {"BEFORE UPDATE OF iShunxu ON Row WHEN NEW.iCount = 12", 1,
         [this] {
             table->Grid().GridSelectRow(1);
             table->InsertEmptyRows(2);
         }},
        {"BEFORE UPDATE OF iDelFlag ON RowChild", 2,
         [this] {
             view->m_pProject->iShenji = 1;
             table->Grid().GridSelectRow(table->LineOfRow(Row(12)));
             m_messages.Answer(platform::MessageAnswer::Yes);
             TableCommand(33000);
             view->m_pProject->iShenji = 0;
         }},
    };
    const std::string before = Dump();
    for (const Case& c : cases) {
        Db().Prepare(std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .Run();
        m_messages.Clear();
        c.command();
        EXPECT_EQ(m_messages.Texts().size(), c.messages) << c.trigger;
        EXPECT_EQ(Dump(), before) << c.trigger;
        EXPECT_EQ(Row(12)->iDelFlag, 0) << c.trigger;
        EXPECT_TRUE(Undo().empty()) << c.trigger;
        Db().Prepare("DROP TRIGGER refuse").Run();
    }
}

TEST_F(DataTableRowsTest, ReviewFlagsTheRowGreyAndRestoringBringsBothBack)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    view->m_pProject->iShenji = 1;
    // Element 4 and related row 22 came with the review: they go for real.
    element[4]->iDelFlag = 2;
    Row(12)->listChild[1]->iDelFlag = 2;
    RowData* floor = Row(11);
    RowData* ceiling = Row(12);
    // Row 10 is flagged already: only its tick goes.
    Row(10)->iDelFlag = 1;
    Tick(Row(10));
    Tick(floor);
    Tick(ceiling);
    Tick(ceiling->listChild[0].get());
    m_messages.Answer(platform::MessageAnswer::Yes);
    TableCommand(32999);
    EXPECT_EQ(floor->iDelFlag, 1);
    EXPECT_EQ(StoredFlag("Row", 11), 1);
    EXPECT_EQ(StoredFlag("Row", 12), 1);
    EXPECT_EQ(StoredFlag("RowChild", 21), 1);
    EXPECT_EQ(StoredChildren(), (std::set<int>{20, 21}));
    ASSERT_EQ(ceiling->listChild.size(), 1u);
    ASSERT_EQ(Undo().size(), 1u);   // only what went for real can come back
    EXPECT_EQ(element[3]->iDelFlag, 1);
    EXPECT_EQ(StoredFlag("celiangbiao", 3), 1);
    EXPECT_EQ(StoredFlag("celiangbiao", 6), 1);
    EXPECT_EQ(Plan().m_mapCeliang.count(4), 0u);
    EXPECT_EQ(StoredElements().count(4), 0u);
    EXPECT_EQ(floor->listCL, (std::vector<int>{3}));
    EXPECT_EQ(LineColour(floor), 0x9E9E9Eu);
    for (const RowData* row : {Row(10), floor, ceiling, ceiling->listChild[0].get()})
        EXPECT_EQ(table->Grid().CellGetChecked(table->LineOfRow(row), 1), 0) << row->iCount;
    EXPECT_EQ(StoredFlag("Row", 10), 0);

    // A related row waits for its main row.
    table->Grid().GridSelectRow(table->LineOfRow(ceiling->listChild[0].get()));
    table->RestoreRelatedRow();
    EXPECT_EQ(m_messages.Texts().back(), wxString::FromUTF8("主项被删除，不允许直接恢复相关项！"));
    EXPECT_EQ(StoredFlag("RowChild", 21), 1);

    table->Grid().GridSelectRow(table->LineOfRow(floor));
    table->RestoreRelatedRow();
    EXPECT_EQ(floor->iDelFlag, 0);
    EXPECT_EQ(StoredFlag("Row", 11), 0);
    EXPECT_EQ(element[3]->iDelFlag, 0);
    EXPECT_EQ(StoredFlag("celiangbiao", 3), 0);
    EXPECT_NE(LineColour(floor), 0x9E9E9Eu);
    view->m_pProject->iShenji = 0;
}

// The real question, as the program shows it: Escape pressed on it and its
// close box answer No, and the selected row stays in the table and stored.
TEST_F(DataTableRowsTest, EscapeAndTheCloseBoxOnTheRealDeleteQuestionKeepTheRow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string before = Dump();
    const std::pair<const char*, std::function<void(wxDialog&)>> ways[] = {
        {"Escape",
         [](wxDialog& box) {
             // Keys go where the pointer is: onto the box, which has the focus.
             wxUIActionSimulator keys;
             keys.MouseMove(box.GetScreenRect().GetPosition() + wxPoint(20, 20));
             testsupport::RunEventLoopFor(50ms);
             keys.Char(WXK_ESCAPE);
         }},
        {"close box", [](wxDialog& box) { box.Close(); }},
    };
    const platform::MessageHandler recorder = platform::SetMessageHandler({});
    for (const auto& [way, answer] : ways) {
        SCOPED_TRACE(way);
        table->Grid().GridSelectRow(table->LineOfRow(Row(11)));
        wxString asked;
        bool stuck = false;
        int ticks = 0;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&, answer = answer](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* box = dynamic_cast<wxGenericMessageDialog*>(window);
                if (!box || !box->IsModal() || !box->IsShownOnScreen())
                    continue;
                ++ticks;
                if (ticks == 3) {
                    asked = box->GetMessage();
                    answer(*box);
                } else if (ticks > 60) {
                    // The answer did not close it: end it so the test goes on.
                    stuck = true;
                    box->EndModal(wxID_CANCEL);
                }
            }
        });
        timer.Start(50);
        TableCommand(33000);
        timer.Stop();
        EXPECT_EQ(asked, U("是否要删除选中行工程量数据？"));
        EXPECT_FALSE(stuck);
        ASSERT_NE(Row(11), nullptr);
        EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
        EXPECT_EQ(Dump(), before);
    }
    platform::SetMessageHandler(recorder);
}

TEST_F(DataTableRowsTest, SelectedRowFlaggedInReviewGoesForRealTheSecondTime)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    view->m_pProject->iShenji = 1;
    table->Grid().GridSelectRow(table->LineOfRow(Row(11)));
    m_messages.Answer(platform::MessageAnswer::Yes);
    TableCommand(33000);
    EXPECT_EQ(Row(11)->iDelFlag, 1);
    EXPECT_TRUE(Undo().empty());
    m_messages.Answer(platform::MessageAnswer::Yes);
    TableCommand(33000);
    EXPECT_EQ(Row(11), nullptr);
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 12}));
    ASSERT_EQ(Undo().size(), 1u);
    view->m_pProject->iShenji = 0;
}

// Every stored deletion flag, "table drawing id:flag", elements with their row.
std::vector<std::string> StoredFlags(platform::Database& db)
{
    std::vector<std::string> out;
    auto q = db.Prepare("SELECT 'Row', strDrawName, iCount, iDelFlag, '' FROM Row UNION ALL "
                        "SELECT 'RowChild', strDrawName, iCount, iDelFlag, '' FROM RowChild UNION ALL "
                        "SELECT 'celiangbiao', strDrawName, iNum, iDelFlag, ' row ' || iRowNum FROM celiangbiao "
                        "ORDER BY 1, 2, 3");
    while (q.Step())
        out.push_back(q.GetText(0) + " " + q.GetText(1) + " " + q.GetText(2) + ":" + q.GetText(3) + q.GetText(4));
    return out;
}

// A file of an older version numbers rows and elements per drawing: 二层
// has a row 12 with a related row 21 and an element 6, as 一层's 顶棚 has.
// Deleting 顶棚 in review flags 一层's records alone, and leaving review
// deletes only those.
TEST_F(DataTableRowsTest, ADeletionInReviewFlagsOnlyTheRowsOfItsDrawing)
{
    ASSERT_NO_FATAL_FAILURE(Open([this](Project& project) {
        auto stairs = NewRow(12, 9, "楼梯");
        stairs->strDrawName = "二层";
        auto rail = NewRow(21, 0, "扶手");
        rail->strDrawName = "二层";
        stairs->AddChild(std::move(rail));
        stairs->listCL = {6};
        project.pTable->listRow.push_back(std::move(stairs));
        CCeliangLine step;
        step.iNum = 6;
        step.iRowNum = 12;
        step.strDrawName = "二层";
        ManageFile(Folder().string()).Access_AddCL(project.Db(), step, "二层");
    }));
    const RowData* stairs = view->m_pProject->pTable->listRow.back().get();
    ASSERT_EQ(stairs->strDrawName, "二层");
    ASSERT_NE(Row(12), stairs);
    view->m_pProject->iShenji = 1;
    table->Grid().GridSelectRow(table->LineOfRow(Row(12)));
    m_messages.Answer(platform::MessageAnswer::Yes);
    TableCommand(33000);
    m_messages.Clear();
    EXPECT_EQ(Row(12)->iDelFlag, 1);
    EXPECT_EQ(stairs->iDelFlag, 0);
    EXPECT_EQ(stairs->listChild[0]->iDelFlag, 0);
    const std::vector<std::string> flagged{
        "Row 一层 10:0",         "Row 一层 11:0",         "Row 一层 12:1",         "Row 二层 12:0",
        "RowChild 一层 20:0",    "RowChild 一层 21:1",    "RowChild 一层 22:1",    "RowChild 二层 21:0",
        "celiangbiao 一层 1:0 row 10", "celiangbiao 一层 2:0 row 10", "celiangbiao 一层 3:0 row 11",
        "celiangbiao 一层 4:0 row 11", "celiangbiao 一层 5:0 row -1", "celiangbiao 一层 6:1 row 12",
        "celiangbiao 二层 6:0 row 12"};
    EXPECT_EQ(StoredFlags(Db()), flagged);

    // 退出审核状态 deletes what the review flagged, and only that.
    ManageFile(view->m_strAppFolderA).Access_ShenjiOff(Db());
    view->m_pProject->iShenji = 0;
    std::vector<std::string> left;
    for (const std::string& record : flagged)
        if (record.find(":1") == std::string::npos)
            left.push_back(record);
    EXPECT_EQ(StoredFlags(Db()), left);
}

// In review 地面 and 顶棚 are ticked and deleted: both are flagged with
// 清理 and elements 3 and 6; element 4 and related row 找平, which the
// review added, go for real, and only that makes the step. 撤销 after the
// review takes all of it back: the flags too; 重复 makes it again.
TEST_F(DataTableRowsTest, UndoingADeletionInReviewTakesItsFlagsOffWithTheRest)
{
    ASSERT_NO_FATAL_FAILURE(Open([this](Project& project) {
        elements[3]->iDelFlag = 2;
        project.pTable->listRow[2]->listChild[1]->iDelFlag = 2;
    }));
    RowData* floor = Row(11);
    RowData* ceiling = Row(12);
    const std::string before = Dump();
    const std::vector<std::string> beforeFlags = StoredFlags(Db());
    const unsigned floorColour = LineColour(floor);
    view->m_pProject->iShenji = 1;
    Tick(floor);
    Tick(ceiling);
    m_messages.Answer(platform::MessageAnswer::Yes);
    TableCommand(32999);
    m_messages.Clear();
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(LineColour(floor), 0x9E9E9Eu);
    const std::string deleted = Dump();
    const std::vector<std::string> deletedFlags = StoredFlags(Db());
    EXPECT_EQ(deletedFlags,
              (std::vector<std::string>{"Row 一层 10:0", "Row 一层 11:1", "Row 一层 12:1", "RowChild 一层 20:0",
                                        "RowChild 一层 21:1", "celiangbiao 一层 1:0 row 10",
                                        "celiangbiao 一层 2:0 row 10", "celiangbiao 一层 3:1 row 11",
                                        "celiangbiao 一层 5:0 row -1", "celiangbiao 一层 6:1 row 12"}));
    view->m_pProject->iShenji = 0;

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(StoredFlags(Db()), beforeFlags);
    for (const RowData* row : {floor, ceiling, ceiling->listChild[0].get()})
        EXPECT_EQ(row->iDelFlag, 0) << row->iCount;
    for (int n : {3, 6})
        EXPECT_EQ(element[n]->iDelFlag, 0) << n;
    EXPECT_EQ(element[4]->iDelFlag, 2);
    EXPECT_EQ(LineColour(floor), floorColour);

    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), deleted);
    EXPECT_EQ(StoredFlags(Db()), deletedFlags);
    EXPECT_EQ(floor->iDelFlag, 1);
}

// The lines are laid out afresh when rows come, go or move: a tick stays
// with its row, so that the next 删除勾选 takes the row the user ticked.
TEST_F(DataTableRowsTest, TicksStayWithTheirRowsWhenRowsAreInsertedDeletedOrMovedAbove)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Tick(Row(12));
    table->Grid().GridSelectRow(table->LineOfRow(Row(10)));
    table->InsertEmptyRows(2);
    EXPECT_EQ(TickedLines(), (std::vector<long>{table->LineOfRow(Row(12))}));
    table->Grid().GridSelectRow(table->LineOfRow(Row(11)));
    m_messages.Answer(platform::MessageAnswer::Yes);
    TableCommand(33000);
    ASSERT_EQ(Row(11), nullptr);
    EXPECT_EQ(TickedLines(), (std::vector<long>{table->LineOfRow(Row(12))}));
    // 墙面's group cut and pasted below 顶棚's.
    table->Grid().GridSelectRow(table->LineOfRow(Row(10)));
    table->CutCells();
    table->Grid().GridSelectRow(table->LineOfRow(Row(12)));
    table->PasteCells();
    ASSERT_EQ(Lines().back(), "4.1 踢脚");
    EXPECT_EQ(TickedLines(), (std::vector<long>{table->LineOfRow(Row(12))}));
    EXPECT_EQ(m_messages.Shown().size(), 1u);
}

}  // namespace
}  // namespace managertest
