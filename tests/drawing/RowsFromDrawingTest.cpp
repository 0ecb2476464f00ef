// Rows the drawing window makes from what the control prepared: count
// groups (507, 508) and ready-made rows (316) with one undo step, a line
// group (311), labels of picked texts (650) and distribution boxes (37494),
// each written in one transaction that, failing, changes nothing.
#include "drawing/RowsWindowFixture.h"
#include "app/VeltranoApp.h"
#include "libraries/records/Xgx.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogPDXSet.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/RowsFromDrawing.h"
#include "settings/store/SettingsPageStore.h"
#include "Ordaline/CadEntities.h"
#include "calc/Formula.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace managertest;

namespace {

class RowsFromDrawingTest : public UndoReplayWindowTest {
protected:
    void OpenWith(int rowCounter)
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        Table().iRowCount = rowCounter;
    }

    TableClass& Table() const { return *view->m_pProject->pTable; }

    // A count group of `count` new marks.
    std::list<CCeliangLine*> Marks(int count)
    {
        std::list<CCeliangLine*> marks;
        for (int i = 0; i < count; ++i)
            marks.push_back(cad->NewElement(3));
        return marks;
    }

    // A named group (508) of `count` new marks, as the control sends it.
    void SendNamedGroup(const char* name, int count)
    {
        const auto lock = cad->LockData();
        NamedGroup group;
        group.strItemName = name;
        group.listElements = Marks(count);
        cad->SendNamedGroups({{name, std::move(group)}});
    }

    // Picks single-line texts (text, x1, y1, x2, y2) as the control's pick list holds them.
    struct PickedText {
        const char* text;
        float x1, y1, x2, y2;
    };
    void Pick(std::initializer_list<PickedText> texts)
    {
        const auto lock = cad->LockData();
        for (const PickedText& t : texts) {
            auto entity = std::make_unique<CAD_TEXT>();
            entity->strText = t.text;
            entity->x1 = t.x1, entity->y1 = t.y1, entity->x2 = t.x2, entity->y2 = t.y2;
            m_picked.push_back(CAD_META{CAD_KIND_TEXT, std::move(entity)});
            cad->PickEntities({&m_picked.back()}, COrdaline::SelectHow::Add);
        }
    }

    template <typename Cell>
    void SetPage(Cell* CPropertiesWnd::*property, const char* text)
    {
        CPropertiesWnd* page = frame->m_wndAddPage;
        page->SetPropertyText(page->*property, wxString::FromUTF8(text));
    }

    // The last `n` rows of the table.
    std::vector<RowData*> LastRows(std::size_t n) const
    {
        std::vector<RowData*> rows;
        const auto& all = Table().listRow;
        for (std::size_t i = all.size() - std::min(n, all.size()); i < all.size(); ++i)
            rows.push_back(all[i].get());
        return rows;
    }

    CCeliangLine* Linked(const RowData& row, std::size_t i) const { return Plan().m_mapCeliang.at(row.listCL.at(i)); }

