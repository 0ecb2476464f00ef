// The drawing window stores what the control changed or made: a changed
// element with its row, rows recomputed, pipe entries, rows and elements
// the control creates and the row counter; a store that fails leaves
// rows, table and database as they were. A fixture project whose drawing
// has a row linked to an area (with a related row), an empty row and an
// unlinked description is opened as a double click in the tree opens it.
#include "drawing/DrawingWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/textctrl.h>

#include <map>
#include <mutex>
#include <tuple>

using namespace managertest;

namespace {


using Outline = std::vector<std::tuple<double, double, int>>;

class RowEventsTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        s_disposed = 0;
        MakePlan({{"0", {0, 0}, {1000, 0}}});
        Project project;
        project.strFolder = a;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        platform::Database& db = project.Db();
        RowData floor;
        floor.iCount = 10;
        floor.iShunxu = 4;
        floor.strMingcheng = "地面";
        floor.strXGongshi = "面积";
        floor.strDian = "2";
        floor.strXishu = "1";
        floor.strDrawName = "一层";
        auto skirting = std::make_unique<RowData>();
        skirting->iCount = 21;
        skirting->strMingcheng = "踢脚";
        skirting->strXGongshi = "面积*2";
        skirting->strDian = "2";
        skirting->strDrawName = "一层";
        floor.AddChild(std::move(skirting));
        store.Access_AddRow(db, floor);
        RowData empty;
        empty.iCount = 11;
        empty.iShunxu = 7;
        empty.strMingcheng = "顶棚";
        empty.strDrawName = "一层";
        store.Access_AddRow(db, empty);
        store.Access_UpdataProjieRowCount(db, 30);

        CCeliangLine area;
        area.iNum = 1;
        area.iFlag = 30;
        area.iRowNum = 10;
        area.strS = "12.5";
        area.strX = "1";
        area.listPoints = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        store.Access_AddCL(db, area, "一层");
        CCeliangLine note;
        note.iNum = 2;
        note.iFlag = 9;
        note.strBeizhu = "说明";
        store.Access_AddCL(db, note, "一层");
        store.Access_Close(project);
    }

    void OpenWindow()
    {
        Start();
        SetRow& widths = App().AppSettings.m_setRow;
        for (int SetRow::*width : {&SetRow::iMingcheng, &SetRow::iGong})
            widths.*width = 60;
        PlanWindow window;
        ASSERT_NO_FATAL_FAILURE(
            OpenLoadedPlan([](const Project& project) { return project.pTable->FindRow(10) != nullptr; }, window));
        frame = window.frame;
        view = window.view;
        cad = window.cad;
        output = frame->m_wndOutput;
        ASSERT_NE(output, nullptr);
        area = Element(1);
        note = Element(2);
        ASSERT_NE(area, nullptr);
        ASSERT_NE(note, nullptr);
        floor = Row(10);
        ASSERT_NE(floor, nullptr);
        ASSERT_EQ(floor->listChild.size(), 1u);
        for (const auto& shown : m_messages.Shown())
            ADD_FAILURE() << shown.text;
        m_messages.Clear();
    }

    platform::Database& Db() { return view->m_pProject->Db(); }
    TableClass& Table() { return *view->m_pProject->pTable; }
    RowData* Row(int id) { return Table().FindRow(id); }
    CCeliangLine* Element(int number)
    {
        const auto& map = cad->Dissect()->m_mapCeliang;
        const auto it = map.find(number);
        return it == map.end() ? nullptr : it->second;
    }
    void Send(int code, const void* payload = nullptr)
    {
        cad->Send(code, reinterpret_cast<std::intptr_t>(payload));
    }

    Outline StoredOutline(int number)
    {
        auto q = Db().Prepare("SELECT fX, fY, iShunxu FROM Mianji WHERE iNum=? AND strDrawName='一层' ORDER BY iID");
        q.BindAll(number);
        Outline points;
        while (q.Step())
            points.emplace_back(q.GetDouble("fX"), q.GetDouble("fY"), q.GetInt("iShunxu"));
        return points;
    }
    // A text column of a stored row ("" when there is none).
    std::string Stored(const char* table, const char* column, int id)
    {
        auto q = Db().Prepare(std::string("SELECT ") + column + " FROM " + table + " WHERE iCount=?");
        q.BindAll(id);
        return q.Step() ? q.GetText(0) : std::string("<none>");
    }
    std::string StoredElement(const char* column, int number)
    {
        auto q = Db().Prepare(std::string("SELECT ") + column + " FROM celiangbiao WHERE iNum=? AND strDrawName='一层'");
        q.BindAll(number);
        return q.Step() ? q.GetText(0) : std::string("<none>");
    }
    int StoredRowCounter() { return ManageFile().Access_ReadRowCount(Db()); }
    int StoredCount(const char* sql)
    {
        auto q = Db().Prepare(sql);
        return q.Step() ? q.GetInt(0) : -1;
    }
    // The formula cell of the row's grid line ("<none>" when it has none).
    wxString FormulaCell(const RowData* row)
    {
        const long line = output->LineOfRow(row);
        if (line < 0)
            return "<none>";
        return output->Grid().CellGetValue(line, platform::FindVuRaVOColumn(output->Grid(), wxString::FromUTF8("计算式"), 1));
    }

    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
    COutputWnd* output = nullptr;
    CCeliangLine* area = nullptr;
    CCeliangLine* note = nullptr;
    RowData* floor = nullptr;
};

