// Taking steps back and making them again (撤销 37436, 重复 37437) on a
// drawing window whose project stores rows with linked elements, related
// rows and an unlinked description: drawing, grid and database compared
// by content before and after.
#include "drawing/RowsWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "settings/store/SettingsPageStore.h"
#include "drawing/RowUpdates.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace managertest;

namespace {

class UndoReplayTest : public UndoReplayWindowTest {};

TEST_F(UndoReplayTest, UndoAndRedoOfADeleteBringBackAndRemoveElementsAndRows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string before = Dump();
    EXPECT_FALSE(Enabled(37436));
    // Row 11 loses both elements (it goes with them), row 10 one of two.
    Select({element[1], element[3], element[4], element[5]});
    view->OnDrawingEvent(3, 0);
    ASSERT_EQ(Undo().size(), 1u);
    const std::string deleted = Dump();
    ASSERT_NE(deleted, before);
    EXPECT_TRUE(Enabled(37436));
    EXPECT_FALSE(Enabled(37437));

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    // The deleted elements come back selected, the others as they were.
    Select({});
    for (int n : {1, 3, 4, 5})
        element[n]->m_bSelected = 0;
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(Undo().empty());
    ASSERT_EQ(Redo().size(), 1u);
    EXPECT_EQ(Redo().front()->m_iUndone, 1);
    EXPECT_TRUE(Redo().front()->m_ownedRows.empty()) << "row 11 is the table's again";
    EXPECT_FALSE(Enabled(37436));
    EXPECT_TRUE(Enabled(37437));

    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), deleted);
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Undo().front()->m_iUndone, 0);
    ASSERT_EQ(Undo().front()->m_ownedRows.size(), 1u);
    EXPECT_EQ(Undo().front()->m_ownedRows[0]->iCount, 11);
}

TEST_F(UndoReplayTest, UndoOfADeleteOfSomeElementsOnlyRelinksAndRecomputes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const RowData* wall = Row(10);
    // A stored element of no row comes back stored too.
    CCeliangLine* loose = Loose();
    element[loose->iNum] = loose;
    const std::string before = Dump();
    Select({element[2], loose});
    view->OnDrawingEvent(3, 0);
    ASSERT_EQ(Row(10), wall);
    EXPECT_EQ(wall->listCL, (std::vector<int>{1}));
    EXPECT_EQ(Plan().m_mapCeliang.count(loose->iNum), 0u);
    UndoCommand();
    EXPECT_EQ(Row(10), wall) << "the row stayed in the table";
    EXPECT_EQ(wall->listCL, (std::vector<int>{1, 2}));
    Select({});
    element[2]->m_bSelected = 0;
    loose->m_bSelected = 0;
    EXPECT_EQ(Dump(), before);
}

TEST_F(UndoReplayTest, TakingElementsOutOfRowsIsUndoneAndRedone)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CCeliangLine* dropped = Current();
    CCeliangLine* loose = Loose();
    element[loose->iNum] = loose;
    const std::string before = Dump();
    Select({element[1], element[3], element[4], loose});
    view->OnDrawingEvent(182, 1);
    ASSERT_EQ(Undo().size(), 1u);
    ASSERT_EQ(Undo().front()->m_iKind, 5);
    const std::string takenOut = Dump();
    EXPECT_EQ(Row(11), nullptr);
    EXPECT_EQ(cad->CurrentElement(dropped->iNum), nullptr);

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    EXPECT_NE(cad->CurrentElement(dropped->iNum), nullptr);

    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), takenOut);
}

