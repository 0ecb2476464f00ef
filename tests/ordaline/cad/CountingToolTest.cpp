// The counting tools on a small floor: twelve references of block "LAMP",
// seven shown in the model space, three on a frozen layer and two nested in
// block "ROOM", which is referenced once; texts for the count by text; added
// lines of rows 5, 6 and 7 for the counts along lines.
#include "ToolTestSupport.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/control/CountingTools.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tooltest;
using Points = std::vector<std::pair<double, double>>;

// Tests pick lamps by their index in this list, so the order counts: 0 to 3 lie along y = 100 and
// 4 to 6 along y = 300. Index 3 is (400, 100) and index 6 is (300, 300).
const Points kShownLamps{{100, 100}, {200, 100}, {300, 100}, {400, 100}, {100, 300}, {200, 300}, {300, 300}};
const Points kFrozenLamps{{500, 100}, {500, 200}, {500, 300}};
// A count marks the reference to the room itself, so the expected lists hold this point and not
// the places of the two lamps inside it.
constexpr CadPoint kRoomAt{600, 350};

// Takes a copy, so the caller's list keeps its order. Sorting by x and then y makes comparisons
// independent of the order in which the marks were made.
Points Sorted(Points p)
{
    std::sort(p.begin(), p.end());
    return p;
}

// A template, because callers pass both a vector filled in the test and the list a count group
// holds. On the way it checks that the marks are of kind 3 and that their begin and end agree with
// their position. These are EXPECTs, so a wrong mark is reported and its point still takes part in
// the comparison.
template <class List>
Points PointsOf(const List& marks)
{
    Points p;
    for (const CCeliangLine* e : marks) {
        EXPECT_EQ(e->iFlag, 3);
        EXPECT_EQ(e->dbBx, e->dbPosX);
        EXPECT_EQ(e->dbEy, e->dbPosY);
        // Turned array cells carry rounding in the last digits.
        p.emplace_back(std::round(e->dbPosX * 1e6) / 1e6, std::round(e->dbPosY * 1e6) / 1e6);
    }
    return Sorted(p);
}

