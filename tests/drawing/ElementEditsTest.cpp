// Edits of the attribute box reaching the store and the rows (30), the
// recalculation of measured values by the drawing's scale (重新计算 37300),
// and the colours by I value (37463), on a drawing window whose project
// stores rows with linked elements and an unlinked description.
#include "drawing/RowsWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/WiringTools.h"
#include "support/WxTestUtil.h"

#include <wx/propgrid/propgrid.h>
#include <wx/spinctrl.h>
#include <wx/weakref.h>

#include <array>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using namespace managertest;

namespace {

using Colour = std::array<int, 3>;

class ElementEditsTest : public RowsWindowTest {
protected:
    void SetUp() override
    {
        RowsWindowTest::SetUp();
        m_savedColours = App().AppSettings.m_setColorI;
    }
    // Opens the window (the program reads its settings on start), then
    // gives I value i the colour (10 i, 100 + i, 200 + i).
    void OpenWindow(const std::function<void(Project&)>& adjust = {})
    {
        ASSERT_NO_FATAL_FAILURE(Open(adjust));
        for (int i = 0; i < 10; ++i)
            App().AppSettings.m_setColorI[static_cast<std::size_t>(i)] = SetColor{10 * i, 100 + i, 200 + i};
    }
    void TearDown() override
    {
        App().AppSettings.m_setColorI = m_savedColours;
        RowsWindowTest::TearDown();
    }

    static Colour ColourOfI(int i) { return {10 * i, 100 + i, 200 + i}; }
    static Colour ColourOf(const CCeliangLine* e) { return {e->color.red, e->color.green, e->color.blue}; }
    Colour StoredColour(int number) const
    {
        auto q = Db().Prepare("SELECT red, green, blue FROM celiangbiao WHERE iNum=?");
        q.BindAll(number);
        return q.Step() ? Colour{q.GetInt(0), q.GetInt(1), q.GetInt(2)} : Colour{-1, -1, -1};
    }

    // Types a value into the attribute box for the selected elements, as
    // the user does.
    void EditInBox(std::vector<CCeliangLine*> selected, const char* member, const wxVariant& value)
    {
        Select(std::move(selected));
        cad->ShuxingShowBegin();
        auto* box = ordaline::AttributeBox::Of(*cad, false);
        ASSERT_NE(box, nullptr);
        auto* grid = testsupport::FindControl<wxPropertyGrid>(box, ordaline::AttributeBox::IDC_GRID);
        ASSERT_NE(grid, nullptr);
        grid->ChangePropertyValue(member, value);
        testsupport::RunEventLoopFor(30ms);
    }

    const CBu& NewestStep() const { return *Undo().front(); }

