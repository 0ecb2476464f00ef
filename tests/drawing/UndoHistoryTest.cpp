// The drawing window's undo history: the steps the control's events record,
// the history's modes, the bound of the normal mode and what a discarded
// step frees. A user's drawing window is open on a small plan; the tests
// drive the real view and control.
#include "drawing/DrawingWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/CadEntities.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/weakref.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

using namespace managertest;

namespace {


class UndoHistoryTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        s_disposed = 0;
        MakePlan({{"0", {0, 0}, {1000, 0}}});
    }

    // Opens the plan's drawing window as a double click in the tree does.
    void OpenWindow()
    {
        Start();
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
        cad = frame->GetCadControl();
        ASSERT_NE(cad, nullptr);
        ASSERT_NE(cad->Dissect(), nullptr);
    }

    CChexiao& History() const { return *view->m_pChexiao; }
    DissectCadFile& Plan() const { return *cad->Dissect(); }
    bool InPool(const CCeliangLine* e) const
    {
        return Plan().HoldsCeliang(e);
    }
    // A stored element of the drawing.
    CCeliangLine* Stored()
    {
        CCeliangLine* e = Plan().NewCeliang();
        Plan().m_mapCeliang[e->iNum] = e;
        return e;
    }

    // The control hands a payload over as its tools do.
    template <class Payload>
    void HandOver(int code, std::unique_ptr<Payload> payload)
    {
        cad->SendHandOver(code, reinterpret_cast<std::intptr_t>(payload.release()), CountingDispose<Payload>);
    }

    // A delete step: the element, alone in the current measurement, is
    // dropped as the commands that start over drop it.
    CCeliangLine* RecordDeleteOf(CCeliangLine* e)
    {
        cad->AddToCurrentMeasurement(e);
        view->DropCurrentMeasurementWithUndo();
        return e;
    }

    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
};

// Each step the control hands over becomes one step of its kind that owns
// the very payload handed over: the control is told it was taken.
TEST_F(UndoHistoryTest, EachHandedOverStepIsRecordedWithItsPayload)
{
    OpenWindow();
    struct Case {
        int code;
        int kind;
        std::function<void()> send;   // hands the payload over
        const void* payload = nullptr;
        std::function<const void*(const CBu&)> recorded;
    };
    std::vector<Case> cases;
    const auto add = [&]<class Payload>(int code, int kind, std::function<void(Payload&)> fill) {
        auto holder = std::make_shared<std::unique_ptr<Payload>>(std::make_unique<Payload>());
        if (fill)
            fill(**holder);
        Case c{code, kind, nullptr, holder->get(), [](const CBu& s) -> const void* { return s.Payload<Payload>(); }};
        c.send = [this, code, holder] { HandOver(code, std::move(*holder)); };
        cases.push_back(std::move(c));
    };
    add(515, 9, std::function<void(UndoReplacePayload&)>([&](UndoReplacePayload& p) {
            p.after = {Plan().NewCeliang()};
        }));
    add(519, 3, std::function<void(UndoModifyPayload&)>([&](UndoModifyPayload& p) {
            p.iVariant = 1;
        }));

    for (Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new step always starts with redo disabled.
        frame->m_iRedoEnabled = 1;
        const std::size_t before = History().UndoList(0).size();
        c.send();
        EXPECT_EQ(s_disposed, 0) << "the view took the payload over";
        ASSERT_EQ(History().UndoList(0).size(), std::min(before + 1, CChexiao::kMode0Limit));
        const CBu& step = *History().UndoList(0).front();
        EXPECT_EQ(step.m_iKind, c.kind);
        EXPECT_EQ(c.recorded(step), c.payload);
        EXPECT_EQ(step.m_pView, view);
        EXPECT_EQ(step.m_pDrawing, view->m_pDrawing);
        EXPECT_EQ(frame->m_iUndoEnabled, 1);
        EXPECT_EQ(frame->m_iRedoEnabled, 0);
    }
}

