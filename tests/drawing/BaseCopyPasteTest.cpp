// Copying base-drawing entities and placing them: the buffer and the
// placement in the model, then the whole way through a drawing window (the
// menu's 复制 and 粘贴, the picked point, the store and the entity file).
#include "DrawingWindowFixture.h"

#include "app/VeltranoApp.h"
#include "drawing/Chexiao.h"
#include "Ordaline/BaseCopy.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace managertest;
using namespace std::chrono_literals;

// Adds an entity with the given box; its own geometry, such as ptEnd, is left to the caller. The
// id comes from the drawing even when the list belongs to a block, so ids stay distinct across
// both. The returned reference survives growth of the list, because the entity lives on the heap
// and just its CAD_META entry moves.
template <class T>
T& BaseCopyAdd(std::vector<CAD_META>& list, DissectCadFile& d, double x1, double y1, double x2, double y2)
{
    auto e = std::make_unique<T>();
    e->id = d.NewId();
    e->x1 = x1;
    e->y1 = y1;
    e->x2 = x2;
    e->y2 = y2;
    T& ref = *e;
    list.push_back(CAD_META{T::kKind, std::move(e)});
    return ref;
}

// Puts an empty block under the name, destroying one already there. The map owns it, and the
// reference stays good while that entry does.
CAD_BLOCK& BaseCopyBlock(DissectCadFile& d, const std::string& name)
{
    auto& block = d.m_mapBlocks[name];
    block = std::make_unique<CAD_BLOCK>();
    block->strName = name;
    return *block;
}

// A drawing with the block "门" (one line), two references to it and a line.
struct BaseCopySource {
    DissectCadFile d;
    BaseCopySource()
    {
        CAD_BLOCK& door = BaseCopyBlock(d, "门");
        auto& part = BaseCopyAdd<CAD_LINE>(door.listEntities, d, 0, 0, 1, 0);
        part.ptEnd = {1, 0};
        for (double x : {10.0, 20.0}) {
            auto& ref = BaseCopyAdd<CAD_INSERT>(d.m_arrEntities, d, x, 0, x + 1, 0);
            ref.strBlockName = "门";
            ref.ptInsert = {x, 0};
            ref.pBlock = &door;
        }
        auto& line = BaseCopyAdd<CAD_LINE>(d.m_arrEntities, d, 0, 0, 5, 2);
        line.ptBegin = {0, 0};
        line.ptEnd = {5, 2};
        // Done last, when the array has stopped growing and its entries no longer move.
        d.RebuildIndex();
    }
    // The pointers lead into the entity array itself, so they hold just until that array grows.
    std::vector<CAD_META*> All()
    {
        std::vector<CAD_META*> all;
        for (CAD_META& meta : d.m_arrEntities)
            all.push_back(&meta);
        return all;
    }
};

const CAD_INSERT& BaseCopyInsertAt(const DissectCadFile& d, std::size_t i)
{
    // The cast is unchecked: the caller must know that entry i is a block reference. A wrong index
    // throws through at().
    return static_cast<const CAD_INSERT&>(*d.m_arrEntities.at(i).pEntity);
}

TEST(BaseCopy, ReferencesToOneBlockShareOneDuplicateAndAClashGetsAFreeName)
{
    BaseCopySource source;
    ordaline::BaseCopyBuffer buffer;
    ordaline::CopyBaseEntities(buffer, source.All());
    ASSERT_EQ(buffer.m_listCopiedBase.size(), 3u);
    ASSERT_EQ(buffer.m_mapCopiedBlocks.size(), 1u);
    EXPECT_EQ(buffer.m_iBaseCopied, 1);
    const CAD_BLOCK* duplicate = buffer.m_mapCopiedBlocks.at("门").get();
    EXPECT_NE(duplicate, source.d.FindBlock("门"));   // the buffer's own
    for (std::size_t i : {0u, 1u})
        EXPECT_EQ(static_cast<const CAD_INSERT&>(*buffer.m_listCopiedBase[i].pEntity).pBlock, duplicate);

    const struct {
        const char* name;
        bool targetHasDoor;
        const char* pastedName;
    } cases[] = {{"a drawing without the block gets it once", false, "门"},
                 {"a drawing with a block of that name keeps it", true, "门_1"}};
    // The same buffer is placed twice, into a fresh drawing each time, so a placement must leave
    // the buffer as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DissectCadFile target;
        CAD_BLOCK* own = nullptr;
        if (c.targetHasDoor)
            own = &BaseCopyBlock(target, "门");
        const std::size_t blocksBefore = target.m_mapBlocks.size();
        ordaline::PlaceCopiedBase(buffer, target, 0, 0);
        ASSERT_EQ(target.m_arrEntities.size(), 3u);
        // One block is added for two references. A block already called 门 is neither reused nor
        // replaced; the pasted one becomes 门_1, and both references must follow in name and in
        // pointer.
        EXPECT_EQ(target.m_mapBlocks.size(), blocksBefore + 1);
        const CAD_BLOCK* pasted = target.FindBlock(c.pastedName);
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->listEntities.size(), 1u);
        EXPECT_NE(pasted, duplicate);   // the drawing owns copies, not the buffer's
        for (std::size_t i : {0u, 1u}) {
            EXPECT_EQ(BaseCopyInsertAt(target, i).strBlockName, c.pastedName);
            EXPECT_EQ(BaseCopyInsertAt(target, i).pBlock, pasted);
        }
        if (own) {
            EXPECT_EQ(target.FindBlock("门"), own);
        }
    }
}

