// Taking back and making again changed element values, geometry and
// colours, changed row values and a row taken out for change (撤销 37436,
// 重复 37437): the drawing, the grid and the database compared by content,
// every settable column included, before and after.
#include "drawing/RowsWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ColumnSetters.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>

using namespace managertest;

namespace {

class UndoReplayModifyTest : public UndoReplayWindowTest {
protected:
    static std::string ElementText(const CCeliangLine& e)
    {
        std::ostringstream out;
        out << e.iNum << " row " << e.iRowNum << " colour " << e.color.red << ',' << e.color.green << ','
            << e.color.blue;
        for (const auto& column : kSettableElementColumns) {
            if (column.text)
                out << ' ' << column.name << '=' << e.*(column.text);
            else if (column.integer)
                out << ' ' << column.name << '=' << e.*(column.integer);
        }
        const ElementGeometry g = ElementGeometry::Of(e);
        out << " at";
        for (double v : {g.dbBx, g.dbBy, g.dbEx, g.dbEy, g.dbBBx, g.dbBBy, g.dbBEx, g.dbBEy, g.dbPosX, g.dbPosY,
                         g.dbAngle, g.dbBeginAngle})
            out << ' ' << v;
        out << " flag " << g.iPointFlag << " outline";
        for (const CeliangPoint& p : e.listPoints)
            out << ' ' << p.x << ',' << p.y;
        return out.str();
    }

    static void RowText(std::ostringstream& out, const RowData& r, const char* indent)
    {
        std::vector<int> links = r.listCL;
        std::sort(links.begin(), links.end());
        out << indent << r.iCount << " links";
        for (int n : links)
            out << ' ' << n;
        for (const auto& column : kSettableRowColumns) {
            if (column.text)
                out << ' ' << column.name << '=' << r.*(column.text);
            else if (column.integer)
                out << ' ' << column.name << '=' << r.*(column.integer);
        }
        out << '\n';
        std::vector<const RowData*> children;
        for (const auto& c : r.listChild)
            children.push_back(c.get());
        std::sort(children.begin(), children.end(), [](auto* l, auto* r) { return l->iCount < r->iCount; });
        for (const RowData* c : children)
            RowText(out, *c, "  ");
    }

    static void RowsText(std::ostringstream& out, const TableClass& table, const char* what)
    {
        std::vector<const RowData*> rows;
        for (const auto& r : table.listRow)
            rows.push_back(r.get());
        std::sort(rows.begin(), rows.end(), [](auto* l, auto* r) { return l->iCount < r->iCount; });
        for (const RowData* r : rows) {
            out << what << ' ';
            RowText(out, *r, "");
        }
    }

    // The common dump with every value of every element and row, in memory
    // and as the store reads them back, the picks and the page's row.
    std::string State() const
    {
        std::ostringstream out;
        out << Dump();
        for (const auto& [n, e] : Plan().m_mapCeliang)
            out << "map " << ElementText(*e) << '\n';
        for (CCeliangLine* e : cad->CurrentElements())
            out << "current " << ElementText(*e) << '\n';
        ManageFile store(view->m_strAppFolderA);
        for (const auto& e : store.Access_ReadCL(Db(), "一层"))
            out << "stored " << ElementText(*e) << '\n';
        RowsText(out, *view->m_pProject->pTable, "row");
        TableClass stored;
        store.Access_ReadRows(Db(), stored);
        RowsText(out, stored, "stored row");
        out << "picked " << cad->PickCount() << " modify row "
            << (frame->m_wndAddPage->m_pRowBeingModified ? frame->m_wndAddPage->m_pRowBeingModified->iCount : 0) << '\n';
        return out.str();
    }

    // A row's column changed in memory and in the store as the data table
    // changes it, and recorded in the payload.
    void ChangeRowColumn(UndoModifyPayload& payload, RowData& row, const char* column, const char* value)
    {
        auto record = std::make_unique<CHEXIAO_XIUGAI_ROW>();
        record->strColumn = column;
        const auto* entry = FindSettableColumn(kSettableRowColumns, column);
        record->strOld = entry->text ? row.*(entry->text) : std::to_string(row.*(entry->integer));
        record->strNew = value;
        record->pRow = &row;
        payload.rowRecords.push_back(std::move(record));
        SetRowColumnValue(row, column, value);
        ManageFile(view->m_strAppFolderA).Access_SetRowColumn(Db(), column, value, row);
    }

