// The counting tools and the rows tools make, walked in the orders users
// take: counting the same lamps or texts twice, 撤销 right after a batch
// count, and 撤销 right after 读取管件 with the history gone afterwards. What
// counts is what the user sees: the rows stored and their quantities, the
// marks behind them and what the next 添加工程量 makes.
#include "drawing/DrawingWindowFixture.h"
#include "app/MainFrame.h"
#include "calc/Formula.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/CountingTools.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/WiringTools.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/CommandIds.h"
#include "support/GridClipboard.h"

#include <wx/combobox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

class CountingStepsTest : public PlanOnScreenTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // A water pipe bending at (5000, 0), three lamps and two circuit labels.
        MakePlan({{"0", {0, 0}, {5000, 0}}, {"0", {5000, 0}, {5000, 3000}}},
                 {{3000, 1000}, {4000, 1000}, {4000, 2000}}, {{"WL1", {1000, 1500}}, {"WL1", {3000, 2500}}});
        ASSERT_NO_FATAL_FAILURE(OpenScaledPlan());
    }

    std::size_t CurrentCount() { return cad->CurrentElements().size(); }
    wxString Status() { return m_mainFrame->GetStatusBar()->GetStatusText(0); }
    void Select()
    {
        Command(frame, 32924);
        testsupport::RunEventLoopFor(50ms);
    }
    void SetCell(wxPGProperty* cell, const std::string& text) { page->SetPropertyText(cell, wxString::FromUTF8(text)); }

    // The pipe measured with the ruler (F4) and added as 给水管: its bend
    // is an elbow for 读取管件.
    void AddThePipe()
    {
        cad->SetFocus();
        m_mouse.Char(WXK_F4);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 4; }, 3s));
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {5000.0, 0.0}, {5000.0, 3000.0}})
            ClickOver(*cad, x, y);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return CurrentCount() == 2; }, 3s));
        AddRow("给水管", "长度");
    }
    // A count mark clicked on the first lamp (数量 tool).
    void MarkTheFirstLamp()
    {
        Command(frame, 32928);
        ASSERT_EQ(cad->MouseMode(), 7);
        ClickOver(*cad, 3000, 1000);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return CurrentCount() == 1; }, 3s));
    }
    // 添加工程量 of the current measurement under the page's name and rule.
    void AddRow(const std::string& name, const std::string& rule)
    {
        Select();
        SetCell(page->m_propName, name);
        SetCell(page->m_propRule, rule);
        SetCell(page->m_propDecimals, "2");
        view->RefreshAddPageFormula();
        Command(frame, 33023);
    }
    platform::Database& Db() const { return view->m_pProject->Db(); }
    // The stored rows of that name: each row's element count and total.
    std::vector<std::pair<int, double>> StoredRows(const std::string& name) const
    {
        std::vector<std::pair<int, double>> rows;
        auto q = Db().Prepare("SELECT iCount, strGong, strXishu FROM Row WHERE strMingcheng=? ORDER BY iCount");
        q.BindAll(name);
        while (q.Step()) {
            auto elements = Db().Prepare("SELECT COUNT(*) FROM celiangbiao WHERE iRowNum=?");
            elements.BindAll(q.GetInt(0));
            const int linked = elements.Step() ? elements.GetInt(0) : -1;
            const std::string formula = q.GetText(1);
            std::string value, multiple;
            EvaluateExpression(nullptr, formula.substr(0, formula.find('=')), 1.0, value, 2);
            EvaluateExpression(nullptr, q.GetText(2), 1.0, multiple, 3);
            rows.emplace_back(linked, calc::ReadNumber(value) * calc::ReadNumber(multiple));
        }
        return rows;
    }
    // Every count mark of the drawing selected and 隐藏选中测量图元.
    void HideTheMarks()
    {
        std::vector<CCeliangLine*> marks;
        for (const auto& [number, e] : cad->Dissect()->m_mapCeliang)
            if (e->iFlag == 3)
                marks.push_back(e);
        ASSERT_FALSE(marks.empty());
        cad->SelectElements(marks, COrdaline::SelectHow::Replace);
        Command(frame, cmd::ID_HIDE_SELECTED_ELEMENTS);
        for (const CCeliangLine* mark : marks)
            ASSERT_EQ(mark->m_bShown, 0);
    }
    // The row's 项目名称 typed in the data table, as the grid reports the end of an edit.
    void RenameInTheTable(const RowData* row, const char* name)
    {
        COutputWnd& table = *frame->m_wndOutput;
        const long line = table.LineOfRow(row);
        ASSERT_GE(line, 1);
        const long column = platform::FindVuRaVOColumn(table.Grid(), wxString::FromUTF8("项目名称"), 1);
        ASSERT_GE(column, 1);
        EndCellEdit(table, line, column, name);
        ASSERT_EQ(row->strMingcheng, name);
    }

};