TEST_F(UndoReplayTest, AStoredElementStepIsUndoneAndTheEleventhStepDropsTheOldest)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    std::vector<CCeliangLine*> added;
    for (int i = 0; i < 11; ++i) {
        // A description as the tool hands it over: its step places it.
        CCeliangLine* e = cad->NewElement(element_kind::kDescription);
        e->strBeizhu = "note " + std::to_string(i);
        cad->Send(511, reinterpret_cast<std::intptr_t>(e));
        added.push_back(e);
    }
    ASSERT_EQ(Undo().size(), 10u);
    EXPECT_EQ(Undo().back()->Payload<UndoAddPayload>()->elements[0], added[1]) << "the first step went";
    for (int i = 0; i < 10; ++i)
        UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_TRUE(Undo().empty());
    EXPECT_FALSE(Enabled(37436));
    EXPECT_EQ(Keys(Plan().m_mapCeliang), (std::set<int>{1, 2, 3, 4, 5, 6, added[0]->iNum}));
    EXPECT_EQ(StoredElements(), (std::set<int>{1, 2, 3, 4, 5, 6, added[0]->iNum}));
    RedoCommand();
    EXPECT_EQ(Plan().m_mapCeliang.count(added[1]->iNum), 1u);
    EXPECT_EQ(StoredElements().count(added[1]->iNum), 1u);
}

TEST_F(UndoReplayTest, AddStepsOfALinkAndOfANewRowAreUndoneAndRedone)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ManageFile store(view->m_strAppFolderA);
    const auto storeAs = [&](CCeliangLine* e, int row) {
        cad->RemoveFromCurrentMeasurement(*e);
        e->iRowNum = row;
        e->strDrawName = "一层";
        store.Access_AddCL(Db(), *e, "一层");
        Plan().m_mapCeliang[e->iNum] = e;
    };

    // A current element linked to row 10 (variant 5) by its step, as the
    // data table's 关联 links it.
    CCeliangLine* linked = Current();
    auto link = std::make_unique<UndoAddPayload>();
    link->iVariant = 5;
    link->pRow = Row(10);
    link->elements = {linked};
    std::unique_ptr<CBu> linkStep = view->NewUndoStep();
    linkStep->m_iKind = undo_kind::kAdd;
    linkStep->m_payload = std::move(link);
    ASSERT_TRUE(view->MakeStep(std::move(linkStep), wxString()));
    ASSERT_EQ(Undo().size(), 1u);
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_NE(cad->CurrentElement(linked->iNum), nullptr);
    EXPECT_EQ(Plan().m_mapCeliang.count(linked->iNum), 0u);
    EXPECT_EQ(linked->iRowNum, -1);
    EXPECT_EQ(Row(10)->listCL, (std::vector<int>{1, 2}));
    EXPECT_EQ(StoredElements().count(linked->iNum), 0u);
    EXPECT_EQ(StoredText("Row", "strGong", 10), Row(10)->strGong);
    RedoCommand();
    EXPECT_EQ(Row(10)->listCL, (std::vector<int>{1, 2, linked->iNum}));
    EXPECT_EQ(StoredLinks(10), (std::set<int>{1, 2, linked->iNum}));
    EXPECT_TRUE(!cad->HoldsCurrentElements());

    // A new row made from two current elements (variant 2), recorded as
    // the data-add page records it.
    CCeliangLine* f = Current();
    CCeliangLine* g = Current();
    auto made = std::make_unique<RowData>();
    made->iCount = 30;
    made->iShunxu = 4;
    made->strMingcheng = "踢脚线";
    made->strDrawName = "一层";
    made->strXGongshi = "长度";
    made->strXishu = "1";
    for (CCeliangLine* e : {f, g}) {
        storeAs(e, 30);
        e->color = CeliangColor{1, 2, 3};
        made->listCL.push_back(e->iNum);
    }
    RowData* row = made.get();
    RecomputeRow(*view, *row);
    store.Access_AddRow(Db(), *row);
    view->m_pProject->pTable->listRow.push_back(std::move(made));
    auto add = std::make_unique<UndoAddPayload>();
    add->iVariant = 2;
    add->pRow = row;
    add->elements = {f, g};
    add->red = 1, add->green = 2, add->blue = 3;
    CBu* step = PlantUndoStep(*view);
    step->m_iKind = 1;
    step->m_payload = std::move(add);
    table->RefreshDataTable();
    const std::string withRow = Dump();
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Row(30), nullptr);
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
    for (CCeliangLine* e : {f, g}) {
        EXPECT_NE(cad->CurrentElement(e->iNum), nullptr);
        EXPECT_EQ(e->iRowNum, -1);
        EXPECT_EQ(e->color.green, 255);
    }
    ASSERT_EQ(Redo().front()->m_ownedRows.size(), 1u);
    RedoCommand();
    EXPECT_EQ(Row(30), row);
    EXPECT_EQ(f->color.red, 1);
    EXPECT_EQ(Dump(), withRow);
}