TEST(BaseCopy, PasteMovesEntitiesAndTheirBoxesByTheExactOffsetAndTakesItBackWhole)
{
    BaseCopySource source;
    ordaline::BaseCopyBuffer buffer;
    // The second reference and the line: the copy's extent is (0,0)-(21,2).
    ordaline::CopyBaseEntities(buffer, {&source.d.m_arrEntities[1], &source.d.m_arrEntities[2]});
    EXPECT_DOUBLE_EQ(buffer.m_fCopyMinX, 0);
    EXPECT_DOUBLE_EQ(buffer.m_fCopyMaxX, 21);
    EXPECT_DOUBLE_EQ(buffer.m_fCopyMaxY, 2);

    DissectCadFile target;
    // A start value well away from the source's ids shows that the pasted entities are numbered by
    // the target.
    target.m_iNextId = 100;
    target.dbMinX = 50;
    target.dbMinY = 50;
    target.dbMaxX = 60;
    target.dbMaxY = 60;
    // The copy's extent begins at (0,0), so the picked point is also the offset: the reference
    // goes from 20 to 30.7, the line's far end from (5,2) to (15.7,2.25).
    const ordaline::BasePastePlacement placement = ordaline::PlaceCopiedBase(buffer, target, 10.7, 0.25);
    ASSERT_EQ(target.m_arrEntities.size(), 2u);
    const CAD_INSERT& ref = BaseCopyInsertAt(target, 0);
    EXPECT_DOUBLE_EQ(ref.ptInsert.x, 30.7);
    EXPECT_DOUBLE_EQ(ref.x1, 30.7);
    const auto& line = static_cast<const CAD_LINE&>(*target.m_arrEntities[1].pEntity);
    EXPECT_DOUBLE_EQ(line.ptBegin.x, 10.7);
    EXPECT_DOUBLE_EQ(line.ptEnd.y, 2.25);
    EXPECT_DOUBLE_EQ(line.x2, 15.7);
    EXPECT_DOUBLE_EQ(line.y2, 2.25);
    // The block keeps its own coordinates; every new entity has a new id.
    EXPECT_DOUBLE_EQ(target.FindBlock("门")->listEntities[0].pEntity->x2, 1);
    std::set<std::uint64_t> ids{ref.id, line.id, target.FindBlock("门")->listEntities[0].pEntity->id};
    EXPECT_EQ(ids, (std::set<std::uint64_t>{100, 101, 102}));
    // Just the two placed entities are indexed; the line inside the block is not.
    EXPECT_EQ(target.m_mapIndex.size(), 2u);
    // The extents reach down to the picked point and up to the copy's far corner.
    EXPECT_DOUBLE_EQ(target.dbMinX, 10.7);
    EXPECT_DOUBLE_EQ(target.dbMinY, 0.25);
    // The copy's far corner lands at (31.7,2.25), inside the old maximum of 60, so the upper
    // extents do not move.
    EXPECT_DOUBLE_EQ(target.dbMaxX, 60);
    EXPECT_DOUBLE_EQ(target.dbMaxY, 60);

    // The placement record is what lets the undo restore the id counter and the old extents as
    // well as remove the entities and the block.
    ordaline::UndoBasePlacement(target, placement);
    EXPECT_TRUE(target.m_arrEntities.empty());
    EXPECT_TRUE(target.m_mapBlocks.empty());
    EXPECT_TRUE(target.m_mapIndex.empty());
    EXPECT_EQ(target.m_iNextId, 100u);
    EXPECT_DOUBLE_EQ(target.dbMinX, 50);
    EXPECT_DOUBLE_EQ(target.dbMinY, 50);
}

