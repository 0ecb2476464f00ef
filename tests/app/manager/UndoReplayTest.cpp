// Taking steps back and making them again (撤销 37436, 重复 37437) on a
// drawing window whose project stores rows with linked elements, related
// rows and an unlinked description: drawing, grid and database compared
// by content before and after.
#include "app/manager/DrawingWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/OutputWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

using namespace managertest;

namespace {

// Runs deletes, take-outs and adds on an opened drawing, undoes and redoes them, and judges the
// result by comparing text snapshots. Open writes a small project to disk, lets the program load
// it and fills the window pointers the other members use, so a test calls it first. It sits under
// ASSERT_NO_FATAL_FAILURE because a failed ASSERT inside Open returns from Open alone. Dump then
// turns memory, control, database and grid into one string: an undo must give back the string from
// before the step, a redo the one from after it.
class UndoReplayTest : public DrawingWindowTest {
protected:
    // ManagerTest::SetUp is called directly, so a SetUp of DrawingWindowTest does not run; the
    // plan made here holds one line, from 0,0 to 1000,0.
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
    }

    // Stores the fixture's rows and elements (after `adjust` changed them),
    // starts the program and opens the drawing with the project's rows.
    //   row 10 墙面 (elements 1, 2) with related row 20 踢脚
    //   row 11 地面 (elements 3, 4)
    //   row 12 顶棚 (element 6) with related rows 21 清理, 22 找平
    //   element 5: a description linked to no row
    void Open(const std::function<void(Project&)>& adjust = {})
    {
        {
            // The project is filled, stored and closed inside this block, before Start, so the
            // window later loads everything from the database and shares no object with the code
            // here.
            Project project;
            project.strFolder = a;
            ManageFile store(Folder().string());
            store.Access_Open(project);
            const auto row = [](int id, int order, const char* name) {
                auto r = std::make_unique<RowData>();
                r->iCount = id;
                r->iShunxu = order;
                r->strMingcheng = name;
                r->strDrawName = "一层";
                r->strXGongshi = "长度";
                r->strXishu = "1";
                r->strGong = "0=0";
                return r;
            };
            // The order values 1, 2, 3 of the top rows and their related rows give the numbering
            // checked further down: 墙面 is 1, its related row 踢脚 is 1.1, and 顶棚 is 3 with 3.1 and
            // 3.2.
            auto wall = row(10, 1, "墙面");
            wall->AddChild(row(20, 0, "踢脚"));
            auto ceiling = row(12, 3, "顶棚");
            ceiling->AddChild(row(21, 0, "清理"));
            ceiling->AddChild(row(22, 0, "找平"));
            project.pTable->listRow.push_back(std::move(wall));
            project.pTable->listRow.push_back(row(11, 2, "地面"));
            project.pTable->listRow.push_back(std::move(ceiling));
            struct Element {
                int number, kind, row;
                const char* length;
            };
            // Row -1 means linked to no row, which only element 5 has. Elements 1 and 2 share row
            // 10 and 3 and 4 share row 11, so a test can take a row's last element or leave one
            // behind.
            for (const Element& e : {Element{1, 0, 10, "2"}, Element{2, 0, 10, "3"}, Element{3, 0, 11, "4"},
                                     Element{4, 0, 11, "5"}, Element{5, 9, -1, ""}, Element{6, 0, 12, "6"}}) {
                auto element = std::make_unique<CCeliangLine>();
                element->iNum = e.number;
                element->iFlag = e.kind;
                element->iRowNum = e.row;
                element->strL = e.length;
                element->strX = "1";
                element->strDrawName = "一层";
                // Red carries the row id: elements 1 and 2 are 10,20,30, elements 3 and 4 are
                // 11,20,30, and the unlinked element 5 is 7,20,30. A colour brought back from the
                // wrong row therefore shows in Dump.
                element->color = CeliangColor{e.row < 0 ? 7 : e.row, 20, 30};   // a row's elements share its colour
                elements.push_back(std::move(element));
            }
            // The hook runs before anything is written, so what it changes reaches the database
            // and is loaded like the rest.
            if (adjust)
                adjust(project);
            for (const auto& r : project.pTable->listRow)
                store.Access_AddRow(project.Db(), *r);
            for (const auto& e : elements)
                store.Access_AddCL(project.Db(), *e, "一层");
            store.Access_Close(project);
        }
        Start();
        PlanWindow window;
        // The condition holds once the three top rows are in the table; related rows sit inside
        // their parents and do not count.
        ASSERT_NO_FATAL_FAILURE(
            OpenLoadedPlan([](const Project& project) { return project.pTable->listRow.size() == 3; }, window));
        frame = window.frame;
        view = window.view;
        cad = window.cad;
        table = frame->m_wndOutput;
        ASSERT_NE(table, nullptr);
        // The count is checked first because operator[] on the map would insert a null pointer for
        // a missing number. From here on element points at the window's own objects, not at the
        // ones written above.
        for (int n = 1; n <= 6; ++n) {
            ASSERT_EQ(Plan().m_mapCeliang.count(n), 1u) << n;
            element[n] = Plan().m_mapCeliang[n];
        }
        ASSERT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 地面", "3 顶棚", "3.1 清理", "3.2 找平"}));
        // Formulas as the program computes them, so that a recomputed row
        // compares equal to the row as it was.
        ManageFile store(view->m_strAppFolderA);
        // The rows were stored with the formula 0=0. Without this pass the first snapshot would
        // hold 0=0 and the one after an undo the computed text, and the two would differ although
        // the undo was right. Memory and database are both brought up to date, since Dump prints
        // both.
        for (const auto& r : view->m_pProject->pTable->listRow) {
            RecomputeRow(*view, *r);
            StoreRowWithChildren(*view, store, Db(), *r);
        }
        table->RefreshDataTable();
    }