TEST_F(UndoReplayTest, TheWiringWindowsModesReplayTheirStepsAndKeepTheUndoneFlag)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto pipeRows = [&] { const auto rows = cad->PipeRows(); return std::vector<RowData*>(rows.begin(), rows.end()); };

    // Pipe-row mode: a pipe row with one current element added.
    view->OnDrawingEvent(522, 21);
    RowData pipe;
    pipe.iCount = 70;
    CCeliangLine* piece = Current();
    pipe.listCL.push_back(piece->iNum);
    cad->GeipaishuiAddRow(&pipe);
    auto add = std::make_unique<UndoAddPayload>();
    add->pRow = &pipe;
    add->elements = {piece};
    // Recorded as done, in the mode's own history.
    CBu* pipeStep = PlantUndoStep(*view);
    pipeStep->m_iKind = undo_kind::kAdd;
    pipeStep->m_payload = std::move(add);
    const std::string stored = Dump();
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_TRUE(pipe.listCL.empty());
    EXPECT_EQ(cad->CurrentElement(piece->iNum), nullptr);
    EXPECT_TRUE(pipeRows().empty());
    ASSERT_EQ(view->m_pChexiao->RedoList(1).size(), 1u);
    EXPECT_EQ(view->m_pChexiao->RedoList(1).front()->m_iUndone, 1);
    RedoCommand();
    EXPECT_EQ(pipe.listCL, (std::vector<int>{piece->iNum}));
    EXPECT_NE(cad->CurrentElement(piece->iNum), nullptr);
    EXPECT_EQ(pipeRows(), (std::vector<RowData*>{&pipe}));
    view->OnDrawingEvent(522, 20);
    cad->GeipaishuiDelRow(&pipe);

    EXPECT_EQ(Dump(), stored) << "nothing stored changed";

    // A system wiring window's mode: the window keeps its circuits to
    // itself, so elements deleted meanwhile come back and go again as in the
    // normal mode.
    view->OnDrawingEvent(522, 31);
    Select({element[1], element[3], element[4]});
    view->OnDrawingEvent(3, 0);
    ASSERT_EQ(view->m_pChexiao->UndoList(3).size(), 1u);
    const std::string deleted = Dump();
    ASSERT_NE(deleted, stored);
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    Select({});
    for (int n : {1, 3, 4})
        element[n]->m_bSelected = 0;
    EXPECT_EQ(Dump(), stored);
    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), deleted);
    view->OnDrawingEvent(522, 30);
}

TEST_F(UndoReplayTest, AFailedWriteShowsOneMessageAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Select({element[1], element[3], element[4]});
    view->OnDrawingEvent(3, 0);
    const std::string deleted = Dump();
    // Storing a row back is refused after the elements went in.
    Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON Row BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    UndoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("未能撤销"))) << m_messages.Shown()[0].text;
    EXPECT_EQ(Dump(), deleted);
    EXPECT_EQ(Undo().size(), 1u);
    EXPECT_TRUE(Redo().empty());
    EXPECT_EQ(Undo().front()->m_iUndone, 0);
    EXPECT_EQ(Undo().front()->m_ownedRows.size(), 1u);
}