    std::array<SetColor, 10> m_savedColours{};
};

// An I value typed for elements of two rows and the loose description:
// every element stored, both rows recomputed and shown, one step with the
// old and new values; in a water and heating project a value of 0 to 9
// gives its colour, in memory and store. The set-scale command's event
// without a record stores and recomputes but records nothing.
TEST_F(ElementEditsTest, AnEditStoresTheElementsRecomputesTheirRowsAndRecordsOneStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    view->m_pProject->strProjectType = "给排水、采暖、燃气工程";
    const std::size_t stepsBefore = Undo().size();
    ASSERT_NO_FATAL_FAILURE(EditInBox({element[1], element[3], element[5]}, "iLineCount", 3L));

    EXPECT_TRUE(m_messages.Texts().empty());
    for (int n : {1, 3, 5}) {
        EXPECT_EQ(element[n]->iLineCount, 3) << n;
        EXPECT_EQ(StoredText("celiangbiao", "iLineCount", n), "3") << n;
        EXPECT_EQ(ColourOf(element[n]), ColourOfI(3)) << n;
        EXPECT_EQ(StoredColour(n), ColourOfI(3)) << n;
    }
    EXPECT_EQ(StoredColour(2), (Colour{20, 20, 30})) << "an element not edited keeps its colour";
    for (int id : {10, 11}) {
        EXPECT_NE(Row(id)->strGong, "0=0") << id;
        EXPECT_EQ(StoredText("Row", "strGong", id), Row(id)->strGong) << id;
    }
    EXPECT_EQ(StoredText("RowChild", "strGong", 20), Row(10)->listChild[0]->strGong);
    EXPECT_EQ(StoredText("Row", "strGong", 12), "0=0") << "a row without edited elements stays";

    ASSERT_EQ(Undo().size(), stepsBefore + 1);
    const CBu& step = NewestStep();
    EXPECT_EQ(step.m_iKind, 3);
    ASSERT_NE(step.Payload<UndoModifyPayload>(), nullptr);
    const UndoModifyPayload& p = *step.Payload<UndoModifyPayload>();
    EXPECT_EQ(p.iVariant, 1);
    EXPECT_EQ(p.rowsToRecompute, (std::vector<RowData*>{Row(10), Row(11)}));
    std::vector<std::tuple<CCeliangLine*, std::string, std::string, std::string>> values;
    for (const auto& r : p.elementRecords)
        values.emplace_back(r->pElement, r->strColumn, r->strOld, r->strNew);
    EXPECT_EQ(values, (decltype(values){{element[1], "iLineCount", "0", "3"},
                                        {element[3], "iLineCount", "0", "3"},
                                        {element[5], "iLineCount", "0", "3"}}));
    std::vector<std::tuple<CCeliangLine*, Colour, Colour>> colours;
    for (const auto& r : p.colourRecords)
        colours.emplace_back(r->pElement, Colour{r->oldRed, r->oldGreen, r->oldBlue},
                             Colour{r->newRed, r->newGreen, r->newBlue});
    EXPECT_EQ(colours, (decltype(colours){{element[1], Colour{10, 20, 30}, ColourOfI(3)},
                                          {element[3], Colour{30, 20, 30}, ColourOfI(3)},
                                          {element[5], Colour{50, 20, 30}, ColourOfI(3)}}));

    // Edits that give no colour still record their values.
    struct Case {
        const char* type;
        const char* member;
        wxVariant value;
        const char* stored;
    } const cases[] = {
        {"给排水、采暖、燃气工程", "iLineCount", wxVariant(12L), "12"},
        {"给排水、采暖、燃气工程", "strBeizhu", wxVariant(wxString::FromUTF8("七")), "七"},
        {"装修", "iLineCount", wxVariant(4L), "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.member);
        view->m_pProject->strProjectType = c.type;
        const std::size_t before = Undo().size();
        ASSERT_NO_FATAL_FAILURE(EditInBox({element[2], element[4]}, c.member, c.value));
        EXPECT_TRUE(m_messages.Texts().empty());
        EXPECT_EQ(StoredText("celiangbiao", c.member, 2), c.stored);
        EXPECT_EQ(StoredText("celiangbiao", c.member, 4), c.stored);
        EXPECT_EQ(ColourOf(element[2]), (Colour{20, 20, 30}));
        EXPECT_EQ(StoredColour(4), (Colour{40, 20, 30}));
        ASSERT_EQ(Undo().size(), before + 1);
        EXPECT_EQ(NewestStep().Payload<UndoModifyPayload>()->elementRecords.size(), 2u);
        EXPECT_TRUE(NewestStep().Payload<UndoModifyPayload>()->colourRecords.empty());
    }

    // Without a record (after the scale was set): stored, no step.
    element[6]->strX = "2.5";
    const std::size_t before = Undo().size();
    Select({element[6]});
    view->OnDrawingEvent(30, 0);
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(StoredText("celiangbiao", "strX", 6), "2.5");
    EXPECT_NE(Row(12)->strGong, "0=0");
    EXPECT_EQ(StoredText("Row", "strGong", 12), Row(12)->strGong);
    EXPECT_EQ(StoredText("RowChild", "strGong", 22), Row(12)->listChild[1]->strGong);
    EXPECT_EQ(Undo().size(), before);
}

// 重新计算: each linked line, arc and tray takes its length by the drawing's
// scale (a mostly upright one by the horizontal scale when there is no
// vertical one), in memory and store, and its row follows; a riser keeps
// its value. A row of the keyword form ("长度") holds its lengths in L, its
// X being the factor; a row of the variable form ("X") measures into X. In
// review a value that moved by 0.01 or more is marked once, except on
// elements the review added.
TEST_F(ElementEditsTest, RecalculatingRewritesLinkedValuesAndTheirRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow([&](Project& project) {
        const auto at = [&](int n, double bx, double by, double ex, double ey) {
            CCeliangLine& e = *elements[static_cast<std::size_t>(n - 1)];
            e.dbBx = bx, e.dbBy = by, e.dbEx = ex, e.dbEy = ey;
        };
        at(1, 0, 0, 3000, 4000);            // a line of 5000
        at(2, 1000, 0, 0, 1000);            // an arc of radius 1000 over 90°
        elements[1]->iFlag = 1;
        elements[1]->dbRadii = 1000;
        elements[1]->dbAngle = 90;
        at(3, 0, 0, 0, 1000);               // an upright tray of 1000
        elements[2]->iFlag = 8;
        elements[3]->iFlag = 2;             // a riser
        at(6, 0, 0, 1000, 0);
        project.pTable->listRow[1]->strXGongshi = "X";  // 地面: the tray and the riser
    }));
    view->m_pDrawing->strBilichi = "1:2";
    view->m_pDrawing->strBilichiZ.clear();
    Command(frame, 37300);

    EXPECT_TRUE(m_messages.Texts().empty());
    const std::tuple<int, const char*, const char*, const char*> expected[] = {
        {1, "strL", "10.000000", "1"}, {2, "strL", "3.141593", "1"}, {3, "strX", "2.000000", "2.000000"},
        {4, "strX", "1", "1"},         {6, "strL", "2.000000", "1"}};
    for (const auto& [n, column, value, x] : expected) {
        const std::string& measured = std::string(column) == "strL" ? element[n]->strL : element[n]->strX;
        EXPECT_EQ(measured, value) << n;
        EXPECT_EQ(StoredText("celiangbiao", column, n), value) << n;
        EXPECT_EQ(element[n]->strX, x) << n;
        EXPECT_EQ(StoredText("celiangbiao", "strX", n), x) << n;
    }
    for (int id : {10, 11, 12}) {
        EXPECT_NE(Row(id)->strGong, "0=0") << id;
        EXPECT_EQ(StoredText("Row", "strGong", id), Row(id)->strGong) << id;
    }
    EXPECT_EQ(Row(10)->strGong, "10.00+3.14=13.14") << "the row keeps no decimals: the default 2";
    const std::string floor = Row(11)->strGong;
    EXPECT_EQ(floor.substr(floor.find('=')), "=3.00") << floor;
    EXPECT_EQ(StoredText("RowChild", "strGong", 21), Row(12)->listChild[0]->strGong);
    const std::string wall = Row(10)->strGong;

    // In review, by 1:3: 1 moves by 5 and is marked; 2 was marked before;
    // 3 came with the review; 6 moves by 0.005 only.
    view->m_pProject->iShenji = 1;
    view->m_pDrawing->strBilichi = "1:3";
    element[2]->strBeizhu = "甲(比例)";
    element[3]->iDelFlag = 2;
    element[6]->strL = "3.005";
    // The values as the project holds them: the recalculation writes only
    // what it changes.
    ManageFile store(view->m_strAppFolderA);
    store.Access_SetElementColumn(Db(), "strBeizhu", element[2]->strBeizhu, 2, "一层");
    store.Access_SetElementColumn(Db(), "strL", element[6]->strL, 6, "一层");
    Command(frame, 37300);

    EXPECT_TRUE(m_messages.Texts().empty());
    const std::tuple<int, const char*, const char*, const char*> review[] = {
        {1, "strL", "15.000000", "(比例)"},
        {2, "strL", "4.712389", "甲(比例)"},
        {3, "strX", "3.000000", ""},
        {6, "strL", "3.000000", ""}};
    for (const auto& [n, column, value, note] : review) {
        const std::string& measured = std::string(column) == "strL" ? element[n]->strL : element[n]->strX;
        EXPECT_EQ(measured, value) << n;
        EXPECT_EQ(StoredText("celiangbiao", column, n), value) << n;
        EXPECT_EQ(element[n]->strBeizhu, note) << n;
        EXPECT_EQ(StoredText("celiangbiao", "strBeizhu", n), note) << n;
    }
    EXPECT_NE(Row(10)->strGong, wall);
    EXPECT_EQ(StoredText("Row", "strGong", 10), Row(10)->strGong);
}

// A scale that gives no finite length leaves the values as they were and
// says once how many elements it skipped; "inf" and "nan" never reach a
// value. Elements the scale can measure are recalculated all the same.
TEST_F(ElementEditsTest, AnUnusableScaleSkipsElementsWithOneMessage)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow([&](Project&) {
        for (const auto& e : elements)
            e->dbEx = 1000;
    }));
    const auto noInfOrNan = [&] {
        return Query("SELECT iNum FROM celiangbiao WHERE lower(strX) LIKE '%inf%' OR lower(strX) LIKE '%nan%' OR "
                     "lower(strL) LIKE '%inf%' OR lower(strL) LIKE '%nan%'")
            .empty();
    };
    for (const char* scale : {"", "0:1", "1:abc", "1e-300:1e300"}) {
        SCOPED_TRACE(scale);
        m_messages.Clear();
        view->m_pDrawing->strBilichi = scale;
        view->m_pDrawing->strBilichiZ = scale;
        Command(frame, 37300);
        EXPECT_EQ(m_messages.Texts(),
                  (std::vector<wxString>{wxString::FromUTF8("比例无效，5个测量图元的长度没有重新计算，请先进行比例设置。")}));
        for (int n : {1, 2, 3, 4, 6}) {
            EXPECT_EQ(element[n]->strX, "1") << n;
            EXPECT_EQ(StoredText("celiangbiao", "strX", n), "1") << n;
            EXPECT_EQ(element[n]->strL, std::to_string(n < 5 ? n + 1 : n)) << n;  // as the fixture stored it
        }
        EXPECT_TRUE(noInfOrNan());
    }

    // One element whose geometry has no finite length.
    m_messages.Clear();
    view->m_pDrawing->strBilichi = "1:1";
    view->m_pDrawing->strBilichiZ.clear();
    element[3]->dbEx = std::numeric_limits<double>::infinity();
    Command(frame, 37300);
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<wxString>{wxString::FromUTF8("比例无效，1个测量图元的长度没有重新计算，请先进行比例设置。")}));
    EXPECT_EQ(element[3]->strL, "4");
    // The rows are of the keyword form ("长度"): lengths go into L, X stays the factor.
    for (int n : {1, 2, 4, 6}) {
        EXPECT_EQ(element[n]->strL, "1.000000") << n;
        EXPECT_EQ(StoredText("celiangbiao", "strL", n), "1.000000") << n;
        EXPECT_EQ(element[n]->strX, "1") << n;
    }
    EXPECT_TRUE(noInfOrNan());
}