// A dimension's parts hold drawing coordinates, unlike the content of a referenced block, so they
// must be shifted with it: the end at x 4 lands at 104. That needs a separate block for each
// paste, or the original dimension's parts would move too.
TEST(BaseCopy, ADimensionsPartsMoveWithItUnderTheirOwnName)
{
    DissectCadFile source;
    CAD_BLOCK& parts = BaseCopyBlock(source, "*D1");
    auto& stroke = BaseCopyAdd<CAD_LINE>(parts.listEntities, source, 0, 0, 4, 0);
    stroke.ptEnd = {4, 0};
    BaseCopyAdd<CAD_ELLIPSE>(parts.listEntities, source, 0, 0, 1, 1);   // left out of a dimension's copy
    auto& dim = BaseCopyAdd<CAD_DIMENSION>(source.m_arrEntities, source, 0, 0, 4, 1);
    dim.strBlockName = "*D1";
    dim.pBlock = &parts;
    ordaline::BaseCopyBuffer buffer;
    // The pointer is used up by this call, before the paste makes the array grow.
    ordaline::CopyBaseEntities(buffer, {&source.m_arrEntities[0]});

    // Pasted into its own drawing: the drawing's parts stay where they were.
    ordaline::PlaceCopiedBase(buffer, source, 100, 0);
    ASSERT_EQ(source.m_arrEntities.size(), 2u);
    const auto& pasted = static_cast<const CAD_DIMENSION&>(*source.m_arrEntities[1].pEntity);
    ASSERT_NE(pasted.pBlock, nullptr);
    EXPECT_EQ(pasted.strBlockName, "*D1_1");
    EXPECT_EQ(pasted.pBlock, source.FindBlock("*D1_1"));
    // The line alone; the ellipse was dropped when the copy was made.
    ASSERT_EQ(pasted.pBlock->listEntities.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<const CAD_LINE&>(*pasted.pBlock->listEntities[0].pEntity).ptEnd.x, 104);
    EXPECT_DOUBLE_EQ(stroke.ptEnd.x, 4);
}

// ---- through the drawing window -------------------------------------------------------------------

class BaseCopyPasteTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"0", {0, 0}, {1000, 500}}});
        // The copy buffer belongs to the application, not to the window, so a copy left by another
        // test would make the paste with nothing copied succeed. It is emptied here and again in
        // TearDown.
        App().BaseCopy().Clear();
        App().BaseCopy().m_iBaseCopied = 0;
    }

    void TearDown() override
    {
        App().BaseCopy().Clear();
        App().BaseCopy().m_iBaseCopied = 0;
        DrawingWindowTest::TearDown();
    }

    // Reads the plan back from its file, independent of what the window holds in memory. The bytes
    // must stay alive until ParseDrawing has returned.
    DissectCadFile StoredPlan()
    {
        std::ifstream in(fs::path(a) / "YZN1", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        DissectCadFile plan;
        ordaline::ParseDrawing({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, plan);
        return plan;
    }

    double StoredMaxX(platform::Database& db)
    {
        auto q = db.Prepare("SELECT dbMaxX FROM Drawing WHERE strName='一层'");
        // -1 means that no such drawing was found, a value no extent in these tests has.
        return q.Step() ? q.GetDouble(0) : -1;
    }

    // The user's click in placing mode, as the control reports it.
    static void PickPoint(COrdaline& cad, float x, float y)
    {
        // The point has to be set before the message is sent, since the message carries no
        // coordinates. The mouse mode is put back afterwards, whatever the paste did.
        cad.SetPickedPoint({x, y});
        cad.Send(321);
        cad.SetMouseMode(cad.SavedMouseMode());
    }
};

TEST_F(BaseCopyPasteTest, PasteNeedsACopyStoresItWholeOrNotAtAllAndSurvivesReopening)
{
    Start();
    PlanWindow w;
    ASSERT_NO_FATAL_FAILURE(OpenLoadedPlan([](const Project&) { return true; }, w));
    DissectCadFile& d = *w.cad->Dissect();
    platform::Database& db = w.view->m_pProject->Db();
    const wxString nothing = wxString::FromUTF8("没有复制过任何底图图元！");
    m_messages.Clear();

    // Without a copy the command shows the message and must not switch to placing mode.
    Command(w.frame, 37536);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{nothing});
    EXPECT_NE(w.cad->MouseMode(), 50);

    w.cad->PickEntities({&d.m_arrEntities[0]}, COrdaline::SelectHow::Replace);
    Command(w.frame, 37535);
    Command(w.frame, 37536);
    EXPECT_EQ(w.cad->MouseMode(), 50);
    EXPECT_FLOAT_EQ(w.cad->PasteFrameNow().maxX, 1000);

    // The drawing record cannot be stored: nothing of the paste stays.
    m_messages.Clear();
    // SQLite now aborts each update of a Drawing row, which makes the paste fail at its record.
    // The checks below want all of it taken back: the entity in memory, the plan's file and the
    // selection.
    db.Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON Drawing BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    PickPoint(*w.cad, 2000.5f, 0);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts()[0].StartsWith(wxString::FromUTF8("底图图元没有粘贴。"))) << m_messages.Texts()[0];
    EXPECT_EQ(d.m_arrEntities.size(), 1u);
    EXPECT_EQ(StoredPlan().m_arrEntities.size(), 1u);
    ASSERT_EQ(w.cad->PickCount(), 1u);
    // Compared by address: the picked entry must be the one the array holds after the failed
    // paste, not one from before it grew.
    EXPECT_EQ(w.cad->PickedEntities()[0], &d.m_arrEntities[0]);
    db.Prepare("DROP TRIGGER refuse").Run();

    // The copy is still there to be placed.
    m_messages.Clear();
    Command(w.frame, 37536);
    // 2000.5 is exact as a float, so the stored line can be compared without tolerance: it runs
    // from 2000.5 to 1000 + 2000.5 = 3000.5, which is also the drawing's new maximum in the
    // database.
    PickPoint(*w.cad, 2000.5f, 0);
    EXPECT_TRUE(m_messages.Texts().empty());
    ASSERT_EQ(d.m_arrEntities.size(), 2u);
    const DissectCadFile stored = StoredPlan();
    ASSERT_EQ(stored.m_arrEntities.size(), 2u);
    const auto& line = static_cast<const CAD_LINE&>(*stored.m_arrEntities[1].pEntity);
    EXPECT_DOUBLE_EQ(line.ptBegin.x, 2000.5);
    EXPECT_DOUBLE_EQ(line.ptEnd.x, 3000.5);
    EXPECT_DOUBLE_EQ(StoredMaxX(db), 3000.5);
    EXPECT_EQ(w.cad->PickedEntities()[0], &d.m_arrEntities[0]);

    // The paste used the copy up.
    Command(w.frame, 37536);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{nothing});
}

