// Recalculating rows a user made: lines, areas, risers and count marks are
// measured with clicks in the drawing window, become rows through the
// data-add page (添加工程量) and the batch count, and every recalculation
// (the project tree's 重新计算工程量, its variant that takes the rule's
// braces apart, 按最短距离计算, and the window's 重新计算) leaves each row with
// the quantity its elements and rule give. A row that cannot be computed
// keeps its formula and the user is told which.
#include "drawing/DrawingWindowFixture.h"
#include "app/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/ToolBarButtons.h"
#include "calc/Formula.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"

#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

class RecalcRowsTest : public PlanOnScreenTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // Two walls meeting at a corner, a room of 1000 by 1000 and three lamps.
        MakePlan({{"0", {0, 0}, {5000, 0}},
                  {"0", {5000, 0}, {5000, 3000}},
                  {"0", {1000, 2000}, {2000, 2000}},
                  {"0", {2000, 2000}, {2000, 3000}},
                  {"0", {2000, 3000}, {1000, 3000}},
                  {"0", {1000, 3000}, {1000, 2000}}},
                 {{3000, 1000}, {4000, 1000}, {4000, 2000}});
        ASSERT_NO_FATAL_FAILURE(OpenScaledPlan());
    }

    size_t CurrentCount()
    {
        return cad->CurrentElements().size();
    }
    // Back to the selection state (鼠标选择测量状态); the measurement stays.
    void Select()
    {
        Command(frame, 32924);
        testsupport::RunEventLoopFor(50ms);
    }
    void Key(int key, int mode)
    {
        cad->SetFocus();
        m_mouse.Char(key);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == mode; }, 3s));
    }
    void Tool(int command, int mode)
    {
        Command(frame, command);
        ASSERT_EQ(cad->MouseMode(), mode);
    }

    // The measurements, each leaving `count` elements in the current measurement.
    void Walls()   // 5 and 3 long, with the ruler (F4)
    {
        Key(WXK_F4, 4);
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {5000.0, 0.0}, {5000.0, 3000.0}})
            ClickOver(*cad, x, y);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return CurrentCount() == 2; }, 3s));
    }
    void Room()   // 1 by 1, with the area tool (F5)
    {
        Key(WXK_F5, 30);
        for (const auto& [x, y] : {std::pair{1000.0, 2000.0}, {2000.0, 2000.0}, {2000.0, 3000.0}, {1000.0, 3000.0}})
            ClickOver(*cad, x, y);
        m_mouse.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return CurrentCount() == 1; }, 3s));
    }
    void Marks()   // count marks on two lamps
    {
        Tool(32928, 7);
        ClickOver(*cad, 3000, 1000);
        ClickOver(*cad, 4000, 1000);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return CurrentCount() == 2; }, 3s));
    }
    void Riser()   // a riser at a wall's end, as high as the height box says
    {
        Tool(32927, 6);
        ClickOver(*cad, 5000, 3000);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return CurrentCount() == 1; }, 3s));
    }

    void SetHeight(const char* text)
    {
        m_mainFrame->GetMainToolBar().GetHeightCombo()->SetValue(wxString::FromUTF8(text));
    }
    void SetCell(wxPGProperty* cell, const std::string& text)
    {
        page->SetPropertyText(cell, wxString::FromUTF8(text));
    }

    // The current measurement made into a row by the page: its formula is
    // the one the page shows; returns the row's id.
    int AddRow(const std::string& name, const std::string& rule, const std::string& formula)
    {
        Select();
        SetCell(page->m_propName, name);
        SetCell(page->m_propRule, rule);
        SetCell(page->m_propDecimals, "2");
        view->RefreshAddPageFormula();
        EXPECT_EQ(platform::ToUtf8(page->FormulaText()->GetValue()), formula) << name;
        Command(frame, 33023);
        const RowData& row = *view->m_pProject->pTable->listRow.back();
        EXPECT_EQ(row.strMingcheng, name);
        EXPECT_EQ(CurrentCount(), 0u) << name;
        return row.iCount;
    }

    // Each recalculation as the user runs it: the project tree's commands
    // from the project's context menu, the window's from its menu.
    std::vector<std::pair<const char*, std::function<void()>>> Recalculations()
    {
        const auto tree = [this](int id) {
            return [this, id] { ASSERT_TRUE(ChooseTreeCommand(Find({"A"}), id)); };
        };
        return {{"重新计算工程量", tree(CManageTreeWnd::ID_RECALC_ROWS)},
                {"重新计算工程量（展开规则括号）", tree(CManageTreeWnd::ID_RECALC_ROWS_ALT)},
                {"按最短距离计算", tree(CManageTreeWnd::ID_STRAIGHT_DISTANCE)},
                {"重新计算", [this] { Command(frame, 37300); }}};
    }

    platform::Database& Db() const { return view->m_pProject->Db(); }
    std::string Stored(int id, const char* column) const
    {
        auto q = Db().Prepare(std::string("SELECT ") + column + " FROM Row WHERE iCount=?");
        q.BindAll(id);
        return q.Step() ? q.GetText(0) : "(none)";
    }
    // 合计 as the data table works it out from the stored row: the formula
    // before "=" evaluated, times the multiple.
    double Total(int id) const
    {
        const std::string formula = Stored(id, "strGong");
        std::string value, multiple;
        if (EvaluateExpression(nullptr, formula.substr(0, formula.find('=')), 1.0, value, 2) != kEvalOk)
            return -1;
        EvaluateExpression(nullptr, Stored(id, "strXishu"), 1.0, multiple, 3);
        return calc::ReadNumber(value) * calc::ReadNumber(multiple);
    }

};

