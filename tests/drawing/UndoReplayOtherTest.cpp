// Taking back and making again the selection, split, order, paste,
// replace and break steps (kinds 4, 6 to 10) on a drawing window whose
// project stores rows with linked elements: rows, related rows, elements,
// the control's maps and lists and the database compared by content before
// and after; a refused write, a stale step and discarded steps.
#include "drawing/RowsWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ColumnSetters.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

class UndoReplayOtherTest : public UndoReplayWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // Two base entities to pick.
        MakePlan({{"墙", {0, 0}, {1000, 0}}, {"柱", {0, 500}, {1000, 500}}});
    }

    ManageFile Store() const { return ManageFile(view->m_strAppFolderA); }
    const StepList& Steps() const { return view->m_pChexiao->UndoList(view->m_pChexiao->m_iMode); }
    const StepList& Undone() const { return view->m_pChexiao->RedoList(view->m_pChexiao->m_iMode); }

    // A new element of the drawing's pool in no map, as a tool makes it.
    CCeliangLine* Made(int row)
    {
        CCeliangLine* e = cad->NewElement(0);
        e->strDrawName = "一层";
        e->strL = "1";
        e->iRowNum = row;
        e->color = CeliangColor{row < 0 ? 7 : row, 20, 30};
        element[e->iNum] = e;
        return e;
    }
    void StoreElement(CCeliangLine* e)
    {
        Store().Access_AddCL(Db(), *e, "一层");
        Plan().m_mapCeliang[e->iNum] = e;
    }
    void DropElement(CCeliangLine* e)
    {
        Store().Access_DelCL(Db(), *e, "一层");
        Plan().m_mapCeliang.erase(e->iNum);
    }
    static void Unlink(RowData& row, int number) { std::erase(row.listCL, number); }
    // Recomputes and stores a row of the table, as an event does.
    void Restore(RowData& row)
    {
        RecomputeRow(*view, row);
        StoreRowWithChildren(*view, row);
    }
    // The row recomputed, stored and added to the table.
    RowData* AddToTable(std::unique_ptr<RowData> made)
    {
        RowData* row = made.get();
        RecomputeRow(*view, *row);
        for (const auto& child : row->listChild)
            RecomputeRow(*view, *child);
        Store().Access_AddRow(Db(), *row);
        view->m_pProject->pTable->listRow.push_back(std::move(made));
        return row;
    }
    bool Held(const CBu& step, int id) const
    {
        return std::any_of(step.m_ownedRows.begin(), step.m_ownedRows.end(),
                           [id](const auto& row) { return row->iCount == id; });
    }
    std::string StoredType(const char* table, int id) const
    {
        auto q = Db().Prepare(std::string("SELECT typeof(iShunxu) FROM ") + table + " WHERE iCount=?");
        q.BindAll(id);
        return q.Step() ? q.GetText(0) : "(none)";
    }

    // Row 10 gives element 2 to a new row 30 and keeps element 1; row 11
    // gives both its elements to a new row 31 and leaves the table, held by
    // the step, as the split records it.
    CBu* Split()
    {
        RowData* wall = Row(10);
        RowData* floor = Row(11);
        auto record = [](std::vector<CCeliangLine*> elements, RowData* source, RowData* made) {
            auto r = std::make_unique<CHEXIAO_CAIFEN_CL>();
            r->elements = std::move(elements);
            r->pSourceRow = source;
            r->pNewRow = made;
            return r;
        };
        const auto move = [&](RowData& source, RowData& made, CCeliangLine* e) {
            e->iRowNum = made.iCount;
            made.listCL.push_back(e->iNum);
            Unlink(source, e->iNum);
            Store().Access_SetElementColumn(Db(), "iRowNum", std::to_string(made.iCount), e->iNum, "一层");
        };
        auto wallPart = NewRow(30, 4, "墙面二");
        auto floorPart = NewRow(31, 5, "地面二");
        move(*wall, *wallPart, element[2]);
        move(*floor, *floorPart, element[3]);
        move(*floor, *floorPart, element[4]);
        RowData* a = AddToTable(std::move(wallPart));
        RowData* b = AddToTable(std::move(floorPart));
        Restore(*wall);
        CBu* step = PlantUndoStep(*view);
        step->m_iKind = 6;
        UndoSplitPayload& records = step->NewPayload<UndoSplitPayload>();
        records.push_back(record({element[2]}, wall, a));
        records.push_back(record({element[3], element[4]}, floor, b));
        Store().Access_DelRow(Db(), *floor, "一层");
        step->m_ownedRows.push_back(view->m_pProject->pTable->RemoveVal(floor));
        table->RefreshDataTable();
        return step;
    }

    // What a paste brings: two elements for the current measurement and
    // two for a pasted row `rowId` (with a related row), made but in no map.
    std::vector<CCeliangLine*> Pieces(int rowId) { return {Made(-1), Made(-1), Made(rowId), Made(rowId)}; }
    // The paste as it is recorded: the row stored with its elements, the
    // others current.
    CBu* ApplyPaste(const std::vector<CCeliangLine*>& pieces, int rowId)
    {
        auto pasted = NewRow(rowId, 6, "踢脚线");
        pasted->AddChild(NewRow(rowId + 1, 0, "清洗"));
        for (CCeliangLine* e : {pieces[2], pieces[3]}) {
            StoreElement(e);
            pasted->listCL.push_back(e->iNum);
        }
        RowData* row = AddToTable(std::move(pasted));
        for (CCeliangLine* e : {pieces[0], pieces[1]})
            cad->AddToCurrentMeasurement(e);
        table->RefreshDataTable();
        CBu* step = PlantUndoStep(*view);
        step->m_iKind = 8;
        UndoPastePayload& payload = step->NewPayload<UndoPastePayload>();
        payload.elements = {pieces[0], pieces[1]};
        payload.rows.push_back(std::make_unique<CHEXIAO_ZHANTIE_ROW>());
        payload.rows.back()->pRow = row;
        payload.rows.back()->elements = {pieces[2], pieces[3]};
        return step;
    }
};