// Builds the two block definitions and eleven top-level references, but does not show them. A test
// adds its own entities first and then calls Show().
class CountingToolTest : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        // The key has to match the layer name given to the frozen lamps below. That name is the
        // one thing that sets them apart from the shown lamps, which lie on layer "0".
        Model().m_mapLayers["FROZEN"] = CAD_LAYER{"FROZEN", 7, -1, "", -1, 1, 1, 0};
        auto lamp = std::make_unique<CAD_BLOCK>();
        lamp->strName = "LAMP";
        auto circle = std::make_unique<CAD_CIRCLE>();
        circle->id = Model().NewId();
        circle->strLayer = "0";
        circle->dbRadius = 8;
        lamp->listEntities.push_back(CAD_META{CAD_KIND_CIRCLE, std::move(circle)});
        Model().m_mapBlocks["LAMP"] = std::move(lamp);
        auto room = std::make_unique<CAD_BLOCK>();
        room->strName = "ROOM";
        room->listEntities.push_back(CAD_META{CAD_KIND_INSERT, Insert("LAMP", {10, 10}, "0")});
        room->listEntities.push_back(CAD_META{CAD_KIND_INSERT, Insert("LAMP", {50, 10}, "0")});
        Model().m_mapBlocks["ROOM"] = std::move(room);
        for (const auto& [x, y] : kShownLamps)
            m_lamps.push_back(AddInsert("LAMP", {x, y}, "0"));
        for (const auto& [x, y] : kFrozenLamps)
            m_frozen.push_back(AddInsert("LAMP", {x, y}, "FROZEN"));
        m_room = AddInsert("ROOM", kRoomAt, "0");
        // References are entered with just a block name, so the linking waits until both
        // definitions and all the references exist, including the two lamps nested in the room.
        Model().LinkBlocks();
    }

    // The reference belongs to nobody yet: the caller moves it either into the model's entity list
    // or into a block's own list. Whatever is not set here, such as columns and angle, keeps its
    // default.
    std::unique_ptr<CAD_INSERT> Insert(const std::string& block, CadPoint at, const std::string& layer)
    {
        auto insert = std::make_unique<CAD_INSERT>();
        insert->id = Model().NewId();
        insert->strLayer = layer;
        insert->strBlockName = block;
        insert->ptInsert = at;
        return insert;
    }
    // Positions in m_arrEntities: the vector may move while entities are added.
    std::size_t AddInsert(const std::string& block, CadPoint at, const std::string& layer)
    {
        Model().m_arrEntities.push_back(CAD_META{CAD_KIND_INSERT, Insert(block, at, layer)});
        return Model().m_arrEntities.size() - 1;
    }
    // The pointer goes stale with the next entity added, so tests keep the index and ask for the
    // pointer after their last addition.
    CAD_META* Entity(std::size_t i) { return &Model().m_arrEntities[i]; }
    // This lamp lives in the block's definition and has no index in m_arrEntities. Picking it
    // stands for a click that hit a part of the room, not the room's reference.
    CAD_META* NestedLamp() { return &Model().m_mapBlocks["ROOM"]->listEntities[1]; }
    std::size_t AddText(const std::string& text, CadPoint at, const std::string& layer = "0")
    {
        auto t = std::make_unique<CAD_TEXT>();
        t->id = Model().NewId();
        t->strLayer = layer;
        t->strText = text;
        t->ptInsert = at;
        // The count by text marks the middle of a text's box, so the text needs an extent; the
        // test reads that box after Show().
        t->dbHeight = 10;
        Model().m_arrEntities.push_back(CAD_META{CAD_KIND_TEXT, std::move(t)});
        return Model().m_arrEntities.size() - 1;
    }
    // An element of the drawing: stored when linked to a row.
    CCeliangLine* Element(int kind, CadPoint b, CadPoint e, int row)
    {
        CCeliangLine* el = Model().NewCeliang();
        el->iFlag = kind;
        el->iRowNum = row;
        el->dbBx = b.x, el->dbBy = b.y, el->dbEx = e.x, el->dbEy = e.y;
        // The position is the middle of the two ends: (50, 100) to (250, 100) gives (150, 100). A
        // mark is made with equal ends, so its position is the point itself, as PointsOf expects.
        el->dbPosX = (b.x + e.x) / 2, el->dbPosY = (b.y + e.y) / 2;
        // Row -1 stands for no row. An element goes either into the stored map or into the current
        // measurement, not both, and the tests call ElementsChanged() after adding their elements.
        if (row != -1)
            Model().m_mapCeliang[el->iNum] = el;
        else
            m_ctl->AddToCurrentMeasurement(el);
        return el;
    }
    // The fields are derived from the id so that a value copied from the wrong row shows: id 6
    // gives room "106", branch "WL6" and multiple "3". The returned reference stays good when more
    // rows follow, because the list holds pointers to the rows.
    RowData& AddRow(int id, const std::string& name)
    {
        auto row = std::make_unique<RowData>();
        row->iCount = id;
        row->strMingcheng = name;
        row->strFenbu = "一层";
        row->strBuwei = "10" + std::to_string(id);
        row->strXitong = "AL1";
        row->strZhilu = "WL" + std::to_string(id);
        row->strBeizhu = "照明";
        row->strXishu = std::to_string(id - 3);
        m_project.pTable->listRow.push_back(std::move(row));
        return *m_project.pTable->listRow.back();
    }
    void UseProject()
    {
        m_project.database.emplace(platform::Database::Open(":memory:", platform::OpenMode::ReadWriteCreate));
        // The unique index covers the pair of block and item name. One block may therefore have
        // several item names stored, but the same pair cannot be stored twice.
        m_project.database->Execute("CREATE TABLE BlockName (iID INTEGER PRIMARY KEY, strBlockName TEXT NOT NULL, "
                                    "strMingcheng TEXT NOT NULL DEFAULT '');"
                                    "CREATE UNIQUE INDEX BlockName_Key ON BlockName(strBlockName, strMingcheng);");
        // The control is given the address of the project, so rows a test adds after this call
        // belong to the same project.
        m_ctl->SetCurrentProject(&m_project);
    }
    void Pick(std::vector<CAD_META*> picks)
    {
        // Drops the pick of the previous case first; otherwise its blocks would be counted again
        // with the new ones.
        m_ctl->QuXiaoXuanZe();
        // Straight into the list: a pick may come twice or be a block's part.
        for (CAD_META* m : picks)
            m->pEntity->m_bPicked = 1;
        m_ctl->RepickAfterMove(picks);
        // Picking may send events of its own. Clearing them here lets a test compare Codes() with
        // exactly what the tool sent.
        m_log->events.clear();
    }

    Project m_project;
    // Indices into m_arrEntities, in the order of the two lists of points at the top.
    std::vector<std::size_t> m_lamps, m_frozen;
    std::size_t m_room = 0;
};