    CBu& Record(std::unique_ptr<UndoModifyPayload> payload)
    {
        CBu* step = PlantUndoStep(*view);
        step->m_iKind = 3;
        step->m_payload = std::move(payload);
        return *step;
    }

    // Undo gives `before` back and redo `after`, each without a message.
    void UndoAndRedo(const std::string& before, const std::string& after)
    {
        ASSERT_NE(before, after);
        UndoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(State(), before);
        ASSERT_FALSE(Redo().empty());
        EXPECT_EQ(Redo().front()->m_iUndone, 1);
        RedoCommand();
        EXPECT_TRUE(m_messages.Shown().empty());
        EXPECT_EQ(State(), after);
        ASSERT_FALSE(Undo().empty());
        EXPECT_EQ(Undo().front()->m_iUndone, 0);
    }

    std::string StoredType(const char* table, const char* column, int id) const
    {
        auto q = Db().Prepare(std::string("SELECT typeof(") + column + ") || ':' || " + column + " FROM " + table +
                              (std::string(table) == "celiangbiao" ? " WHERE iNum=?" : " WHERE iCount=?"));
        q.BindAll(id);
        return q.Step() ? q.GetText(0) : "(none)";
    }

    void StoreRow(RowData& row, bool recompute)
    {
        if (recompute) {
            RecomputeRow(*view, row.MainRow());
            StoreRowWithChildren(*view, row.MainRow());
        }
        table->UpdateRowInTable(&row, table->LineOfRow(&row));
    }

    // A row taken out for change as the data table records it, not yet
    // made: the step waits undone in the redo list, whose redo takes the
    // row out (row 11, with the current measurement, selection, picks and
    // page row of the moment).
    CBu& TakeOutStep(const std::vector<CCeliangLine*>& currentBefore, const std::vector<CCeliangLine*>& selectedBefore)
    {
        auto record = std::make_unique<CHEXIAO_XIUGAI_SHUJUHANG>();
        record->pRow = Row(11);
        record->currentBefore = currentBefore;
        record->selectedBefore = selectedBefore;
        record->pickedBefore = UndoEntitiesOf(cad->PickedEntities());
        record->pModifyRowBefore = frame->m_wndAddPage->m_pRowBeingModified;
        for (int n : Row(11)->listCL) {
            auto colour = std::make_unique<CHEXIAO_XIUGAI_YANSE>();
            colour->pElement = Plan().m_mapCeliang.at(n);
            colour->oldRed = colour->pElement->color.red;
            colour->oldGreen = colour->pElement->color.green;
            colour->oldBlue = colour->pElement->color.blue;
            colour->newRed = 0, colour->newGreen = 255, colour->newBlue = 0;
            record->rowElements.push_back(std::move(colour));
        }
        auto payload = std::make_unique<UndoModifyPayload>();
        payload->iVariant = 5;
        payload->takenOutRows.push_back(std::move(record));
        CBu& step = Record(std::move(payload));
        view->m_pChexiao->MoveNewest(0, true);
        step.m_iUndone = 1;
        frame->m_iUndoEnabled = Undo().empty() ? 0 : 1;
        frame->m_iRedoEnabled = 1;
        return step;
    }
};

std::string UndoReplayModifyColumnText(const CCeliangLine& e, std::string_view column)
{
    const auto* entry = FindSettableColumn(kSettableElementColumns, column);
    return entry->text ? e.*(entry->text) : std::to_string(e.*(entry->integer));
}

TEST_F(UndoReplayModifyTest, ElementValuesAndColoursGoBackAndForthInMemoryAndStore)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CCeliangLine* measured = Current();
    measured->strL = "1";
    const std::string before = State();
    ManageFile store(view->m_strAppFolderA);
    struct Edit {
        CCeliangLine* e;
        const char* column;
        const char* value;
    };
    // Row 11 follows element 3's length; element 5 is stored but linked to
    // no row; the measured element has no record at all.
    const std::vector<Edit> edits = {
        {element[1], "iLineCount", "3"},
        {element[3], "strL", "8"},
        {element[5], "strX", "1'5"},
        {measured, "strL", "7"},
    };
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = 1;
    for (const Edit& edit : edits) {
        auto record = std::make_unique<CHEXIAO_XIUGAI_TUYUAN>();
        record->strColumn = edit.column;
        record->strOld = UndoReplayModifyColumnText(*edit.e, edit.column);
        record->strNew = edit.value;
        record->pElement = edit.e;
        SetElementColumnValue(*edit.e, edit.column, edit.value);
        if (edit.e != measured)
            store.Access_SetElementColumn(Db(), edit.column, edit.value, edit.e->iNum, "一层");
        payload->elementRecords.push_back(std::move(record));
    }
    for (CCeliangLine* e : {element[2], measured}) {
        auto colour = std::make_unique<CHEXIAO_XIUGAI_YANSE>();
        colour->oldRed = e->color.red, colour->oldGreen = e->color.green, colour->oldBlue = e->color.blue;
        colour->newRed = 1, colour->newGreen = 2, colour->newBlue = e->iNum;
        colour->pElement = e;
        e->color = CeliangColor{1, 2, e->iNum};
        if (e != measured)
            store.Access_UpdataCL_COLOR(Db(), *e, "一层");
        payload->colourRecords.push_back(std::move(colour));
    }
    payload->rowsToRecompute.push_back(Row(11));
    StoreRow(*Row(11), true);
    Record(std::move(payload));
    const std::string after = State();
    ASSERT_NE(Row(11)->strGong.find('8'), std::string::npos) << Row(11)->strGong;

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(State(), before);
    EXPECT_EQ(StoredType("celiangbiao", "iLineCount", 1), "integer:0");
    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(State(), after);
    EXPECT_EQ(StoredType("celiangbiao", "iLineCount", 1), "integer:3");
    EXPECT_EQ(StoredText("celiangbiao", "strX", 5), "1'5");
    EXPECT_EQ(StoredElements().count(measured->iNum), 0u) << "nothing is written for an element not stored";
    EXPECT_EQ(measured->strL, "7");
}

