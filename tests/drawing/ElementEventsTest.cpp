// Deleting the selected elements (3) and taking them out of their rows into
// the current measurement (182), on a drawing window whose project stores
// rows with linked elements, a related-item row and an unlinked description.
#include "drawing/RowsWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace managertest;

namespace {

class ElementEventsTest : public RowsWindowTest {};

TEST_F(ElementEventsTest, DeletingElementsEmptiesRowsAndRecomputesTheRest)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CCeliangLine* current = Current();
    // Linked to a row the drawing does not have: skipped, it stays.
    CCeliangLine* orphan = cad->NewElement(0);
    orphan->iRowNum = 99;
    Plan().m_mapCeliang[orphan->iNum] = orphan;
    // Row 10 loses one of two elements, row 11 both; 5 is the loose description.
    Select({element[1], element[3], current, orphan, element[4], element[5]});
    cad->Send(3);   // as the Delete key sends it

    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Row(11), nullptr);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 顶棚", "2.1 清理", "2.2 找平"}));
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 12}));
    EXPECT_EQ(StoredChildren(), (std::set<int>{20, 21, 22}));
    EXPECT_EQ(StoredElements(), (std::set<int>{2, 6}));
    EXPECT_EQ(Keys(Plan().m_mapCeliang), (std::set<int>{2, 6, orphan->iNum}));
    EXPECT_TRUE(!cad->HoldsCurrentElements());
    EXPECT_TRUE(!cad->HasSelection());
    for (int n : {1, 3, 4, 5})
        EXPECT_EQ(element[n]->m_bSelected, 0) << n;
    EXPECT_EQ(orphan->m_bSelected, 0);
    EXPECT_EQ(orphan->iRowNum, 99);

    // Row 10 and its related row are recomputed over element 2 alone and stored.
    RowData* wall = Row(10);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->listCL, (std::vector<int>{2}));
    EXPECT_NE(wall->strGong, "0=0");
    EXPECT_EQ(StoredText("Row", "strGong", 10), wall->strGong);
    EXPECT_EQ(StoredText("RowChild", "strGong", 20), wall->listChild[0]->strGong);
    EXPECT_NE(wall->listChild[0]->strGong, "0=0");
    EXPECT_EQ(StoredText("Row", "strGong", 12), "0=0") << "an untouched row stays as it was";

    // One step: the description (type 3) and the current element (type 2)
    // as they came, then one record per row; the emptied row is the step's.
    ASSERT_EQ(Undo().size(), 1u);
    const CBu& step = *Undo().front();
    EXPECT_EQ(step.m_iKind, 2);
    ASSERT_NE(step.Payload<UndoDeletePayload>(), nullptr);
    EXPECT_EQ(step.Payload<UndoDeletePayload>()->iVariant, 1);
    const auto& records = step.Payload<UndoDeletePayload>()->elementRecords;
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0]->iType, 2);
    EXPECT_EQ(records[0]->elements, (UndoElements{current}));
    EXPECT_EQ(records[1]->iType, 3);
    EXPECT_EQ(records[1]->elements, (UndoElements{element[5]}));
    EXPECT_EQ(records[2]->iType, 1);
    EXPECT_EQ(records[2]->pRow, wall);
    EXPECT_EQ(records[2]->elements, (UndoElements{element[1]}));
    EXPECT_EQ(records[3]->iType, 1);
    EXPECT_EQ(records[3]->elements, (UndoElements{element[3], element[4]}));
    ASSERT_EQ(step.m_ownedRows.size(), 1u);
    EXPECT_EQ(step.m_ownedRows[0]->iCount, 11);
    EXPECT_EQ(records[3]->pRow, step.m_ownedRows[0].get());
    EXPECT_EQ(frame->m_iUndoEnabled, 1);

    // Discarding the step frees what it deleted, and only that.
    view->m_pChexiao->TakeSteps(0, true);
    for (CCeliangLine* gone : {element[1], element[3], element[4], element[5], current})
        EXPECT_FALSE(InPool(gone));
    EXPECT_TRUE(InPool(element[2]));
    EXPECT_TRUE(InPool(orphan));
}

