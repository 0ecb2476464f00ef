// A row taken out of the data table for change (修改选中行), walked the
// ways users take: the window or the project closing in every way before
// it is added again, the counting tools and 读取管件 run meanwhile, a rule
// that held a length in X, a text count joined by a hand-placed mark, and
// the table's commands that change a row's rule. What counts is what the
// user sees: the rows stored with their marks and quantities, what the
// window shows when it opens again and the questions and messages.
#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "app/manager/ManageTreeWnd.h"
#include "calc/Formula.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/DialogXiugaiGouxuan.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PLXiugaiDlg.h"
#include "drawing/panes/PropertiesWnd.h"
#include "app/manager/WindowOpeners.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/ProgramFolder.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "support/GridClipboard.h"
#include "support/WxTestUtil.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "tables/fill/TableKinds.h"
#include "ui/CommandIds.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

// A stored row as the user reads it: its rule, its formula, the marks and
// lines linked to it, and its quantity.
struct StoredRow {
    std::string rule, formula;
    int linked = 0;
    double quantity = 0;
    bool operator==(const StoredRow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const StoredRow& row)
{
    return out << '{' << row.rule << ", " << row.formula << ", " << row.linked << " linked, " << row.quantity << '}';
}
using Stored = std::vector<StoredRow>;

class RowInChangeTest : public PlanOnScreenTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // A water pipe bending at (5000, 0), a wall 5000 long above it,
        // three lamps and two circuit labels.
        MakePlan({{"0", {0, 0}, {5000, 0}}, {"0", {5000, 0}, {5000, 3000}}, {"0", {0, 4000}, {5000, 4000}}},
                 {{3000, 1000}, {4000, 1000}, {4000, 2000}}, {{"WL1", {1000, 1500}}, {"WL1", {3000, 2500}}});
        ASSERT_NO_FATAL_FAILURE(OpenScaledPlan());
    }
    // The window open again after it closed, as a double click in the tree.
    void Reopen()
    {
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
        cad = frame->GetCadControl();
        page = frame->m_wndAddPage;
        ScaleOneToOne(*view);
    }
    // The window closed by its tab (a question answered 是 when `answer`)
    // and the drawing opened again.
    void CloseAndReopen(bool answer)
    {
        if (answer)
            m_messages.Answer(platform::MessageAnswer::Yes);
        m_mainFrame->CloseChildWindow(frame);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return FindFrame() == nullptr; }, 5s));
        ASSERT_NO_FATAL_FAILURE(Reopen());
    }

    void SetCell(wxPGProperty* cell, const std::string& text) { page->SetPropertyText(cell, wxString::FromUTF8(text)); }
    // The page's rule typed and the edit ended, as the user does.
    void TypePageRule(const std::string& rule)
    {
        SetCell(page->m_propRule, rule);
        page->m_propRule->OnEndEdit();
    }
    // 添加工程量 of the current measurement under the page's name and rule.
    void AddRow(const std::string& name, const std::string& rule)
    {
        Command(frame, 32924);   // select mode
        SetCell(page->m_propName, name);
        SetCell(page->m_propDecimals, "2");
        TypePageRule(rule);
        Command(frame, cmd::ID_ADD_DATA);
    }
    // Count marks clicked on these lamps with the 数量 tool.
    void MarkLamps(std::initializer_list<CadPoint> lamps)
    {
        Command(frame, 32928);
        ASSERT_EQ(cad->MouseMode(), 7);
        for (const CadPoint& at : lamps) {
            const std::size_t before = cad->CurrentElements().size();
            ClickOver(*cad, at.x, at.y);
            ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->CurrentElements().size() == before + 1; }, 3s));
        }
        Command(frame, 32924);
    }
    // The pipe measured with the ruler (F4) along its bend.
    void MeasureThePipe()
    {
        cad->SetFocus();
        m_mouse.Char(WXK_F4);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 4; }, 3s));
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {5000.0, 0.0}, {5000.0, 3000.0}})
            ClickOver(*cad, x, y);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->CurrentElements().size() == 2; }, 3s));
    }

    COutputWnd& Table() const { return *frame->m_wndOutput; }
    // The data table's line of the row selected, then the table's command.
    void OnLine(const RowData* row, int command)
    {
        ASSERT_NE(row, nullptr);
        const long line = Table().LineOfRow(row);
        ASSERT_GE(line, 1);
        Table().Grid().GridSelectRow(line);
        wxCommandEvent event(wxEVT_MENU, command);
        Table().GetEventHandler()->ProcessEvent(event);
    }
    void Tick(const RowData* row)
    {
        const long line = Table().LineOfRow(row);
        ASSERT_GE(line, 1);
        Table().Grid().CellSetChecked(line, 1, 1);
    }
    // 修改勾选行 giving the ticked rows this rule.
    void ModifyTickedRule(const char* rule)
    {
        wxTheApp->CallAfter([rule] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<CDialogXiugaiGouxuan*>(w); d && d->IsModal()) {
                    testsupport::ClickCheckBox(*d, CDialogXiugaiGouxuan::IDC_GUIZE);
                    testsupport::FindControl<wxTextCtrl>(d, CDialogXiugaiGouxuan::IDC_GUIZE_TEXT)
                        ->ChangeValue(wxString::FromUTF8(rule));
                    testsupport::PressButton(*d, CDialogXiugaiGouxuan::IDC_MODIFY);
                }
        });
        wxCommandEvent event(wxEVT_MENU, cmd::ID_TABLE_MODIFY_TICKED);
        Table().GetEventHandler()->ProcessEvent(event);
    }
    // 批量修改 from the row's line: the rows of its name given the rule.
    void BatchModifyRule(const RowData* row, const char* rule)
    {
        OnLine(row, cmd::ID_TABLE_BATCH_MODIFY);
        CPLXiugaiDlg* dialog = Table().m_pBatchModifyDlg;
        ASSERT_NE(dialog, nullptr);
        testsupport::ClickCheckBox(*dialog, CPLXiugaiDlg::IDC_IF_MINGCHENG);
        testsupport::ClickCheckBox(*dialog, CPLXiugaiDlg::IDC_SET_GUIZE, true);
        testsupport::FindControl<wxTextCtrl>(dialog, CPLXiugaiDlg::IDC_SET_GUIZE_TEXT)->ChangeValue(wxString::FromUTF8(rule));
        testsupport::PressButton(*dialog, CPLXiugaiDlg::IDC_MODIFY);
        dialog->Hide();
    }
    // The row's rule cell typed in the data table.
    void TypeRuleCell(const RowData* row, const char* rule) { ASSERT_NO_FATAL_FAILURE(TypeRowRule(row, rule)); }

    platform::Database& Db() const { return view->m_pProject->Db(); }
    // The stored rows of that name, in id order.
    Stored StoredRows(const std::string& name) const { return StoredRowsIn(Db(), name); }
    static Stored StoredRowsIn(platform::Database& db, const std::string& name)
    {
        Stored rows;
        auto q = db.Prepare("SELECT iCount, strXGongshi, strGong, strXishu FROM Row WHERE strMingcheng=? ORDER BY iCount");
        q.BindAll(name);
        while (q.Step()) {
            auto elements = db.Prepare("SELECT COUNT(*) FROM celiangbiao WHERE iRowNum=?");
            elements.BindAll(q.GetInt(0));
            StoredRow row{q.GetText(1), q.GetText(2), elements.Step() ? elements.GetInt(0) : -1, 0};
            std::string value, multiple;
            EvaluateExpression(nullptr, row.formula.substr(0, row.formula.find('=')), 1.0, value, 2);
            EvaluateExpression(nullptr, q.GetText(3), 1.0, multiple, 3);
            row.quantity = calc::ReadNumber(value) * calc::ReadNumber(multiple);
            rows.push_back(std::move(row));
        }
        return rows;
    }
    int StoredMarks() const { return StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE iFlag=3"); }
    // The project's database file read by a connection of its own, as the
    // next start reads what a killed program left.
    platform::Database SecondConnection() const
    {
        return platform::Database::Open(platform::Utf8Path(view->m_pProject->strFolder) /
                                            platform::Utf8Path(ordaline::kProjectDatabaseName),
                                        platform::OpenMode::ReadOnly);
    }
    // The main rows of that name in the project's table in memory.
    std::size_t RowsNamed(const std::string& name) const
    {
        return static_cast<std::size_t>(std::ranges::count_if(
            view->m_pProject->pTable->listRow, [&name](const auto& row) { return row->strMingcheng == name; }));
    }
    // The row in the window's table, shown on a line, with its elements.
    void ExpectShown(const std::string& name, const std::string& formula, std::size_t elements)
    {
        const RowData* row = RowNamed(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->strGong, formula);
        EXPECT_EQ(row->listCL.size(), elements);
        EXPECT_GE(Table().LineOfRow(row), 1);
        for (int number : row->listCL)
            EXPECT_NE(cad->StoredElement(number), nullptr) << number;
    }
    static wxString RowQuestion(const char* row)
    {
        return wxString::FromUTF8(std::string("数据行") + row +
                                  "正在修改，没有添加到工程。工程中此行保持修改前的样子，"
                                  "所作修改不保留。是否继续退出图形窗口？");
    }
};

