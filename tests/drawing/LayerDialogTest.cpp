// The layer window of a drawing window: counts per layer and kind, ticks
// that pick and drop exactly their layer's entities, the toolbar's tick
// commands, and the light-blue rows of hand picks.
#include "drawing/DrawingWindowFixture.h"
#include "Ordaline/CadEntities.h"
#include "drawing/DialogCeng.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "ui/GridLineColours.h"
#include "ui/TickList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace managertest {
namespace {

// Fixture for the layer window. Each test starts from the same ten entities of kPlan, written to a
// drawing file, with the drawing opened and the layer window shown over it. The tests name
// entities by their index in kPlan and drive the window with events sent to it directly. The
// control's picks are then compared with the ticks and row colours.
class LayerDialogTest : public DrawingWindowTest {
protected:
    // The layers "A" and "a" differ only in case and must stay two layers, and one entity has an
    // empty layer name.
    struct PlanEntity {
        const char* layer;
        int kind;
    };

    // Entities in file order: the indexes below refer to them.
    static constexpr PlanEntity kPlan[] = {
        {"A", CAD_KIND_LINE},    {"A", CAD_KIND_CIRCLE}, {"B", CAD_KIND_LINE},   {"E", CAD_KIND_ELLIPSE},
        {"A", CAD_KIND_LINE},    {"a", CAD_KIND_LINE},   {"", CAD_KIND_ARC},     {"E", CAD_KIND_ELLIPSE},
        {"B", CAD_KIND_TEXT},    {"B", CAD_KIND_SPLINE},
    };

    // The order matters: the drawing file is written after MakePlan and before Start and OpenPlan,
    // so the window that opens shows these entities.
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({});
        DissectCadFile plan;
        for (const PlanEntity& p : kPlan) {
            // The layer table names no empty layer; an entity may still.
            if (*p.layer) {
                CAD_LAYER layer;
                layer.strName = p.layer;
                // Keyed by name, so a repeated layer only overwrites its own entry: the ten
                // entities give four, A, B, E and a.
                plan.m_mapLayers[p.layer] = layer;
            }
            std::unique_ptr<CAD_ENTITY> e;
            switch (p.kind) {
            case CAD_KIND_LINE: {
                auto line = std::make_unique<CAD_LINE>();
                line->ptEnd = {100, 100};
                e = std::move(line);
                break;
            }
            case CAD_KIND_CIRCLE:
                e = std::make_unique<CAD_CIRCLE>();
                break;
            case CAD_KIND_ELLIPSE:
                e = std::make_unique<CAD_ELLIPSE>();
                break;
            case CAD_KIND_ARC:
                e = std::make_unique<CAD_ARC>();
                break;
            case CAD_KIND_TEXT:
                e = std::make_unique<CAD_TEXT>();
                break;
            // Only the spline gets here. Another kind added to kPlan needs its own case, or it
            // would be stored with a spline object under its own kind number.
            default:
                e = std::make_unique<CAD_SPLINE>();
                break;
            }
            e->id = plan.NewId();
            e->strLayer = p.layer;
            // The id and layer have to be set before this, since the move leaves e empty.
            plan.m_arrEntities.push_back(CAD_META{p.kind, std::move(e)});
        }
        plan.RebuildIndex();
        plan.ComputeExtents();
        ManageFile(Folder().string()).WriteDrawingFile(fs::path(a) / "YZN1", plan);
        Start();
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        cad = frame->GetCadControl();
        ASSERT_NE(cad, nullptr);
        ASSERT_NE(cad->Dissect(), nullptr);
        // Index i in the tests means kPlan[i], which can hold only if reading the file back
        // neither drops nor adds an entity.
        ASSERT_EQ(cad->Dissect()->m_arrEntities.size(), std::size(kPlan));
        Command(frame, 37520);
        dialog = frame->LayerDialog();
        ASSERT_NE(dialog, nullptr);
    }

    CVuRaVO& Grid() { return dialog->Grid(); }

    // Row 0 is the header, so the search starts at 1. The match is exact, which keeps "A" and "a"
    // apart. An unknown layer records a failure and gives -1, but does not end the test.
    long RowOf(const char* layer)
    {
        for (long row = 1; row < Grid().RowGetCount(); ++row)
            if (platform::ToUtf8(Grid().CellGetValue(row, CDialogCeng::kNameColumn)) == layer)
                return row;
        ADD_FAILURE() << "no row for layer '" << layer << "'";
        return -1;
    }

    // A click on a layer's tick box.
    void Tick(const char* layer, bool ticked)
    {
        const long row = RowOf(layer);
        // The box is set before the event is sent, because the event carries only the row and
        // column and not the new state.
        Grid().CellSetChecked(row, CDialogCeng::kTickColumn, ticked ? 1 : 0);
        CVuRaVOEvent event(EVT_VURAVO_CELL_CHECKBOX_CHECKED, CDialogCeng::IDC_GRID);
        event.nRow = row;
        event.nCol = CDialogCeng::kTickColumn;
        dialog->GetEventHandler()->ProcessEvent(event);
    }