// What the view sees of the block groups at 309.
struct SeenGroup {
    // Everything is copied by value while 309 is handled, because the control's groups are empty
    // again once the count returns.
    Points marks;
    std::string name, unit, rule, multiple, formula;
    bool rowAnnounced = false;   // its row came with 308 first
};

struct BatchCase {
    const char* what;
    // Lamp numbers; -1 the ROOM reference, -2 a LAMP nested in it, -3 a
    // frozen lamp, -4 an array of three lamps (shown only in its case).
    std::vector<int> picks;
    // Goes into the fDianDian setting: a reference this close to one already marked gets no mark
    // of its own.
    float joinDistance;
    bool nearTwin;            // one more LAMP 0.5 beside the first
    // Block name to the places that must be marked. An empty map means that neither 308 nor 309
    // may come.
    std::map<std::string, Points> expected;
    // One block picked: the control asks the page for the item its row
    // takes (324) before it counts.
    bool oneBlockPicked = true;
};

// The picks just say which blocks to count: one picked lamp brings marks on all shown lamps. The
// cases share one drawing and differ in what is picked, what is hidden and the join distance.
TEST_F(CountingToolTest, BatchCountMarksEveryShownReferenceOfThePickedBlocksOnce)
{
    platform::MessageRecorder messages;
    // Half a unit to the right of lamp 0, so it falls within a join distance of 1 and outside one
    // of 0. It stays in the drawing for all cases and is hidden where it would disturb.
    const std::size_t twin = AddInsert("LAMP", {100.5, 100}, "0");
    const std::size_t array = AddInsert("LAMP", {100, 200}, "0");
    auto& cells = static_cast<CAD_INSERT&>(*Entity(array)->pEntity);
    // Three columns 30 apart, turned by 90 degrees, run upwards instead of to the right: (100,
    // 200), (100, 230) and (100, 260). Each cell has to get its own mark.
    cells.iCols = 3;
    cells.dbColSpacing = 30;
    cells.dbAngle = 90;
    Show();
    Points withTwin = kShownLamps;
    withTwin.emplace_back(100.5, 100);
    Points withArray = kShownLamps;
    withArray.insert(withArray.end(), {{100, 200}, {100, 230}, {100, 260}});
    // A part of the room counts as the room, so picks -1 and -2 together give one ROOM group with
    // one mark. Picking lamp 3 twice likewise adds nothing. A frozen lamp gives nothing at all,
    // not even marks on the shown lamps of the same block.
    const std::vector<BatchCase> cases{
        {"one lamp picked", {0}, 1, false, {{"LAMP", kShownLamps}}},
        {"a lamp picked twice, the room and a lamp inside it",
         {3, 3, -1, -2},
         1,
         false,
         {{"LAMP", kShownLamps}, {"ROOM", {{600, 350}}}},
         false},
        {"only a part of the room", {-2}, 1, false, {{"ROOM", {{600, 350}}}}},
        {"a lamp within the join distance of another", {0}, 1, true, {{"LAMP", kShownLamps}}},
        {"join distance 0 keeps a lamp half a unit apart", {0}, 0, true, {{"LAMP", withTwin}}},
        {"a frozen lamp only", {-3}, 1, false, {}, false},
        {"nothing picked", {}, 1, false, {}, false},
        {"an array of three turned a quarter", {-4}, 1, false, {{"LAMP", withArray}}},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags are set anew in each case, since the entities keep what the case before left
        // in them.
        Entity(twin)->pEntity->m_bHidden = c.nearTwin ? 0 : 1;
        const bool arrayCase = c.picks == std::vector<int>{-4};
        Entity(array)->pEntity->m_bHidden = arrayCase ? 0 : 1;
        { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = c.joinDistance; m_ctl->SetPrecisionSettings(s); }
        std::vector<CAD_META*> picks;
        for (int p : c.picks)
            picks.push_back(p == -1   ? Entity(m_room)
                            : p == -2 ? NestedLamp()
                            : p == -3 ? Entity(m_frozen[0])
                            : p == -4 ? Entity(array)
                                      : Entity(m_lamps[p]));
        Pick(picks);
        std::map<std::string, SeenGroup> seen;
        std::set<const RowData*> announced;
        m_log->onEvent = [&](DrawingEvent& e) {
            // The row arrives as the event's payload. The pointer is kept to be compared with the
            // group's row at 309, which proves that the row was announced before the groups.
            if (e.GetCode() == 308)
                announced.insert(reinterpret_cast<const RowData*>(e.GetPayload()));
            if (e.GetCode() != 309)
                return;
            // The groups can be read only during this event, so the checks on single marks are
            // done here as well.
            for (const auto& [name, group] : m_ctl->BlockGroups()) {
                std::vector<CCeliangLine*> marks;
                for (const auto& [num, mark] : group.mapElements) {
                    EXPECT_EQ(num, mark->iNum);
                    // At this time the marks do not belong to a row yet; the group's row and its
                    // marks are handed over side by side.
                    EXPECT_EQ(mark->iRowNum, -1);
                    marks.push_back(mark);
                }
                const RowData& row = *group.pRow;
                seen[name] = {PointsOf(marks), row.strMingcheng, row.strDanwei, row.strXGongshi, row.strXishu,
                              row.strGong, announced.count(group.pRow) == 1};
                EXPECT_EQ(group.strBlockName, name);
            }
        };
        m_ctl->AllShushuliang();
        // The handler refers to variables of this pass of the loop, so it must be gone before they
        // are.
        m_log->onEvent = nullptr;

        std::vector<int> codes;
        // One 308 for each block and then a single 309 for all: the lamp and room case expects
        // 308, 308, 309. With one block picked, 324 comes in front, giving 324, 308, 309.
        if (!c.expected.empty()) {
            codes.assign(c.expected.size(), 308);
            codes.push_back(309);
        }
        if (c.oneBlockPicked)
            codes.insert(codes.begin(), 324);
        EXPECT_EQ(m_log->Codes(), codes);
        // Stops the test on a wrong number of groups. A group under a wrong name is caught below,
        // where the lookup makes an empty entry that fails the comparisons.
        ASSERT_EQ(seen.size(), c.expected.size());
        for (const auto& [name, points] : c.expected) {
            const SeenGroup& g = seen[name];
            EXPECT_EQ(g.marks, Sorted(points)) << name;
            EXPECT_EQ(g.name, name);
            EXPECT_EQ(g.unit, "个");
            EXPECT_EQ(g.rule, "个数");
            EXPECT_EQ(g.multiple, "1");
            // The formula is the number of marks written as text: "7" for the plain lamps, "8"
            // with the twin and "10" with the array.
            EXPECT_EQ(g.formula, std::to_string(points.size()));
            EXPECT_TRUE(g.rowAnnounced) << name;
        }
        EXPECT_TRUE(m_ctl->BlockGroups().empty());
    }
}