// The view builds the payload of 511 (a new description, placed by its
// step) and 513 (an element moved: its record, and the row of this drawing
// that must be recomputed when the element is linked); a break (510) that
// broke nothing is no step.
TEST_F(UndoHistoryTest, StepsTheViewBuildsAndABreakOfNothing)
{
    OpenWindow();
    CCeliangLine* note = cad->NewElement(element_kind::kDescription);
    note->strBeizhu = "note";
    cad->Send(511, reinterpret_cast<std::intptr_t>(note));
    ASSERT_EQ(History().UndoList(0).size(), 1u);
    const CBu& added = *History().UndoList(0).front();
    EXPECT_EQ(added.m_iKind, 1);
    ASSERT_NE(added.Payload<UndoAddPayload>(), nullptr);
    EXPECT_EQ(added.Payload<UndoAddPayload>()->iVariant, 4);
    EXPECT_EQ(added.Payload<UndoAddPayload>()->elements, UndoElements{note});
    EXPECT_TRUE(Plan().StoresCeliang(*note));

    auto row = std::make_unique<RowData>();
    row->iCount = 7;
    row->strDrawName = view->m_pDrawing->strName;
    ManageFile(view->m_strAppFolderA).Access_AddRow(view->m_pProject->Db(), *row);
    RowData* linkedRow = row.get();
    view->m_pProject->pTable->listRow.push_back(std::move(row));
    struct MoveCase {
        int rowId;
        std::vector<RowData*> recompute;
    };
    for (const MoveCase& c : {MoveCase{7, {linkedRow}}, MoveCase{-1, {}}, MoveCase{99, {}}}) {
        SCOPED_TRACE(c.rowId);
        CCeliangLine* moved = Stored();
        moved->iRowNum = c.rowId;
        // The element where the drag found it; the view takes the values
        // after it from the element measured at its new place.
        moved->strX = "2";
        moved->dbBx = 10;
        ManageFile(view->m_strAppFolderA).Access_AddCL(view->m_pProject->Db(), *moved, view->m_pDrawing->strName);
        auto record = std::make_unique<CHEXIAO_XIUGAI_WEIZHI>();
        record->TakeBefore(*moved);
        record->pElement = moved;
        record->strOldX = "1";
        record->after.dbBx = 20;
        CHEXIAO_XIUGAI_WEIZHI* sent = record.get();
        auto payload = std::make_unique<UndoModifyPayload>();
        payload->geometryRecords.push_back(std::move(record));
        HandOver(513, std::move(payload));
        EXPECT_EQ(s_disposed, 0);
        EXPECT_EQ(moved->dbBx, 20) << "the step moved it";
        const CBu& step = *History().UndoList(0).front();
        EXPECT_EQ(step.m_iKind, 3);
        ASSERT_NE(step.Payload<UndoModifyPayload>(), nullptr);
        EXPECT_EQ(step.Payload<UndoModifyPayload>()->iVariant, 2);
        ASSERT_EQ(step.Payload<UndoModifyPayload>()->geometryRecords.size(), 1u);
        const CHEXIAO_XIUGAI_WEIZHI& kept = *step.Payload<UndoModifyPayload>()->geometryRecords.front();
        EXPECT_EQ(&kept, sent);
        EXPECT_EQ(kept.iType, 2);
        EXPECT_EQ(kept.pElement, moved);
        EXPECT_EQ(kept.strOldX, "1");
        EXPECT_EQ(kept.strNewX, "2");
        EXPECT_EQ(kept.before.dbBx, 10);
        EXPECT_EQ(kept.after.dbBx, 20);
        EXPECT_EQ(step.Payload<UndoModifyPayload>()->rowsToRecompute, c.recompute);
    }

    const std::size_t steps = History().UndoList(0).size();
    cad->Send(510);
    EXPECT_EQ(History().UndoList(0).size(), steps);
    EXPECT_EQ(History().UndoList(0).front()->m_iKind, 3);
}

// Ten steps are kept: the eleventh drops the oldest, which frees what its
// delete took out of the drawing for good, but never an element the drawing
// still stores; the steps kept keep theirs.
TEST_F(UndoHistoryTest, TheEleventhStepFreesTheOldestDeletion)
{
    OpenWindow();
    CCeliangLine* stillStored = Stored();
    auto record = std::make_unique<CHEXIAO_DEL_TUYUAN>();
    record->iType = 3;
    CCeliangLine* oldest = Plan().NewCeliang();
    record->elements = {oldest, stillStored, oldest};
    CBu* first = PlantUndoStep(*view);
    first->m_iKind = 2;
    UndoDeletePayload& deleted = first->NewPayload<UndoDeletePayload>();
    deleted.iVariant = 1;
    deleted.elementRecords.push_back(std::move(record));

    std::vector<CCeliangLine*> kept;
    for (int i = 0; i < 9; ++i)
        kept.push_back(RecordDeleteOf(Plan().NewCeliang()));
    EXPECT_EQ(History().UndoList(0).size(), 10u);
    EXPECT_TRUE(InPool(oldest));

    kept.push_back(RecordDeleteOf(Plan().NewCeliang()));
    EXPECT_EQ(History().UndoList(0).size(), 10u);
    EXPECT_FALSE(InPool(oldest));
    EXPECT_TRUE(InPool(stillStored));
    EXPECT_EQ(Plan().m_mapCeliang.at(stillStored->iNum), stillStored);
    for (CCeliangLine* e : kept)
        EXPECT_TRUE(InPool(e));
    EXPECT_EQ(s_disposed, 0);
}

