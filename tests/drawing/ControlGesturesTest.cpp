// What the user's gestures on the drawing send to the window: Ctrl+double
// click on an added element selects its row, Ctrl+click during wiring takes
// a row's texts, the attribute box measures lines into X, and a picked
// text goes into the data-add page property chosen from the context menu.
// The rows and elements are RowsWindowTest's, with places on the drawing:
//   row 10 墙面: element 1 (0,100)-(400,100), element 2 (0,300)-(400,300)
//   row 11 地面: element 3 (600,100)-(1000,100), element 4 (600,300)-(1000,300)
//   row 12 顶棚: element 6 (0,500)-(400,500)
// and the base drawing's text "WL1" at (200,700).
#include "drawing/RowsWindowFixture.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/PasteTools.h"
#include "Ordaline/control/WiringTools.h"
#include "platform/WxText.h"

#include <wx/combobox.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

using namespace managertest;

namespace {

class ControlGesturesTest : public RowsWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}}, {}, {{"WL1", {200, 700}}});
    }

    // Opens the window with the elements placed; `adjust` changes the
    // project's rows before they are stored.
    void OpenPlaced(const std::function<void(Project&)>& adjust = {})
    {
        Open([&](Project& project) {
            const struct {
                double bx, by, ex, ey;
            } places[] = {{0, 100, 400, 100}, {0, 300, 400, 300}, {600, 100, 1000, 100},
                          {600, 300, 1000, 300}, {500, 500, 500, 500}, {0, 500, 400, 500}};
            for (std::size_t i = 0; i < elements.size(); ++i) {
                CCeliangLine& e = *elements[i];
                e.dbBx = places[i].bx, e.dbBy = places[i].by, e.dbEx = places[i].ex, e.dbEy = places[i].ey;
                e.dbPosX = (e.dbBx + e.dbEx) / 2, e.dbPosY = (e.dbBy + e.dbEy) / 2;
            }
            if (adjust)
                adjust(project);
        });
    }

    std::set<int> SelectedNumbers() const
    {
        std::set<int> numbers;
        for (const CCeliangLine* e : cad->SelectedElements())
            numbers.insert(e->iNum);
        return numbers;
    }

    // What the control's tools get for a pointer over that drawing point.
    ordaline::ToolPoint PointOver(double x, double y) const
    {
        ordaline::ToolPoint p;
        cad->Transform().WorldToScreen(x, y, p.sx, p.sy);
        p.world = p.snapped = {x, y};
        return p;
    }

    void WithCtrl(const std::function<void()>& act)
    {
        m_mouse.KeyDown(WXK_CONTROL);
        testsupport::RunEventLoopFor(20ms);
        act();
        m_mouse.KeyUp(WXK_CONTROL);
        testsupport::RunEventLoopFor(50ms);
    }
};

// Ctrl+double click on an added element selects every element of its row;
// without Ctrl the double click selects the element alone (and opens its
// attributes).
TEST_F(ControlGesturesTest, CtrlDoubleClickOnAnAddedElementSelectsItsRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenPlaced());
    const struct {
        const char* name;
        bool ctrl;
        CadPoint at;
        std::set<int> selected;
    } cases[] = {
        {"Ctrl, a row of two elements", true, {200, 300}, {1, 2}},
        {"Ctrl, a row of one element", true, {200, 500}, {6}},
        {"no Ctrl", false, {800, 100}, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cad->QuXiaoXuanZe();
        MoveOver(*cad, c.at.x, c.at.y);
        const auto doubleClick = [&] {
            m_mouse.MouseDblClick();
            testsupport::RunEventLoopFor(100ms);
        };
        if (c.ctrl)
            WithCtrl(doubleClick);
        else
            doubleClick();
        EXPECT_EQ(SelectedNumbers(), c.selected);
    }
}

// During electric wiring a Ctrl+click on an added line makes its row the
// control's current row and the window takes its room, item, location and
// wires; the next circuit's row has them. A click on it without Ctrl is a
// stop of the circuit as anywhere else.
TEST_F(ControlGesturesTest, CtrlClickDuringWiringTakesTheClickedRowsTexts)
{
    using ordaline::wiring::CWiringDlg;
    ASSERT_NO_FATAL_FAILURE(OpenPlaced([&](Project& project) {
        RowData& floor = *project.pTable->listRow[1];
        floor.strBuwei = "厨房";
        floor.strGuige = "BV2.5";
        elements[2]->iLineCount = 3;
    }));
    Command(frame, 32932);
    CWiringDlg* window = CWiringDlg::Find(*cad, ordaline::wiring::WiringKind::Electric);
    ASSERT_NE(window, nullptr);
    WithCtrl([&] { ClickOver(*cad, 800, 100); });
    EXPECT_EQ(cad->CurrentRow(), Row(11));
    const auto text = [&](int id) {
        return platform::ToUtf8(testsupport::FindControl<wxComboBox>(window, id)->GetValue());
    };
    EXPECT_EQ(std::make_tuple(text(CWiringDlg::IDC_ROOM), text(CWiringDlg::IDC_ITEM), text(CWiringDlg::IDC_LOCATION)),
              std::make_tuple(std::string("厨房"), std::string("地面"), std::string("BV2.5")));
    EXPECT_EQ(testsupport::FindControl<wxSpinCtrl>(window, CWiringDlg::IDC_LINECOUNT)->GetValue(), 3);
    EXPECT_TRUE(!cad->HoldsCurrentElements()) << "the click made no run";

    const std::size_t rowsBefore = view->m_pProject->pTable->listRow.size();
    ClickOver(*cad, 0, 600);
    ClickOver(*cad, 800, 600);
    ASSERT_TRUE(testsupport::PressButton(*window, CWiringDlg::IDC_FINISH));
    testsupport::RunEventLoopFor(50ms);
    EXPECT_TRUE(m_messages.Shown().empty());
    const auto& rows = view->m_pProject->pTable->listRow;
    ASSERT_EQ(rows.size(), rowsBefore + 1);
    const RowData& made = *rows.back();
    EXPECT_EQ(std::make_tuple(made.strBuwei, made.strMingcheng, made.strGuige, made.strXGongshi),
              std::make_tuple(std::string("厨房"), std::string("地面"), std::string("BV2.5"), std::string("长度*3")));
    EXPECT_EQ(StoredText("Row", "strXGongshi", made.iCount), "长度*3");
    EXPECT_GE(table->LineOfRow(&made), 1);
}