TEST_F(UndoReplayModifyTest, RowValuesGoBackAndForthAndTheRuleAndDecimalsRecompute)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        int row, child;   // child: a related row's id, 0 for the main row itself
        const char* column;
        const char* value;
        bool recomputes;
        const char* stored;   // the stored value with its type, as read back after the redo
    };
    const Case cases[] = {
        {10, 0, "strXGongshi", "长度*2", true, "text:长度*2"},
        {11, 0, "strMingcheng", "楼面", false, "text:楼面"},
        {12, 0, "iShunxu", "7", false, "integer:7"},
        {12, 21, "strMingcheng", "清扫", false, "text:清扫"},
        {10, 20, "strDian", "1", true, "text:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        RowData* row = Row(c.row);
        if (c.child)
            row = std::find_if(row->listChild.begin(), row->listChild.end(),
                               [&](const auto& r) { return r->iCount == c.child; })
                      ->get();
        const std::string before = State();
        const std::string gongBefore = row->strGong;
        auto payload = std::make_unique<UndoModifyPayload>();
        payload->iVariant = 4;
        ChangeRowColumn(*payload, *row, c.column, c.value);
        StoreRow(*row, c.recomputes);
        Record(std::move(payload));
        const std::string after = State();
        if (c.recomputes) {
            ASSERT_NE(row->strGong, gongBefore) << "the edit changes the quantity";
        }
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, after));
        EXPECT_EQ(StoredType(c.child ? "RowChild" : "Row", c.column, c.child ? c.child : c.row), c.stored);
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 楼面", "3 顶棚", "3.1 清扫", "3.2 找平"}));
}