    DissectCadFile& Plan() const { return *cad->Dissect(); }
    RowData* Row(int id) const { return view->m_pProject->pTable->FindRow(id); }
    platform::Database& Db() const { return view->m_pProject->Db(); }

    // Replace drops the earlier selection, so Select({}) deselects everything.
    void Select(std::vector<CCeliangLine*> list) { cad->SelectElements(list, COrdaline::SelectHow::Replace); }
    std::vector<CCeliangLine*> Selected() const { return {cad->m_listSelected.begin(), cad->m_listSelected.end()}; }

    static std::set<int> Keys(const std::map<int, CCeliangLine*>& map)
    {
        std::set<int> keys;
        for (const auto& [n, e] : map)
            keys.insert(n);
        return keys;
    }
    std::set<int> Query(const char* sql) const
    {
        std::set<int> found;
        auto q = Db().Prepare(sql);
        while (q.Step())
            found.insert(q.GetInt(0));
        return found;
    }
    std::set<int> StoredElements() const { return Query("SELECT iNum FROM celiangbiao WHERE strDrawName='一层'"); }
    std::set<int> StoredRows() const { return Query("SELECT iCount FROM Row"); }
    std::set<int> StoredChildren() const { return Query("SELECT iCount FROM RowChild"); }
    std::set<int> StoredLinks(int row) const
    {
        auto q = Db().Prepare("SELECT iNum FROM celiangbiao WHERE iRowNum=?");
        q.BindAll(row);
        std::set<int> found;
        while (q.Step())
            found.insert(q.GetInt(0));
        return found;
    }
    // Table and column names cannot be bound as parameters, so they are joined into the SQL; only
    // the id is bound. Elements are keyed by iNum, rows and related rows by iCount. A missing
    // record gives "(none)", which keeps it apart from a record with an empty text.
    std::string StoredText(const char* table, const char* column, int id) const
    {
        auto q = Db().Prepare(std::string("SELECT ") + column + " FROM " + table +
                              (std::string(table) == "celiangbiao" ? " WHERE iNum=?" : " WHERE iCount=?"));
        q.BindAll(id);
        return q.Step() ? q.GetText(0) : "(none)";
    }

