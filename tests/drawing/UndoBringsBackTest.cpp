// 撤销 of a step that took something away gives it back as it was when the
// step took it: a row that lost its last element, or was deleted in the
// data table, comes back with the formula and quantity it had (a rule
// without a quantity keyword builds none afresh), and the elements 添加
// took from the current measurement come back in the colours they were
// drawn in, each its own.
#include "drawing/DrawingWindowFixture.h"
#include "app/shell/ScreenPicture.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/string.h>

#include <array>
#include <string>
#include <vector>

using namespace managertest;

namespace {

using Rgb = std::array<int, 3>;

class UndoBringsBackTest : public PlanOnScreenTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"0", {0, 0}, {5000, 0}},
                  {"0", {5000, 0}, {5000, 3000}},
                  {"0", {5000, 3000}, {0, 3000}},
                  {"0", {0, 3000}, {0, 0}}});
        ASSERT_NO_FATAL_FAILURE(OpenScaledPlan());
        table = frame->m_wndOutput;
        ASSERT_NE(table, nullptr);
    }

    // The newest element of the current measurement once `made` holds.
    CCeliangLine* Newest() const
    {
        CCeliangLine* made = nullptr;
        for (CCeliangLine* e : cad->CurrentElements())
            if (!made || e->iNum > made->iNum)
                made = e;
        return made;
    }
    // A count mark (计数标记) clicked at a point.
    CCeliangLine* Mark(CadPoint at)
    {
        const std::size_t before = cad->CurrentElements().size();
        Command(frame, cmd::ID_COUNT_MARK);
        ClickOver(*cad, at.x, at.y);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->CurrentElements().size() == before + 1; }, 3s));
        Command(frame, cmd::ID_SELECT_MODE);
        testsupport::RunEventLoopFor(50ms);
        return Newest();
    }

    void TypePageRule(const std::string& rule)
    {
        page->SetPropertyText(page->m_propRule, wxString::FromUTF8(rule));
        page->m_propRule->OnEndEdit();
    }
    // 添加工程量 of the current measurement under `name`; the new row.
    RowData* AddRow(const std::string& name)
    {
        page->SetPropertyText(page->m_propName, wxString::FromUTF8(name));
        Command(frame, cmd::ID_ADD_DATA);
        const auto& rows = view->m_pProject->pTable->listRow;
        RowData* row = rows.empty() ? nullptr : rows.back().get();
        EXPECT_TRUE(row && row->strMingcheng == name) << name;
        return row;
    }
    // The current measurement added as 墙 under the page's rule, then the
    // row's rule typed in the data table and 重新计算, so that the row has the
    // formula that rule gives; null when the rule was not taken.
    const RowData* AddRuledRow(const char* rule)
    {
        const RowData* row = AddRow("墙");
        if (!row)
            return nullptr;
        TypeRowRule(row, rule);
        Command(frame, cmd::ID_RECALCULATE);
        return row->strXGongshi == rule ? row : nullptr;
    }
    void Undo() { Command(frame, cmd::ID_UNDO); }
    void Redo() { Command(frame, cmd::ID_REDO); }

    // The line selected on the drawing and the Delete key pressed there.
    void DeleteOnTheDrawing(CCeliangLine* line)
    {
        cad->SelectElements({line}, COrdaline::SelectHow::Replace);
        cad->SetFocus();
        m_mouse.Char(WXK_DELETE);
        testsupport::RunEventLoopFor(100ms);
    }
    // The row's line selected in the data table and 删除选中行, the question
    // answered Yes.
    void DeleteInTheTable(const RowData* row)
    {
        table->Grid().GridSelectRow(table->LineOfRow(row));
        m_messages.Answer(platform::MessageAnswer::Yes);
        wxCommandEvent event(wxEVT_MENU, cmd::ID_TABLE_DELETE_SELECTED);
        table->GetEventHandler()->ProcessEvent(event);
        testsupport::RunEventLoopFor(50ms);
    }

    const RowData* RowWithId(int id) const
    {
        for (const auto& r : view->m_pProject->pTable->listRow)
            if (r->iCount == id)
                return r.get();
        return nullptr;
    }
    std::string StoredFormula(int id) const
    {
        auto q = view->m_pProject->Db().Prepare("SELECT strGong FROM Row WHERE iCount=?");
        q.BindAll(id);
        return q.Step() ? q.GetText(0) : "(none)";
    }
    // The formula the row shows in the data table's 计算式 column.
    std::string ShownFormula(const RowData* row) const
    {
        const long line = table->LineOfRow(row);
        const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8("计算式"), 1);
        if (line < 1 || column < 1)
            return "(not shown)";
        return platform::ToUtf8(table->Grid().CellGetValue(line, column));
    }

    static Rgb ColourOf(const CCeliangLine& e) { return {e.color.red, e.color.green, e.color.blue}; }
    // Pixels of the colour within a few pixels of a point of the drawing, as
    // the screen shows them once the window has painted.
    int ShownAround(CadPoint at, const Rgb& colour)
    {
        cad->Refresh(false);
        cad->Update();
        testsupport::RunEventLoopFor(100ms);
        const wxPoint centre = ScreenOver(*cad, at.x, at.y);
        const wxImage picture = testsupport::ScreenPicture(wxRect(centre.x - 4, centre.y - 4, 9, 9));
        const wxColour shown(colour[0], colour[1], colour[2]);
        return picture.IsOk() ? testsupport::CountColour(picture, shown, 40) : -1;
    }

    COutputWnd* table = nullptr;
};