// A batch change records a row's columns one after another. They go back
// and forth together, and a write refused at the end takes back every
// column of every row written before it, those the keeper holds (formula,
// order) and the others.
TEST_F(UndoReplayModifyTest, ARowsColumnsRecordedTogetherGoBackAndForthTogether)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Change {
        int row;   // a main or related row's id
        const char* column;
        const char* value;
    };
    // Row 12's name, order and formula, two columns of its related row 21,
    // row 12 again; row 10's name and formula before its rule, which
    // recomputes the formula and stores its related row 20 last.
    const Change changes[] = {
        {12, "strMingcheng", "吊顶"}, {12, "iShunxu", "8"},  {12, "strGong", "6*2=12"},
        {21, "strBeizhu", "二次"},    {21, "strXishu", "2"}, {12, "strFenbu", "二层"},
        {10, "strMingcheng", "墙裙"}, {10, "strGong", "9=9"}, {10, "strXGongshi", "长度*2"},
    };
    const std::string before = State();
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = 4;
    for (const Change& c : changes) {
        RowData* row = AnyRow(c.row);
        ASSERT_NE(row, nullptr) << c.row;
        ChangeRowColumn(*payload, *row, c.column, c.value);
    }
    StoreRow(*Row(10), true);
    for (int id : {12, 21})
        StoreRow(*AnyRow(id), false);
    Record(std::move(payload));
    const std::string after = State();
    ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, after));
    EXPECT_EQ(StoredType("Row", "iShunxu", 12), "integer:8");
    EXPECT_EQ(StoredType("RowChild", "strXishu", 21), "text:2");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙裙", "1.1 踢脚", "2 地面", "3 吊顶", "3.1 清理", "3.2 找平"}));

    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE OF strGong ON RowChild "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        const std::string state = State();
        undo ? UndoCommand() : RedoCommand();
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_EQ(State(), state);
        m_messages.Clear();
        // The redo refused is that of the step undone.
        Db().Prepare("DROP TRIGGER refuse").Run();
        if (undo) {
            UndoCommand();
            EXPECT_EQ(State(), before);
            Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE OF strGong ON RowChild "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
        }
    }
    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(State(), after);
}

TEST_F(UndoReplayModifyTest, GeometryOfStoredElementsGoesBackAndForthWithTheirRows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ManageFile store(view->m_strAppFolderA);
    const auto moved = [](const ElementGeometry& g, double by) {
        ElementGeometry m = g;
        for (double* v : {&m.dbBx, &m.dbEx, &m.dbBBx, &m.dbBEx, &m.dbPosX})
            *v += by;
        for (double* v : {&m.dbBy, &m.dbEy, &m.dbBBy, &m.dbBEy, &m.dbPosY})
            *v -= by / 2;
        m.dbAngle += 10, m.dbBeginAngle += 20;
        m.iPointFlag = 3;
        return m;
    };

    // 513: one element of row 10 dragged, handed over unmade as the move
    // tool hands it: its step moves it, measures it again and recomputes
    // its row.
    {
        const std::string before = State();
        CCeliangLine* e = element[1];
        auto record = std::make_unique<CHEXIAO_XIUGAI_WEIZHI>();
        record->pElement = e;
        record->TakeBefore(*e);
        record->after = moved(record->before, 100);
        const ElementGeometry to = record->after;
        auto payload = std::make_unique<UndoModifyPayload>();
        payload->geometryRecords.push_back(std::move(record));
        view->OnDrawingEvent(513, reinterpret_cast<std::intptr_t>(payload.release()));
        ASSERT_EQ(Undo().size(), 1u);
        ASSERT_EQ(Undo().front()->Payload<UndoModifyPayload>()->rowsToRecompute, (std::vector<RowData*>{Row(10)}));
        EXPECT_EQ(e->dbBx, to.dbBx);
        EXPECT_EQ(e->dbEy, to.dbEy);
        const std::string gong = Row(10)->strGong;
        const std::string after = State();
        ASSERT_NE(after, before);
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, after));
        EXPECT_EQ(Row(10)->strGong, gong);
    }

    // 300: the selection moved, an area with its outline among it.
    {
        // The area is stored but linked to no row: the element map, not its
        // row id, says that its record follows the move.
        CCeliangLine* area = cad->NewElement(30);
        area->strDrawName = "一层";
        area->listPoints = {{0, 0}, {10, 0}, {10, 10}};
        store.Access_AddCL(Db(), *area, "一层");
        Plan().m_mapCeliang[area->iNum] = area;
        Select({element[3], area});
        const std::string before = State();
        auto payload = std::make_unique<UndoModifyPayload>();
        for (CCeliangLine* e : {element[3], area}) {
            auto record = std::make_unique<CHEXIAO_XIUGAI_WEIZHI>();
            record->pElement = e;
            record->before = ElementGeometry::Of(*e);
            record->after = moved(record->before, 50);
            record->after.ApplyTo(*e);
            if (e == area) {
                record->outlineBefore = area->listPoints;
                for (CeliangPoint& p : area->listPoints)
                    p.x += 50;
                record->outlineAfter = area->listPoints;
            }
            payload->geometryRecords.push_back(std::move(record));
        }
        view->OnDrawingEvent(300, reinterpret_cast<std::intptr_t>(payload.release()));
        ASSERT_EQ(Undo().size(), 2u);
        const std::string after = State();
        const std::size_t stored = after.find("stored " + std::to_string(area->iNum) + " ");
        ASSERT_NE(stored, std::string::npos);
        ASSERT_NE(after.substr(stored, after.find('\n', stored) - stored).find("50,0 60,0 60,10"), std::string::npos)
            << "the outline is stored with the move";
        ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, after));
    }
}