TEST_F(CountingToolTest, BatchCountNamesTheRowAfterTheItemNameStoredForTheBlock)
{
    // The item name comes from the project's database, so this test needs a project. The batch
    // test above runs without one and gets the block name as the row's name.
    Show();
    UseProject();
    ManageFile store;
    store.Access_WriteBolckName(*m_project.database, "LAMP", "筒灯");
    store.Access_WriteBolckName(*m_project.database, "LAMP", "吸顶灯");
    EXPECT_EQ(store.Access_ReadBolckName(*m_project.database, "LAMP"), "吸顶灯");
    // Writes a pair that is already stored. It must become the latest again, so that the row below
    // is called 筒灯 and not 吸顶灯, which was written in between.
    store.Access_WriteBolckName(*m_project.database, "LAMP", "筒灯");
    std::map<std::string, std::string> names;
    m_log->onEvent = [&](DrawingEvent& e) {
        if (e.GetCode() == 309)
            for (const auto& [block, group] : m_ctl->BlockGroups())
                names[block] = group.pRow->strMingcheng;
    };
    Pick({Entity(m_lamps[0]), Entity(m_room)});
    m_ctl->AllShushuliang();
    // Nothing was stored for the room, so its row falls back to the block's own name.
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"LAMP", "筒灯"}, {"ROOM", "ROOM"}}));
}