// 灯具 over two marks taken into the page for change, then the window closed
// without adding it, in each way the program closes it: the row never left
// the table or the store, and is there as it was, with its marks, shown
// when the window opens again. The tab's
// 退出 names the row in its question; 否 keeps the window and the row in
// change.
TEST_F(RowInChangeTest, ARowInChangeGoesBackWhenItsWindowClosesInAnyWay)
{
    MarkLamps({{3000, 1000}, {4000, 1000}});
    AddRow("灯具", "个数");
    const Stored lamps{{"个数", "1+1=2.00", 2, 2}};
    ASSERT_EQ(StoredRows("灯具"), lamps);
    ASSERT_TRUE(m_messages.Shown().empty());

    struct Case {
        const char* what;
        std::function<void()> close;
        std::vector<wxString> told;
    };
    const Case cases[] = {
        {"退出, answered 是", [&] {
             m_messages.Answer(platform::MessageAnswer::Yes);
             Command(frame, 32921);
         },
         {RowQuestion("“灯具”（1+1=2.00）")}},
        {"the tab's close", [&] {
             m_messages.Answer(platform::MessageAnswer::Yes);
             m_mainFrame->CloseChildWindow(frame);
         },
         {RowQuestion("“灯具”（1+1=2.00）")}},
        {"进入审核状态 and 退出审核状态 from the project tree", [&] {
             ASSERT_TRUE(ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_SWITCH_REVIEW));
             ASSERT_EQ(FindProject("A")->iShenji, 1);
             m_messages.Clear();
             ASSERT_TRUE(ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_SWITCH_REVIEW));
         },
         {wxString::FromUTF8("已退出审核状态。审核中删除的数据已清除，工程已重新读入，"
                             "所以本工程打开的图纸窗口和工程量表窗口已关闭。")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnLine(RowNamed("灯具"), cmd::ID_TABLE_MODIFY_SELECTED);
        ASSERT_EQ(RowsNamed("灯具"), 1u);
        ASSERT_EQ(StoredRows("灯具"), lamps);
        ASSERT_NE(page->m_pRowBeingModified, nullptr);
        m_messages.Clear();
        c.close();
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return FindFrame() == nullptr; }, 5s));
        EXPECT_EQ(m_messages.Texts(), c.told);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(StoredRows("灯具"), lamps);
        EXPECT_EQ(StoredMarks(), 2);
        ASSERT_NO_FATAL_FAILURE(ExpectShown("灯具", "1+1=2.00", 2));
    }

    // 否 keeps the window with the row in change; 添加 then stores it.
    OnLine(RowNamed("灯具"), cmd::ID_TABLE_MODIFY_SELECTED);
    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::No);
    Command(frame, 32921);
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{RowQuestion("“灯具”（1+1=2.00）")});
    ASSERT_EQ(FindFrame(), frame);
    ASSERT_NE(page->m_pRowBeingModified, nullptr);
    Command(frame, cmd::ID_ADD_DATA);
    EXPECT_EQ(StoredRows("灯具"), lamps);
}