    // Two new lines of a tool join the current measurement (33), beside a
    // line of the user's own, and `handOver` gives the control's rows of
    // them to the view. Undoing the rows takes the lines away with them,
    // linked to no row, unstored and not measured; redo brings both back.
    // A tool's own rows (316, the duct and joint tools) come of the same
    // action as its lines: one step, whose undo leaves the lines nowhere.
    // A wiring window's circuits (311) come when the window hands them
    // over, after the lines were drawn: the lines' own step, undone next,
    // finds nothing left to take; redoing both makes the rows again.
    enum class LinesStep { Absorbed, OfItsOwn };
    void ToolRowsUndoneWithTheirLines(const std::function<void(const std::vector<CCeliangLine*>&)>& handOver,
                                      LinesStep linesStep)
    {
        ASSERT_NO_FATAL_FAILURE(OpenWith(30));
        const CCeliangLine* own = Current();
        std::vector<CCeliangLine*> made;
        for (int i = 0; i < 2; ++i) {
            CCeliangLine* e = cad->NewElement(0);
            e->iLineCount = 1;
            made.push_back(e);
        }
        const std::size_t steps = Undo().size();
        const std::string before = Dump();
        cad->SendNewElements(33, made);
        ASSERT_EQ(Undo().size(), steps + 1);
        const std::string measured = Dump();
        handOver(made);
        EXPECT_TRUE(m_messages.Shown().empty());
        const std::size_t ownStep = linesStep == LinesStep::OfItsOwn ? 1 : 0;
        ASSERT_EQ(Undo().size(), steps + 1 + ownStep);
        EXPECT_EQ(LastRows(1)[0]->listCL, (std::vector<int>{made[0]->iNum, made[1]->iNum}));
        EXPECT_EQ(Keys(cad->CurrentMeasurement()), std::set<int>{own->iNum});
        const std::string rows = Dump();

        UndoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(Undo().size(), steps + ownStep);
        for (const CCeliangLine* e : made) {
            EXPECT_EQ(e->iRowNum, -1);
            EXPECT_FALSE(Plan().StoresCeliang(*e));
            EXPECT_FALSE(cad->InCurrentMeasurement(*e));
        }
        RedoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Dump(), rows);
        UndoCommand();
        EXPECT_EQ(Dump(), before);
        if (linesStep == LinesStep::OfItsOwn) {
            UndoCommand();
            EXPECT_TRUE(m_messages.Shown().empty()) << "the lines' own step is taken back too";
            EXPECT_EQ(Dump(), before);
            EXPECT_EQ(Undo().size(), steps);
            RedoCommand();
            EXPECT_EQ(Dump(), measured);
        }
        RedoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Dump(), rows);
    }

    std::deque<CAD_META> m_picked;
};

void RowsFromDrawingClick(wxDialog& dialog, int id)
{
    if (auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id))) {
        box->SetValue(!box->GetValue());
        wxCommandEvent click(wxEVT_CHECKBOX, id);
        click.SetEventObject(box);
        click.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(click);
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, id);
    dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
}

}  // namespace

// Two count groups become two rows whose formulas are their counts, with
// consecutive orders and ids, their marks linked in the measurement
// colour; one undo step takes both out and redo brings them back. A named
// group becomes a row of multiple 1.
TEST_F(RowsFromDrawingTest, CountGroupsBecomeRowsUndoneInOneStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(30));
    const int order = frame->m_wndAddPage->NextRowOrder();
    const std::string before = Dump();
    const std::size_t steps = Undo().size();
    {
        const auto lock = cad->LockData();
        cad->SetCurrentColour(CAD_COLOR{1, 2, 3});
        CountGroup lamps;
        lamps.strItemName = "筒灯";
        lamps.strBranch = "WL1";
        lamps.strUnit = "个";
        lamps.strMultiple = "2";
        lamps.listElements = Marks(2);
        CountGroup switches;
        switches.strItemName = "开关";
        switches.listElements = Marks(3);
        cad->SendCountGroups({{1, std::move(lamps)}, {2, std::move(switches)}});
    }
    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_EQ(Table().listRow.size(), 5u);
    const std::vector<RowData*> rows = LastRows(2);
    const struct {
        const char* name;
        std::size_t count;
    } expected[] = {{"筒灯", 2}, {"开关", 3}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const RowData& row = *rows[i];
        EXPECT_EQ(row.strMingcheng, expected[i].name);
        EXPECT_EQ(row.iCount, 31 + i);
        EXPECT_EQ(row.iShunxu, order + i);
        EXPECT_EQ(row.strGong, std::to_string(expected[i].count));
        EXPECT_EQ(StoredText("Row", "strGong", row.iCount), row.strGong);
        ASSERT_EQ(row.listCL.size(), expected[i].count);
        EXPECT_EQ(StoredLinks(row.iCount), std::set<int>(row.listCL.begin(), row.listCL.end()));
        EXPECT_GE(table->LineOfRow(&row), 1);
        const CCeliangLine& mark = *Linked(row, 0);
        EXPECT_EQ(mark.iRowNum, row.iCount);
        EXPECT_EQ(mark.color.red, 1);
        EXPECT_EQ(mark.color.blue, 3);
    }
    EXPECT_EQ(rows[0]->strZhilu, "WL1");
    EXPECT_EQ(rows[0]->strXishu, "2");
    EXPECT_EQ(Table().iRowCount, 32);
    EXPECT_EQ(Query("SELECT iRowCount FROM Project"), std::set<int>{32});
    ASSERT_EQ(Undo().size(), steps + 1);

    const std::string committed = Dump();
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), committed);

    SendNamedGroup("插座", 4);
    const RowData& named = *LastRows(1)[0];
    EXPECT_EQ(named.strMingcheng, "插座");
    EXPECT_EQ(named.strGong, "4");
    EXPECT_EQ(named.strXishu, "1");
    EXPECT_EQ(named.iCount, 33);
}