using StoredList = std::vector<std::pair<int, double>>;

// 批量数数量 twice over the same lamps, and 根据输入文字数数量 twice over the
// same labels: the second run finds them all counted, stores no row and
// says so; the quantities stay those of the first run. With nothing picked
// the batch count says what it needs.
TEST_F(CountingStepsTest, CountingTheSameLampsOrTextsAgainAddsNothing)
{
    BatchCountTheLamps("灯具");
    EXPECT_EQ(StoredRows("灯具"), (StoredList{{3, 3}}));
    EXPECT_EQ(Status(), wxString::FromUTF8("批量数数量：找到图块3个，其中新的3个，生成数据行1行"));
    BatchCountTheLamps("灯具");
    EXPECT_EQ(StoredRows("灯具"), (StoredList{{3, 3}}));
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE iFlag=3"), 3);
    EXPECT_EQ(Status(), wxString::FromUTF8("批量数数量：找到图块3个，都已计数，没有新的图块"));

    CountTheTexts("WL1", "回路标注");
    EXPECT_EQ(StoredRows("回路标注"), (StoredList{{2, 2}}));
    EXPECT_EQ(Status(), wxString::FromUTF8("根据输入文字数数量：找到文字2个，其中新的2个，生成数据行1行"));
    CountTheTexts("WL1", "回路标注");
    EXPECT_EQ(StoredRows("回路标注"), (StoredList{{2, 2}}));
    EXPECT_EQ(Status(), wxString::FromUTF8("根据输入文字数数量：找到文字2个，都已计数，没有新的文字"));
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM Row"), 2);
    EXPECT_TRUE(m_messages.Shown().empty());

    cad->QuXiaoXuanZe();
    Command(frame, 32934);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_EQ(m_messages.Texts().front(), wxString::FromUTF8("请先选中底图上要数数量的图块！"));
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM Row"), 2);
}

// An elbow row read from the pipe, then 批量数数量 of the lamps, then 撤销:
// only the count goes (its row and marks), the elbow row stays with its
// mark; 重复 brings the count back. A lamp then marked by hand and added is
// one lamp: no mark of another row comes with it.
TEST_F(CountingStepsTest, UndoRightAfterABatchCountTakesBackOnlyTheCount)
{
    ASSERT_NO_FATAL_FAILURE(AddThePipe());
    Command(frame, 32936);   // 读取管件
    ASSERT_EQ(StoredRows("弯头"), (StoredList{{1, 1}}));
    BatchCountTheLamps("灯具");
    ASSERT_EQ(StoredRows("灯具"), (StoredList{{3, 3}}));

    Command(frame, 37436);   // 撤销
    EXPECT_EQ(StoredRows("灯具"), StoredList{});
    EXPECT_EQ(RowNamed("灯具"), nullptr);
    EXPECT_EQ(StoredRows("弯头"), (StoredList{{1, 1}}));
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE iFlag=3"), 1);
    EXPECT_EQ(CurrentCount(), 0u);
    Command(frame, 37437);   // 重复
    EXPECT_EQ(StoredRows("灯具"), (StoredList{{3, 3}}));
    Command(frame, 37436);   // 撤销

    ASSERT_NO_FATAL_FAILURE(MarkTheFirstLamp());
    AddRow("灯具", "个数");
    EXPECT_EQ(StoredRows("灯具"), (StoredList{{1, 1}}));
    EXPECT_EQ(StoredRows("弯头"), (StoredList{{1, 1}}));
    EXPECT_EQ(StoredRows("给水管"), (StoredList{{2, 8}}));
    EXPECT_TRUE(m_messages.Shown().empty());
}