// A step recorded before a paste that moves the entity array is still
// taken back whole: 选中当前测量图元 dropped the picked line, the paste
// grows the array, and the undo picks the line again where the array holds
// it now (the redo drops it again).
TEST_F(BaseCopyPasteTest, APasteThatMovesTheEntityArrayKeepsTheUndoHistory)
{
    Start();
    PlanWindow w;
    ASSERT_NO_FATAL_FAILURE(OpenLoadedPlan([](const Project&) { return true; }, w));
    DissectCadFile& d = *w.cad->Dissect();
    const StepList& undo = w.view->m_pChexiao->UndoList(0);
    const auto pickTheLine = [&] {
        w.cad->PickEntities({&d.m_arrEntities[0]}, COrdaline::SelectHow::Replace);
    };
    pickTheLine();
    Command(w.frame, 37535);
    {
        // The lock lives just for this block and is released before the next command runs.
        const auto lock = w.cad->LockData();
        // Full, so that the paste has to move it.
        d.m_arrEntities.shrink_to_fit();
        // Shrinking may itself move the entries, so the index is built anew.
        d.RebuildIndex();
    }
    // Picked again because the pointer from the first pick may be stale after the shrink.
    pickTheLine();
    CCeliangLine* current = w.cad->NewElement(0);
    w.cad->AddToCurrentMeasurement(current);
    Command(w.frame, 37251);
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_TRUE(w.cad->PickedEntities().empty());
    // Remembered to prove the move below. shrink_to_fit is a mere request, so the test checks that
    // the array really went elsewhere instead of passing without having tried the case.
    const CAD_META* entries = d.m_arrEntities.data();

    Command(w.frame, 37536);
    PickPoint(*w.cad, 2000, 0);
    ASSERT_EQ(d.m_arrEntities.size(), 2u);
    ASSERT_NE(d.m_arrEntities.data(), entries) << "the array did not move";
    // The paste adds no step of its own to this list and does not discard the recorded one.
    EXPECT_EQ(undo.size(), 1u);

    m_messages.Clear();
    // The step was recorded with the array at its old address, so the undo has to find the line's
    // present entry; a kept pointer would lead into freed memory. The pasted line must stay
    // unpicked.
    Command(w.frame, 37436);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_TRUE(undo.empty());
    EXPECT_EQ(w.cad->PickedEntities(), std::vector<CAD_META*>{&d.m_arrEntities[0]});
    EXPECT_TRUE(d.m_arrEntities[0].pEntity->m_bPicked);
    EXPECT_FALSE(d.m_arrEntities[1].pEntity->m_bPicked);
    EXPECT_FALSE(current->m_bSelected);
    // The redo has to bring back both halves of the step: the line is dropped again and the
    // measurement is selected again.
    Command(w.frame, 37437);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_TRUE(w.cad->PickedEntities().empty());
    EXPECT_FALSE(d.m_arrEntities[0].pEntity->m_bPicked);
    EXPECT_TRUE(current->m_bSelected);
}

}  // namespace