// A row of a line whose rule was typed in the data table as one without a
// quantity keyword (a number, "2", or "X") and recalculated, taken away
// with its line or by itself, then 撤销: the row is back with the formula
// and quantity it had, in memory, in the store and on its line of the data
// table; 重复 and 撤销 again give the same.
TEST_F(UndoBringsBackTest, ARowBroughtBackKeepsTheFormulaItHad)
{
    struct Case {
        const char* rule;
        bool byItsLine;   // its one line deleted on the drawing, else the row in the table
        CadPoint from, to;   // a wall of its own
    };
    const Case cases[] = {{"2", true, {0, 0}, {5000, 0}},
                          {"2", false, {5000, 0}, {5000, 3000}},
                          {"X", true, {5000, 3000}, {0, 3000}},
                          {"X", false, {0, 3000}, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + (c.byItsLine ? " line deleted" : " row deleted"));
        TypePageRule("长度");
        CCeliangLine* line = Measure(c.from, c.to);
        ASSERT_NE(line, nullptr);
        const RowData* row = AddRuledRow(c.rule);
        ASSERT_NE(row, nullptr);
        const int id = row->iCount;
        const std::string formula = row->strGong;
        ASSERT_NE(formula.find('='), std::string::npos) << formula;
        ASSERT_EQ(StoredFormula(id), formula);
        const std::string shown = ShownFormula(row);

        if (c.byItsLine)
            DeleteOnTheDrawing(line);
        else
            DeleteInTheTable(row);
        ASSERT_EQ(RowWithId(id), nullptr);
        ASSERT_EQ(StoredFormula(id), "(none)");

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            Undo();
            row = RowWithId(id);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->strGong, formula);
            EXPECT_EQ(StoredFormula(id), formula);
            EXPECT_EQ(ShownFormula(row), shown);
            EXPECT_EQ(row->listCL, std::vector<int>{line->iNum});
            Redo();
            EXPECT_EQ(RowWithId(id), nullptr);
        }
        Undo();
    }
    // Nothing said but the deletion's question, once per row deleted.
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>(2, wxString::FromUTF8("是否要删除选中行工程量数据？")));
}

// A row of two lines whose rule was typed without a quantity keyword and
// recalculated, one of its lines deleted on the drawing, then 撤销: the
// row has both lines again and the formula and quantity it had with them,
// in memory, in the store and on its line; 重复 and 撤销 again give the same.
TEST_F(UndoBringsBackTest, UndoOfADeletionGivesARowThatKeptALineItsFormulaBack)
{
    struct Case {
        const char* rule;
        CadPoint from, to;   // the row's first line; its second goes on round the room
    };
    const Case cases[] = {{"2", {0, 0}, {5000, 0}}, {"X", {5000, 3000}, {0, 3000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        TypePageRule("长度");
        CCeliangLine* first = Measure(c.from, c.to);
        CCeliangLine* second = Measure(c.to, {c.to.x, 3000 - c.to.y});
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        const RowData* row = AddRuledRow(c.rule);
        ASSERT_NE(row, nullptr);
        const int id = row->iCount;
        const std::string formula = row->strGong;
        ASSERT_NE(formula.find('='), std::string::npos) << formula;
        const std::string shown = ShownFormula(row);

        DeleteOnTheDrawing(second);
        ASSERT_EQ(row->listCL, std::vector<int>{first->iNum});
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            Undo();
            ASSERT_EQ(RowWithId(id), row);
            EXPECT_EQ(row->strGong, formula);
            EXPECT_EQ(StoredFormula(id), formula);
            EXPECT_EQ(ShownFormula(row), shown);
            Redo();
            EXPECT_EQ(row->listCL, std::vector<int>{first->iNum});
        }
        Undo();
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Under the page's rule 长度 a line, which the page's formula takes and
// shows in its colour, and a count mark drawn in yellow, which it leaves
// as drawn; 添加, 撤销: each is back in the current measurement in the
// colour it had, not in one colour for both, on the screen as in its
// values; 重复 gives both the row's colour, and 撤销 gives each its own again.
TEST_F(UndoBringsBackTest, UndoOfAddGivesEachElementTheColourItHad)
{
    const CadPoint lineMiddle{2500, 0}, markAt{2500, 1500};
    TypePageRule("长度");
    Command(frame, cmd::ID_ELEMENT_COLOUR_YELLOW);
    CCeliangLine* line = Measure({0, 0}, {5000, 0});
    CCeliangLine* mark = Mark(markAt);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(mark, nullptr);
    cad->SelectElements({}, COrdaline::SelectHow::Replace);
    const Rgb lineColour = ColourOf(*line), markColour = ColourOf(*mark);
    ASSERT_NE(lineColour, markColour);
    ASSERT_EQ(markColour, (Rgb{255, 255, 0}));
    ASSERT_GT(ShownAround(lineMiddle, lineColour), 0);
    ASSERT_GT(ShownAround(markAt, markColour), 0);

    const RowData* row = AddRow("墙");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(cad->CurrentElements().empty());
    const Rgb rowColour = ColourOf(*line);
    EXPECT_EQ(ColourOf(*mark), rowColour);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Undo();
        ASSERT_EQ(cad->CurrentElements().size(), 2u);
        EXPECT_EQ(ColourOf(*line), lineColour);
        EXPECT_EQ(ColourOf(*mark), markColour);
        cad->SelectElements({}, COrdaline::SelectHow::Replace);
        EXPECT_GT(ShownAround(lineMiddle, lineColour), 0);
        EXPECT_GT(ShownAround(markAt, markColour), 0);
        Redo();
        ASSERT_TRUE(cad->CurrentElements().empty());
        EXPECT_EQ(ColourOf(*line), rowColour);
        EXPECT_EQ(ColourOf(*mark), rowColour);
    }
    EXPECT_TRUE(m_messages.Shown().empty());
}

}  // namespace