// 37463: shown lines, arcs and risers take the colour of their I value;
// only what changes is stored and recorded. Hidden elements, other kinds
// and I values outside 0 to 9 keep theirs. Refused in review.
TEST_F(ElementEditsTest, RecolouringByIValueStoresOnlyChangedElementsAndIsRefusedInReview)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow([&](Project&) {
        elements[0]->iLineCount = 2;                  // 1: a line, I 2
        elements[1]->iFlag = 1;                       // 2: an arc already in the colour of I 0
        elements[1]->color = CeliangColor{0, 100, 200};
        elements[2]->iFlag = 2;                       // 3: a riser, I 9
        elements[2]->iLineCount = 9;
        elements[3]->iLineCount = 10;                 // 4: I 10 has no colour
        elements[4]->iLineCount = 1;                  // 5: a description
        elements[5]->iLineCount = 1;                  // 6: hidden below
    }));
    element[6]->m_bShown = 0;
    // Writing anything but the two changed elements fails the command.
    Db().Prepare("CREATE TRIGGER onlyChanged BEFORE UPDATE ON celiangbiao WHEN NEW.iNum NOT IN (1, 3) "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")
        .Run();
    const std::size_t before = Undo().size();
    Command(frame, 37463);

    EXPECT_TRUE(m_messages.Texts().empty());
    const std::pair<int, Colour> colours[] = {{1, ColourOfI(2)},        {2, ColourOfI(0)}, {3, ColourOfI(9)},
                                              {4, Colour{40, 20, 30}}, {5, Colour{50, 20, 30}}, {6, Colour{60, 20, 30}}};
    for (const auto& [n, colour] : colours) {
        EXPECT_EQ(ColourOf(element[n]), colour) << n;
        EXPECT_EQ(StoredColour(n), colour) << n;
    }
    ASSERT_EQ(Undo().size(), before + 1);
    const CBu& step = NewestStep();
    EXPECT_EQ(step.m_iKind, 3);
    ASSERT_NE(step.Payload<UndoModifyPayload>(), nullptr);
    EXPECT_EQ(step.Payload<UndoModifyPayload>()->iVariant, 3);
    std::vector<std::tuple<CCeliangLine*, Colour, Colour>> records;
    for (const auto& r : step.Payload<UndoModifyPayload>()->colourRecords)
        records.emplace_back(r->pElement, Colour{r->oldRed, r->oldGreen, r->oldBlue},
                             Colour{r->newRed, r->newGreen, r->newBlue});
    EXPECT_EQ(records, (decltype(records){{element[1], Colour{10, 20, 30}, ColourOfI(2)},
                                          {element[3], Colour{30, 20, 30}, ColourOfI(9)}}));

    // Nothing left to change: no step.
    Command(frame, 37463);
    EXPECT_EQ(Undo().size(), before + 1);

    view->m_pProject->iShenji = 1;
    element[1]->iLineCount = 5;
    Command(frame, 37463);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("审核状态下不允许使用此功能！")}));
    EXPECT_EQ(ColourOf(element[1]), ColourOfI(2));
    EXPECT_EQ(Undo().size(), before + 1);
}