// Exploding a picked block reference (37348) adds its parts to the base
// entities, which steps name by pointer: the histories go with it. A
// command that explodes nothing keeps them.
TEST_F(UndoHistoryTest, ExplodingABlockReferenceEmptiesTheHistories)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    DissectCadFile& d = Plan();
    auto block = std::make_unique<CAD_BLOCK>();
    block->strName = "门";
    auto part = std::make_unique<CAD_LINE>();
    part->id = d.NewId();
    part->ptEnd = {100, 0};
    block->listEntities.push_back(CAD_META{CAD_KIND_LINE, std::move(part)});
    d.m_mapBlocks["门"] = std::move(block);
    auto reference = std::make_unique<CAD_INSERT>();
    reference->id = d.NewId();
    reference->strBlockName = "门";
    reference->ptInsert = {10, 0};
    d.m_arrEntities.push_back(CAD_META{CAD_KIND_INSERT, std::move(reference)});
    d.LinkBlocks();
    d.RebuildIndex();
    RecordDeleteOf(Plan().NewCeliang());
    ASSERT_EQ(History().UndoList(0).size(), 1u);

    const std::size_t entities = d.m_arrEntities.size();
    cad->PickEntities({&d.m_arrEntities.front()}, COrdaline::SelectHow::Replace);
    Command(frame, 37348);
    ASSERT_EQ(d.m_arrEntities.size(), entities) << "a line is no block reference";
    EXPECT_EQ(History().UndoList(0).size(), 1u);
    EXPECT_EQ(frame->m_iUndoEnabled, 1);

    cad->PickEntities({&d.m_arrEntities.back()}, COrdaline::SelectHow::Replace);
    Command(frame, 37348);
    ASSERT_GT(d.m_arrEntities.size(), entities);
    EXPECT_TRUE(History().UndoList(0).empty());
    EXPECT_EQ(frame->m_iUndoEnabled, 0);
}