// 在桥架立管处布置立管 (37466) on a tray riser where the trays of rows 10
// and 11 meet: the run is one transaction and one step. A store refused at
// the second riser leaves rows, element map, selection and database as
// they were, with one message; the run that succeeds stores and links a
// riser per row at once, described as the settings describe tray risers,
// and its undo and redo take them out and back.
TEST_F(UndoReplayTest, RisersAtATrayRiserAreOneTransactionAndOneStep)
{
    ASSERT_NO_FATAL_FAILURE(Open([this](Project&) {
        CCeliangLine& wallTray = *elements[0];
        wallTray.iFlag = 8;
        wallTray.dbBx = 0, wallTray.dbBy = 0, wallTray.dbEx = 100, wallTray.dbEy = 0;
        CCeliangLine& floorTray = *elements[2];
        floorTray.iFlag = 8;
        floorTray.dbBx = 0, floorTray.dbBy = 0, floorTray.dbEx = 0, floorTray.dbEy = 100;
        CCeliangLine& trayRiser = *elements[4];
        trayRiser.iFlag = 28;
        trayRiser.strX = "3";
    }));
    settingsdb::StoreTuyuanMoren(*App().m_dbSet, App().AppSettings,
                                 {"", "", "", "", "", "", "", "", "", "", "", "", "消防立管", "电缆竖井"});
    frame->m_wndAddPage->ApplyElementDefaults();
    Select({element[5]});
    const std::string before = Dump();

    Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON celiangbiao WHEN NEW.iRowNum=11 "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    Command(frame, 37466);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("未能布置立管"))) << m_messages.Shown()[0].text;
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(Undo().empty());
    Db().Prepare("DROP TRIGGER refuse").Run();
    m_messages.Clear();

    Command(frame, 37466);
    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_EQ(Undo().size(), 1u);
    for (int row : {10, 11}) {
        SCOPED_TRACE(row);
        ASSERT_FALSE(Row(row)->listCL.empty());
        const int riser = Row(row)->listCL.back();
        ASSERT_EQ(Plan().m_mapCeliang.count(riser), 1u);
        EXPECT_EQ(Plan().m_mapCeliang[riser]->iFlag, 2);
        EXPECT_EQ(Plan().m_mapCeliang[riser]->strX, "3");
        EXPECT_EQ(StoredText("celiangbiao", "strBeizhu", riser), "电缆竖井");
        EXPECT_EQ(StoredLinks(row).count(riser), 1u);
        EXPECT_EQ(StoredText("Row", "strGong", row), Row(row)->strGong);
    }
    const std::string placed = Dump();
    EXPECT_NE(placed, before);
    // Run again, the risers are there already.
    Command(frame, 37466);
    EXPECT_EQ(Dump(), placed);
    EXPECT_EQ(Undo().size(), 1u);

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    Select({element[5]});   // the undo leaves nothing selected
    EXPECT_EQ(Dump(), before);
    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), placed);
}

// Rows a redo empties leave the table in one pass; a failure later in the
// replay puts each back where it was, and the step lets go of them.
TEST_F(UndoReplayTest, RowsTakenOutTogetherGoBackToTheirPlacesOnFailure)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto order = [this] {
        std::vector<int> ids;
        for (const auto& row : view->m_pProject->pTable->listRow)
            ids.push_back(row->iCount);
        return ids;
    };
    const std::string before = Dump();
    ASSERT_EQ(order(), (std::vector<int>{10, 11, 12}));
    CBu& step = *PlantUndoStep(*view);
    RowData* wall = view->m_pProject->pTable->FindRow(10);
    RowData* ceiling = view->m_pProject->pTable->FindRow(12);
    {
        ReplayContext ctx(*view, step);
        ctx.TakeRowsOut({ceiling, wall});
        EXPECT_EQ(order(), (std::vector<int>{11}));
        ASSERT_EQ(step.m_ownedRows.size(), 2u);
        EXPECT_EQ(step.m_ownedRows[0].get(), wall) << "held in table order";
        EXPECT_EQ(StoredRows(), (std::set<int>{11}));
        ctx.Rollback();
    }
    EXPECT_EQ(order(), (std::vector<int>{10, 11, 12}));
    EXPECT_TRUE(step.m_ownedRows.empty());
    EXPECT_EQ(Dump(), before);
}