// A store that refuses one element's write: each operation shows one
// message and leaves memory, store and history as they were (the box's
// edit itself included).
TEST_F(ElementEditsTest, ARefusedWriteChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow([&](Project&) {
        for (const auto& e : elements) {
            e->dbEx = 1000;
            e->iLineCount = 4;
        }
    }));
    view->m_pProject->strProjectType = "给排水、采暖、燃气工程";
    view->m_pDrawing->strBilichi = "1:2";
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON celiangbiao WHEN NEW.iNum = 3 "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")
        .Run();
    const auto state = [&] {
        std::vector<std::string> seen;
        for (int n : {1, 3}) {
            const CCeliangLine& e = *element[n];
            seen.push_back(e.strX + "|" + std::to_string(e.iLineCount) + "|" + std::to_string(e.color.red) + "|" +
                           StoredText("celiangbiao", "strX", n) + "|" + StoredText("celiangbiao", "iLineCount", n) +
                           "|" + std::to_string(StoredColour(n)[0]));
        }
        for (int id : {10, 11})
            seen.push_back(Row(id)->strGong + "|" + StoredText("Row", "strGong", id));
        return seen;
    };
    const std::vector<std::string> before = state();
    const std::size_t steps = Undo().size();
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"测量图元的修改没有保存。", [&] { EditInBox({element[1], element[3]}, "iLineCount", 3L); }},
        {"重新计算的结果没有保存。", [&] { Command(frame, 37300); }},
        {"测量图元的颜色没有保存。", [&] { Command(frame, 37463); }},
    };
    for (const auto& [what, action] : actions) {
        SCOPED_TRACE(what);
        m_messages.Clear();
        action();
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        EXPECT_TRUE(m_messages.Texts().front().StartsWith(wxString::FromUTF8(what)));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(Undo().size(), steps);
    }
}

}  // namespace