// The ticked related items of the page become child rows of the rows made
// from the page's values (labels here), with the row's location and branch
// and the page's multiple and decimals, stored with it. The control's own
// groups (507, 508, 316, 311) take none: their rows are what was counted.
TEST_F(RowsFromDrawingTest, OnlyRowsFromThePageTakeItsTickedRelatedItems)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(30));
    CPropertiesWnd& page = *frame->m_wndAddPage;
    const auto item = [](const char* name, const char* rule) {
        auto record = std::make_shared<Xgx>();
        record->strName = name;
        record->strGuize = rule;
        return record;
    };
    wxGetApp().m_listXgx = {item("踢脚", ""), item("清理", "长度"), item("找平", "mj×2")};
    page.RelatedGrid().RowSetCount(1);
    page.FillRelatedItemGrid();
    page.RelatedGrid().CellSetChecked(1, 1, 1);
    page.RelatedGrid().CellSetChecked(3, 1, 1);
    SetPage(&CPropertiesWnd::m_propMultiple, "3");
    SetPage(&CPropertiesWnd::m_propDecimals, "1");
    SetPage(&CPropertiesWnd::m_propBranch, "WL");

    {
        const auto lock = cad->LockData();
        CountGroup lamps;
        lamps.strItemName = "筒灯";
        lamps.listElements = Marks(2);
        cad->SendCountGroups({{1, std::move(lamps)}});
        SendNamedGroup("插座", 3);
        auto* pending = new RowData;
        pending->strMingcheng = "管道";
        pending->strXGongshi = "X";
        cad->AddPendingRow(pending);
        cad->SendPendingRows({});
    }
    LineGroups wiring;
    wiring.groups.emplace_back().strItemName = "配管";
    cad->Send(311, reinterpret_cast<std::intptr_t>(&wiring));
    EXPECT_TRUE(m_messages.Shown().empty());
    const std::vector<RowData*> counted = LastRows(4);
    ASSERT_EQ(counted.size(), 4u);
    EXPECT_EQ(counted[3], wiring.groups[0].pRow);
    for (std::size_t i = 0; i < counted.size(); ++i) {
        SCOPED_TRACE(counted[i]->strMingcheng);
        EXPECT_TRUE(counted[i]->listChild.empty());
        EXPECT_EQ(counted[i]->iCount, 31 + static_cast<int>(i));
    }
    EXPECT_EQ(counted[0]->strGong, "2");
    EXPECT_EQ(counted[1]->strGong, "3");
    EXPECT_EQ(Table().iRowCount, 34);
    EXPECT_EQ(StoredChildren(), (std::set<int>{20, 21, 22}));

    // Rows from picked labels take them.
    Pick({{"AL1", 0, 0, 30, 10}});
    view->OnDrawingEvent(650, 0);
    EXPECT_TRUE(m_messages.Shown().empty());
    const RowData& row = *LastRows(1)[0];
    ASSERT_EQ(row.strGuige, "AL1");
    ASSERT_EQ(row.listChild.size(), 2u);
    const std::pair<const char*, const char*> children[] = {{"踢脚", "(X+Y)*I"}, {"找平", "MJ*2"}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const RowData& child = *row.listChild[i];
        EXPECT_EQ((std::vector<std::string>{child.strMingcheng, child.strXGongshi, child.strGuige, child.strZhilu,
                                            child.strXishu, child.strDian}),
                  (std::vector<std::string>{children[i].first, children[i].second, "AL1", "WL1", "3", "1"}));
        EXPECT_EQ(child.iCount, row.iCount + 1 + static_cast<int>(i));
        EXPECT_EQ(StoredText("RowChild", "strMingcheng", child.iCount), children[i].first);
    }
}