// A pending mark beside the row in change: closing asks about the row
// first, then about the mark, which alone is lost.
TEST_F(RowInChangeTest, ClosingAsksAboutTheRowBeforeAPendingMark)
{
    MarkLamps({{3000, 1000}, {4000, 1000}});
    AddRow("灯具", "个数");
    OnLine(RowNamed("灯具"), cmd::ID_TABLE_MODIFY_SELECTED);
    EXPECT_FALSE(frame->HoldsPendingMeasurement()) << "the row's own marks are not a pending measurement";
    MarkLamps({{4000, 2000}});
    ASSERT_TRUE(frame->HoldsPendingMeasurement());
    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::Yes);
    m_messages.Answer(platform::MessageAnswer::Yes);
    Command(frame, 32921);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return FindFrame() == nullptr; }, 5s));
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<wxString>{RowQuestion("“灯具”（1+1=2.00）"),
                                     wxString::FromUTF8("图形区还存在当前测量图元没有添加到工程，是否继续退出图形窗口？")}));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(StoredRows("灯具"), (Stored{{"个数", "1+1=2.00", 2, 2}}));
    EXPECT_EQ(StoredMarks(), 2);
}

// In change, the row is still the project's: a second 修改选中行 is refused
// naming it, and 撤销 of its 添加 gives the stored row back as it was, in
// change again, so that a close then ends the change.
TEST_F(RowInChangeTest, OneRowIsInChangeAtATimeAndUndoingItsAddLeavesItInChange)
{
    MarkLamps({{3000, 1000}, {4000, 1000}});
    AddRow("灯具", "个数");
    MarkLamps({{4000, 2000}});
    AddRow("开关", "个数");
    OnLine(RowNamed("灯具"), cmd::ID_TABLE_MODIFY_SELECTED);
    m_messages.Clear();
    OnLine(RowNamed("开关"), cmd::ID_TABLE_MODIFY_SELECTED);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8(
                                      "数据行“灯具”（1+1=2.00）正在修改，请先把它添加到工程，再修改其他数据行。")});
    EXPECT_NE(RowNamed("开关"), nullptr);
    EXPECT_EQ(StoredRows("开关"), (Stored{{"个数", "1=1.00", 1, 1}}));

    Command(frame, cmd::ID_ADD_DATA);
    ASSERT_EQ(StoredRows("灯具"), (Stored{{"个数", "1+1=2.00", 2, 2}}));
    ASSERT_EQ(page->m_pRowBeingModified, nullptr);
    Command(frame, 37436);   // 撤销
    EXPECT_EQ(StoredRows("灯具"), (Stored{{"个数", "1+1=2.00", 2, 2}}));
    EXPECT_EQ(RowsNamed("灯具"), 1u);
    ASSERT_NE(page->m_pRowBeingModified, nullptr);
    EXPECT_EQ(page->m_pRowBeingModified->strMingcheng, "灯具");
    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::Yes);
    Command(frame, 32921);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return FindFrame() == nullptr; }, 5s));
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{RowQuestion("“灯具”（1+1=2.00）")});
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(StoredRows("灯具"), (Stored{{"个数", "1+1=2.00", 2, 2}}));
}