TEST_F(UndoReplayModifyTest, TheColourCommandsStepGoesBackAndForth)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // A linked element and an unlinked description both take the colour.
    Select({element[1], element[5]});
    const std::string before = State();
    Command(frame, 32963);  // 红色
    ASSERT_EQ(Undo().size(), 1u);
    ASSERT_EQ(Undo().front()->Payload<UndoModifyPayload>()->colourRecords.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, State()));
    EXPECT_EQ(StoredText("celiangbiao", "red", 5), "255");
}

TEST_F(UndoReplayModifyTest, ARowTakenOutForChangeGoesBackAndForthWithTheWindowsState)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    RowData* floor = Row(11);
    CCeliangLine* earlier = Current();
    Select({element[5]});
    ASSERT_FALSE(Plan().m_arrEntities.empty());
    cad->PickEntities({&Plan().m_arrEntities.front()}, COrdaline::SelectHow::Replace);
    ASSERT_EQ(cad->PickCount(), 1u);
    const std::string before = State();
    CBu& step = TakeOutStep({earlier}, {element[5]});

    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    const std::string takenOut = State();
    // The row stays the table's and the store's, its elements' records
    // its own there, until its change is added.
    EXPECT_EQ(Row(11), floor);
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
    EXPECT_EQ(StoredLinks(11), (std::set<int>{3, 4}));
    EXPECT_TRUE(step.m_ownedRows.empty());
    EXPECT_EQ(Keys(cad->CurrentMeasurement()), (std::set<int>{3, 4}));
    for (int n : {3, 4}) {
        EXPECT_EQ(element[n]->iRowNum, -1);
        EXPECT_EQ(element[n]->color.green, 255);
        EXPECT_EQ(Plan().m_mapCeliang.count(n), 0u);
    }
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(element[5]->m_bSelected, 0);
    EXPECT_TRUE(cad->PickedEntities().empty());
    EXPECT_EQ(frame->m_wndAddPage->m_pRowBeingModified, floor);

    ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, takenOut));
    UndoCommand();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Row(11), floor);
    EXPECT_TRUE(step.m_ownedRows.empty());
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{element[5]}));
    EXPECT_EQ(cad->PickedEntities(), (std::vector<CAD_META*>{&Plan().m_arrEntities.front()}));
    EXPECT_EQ(frame->m_wndAddPage->m_pRowBeingModified, nullptr);

    // Discarded undone, the step frees nothing the drawing or the table uses.
    view->ClearUndoHistories();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Row(11)->listCL, (std::vector<int>{3, 4}));
}