TEST_F(UndoReplayOtherTest, SelectionAndPicksComeBackInEveryMode)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CAD_META* wallLine = &Plan().m_arrEntities[0];
    CAD_META* pillarLine = &Plan().m_arrEntities[1];
    // Mode 0, the pipe-row mode and the system-list mode replay alike.
    for (const int mode : {0, 21, 31}) {
        SCOPED_TRACE(mode);
        if (mode)
            view->OnDrawingEvent(522, mode);
        Select({element[1], element[2]});
        cad->PickEntities({wallLine}, COrdaline::SelectHow::Replace);
        const std::string before = Dump();
        // As the selecting commands do it: what is selected and picked now
        // and what will be, made by the step.
        auto payload = std::make_unique<UndoCurrentPayload>();
        payload->selectedBefore = {element[1], element[2]};
        payload->pickedBefore = {wallLine->pEntity->id};
        payload->selected = {element[2], element[3]};
        payload->picked = {pillarLine->pEntity->id};
        std::unique_ptr<CBu> step = view->NewUndoStep();
        step->m_iKind = undo_kind::kCurrent;
        step->m_payload = std::move(payload);
        ASSERT_TRUE(view->MakeStep(std::move(step), "selection"));
        ASSERT_EQ(Steps().size(), 1u);
        const std::string after = Dump();
        ASSERT_NE(after, before);

        UndoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Dump(), before);
        ASSERT_EQ(Undone().size(), 1u);
        EXPECT_EQ(Undone().front()->m_iUndone, 1);
        RedoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Dump(), after);
        UndoCommand();
        EXPECT_EQ(Dump(), before);
        if (mode)
            view->OnDrawingEvent(522, mode - 1);
        view->ClearUndoHistories();
    }
}