// A lamp that a count mark of a row of the block's item stands on was
// counted by a run before: the batch count leaves it, counts the others and
// says how many were new. A mark of another item, one not added yet and
// one deleted in the review count for nothing; with every lamp counted no
// row comes. Nothing picked, the tool says what it needs.
TEST_F(CountingToolTest, BatchCountLeavesLampsCountedForTheItemAndSaysHowManyWereNew)
{
    Show();
    UseProject();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 1; m_ctl->SetPrecisionSettings(s); }
    // No item name is stored for the block here, so its item is "LAMP" itself. Marks of row 5
    // therefore count as its own, and those of row 6 belong to another item.
    AddRow(5, "LAMP");
    AddRow(6, "筒灯");
    std::vector<std::string> reports;
    m_ctl->SetPromptSink([&](const wxString& text) { reports.push_back(platform::ToUtf8(text)); });
    struct Case {
        const char* what;
        // Counted from the start of kShownLamps, so 2 marks the lamps at (100, 100) and (200,
        // 100).
        std::size_t marked;   // the first lamps marked
        int row, reviewFlag;
        std::size_t counted;   // marks the batch count makes (0: no 308, 309)
        const char* report;
    };
    // The report gives the lamps found, the new ones among them and the rows made. Two of seven
    // counted before leaves five new; the number found stays seven in all cases.
    const std::vector<Case> cases{
        {"two counted for the item", 2, 5, 0, 5, "批量数数量：找到图块7个，其中新的5个，生成数据行1行"},
        {"two marked for another item", 2, 6, 0, 7, "批量数数量：找到图块7个，其中新的7个，生成数据行1行"},
        {"two marks not added yet", 2, -1, 0, 7, "批量数数量：找到图块7个，其中新的7个，生成数据行1行"},
        {"two deleted in the review", 2, 5, 1, 7, "批量数数量：找到图块7个，其中新的7个，生成数据行1行"},
        {"every lamp counted", 7, 5, 0, 0, "批量数数量：找到图块7个，都已计数，没有新的图块"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CCeliangLine*> marks;
        for (std::size_t i = 0; i < c.marked; ++i) {
            const auto [x, y] = kShownLamps[i];
            // The mark stands half a unit beside its lamp. With a join distance of 1 it still
            // counts as standing on it, so the match does not need equal coordinates.
            marks.push_back(Element(3, {x + 0.5, y}, {x + 0.5, y}, c.row));
            marks.back()->iDelFlag = c.reviewFlag;
        }
        // The elements were put into the model directly, so the control has to be told before it
        // counts.
        m_ctl->ElementsChanged();
        // Lamp 3 is free in the first four cases and marked in the last one. Picking a lamp that
        // was counted before still selects its block.
        Pick({Entity(m_lamps[3])});
        std::size_t made = 0;
        m_log->onEvent = [&](DrawingEvent& e) {
            if (e.GetCode() == 309)
                for (const auto& [name, group] : m_ctl->BlockGroups())
                    made += group.mapElements.size();
        };
        reports.clear();
        m_ctl->AllShushuliang();
        m_log->onEvent = nullptr;
        EXPECT_EQ(made, c.counted);
        // One block picked: the page is asked for its item first (324).
        EXPECT_EQ(m_log->Codes(), c.counted ? (std::vector<int>{324, 308, 309}) : std::vector<int>{324});
        // The tool may report more than once during a run; the last text is the one compared.
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), c.report);
        // Takes the marks out of both places, whichever one holds them, so that the next case
        // starts with no lamp marked.
        for (CCeliangLine* e : marks) {
            Model().m_mapCeliang.erase(e->iNum);
            m_ctl->RemoveFromCurrentMeasurement(*e);
        }
    }

    platform::MessageRecorder messages;
    Pick({});
    m_ctl->AllShushuliang();
    // The refusal comes before anything else: one message, and no event at all, not even the 324
    // that asks for the item.
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{wxString::FromUTF8("请先选中底图上要数数量的图块！")});
    EXPECT_TRUE(m_log->Codes().empty());
}