    // Each data line as "number name", checking the row → line map on the way.
    std::vector<std::string> Lines() const
    {
        CVuRaVO& grid = table->Grid();
        const long name = platform::FindVuRaVOColumn(grid, wxString::FromUTF8("项目名称"), 1);
        std::vector<std::string> lines;
        for (long line = 1; line < grid.RowGetCount(); ++line) {
            lines.push_back(platform::ToUtf8(grid.CellGetValue(line, 0) + " " + grid.CellGetValue(line, name)));
            // A non-fatal check: a wrong map entry is reported with the text of its line, and the
            // remaining lines are still collected.
            EXPECT_EQ(table->LineOfRow(table->RowOfLine(line)), line) << lines.back();
        }
        return lines;
    }

    // The newest step is at the front and the oldest at the back. This is the history of the
    // stored drawing; the control's own modes keep lists of their own, such as m_listRedo1.
    StepList& Undo() const { return view->m_pChexiao->m_listUndo0; }
    bool InPool(const CCeliangLine* e) const
    {
        return std::any_of(Plan().m_poolCeliang.begin(), Plan().m_poolCeliang.end(),
                           [e](const auto& owned) { return owned.get() == e; });
    }
    // A new element of the current measurement.
    CCeliangLine* Current()
    {
        // NewElement alone does not make the element part of the current measurement for these
        // tests; the entry in the current map does. Loose enters its element in the map of stored
        // elements instead.
        CCeliangLine* e = cad->NewElement(0);
        (*cad->m_pCurrentMap)[e->iNum] = e;
        return e;
    }

    // Everything a replay may change, by content: rows (sorted by id) with
    // links, formulas and related rows, the control's maps and selection,
    // the fixture's elements, the stored records and the grid's names.
    std::string Dump() const
    {
        std::ostringstream out;
        std::vector<const RowData*> rows;
        for (const auto& r : view->m_pProject->pTable->listRow)
            rows.push_back(r.get());
        // A row brought back may stand at another place in the table's list, so position is left
        // out of the comparison.
        std::sort(rows.begin(), rows.end(), [](auto* l, auto* r) { return l->iCount < r->iCount; });
        for (const RowData* r : rows) {
            out << "row " << r->iCount << " [";
            // A number linked back goes to the tail of the row's list.
            std::vector<int> links = r->listCL;
            std::sort(links.begin(), links.end());
            for (int n : links)
                out << n << ' ';
            // The formula in memory and the stored one stand side by side, so a replay that
            // recomputes a row without storing it, or the other way round, changes the snapshot.
            out << "] " << r->strGong << " stored " << StoredText("Row", "strGong", r->iCount) << '\n';
            for (const auto& c : r->listChild)
                out << "  child " << c->iCount << ' ' << c->strGong << " stored "
                    << StoredText("RowChild", "strGong", c->iCount) << '\n';
        }
        out << "map";
        for (int n : Keys(Plan().m_mapCeliang))
            out << ' ' << n;
        out << "\ncurrent";
        for (int n : Keys(*cad->m_pCurrentMap))
            out << ' ' << n;
        // The selection is printed in the order the control keeps it, so a changed order counts as
        // a difference.
        out << "\nselected";
        for (const CCeliangLine* e : cad->m_listSelected)
            out << ' ' << e->iNum;
        out << '\n';
        // These pointers are read even while an element is deleted and missing from the maps. That
        // works as long as the undo step owning it exists; a test that empties the history has to
        // erase the entry first, or this loop would read freed memory.
        for (const auto& [n, e] : element)
            out << "element " << n << " row " << e->iRowNum << " colour " << e->color.red << ',' << e->color.green
                << ',' << e->color.blue << " mark " << int(e->m_bSelected) << '\n';
        out << "stored rows";
        for (int n : StoredRows())
            out << ' ' << n;
        out << "\nstored children";
        for (int n : StoredChildren())
            out << ' ' << n;
        out << "\nstored elements";
        for (int n : StoredElements())
            out << ' ' << n;
        out << "\nstored links";
        // Written as row:element, so the freshly opened project gives 10:1 10:2 11:3 11:4 12:6.
        // Rows a test adds under other ids are not listed here.
        for (int row : {10, 11, 12})
            for (int n : StoredLinks(row))
                out << ' ' << row << ':' << n;
        out << "\ngrid";
        // The text up to the first space is cut off, so "1.1 踢脚" counts as "踢脚". The multiset
        // ignores the order of the lines but keeps duplicates, so a row shown twice is noticed.
        std::multiset<std::string> names;
        for (const std::string& line : Lines())
            names.insert(line.substr(line.find(' ') + 1));
        for (const std::string& name : names)
            out << ' ' << name;
        out << '\n';
        return out.str();
    }