// A context that ends without Commit or Rollback (an exception passing
// through the work that owns it) takes back memory with the store: the rows
// it took out are in the table again and the field it set holds its text.
TEST_F(UndoReplayTest, AContextEndedWithoutCommitPutsMemoryBackWithTheStore)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string before = Dump();
    CBu& step = *PlantUndoStep(*view);
    RowData* wall = view->m_pProject->pTable->FindRow(10);
    RowData* ceiling = view->m_pProject->pTable->FindRow(12);
    const std::string name = wall->strMingcheng;
    try {
        ReplayContext ctx(*view, step);
        ctx.TakeRowsOut({ceiling});
        ctx.SetRowColumn(*wall, "strMingcheng", "踢脚线");
        throw std::runtime_error("the work stopped");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(view->m_pProject->pTable->FindRow(12), ceiling);
    EXPECT_EQ(wall->strMingcheng, name);
    EXPECT_TRUE(step.m_ownedRows.empty());
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
    EXPECT_EQ(Dump(), before);
}

// Rows a step holds come back one at a time: a failure after one came back
// leaves the step holding every row in its order, table and store as they
// were; a replay that commits leaves the others held in their order.
TEST_F(UndoReplayTest, RowsBroughtBackLeaveTheOthersHeldInTheirOrder)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto held = [](const CBu& step) {
        std::vector<int> ids;
        for (const auto& row : step.m_ownedRows)
            ids.push_back(row ? row->iCount : -1);
        return ids;
    };
    CBu& step = *PlantUndoStep(*view);
    RowData* wall = view->m_pProject->pTable->FindRow(10);
    RowData* ceiling = view->m_pProject->pTable->FindRow(12);
    {
        ReplayContext ctx(*view, step);
        ctx.TakeRowsOut({wall, ceiling});
        ctx.Commit();
    }
    ASSERT_EQ(held(step), (std::vector<int>{10, 12}));
    const std::string out = Dump();
    {
        ReplayContext ctx(*view, step);
        ctx.BringRowBack(*wall, false);
        EXPECT_FALSE(ctx.IsHeld(wall));
        EXPECT_TRUE(ctx.IsHeld(ceiling));
        EXPECT_EQ(StoredRows(), (std::set<int>{10, 11}));
        ctx.Rollback();
    }
    EXPECT_EQ(held(step), (std::vector<int>{10, 12}));
    EXPECT_EQ(Dump(), out);
    {
        ReplayContext ctx(*view, step);
        ctx.BringRowBack(*wall, false);
        ctx.Commit();
    }
    EXPECT_EQ(held(step), (std::vector<int>{12}));
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11}));
    EXPECT_EQ(view->m_pProject->pTable->FindRow(10), wall);
}

TEST_F(UndoReplayTest, RefusedStaleAndNotYetReplayableStepsChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Select({element[1]});
    view->OnDrawingEvent(3, 0);
    const std::string deleted = Dump();

    // In review the command is refused before anything happens; both stay
    // available so that using them says why.
    view->m_pProject->iShenji = 1;
    frame->m_iRedoEnabled = 0;
    wxUpdateUIEvent redoState(37437);
    frame->GetEventHandler()->ProcessEvent(redoState);
    EXPECT_FALSE(redoState.GetSetEnabled());
    UndoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].text, wxString::FromUTF8("审核状态下不允许使用此功能！"));
    EXPECT_EQ(Undo().size(), 1u);
    view->m_pProject->iShenji = 0;

    // A step of a kind no replay knows is said so and stays.
    m_messages.Clear();
    CBu* order = PlantUndoStep(*view);
    UndoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Undo().size(), 2u);
    EXPECT_EQ(Undo().front().get(), order);
    EXPECT_EQ(Dump(), deleted);
    // Set aside, undone, where the stale undo below empties it with the rest.
    view->m_pChexiao->MoveNewest(0, true);

    // Row 10 taken away behind the step's back: the step is stale.
    m_messages.Clear();
    std::unique_ptr<RowData> wall = view->m_pProject->pTable->RemoveVal(Row(10));
    ASSERT_NE(wall, nullptr);
    // Emptying the history frees what the delete step owns.
    element.erase(1);
    const std::string gone = Dump();
    UndoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(Undo().empty());
    EXPECT_TRUE(Redo().empty());
    EXPECT_FALSE(Enabled(37436));
    EXPECT_EQ(Dump(), gone);
    EXPECT_EQ(wall->listCL, (std::vector<int>{2}));
    view->m_pProject->pTable->listRow.push_back(std::move(wall));
}

}  // namespace