    // ProcessEvent returns after the handlers have run, so a test can check the result at once.
    void Tool(int command)
    {
        wxCommandEvent event(wxEVT_TOOL, command);
        dialog->GetEventHandler()->ProcessEvent(event);
    }

    // Goes to the control and not through the layer window, so no tick changes here. Add keeps
    // what is already picked.
    void PickByHand(std::size_t index)
    {
        cad->PickEntities({&cad->Dissect()->m_arrEntities[index]}, COrdaline::SelectHow::Add);
    }

    // The picked entities by index, checking that the marks and the
    // control's list agree and that nothing is listed twice.
    std::set<std::size_t> Picked()
    {
        std::set<std::size_t> marked, listed;
        auto& entities = cad->Dissect()->m_arrEntities;
        for (std::size_t i = 0; i < entities.size(); ++i)
            if (entities[i].pEntity->m_bPicked)
                marked.insert(i);
        // The index comes from pointer subtraction, which is valid only while the picked list
        // points into this same entity array.
        for (const CAD_META* meta : cad->PickedEntities())
            listed.insert(static_cast<std::size_t>(meta - entities.data()));
        // The set drops duplicates: entity 2 listed twice would give a size of 1 against a count
        // of 2.
        EXPECT_EQ(listed.size(), cad->PickCount()) << "an entity listed twice";
        EXPECT_EQ(marked, listed) << "marks and picked list disagree";
        return listed;
    }

    std::set<std::string> Ticked()
    {
        std::set<std::string> names;
        for (long row = 1; row < Grid().RowGetCount(); ++row)
            if (Grid().CellGetChecked(row, CDialogCeng::kTickColumn))
                names.insert(platform::ToUtf8(Grid().CellGetValue(row, CDialogCeng::kNameColumn)));
        return names;
    }

    CChildFrame* frame = nullptr;
    COrdaline* cad = nullptr;
    CDialogCeng* dialog = nullptr;
};

// Rows come in byte order of the names, so the empty name is first and "a" follows "E". B has
// three entities but shows a total of 2, as its spline is left out, and the two ellipses of E fall
// in the last column.
TEST_F(LayerDialogTest, ListsEveryLayerOnceWithItsCountsByKind)
{
    EXPECT_TRUE(dialog->IsShown());
    // 序号, 图层名称, 图元总数 … 其他数量; a count of 0 is an empty cell, the
    // spline is neither counted nor listed.
    const std::vector<std::vector<std::string>> expected = {
        {"1", "", "1", "", "", "1", "", "", "", ""},
        {"2", "A", "3", "", "1", "", "2", "", "", ""},
        {"3", "B", "2", "", "", "", "1", "", "1", ""},
        {"4", "E", "2", "", "", "", "", "", "", "2"},
        {"5", "a", "1", "", "", "", "1", "", "", ""},
    };
    ASSERT_EQ(Grid().RowGetCount(), long(expected.size()) + 1);
    for (long row = 1; row < Grid().RowGetCount(); ++row) {
        std::vector<std::string> cells;
        for (long column = 0; column <= CDialogCeng::kOthersColumn; ++column)
            if (column != CDialogCeng::kTickColumn)
                cells.push_back(platform::ToUtf8(Grid().CellGetValue(row, column)));
        EXPECT_EQ(cells, expected[row - 1]) << "row " << row;
        EXPECT_FALSE(Grid().CellGetChecked(row, CDialogCeng::kTickColumn));
    }
}

TEST_F(LayerDialogTest, TicksPickAndDropExactlyTheirLayersEntities)
{
    struct Step {
        const char* what;
        std::function<void()> act;
        std::set<std::size_t> picked;
    };
    // The steps build on each other, and each set is the whole selection afterwards. Unticking A
    // drops 0, 1 and 4 but leaves 5, which is on "a". Unticking B drops 2 and 8, although 2 was
    // also picked by hand.
    const Step steps[] = {
        {"tick A", [&] { Tick("A", true); }, {0, 1, 4}},
        {"hand pick on a", [&] { PickByHand(5); }, {0, 1, 4, 5}},
        {"tick E, then B", [&] { Tick("E", true); Tick("B", true); }, {0, 1, 2, 3, 4, 5, 7, 8}},
        {"ticking A again picks nothing twice", [&] { Tick("A", true); }, {0, 1, 2, 3, 4, 5, 7, 8}},
        {"untick A", [&] { Tick("A", false); }, {2, 3, 5, 7, 8}},
        {"hand pick on B, untick B", [&] { PickByHand(2); Tick("B", false); }, {3, 5, 7}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Picked(), s.picked);
    }
    EXPECT_EQ(Grid().RowGetBackColor(RowOf("E")), long(frame::kTickedLineColour));
    EXPECT_EQ(Grid().RowGetBackColor(RowOf("A")), long(frame::kPlainLineColour));

    // 刷新 keeps the ticks and marks the layer of the hand pick light blue.
    Tool(frame::kTickRefresh);
    EXPECT_EQ(Ticked(), (std::set<std::string>{"E"}));
    EXPECT_EQ(Picked(), (std::set<std::size_t>{3, 5, 7}));
    EXPECT_EQ(Grid().RowGetBackColor(RowOf("E")), long(frame::kTickedLineColour));
    // Entity 5 is still picked while its layer has no tick, which is what the light blue stands
    // for.
    EXPECT_EQ(Grid().RowGetBackColor(RowOf("a")), long(CDialogCeng::kHandPickedColour));
    EXPECT_NE(Grid().RowGetBackColor(RowOf("A")), long(CDialogCeng::kHandPickedColour));
}