    // A new element stored in the drawing and linked to no row.
    CCeliangLine* Loose()
    {
        CCeliangLine* e = cad->NewElement(0);
        e->strDrawName = "一层";
        ManageFile(view->m_strAppFolderA).Access_AddCL(Db(), *e, "一层");
        Plan().m_mapCeliang[e->iNum] = e;
        return e;
    }

    StepList& Redo() const { return view->m_pChexiao->m_listRedo0; }
    void UndoCommand() { Command(frame, 37436); }
    void RedoCommand() { Command(frame, 37437); }
    bool Enabled(int id)
    {
        // Asks the way wxWidgets does when it refreshes a menu: the frame's handlers fill in the
        // event and the answer is read back. An event that no handler touches also reads as
        // disabled.
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled();
    }

    // These are the objects the records were written from; the window works on loaded copies.
    std::vector<std::unique_ptr<CCeliangLine>> elements;
    // Does not own its elements. Tests add the ones they create, so that Dump covers their row,
    // colour and mark as well.
    std::map<int, CCeliangLine*> element;
    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
    COutputWnd* table = nullptr;
};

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
    // Were the two snapshots equal, the undo and redo comparisons below would pass without
    // anything having been deleted.
    ASSERT_NE(deleted, before);
    EXPECT_TRUE(Enabled(37436));
    EXPECT_FALSE(Enabled(37437));

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    // The deleted elements come back selected, the others as they were.
    Select({});
    // Dump prints the mark as well as the selection list, so it is reset here directly and the
    // comparison does not depend on what an empty selection does to marks.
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
    // Row 11 has one owner at a time: the step while it is deleted, the table after the undo, the
    // step again after the redo. Row 10 kept element 2, stayed in the table and is therefore not
    // among the owned rows.
    ASSERT_EQ(Undo().front()->m_ownedRows.size(), 1u);
    EXPECT_EQ(Undo().front()->m_ownedRows[0]->iCount, 11);
}

TEST_F(UndoReplayTest, UndoOfADeleteOfSomeElementsOnlyRelinksAndRecomputes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The address is kept to show that the same object stays in the table, rather than an equal
    // row put in its place.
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
    // Number 2 was last before the delete, so linking it back at the tail gives the original order
    // and the list can be compared unsorted.
    EXPECT_EQ(wall->listCL, (std::vector<int>{1, 2}));
    Select({});
    element[2]->m_bSelected = 0;
    loose->m_bSelected = 0;
    EXPECT_EQ(Dump(), before);
}