TEST_F(UndoReplayOtherTest, ASplitIsUndoneAndRedoneWithTheRowsItMadeAndEmptied)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string before = Dump();
    CBu* step = Split();
    const std::string split = Dump();
    ASSERT_NE(split, before);

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    ASSERT_EQ(Redo().size(), 1u);
    EXPECT_TRUE(Held(*step, 30) && Held(*step, 31) && !Held(*step, 11)) << "the new rows are the step's";

    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), split);
    EXPECT_TRUE(!Held(*step, 30) && !Held(*step, 31) && Held(*step, 11)) << "the emptied row is the step's";

    // Undone and then discarded by a new step: the new rows go with it.
    UndoCommand();
    PlantUndoStep(*view)->m_iKind = 7;
    Undo().front()->m_payload = std::make_unique<UndoOrderPayload>();
    EXPECT_TRUE(Redo().empty());
    EXPECT_EQ(Dump(), before);
}

TEST_F(UndoReplayOtherTest, AFailedWriteOrAStaleRowLeavesTheSplitAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CBu* step = Split();
    const std::string split = Dump();

    // The elements' rows cannot be stored: one message, nothing changed,
    // the step stays with what it holds.
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE OF iRowNum ON celiangbiao "
                 "WHEN NEW.iRowNum=11 BEGIN SELECT RAISE(ABORT, 'refused'); END")
        .Run();
    UndoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("未能撤销"))) << m_messages.Shown()[0].text;
    EXPECT_EQ(Dump(), split);
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Undo().front().get(), step);
    EXPECT_EQ(step->m_iUndone, 0);
    EXPECT_TRUE(Held(*step, 11) && !Held(*step, 30));
    Db().Prepare("DROP TRIGGER refuse").Run();

    // Row 10 taken away behind the step's back: the step is stale.
    m_messages.Clear();
    std::unique_ptr<RowData> wall = view->m_pProject->pTable->RemoveVal(Row(10));
    ASSERT_NE(wall, nullptr);
    const std::string gone = Dump();
    UndoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(Undo().empty());
    EXPECT_TRUE(Redo().empty());
    EXPECT_EQ(Dump(), gone);
    EXPECT_EQ(wall->listCL, (std::vector<int>{1}));
    view->m_pProject->pTable->listRow.push_back(std::move(wall));
}

TEST_F(UndoReplayOtherTest, ARowOrderIsUndoneAndRedoneAsIntegers)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string before = Dump();
    struct Move {
        int id, from, to;
    };
    auto records = std::make_unique<UndoOrderPayload>();
    for (const Move& m : {Move{10, 1, 3}, Move{12, 3, 1}, Move{21, 0, 5}}) {
        RowData* row = m.id == 21 ? Row(12)->listChild[0].get() : Row(m.id);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->iShunxu, m.from);
        row->iShunxu = m.to;
        Store().Access_SetRowColumn(Db(), "iShunxu", std::to_string(m.to), *row);
        records->push_back(std::make_unique<CHEXIAO_SHUNXU_ROW>(CHEXIAO_SHUNXU_ROW{row, m.from, m.to}));
    }
    CBu* step = PlantUndoStep(*view);
    step->m_iKind = 7;
    step->m_payload = std::move(records);
    table->RefreshDataTable();
    const std::string moved = Dump();

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Row(10)->iShunxu, 1);
    RedoCommand();
    EXPECT_EQ(Dump(), moved);
    EXPECT_EQ(StoredType("Row", 10), "integer");
    EXPECT_EQ(StoredText("Row", "iShunxu", 12), "1");
    EXPECT_EQ(StoredText("RowChild", "iShunxu", 21), "5");
}