TEST_F(ElementEventsTest, WhileTheWiringWindowIsOpenLinkedElementsAndDescriptionsStay)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    cad->OwnCurrentMeasurement(true);
    CCeliangLine* current = Current();
    Select({element[1], element[5], current});
    view->OnDrawingEvent(3, 0);

    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(StoredElements(), (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(StoredLinks(10), (std::set<int>{1, 2}));
    EXPECT_EQ(Keys(Plan().m_mapCeliang), (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Row(10)->listCL, (std::vector<int>{1, 2}));
    EXPECT_EQ(Lines().size(), 6u);
    // They leave the selection all the same; the current element is deleted.
    EXPECT_TRUE(!cad->HasSelection());
    EXPECT_EQ(element[1]->m_bSelected, 0);
    EXPECT_EQ(element[5]->m_bSelected, 0);
    EXPECT_TRUE(!cad->HoldsCurrentElements());
    ASSERT_EQ(Undo().size(), 1u);
    ASSERT_EQ(Undo().front()->Payload<UndoDeletePayload>()->elementRecords.size(), 1u);
    EXPECT_EQ(Undo().front()->Payload<UndoDeletePayload>()->elementRecords[0]->elements, (UndoElements{current}));
    view->m_pChexiao->TakeSteps(0, true);
    EXPECT_TRUE(InPool(element[1]));
    EXPECT_TRUE(InPool(element[5]));
}

TEST_F(ElementEventsTest, InReviewOldElementsAndRowsAreMarkedAndReviewAdditionsGo)
{
    ASSERT_NO_FATAL_FAILURE(Open([&](Project& project) {
        ManageFile().Access_UpdataShenji(project.Db(), 1);
        elements[1]->iDelFlag = 2;                         // element 2 came with the review
        project.pTable->listRow[1]->iDelFlag = 2;          // row 11 as well
        project.pTable->listRow[2]->listChild[1]->iDelFlag = 2;   // and related row 22
    }));
    ASSERT_EQ(view->m_pProject->iShenji, 1);
    // A step from before: it could name the rows the review deletes for good.
    CBu* before = PlantUndoStep(*view);
    before->m_iKind = 4;
    before->m_payload = std::make_unique<UndoCurrentPayload>();
    Select({element[2], element[3], element[4], element[6], element[5]});
    view->OnDrawingEvent(3, 0);

    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_TRUE(Undo().empty()) << "rows were freed: no step may be left that names them";
    EXPECT_TRUE(!cad->HasSelection());
    // Added in the review: gone from the drawing, the rows and the store.
    EXPECT_EQ(Keys(Plan().m_mapCeliang), (std::set<int>{1, 5, 6}));
    EXPECT_EQ(StoredElements(), (std::set<int>{1, 5, 6}));
    EXPECT_EQ(Row(10)->listCL, (std::vector<int>{1}));
    EXPECT_EQ(Row(10)->iDelFlag, 0);
    EXPECT_EQ(Row(11), nullptr);
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 12}));
    // From before the review: marked, kept and still linked.
    for (int n : {5, 6}) {
        EXPECT_EQ(element[n]->iDelFlag, 1) << n;
        EXPECT_EQ(StoredText("celiangbiao", "iDelFlag", n), "1") << n;
    }
    EXPECT_EQ(Row(12)->listCL, (std::vector<int>{6}));
    EXPECT_EQ(StoredLinks(12), (std::set<int>{6}));
    // Row 12 has no live element left: marked with its live related row;
    // its related row of the review goes.
    RowData* ceiling = Row(12);
    EXPECT_EQ(ceiling->iDelFlag, 1);
    EXPECT_EQ(StoredText("Row", "iDelFlag", 12), "1");
    ASSERT_EQ(ceiling->listChild.size(), 1u);
    EXPECT_EQ(ceiling->listChild[0]->iCount, 21);
    EXPECT_EQ(ceiling->listChild[0]->iDelFlag, 1);
    EXPECT_EQ(StoredText("RowChild", "iDelFlag", 21), "1");
    EXPECT_EQ(StoredChildren(), (std::set<int>{20, 21}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 顶棚", "2.1 清理"}));

    // A marked row keeps its elements: deleting them again changes nothing.
    Select({element[6]});
    view->OnDrawingEvent(3, 0);
    EXPECT_EQ(Row(12)->listCL, (std::vector<int>{6}));
    EXPECT_EQ(Keys(Plan().m_mapCeliang), (std::set<int>{1, 5, 6}));
}

TEST_F(ElementEventsTest, TakenOutElementsJoinTheCurrentMeasurement)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CCeliangLine* kept = Current();
    CCeliangLine* picked = Current();
    view->OnDrawingEvent(182, 0);
    EXPECT_TRUE(Undo().empty()) << "nothing selected, nothing dropped: no step";

    // 0 keeps the current measurement.
    Select({element[1], picked});
    cad->Send(182, 0);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Keys(cad->CurrentMeasurement()), (std::set<int>{1, kept->iNum, picked->iNum}));
    ASSERT_EQ(Undo().size(), 1u);
    {
        const CBu& step = *Undo().front();
        EXPECT_EQ(step.m_iKind, 5);
        ASSERT_NE(step.Payload<UndoChangePayload>(), nullptr);
        EXPECT_TRUE(step.Payload<UndoChangePayload>()->droppedCurrent.empty());
        ASSERT_EQ(step.Payload<UndoChangePayload>()->records.size(), 1u);
        const CHEXIAO_BIANGENG_CL& record = *step.Payload<UndoChangePayload>()->records[0];
        EXPECT_EQ(record.pRow, Row(10));
        EXPECT_EQ(record.elements, (UndoElements{element[1]}));
        EXPECT_EQ(std::tuple(record.red, record.green, record.blue), std::tuple(10, 20, 30));
    }
    EXPECT_EQ(Row(10)->listCL, (std::vector<int>{2}));
    EXPECT_EQ(StoredText("Row", "strGong", 10), Row(10)->strGong);

    // 1 drops it into the step, except what is taken out again. Rows 11
    // and 12 (with its related rows) empty: neighbouring lines.
    Select({element[3], element[4], element[6], picked});
    view->OnDrawingEvent(182, 1);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Keys(cad->CurrentMeasurement()), (std::set<int>{3, 4, 6, picked->iNum}));
    ASSERT_EQ(Undo().size(), 2u);
    const CBu& step = *Undo().front();
    EXPECT_EQ(step.Payload<UndoChangePayload>()->droppedCurrent, (UndoElements{element[1], kept}));
    ASSERT_EQ(step.Payload<UndoChangePayload>()->records.size(), 2u);
    EXPECT_EQ(step.Payload<UndoChangePayload>()->records[0]->elements, (UndoElements{element[3], element[4]}));
    EXPECT_EQ(step.Payload<UndoChangePayload>()->records[1]->elements, (UndoElements{element[6]}));
    ASSERT_EQ(step.m_ownedRows.size(), 2u);
    EXPECT_EQ(step.m_ownedRows[0]->iCount, 11);
    EXPECT_EQ(step.m_ownedRows[1]->iCount, 12);
    EXPECT_EQ(Row(11), nullptr);
    EXPECT_EQ(Row(12), nullptr);
    EXPECT_EQ(StoredRows(), (std::set<int>{10}));
    EXPECT_EQ(StoredChildren(), (std::set<int>{20}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚"}));

    // Taken out: green, unlinked, unselected, out of the drawing and the store.
    for (int n : {1, 3, 4, 6}) {
        const CCeliangLine& e = *element[n];
        EXPECT_EQ(e.iRowNum, -1) << n;
        EXPECT_EQ(std::tuple(e.color.red, e.color.green, e.color.blue), std::tuple(0, 255, 0)) << n;
        EXPECT_EQ(e.m_bSelected, 0) << n;
    }
    EXPECT_TRUE(!cad->HasSelection());
    EXPECT_EQ(Keys(Plan().m_mapCeliang), (std::set<int>{2, 5}));
    EXPECT_EQ(StoredElements(), (std::set<int>{2, 5}));

    // The dropped measurement is the step's; what the current measurement
    // holds is not.
    view->m_pChexiao->TakeSteps(0, true);
    EXPECT_FALSE(InPool(element[1]));
    EXPECT_FALSE(InPool(kept));
    EXPECT_TRUE(InPool(picked));
    EXPECT_TRUE(InPool(element[3]));
}

TEST_F(ElementEventsTest, AFailedWriteShowsOneMessageAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open([](Project& project) {
        project.Db()
            .Prepare("CREATE TRIGGER refuse BEFORE DELETE ON Row BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .Run();
    }));
    CCeliangLine* current = Current();
    const std::string wallFormula = Row(10)->strGong;
    const std::vector<std::string> lines = Lines();
    for (const auto& [code, text] : {std::pair{3, "选中的图元未能删除，图纸和数据没有改变。"},
                                     std::pair{182, "选中的图元未能从数据行中取出，图纸和数据没有改变。"}}) {
        SCOPED_TRACE(code);
        m_messages.Clear();
        // Row 11 loses its last element: its deletion is refused after the
        // elements' deletions went through.
        Select({element[1], element[3], element[4], element[5]});
        view->OnDrawingEvent(code, 1);
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8(text))) << m_messages.Shown()[0].text;
        EXPECT_EQ(StoredElements(), (std::set<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(StoredLinks(11), (std::set<int>{3, 4}));
        EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
        EXPECT_EQ(Keys(Plan().m_mapCeliang), (std::set<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(Keys(cad->CurrentMeasurement()), (std::set<int>{current->iNum}));
        EXPECT_EQ(Row(10)->listCL, (std::vector<int>{1, 2}));
        EXPECT_EQ(Row(10)->strGong, wallFormula);
        EXPECT_EQ(Row(11)->listCL, (std::vector<int>{3, 4}));
        EXPECT_EQ(element[1]->iRowNum, 10);
        EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{element[1], element[3], element[4], element[5]}));
        EXPECT_EQ(Lines(), lines);
        EXPECT_TRUE(Undo().empty());
    }
}

}  // namespace