// The control's ready-made rows (316) link the current elements they list
// and get their formula; a number the current measurement lacks stays in
// the row's list unstored; one undo step. A line group (311) links those of
// its elements that are current and on its lines (key 0: the risers), which
// then leave the current measurement; its row's rule is the wire, the
// length times the largest line number; one undo step.
TEST_F(RowsFromDrawingTest, PendingRowsAndLineGroupsLinkTheCurrentElements)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(30));
    CCeliangLine* pipe = Current();
    pipe->strL = "4";
    pipe->strX = "1";
    const std::size_t steps = Undo().size();
    {
        const auto lock = cad->LockData();
        auto* row = new RowData;
        row->strMingcheng = "管道";
        row->strXGongshi = "长度";
        row->strXishu = "1";
        row->strDian = "2";
        row->listCL = {pipe->iNum, 999};
        cad->AddPendingRow(row);
        cad->SendPendingRows({pipe});
    }
    EXPECT_TRUE(m_messages.Shown().empty());
    const RowData& made = *LastRows(1)[0];
    EXPECT_EQ(made.strMingcheng, "管道");
    EXPECT_EQ(made.iCount, 31);
    EXPECT_EQ(made.listCL, (std::vector<int>{pipe->iNum, 999}));
    EXPECT_EQ(made.strGong.substr(made.strGong.find('=')), "=4.00");
    EXPECT_EQ(StoredLinks(31), std::set<int>{pipe->iNum});
    EXPECT_EQ(Plan().m_mapCeliang.count(pipe->iNum), 1u);
    EXPECT_TRUE(!cad->HoldsCurrentElements());
    EXPECT_EQ(Undo().size(), steps + 1);

    CCeliangLine* line1 = Current();
    line1->iLineCount = 1;
    CCeliangLine* line2 = Current();
    line2->iLineCount = 2;
    CCeliangLine* riser = cad->NewElement(2);
    riser->iLineCount = 2;
    cad->AddToCurrentMeasurement(riser);
    LineGroups circuits;
    LineGroup& group = circuits.groups.emplace_back();
    group.strRoom = "101";
    group.strItemName = "配管";
    group.mapLines = {{0, 0}, {2, 0}};
    group.listElements = {line1, line2, riser, riser};
    cad->Send(311, reinterpret_cast<std::intptr_t>(&circuits));
    ASSERT_NE(group.pRow, nullptr);
    EXPECT_EQ(group.pRow, LastRows(1)[0]);
    EXPECT_EQ(group.pRow->strBuwei, "101");
    EXPECT_EQ(group.pRow->strDanwei, "m");
    EXPECT_EQ(group.pRow->strDian, "2");
    EXPECT_EQ(group.pRow->strXGongshi, "长度*2");
    EXPECT_EQ(group.pRow->listCL, (std::vector<int>{line2->iNum, riser->iNum})) << "the riser linked once";
    EXPECT_EQ(line1->iRowNum, -1);
    EXPECT_NE(cad->CurrentElement(line1->iNum), nullptr);
    EXPECT_EQ(cad->CurrentElement(line2->iNum), nullptr);
    EXPECT_EQ(Undo().size(), steps + 2);

    // A wiring circuit's row is its wire, computed in the one write that
    // stores the row.
    CCeliangLine* wire = Current();
    wire->iLineCount = 3;
    wire->strL = "5";
    wire->strX = "1";
    LineGroups wiring;
    LineGroup& wired = wiring.groups.emplace_back();
    wired.strItemName = "配线";
    wired.mapLines = {{3, 0}};
    wired.listElements = {wire};
    cad->Send(311, reinterpret_cast<std::intptr_t>(&wiring));
    ASSERT_NE(wired.pRow, nullptr);
    EXPECT_EQ(wired.pRow->strXGongshi, "长度*3");
    std::string wireLength;
    EvaluateExpression(&view->m_pProject->m_mapVariables, wired.pRow->strGong, 1.0, wireLength, 2);
    EXPECT_EQ(wireLength, "15.00") << wired.pRow->strGong;
    EXPECT_EQ(StoredText("Row", "strGong", wired.pRow->iCount), wired.pRow->strGong);
    EXPECT_EQ(StoredText("Row", "strXGongshi", wired.pRow->iCount), "长度*3");
}