TEST_F(UndoReplayOtherTest, APasteIsUndoneAndRedoneAndFreedOnlyOnceOut)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::vector<CCeliangLine*> pieces = Pieces(40);
    const std::string before = Dump();
    CBu* step = ApplyPaste(pieces, 40);
    const std::string pasted = Dump();
    ASSERT_NE(pasted, before);

    // Whatever is selected or picked then is let go, as the paste does.
    const auto selectSome = [&] {
        Select({element[1], pieces[0]});
        cad->PickEntities({&Plan().m_arrEntities[0]}, COrdaline::SelectHow::Replace);
    };
    selectSome();
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(Held(*step, 40));

    // Storing the row back is refused after the elements went in.
    selectSome();
    const std::string selected = Dump();
    Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON RowChild BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    RedoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("未能重复"))) << m_messages.Shown()[0].text;
    EXPECT_EQ(Dump(), selected);
    ASSERT_EQ(Redo().size(), 1u);
    EXPECT_TRUE(Held(*step, 40));
    Db().Prepare("DROP TRIGGER refuse").Run();

    m_messages.Clear();
    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), pasted);
    EXPECT_FALSE(Held(*step, 40));

    // Discarded in effect it frees nothing: all of it is the drawing's.
    view->ClearUndoHistories();
    EXPECT_TRUE(std::all_of(pieces.begin(), pieces.end(), [&](auto* e) { return InPool(e); }));
    EXPECT_EQ(Dump(), pasted);

    // Discarded undone (a new step after the undo) it frees what it pasted.
    const std::vector<CCeliangLine*> more = Pieces(50);
    const std::string once = Dump();
    ApplyPaste(more, 50);
    UndoCommand();
    EXPECT_EQ(Dump(), once);
    for (CCeliangLine* e : more)
        element.erase(e->iNum);
    PlantUndoStep(*view)->m_iKind = 4;
    Undo().front()->m_payload = std::make_unique<UndoCurrentPayload>();
    EXPECT_TRUE(Redo().empty());
    EXPECT_TRUE(std::none_of(more.begin(), more.end(), [&](auto* e) { return InPool(e); }));
    EXPECT_EQ(Dump(), pasted);
}

TEST_F(UndoReplayOtherTest, ReplacedCurrentElementsComeBackAndWhatLeftIsFreedSafely)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Mode 0 and the pipe-row mode, whose pipe row's numbers follow the
    // elements, or which replays as mode 0 when no pipe row names them: each
    // as 515 hands them over, unmade, and the window makes.
    struct Case {
        const char* name;
        bool pipeMode;
        bool inPipeRow;
    };
    for (const Case c : {Case{"mode 0", false, false}, Case{"pipe row", true, true},
                         Case{"pipe-row mode, no pipe row", true, false}}) {
        SCOPED_TRACE(c.name);
        const bool pipeMode = c.pipeMode;
        RowData pipe;
        pipe.iCount = 70;
        if (pipeMode)
            view->OnDrawingEvent(522, 21);
        CCeliangLine* kept = Made(-1);
        CCeliangLine* old = Made(-1);
        CCeliangLine* fresh = Made(-1);
        for (CCeliangLine* e : {kept, old})
            cad->AddToCurrentMeasurement(e);
        pipe.listCL = {kept->iNum, c.inPipeRow ? old->iNum : -1};
        if (pipeMode)
            cad->GeipaishuiAddRow(&pipe);
        Select({old});
        const std::string before = Dump();
        // As the duct extension hands them over: the new one made, in no
        // map; the window finds the pipe row that names the old one.
        auto payload = std::make_unique<UndoReplacePayload>();
        payload->before = {old};
        payload->after = {fresh};
        view->OnDrawingEvent(515, reinterpret_cast<std::intptr_t>(payload.release()));
        const int freshNumber = fresh->iNum;
        EXPECT_TRUE(m_messages.Shown().empty());
        ASSERT_EQ(Steps().size(), 1u);
        EXPECT_EQ(Steps().front()->Payload<UndoReplacePayload>()->pPipeRow, c.inPipeRow ? &pipe : nullptr);
        // The new one took the old one's place in the current measurement
        // and in the selection.
        EXPECT_EQ(Keys(cad->CurrentMeasurement()), (std::set<int>{kept->iNum, fresh->iNum}));
        EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{fresh}));
        EXPECT_EQ(std::pair(int(old->m_bSelected), int(fresh->m_bSelected)), std::pair(0, 1));
        if (c.inPipeRow) {
            EXPECT_EQ(pipe.listCL, (std::vector<int>{kept->iNum, fresh->iNum}));
        }
        const std::string after = Dump();

        UndoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{old})) << "the new one is nowhere now";
        EXPECT_EQ(Dump(), before);
        if (c.inPipeRow) {
            EXPECT_EQ(pipe.listCL, (std::vector<int>{kept->iNum, old->iNum}));
        }
        RedoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Dump(), after);
        if (c.inPipeRow) {
            EXPECT_EQ(pipe.listCL, (std::vector<int>{kept->iNum, fresh->iNum}));
        } else {
            EXPECT_EQ(pipe.listCL, (std::vector<int>{kept->iNum, -1})) << "no pipe row follows them";
        }

        // Undone, then discarded by a new step: a mode-0 step frees the new
        // element, which nothing points at any more.
        UndoCommand();
        element.erase(freshNumber);
        PlantUndoStep(*view)->m_iKind = 4;
        Steps().front()->m_payload = std::make_unique<UndoCurrentPayload>();
        EXPECT_EQ(InPool(fresh), pipeMode) << "only a mode-0 step frees elements";
        EXPECT_TRUE(InPool(old));
        EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{old}));
        EXPECT_EQ(Keys(cad->CurrentMeasurement()), (std::set<int>{kept->iNum, old->iNum}));
        Dump();
        if (pipeMode) {
            view->OnDrawingEvent(522, 20);
            cad->GeipaishuiDelRow(&pipe);
        }
        view->ClearUndoHistories();
        Select({});
        cad->ClearCurrentMeasurement();
    }
}