// Lines: row 5 along the first lamps, row 6 down through (200, 110)–(200, 300)
// (nearer to (200, 300) than to anything, and 10 from (200, 100), which
// lies on row 5's line), row 7 over the frozen lamps.
class CountingAlongLinesTest : public CountingToolTest {
protected:
    void SetUp() override
    {
        CountingToolTest::SetUp();
        Show();
        UseProject();
        AddRow(5, "灯");
        AddRow(6, "灯");
        AddRow(7, "插座");
        // Passes over the lamps at x = 100 and x = 200 and ends at 250. The lamp at (300, 100) is
        // 50 from its end, beyond the device distance of 20.
        m_row5 = Element(0, {50, 100}, {250, 100}, 5);
        m_row6 = Element(0, {200, 110}, {200, 300}, 6);
        // Only frozen lamps lie within reach of this line, so a group for row 7 would mean that
        // hidden references were counted.
        m_row7 = Element(0, {500, 50}, {500, 350}, 7);
        // Lies on the three lamps at y = 300 but belongs to no row. The lamps at (100, 300) and
        // (300, 300) must therefore stay uncounted, and (200, 300) goes to row 6.
        m_current = Element(0, {50, 300}, {450, 300}, -1);
        { ordaline::WiringSettings s = m_ctl->WiringSettingsNow(); s.fShebei = 20; m_ctl->SetWiringSettings(s); }
        { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 1; m_ctl->SetPrecisionSettings(s); }
        m_ctl->ElementsChanged();
    }
    // Runs a count and returns its groups by row number, copied while 507 is handled since they
    // are empty afterwards. An empty map means that 507 did not come or brought nothing.
    std::map<int, CountGroup> CountWith(const std::function<void()>& op)
    {
        std::map<int, CountGroup> seen;
        m_log->onEvent = [&](DrawingEvent& e) {
            if (e.GetCode() == 507)
                seen = m_ctl->CountGroups();
        };
        op();
        m_log->onEvent = nullptr;
        EXPECT_TRUE(m_ctl->CountGroups().empty());
        return seen;
    }
    void ExpectRowGroups(const std::map<int, CountGroup>& seen)
    {
        // An ASSERT, because the lookups by row number below throw when a row is absent.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(PointsOf(seen.at(5).listElements), (Points{{100, 100}, {200, 100}}));
        EXPECT_EQ(PointsOf(seen.at(6).listElements), (Points{{200, 300}}));
        const CountGroup& g = seen.at(6);
        // The item is named after the counted block and not after the line's row, which is called
        // 灯. Floor, room, system, branch, use and multiple do come from that row.
        EXPECT_EQ(g.strItemName, "LAMP");
        EXPECT_EQ(g.strUnit, "个");
        EXPECT_EQ(std::vector<std::string>({g.strFloor, g.strRoom, g.strSystem, g.strBranch, g.strUse, g.strMultiple}),
                  std::vector<std::string>({"一层", "106", "AL1", "WL6", "照明", "3"}));
        // The groups of all rows arrive with one event; rows are not announced singly as in the
        // batch count.
        EXPECT_EQ(m_log->Codes(), std::vector<int>{507});
    }
    CCeliangLine *m_row5 = nullptr, *m_row6 = nullptr, *m_row7 = nullptr, *m_current = nullptr;
};

TEST_F(CountingAlongLinesTest, SelectedAddedLinesCountTheFirstPickedBlockNearThemOncePerReference)
{
    // The room is the second block picked and must not be counted. The current line selected below
    // with the two added ones must not bring a group either.
    Pick({Entity(m_lamps[2]), Entity(m_room)});
    m_ctl->SelectElements({m_row5, m_row6, m_current}, COrdaline::SelectHow::Replace);
    // Selecting elements sends events too, and the check expects 507 alone.
    m_log->events.clear();
    ExpectRowGroups(CountWith([&] { m_ctl->ShushuliangWithCeliangLin(); }));
}