// A discarded step frees what its change took out while it is in effect
// and what it brought in while it is undone, and nothing else; a row it
// holds goes with it.
TEST_F(UndoHistoryTest, ADiscardedStepFreesWhatItOwnsInItsState)
{
    OpenWindow();
    struct Case {
        const char* name;
        int kind;
        int undone;
        // Fills the step with `freed` (must go) and `kept` (must stay).
        std::function<void(CBu&, CCeliangLine* freed, CCeliangLine* kept)> fill;
    };
    const auto del = [](int variant, bool byRow) {
        return [variant, byRow](CBu& s, CCeliangLine* freed, CCeliangLine*) {
            UndoDeletePayload& deleted = s.NewPayload<UndoDeletePayload>();
            deleted.iVariant = variant;
            if (byRow) {
                auto record = std::make_unique<CHEXIAO_DEL_ROW>();
                record->elements = {freed};
                deleted.rowRecords.push_back(std::move(record));
            } else {
                auto record = std::make_unique<CHEXIAO_DEL_TUYUAN>();
                record->iType = 1;
                record->elements = {freed};
                deleted.elementRecords.push_back(std::move(record));
            }
        };
    };
    const auto add = [](int variant) {
        return [variant](CBu& s, CCeliangLine* freed, CCeliangLine* kept) {
            UndoAddPayload& added = s.NewPayload<UndoAddPayload>();
            added.iVariant = variant;
            added.elements = {variant == 1 ? freed : kept};
            if (variant != 1) {
                auto riser = std::make_unique<CHEXIAO_ADD_LIGUAN>();
                riser->elements = {freed};
                added.riserRecords.push_back(std::move(riser));
            }
        };
    };
    const auto replace = [](CBu& s, CCeliangLine* freed, CCeliangLine* kept) {
        UndoReplacePayload& replaced = s.NewPayload<UndoReplacePayload>();
        (s.m_iUndone ? replaced.after : replaced.before) = {freed};
        (s.m_iUndone ? replaced.before : replaced.after) = {kept};
    };
    const auto brk = [](CBu& s, CCeliangLine* freed, CCeliangLine* kept) {
        UndoBreakPayload& broken = s.NewPayload<UndoBreakPayload>();
        (s.m_iUndone ? broken.after : broken.before) = {freed};
        (s.m_iUndone ? broken.before : broken.after) = {kept};
    };
    const Case cases[] = {
        {"deleted elements, in effect", 2, 0, del(1, false)},
        {"deleted rows' elements, in effect", 2, 0, del(2, true)},
        {"added current elements, undone", 1, 1, add(1)},
        {"stored and linked elements, undone", 1, 1, add(8)},
        {"dropped current measurement, in effect", 5, 0,
         [](CBu& s, CCeliangLine* freed, CCeliangLine* kept) {
             UndoChangePayload& change = s.NewPayload<UndoChangePayload>();
             change.droppedCurrent = {freed};
             auto record = std::make_unique<CHEXIAO_BIANGENG_CL>();
             record->elements = {kept};
             change.records.push_back(std::move(record));
         }},
        {"pasted elements, undone", 8, 1,
         [](CBu& s, CCeliangLine* freed, CCeliangLine*) {
             UndoPastePayload& pasted = s.NewPayload<UndoPastePayload>();
             pasted.elements = {freed};
         }},
        {"replaced, in effect", 9, 0, replace},
        {"replaced, undone", 9, 1, replace},
        {"broken, in effect", 10, 0, brk},
        {"broken, undone", 10, 1, brk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCeliangLine* freed = Plan().NewCeliang();
        CCeliangLine* kept = Plan().NewCeliang();
        CBu* step = PlantUndoStep(*view);
        step->m_iKind = c.kind;
        step->m_iUndone = c.undone;
        c.fill(*step, freed, kept);
        History().TakeSteps(0, true);
        EXPECT_FALSE(InPool(freed));
        EXPECT_TRUE(InPool(kept));
    }
    // The other state of a deletion frees nothing; a held row goes with the step.
    CCeliangLine* restored = Plan().NewCeliang();
    CBu* step = PlantUndoStep(*view);
    step->m_iKind = 2;
    step->m_iUndone = 1;
    del(1, false)(*step, restored, nullptr);
    step->m_ownedRows.push_back(std::make_unique<RowData>());
    step->m_ownedRows.back()->AddChild(std::make_unique<RowData>());
    History().TakeSteps(0, true);
    EXPECT_TRUE(InPool(restored));
}

// Two steps of a larger drawing listing the same elements in mixed number
// order, some twice and some still stored: the first discarded frees each
// unstored element once; the second then finds them gone (it must not read
// them) and frees nothing; the stored ones stay.
TEST_F(UndoHistoryTest, DiscardedStepsSharingElementsFreeEachOnce)
{
    OpenWindow();
    std::vector<CCeliangLine*> elements;
    for (int i = 0; i < 300; ++i)
        elements.push_back(i % 5 == 0 ? Stored() : Plan().NewCeliang());
    const auto plant = [this](const std::vector<CCeliangLine*>& listed) {
        CBu* step = PlantUndoStep(*view);
        step->m_iKind = 2;
        UndoDeletePayload& payload = step->NewPayload<UndoDeletePayload>();
        payload.iVariant = delete_variant::kRows;
        for (std::size_t at = 0; at < listed.size(); at += 7) {
            auto record = std::make_unique<CHEXIAO_DEL_ROW>();
            record->elements.assign(listed.begin() + static_cast<std::ptrdiff_t>(at),
                                    listed.begin() + static_cast<std::ptrdiff_t>(std::min(at + 7, listed.size())));
            payload.rowRecords.push_back(std::move(record));
        }
    };
    std::vector<CCeliangLine*> first(elements.rbegin(), elements.rend());
    for (std::size_t i = 0; i < elements.size(); i += 2)
        first.push_back(elements[i]);
    std::vector<CCeliangLine*> second;
    for (std::size_t i = 0; i < elements.size(); i += 3)
        second.push_back(elements[(i * 7) % elements.size()]);
    plant(first);
    plant(second);
    const std::size_t pool = Plan().PoolCeliang().size();

    StepList steps = History().TakeSteps(0, true);
    steps.pop_back();
    EXPECT_EQ(Plan().PoolCeliang().size(), pool - elements.size() + elements.size() / 5);
    for (std::size_t i = 0; i < elements.size(); ++i)
        EXPECT_EQ(InPool(elements[i]), i % 5 == 0) << i;
    steps.pop_back();
    EXPECT_EQ(Plan().PoolCeliang().size(), pool - elements.size() + elements.size() / 5);
    for (std::size_t i = 0; i < elements.size(); i += 5)
        EXPECT_EQ(Plan().m_mapCeliang.at(elements[i]->iNum), elements[i]) << i;
}

// Code 522: the control's own modes keep their own unbounded history; the
// normal history goes when a mode is entered, and the frame's undo and redo
// follow what is left.
TEST_F(UndoHistoryTest, ModeSwitchesKeepAndDiscardTheRightHistories)
{
    OpenWindow();
    CChexiao& h = History();
    const auto undoFlags = [&] { return std::pair(frame->m_iUndoEnabled, frame->m_iRedoEnabled); };
    // An empty step in the mode's undo list, or undone into its redo list.
    const auto plant = [&](int mode, bool undone) {
        const int active = h.m_iMode;
        h.m_iMode = mode;
        PlantUndoStep(*view);
        if (undone)
            h.MoveNewest(mode, true);
        h.m_iMode = active;
    };
    RecordDeleteOf(Plan().NewCeliang());
    RecordDeleteOf(Plan().NewCeliang());

    // Pipe-row mode: mode 0's history goes; no limit; leaving shows mode 0 empty.
    cad->Send(522, 21);
    EXPECT_EQ(h.m_iMode, 1);
    EXPECT_TRUE(h.UndoList(0).empty());
    EXPECT_EQ(undoFlags(), std::pair(0, 0));
    std::vector<CCeliangLine*> pipeElements;
    for (int i = 0; i < 12; ++i)
        pipeElements.push_back(RecordDeleteOf(Plan().NewCeliang()));
    EXPECT_EQ(h.UndoList(1).size(), 12u);
    cad->Send(522, 20);
    EXPECT_EQ(h.m_iMode, 0);
    EXPECT_TRUE(h.UndoList(1).empty());
    EXPECT_EQ(undoFlags(), std::pair(0, 0));
    // Its undo may have handed them back to the control: not freed.
    for (CCeliangLine* e : pipeElements)
        EXPECT_TRUE(InPool(e));

    // Leaving mode 1 while mode 2 is active: mode 0 again, mode 2's steps stay
    // until mode 2 is entered again.
    cad->Send(522, 11);
    RecordDeleteOf(Plan().NewCeliang());
    EXPECT_EQ(h.UndoList(2).size(), 1u);
    cad->Send(522, 20);
    EXPECT_EQ(h.m_iMode, 0);
    EXPECT_EQ(h.UndoList(2).size(), 1u);
    EXPECT_EQ(undoFlags(), std::pair(0, 0));
    cad->Send(522, 11);
    EXPECT_TRUE(h.UndoList(2).empty());
    cad->Send(522, 10);

    // Leaving shows mode 0's state; a new step clears only this mode's redo list.
    RecordDeleteOf(Plan().NewCeliang());
    h.MoveNewest(0, true);
    RecordDeleteOf(Plan().NewCeliang());
    plant(0, true);
    plant(3, true);
    cad->Send(522, 30);
    EXPECT_EQ(undoFlags(), std::pair(1, 1));
    EXPECT_TRUE(h.RedoList(3).empty());
    plant(3, true);
    RecordDeleteOf(Plan().NewCeliang());
    EXPECT_TRUE(h.RedoList(0).empty());
    EXPECT_EQ(h.RedoList(3).size(), 1u);

    // 40 and 41 discard mode 0's history whatever mode is active; other requests change nothing.
    cad->Send(522, 31);
    RecordDeleteOf(Plan().NewCeliang());
    for (int request : {40, 41}) {
        SCOPED_TRACE(request);
        plant(0, false);
        frame->m_iUndoEnabled = 1;
        cad->Send(522, request);
        EXPECT_EQ(h.m_iMode, 3);
        EXPECT_TRUE(h.UndoList(0).empty());
        EXPECT_EQ(h.UndoList(3).size(), 1u);
        EXPECT_EQ(undoFlags(), std::pair(0, 0));
    }
    for (int request : {0, 12, 22, 50, 99}) {
        SCOPED_TRACE(request);
        cad->Send(522, request);
        EXPECT_EQ(h.m_iMode, 3);
        EXPECT_EQ(h.UndoList(3).size(), 1u);
    }
}

// Dropping the current measurement: nothing to drop changes nothing; else
// one delete step holds the elements, and the selection empties. Closing
// the window with the steps frees each element once.
TEST_F(UndoHistoryTest, DropTheCurrentMeasurementAsAStep)
{
    OpenWindow();
    CCeliangLine* selected = Stored();
    cad->SelectElements({selected}, COrdaline::SelectHow::Replace);
    view->DropCurrentMeasurementWithUndo();
    EXPECT_TRUE(History().UndoList(0).empty());
    EXPECT_EQ(cad->SelectedElements(), std::vector<CCeliangLine*>{selected});
    EXPECT_EQ(selected->m_bSelected, 1);

    CCeliangLine* first = Plan().NewCeliang();
    CCeliangLine* second = Plan().NewCeliang();
    cad->AddToCurrentMeasurement(second);
    cad->AddToCurrentMeasurement(first);
    cad->SelectElements({first}, COrdaline::SelectHow::Add);
    view->DropCurrentMeasurementWithUndo();
    ASSERT_EQ(History().UndoList(0).size(), 1u);
    const CBu& step = *History().UndoList(0).front();
    EXPECT_EQ(step.m_iKind, 2);
    ASSERT_NE(step.Payload<UndoDeletePayload>(), nullptr);
    EXPECT_EQ(step.Payload<UndoDeletePayload>()->iVariant, 1);
    ASSERT_EQ(step.Payload<UndoDeletePayload>()->elementRecords.size(), 1u);
    const CHEXIAO_DEL_TUYUAN& record = *step.Payload<UndoDeletePayload>()->elementRecords.front();
    EXPECT_EQ(record.iType, 2);
    EXPECT_EQ(record.pRow, nullptr);
    EXPECT_EQ(record.elements, (UndoElements{first, second}));
    EXPECT_TRUE(cad->CurrentElements().empty());
    EXPECT_TRUE(cad->SelectedElements().empty());
    EXPECT_EQ(selected->m_bSelected, 0);
    EXPECT_EQ(first->m_bSelected, 0);
    EXPECT_TRUE(InPool(first));

    // Steps of several kinds, some undone, go with the window.
    RecordDeleteOf(Plan().NewCeliang());
    // A replace is handed over unmade, its old element current; its step,
    // undone, owns the copy that left the current measurement.
    CCeliangLine* replacedLine = Plan().NewCeliang();
    cad->AddToCurrentMeasurement(replacedLine);
    auto replaced = std::make_unique<UndoReplacePayload>();
    replaced->before = {replacedLine};
    replaced->after = {Plan().NewCeliang()};
    HandOver(515, std::move(replaced));
    ASSERT_EQ(History().UndoList(0).front()->m_iKind, undo_kind::kReplace);
    view->Undo();
    ASSERT_EQ(History().RedoList(0).size(), 1u);
    EXPECT_EQ(History().RedoList(0).front()->m_iUndone, 1);
    wxWeakRef<CChildFrame> alive(frame);
    frame->Close(true);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !alive; }, 5s));
}

// The commands that start from a clean slate first drop the current
// measurement as a step; one refused in review drops nothing.
TEST_F(UndoHistoryTest, CommandsDropTheCurrentMeasurementFirst)
{
    OpenWindow();
    const auto command = [&](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
    };
    for (int id : {32936, 37360, 37343}) {
        SCOPED_TRACE(id);
        CCeliangLine* current = Plan().NewCeliang();
        cad->AddToCurrentMeasurement(current);
        command(id);
        EXPECT_TRUE(cad->CurrentElements().empty());
        ASSERT_FALSE(History().UndoList(0).empty());
        const CBu& step = *History().UndoList(0).front();
        ASSERT_EQ(step.m_iKind, 2);
        EXPECT_EQ(step.Payload<UndoDeletePayload>()->elementRecords.front()->elements, UndoElements{current});
    }

    view->m_pProject->iShenji = 1;
    CCeliangLine* kept = Plan().NewCeliang();
    cad->AddToCurrentMeasurement(kept);
    const std::size_t steps = History().UndoList(0).size();
    command(32936);
    EXPECT_EQ(cad->CurrentCount(), 1u);
    EXPECT_EQ(History().UndoList(0).size(), steps);
    view->m_pProject->iShenji = 0;
}

}  // namespace