TEST_F(LayerDialogTest, TickCommandsLeaveExactlyTheTickedLayersPicked)
{
    struct Case {
        int command;
        std::set<std::string> ticked;
        std::set<std::size_t> picked;
    };
    // Every case starts with only A ticked. Inverting therefore ticks the other four layers, and
    // picks 2 and 8 on B but not the spline 9.
    const Case cases[] = {
        {frame::kTickInvert, {"", "B", "E", "a"}, {2, 3, 5, 6, 7, 8}},
        {frame::kTickAll, {"", "A", "B", "E", "a"}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {frame::kTickClear, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The cases share one window, so the picks and ticks of the case before are cleared first.
        cad->QuXiaoXuanZe();
        Tool(frame::kTickClear);
        Tick("A", true);
        PickByHand(2);   // on B, dropped by every command
        PickByHand(9);   // the spline, dropped as well
        Tool(c.command);
        EXPECT_EQ(Ticked(), c.ticked);
        EXPECT_EQ(Picked(), c.picked);
        // No hand pick survives a command, so a row has only the ticked or the plain colour, never
        // light blue.
        for (long row = 1; row < Grid().RowGetCount(); ++row)
            EXPECT_EQ(Grid().RowGetBackColor(row),
                      long(Grid().CellGetChecked(row, CDialogCeng::kTickColumn) ? frame::kTickedLineColour
                                                                                 : frame::kPlainLineColour));
    }
}

TEST_F(LayerDialogTest, PickOperationsKeepMarksAndListInAgreement)
{
    auto& entities = cad->Dissect()->m_arrEntities;
    const auto metas = [&](std::initializer_list<std::size_t> indexes) {
        std::vector<CAD_META*> list;
        for (std::size_t i : indexes)
            list.push_back(&entities[i]);
        return list;
    };
    struct Step {
        std::vector<CAD_META*> given;
        COrdaline::SelectHow how;
        std::vector<std::size_t> order;   // m_listPicked afterwards
    };
    using H = COrdaline::SelectHow;
    // Each step starts from the list the one before left. For Replace, {2, 0, 1} given 3, 1, 2
    // loses 0, keeps 2 and 1 in place and appends 3. For Toggle, 1 then leaves and 4 joins at the
    // end, giving {2, 3, 4}.
    const Step steps[] = {
        {metas({2, 0, 2}), H::Add, {2, 0}},
        {metas({1, 0}), H::Add, {2, 0, 1}},
        // Those staying keep their place.
        {metas({3, 1, 2}), H::Replace, {2, 1, 3}},
        // Given twice, an entity still leaves or comes once.
        {metas({1, 1, 4, 4}), H::Toggle, {2, 3, 4}},
        {{}, H::Replace, {}},
    };
    for (const Step& s : steps) {
        cad->PickEntities(s.given, s.how);
        std::vector<std::size_t> order;
        // Compared as a vector, because the order of the picks counts here; the sets in Picked()
        // would hide it.
        for (const CAD_META* meta : cad->PickedEntities())
            order.push_back(static_cast<std::size_t>(meta - entities.data()));
        EXPECT_EQ(order, s.order);
        Picked();   // marks and list agree
    }
}

// Closing only hides the window, so the dialog pointer stays usable. Unlike a refresh, reopening
// clears the ticks, yet the picks in the control remain.
TEST_F(LayerDialogTest, TheCloseBoxHidesAndReopeningRecountsWithoutTicks)
{
    Tick("B", true);
    dialog->Close();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(frame->LayerDialog(), dialog);

    Command(frame, 37520);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(Ticked().empty());
    // B's entities stay picked, so its row shows them light blue.
    EXPECT_EQ(Grid().RowGetBackColor(RowOf("B")), long(CDialogCeng::kHandPickedColour));
    EXPECT_EQ(Picked(), (std::set<std::size_t>{2, 8}));
}

}  // namespace
}  // namespace managertest