TEST_F(CountingAlongLinesTest, WithoutAddedLinesAndAPickedBlockTheCountByLinesRefuses)
{
    platform::MessageRecorder messages;
    struct Case {
        const char* what;
        std::vector<CAD_META*> picks;
        std::vector<CCeliangLine*> selected;
    };
    // Added before the picks below are taken, because adding an entity may move the others and
    // leave their pointers stale.
    CAD_META& wall = AddLine({0, 0}, {10, 0});
    // In the second case a lamp is picked too, but after a wall line: the first pick decides. All
    // four cases get the same message, which names both things needed.
    const std::vector<Case> cases{
        {"nothing picked", {}, {m_row5}},
        {"first pick not a block", {&wall, Entity(m_lamps[0])}, {m_row5}},
        {"nothing selected", {Entity(m_lamps[0])}, {}},
        {"only a current line selected", {Entity(m_lamps[0])}, {m_current}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.Clear();
        Pick(c.picks);
        m_ctl->SelectElements(c.selected, COrdaline::SelectHow::Replace);
        m_log->events.clear();
        m_ctl->ShushuliangWithCeliangLin();
        EXPECT_EQ(messages.Texts(), std::vector<wxString>{wxString::FromUTF8("请选中已添加测量线和底图上的设备！")});
        EXPECT_TRUE(m_log->Codes().empty());
    }
}

TEST_F(CountingAlongLinesTest, AllShownAddedLinesCountThePickedBlockAndHiddenLinesDoNot)
{
    // Runs over the lamp at (300, 300) for row 7. If hidden lines counted, a third group would
    // appear and the check for two groups would fail.
    CCeliangLine* hidden = Element(0, {250, 300}, {350, 300}, 7);
    hidden->m_bShown = 0;
    m_ctl->ElementsChanged();
    // The picked lamp itself lies near no shown added line. It names the block to count and gets
    // no mark.
    Pick({Entity(m_lamps[6])});
    ExpectRowGroups(CountWith([&] { m_ctl->ShushuliangWithCeliangAdded(); }));

    Pick({});
    // The returned groups are not needed. CountWith still checks that none are left behind, and
    // the line below that no event was sent.
    CountWith([&] { m_ctl->ShushuliangWithCeliangAdded(); });
    EXPECT_TRUE(m_log->Codes().empty());
}

TEST_F(CountingToolTest, CountByTextAsksTheTextPrefilledAndMarksTheCentresOfEqualOrHoldingTexts)
{
    // The texts follow each other in the model: box + 1 has a trailing blank, box + 2 holds the
    // word within a longer text, box + 3 is another word and box + 4 is frozen.
    const std::size_t box = AddText("配电箱", {100, 400});
    AddText("配电箱 ", {300, 400});
    AddText("1#配电箱", {500, 400});
    AddText("插座", {100, 450});
    AddText("配电箱", {300, 450}, "FROZEN");
    Show();
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 1; m_ctl->SetPrecisionSettings(s); }
    // Rounded in the same way as PointsOf rounds the marks, so that the two lists can be compared
    // for equality.
    auto centreOf = [&](std::size_t i) {
        const CAD_ENTITY& e = *Entity(i)->pEntity;
        return std::make_pair(std::round((e.x1 + e.x2) / 2 * 1e6) / 1e6, std::round((e.y1 + e.y2) / 2 * 1e6) / 1e6);
    };
    struct Case {
        const char* what;
        bool contains;
        int answer;
        std::vector<std::size_t> texts;   // entities whose centres are marked
    };
    // A trailing blank does not stop a text from being equal, while "1#配电箱" matches only when
    // holding is enough. The frozen text is in none of the lists, although its word is the same.
    const std::vector<Case> cases{
        {"equal", false, wxID_OK, {box, box + 1}},
        {"holding", true, wxID_OK, {box, box + 1, box + 2}},
        {"cancelled", true, wxID_CANCEL, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two texts are picked, and the prefilled word must be that of the first pick, 插座.
        Pick({Entity(box + 3), Entity(box)});
        wxString prefill;
        // Queued before the tool is called, because that call does not return while its dialog is
        // open. The dialog's own event loop then runs this and closes it.
        wxTheApp->CallAfter([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<ordaline::counting::CDialogCountText*>(w)) {
                    auto* text = testsupport::FindControl<wxTextCtrl>(dialog, dialog->IDC_TEXT);
                    prefill = text->GetValue();
                    text->SetValue(wxString::FromUTF8("配电箱"));
                    testsupport::FindControl<wxCheckBox>(dialog, dialog->IDC_CONTAINS)->SetValue(c.contains);
                    // Sends the click for the button with the answer's id, so agreeing and
                    // cancelling go through the same steps.
                    wxCommandEvent click(wxEVT_BUTTON, c.answer);
                    dialog->FindWindow(c.answer)->GetEventHandler()->ProcessEvent(click);
                }
        });
        std::map<std::string, NamedGroup> seen;
        m_log->onEvent = [&](DrawingEvent& e) {
            if (e.GetCode() == 508)
                seen = m_ctl->NamedGroups();
        };
        m_ctl->ShushuliangWidthText();
        m_log->onEvent = nullptr;

        // Holds for the cancelled case too, as the prefilled text is read before the button is
        // pressed.
        EXPECT_EQ(prefill, wxString::FromUTF8("插座"));
        EXPECT_TRUE(m_ctl->NamedGroups().empty());
        // The dialog asked for the count items' lists as it opened.
        if (c.texts.empty()) {
            EXPECT_EQ(m_log->Codes(), std::vector<int>{305});
            continue;
        }
        EXPECT_EQ(m_log->Codes(), (std::vector<int>{305, 508}));
        // One group under the word typed in, even when a longer text such as "1#配电箱" is among the
        // marked ones.
        ASSERT_EQ(seen.size(), 1u);
        const NamedGroup& g = seen.at("配电箱");
        EXPECT_EQ(g.strItemName, "配电箱");
        EXPECT_EQ(g.strUnit, "个");
        Points expected;
        for (std::size_t i : c.texts)
            expected.push_back(centreOf(i));
        EXPECT_EQ(PointsOf(g.listElements), Sorted(expected));
    }
}