// 批量数数量 of the lamps, 修改选中行 of their row, 批量数数量 again: the
// lamps are the row's still, so the second count finds them counted, and
// 添加 stores the one row over its three marks.
TEST_F(RowInChangeTest, CountingAgainWhileTheRowIsInChangeFindsItsLampsCounted)
{
    BatchCountTheLamps("灯具");
    ASSERT_EQ(StoredRows("灯具").size(), 1u);
    ASSERT_EQ(StoredRows("灯具")[0].quantity, 3);
    OnLine(RowNamed("灯具"), cmd::ID_TABLE_MODIFY_SELECTED);
    BatchCountTheLamps("灯具");
    EXPECT_EQ(cad->CurrentElements().size(), 3u);
    Command(frame, cmd::ID_ADD_DATA);
    const Stored rows = StoredRows("灯具");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].linked, 3);
    EXPECT_EQ(rows[0].quantity, 3);
    EXPECT_EQ(StoredMarks(), 3);
}

// 踢脚 (长度, 5 m), then the page's rule "X" and a second 5 m line whose
// length X值取长度 put into X; 修改选中行 of 踢脚 takes the rule 长度 back,
// and the length moves out of X as a typed 长度 moves it: 添加 stores the
// two lines' 10 m, not 5 + 5 × 5.
TEST_F(RowInChangeTest, TheRowsRuleMovesALengthHeldInXOutAsATypedRuleDoes)
{
    Measure({0, 4000}, {5000, 4000});
    AddRow("踢脚", "长度");
    ASSERT_EQ(StoredRows("踢脚"), (Stored{{"长度", "5.00=5.00", 1, 5}}));
    TypePageRule("X");
    CCeliangLine* second = Measure({0, 0}, {5000, 0});
    ASSERT_NE(second, nullptr);
    ASSERT_NO_FATAL_FAILURE(MeasureIntoXInTheBox(second));
    ASSERT_EQ(second->strX.substr(0, 1), "5");

    OnLine(RowNamed("踢脚"), cmd::ID_TABLE_MODIFY_SELECTED);
    Command(frame, cmd::ID_ADD_DATA);
    const Stored rows = StoredRows("踢脚");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].linked, 2);
    EXPECT_EQ(rows[0].quantity, 10) << rows[0];
}

// The same 踢脚 and the second line whose length is in X: 修改选中行 moves
// the length out of X as the row's rule 长度 reads it, and that is part of
// the one step: one 撤销 gives it all back (the row out of the page, the
// length in X again under the page's "X"), one 重复 takes the row again.
TEST_F(RowInChangeTest, OneUndoGivesBackTheRowAndTheLengthItsRuleMoved)
{
    Measure({0, 4000}, {5000, 4000});
    AddRow("踢脚", "长度");
    TypePageRule("X");
    CCeliangLine* second = Measure({0, 0}, {5000, 0});
    ASSERT_NE(second, nullptr);
    ASSERT_NO_FATAL_FAILURE(MeasureIntoXInTheBox(second));
    const std::string inX = second->strX;
    ASSERT_EQ(inX.substr(0, 1), "5");

    OnLine(RowNamed("踢脚"), cmd::ID_TABLE_MODIFY_SELECTED);
    ASSERT_NE(page->m_pRowBeingModified, nullptr);
    ASSERT_EQ(second->strX, "1");
    Command(frame, cmd::ID_UNDO);
    EXPECT_EQ(page->m_pRowBeingModified, nullptr);
    EXPECT_EQ(second->strX, inX);
    EXPECT_EQ(page->PropertyText(page->m_propRule), "X");
    ASSERT_NO_FATAL_FAILURE(ExpectShown("踢脚", "5.00=5.00", 1));
    EXPECT_EQ(cad->CurrentElements(), std::vector<CCeliangLine*>{second});

    Command(frame, cmd::ID_REDO);
    EXPECT_NE(page->m_pRowBeingModified, nullptr);
    EXPECT_EQ(second->strX, "1");
    EXPECT_EQ(page->PropertyText(page->m_propRule), "长度");
    Command(frame, cmd::ID_ADD_DATA);
    const Stored rows = StoredRows("踢脚");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].linked, 2);
    EXPECT_EQ(rows[0].quantity, 10) << rows[0];
}