// An area the control reshaped: its outline is written anew (no earlier
// point remains), its row and related row follow and are stored and shown.
// A moved selection is stored and becomes one modify step with the very
// payload.
TEST_F(RowEventsTest, ChangedElementsAreStoredAndTheirRowsFollow)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ASSERT_EQ(StoredOutline(1).size(), 4u);

    area->listPoints = {{10, 20}, {30, 20}, {30, 50}};
    area->strS = "20";
    Send(32, area);
    EXPECT_EQ(StoredOutline(1), (Outline{{10, 20, 0}, {30, 20, 1}, {30, 50, 2}}));
    EXPECT_EQ(StoredElement("strS", 1), "20");
    EXPECT_EQ(floor->strGong, "20.00");
    EXPECT_EQ(floor->listChild[0]->strGong, "20.00*2");
    EXPECT_EQ(Stored("Row", "strGong", 10), "20.00");
    EXPECT_EQ(Stored("RowChild", "strGong", 21), "20.00*2");
    EXPECT_EQ(FormulaCell(floor), "20.00");
    EXPECT_EQ(view->m_pProject->iChanged, 1);
    long top = -1, left = -1, bottom = -1, right = -1;
    output->Grid().GridGetSelectRange(&top, &left, &bottom, &right);
    EXPECT_EQ(top, output->LineOfRow(floor)) << "its row is shown";

    // An unlinked description is stored; an element of the current
    // measurement shows in the page's formula again.
    note->strBeizhu = "新说明";
    Send(32, note);
    EXPECT_EQ(StoredElement("strBeizhu", 2), "新说明");
    CCeliangLine* loose = cad->NewElement(30);
    loose->strS = "3";
    loose->strX = "1";
    {
        const auto lock = cad->LockData();
        cad->Dissect()->m_mapCeliang[loose->iNum] = loose;
        cad->AddToCurrentMeasurement(loose);
    }
    cad->SelectElements({loose}, COrdaline::SelectHow::Replace);
    CPropertiesWnd& page = *frame->m_wndAddPage;
    page.SetPropertyText(page.m_propRule, wxString::FromUTF8("面积*2"));
    page.SetPropertyText(page.m_propDecimals, "1");
    page.FormulaText()->ChangeValue("");
    Send(32, loose);
    EXPECT_EQ(page.FormulaText()->GetValue(), "3.0*2=6.0");
    EXPECT_EQ(StoredElement("iNum", loose->iNum), "<none>") << "the current measurement is not stored";

    // The control moved the selection: stored elements are written, the
    // one of the current measurement is not, and no message comes. The
    // element map holds the stored elements only.
    {
        const auto lock = cad->LockData();
        cad->Dissect()->m_mapCeliang.erase(loose->iNum);
    }
    area->dbPosX = 555;
    cad->SelectElements({area, loose}, COrdaline::SelectHow::Replace);
    auto payload = std::make_unique<UndoModifyPayload>();
    const UndoModifyPayload* handed = payload.get();
    const std::size_t steps = view->m_pChexiao->UndoList(0).size();
    cad->SendHandOver(300, reinterpret_cast<std::intptr_t>(payload.release()),
                      CountingDispose<UndoModifyPayload>);
    EXPECT_EQ(StoredCount("SELECT dbPosX FROM celiangbiao WHERE iNum=1"), 555);
    ASSERT_EQ(view->m_pChexiao->UndoList(0).size(), steps + 1);
    const CBu& step = *view->m_pChexiao->UndoList(0).front();
    EXPECT_EQ(step.m_iKind, 3);
    EXPECT_EQ(step.Payload<UndoModifyPayload>(), handed);
    EXPECT_EQ(step.Payload<UndoModifyPayload>()->iVariant, 2);
    EXPECT_EQ(s_disposed, 0);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// Rows the batch count makes: registered (308) with the next id and