TEST_F(UndoReplayModifyTest, ARefusedOrStaleReplayChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto valuesStep = [&](const char* column) {
        auto payload = std::make_unique<UndoModifyPayload>();
        payload->iVariant = 1;
        // What the step left: the values the elements hold.
        for (auto [e, name, left] : {std::tuple{element[1], "iLineCount", std::to_string(element[1]->iLineCount)},
                                     std::tuple{element[5], column, element[5]->strBeizhu}}) {
            auto record = std::make_unique<CHEXIAO_XIUGAI_TUYUAN>();
            record->strColumn = name;
            record->strOld = "4";
            record->strNew = left;
            record->pElement = e;
            payload->elementRecords.push_back(std::move(record));
        }
        Record(std::move(payload));
    };
    const wxString failed = wxString::FromUTF8("未能撤销");
    const auto refused = [&](const std::string& state, std::size_t steps) {
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(failed)) << m_messages.Shown()[0].text;
        EXPECT_EQ(State(), state);
        ASSERT_EQ(Undo().size(), steps);
        EXPECT_EQ(Undo().front()->m_iUndone, 0);
        m_messages.Clear();
    };

    // The second record's write is refused after the first went in.
    valuesStep("strBeizhu");
    std::string state = State();
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE OF strBeizhu ON celiangbiao "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    UndoCommand();
    ASSERT_NO_FATAL_FAILURE(refused(state, 1));
    Db().Prepare("DROP TRIGGER refuse").Run();

    // A column outside the settable ones never reaches memory or a statement.
    valuesStep("iRowNum=0, strX");
    UndoCommand();
    ASSERT_NO_FATAL_FAILURE(refused(state, 2));

    // The row in change whose element left the current measurement since
    // cannot have it back: the step is stale and goes with the history,
    // changing nothing, and the row stays in change.
    view->m_pChexiao->TakeSteps(0, true);
    TakeOutStep({}, {});
    RedoCommand();
    cad->RemoveFromCurrentMeasurement(*element[3]);
    state = State();
    UndoCommand();
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(State(), state);
    EXPECT_TRUE(Undo().empty());
    m_messages.Clear();
    EXPECT_EQ(frame->m_wndAddPage->m_pRowBeingModified, Row(11));
    cad->AddToCurrentMeasurement(element[3]);

    // Two edits of row 10, the second refused when its related row is
    // stored after the recompute: the order number goes back with the rest.
    frame->m_wndAddPage->m_pRowBeingModified = nullptr;
    view->m_pChexiao->TakeSteps(0, true);
    {
        auto payload = std::make_unique<UndoModifyPayload>();
        payload->iVariant = 4;
        for (auto [column, old] : {std::pair{"iShunxu", "9"}, std::pair{"strXGongshi", "长度*3"}}) {
            auto record = std::make_unique<CHEXIAO_XIUGAI_ROW>();
            record->strColumn = column;
            record->strOld = old;
            // What the step left: the rule the row holds.
            if (std::string_view(column) == "strXGongshi")
                record->strNew = Row(10)->strXGongshi;
            record->pRow = Row(10);
            payload->rowRecords.push_back(std::move(record));
        }
        Record(std::move(payload));
    }
    state = State();
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON RowChild BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    UndoCommand();
    ASSERT_NO_FATAL_FAILURE(refused(state, 1));
    EXPECT_EQ(Row(10)->iShunxu, 1);
    Db().Prepare("DROP TRIGGER refuse").Run();

    // A row edit whose row left the table behind the step's back is stale:
    // said once, the history emptied, nothing touched.
    view->m_pChexiao->TakeSteps(0, true);
    auto record = std::make_unique<CHEXIAO_XIUGAI_ROW>();
    record->strColumn = "strBeizhu";
    record->strNew = "x";
    record->pRow = Row(10);
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = 4;
    payload->rowRecords.push_back(std::move(record));
    Record(std::move(payload));
    std::unique_ptr<RowData> wall = view->m_pProject->pTable->RemoveVal(Row(10));
    state = State();
    UndoCommand();
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(Undo().empty());
    EXPECT_TRUE(Redo().empty());
    EXPECT_EQ(State(), state);
    EXPECT_EQ(wall->strBeizhu, "");
    view->m_pProject->pTable->listRow.push_back(std::move(wall));

    // An element value changed behind the step's back (no step of its own)
    // is stale the same way: the recorded value is not put back over it.
    m_messages.Clear();
    valuesStep("strBeizhu");
    element[5]->strBeizhu = "changed";
    const int lines = element[1]->iLineCount;
    state = State();
    UndoCommand();
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(Undo().empty());
    EXPECT_EQ(State(), state);
    EXPECT_EQ(element[5]->strBeizhu, "changed");
    EXPECT_EQ(element[1]->iLineCount, lines);
}