TEST_F(UndoReplayTest, TakingElementsOutOfRowsIsUndoneAndRedone)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // This element is not selected, yet the command also clears it from the current measurement;
    // the undo has to put it back there.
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
    EXPECT_EQ(cad->m_pCurrentMap->count(dropped->iNum), 0u);

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    // The snapshot was taken before the selection was made and nothing is deselected here, so
    // undoing a take-out must leave nothing selected, unlike undoing a delete.
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(cad->m_pCurrentMap->count(dropped->iNum), 1u);

    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), takenOut);
}

TEST_F(UndoReplayTest, AStoredElementStepIsUndoneAndTheEleventhStepDropsTheOldest)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    std::vector<CCeliangLine*> added;
    for (int i = 0; i < 11; ++i) {
        CCeliangLine* e = cad->NewElement(0);
        e->strDrawName = "一层";
        ManageFile(view->m_strAppFolderA).Access_AddCL(Db(), *e, "一层");
        Plan().m_mapCeliang[e->iNum] = e;
        // The event carries the element's address as its integer argument, and each call adds one
        // step.
        view->OnDrawingEvent(511, reinterpret_cast<std::intptr_t>(e));
        added.push_back(e);
    }
    ASSERT_EQ(Undo().size(), 10u);
    // Eleven steps against a limit of ten: the step of added[0] falls off the back, and added[1]
    // becomes the oldest. Ten undos then remove added[1] to added[10], while added[0] stays in the
    // drawing and in the database.
    EXPECT_EQ(Undo().back()->m_pAdd->elements[0], added[1]) << "the first step went";
    for (int i = 0; i < 10; ++i)
        UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_TRUE(Undo().empty());
    EXPECT_FALSE(Enabled(37436));
    EXPECT_EQ(Keys(Plan().m_mapCeliang), (std::set<int>{1, 2, 3, 4, 5, 6, added[0]->iNum}));
    EXPECT_EQ(StoredElements(), (std::set<int>{1, 2, 3, 4, 5, 6, added[0]->iNum}));
    // The step undone last is redone first, which is the one of added[1].
    RedoCommand();
    EXPECT_EQ(Plan().m_mapCeliang.count(added[1]->iNum), 1u);
    EXPECT_EQ(StoredElements().count(added[1]->iNum), 1u);
}