// stored (309) with their elements, and the counter stored with the table
// refreshed (313).
TEST_F(RowEventsTest, RowsTheControlMakesAreRegisteredStoredAndShown)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ASSERT_EQ(Table().iRowCount, 30);
    ASSERT_EQ(frame->m_wndAddPage->NextRowOrder(), 8);

    // Two block groups, as the batch count hands them over. The page's
    // name is no name for two blocks: each keeps its own.
    frame->m_wndAddPage->SetPropertyText(frame->m_wndAddPage->m_propName, wxString::FromUTF8("插座"));
    const int firstOrder = frame->m_wndAddPage->NextRowOrder();
    std::vector<std::vector<CCeliangLine*>> marks(2);
    {
        const auto lock = cad->LockData();
        std::map<std::string, BlockGroup> groups;
        int g = 0;
        for (const char* block : {"灯A", "灯B"}) {
            BlockGroup group;
            group.strBlockName = block;
            for (int i = 0; i < g + 2; ++i) {
                CCeliangLine* mark = cad->NewElement(3);
                group.mapElements[mark->iNum] = mark;
                marks[g].push_back(mark);
            }
            group.pRow = new RowData;
            group.pRow->strMingcheng = g == 0 ? "筒灯" : "射灯";
            group.pRow->strXGongshi = "个数";
            groups[block] = std::move(group);
            ++g;
        }
        cad->SetCurrentColour({1, 2, 3});
        for (const auto& [name, group] : groups)
            Send(308, group.pRow);
        cad->SendHandOver(309, reinterpret_cast<std::intptr_t>(&groups),
                          [](std::intptr_t) { ++s_disposed; });
        groups.clear();
    }
    EXPECT_EQ(s_disposed, 0);
    EXPECT_EQ(Table().iRowCount, 32);
    EXPECT_EQ(StoredRowCounter(), 32);
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        RowData* blockRow = Row(31 + g);
        ASSERT_NE(blockRow, nullptr);
        EXPECT_EQ(blockRow->iShunxu, firstOrder + g);
        EXPECT_EQ(blockRow->strDrawName, "一层");
        EXPECT_EQ(blockRow->listCL.size(), marks[g].size());
        EXPECT_EQ(Stored("Row", "iShunxu", 31 + g), std::to_string(firstOrder + g));
        EXPECT_GE(output->LineOfRow(blockRow), 1);
        EXPECT_EQ(ManageFile().Access_ReadBolckName(Db(), g == 0 ? "灯A" : "灯B"), blockRow->strMingcheng);
        for (CCeliangLine* mark : marks[g]) {
            EXPECT_EQ(mark->iRowNum, blockRow->iCount);
            EXPECT_EQ(Element(mark->iNum), mark);
            EXPECT_EQ(mark->color.red, 1);
            EXPECT_EQ(mark->color.blue, 3);
            EXPECT_EQ(StoredElement("iRowNum", mark->iNum), std::to_string(blockRow->iCount));
        }
    }

    // The counter stored and the table reloaded with a row it did not show.
    auto later = std::make_unique<RowData>();
    later->strMingcheng = "风管";
    later->strDrawName = "一层";
    later->iCount = 40;
    RowData* laterRow = later.get();
    Table().listRow.push_back(std::move(later));
    Table().iRowCount = 40;
    ASSERT_LT(output->LineOfRow(laterRow), 0);
    Send(313);
    EXPECT_EQ(StoredRowCounter(), 40);
    EXPECT_GE(output->LineOfRow(laterRow), 1);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// Main (A) and branch (B) pipe entries follow lines and light-weight
// polylines of the base drawing; other entities are left alone.
TEST_F(RowEventsTest, PipeEntriesFollowLinesAndPolylinesOnly)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    CAD_META line{CAD_KIND_LINE, std::make_unique<CAD_LINE>()};
    line.pEntity->id = 71;
    CAD_META polyline{CAD_KIND_LWPOLYLINE, std::make_unique<CAD_LWPOLYLINE>()};
    polyline.pEntity->id = 72;
    CAD_META arc{CAD_KIND_ARC, std::make_unique<CAD_ARC>()};
    arc.pEntity->id = 73;
    using Entries = std::vector<std::pair<int, int>>;
    struct Case {
        int code;
        const CAD_META* entity;
        Entries after;
    };
    const Case cases[] = {
        {192, &line, {{71, 0}}},
        {194, &polyline, {{71, 0}, {72, 1}}},
        {192, &arc, {{71, 0}, {72, 1}}},
        {194, &arc, {{71, 0}, {72, 1}}},
        {193, &polyline, {{71, 0}, {72, 1}}},   // a main entry of 72 there is none
        {195, &polyline, {{71, 0}}},
        {195, &arc, {{71, 0}}},
        {193, &line, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.entity->iKind);
        Send(c.code, c.entity);
        EXPECT_EQ(ManageFile().Access_ReadZhuguanZhiguan(Db(), "一层"), c.after);
    }
    EXPECT_TRUE(m_messages.Shown().empty());
}