// A drawing wide enough to stretch the lines of row 11 on it: a 4 m and a
// 5 m line at the scale 1:1, with the rest of the fixture's rows; a wall of
// the base drawing begins where the stretch snaps to.
class StretchUndoTest : public UndoReplayModifyTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {10000, 0}}, {"墙", {10000, 0}, {10000, 8000}}, {"墙", {8000, 2000}, {8000, 4000}}});
    }

    void OpenWithLines()
    {
        ASSERT_NO_FATAL_FAILURE(Open([this](Project&) {
            for (auto& e : elements) {
                if (e->iNum == 3)
                    Place(*e, {2000, 2000}, {6000, 2000}, "4.000000");
                if (e->iNum == 4)
                    Place(*e, {2000, 6000}, {7000, 6000}, "5.000000");
            }
        }));
        view->m_pDrawing->strBilichi = "1:1";
        view->OnDrawingEvent(196, 0);
        ShowEveryColumn();
        table->SetupColumns();
    }

    static void Place(CCeliangLine& e, CadPoint from, CadPoint to, const char* length)
    {
        e.dbBx = from.x, e.dbBy = from.y, e.dbEx = to.x, e.dbEy = to.y;
        e.dbPosX = (from.x + to.x) / 2, e.dbPosY = (from.y + to.y) / 2;
        e.strL = length;
    }

    std::string Total(const RowData* row) const
    {
        const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8("合计"), 4);
        EXPECT_GE(column, 4);
        return platform::ToUtf8(table->Grid().CellGetValue(table->LineOfRow(row), column));
    }
};

// A line's end dragged in mode 20 measures the line again and its row's
// quantity follows. Undo takes the length and the quantity back with the
// geometry, redo brings them again: in memory, in the store and in the
// data table; a write the store refuses half-way changes nothing.
TEST_F(StretchUndoTest, AStretchedLineTakesItsLengthAndQuantityBackAndForth)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithLines());
    CCeliangLine* line = element[3];
    const std::string before = State();
    const std::string totalBefore = Total(Row(11));
    EXPECT_EQ(Row(11)->strGong, "4.00+5.00");
    EXPECT_EQ(totalBefore, "9.00");

    Command(frame, 37269);  // 移动测量图元位置
    ASSERT_EQ(cad->MouseMode(), 20);
    const std::size_t steps = Undo().size();
    DragOver(*cad, {6000, 2000}, {8000, 2000});
    ASSERT_EQ(Undo().size(), steps + 1);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(line->dbEx, 8000);
    EXPECT_EQ(line->strL, "6.000000");
    EXPECT_EQ(StoredText("celiangbiao", "strL", 3), "6.000000");
    EXPECT_EQ(Row(11)->strGong, "6.00+5.00");
    EXPECT_EQ(StoredText("Row", "strGong", 11), Row(11)->strGong);
    EXPECT_EQ(Total(Row(11)), "11.00");
    const std::string after = State();

    ASSERT_NO_FATAL_FAILURE(UndoAndRedo(before, after));
    EXPECT_EQ(Total(Row(11)), "11.00");
    UndoCommand();
    EXPECT_EQ(line->dbEx, 6000);
    EXPECT_EQ(line->strL, "4.000000");
    EXPECT_EQ(StoredText("celiangbiao", "strL", 3), "4.000000");
    EXPECT_EQ(Total(Row(11)), totalBefore);
    RedoCommand();
    EXPECT_EQ(State(), after);

    // The row's write refused after the line's went in: the undo is said
    // to have failed, and memory and store stay stretched.
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON Row BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    UndoCommand();
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(State(), after);
    EXPECT_EQ(Total(Row(11)), "11.00");
    Db().Prepare("DROP TRIGGER refuse").Run();
}

}  // namespace