TEST_F(UndoReplayTest, AddStepsHandedOverByTheControlAreUndoneAndRedone)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ManageFile store(view->m_strAppFolderA);
    // Does by hand what has already happened when a step is handed over: the element leaves the
    // current map, gets its row, is stored and enters the drawing's map. The row's own list is not
    // touched, so the caller adds the number there.
    const auto storeAs = [&](CCeliangLine* e, int row) {
        cad->m_pCurrentMap->erase(e->iNum);
        e->iRowNum = row;
        e->strDrawName = "一层";
        store.Access_AddCL(Db(), *e, "一层");
        Plan().m_mapCeliang[e->iNum] = e;
    };

    // 514: a current element linked to row 10 (variant 5).
    CCeliangLine* linked = Current();
    storeAs(linked, 10);
    Row(10)->listCL.push_back(linked->iNum);
    auto link = std::make_unique<UndoAddPayload>();
    link->iVariant = 5;
    link->pRow = Row(10);
    link->elements = {linked};
    // release() gives up the payload, and nothing in this test frees it after the call.
    view->OnDrawingEvent(514, reinterpret_cast<std::intptr_t>(link.release()));
    ASSERT_EQ(Undo().size(), 1u);
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    // Undoing a link does not discard the element: it returns to the current measurement,
    // unlinked, and its record is deleted.
    EXPECT_EQ(cad->m_pCurrentMap->count(linked->iNum), 1u);
    EXPECT_EQ(Plan().m_mapCeliang.count(linked->iNum), 0u);
    EXPECT_EQ(linked->iRowNum, -1);
    EXPECT_EQ(Row(10)->listCL, (std::vector<int>{1, 2}));
    EXPECT_EQ(StoredElements().count(linked->iNum), 0u);
    EXPECT_EQ(StoredText("Row", "strGong", 10), Row(10)->strGong);
    RedoCommand();
    EXPECT_EQ(Row(10)->listCL, (std::vector<int>{1, 2, linked->iNum}));
    EXPECT_EQ(StoredLinks(10), (std::set<int>{1, 2, linked->iNum}));
    EXPECT_TRUE(cad->m_pCurrentMap->empty());

    // 517: a new row made from two current elements (variant 2).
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
    // Taken before made is moved into the table; moving the unique_ptr leaves the row at the same
    // address, so this pointer stays valid and is compared again after the redo.
    RowData* row = made.get();
    RecomputeRow(*view, *row);
    store.Access_AddRow(Db(), *row);
    view->m_pProject->pTable->listRow.push_back(std::move(made));
    auto add = std::make_unique<UndoAddPayload>();
    add->iVariant = 2;
    add->pRow = row;
    add->elements = {f, g};
    // The step carries the row's colour because the undo overwrites it: green goes from 2 to 255
    // on return to the current measurement, and the redo needs 1,2,3 to paint the elements again.
    add->red = 1, add->green = 2, add->blue = 3;
    view->OnDrawingEvent(517, reinterpret_cast<std::intptr_t>(add.release()));
    // The row was pushed into the table's list directly, so without a refresh the grid lines in
    // the snapshot would lack it.
    table->RefreshDataTable();
    const std::string withRow = Dump();
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Row(30), nullptr);
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
    for (CCeliangLine* e : {f, g}) {
        EXPECT_EQ(cad->m_pCurrentMap->count(e->iNum), 1u);
        EXPECT_EQ(e->iRowNum, -1);
        EXPECT_EQ(e->color.green, 255);
    }
    ASSERT_EQ(Redo().front()->m_ownedRows.size(), 1u);
    RedoCommand();
    EXPECT_EQ(Row(30), row);
    EXPECT_EQ(f->color.red, 1);
    EXPECT_EQ(Dump(), withRow);
}

TEST_F(UndoReplayTest, TheControlsOwnModesReplayOnTheirListsAndKeepTheUndoneFlag)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto pipeRows = [&] { return std::vector<RowData*>(cad->m_listPipeRows.begin(), cad->m_listPipeRows.end()); };

    // Pipe-row mode: a pipe row with one current element added.
    view->OnDrawingEvent(522, 21);
    // A local the test owns, so the step may only refer to it. It is taken out of the control
    // again before the test ends.
    RowData pipe;
    pipe.iCount = 70;
    CCeliangLine* piece = Current();
    pipe.listCL.push_back(piece->iNum);
    cad->GeipaishuiAddRow(&pipe);
    auto add = std::make_unique<UndoAddPayload>();
    add->pRow = &pipe;
    add->elements = {piece};
    view->OnDrawingEvent(514, reinterpret_cast<std::intptr_t>(add.release()));
    const std::string stored = Dump();
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_TRUE(pipe.listCL.empty());
    // In this mode an undone add takes the element out of the current map, whereas in the stored
    // drawing an undone link puts it in.
    EXPECT_EQ(cad->m_pCurrentMap->count(piece->iNum), 0u);
    EXPECT_TRUE(pipeRows().empty());
    ASSERT_EQ(view->m_pChexiao->m_listRedo1.size(), 1u);
    EXPECT_EQ(view->m_pChexiao->m_listRedo1.front()->m_iUndone, 1);
    RedoCommand();
    EXPECT_EQ(pipe.listCL, (std::vector<int>{piece->iNum}));
    EXPECT_EQ(cad->m_pCurrentMap->count(piece->iNum), 1u);
    EXPECT_EQ(pipeRows(), (std::vector<RowData*>{&pipe}));
    view->OnDrawingEvent(522, 20);
    cad->GeipaishuiDelRow(&pipe);

    // System-list mode: an element deleted from one of the control's lists.
    view->OnDrawingEvent(522, 31);
    // The state is set up as it is after the delete: the list is empty, the wire is in no map, and
    // only the record names both. The undo therefore has to fill list and map from the record
    // alone.
    UndoElements system;
    CCeliangLine* wire = cad->NewElement(0);
    auto drop = std::make_unique<UndoDeletePayload>();
    drop->systemRecords.push_back(std::make_unique<CHEXIAO_DEL_XT>());
    drop->systemRecords.back()->pList = &system;
    drop->systemRecords.back()->elements = {wire};
    view->OnDrawingEvent(518, reinterpret_cast<std::intptr_t>(drop.release()));
    UndoCommand();
    EXPECT_EQ(system, (UndoElements{wire}));
    EXPECT_EQ(cad->m_pCurrentMap->count(wire->iNum), 1u);
    RedoCommand();
    EXPECT_TRUE(system.empty());
    EXPECT_EQ(cad->m_pCurrentMap->count(wire->iNum), 0u);
    EXPECT_TRUE(m_messages.Shown().empty());
    view->OnDrawingEvent(522, 30);
    EXPECT_EQ(Dump(), stored) << "nothing stored changed";
}