// 读取管件 is one step: the first 撤销 takes back the elbow with its row
// and mark, the second the pipe's row, and 重复 brings back the pipe's row
// alone. Nothing of the elbow is measured then: a 灯具 added from the page
// has no mark to count, and no row is made of the elbow's mark.
TEST_F(CountingStepsTest, ReadingFittingsIsOneStepAndItsMarkNeverComesBackMeasured)
{
    ASSERT_NO_FATAL_FAILURE(AddThePipe());
    const std::size_t steps = view->m_pChexiao->UndoList(0).size();
    Command(frame, 32936);   // 读取管件
    ASSERT_EQ(StoredRows("弯头"), (StoredList{{1, 1}}));
    EXPECT_EQ(view->m_pChexiao->UndoList(0).size(), steps + 1);

    Command(frame, 37436);   // 撤销
    EXPECT_EQ(StoredRows("弯头"), StoredList{});
    EXPECT_EQ(StoredRows("给水管"), (StoredList{{2, 8}}));
    Command(frame, 37436);   // 撤销
    EXPECT_EQ(StoredRows("给水管"), StoredList{});
    EXPECT_EQ(CurrentCount(), 2u) << "the pipe's lines measured again";
    Command(frame, 37437);   // 重复
    EXPECT_EQ(StoredRows("给水管"), (StoredList{{2, 8}}));
    EXPECT_EQ(CurrentCount(), 0u);
    for (const CCeliangLine* e : cad->CurrentElements())
        EXPECT_NE(e->iFlag, 3) << "the elbow's mark is measured again";

    AddRow("灯具", "个数");
    EXPECT_EQ(StoredRows("灯具"), StoredList{});
    EXPECT_EQ(StoredRows("弯头"), StoredList{});
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE iFlag=3"), 0);
}

// The commands that drop the current measurement before their tool makes
// rows: 读取管件 over the pipe's bend, and 数数量 along added lines over a
// wire drawn through two lamps, the lamp picked.
class DroppingCommandTest;
struct DroppingCommand {
    const char* name;
    int command;
    void (*ready)(DroppingCommandTest&);   // what the command works on
    void (*pick)(DroppingCommandTest&);    // what it needs picked
};

void PrintTo(const DroppingCommand& command, std::ostream* out)
{
    *out << command.name;
}

class DroppingCommandTest : public CountingStepsTest, public ::testing::WithParamInterface<DroppingCommand> {
public:
    using CountingStepsTest::AddRow;
    using CountingStepsTest::AddThePipe;
    using CountingStepsTest::PickTheFirstLamp;
    // A line measured with the ruler (F4) from one point to another.
    void MeasureALine(CadPoint from, CadPoint to)
    {
        cad->SetFocus();
        m_mouse.Char(WXK_F4);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 4; }, 3s));
        const std::size_t before = CurrentCount();
        ClickOver(*cad, from.x, from.y);
        ClickOver(*cad, to.x, to.y);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return CurrentCount() == before + 1; }, 3s));
    }
};

const DroppingCommand kDroppingCommands[] = {
    {"ReadFittings", 32936, [](DroppingCommandTest& t) { t.AddThePipe(); }, [](DroppingCommandTest&) {}},
    {"CountAlongAddedLines", 37360,
     [](DroppingCommandTest& t) {
         t.MeasureALine({3000, 1000}, {4000, 1000});
         t.AddRow("电线", "长度");
     },
     [](DroppingCommandTest& t) { t.PickTheFirstLamp(); }},
};