// 踢脚 of rule X over a line whose length X holds (5 m), taken out by
// 修改选中行, the page's rule typed 长度, which moves the length out of the
// page's copy of the line; then the row's 小数点 emptied with Delete in the
// data table, which counts the length into X again, and 撤销: the row is
// back in change as it was stored, and so is its line's record.
TEST_F(RowInChangeTest, UndoingACellDeletedInTheRowInChangeGivesTheStoredRowBack)
{
    SetRow& widths = wxGetApp().AppSettings.m_setRow;
    widths.iDian = 60;
    Table().SetupColumns();
    if (!Table().IsEditable())
        Table().ToggleEditable();
    TypePageRule("X");
    CCeliangLine* line = Measure({0, 4000}, {5000, 4000});
    ASSERT_NE(line, nullptr);
    ASSERT_NO_FATAL_FAILURE(MeasureIntoXInTheBox(line));
    AddRow("踢脚", "X");
    const Stored stored = StoredRows("踢脚");
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].quantity, 5) << stored[0];
    const std::string formula = RowNamed("踢脚")->strGong;
    const auto storedX = [this, number = line->iNum] {
        auto q = Db().Prepare("SELECT strX FROM celiangbiao WHERE iNum=?");
        q.BindAll(number);
        return q.Step() ? q.GetText(0) : std::string("none");
    };
    const std::string xBefore = storedX();
    ASSERT_EQ(xBefore.substr(0, 1), "5");

    OnLine(RowNamed("踢脚"), cmd::ID_TABLE_MODIFY_SELECTED);
    TypePageRule("长度");
    ASSERT_EQ(line->strX, "1");
    const long row = Table().LineOfRow(RowNamed("踢脚"));
    const long decimals = platform::FindVuRaVOColumn(Table().Grid(), wxString::FromUTF8("小数点"), 1);
    ASSERT_GE(decimals, 1);
    testsupport::SelectGridBlock(*Table().Grid().GetWindow(), row, decimals, row, decimals);
    for (const wxEventType type : {EVT_VURAVO_KEY_PRESS, EVT_VURAVO_KEY_UP}) {
        CVuRaVOEvent event(type, COutputWnd::kGridId);
        event.nChar = 46;   // the grid's code of the Delete key
        Table().GetEventHandler()->ProcessEvent(event);
    }
    ASSERT_EQ(RowNamed("踢脚")->strDian, "");

    Command(frame, cmd::ID_UNDO);
    EXPECT_EQ(RowNamed("踢脚")->strDian, "2");
    EXPECT_EQ(RowNamed("踢脚")->strGong, formula);
    EXPECT_EQ(StoredRows("踢脚"), stored);
    EXPECT_EQ(storedX(), xBefore);
    EXPECT_NE(page->m_pRowBeingModified, nullptr);
}

// 踢脚 (长度, 5 m) in change, the page's rule typed "X", which reads the
// line's length into X; the window closed without 添加: the line is stored
// as it was (X 1), so that 重新计算 after the window opens again counts
// 5 m, not 5 × 5.
TEST_F(RowInChangeTest, ClosingWithoutAddingKeepsTheRowsLineAsStored)
{
    Measure({0, 4000}, {5000, 4000});
    AddRow("踢脚", "长度");
    ASSERT_EQ(StoredRows("踢脚"), (Stored{{"长度", "5.00=5.00", 1, 5}}));
    OnLine(RowNamed("踢脚"), cmd::ID_TABLE_MODIFY_SELECTED);
    TypePageRule("X");
    ASSERT_EQ(cad->CurrentElements().size(), 1u);
    ASSERT_EQ(cad->CurrentElements()[0]->strX.substr(0, 1), "5");
    ASSERT_NO_FATAL_FAILURE(CloseAndReopen(true));
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE strX='1'"), 1);
    Command(frame, cmd::ID_RECALCULATE);
    const Stored rows = StoredRows("踢脚");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].quantity, 5) << rows[0];
}

// 踢脚 of rule X over a line whose length X holds (5 m), taken out by
// 修改选中行, the page's rule typed 长度 (which moves the length out of the
// page's copy of the line only), the row's rule cell typed 长度*2, the
// window closed without 添加: the row as stored counts its line by the
// new rule, X a factor of 1, so it stays 10 m after the window opens
// again, not 5 × 2 × 5.
TEST_F(RowInChangeTest, ClosingAfterTheRowsRuleWasTypedInChangeTakesTheStoredLengthOutOfX)
{
    TypePageRule("X");
    CCeliangLine* line = Measure({0, 4000}, {5000, 4000});
    ASSERT_NE(line, nullptr);
    ASSERT_NO_FATAL_FAILURE(MeasureIntoXInTheBox(line));
    AddRow("踢脚", "X");
    ASSERT_EQ(StoredRows("踢脚").at(0).quantity, 5);
    OnLine(RowNamed("踢脚"), cmd::ID_TABLE_MODIFY_SELECTED);
    TypePageRule("长度");
    ASSERT_EQ(line->strX, "1");
    ASSERT_NO_FATAL_FAILURE(TypeRuleCell(RowNamed("踢脚"), "长度*2"));
    ASSERT_NO_FATAL_FAILURE(CloseAndReopen(true));
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE strX='1'"), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectShown("踢脚", "5.00*2", 1));
    Command(frame, cmd::ID_RECALCULATE);
    const Stored rows = StoredRows("踢脚");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].quantity, 10) << rows[0];
}