// "X值取长度" in the attribute box gives each selected line its measured
// length where its row reads it: the rows here are 长度 rows, whose X is a
// factor, so the length goes into L and the quantity is the length, not
// its square. Stored, its row recomputed, one step that undo takes back.
TEST_F(ControlGesturesTest, TheAttributeBoxMeasuresTheSelectedLinesIntoTheirLength)
{
    ASSERT_NO_FATAL_FAILURE(OpenPlaced([](Project& project) {
        for (const auto& row : project.pTable->listRow)
            row->strDian = "2";
    }));
    view->m_pDrawing->strBilichi = "1:1";
    view->OnDrawingEvent(196, 0);
    ClickOver(*cad, 200, 100);
    WithCtrl([&] { ClickOver(*cad, 800, 300); });
    ASSERT_EQ(SelectedNumbers(), (std::set<int>{1, 4}));
    Command(frame, 32931);
    ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*cad, false);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsShown());
    const std::size_t steps = Undo().size();

    ASSERT_TRUE(testsupport::PressButton(*box, ordaline::AttributeBox::IDC_MEASURE_X));
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(std::make_tuple(element[1]->strL, element[4]->strL, element[2]->strL),
              std::make_tuple(std::string("0.400000"), std::string("0.400000"), std::string("3")));
    EXPECT_EQ(std::make_tuple(element[1]->strX, element[4]->strX), std::make_tuple(std::string("1"), std::string("1")))
        << "X stays the factor";
    EXPECT_EQ(StoredText("celiangbiao", "strL", 1), "0.400000");
    EXPECT_EQ(StoredText("celiangbiao", "strL", 4), "0.400000");
    EXPECT_EQ(StoredText("celiangbiao", "strX", 1), "1");
    EXPECT_EQ(Row(10)->strGong.substr(0, Row(10)->strGong.find('=')), "0.40+3.00");
    EXPECT_EQ(Row(11)->strGong.substr(0, Row(11)->strGong.find('=')), "4.00+0.40");
    EXPECT_EQ(StoredText("Row", "strGong", 10), Row(10)->strGong);
    EXPECT_EQ(Undo().size(), steps + 1);

    Command(frame, 37436);
    EXPECT_EQ(element[1]->strL, "2");
    EXPECT_EQ(StoredText("celiangbiao", "strL", 4), "5");
}

// A picked text goes into the data-add page's property chosen under "设为"
// in the context menu, the system and the branch as the others.
TEST_F(ControlGesturesTest, APickedTextGoesIntoThePropertyChosenFromTheContextMenu)
{
    ASSERT_NO_FATAL_FAILURE(OpenPlaced());
    Command(frame, 32922);
    ClickOver(*cad, 230, 740);
    ASSERT_EQ(cad->PickCount(), 1u);
    const std::vector<ordaline::ContextMenuEntry> entries = ordaline::ContextMenuEntries(*cad, PointOver(230, 740));
    CPropertiesWnd* page = frame->m_wndAddPage;
    const struct {
        const char* entry;
        wxPGProperty* property;
    } cases[] = {
        {"项目名称", page->m_propName}, {"项目位置", page->m_propLocation}, {"房号", page->m_propRoom},
        {"系统", page->m_propSystem},   {"支路", page->m_propBranch},       {"描述", page->m_propUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const ordaline::ContextMenuEntry& e) {
            return e.group == wxString::FromUTF8("设为") && e.text == wxString::FromUTF8(c.entry);
        });
        ASSERT_NE(entry, entries.end());
        EXPECT_EQ(page->PropertyText(c.property), "");
        ordaline::RunContextMenuEntry(*cad, *entry);
        EXPECT_EQ(page->PropertyText(c.property), "WL1");
    }
    EXPECT_EQ(page->PropertyText(page->m_propFloor), "") << "no entry sets the floor";
}

}  // namespace
