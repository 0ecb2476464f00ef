// The quick-wiring windows (电气快速布线, 消防快速布线) in a drawing window of
// scale 1:1 whose base drawing is a pipe of two legs: 5 m along the x axis,
// then 3 m up. The user clicks the runs on the drawing and presses the
// window's buttons; the rows are read from memory, the store and the data
// table.
#include "drawing/DrawingWindowFixture.h"
#include "calc/Formula.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/OutputWnd.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/WiringTools.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/CommandIds.h"

#include <wx/combobox.h>

#include <string>
#include <vector>

using namespace managertest;

namespace {

using ordaline::wiring::CWiringDlg;
using ordaline::wiring::WiringKind;

class QuickWiringTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"0", {0, 0}, {5000, 0}}, {"0", {5000, 0}, {5000, 3000}}});
        Start();
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        cad = frame->GetCadControl();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(cad, nullptr);
        ScaleOneToOne(*view);
        m_messages.Clear();
    }

    // The tool's window once its command ran.
    CWiringDlg* Open(WiringKind kind)
    {
        Command(frame, kind == WiringKind::Fire ? cmd::ID_FIRE_WIRING : cmd::ID_ELECTRIC_WIRING);
        CWiringDlg* window = CWiringDlg::Find(*cad, kind);
        EXPECT_NE(window, nullptr);
        // The plan moves clear of the window as it shows.
        testsupport::RunEventLoopFor(100ms);
        return window;
    }
    void TypeName(CWiringDlg& window, const char* name)
    {
        testsupport::FindControl<wxComboBox>(&window, CWiringDlg::IDC_ITEM)->SetValue(wxString::FromUTF8(name));
    }
    int StoredRows()
    {
        auto q = view->m_pProject->Db().Prepare("SELECT COUNT(*) FROM Row");
        return q.Step() ? q.GetInt(0) : -1;
    }
    std::string Total(const std::string& formula)
    {
        std::string value;
        EvaluateExpression(&view->m_pProject->m_mapVariables, formula.substr(0, formula.find('=')), 1.0, value, 2);
        return value;
    }

    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
};

// The user empties the window's 项目名称 and presses 完成 (or, wiring
// electric circuits, 下一回路): the circuit is refused as the data-add page
// refuses a row without its name, nothing is stored and the tool stays
// open with its runs; named, the same runs are stored.
TEST_F(QuickWiringTest, ACircuitWithoutItsNameIsRefusedAndNothingStored)
{
    const struct {
        WiringKind kind;
        std::vector<int> refusedButtons;
        const char* name;
    } cases[] = {
        {WiringKind::Electric, {CWiringDlg::IDC_NEXT, CWiringDlg::IDC_FINISH}, "配线"},
        {WiringKind::Fire, {CWiringDlg::IDC_FINISH}, "镀锌钢管"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWiringDlg* window = Open(c.kind);
        ASSERT_NE(window, nullptr);
        ClickOver(*cad, 0, 0);
        ClickOver(*cad, 5000, 0);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !cad->CurrentElements().empty(); }, 3s));
        const std::vector<CCeliangLine*> runs = cad->CurrentElements();
        const std::size_t rows = view->m_pProject->pTable->listRow.size();
        const int stored = StoredRows();
        // Blanks name nothing, full-width ones (a Chinese input method's) too.
        for (const char* blank : {"  ", "\u3000", " \u3000\u3000"}) {
            for (int button : c.refusedButtons) {
                SCOPED_TRACE(testing::Message() << button << " \"" << blank << "\"");
                TypeName(*window, blank);
                m_messages.Clear();
                ASSERT_TRUE(testsupport::PressButton(*window, button));
                testsupport::RunEventLoopFor(50ms);
                EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("项目名称、工程量项不能为空！")});
                EXPECT_EQ(view->m_pProject->pTable->listRow.size(), rows);
                EXPECT_EQ(StoredRows(), stored);
                EXPECT_EQ(cad->CurrentElements(), runs);
                EXPECT_TRUE(window->IsShown());
                EXPECT_EQ(cad->PipeRows().size(), 1u) << "the circuit stays open";
            }
        }

        m_messages.Clear();
        TypeName(*window, c.name);
        ASSERT_TRUE(testsupport::PressButton(*window, CWiringDlg::IDC_FINISH));
        testsupport::RunEventLoopFor(50ms);
        EXPECT_TRUE(m_messages.Shown().empty());
        ASSERT_EQ(view->m_pProject->pTable->listRow.size(), rows + 1);
        EXPECT_EQ(view->m_pProject->pTable->listRow.back()->strMingcheng, c.name);
        EXPECT_EQ(StoredRows(), stored + 1);
        EXPECT_FALSE(window->IsShown());
    }
}

// 消防快速布线 along the pipe, each click a few pixels beyond the vertex it
// means: the runs are taken at the pipe's vertices, so the row measures
// 5 + 3 = 8.00 m, not the hand's overshoot, in memory, in the store and in
// the data table's 合计.
TEST_F(QuickWiringTest, FireRunsClickedNearThePipesVerticesMeasureThePipe)
{
    CWiringDlg* window = Open(WiringKind::Fire);
    ASSERT_NE(window, nullptr);
    const double beside = cad->Transform().ToWorld(3);
    ASSERT_GT(beside, 1.0);
    ClickOver(*cad, -beside, 0);
    ClickOver(*cad, 5000 + beside, -beside);
    ClickOver(*cad, 5000 - beside, 3000 + beside);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->CurrentElements().size() >= 2; }, 3s));
    const std::size_t rows = view->m_pProject->pTable->listRow.size();
    ASSERT_TRUE(testsupport::PressButton(*window, CWiringDlg::IDC_FINISH));
    testsupport::RunEventLoopFor(50ms);

    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_EQ(view->m_pProject->pTable->listRow.size(), rows + 1);
    const RowData& row = *view->m_pProject->pTable->listRow.back();
    EXPECT_EQ(row.strMingcheng, "镀锌钢管");
    EXPECT_EQ(Total(row.strGong), "8.00") << row.strGong;
    auto stored = view->m_pProject->Db().Prepare("SELECT strGong FROM Row WHERE iCount=?");
    stored.BindAll(row.iCount);
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(Total(stored.GetText(0)), "8.00") << stored.GetText(0);
    COutputWnd& table = *frame->m_wndOutput;
    const long line = table.LineOfRow(&row);
    ASSERT_GE(line, 1);
    EXPECT_EQ(table.Grid().CellGetValue(line, platform::FindVuRaVOColumn(table.Grid(), wxString::FromUTF8("合计"), 1)),
              "8.00");
}

}  // namespace