// A store that fails shows one message and leaves rows, elements, the
// table, the counter, the grid and the database as they were; the rows
// handed over with a failed block event are freed (the leak check sees it).
TEST_F(RowEventsTest, AFailedStoreChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    const wxString shownBefore = FormulaCell(floor);
    const std::string formulaBefore = floor->strGong;
    const Outline outlineBefore = StoredOutline(1);

    // The outline cannot be written: neither the element nor its row changes.
    Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON Mianji BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    area->listPoints = {{1, 1}, {2, 2}, {3, 3}};
    area->strS = "99";
    Send(32, area);
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(StoredOutline(1), outlineBefore);
    EXPECT_EQ(StoredElement("strS", 1), "12.5");
    EXPECT_EQ(floor->strGong, formulaBefore);
    EXPECT_EQ(Stored("Row", "strGong", 10), formulaBefore);
    EXPECT_EQ(FormulaCell(floor), shownBefore);
    EXPECT_EQ(view->m_pProject->iChanged, 0);

    // The blocks' names cannot be written: no row, mark or link is left.
    m_messages.Clear();
    const std::size_t rowsBefore = Table().listRow.size();
    std::vector<CCeliangLine*> marks;
    Db().Prepare("CREATE TRIGGER refuseBlock BEFORE INSERT ON BlockName BEGIN SELECT RAISE(ABORT, 'refused'); END")
        .Run();
    {
        const auto lock = cad->LockData();
        std::map<std::string, BlockGroup> groups;
        BlockGroup group;
        group.strBlockName = "灯A";
        for (int i = 0; i < 2; ++i) {
            CCeliangLine* mark = cad->NewElement(3);
            group.mapElements[mark->iNum] = mark;
            marks.push_back(mark);
        }
        group.pRow = new RowData;
        group.pRow->strMingcheng = "筒灯";
        groups["灯A"] = std::move(group);
        Send(308, groups["灯A"].pRow);
        cad->SendHandOver(309, reinterpret_cast<std::intptr_t>(&groups), [](std::intptr_t) {});
        groups.clear();
    }
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Table().listRow.size(), rowsBefore);
    EXPECT_EQ(StoredCount("SELECT COUNT(*) FROM Row"), 2);
    for (CCeliangLine* mark : marks) {
        EXPECT_EQ(mark->iRowNum, -1);
        EXPECT_EQ(Element(mark->iNum), nullptr);
        EXPECT_EQ(StoredElement("iNum", mark->iNum), "<none>");
    }

    // The moved selection cannot be written: no step is recorded and the
    // handed-over payload is freed by the view, once.
    m_messages.Clear();
    Db().Prepare("CREATE TRIGGER refuseElement BEFORE UPDATE ON celiangbiao BEGIN SELECT RAISE(ABORT, 'refused'); END")
        .Run();
    // The control hands the flip over unmade; the drawing stays where it is.
    const double storedX = area->dbPosX;
    auto moved = std::make_unique<UndoModifyPayload>();
    auto record = std::make_unique<CHEXIAO_XIUGAI_WEIZHI>();
    record->pElement = area;
    record->TakeBefore(*area);
    record->after.dbPosX = 777;
    moved->geometryRecords.push_back(std::move(record));
    cad->SelectElements({area}, COrdaline::SelectHow::Replace);
    const std::size_t steps = view->m_pChexiao->UndoList(0).size();
    cad->SendHandOver(300, reinterpret_cast<std::intptr_t>(moved.release()),
                      CountingDispose<UndoModifyPayload>);
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(view->m_pChexiao->UndoList(0).size(), steps);
    EXPECT_EQ(s_disposed, 0);
    EXPECT_NE(StoredCount("SELECT dbPosX FROM celiangbiao WHERE iNum=1"), 777);
    EXPECT_EQ(area->dbPosX, storedX);

    // The counter cannot be written: a block group's row is not registered.
    m_messages.Clear();
    const int counterBefore = Table().iRowCount;
    const int storedCounterBefore = StoredRowCounter();
    Db().Prepare("CREATE TRIGGER refuseCounter BEFORE UPDATE ON Project BEGIN SELECT RAISE(ABORT, 'refused'); END")
        .Run();
    RowData loose;
    Send(308, &loose);
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(loose.iCount, 0);
    EXPECT_EQ(loose.strDrawName, "");
    EXPECT_EQ(Table().iRowCount, counterBefore);
    EXPECT_EQ(StoredRowCounter(), storedCounterBefore);
    EXPECT_EQ(Table().listRow.size(), rowsBefore);
}

}  // namespace