// A line measured under the page's rule "X" with its 5 m read into X by
// X值取长度 and copied, the page's rule typed 长度 (the line's length goes
// back to L), the copy pasted into the page and both added: the pasted
// line counts 5 m under 长度 as its source does, X a factor of 1, not
// 5 × 5.
TEST_F(RowInChangeTest, ALinePastedWithItsLengthInXIsAddedAsTheKeywordRuleCountsIt)
{
    TypePageRule("X");
    CCeliangLine* line = Measure({0, 4000}, {5000, 4000});
    ASSERT_NE(line, nullptr);
    ASSERT_NO_FATAL_FAILURE(MeasureIntoXInTheBox(line));
    cad->SelectElements({line}, COrdaline::SelectHow::Replace);
    view->OnDrawingEvent(301, 0);
    TypePageRule("长度");
    ASSERT_EQ(line->strX, "1");
    cad->SetPickedPoint({0, 0});
    view->OnDrawingEvent(302, 0);
    ASSERT_EQ(cad->CurrentElements().size(), 2u);
    ASSERT_EQ(cad->CurrentElements()[1]->strX.substr(0, 1), "5");
    SetCell(page->m_propName, "踢脚");
    Command(frame, cmd::ID_ADD_DATA);
    const Stored rows = StoredRows("踢脚");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].linked, 2);
    EXPECT_EQ(rows[0].quantity, 10) << rows[0];
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE strX='1'"), 2);
}

// 踢脚 (长度, 5 m) in change, the page's rule typed "X" (the line's length
// read into X), 修改勾选行 giving the row 长度*2, then 撤销 of each step:
// the line's record holds X 1 again as the row stored it, not the page's
// 5, so that 重新计算 after the window opens again counts 5 m.
TEST_F(RowInChangeTest, UndoingARuleCommandOverTheRowInChangeKeepsItsLineAsStored)
{
    Measure({0, 4000}, {5000, 4000});
    AddRow("踢脚", "长度");
    OnLine(RowNamed("踢脚"), cmd::ID_TABLE_MODIFY_SELECTED);
    TypePageRule("X");
    Tick(RowNamed("踢脚"));
    ModifyTickedRule("长度*2");
    const Stored changed = StoredRows("踢脚");
    ASSERT_EQ(changed.size(), 1u);
    ASSERT_EQ(changed[0].quantity, 10) << changed[0];
    for (int step = 0; step < 3; ++step)
        Command(frame, cmd::ID_UNDO);
    ASSERT_EQ(page->m_pRowBeingModified, nullptr);
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM celiangbiao WHERE strX='1'"), 1);
    ASSERT_NO_FATAL_FAILURE(CloseAndReopen(false));
    Command(frame, cmd::ID_RECALCULATE);
    EXPECT_EQ(StoredRows("踢脚"), (Stored{{"长度", "5.00=5.00", 1, 5}}));
}

// Two circuit labels counted as "回路标注" (rule X, formula "2"), a lamp
// mark placed by hand, then 修改选中行 of the label row: the row's "2"
// counts its own two marks only, so over three it is not offered; the page
// shows what its rule gives the three marks (as 重新计算 gives such a row),
// 添加 stores that, and a formula the user types is stored with the three
// marks; taken out again, the page shows the rule's formula.
TEST_F(RowInChangeTest, ATextCountsOldFormulaIsNotReusedOverOtherMarks)
{
    CountTheTexts("WL1", "回路标注");
    ASSERT_EQ(StoredRows("回路标注"), (Stored{{"X", "2", 2, 2}}));
    MarkLamps({{3000, 1000}});
    OnLine(RowNamed("回路标注"), cmd::ID_TABLE_MODIFY_SELECTED);
    ASSERT_EQ(cad->CurrentElements().size(), 3u);
    EXPECT_EQ(platform::ToUtf8(page->FormulaText()->GetValue()), "1*3=3");
    m_messages.Clear();
    Command(frame, cmd::ID_ADD_DATA);
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(StoredRows("回路标注"), (Stored{{"X", "1*3=3", 3, 3}}));

    OnLine(RowNamed("回路标注"), cmd::ID_TABLE_MODIFY_SELECTED);
    page->FormulaText()->ChangeValue("3");
    Command(frame, cmd::ID_ADD_DATA);
    EXPECT_EQ(StoredRows("回路标注"), (Stored{{"X", "3", 3, 3}}));

    // Taken out again, the page shows what the rule gives its marks: the
    // same 3.
    OnLine(RowNamed("回路标注"), cmd::ID_TABLE_MODIFY_SELECTED);
    EXPECT_EQ(platform::ToUtf8(page->FormulaText()->GetValue()), "1*3=3");
}

// 给水管 taken out for change, then 读取管件, which starts from an empty
// measurement: the pipe's lines are the row's and stay (the pipe is no
// added one meanwhile, so no elbow is read on it), and 添加 stores 给水管
// again over its two lines.
TEST_F(RowInChangeTest, ReadingFittingsKeepsTheRowsLines)
{
    ASSERT_NO_FATAL_FAILURE(MeasureThePipe());
    AddRow("给水管", "长度");
    ASSERT_EQ(StoredRows("给水管"), (Stored{{"长度", "5.00+3.00=8.00", 2, 8}}));
    OnLine(RowNamed("给水管"), cmd::ID_TABLE_MODIFY_SELECTED);
    m_messages.Clear();
    Command(frame, 32936);   // 读取管件
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("已添加的管道上没有找到管件。")})
        << "the pipe in change is not an added one";
    EXPECT_EQ(cad->CurrentElements().size(), 2u);
    m_messages.Clear();
    Command(frame, cmd::ID_ADD_DATA);
    for (const wxString& text : m_messages.Texts())
        ADD_FAILURE() << platform::ToUtf8(text);
    EXPECT_EQ(StoredRows("给水管"), (Stored{{"长度", "5.00+3.00=8.00", 2, 8}}));
    EXPECT_EQ(page->m_pRowBeingModified, nullptr);
}