TEST_F(CountingToolTest, SelectingTheSameItemTakesMarksOfRowsOfThatNameOrOnTheSameBlock)
{
    Show();
    UseProject();
    AddRow(5, "灯");
    AddRow(6, "灯");
    AddRow(7, "插座");
    CCeliangLine* lamp5 = Element(3, {100, 100}, {100, 100}, 5);
    CCeliangLine* lamp6 = Element(3, {200, 100}, {200, 100}, 6);
    Element(3, {300, 100}, {300, 100}, 7);
    // Belongs to row 6 like lamp6 but is hidden, so it must not join the selection.
    CCeliangLine* hidden6 = Element(3, {400, 100}, {400, 100}, 6);
    hidden6->m_bShown = 0;
    Element(0, {0, 0}, {50, 0}, 5);   // a line of the same row is no mark
    CCeliangLine* onLamp = Element(3, {100, 300}, {100, 300}, -1);
    CCeliangLine* onLamp2 = Element(3, {300, 300}, {300, 300}, -1);
    Element(3, {600, 350}, {600, 350}, -1);   // on the room
    Element(3, {20, 20}, {20, 20}, -1);       // on nothing
    { ordaline::PrecisionSettings s = m_ctl->PrecisionSettingsNow(); s.fDianDian = 1; m_ctl->SetPrecisionSettings(s); }
    m_ctl->ElementsChanged();

    struct Case {
        const char* what;
        std::vector<CCeliangLine*> first, expected;
    };
    // The first selected mark decides. A mark with a row takes the shown marks of rows with the
    // same name, here rows 5 and 6. One without a row takes the other rowless marks on the same
    // block, and lamp6 drops out although it was selected and stands on a lamp.
    const std::vector<Case> cases{
        {"added", {lamp5}, {lamp5, lamp6}},
        {"not added", {onLamp2, lamp6}, {onLamp, onLamp2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_ctl->QuXiaoXuanZe();
        m_ctl->SelectElements(c.first, COrdaline::SelectHow::Replace);
        m_log->events.clear();
        m_ctl->SelectCeliangSehbei();
        const std::vector<CCeliangLine*> list = m_ctl->SelectedElements();
        // Compared as sets, since the order of the selection is not part of the rule.
        std::set<CCeliangLine*> selected(list.begin(), list.end());
        EXPECT_EQ(selected, std::set<CCeliangLine*>(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(m_log->Codes(), (std::vector<int>{150, 318}));
    }
}

// The join distance holds across the edges and corners of the sieve's grid
// cells (four tolerances wide) and on both sides of the origin.
TEST(CountingPointSieve, KeepsAPointOnlyWhenNoKeptOneLiesWithinTheTolerance)
{
    struct Case {
        const char* what;
        double tolerance;
        std::vector<CadPoint> offered;
        std::vector<bool> kept;
    };
    // Only kept points block others: (8.6, 8.6) is 0.99 from (7.9, 7.9) and is refused, then (8.7,
    // 8.7) is kept at 1.13 although the refused point is closer. A distance equal to the tolerance
    // still refuses, as (0, 1) shows. A point with NaN is refused and does not block the next one.
    const std::vector<Case> cases{
        {"across a cell edge", 1, {{3.9, 0}, {4.1, 0}, {5.2, 0}}, {true, false, true}},
        {"across a corner", 1, {{7.9, 7.9}, {8.6, 8.6}, {8.7, 8.7}}, {true, false, true}},
        {"around the origin", 1, {{0, 0}, {-0.5, -0.5}, {-1.01, 0}, {0, 1}}, {true, false, true, false}},
        {"far apart in a large drawing", 1, {{1e9, -1e9}, {1e9 + 2, -1e9}, {1e9 + 1, -1e9}}, {true, true, false}},
        {"no tolerance keeps all but repeats", 0, {{5, 5}, {5, 5}, {5.000001, 5}}, {true, false, true}},
        {"a point that is not one", 1, {{std::nan(""), 0}, {0, 0}}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sieve for each case, because the answer depends on what was offered before.
        ordaline::counting::PointSieve sieve(c.tolerance);
        std::vector<bool> kept;
        for (const CadPoint& p : c.offered)
            kept.push_back(sieve.Add(p));
        EXPECT_EQ(kept, c.kept);
    }
    // Grown from empty past its first table, as a count of many devices grows it.
    ordaline::counting::PointSieve grown(0.5);
    int keptCount = 0;
    // Neighbours are at least 1 apart in x, twice the tolerance, so all 5000 must be kept.
    for (int i = 0; i < 5000; ++i)
        keptCount += grown.Add({i * 1.0, (i % 7) * 1.0}) ? 1 : 0;
    // These points lie 0.3 beside kept ones, within the tolerance. A kept point lost while the
    // table grew would let its neighbour in.
    for (int i = 0; i < 5000; ++i)
        EXPECT_FALSE(grown.Add({i + 0.3, (i % 7) * 1.0})) << i;
    EXPECT_EQ(keptCount, 5000);
}

}  // namespace