// 数据同步: with its first box a clicked element's I value becomes the wire
// count 电气快速布线 offers, with its third box an I value typed in the
// attribute box does; until one does, the count is 配线根数 of the settings.
TEST_F(ElementEditsTest, ClickedAndTypedIValuesBecomeTheWiringCount)
{
    using ordaline::wiring::CWiringDlg;
    // Element 1 along the wall with I value 2, the others above it.
    ASSERT_NO_FATAL_FAILURE(OpenWindow([&](Project&) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            CCeliangLine& e = *elements[i];
            const double y = 150.0 * static_cast<double>(i);
            e.dbBx = 0, e.dbBy = y, e.dbEx = 1000, e.dbEy = y;
            e.dbPosX = 500, e.dbPosY = y;
        }
        elements[0]->iLineCount = 2;
    }));
    const auto applySettings = [&](int selectXian, int xiugaiXian) {
        App().AppSettings.m_setTongbu = {selectXian, 0, xiugaiXian};
        App().AppSettings.m_setBuxian.iPeixian = 4;
        view->OnDrawingEvent(314, 0);
    };
    const auto clickFirst = [&] {
        if (auto* box = ordaline::AttributeBox::Of(*cad, false))
            box->Hide();
        cad->SetFocus();
        // A second click on the same spot within the double-click time is a
        // double click, which opens the attributes instead of selecting.
        testsupport::RunEventLoopFor(600ms);
        ClickOver(*cad, 500, 0);
        ASSERT_EQ(Selected(), std::vector<CCeliangLine*>{element[1]});
    };
    const auto offered = [&] {
        Command(frame, 32932);
        CWiringDlg* window = CWiringDlg::Find(*cad, ordaline::wiring::WiringKind::Electric);
        EXPECT_NE(window, nullptr);
        if (!window)
            return -1;
        auto* count = testsupport::FindControl<wxSpinCtrl>(window, CWiringDlg::IDC_LINECOUNT);
        const int shown = count ? count->GetValue() : -1;
        testsupport::PressButton(*window, CWiringDlg::IDC_CANCEL);
        testsupport::RunEventLoopFor(30ms);
        return shown;
    };

    applySettings(0, 0);
    ASSERT_NO_FATAL_FAILURE(clickFirst());
    ASSERT_NO_FATAL_FAILURE(EditInBox({element[1]}, "iLineCount", 3L));
    ASSERT_EQ(element[1]->iLineCount, 3);
    EXPECT_EQ(offered(), 4);

    applySettings(1, 0);
    ASSERT_NO_FATAL_FAILURE(clickFirst());
    ASSERT_NO_FATAL_FAILURE(EditInBox({element[1]}, "iLineCount", 7L));
    EXPECT_EQ(offered(), 3) << "the clicked element's, not the typed one";

    applySettings(0, 1);
    ASSERT_NO_FATAL_FAILURE(EditInBox({element[1]}, "iLineCount", 6L));
    EXPECT_EQ(offered(), 6);
}