TEST_F(RowsFromDrawingTest, UndoingAToolsPendingRowsTakesTheirLinesAway)
{
    ToolRowsUndoneWithTheirLines([this](const std::vector<CCeliangLine*>& made) { HandOverPendingRow(made, made); },
                                 LinesStep::Absorbed);
}

TEST_F(RowsFromDrawingTest, UndoingACircuitTakesItsLinesAway)
{
    ToolRowsUndoneWithTheirLines([this](const std::vector<CCeliangLine*>& made) { HandOverCircuit(made, 1); },
                                 LinesStep::OfItsOwn);
}

// The circuits of one wiring run are stored all or none: when the second
// circuit's row is refused, the first is not stored either, the message
// says that none of the run's circuits was stored, and the elements stay
// measured. Stored, one undo step takes every circuit back.
TEST_F(RowsFromDrawingTest, TheCircuitsOfAWiringRunAreStoredAllOrNone)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(30));
    const auto circuit = [this](LineGroups& run, const char* room, double length) {
        CCeliangLine* wire = Current();
        wire->iLineCount = 2;
        wire->strL = platform::FormatFixed(length, 2);
        wire->strX = "1";
        LineGroup& group = run.groups.emplace_back();
        group.strRoom = room;
        group.strItemName = "配线";
        group.mapLines = {{2, 0}};
        group.listElements = {wire};
        return wire;
    };
    const std::size_t steps = Undo().size();
    Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON Row WHEN NEW.strBuwei = '卧室' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")
        .Run();
    LineGroups refused;
    CCeliangLine* first = circuit(refused, "客厅", 3);
    CCeliangLine* second = circuit(refused, "卧室", 4);
    const std::string measured = Dump();
    cad->Send(311, reinterpret_cast<std::intptr_t>(&refused));
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_NE(platform::ToUtf8(m_messages.Texts()[0]).find("2个回路都没有保存"), std::string::npos)
        << platform::ToUtf8(m_messages.Texts()[0]);
    m_messages.Clear();
    EXPECT_EQ(refused.groups[0].pRow, nullptr);
    EXPECT_EQ(refused.groups[1].pRow, nullptr);
    EXPECT_EQ(Query("SELECT iCount FROM Row WHERE strBuwei = '客厅'"), std::set<int>{});
    EXPECT_EQ(Dump(), measured);
    EXPECT_EQ(first->iRowNum, -1);
    EXPECT_NE(cad->CurrentElement(second->iNum), nullptr);
    EXPECT_EQ(Undo().size(), steps);

    Db().Prepare("DROP TRIGGER refuse").Run();
    cad->Send(311, reinterpret_cast<std::intptr_t>(&refused));
    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_NE(refused.groups[0].pRow, nullptr);
    ASSERT_NE(refused.groups[1].pRow, nullptr);
    EXPECT_EQ(Query("SELECT iCount FROM Row WHERE strMingcheng = '配线'"),
              (std::set<int>{refused.groups[0].pRow->iCount, refused.groups[1].pRow->iCount}));
    EXPECT_TRUE(!cad->HoldsCurrentElements());
    ASSERT_EQ(Undo().size(), steps + 1);
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Query("SELECT iCount FROM Row WHERE strMingcheng = '配线'"), std::set<int>{});
}