TEST_F(RecalcRowsTest, EveryRecalculationKeepsTheQuantitiesOfRowsMadeOnTheDrawing)
{
    struct Case {
        std::string name, rule, formula;
        double total;
        std::function<void()> measure;
        const char* height = "";
    };
    std::vector<Case> cases = {
        {"墙面", "长度", "5.00+3.00=8.00", 8, [&] { Walls(); }},
        {"墙面抹灰", "长度*高度", "5.00*3+3.00*3=24.00", 24, [&] { Walls(); }, "3"},
        {"地面", "面积", "1.00=1.00", 1, [&] { Room(); }},
        {"踢脚", "长度*2", "(5.00+3.00)*2=16.00", 16, [&] { Walls(); }},
        {"回填", "体积", "1.00*0.5=0.50", 0.5, [&] { Room(); }, "0.5"},
        {"插座", "个数", "1+1=2.00", 2, [&] { Marks(); }},
        {"立管", "个数", "1*2.8=2.80", 2.8, [&] { Riser(); }, "2.8"},
    };
    std::vector<int> ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetHeight(c.height);
        ASSERT_NO_FATAL_FAILURE(c.measure());
        ids.push_back(AddRow(c.name, c.rule, c.formula));
        EXPECT_EQ(Stored(ids.back(), "strGong"), c.formula);
        EXPECT_DOUBLE_EQ(Total(ids.back()), c.total);
    }
    // The batch count of the lamp: one row of three marks, named by the
    // block (the page left without a name, which it would take).
    SetCell(page->m_propName, "");
    Select();
    PickTheFirstLamp();
    Command(frame, 32934);
    ASSERT_TRUE(testsupport::RunEventLoopUntil(
        [&] { return view->m_pProject->pTable->listRow.back()->strMingcheng == "LAMP"; }, 3s));
    const int batch = view->m_pProject->pTable->listRow.back()->iCount;
    EXPECT_DOUBLE_EQ(Total(batch), 3);
    EXPECT_TRUE(m_messages.Shown().empty());

    std::vector<std::string> formulas;
    for (int id : ids)
        formulas.push_back(Stored(id, "strGong"));
    for (const auto& [command, run] : Recalculations()) {
        SCOPED_TRACE(command);
        m_messages.Clear();
        run();
        EXPECT_TRUE(m_messages.Shown().empty());
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(Stored(ids[i], "strGong"), formulas[i]) << cases[i].name;
            EXPECT_DOUBLE_EQ(Total(ids[i]), cases[i].total) << cases[i].name;
            EXPECT_EQ(view->m_pProject->pTable->FindRow(ids[i])->strGong, formulas[i]) << cases[i].name;
        }
        // The batch count wrote its total: it stays a total.
        EXPECT_EQ(Stored(batch, "strGong"), "3");
        EXPECT_DOUBLE_EQ(Total(batch), 3);
    }
}