// A stored line no row holds (a review purge and a break leave such
// lines) takes the box's edit into the store: after the window is closed
// and the drawing opened again, it reads the edited values.
TEST_F(ElementEditsTest, AnEditOfAStoredUnlinkedLineSurvivesReopening)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow([this](Project&) { elements[2]->iRowNum = -1; }));
    ASSERT_TRUE(Plan().StoresCeliang(*element[3]));
    ASSERT_NO_FATAL_FAILURE(EditInBox({element[3]}, "iLineCount", 4L));
    ASSERT_NO_FATAL_FAILURE(EditInBox({element[3]}, "strBeizhu", wxVariant(wxString::FromUTF8("吊顶边线"))));
    EXPECT_TRUE(m_messages.Texts().empty());

    wxWeakRef<CChildFrame> alive(frame);
    frame->Close(true);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !alive; }, 5s));
    frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    view = dynamic_cast<CVeltranoView*>(frame->GetView());
    table = frame->m_wndOutput;
    cad = frame->GetCadControl();
    ASSERT_TRUE(cad && cad->Dissect());
    const auto reopened = Plan().m_mapCeliang.find(3);
    ASSERT_NE(reopened, Plan().m_mapCeliang.end());
    EXPECT_EQ(reopened->second->iRowNum, -1);
    EXPECT_EQ(reopened->second->iLineCount, 4);
    EXPECT_EQ(reopened->second->strBeizhu, "吊顶边线");
}