TEST_F(UndoReplayTest, AFailedWriteShowsOneMessageAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Elements 3 and 4 are all that row 11 has, so the row goes too and the undo must insert it
    // into Row again, which is the write refused below.
    Select({element[1], element[3], element[4]});
    view->OnDrawingEvent(3, 0);
    const std::string deleted = Dump();
    // Storing a row back is refused after the elements went in.
    Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON Row BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    UndoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("未能撤销"))) << m_messages.Shown()[0].text;
    // Element records written before the refusal would show up here if they were left behind, and
    // so would changes in memory. The step stays on the undo list and still owns row 11, so it can
    // be tried again.
    EXPECT_EQ(Dump(), deleted);
    EXPECT_EQ(Undo().size(), 1u);
    EXPECT_TRUE(Redo().empty());
    EXPECT_EQ(Undo().front()->m_iUndone, 0);
    EXPECT_EQ(Undo().front()->m_ownedRows.size(), 1u);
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
    // Enabled() could not tell a handler that disables from one that says nothing. GetSetEnabled
    // is true only after a handler called Enable, so false means the zero here was not passed on
    // to the command.
    frame->m_iRedoEnabled = 0;
    wxUpdateUIEvent redoState(37437);
    frame->GetEventHandler()->ProcessEvent(redoState);
    EXPECT_FALSE(redoState.GetSetEnabled());
    UndoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].text, wxString::FromUTF8("审核状态下不允许使用此功能！"));
    EXPECT_EQ(Undo().size(), 1u);
    view->m_pProject->iShenji = 0;

    // A kind whose replay is not there yet is said so and stays.
    m_messages.Clear();
    // The new step goes to the front, so the undo meets it before the delete step. It stays there
    // after the refusal and has to be popped by hand to bring the delete step forward again.
    CBu* order = view->BeginUndoStep();
    order->m_iKind = 7;
    order->m_pOrder = std::make_unique<std::vector<std::unique_ptr<CHEXIAO_SHUNXU_ROW>>>();
    UndoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Undo().size(), 2u);
    EXPECT_EQ(Undo().front().get(), order);
    EXPECT_EQ(Dump(), deleted);
    Undo().pop_front();

    // Row 10 taken away behind the step's back: the step is stale.
    m_messages.Clear();
    // The row leaves the table but stays alive in this pointer, so its list can be checked
    // afterwards. A stale step empties both lists, since the remaining steps could no longer be
    // relied on to match the table.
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
    // The refused undo must not have linked element 1 back to the row the step remembers.
    EXPECT_EQ(wall->listCL, (std::vector<int>{2}));
    view->m_pProject->pTable->listRow.push_back(std::move(wall));
}

}  // namespace