// A recalculation changes a formula's numbers, never its form: remarks a
// user wrote behind the terms stay where they were, also when the drawing's
// new scale changes every number (重新计算).
TEST_F(RecalcRowsTest, ARecalculationKeepsTheRemarksOfAFormulaAndChangesOnlyItsNumbers)
{
    ASSERT_NO_FATAL_FAILURE(Walls());
    Select();
    SetCell(page->m_propName, "墙面");
    SetCell(page->m_propRule, "长度");
    SetCell(page->m_propDecimals, "2");
    view->RefreshAddPageFormula();
    ASSERT_EQ(platform::ToUtf8(page->FormulaText()->GetValue()), "5.00+3.00=8.00");
    page->FormulaText()->ChangeValue(wxString::FromUTF8("5.00[东墙]+3.00<南墙>=8.00"));
    Command(frame, 33023);
    const int id = view->m_pProject->pTable->listRow.back()->iCount;
    ASSERT_EQ(Stored(id, "strGong"), "5.00[东墙]+3.00<南墙>=8.00");

    for (const auto& [command, run] : Recalculations()) {
        SCOPED_TRACE(command);
        m_messages.Clear();
        run();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Stored(id, "strGong"), "5.00[东墙]+3.00<南墙>=8.00");
        EXPECT_EQ(view->m_pProject->pTable->FindRow(id)->strGong, "5.00[东墙]+3.00<南墙>=8.00");
    }
    view->m_pDrawing->strBilichi = "1:2";
    Command(frame, 37300);
    EXPECT_EQ(Stored(id, "strGong"), "10.00[东墙]+6.00<南墙>=16.00");
}

// A row whose rule its elements cannot give a value for (the room was
// measured without a height, and its rule became 体积 in the data table)
// keeps the formula it had under every recalculation, and the user is told
// which row.
TEST_F(RecalcRowsTest, ARowThatCannotBeComputedKeepsItsFormulaAndIsNamed)
{
    SetHeight("");
    ASSERT_NO_FATAL_FAILURE(Room());
    const int id = AddRow("地面", "面积", "1.00=1.00");
    RowData& row = *view->m_pProject->pTable->FindRow(id);
    row.strXGongshi = "体积";
    ManageFile(view->m_strAppFolderA).Access_UpdataRow(Db(), row);

    for (const auto& [command, run] : Recalculations()) {
        SCOPED_TRACE(command);
        m_messages.Clear();
        run();
        EXPECT_EQ(Stored(id, "strGong"), "1.00=1.00");
        EXPECT_EQ(row.strGong, "1.00=1.00");
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        const std::string text = platform::ToUtf8(m_messages.Shown()[0].text);
        EXPECT_NE(text.find("地面（一层）"), std::string::npos) << text;
        EXPECT_NE(text.find("保留了原来的计算式"), std::string::npos) << text;
    }
}

// The window's 重新计算 says in the status bar that it ran: how many rows
// it recomputed and how many kept their formula, or that the drawing has
// no rows of measured elements.
TEST_F(RecalcRowsTest, TheWindowsRecalculationSaysInTheStatusBarWhatBecameOfTheRows)
{
    const auto status = [this] { return platform::ToUtf8(m_mainFrame->GetStatusBar()->GetStatusText(0)); };
    Command(frame, 37300);
    EXPECT_EQ(status(), "重新计算：本图纸没有连接测量图元的数据行");

    SetHeight("");
    ASSERT_NO_FATAL_FAILURE(Walls());
    AddRow("墙面", "长度", "5.00+3.00=8.00");
    ASSERT_NO_FATAL_FAILURE(Room());
    const int floor = AddRow("地面", "面积", "1.00=1.00");
    Command(frame, 37300);
    EXPECT_EQ(status(), "重新计算：已重新计算2行");
    EXPECT_TRUE(m_messages.Shown().empty());

    // The room has no height: under 体积 its row keeps its formula.
    RowData& row = *view->m_pProject->pTable->FindRow(floor);
    row.strXGongshi = "体积";
    ManageFile(view->m_strAppFolderA).Access_UpdataRow(Db(), row);
    Command(frame, 37300);
    EXPECT_EQ(status(), "重新计算：已重新计算1行，1行算不出工程量，保留了原来的计算式");
    EXPECT_EQ(m_messages.Shown().size(), 1u) << "the kept row is named in a message";
}

}  // namespace