// With a line still measured, the command drops the measurement and makes
// its rows: one action, one step. One 撤销 gives back the state before the
// command, the line measured and none of the rows or marks; 重复 drops the
// line again and brings the rows back; the 撤销 after that and the next take
// back the rows, then the line's measuring.
TEST_P(DroppingCommandTest, OverAMeasuredLineIsOneStep)
{
    ASSERT_NO_FATAL_FAILURE(GetParam().ready(*this));
    const int rows = StoredCount("SELECT COUNT(*) FROM Row");
    ASSERT_NO_FATAL_FAILURE(MeasureALine({0, 3000}, {5000, 3000}));
    const CCeliangLine* line = cad->CurrentElements().front();
    Select();
    GetParam().pick(*this);
    const std::size_t steps = view->m_pChexiao->UndoList(0).size();

    Command(frame, GetParam().command);
    const int made = StoredCount("SELECT COUNT(*) FROM Row");
    ASSERT_GT(made, rows);
    ASSERT_GT(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE iFlag=3"), 0);
    EXPECT_EQ(CurrentCount(), 0u);
    EXPECT_EQ(view->m_pChexiao->UndoList(0).size(), steps + 1);

    Command(frame, 37436);   // 撤销
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM Row"), rows);
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE iFlag=3"), 0);
    ASSERT_EQ(CurrentCount(), 1u) << "the line measured before the command";
    EXPECT_EQ(cad->CurrentElements().front(), line);
    EXPECT_EQ(view->m_pChexiao->UndoList(0).size(), steps);

    Command(frame, 37437);   // 重复
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM Row"), made);
    EXPECT_EQ(CurrentCount(), 0u);

    Command(frame, 37436);   // 撤销
    Command(frame, 37436);   // 撤销: the line's measuring
    EXPECT_EQ(CurrentCount(), 0u);
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM Row"), rows);
    EXPECT_TRUE(m_messages.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, DroppingCommandTest, ::testing::ValuesIn(kDroppingCommands),
                         [](const ::testing::TestParamInfo<DroppingCommand>& info) {
                             return std::string(info.param.name);
                         });

// 读取管件 and 撤销 right after it: the elbow's row goes and so does its
// mark, which is neither stored nor measured; 重复 brings both back. Once
// the history is gone (the quick-wiring window clears it as it opens), a
// lamp marked with the count tool and added is one lamp, without the elbow.
TEST_F(CountingStepsTest, UndoneFittingsTakeTheirMarkAwayAndTheNextAddIsTheUsersOwn)
{
    ASSERT_NO_FATAL_FAILURE(AddThePipe());
    Command(frame, 32936);   // 读取管件
    ASSERT_EQ(StoredRows("弯头"), (StoredList{{1, 1}}));

    Command(frame, 37436);   // 撤销
    EXPECT_EQ(StoredRows("弯头"), StoredList{});
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE iFlag=3"), 0);
    EXPECT_EQ(CurrentCount(), 0u);
    for (const auto& [number, e] : cad->Dissect()->m_mapCeliang)
        EXPECT_NE(e->iFlag, 3) << "the elbow's mark is still in the drawing";
    Command(frame, 37437);   // 重复
    EXPECT_EQ(StoredRows("弯头"), (StoredList{{1, 1}}));
    EXPECT_EQ(CurrentCount(), 0u);
    Command(frame, 37436);   // 撤销
    EXPECT_EQ(StoredRows("弯头"), StoredList{});

    Command(frame, 32932);   // 电气快速布线, left for the count tool
    ASSERT_NE(ordaline::wiring::CWiringDlg::Find(*cad, ordaline::wiring::WiringKind::Electric), nullptr);
    EXPECT_TRUE(view->m_pChexiao->UndoList(0).empty());
    EXPECT_EQ(CurrentCount(), 0u);

    ASSERT_NO_FATAL_FAILURE(MarkTheFirstLamp());
    AddRow("灯具", "个数");
    EXPECT_EQ(StoredRows("灯具"), (StoredList{{1, 1}}));
    EXPECT_EQ(StoredRows("弯头"), StoredList{});
    EXPECT_EQ(StoredRows("给水管"), (StoredList{{2, 8}}));
    EXPECT_TRUE(m_messages.Shown().empty());
}

// Marks hidden (隐藏选中测量图元) still count their lamps and labels: a
// second 批量数数量 or 根据输入文字数数量 finds them all counted and stores
// no second row over the same lamps or texts.
TEST_F(CountingStepsTest, HiddenMarksStillCountTheirLampsAndTexts)
{
    BatchCountTheLamps("灯具");
    CountTheTexts("WL1", "回路标注");
    ASSERT_EQ(StoredRows("灯具"), (StoredList{{3, 3}}));
    ASSERT_EQ(StoredRows("回路标注"), (StoredList{{2, 2}}));
    ASSERT_NO_FATAL_FAILURE(HideTheMarks());

    BatchCountTheLamps("灯具");
    EXPECT_EQ(Status(), wxString::FromUTF8("批量数数量：找到图块3个，都已计数，没有新的图块"));
    CountTheTexts("WL1", "回路标注");
    EXPECT_EQ(Status(), wxString::FromUTF8("根据输入文字数数量：找到文字2个，都已计数，没有新的文字"));
    EXPECT_EQ(StoredRows("灯具"), (StoredList{{3, 3}}));
    EXPECT_EQ(StoredRows("回路标注"), (StoredList{{2, 2}}));
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM Row"), 2);
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE iFlag=3"), 5);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// Lamps counted as 吸顶灯 whose row is renamed 筒灯 in the data table: a
// count with the page at 筒灯 finds them counted by the 筒灯 row and adds
// nothing.
TEST_F(CountingStepsTest, ACountRowRenamedInTheTableKeepsItsLampsCounted)
{
    BatchCountTheLamps("吸顶灯");
    ASSERT_EQ(StoredRows("吸顶灯"), (StoredList{{3, 3}}));
    ASSERT_NO_FATAL_FAILURE(RenameInTheTable(RowNamed("吸顶灯"), "筒灯"));
    ASSERT_EQ(StoredRows("筒灯"), (StoredList{{3, 3}}));

    BatchCountTheLamps("筒灯");
    EXPECT_EQ(Status(), wxString::FromUTF8("批量数数量：找到图块3个，都已计数，没有新的图块"));
    EXPECT_EQ(StoredRows("筒灯"), (StoredList{{3, 3}}));
    EXPECT_EQ(StoredRows("吸顶灯"), StoredList{});
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE iFlag=3"), 3);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// Lamps counted by 批量数数量, their marks without a factor: Delete on their
// row's rule in the data table would make it "X", which reads the factors
// and counts the lamps as nothing, so the row keeps its rule and formula,
// and one message names the row and the field.
TEST_F(CountingStepsTest, ACountRowKeepsARuleItsMarksAreCountedBy)
{
    BatchCountTheLamps("灯具");
    const RowData* lamps = RowNamed("灯具");
    ASSERT_NE(lamps, nullptr);
    const std::string formula = lamps->strGong;
    COutputWnd& table = *frame->m_wndOutput;
    table.ToggleEditable();
    const long line = table.LineOfRow(lamps);
    const long rule = platform::FindVuRaVOColumn(table.Grid(), wxString::FromUTF8("计算规则"), 4);
    ASSERT_GE(rule, 4);
    testsupport::SelectGridBlock(*table.Grid().GetWindow(), line, rule, line, rule);
    table.Grid().GetWindow()->GetGridWindow()->SetFocus();
    m_mouse.Char(WXK_DELETE);
    testsupport::RunEventLoopFor(100ms);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8(
                                      "第1行“灯具”的计算规则为“X”时算不出工程量，这一行没有修改！")});
    EXPECT_EQ(lamps->strXGongshi, "个数");
    EXPECT_EQ(lamps->strGong, formula);
    EXPECT_EQ(StoredRows("灯具"), (StoredList{{3, 3}}));
    EXPECT_EQ(platform::ToUtf8(table.Grid().CellGetValue(line, rule)), "个数");
}

// Lamps counted as 吸顶灯 whose row is renamed 筒灯 in the data table, then
// counted with the page's item empty: the lamps go by what their row counts
// them as now, 筒灯, and are found counted; with the rename undone they go
// by 吸顶灯 again, still counted.
TEST_F(CountingStepsTest, ALampRenamedInTheTableGoesByItsRowsNameWhenThePageNamesNone)
{
    BatchCountTheLamps("吸顶灯");
    ASSERT_NO_FATAL_FAILURE(RenameInTheTable(RowNamed("吸顶灯"), "筒灯"));
    const std::string counted = "批量数数量：找到图块3个，都已计数，没有新的图块";
    for (const char* now : {"筒灯", "吸顶灯"}) {
        SCOPED_TRACE(now);
        BatchCountTheLamps("");
        EXPECT_EQ(Status(), wxString::FromUTF8(counted));
        EXPECT_EQ(StoredRows(now), (StoredList{{3, 3}}));
        EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM Row"), 1);
        EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE iFlag=3"), 3);
        Command(frame, cmd::ID_UNDO);
    }
    EXPECT_TRUE(m_messages.Shown().empty());
}

}  // namespace