// Picked labels become rows with running branches and one locator riser
// each at the label's place: lines one under another (lowest first),
// overlapping pieces on one line (left to right), and labels written in
// columns.
TEST_F(RowsFromDrawingTest, PickedLabelsBecomeBranchRowsWithLocators)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(30));
    SetPage(&CPropertiesWnd::m_propBranch, "WL");
    SetPage(&CPropertiesWnd::m_propName, "配电箱");
    SetPage(&CPropertiesWnd::m_propUnit, "台'");
    const struct Case {
        const char* what;
        std::initializer_list<PickedText> texts;
        std::vector<std::string> locations;
        double firstX, firstY;
    } cases[] = {
        {"lines", {{"AL2", 0, 200, 30, 210}, {"AL1", 0, 100, 30, 110}, {"AL3", 0, 300, 30, 310}},
         {"AL1", "AL2", "AL3"}, 15, 105},
        {"pieces", {{"2", 30, 0, 40, 10}, {"AP", 0, 5, 35, 15}}, {"AP2"}, 26.25, 7.5},
        {"columns",
         {{"A1", 0, 10, 10, 20}, {"a", 0, 0, 10, 10}, {"B1", 20, 10, 30, 20}, {"b", 20, 0, 30, 10},
          {"C1", 40, 10, 50, 20}, {"c", 40, 0, 50, 10}},
         {"A1a", "B1b", "C1c"}, 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = Table().listRow.size();
        Pick(c.texts);
        cad->Send(650, 0);
        EXPECT_TRUE(m_messages.Shown().empty());
        ASSERT_EQ(Table().listRow.size(), before + c.locations.size());
        const std::vector<RowData*> rows = LastRows(c.locations.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RowData& row = *rows[i];
            EXPECT_EQ(row.strGuige, c.locations[i]);
            EXPECT_EQ(row.strZhilu, "WL" + std::to_string(i + 1));
            EXPECT_EQ(row.strMingcheng, "配电箱");
            EXPECT_EQ(row.strDanwei, "台\"");
            EXPECT_EQ(StoredText("Row", "strGuige", row.iCount), c.locations[i]);
            ASSERT_EQ(row.listCL.size(), 1u);
            const CCeliangLine& locator = *Linked(row, 0);
            EXPECT_EQ(locator.iFlag, 2);
            EXPECT_EQ(locator.strX, "0");
            EXPECT_EQ(locator.strBeizhu, "定位用");
            EXPECT_EQ(StoredLinks(row.iCount), std::set<int>{locator.iNum});
            if (i == 0) {
                EXPECT_DOUBLE_EQ(locator.dbPosX, c.firstX);
                EXPECT_DOUBLE_EQ(locator.dbPosY, c.firstY);
            }
        }
        EXPECT_TRUE(!cad->HasPicks());
    }
    EXPECT_EQ(Query("SELECT iRowCount FROM Project"), std::set<int>{Table().iRowCount});
    EXPECT_EQ(Query("SELECT iCLJNum FROM Drawing WHERE strName='一层'"), std::set<int>{Plan().m_iCeliangNum});

    // The control's text list: rows without elements.
    cad->SetFoundTexts({"X1", "X2"});
    cad->Send(650, 1);
    const std::vector<RowData*> listed = LastRows(2);
    EXPECT_EQ(listed[1]->strGuige, "X2");
    EXPECT_EQ(listed[1]->strZhilu, "WL2");
    EXPECT_TRUE(listed[1]->listCL.empty());
}

// Rows made from picked labels with a bill item picked on the page take
// the item's 12-digit code: the boxes of one unit share the first serial.
TEST_F(RowsFromDrawingTest, RowsFromPickedLabelsTakeThePagesBillItemInItsTwelveDigitForm)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(30));
    SetPage(&CPropertiesWnd::m_propName, "配电箱");
    SetPage(&CPropertiesWnd::m_propUnit, "台");
    frame->m_wndAddPage->SetPickedCodes("4-2", "030404017");
    Pick({{"AL1", 0, 100, 30, 110}, {"AL2", 0, 200, 30, 210}});
    cad->Send(650, 0);
    EXPECT_TRUE(m_messages.Shown().empty());
    const std::vector<RowData*> rows = LastRows(2);
    ASSERT_EQ(rows.size(), 2u);
    for (const RowData* row : rows) {
        SCOPED_TRACE(row->strGuige);
        EXPECT_EQ(row->strQingdanCode, "030404017001");
        EXPECT_EQ(row->strDingeCode, "4-2");
        EXPECT_EQ(StoredText("Row", "strQingdanCode", row->iCount), "030404017001");
    }
    EXPECT_EQ(frame->m_wndAddPage->m_strQingdanCode, "030404017");
}