// A break (510) records the stored elements it cut and their pieces, and
// the rows they belong to; the replays work on exactly those.
TEST_F(UndoReplayOtherTest, BrokenElementsComeBackStoredAndLinkedAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        const char* name;
        bool linked;   // element 1 of row 10, else a stored element of no row
    };
    for (const Case& c : {Case{"linked", true}, Case{"stored, of no row", false}}) {
        SCOPED_TRACE(c.name);
        RowData* wall = Row(10);
        CCeliangLine* whole = c.linked ? element[1] : Loose();
        element[whole->iNum] = whole;
        // The pieces keep their element's row and place.
        std::vector<CCeliangLine*> pieces{Made(whole->iRowNum), Made(whole->iRowNum)};
        const std::string before = Dump();

        DropElement(whole);
        for (CCeliangLine* e : pieces) {
            StoreElement(e);
            if (c.linked)
                wall->listCL.push_back(e->iNum);
        }
        auto payload = std::make_unique<UndoBreakPayload>();
        payload->before = {whole};
        payload->after = pieces;
        if (c.linked) {
            Unlink(*wall, whole->iNum);
            Restore(*wall);
            payload->rows[10] = wall;
        }
        CBu* step = PlantUndoStep(*view);
        step->m_iKind = 10;
        step->m_payload = std::move(payload);
        const std::string broken = Dump();
        ASSERT_NE(broken, before);

        UndoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Dump(), before);
        RedoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(Dump(), broken);

        // Discarded in effect: the element cut is freed, its pieces stay.
        element.erase(whole->iNum);
        const std::string left = Dump();
        view->ClearUndoHistories();
        EXPECT_FALSE(InPool(whole));
        EXPECT_TRUE(std::all_of(pieces.begin(), pieces.end(), [&](auto* e) { return InPool(e); }));
        EXPECT_EQ(Dump(), left);
        for (CCeliangLine* e : pieces)
            element.erase(e->iNum);
    }
}

}  // namespace