// A rule that counts nothing of what a row counted is refused alike by
// every command that changes rows' rules in the data table: the row keeps
// its rule, formula and marks, and the message names it. The data-add page
// refuses the same rule for a row in change.
TEST_F(RowInChangeTest, ARuleThatCountsNothingIsRefusedByEveryCommand)
{
    CountTheTexts("WL1", "回路标注");
    BatchCountTheLamps("灯具");
    const Stored labels{{"X", "2", 2, 2}};
    const Stored lamps = StoredRows("灯具");
    ASSERT_EQ(lamps.size(), 1u);
    ASSERT_EQ(lamps[0].quantity, 3);
    const auto refusal = [this](const char* name, const char* rule) {
        const long line = Table().LineOfRow(RowNamed(name));
        return wxString::FromUTF8("第" + platform::ToUtf8(Table().Grid().CellGetValue(line, 0)) + "行“" + name +
                                  "”的计算规则为“" + rule + "”时算不出工程量，这一行没有修改！");
    };
    struct Case {
        const char* what;
        const char* name;
        const char* rule;
        std::function<void(const char* name, const char* rule)> change;
    };
    const Case cases[] = {
        {"the rule cell typed", "回路标注", "长度", [&](const char* n, const char* r) { TypeRuleCell(RowNamed(n), r); }},
        {"修改勾选行", "回路标注", "长度", [&](const char* n, const char* r) {
             Tick(RowNamed(n));
             ModifyTickedRule(r);
         }},
        {"修改勾选行 over marks", "灯具", "面积", [&](const char* n, const char* r) {
             Tick(RowNamed(n));
             ModifyTickedRule(r);
         }},
        {"批量修改", "灯具", "面积", [&](const char* n, const char* r) { BatchModifyRule(RowNamed(n), r); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString told = refusal(c.name, c.rule);
        m_messages.Clear();
        c.change(c.name, c.rule);
        EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{told});
        EXPECT_EQ(StoredRows("回路标注"), labels);
        EXPECT_EQ(StoredRows("灯具"), lamps);
        EXPECT_EQ(RowNamed(c.name)->strXGongshi, c.name == std::string("灯具") ? "个数" : "X");
        for (long line = 1; line < Table().Grid().RowGetCount(); ++line)
            Table().Grid().CellSetChecked(line, 1, 0);
    }

    // The page: 灯具 in change under the rule 面积 adds nothing.
    OnLine(RowNamed("灯具"), cmd::ID_TABLE_MODIFY_SELECTED);
    TypePageRule("面积");
    m_messages.Clear();
    Command(frame, cmd::ID_ADD_DATA);
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(StoredRows("灯具"), lamps);
    EXPECT_NE(page->m_pRowBeingModified, nullptr);
    TypePageRule("个数");
    Command(frame, cmd::ID_ADD_DATA);
    const Stored added = StoredRows("灯具");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].linked, 3);
    EXPECT_EQ(added[0].quantity, 3);
}

// 给水管 (长度, 8 m) in change: 修改勾选行 and 批量修改 give it the rule "X"
// as they give it to any row of lines, reading the lengths into X over the
// lines the page holds for the row: no refusal, and the row is stored
// under "X" counting its 8 m; two 撤销 give back the rule, then the row.
TEST_F(RowInChangeTest, TheTablesRuleCommandsCountTheLinesOfTheRowInChange)
{
    ASSERT_NO_FATAL_FAILURE(MeasureThePipe());
    AddRow("给水管", "长度");
    const Stored pipe{{"长度", "5.00+3.00=8.00", 2, 8}};
    ASSERT_EQ(StoredRows("给水管"), pipe);
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"修改勾选行", [&] {
             Tick(RowNamed("给水管"));
             ModifyTickedRule("X");
         }},
        {"批量修改", [&] { BatchModifyRule(RowNamed("给水管"), "X"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnLine(RowNamed("给水管"), cmd::ID_TABLE_MODIFY_SELECTED);
        ASSERT_NE(page->m_pRowBeingModified, nullptr);
        m_messages.Clear();
        c.change();
        EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{});
        // The rule, the lines linked and the quantity: an undo writes the
        // formula its elements give without the value after it.
        const auto stored = [this] {
            const Stored rows = StoredRows("给水管");
            return rows.size() == 1 ? std::tuple{rows[0].rule, rows[0].linked, rows[0].quantity}
                                    : std::tuple{std::string("rows: ") + std::to_string(rows.size()), 0, 0.0};
        };
        EXPECT_EQ(stored(), std::tuple(std::string("X"), 2, 8.0));
        Command(frame, cmd::ID_UNDO);
        Command(frame, cmd::ID_UNDO);
        EXPECT_EQ(page->m_pRowBeingModified, nullptr);
        EXPECT_EQ(stored(), std::tuple(std::string("长度"), 2, 8.0));
        for (long line = 1; line < Table().Grid().RowGetCount(); ++line)
            Table().Grid().CellSetChecked(line, 1, 0);
    }
}