// 37494: each way of the dialog, a cancel that changes nothing, the
// refusal in review, and rows and marks added in review marked as added.
// The marks carry the measuring defaults of 测量图元默认值设置 as saved.
TEST_F(RowsFromDrawingTest, DistributionBoxesFromPickedTexts)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(30));
    settingsdb::StoreTuyuanMoren(*App().m_dbSet, App().AppSettings,
                                 {"9", "0.3", "0.5", "2", "4", "", "8", "0.2", "0.6", "3", "5", "", "消防立管", "电缆竖井"});
    frame->m_wndAddPage->ApplyElementDefaults();
    SetPage(&CPropertiesWnd::m_propBranch, "WL");
    SetPage(&CPropertiesWnd::m_propRule, "个数");
    const auto pickThree = [&] { Pick({{"AL1", 0, 0, 10, 10}, {"AL2", 20, 0, 30, 10}, {"AL1", 40, 0, 50, 10}}); };

    pickThree();
    WhenModalShown<CDialogPDXSet>([](CDialogPDXSet& d) { RowsFromDrawingClick(d, wxID_CANCEL); });
    Command(frame, 37494);
    EXPECT_EQ(Table().listRow.size(), 3u);
    EXPECT_EQ(cad->PickCount(), 3u);

    // Way 1: AL1 twice, AL2 once. A second click on the ticked box keeps
    // it ticked.
    WhenModalShown<CDialogPDXSet>([](CDialogPDXSet& d) {
        RowsFromDrawingClick(d, CDialogPDXSet::IDC_SAME_TEXT_COUNTED);
        RowsFromDrawingClick(d, CDialogPDXSet::IDC_SAME_TEXT_COUNTED);
        RowsFromDrawingClick(d, wxID_OK);
    });
    Command(frame, 37494);
    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_EQ(Table().listRow.size(), 5u);
    std::vector<RowData*> rows = LastRows(2);
    EXPECT_EQ(rows[0]->strGuige, "AL1");
    EXPECT_EQ(rows[0]->strZhilu, "WL");
    EXPECT_EQ(rows[0]->listCL.size(), 2u);
    EXPECT_EQ(rows[1]->strGuige, "AL2");
    EXPECT_EQ(rows[1]->listCL.size(), 1u);
    // The rule's count over the marks.
    EXPECT_EQ(rows[0]->strGong, "1+1");
    EXPECT_EQ(StoredText("Row", "strGong", rows[0]->iCount), "1+1");
    const CCeliangLine& mark = *Linked(*rows[0], 1);
    EXPECT_EQ(mark.iFlag, 3);
    EXPECT_EQ(mark.strBeizhu, "配电箱");
    EXPECT_EQ(mark.strX, "1");
    EXPECT_EQ((std::array{mark.strL, mark.strW, mark.strR, mark.strC, mark.strS}),
              (std::array<std::string, 5>{"9", "0.3", "0.5", "2", "4"}));
    EXPECT_EQ(StoredText("celiangbiao", "strL", mark.iNum), "9");
    EXPECT_EQ(StoredText("celiangbiao", "strS", mark.iNum), "4");
    EXPECT_DOUBLE_EQ(mark.dbPosX, 45);
    EXPECT_TRUE(!cad->HasPicks());

    // Way 3 (ticked when the dialog opens), in review: one row per text,
    // marked as added, as are the marks.
    view->m_pProject->iShenji = 1;
    pickThree();
    Command(frame, 37494);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Table().listRow.size(), 5u);
    m_messages.Clear();
    // The refusal stands at the frame; the operation itself marks review additions.
    WhenModalShown<CDialogPDXSet>([](CDialogPDXSet& d) { RowsFromDrawingClick(d, wxID_OK); });
    GenerateDistributionBoxRows(*view);
    view->m_pProject->iShenji = 0;
    ASSERT_EQ(Table().listRow.size(), 8u);
    rows = LastRows(3);
    for (const RowData* row : rows) {
        EXPECT_EQ(row->listCL.size(), 1u);
        EXPECT_EQ(row->iDelFlag, 2);
        EXPECT_EQ(Linked(*row, 0)->iDelFlag, 2);
        EXPECT_EQ(StoredText("Row", "iDelFlag", row->iCount), "2");
    }
}

// 37494 whatever the page's rule reads of the marks (its default 面积, a
// length): each box row's quantity is its count of boxes, in the row and in
// the database, for both ways a user can pick.
TEST_F(RowsFromDrawingTest, DistributionBoxRowsCountTheirBoxesWhateverThePageRule)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(30));
    const auto valueOf = [&](std::string formula) {
        formula = formula.substr(0, formula.find('='));
        std::string value;
        EvaluateExpression(&view->m_pProject->m_mapVariables, formula, 1.0, value, 0);
        return value;
    };
    const struct Case {
        const char* rule;
        bool sameTextCounted;   // way 1; else way 3, ticked when the dialog opens
        std::vector<std::string> quantities;
    } cases[] = {
        {"面积", true, {"2", "1"}},
        {"", true, {"2", "1"}},
        {"长度", true, {"2", "1"}},
        {"面积", false, {"1", "1", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + (c.sameTextCounted ? " way 1" : " way 3"));
        SetPage(&CPropertiesWnd::m_propRule, c.rule);
        Pick({{"AL1", 0, 0, 10, 10}, {"AL2", 20, 0, 30, 10}, {"AL1", 40, 0, 50, 10}});
        const bool way1 = c.sameTextCounted;
        WhenModalShown<CDialogPDXSet>([way1](CDialogPDXSet& d) {
            if (way1)
                RowsFromDrawingClick(d, CDialogPDXSet::IDC_SAME_TEXT_COUNTED);
            RowsFromDrawingClick(d, wxID_OK);
        });
        Command(frame, 37494);
        EXPECT_TRUE(m_messages.Shown().empty());
        const std::vector<RowData*> rows = LastRows(c.quantities.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(valueOf(rows[i]->strGong), c.quantities[i]) << rows[i]->strGong;
            EXPECT_EQ(valueOf(StoredText("Row", "strGong", rows[i]->iCount)), c.quantities[i]);
            EXPECT_EQ(rows[i]->listCL.size(), c.quantities[i] == "2" ? 2u : 1u);
        }
    }
}

// A write that fails leaves rows, elements, counters, the current
// measurement and the undo history as they were, after one message.
TEST_F(RowsFromDrawingTest, AFailedWriteChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith(30));
    CCeliangLine* pending = Current();
    const std::string before = Dump();
    const std::size_t steps = Undo().size();
    Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON Row BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    std::list<CCeliangLine*> marks;
    {
        const auto lock = cad->LockData();
        CountGroup group;
        group.strItemName = "筒灯";
        group.listElements = marks = Marks(2);
        cad->SendCountGroups({{1, std::move(group)}});
    }
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Table().iRowCount, 30);
    EXPECT_EQ(Undo().size(), steps);
    EXPECT_NE(cad->CurrentElement(pending->iNum), nullptr);
    for (const CCeliangLine* mark : marks) {
        EXPECT_EQ(mark->iRowNum, -1);
        EXPECT_EQ(Plan().m_mapCeliang.count(mark->iNum), 0u);
    }

    // Distribution boxes from picked texts keep no step: their refused
    // rows leave no row, mark or counter behind either, and the texts stay
    // picked for another try.
    m_messages.Clear();
    const std::size_t elementsBefore = Plan().m_mapCeliang.size();
    Pick({{"AL1", 0, 0, 10, 10}, {"AL2", 20, 0, 30, 10}});
    const std::string picked = Dump();
    WhenModalShown<CDialogPDXSet>([](CDialogPDXSet& d) { RowsFromDrawingClick(d, wxID_OK); });
    Command(frame, 37494);
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Dump(), picked);
    EXPECT_EQ(Table().iRowCount, 30);
    EXPECT_EQ(Plan().m_mapCeliang.size(), elementsBefore);
    EXPECT_EQ(Undo().size(), steps);
}