// 灯具 taken into the page for change, a third lamp marked and the name
// changed on the page: while the change is not added the project's
// database file holds the row as it was, so a program killed meanwhile
// loses nothing; 添加 replaces it there by the changed row, once; 撤销 of
// the 添加 gives the stored row back exactly, in change again, and 撤销 of
// 修改选中行 then leaves it stored with its marks in the drawing.
TEST_F(RowInChangeTest, ARowInChangeStaysInTheDatabaseForAProgramKilledMeanwhile)
{
    MarkLamps({{3000, 1000}, {4000, 1000}});
    AddRow("灯具", "个数");
    const Stored lamps{{"个数", "1+1=2.00", 2, 2}};
    ASSERT_EQ(StoredRows("灯具"), lamps);
    OnLine(RowNamed("灯具"), cmd::ID_TABLE_MODIFY_SELECTED);
    ASSERT_NE(page->m_pRowBeingModified, nullptr);
    ASSERT_NO_FATAL_FAILURE(MarkLamps({{4000, 2000}}));
    SetCell(page->m_propName, "吸顶灯");
    {
        platform::Database killed = SecondConnection();
        EXPECT_EQ(StoredRowsIn(killed, "灯具"), lamps);
        EXPECT_EQ(StoredRowsIn(killed, "吸顶灯"), Stored{});
    }

    Command(frame, cmd::ID_ADD_DATA);
    ASSERT_EQ(page->m_pRowBeingModified, nullptr);
    {
        platform::Database killed = SecondConnection();
        EXPECT_EQ(StoredRowsIn(killed, "灯具"), Stored{});
        const Stored added = StoredRowsIn(killed, "吸顶灯");
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].linked, 3);
        EXPECT_EQ(added[0].quantity, 3);
    }
    EXPECT_EQ(RowsNamed("灯具") + RowsNamed("吸顶灯"), 1u);

    Command(frame, 37436);   // 撤销 of 添加
    EXPECT_EQ(StoredRows("灯具"), lamps);
    EXPECT_EQ(StoredRows("吸顶灯"), Stored{});
    ASSERT_NE(page->m_pRowBeingModified, nullptr);
    EXPECT_EQ(page->m_pRowBeingModified->strMingcheng, "灯具");
    EXPECT_EQ(cad->CurrentElements().size(), 3u);
    // 撤销 of the third mark, then of 修改选中行.
    for (int step = 0; step < 4 && page->m_pRowBeingModified; ++step)
        Command(frame, 37436);
    EXPECT_EQ(page->m_pRowBeingModified, nullptr);
    EXPECT_EQ(StoredRows("灯具"), lamps);
    EXPECT_EQ(RowsNamed("灯具"), 1u);
    ASSERT_NO_FATAL_FAILURE(ExpectShown("灯具", "1+1=2.00", 2));
    EXPECT_TRUE(cad->CurrentElements().empty());
}

// A quantity summary opened while 灯具 is in change counts it once, as it
// is stored; after 添加 of the change (a third lamp) it counts the changed
// figure, once.
TEST_F(RowInChangeTest, TablesCountTheRowInChangeOnceAndItsAddedChangeOnce)
{
    MarkLamps({{3000, 1000}, {4000, 1000}});
    AddRow("灯具", "个数");
    OnLine(RowNamed("灯具"), cmd::ID_TABLE_MODIFY_SELECTED);
    ASSERT_NO_FATAL_FAILURE(MarkLamps({{4000, 2000}}));
    auto* tableFrame =
        dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, view->m_pProject->pTable.get(), kSummaryTable));
    ASSERT_NE(tableFrame, nullptr);
    auto* summary = dynamic_cast<CTableView*>(tableFrame->GetView());
    ASSERT_NE(summary, nullptr);
    testsupport::RunEventLoopFor(100ms);
    const auto quantities = [summary](const char* name) {
        const long nameColumn = summary->FindViewColumnByHeader(wxString::FromUTF8("项目名称"));
        const long quantity = summary->FindViewColumnByHeader(wxString::FromUTF8("工程量"));
        std::vector<std::string> shown;
        for (long line = 1; line < summary->m_Grid.RowGetCount(); ++line)
            if (platform::ToUtf8(summary->m_Grid.CellGetValue(line, nameColumn)) == name)
                shown.push_back(platform::ToUtf8(summary->m_Grid.CellGetValue(line, quantity)));
        return shown;
    };
    EXPECT_EQ(quantities("灯具"), std::vector<std::string>{"2.00"});

    frame->Activate();
    testsupport::RunEventLoopFor(50ms);
    Command(frame, cmd::ID_ADD_DATA);
    ASSERT_EQ(page->m_pRowBeingModified, nullptr);
    tableFrame->Activate();
    testsupport::RunEventLoopFor(100ms);
    EXPECT_EQ(quantities("灯具"), std::vector<std::string>{"3.00"});
    EXPECT_GE(Table().LineOfRow(RowNamed("灯具")), 1);
    EXPECT_EQ(RowsNamed("灯具"), 1u);
}

}  // namespace
