// Dragging nodes of the project tree: the drop rule, moves of projects and
// directories with the register rewritten, drawings reordered with their
// records kept whole, and the register rewrite on its own.
#include "app/manager/ManagerFixture.h"
#include "settings/store/ProjectRegister.h"

#include <algorithm>

using namespace managertest;

namespace {

using K = TreeNodeKind;
using A = DropAction;

// DecideDrop depends on its arguments alone, so the rule is tested without a tree. The root has
// depth 0 and its children depth 1. A drawing has depth 2 in a project under the root and 3 in a
// project inside a directory.
TEST(DecideDrop, FollowsTheDropTable)
{
    struct DropCase {
        K dragged;
        int draggedDepth;
        K target;
        int targetDepth;
        bool sameParent;
        A expected;
    };
    // Same kinds can give different results by depth: a directory goes after a project at depth 1
    // but is refused at depth 2, where it would end up inside another directory. A table is
    // refused when dragged, yet it is a valid target for a drawing of the same project.
    const DropCase cases[] = {
        // project under the root
        {K::Project, 1, K::None, 0, false, A::IntoLast},
        {K::Project, 1, K::Root, 0, false, A::IntoLast},
        {K::Project, 1, K::Project, 1, true, A::After},
        {K::Project, 1, K::Directory, 1, true, A::IntoLast},
        {K::Project, 1, K::Project, 2, false, A::After},
        {K::Project, 1, K::Drawing, 2, false, A::Nothing},
        {K::Project, 1, K::Table, 2, false, A::Nothing},
        // directory
        {K::Directory, 1, K::Root, 0, false, A::IntoLast},
        {K::Directory, 1, K::Project, 1, true, A::After},
        {K::Directory, 1, K::Directory, 1, true, A::After},
        {K::Directory, 1, K::Project, 2, false, A::Nothing},
        // project in a directory
        {K::Project, 2, K::None, 0, false, A::IntoLast},
        {K::Project, 2, K::Project, 1, false, A::After},
        {K::Project, 2, K::Directory, 1, false, A::IntoLast},
        {K::Project, 2, K::Project, 2, true, A::After},
        // drawings stay with their project
        {K::Drawing, 2, K::Drawing, 2, true, A::ReorderDrawing},
        {K::Drawing, 3, K::Table, 3, true, A::ReorderDrawing},
        {K::Drawing, 2, K::Drawing, 2, false, A::Nothing},
        {K::Drawing, 2, K::Project, 1, false, A::Nothing},
        {K::Drawing, 2, K::None, 0, false, A::Nothing},
        // tables and the root are never moved
        {K::Table, 2, K::Project, 1, false, A::Nothing},
        {K::Table, 2, K::Table, 2, true, A::Nothing},
        {K::Root, 0, K::Directory, 1, false, A::Nothing},
    };
    for (const DropCase& c : cases) {
        // Names the failing row in the output by the numbers of its kinds and their depths, as all
        // rows share one expectation.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.dragged) << "@" << c.draggedDepth << " -> "
                                        << static_cast<int>(c.target) << "@" << c.targetDepth);
        EXPECT_EQ(DecideDrop(c.dragged, c.draggedDepth, c.target, c.targetDepth, c.sameParent), c.expected);
    }
}

TEST(DragScroll, ScrollsFasterFurtherPastTheEdge)
{
    // A line every 240 ms just inside the edge zone, every 40 ms from 90
    // pixels past the edge on.
    EXPECT_EQ(CXTreeCtrl::ScrollPeriod(1) * CXTreeCtrl::kScrollTickMs, 240);
    // A period is a number of ticks between two lines. With a tick of 40 ms the expected values
    // fit 6 - n / 20 in whole numbers, held at 1 or more: 19 gives 6, 20 gives 5, 99 gives 2, and
    // both 100 and 1000 give 1.
    EXPECT_EQ(CXTreeCtrl::ScrollPeriod(19), 6);
    EXPECT_EQ(CXTreeCtrl::ScrollPeriod(20), 5);
    EXPECT_EQ(CXTreeCtrl::ScrollPeriod(99) * CXTreeCtrl::kScrollTickMs, 80);
    EXPECT_EQ(CXTreeCtrl::ScrollPeriod(100) * CXTreeCtrl::kScrollTickMs, 40);
    EXPECT_EQ(CXTreeCtrl::ScrollPeriod(1000), 1);
}

// Runs the register functions on an empty in-memory database, with no tree or window involved.
class RegisterTest : public testing::Test {
protected:
    RegisterTest() : db(platform::Database::Open(":memory:", platform::OpenMode::ReadWriteCreate))
    {
        // Flag 1 marks a directory, which has a name, and flag 0 a project under the root, which
        // has a path. A member row is tied to its directory only by the name, and the order shown
        // is the order of the rowids.
        db.Execute("CREATE TABLE Set_Mulu (strFlag TEXT DEFAULT '', strName TEXT DEFAULT '', strPath TEXT DEFAULT '');"
                   "CREATE TABLE Set_Mulu_Gongcheng (strName TEXT DEFAULT '', strPath TEXT DEFAULT '');");
    }
    // Returns the first column only, so callers join the columns they want to compare into one
    // text.
    std::vector<std::string> All(const char* sql)
    {
        std::vector<std::string> values;
        auto query = db.Prepare(sql);
        while (query.Step())
            values.push_back(query.GetText(0));
        return values;
    }
    platform::Database db;
};

TEST_F(RegisterTest, RewriteStoresTheNewOrderAndKeepsRowsItCannotPlace)
{
    db.Execute("INSERT INTO Set_Mulu VALUES ('0', 'root name', '/p/a'), ('1', 'D', ''), ('0', '', '/p/lost'),"
               "('1', 'X', '');"
               "INSERT INTO Set_Mulu_Gongcheng VALUES ('D', '/p/b'), ('D', '/p/gone'), ('Z', '/p/z');");
    // One entry for each Set_Mulu row. Z has a member row but no directory row, so it adds none.
    ASSERT_EQ(ReadProjectRegister(db).size(), 4u);
    // The tree shows D first now, with a moved into it, and lacks X, the lost
    // and gone folders and the unregistered directory Z.
    std::vector<RegisterEntry> layout(1);
    layout[0].bDirectory = true;
    layout[0].strName = "D";
    // The order in this list is the order to be stored. Since a now appears here, its old row
    // under the root has to go.
    layout[0].listMembers = {"/p/b", "/p/a"};
    RewriteProjectRegister(db, layout);
    // Placed entries come first in layout order, then the rows the layout does not mention, in
    // their old order. So D leads, followed by the lost project and X, and the row of a is gone.
    EXPECT_EQ(All("SELECT strFlag || '|' || strName || '|' || strPath FROM Set_Mulu ORDER BY rowid"),
              (std::vector<std::string>{"1|D|", "0||/p/lost", "1|X|"}));
    // The same rule holds for members: b and a as laid out, then the folder missing from the
    // layout, then the rows of the unregistered directory.
    EXPECT_EQ(All("SELECT strName || '|' || strPath FROM Set_Mulu_Gongcheng ORDER BY rowid"),
              (std::vector<std::string>{"D|/p/b", "D|/p/a", "D|/p/gone", "Z|/p/z"}));

    // Back to the root: the row's stored name comes along.
    layout.push_back({});
    // Moving a project takes two changes to the layout: an entry of its own under the root, and
    // its removal from the directory's members.
    layout[1].strPath = "/p/a";
    layout[0].listMembers = {"/p/b"};
    // Gives an unplaced row a name, to show that a rewrite carries it over.
    db.Execute("UPDATE Set_Mulu SET strName='kept' WHERE strPath='/p/lost'");
    RewriteProjectRegister(db, layout);
    // a returns with an empty name, because its "root name" went with the row that the first
    // rewrite dropped. The unplaced rows again follow the placed ones.
    EXPECT_EQ(All("SELECT strFlag || '|' || strName || '|' || strPath FROM Set_Mulu ORDER BY rowid"),
              (std::vector<std::string>{"1|D|", "0||/p/a", "0|kept|/p/lost", "1|X|"}));
}

TEST_F(RegisterTest, RenamesAndAdditionsKeepDirectoryNamesUnique)
{
    EXPECT_TRUE(AddRegisterDirectory(db, "D"));
    EXPECT_FALSE(AddRegisterDirectory(db, "D"));
    AddRegisterDirectoryProject(db, "D", "/p/b");
    AddRegisterRootProject(db, "/p/a");
    EXPECT_TRUE(AddRegisterDirectory(db, "E"));
    // E exists, so this is refused and D keeps its name, which the next rename relies on.
    EXPECT_FALSE(RenameRegisterDirectory(db, "D", "E"));
    // Has to reach the member rows as well, since they know their directory only by name. The
    // check on the members of F below would fail otherwise.
    EXPECT_TRUE(RenameRegisterDirectory(db, "D", "F"));
    MoveRegisterProjectPath(db, "/p/b", "/p/b2");
    const std::vector<RegisterEntry> entries = ReadProjectRegister(db);
    // Refused calls leave no row behind: the three entries are F, the project a and E, in the
    // order they were added.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].strName, "F");
    EXPECT_EQ(entries[0].listMembers, std::vector<std::string>{"/p/b2"});
    EXPECT_FALSE(entries[1].bDirectory);
    EXPECT_EQ(entries[1].strPath, "/p/a");
    EXPECT_EQ(entries[2].strName, "E");
}

// Starts each test from the same tree: project A with three drawings, directory D holding B, and
// project C with one drawing.
class ManagerDragTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        a = MakeProject("A", {"一层", "二层", "三层"});
        b = MakeProject("B");
        c = MakeProject("C", {"甲"});
        // Written before Start so that the tree is built from it. a, b and c hold the project
        // paths as the register stores them.
        WriteRegister([&](platform::Database& db) {
            AddRoot(db, a);
            AddDirectory(db, "D", {b});
            AddRoot(db, c);
        });
        Start();
    }

    // The stored top level in row order, to be compared with the labels under the tree's root.
    std::vector<std::string> Mulu()
    {
        return Column("SELECT strFlag || '|' || strName || '|' || strPath FROM Set_Mulu ORDER BY rowid");
    }
    std::vector<std::string> Members()
    {
        return Column("SELECT strName || '|' || strPath FROM Set_Mulu_Gongcheng ORDER BY rowid");
    }

    // Every column of every Drawing record, in drawing order.
    std::vector<std::map<std::string, std::string>> DrawingRecords(Project& project)
    {
        std::vector<std::map<std::string, std::string>> records;
        auto query = project.Db().Prepare("SELECT * FROM Drawing ORDER BY iShunxu");
        while (query.Step()) {
            std::map<std::string, std::string>& record = records.emplace_back();
            // The position column is left out because a reorder changes it. The place in the
            // result shows the order, so a moved record must otherwise be equal in each column.
            for (int i = 0; i < query.ColumnCount(); ++i)
                if (query.ColumnName(i) != "iShunxu")
                    record[query.ColumnName(i)] = query.GetText(i);
        }
        return records;
    }

    std::string a, b, c;
};

TEST_F(ManagerDragTest, AProjectDraggedIntoADirectoryMovesThereInTheRegister)
{
    Drag(Find({"A"}), IconPoint(Find({"D"})));
    EXPECT_FALSE(Tree()->IsDragging());
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"D", "C"}));
    EXPECT_EQ(Labels(Find({"D"})), (std::vector<std::string>{"B", "A"}));
    // The moved project keeps its subtree and stays what it was.
    EXPECT_EQ(Labels(Find({"D", "A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "二层", "三层"}));
    // Compares pointers, so the moved node must still lead to the same drawing object and not
    // merely carry the same label.
    EXPECT_EQ(Pane()->FindTreeItemObject(Find({"D", "A", "二层"})).drawing, FindProject("A")->FindDrawing("二层"));
    EXPECT_EQ(Tree()->GetSelection(), Find({"D", "A"}));
    // The move shows in both tables: the row of a leaves the top level and a member row is added
    // behind that of B.
    EXPECT_EQ(Mulu(), (std::vector<std::string>{"1|D|", "0||" + c}));
    EXPECT_EQ(Members(), (std::vector<std::string>{"D|" + b, "D|" + a}));

    // Out again through the strip at the left edge: under the root, last.
    const wxRect rect = LabelRect(Find({"D", "A"}));
    // The height is that of the dragged node's own row, so only the strip makes this differ from a
    // drop on itself.
    Drag(Find({"D", "A"}), wxPoint(CXTreeCtrl::kLeftStripPx / 2, rect.y + rect.height / 2));
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"D", "C", "A"}));
    EXPECT_EQ(Mulu(), (std::vector<std::string>{"1|D|", "0||" + c, "0||" + a}));
    EXPECT_EQ(Members(), (std::vector<std::string>{"D|" + b}));

    // A directory placed after a project takes its projects along.
    Drag(Find({"D"}), IconPoint(Find({"A"})));
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"C", "A", "D"}));
    EXPECT_EQ(Mulu(), (std::vector<std::string>{"0||" + c, "0||" + a, "1|D|"}));
    // Unchanged by the directory's move, because members are tied to it by name and not by
    // position.
    EXPECT_EQ(Members(), (std::vector<std::string>{"D|" + b}));
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(ManagerDragTest, ADrawingMovesWithinItsProjectAndKeepsItsRecord)
{
    Project& project = *FindProject("A");
    Click(Find({"A"}));
    ASSERT_TRUE(project.database.has_value());
    // Taken before the first move; the later expectations are rearrangements of these three
    // records.
    const auto before = DrawingRecords(project);

    // Onto the summary table node: to the front.
    Drag(Find({"A", "三层"}), IconPoint(Find({"A", "工程量汇总表"})));
    // The tables keep their places ahead of the drawings, so the front means the first place among
    // the drawings.
    EXPECT_EQ(Labels(Find({"A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "三层", "一层", "二层"}));
    auto after = DrawingRecords(project);
    // The third record now leads and the other two keep their order, each with its whole content.
    EXPECT_EQ(after, (std::vector<std::map<std::string, std::string>>{before[2], before[0], before[1]}));
    // The project's list in memory has to follow the database, or the two would disagree about the
    // order.
    ASSERT_EQ(project.listDrawing.size(), 3u);
    EXPECT_EQ(project.listDrawing[0]->strName, "三层");

    // After another drawing.
    Drag(Find({"A", "三层"}), IconPoint(Find({"A", "二层"})));
    EXPECT_EQ(Labels(Find({"A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "二层", "三层"}));
    // Dropping the third drawing behind the second restores the first order, so the records must
    // equal the snapshot again.
    EXPECT_EQ(DrawingRecords(project), before);

    // Refused drops change nothing: onto another project's drawing, a table
    // dragged, a project onto a drawing.
    Click(Find({"C"}));
    // The target is a drawing too, but it has another parent, and that alone makes the drop
    // refused.
    Drag(Find({"A", "一层"}), IconPoint(Find({"C", "甲"})));
    Drag(Find({"A", "工程量汇总表"}), IconPoint(Find({"C"})));
    Drag(Find({"C"}), IconPoint(Find({"A", "一层"})));
    EXPECT_EQ(Labels(Find({"A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "二层", "三层"}));
    EXPECT_EQ(Labels(Find({"C"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "甲"}));
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"A", "D", "C"}));
    EXPECT_EQ(DrawingRecords(project), before);
    EXPECT_EQ(Mulu(), (std::vector<std::string>{"0||" + a, "1|D|", "0||" + c}));
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(ManagerDragTest, APressFollowedAtOnceByADragStartsNoDrag)
{
    const wxPoint start = IconPoint(Find({"A"}));
    Mouse(wxEVT_LEFT_DOWN, start, true);
    // The pointer moves 8 pixels in all with no time passing after the press. The same steps do
    // start a drag in the tests that wait 100 ms first, so here it is the time that counts, not
    // the distance.
    for (int step = 1; step <= 4; ++step)
        Mouse(wxEVT_MOTION, start + wxPoint(0, 2 * step), true);
    EXPECT_FALSE(Tree()->IsDragging());
    Mouse(wxEVT_LEFT_UP, start, false);
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"A", "D", "C"}));

    // Dropping a node on itself changes nothing either.
    Drag(Find({"A"}), IconPoint(Find({"A"})) + wxPoint(0, 1));
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"A", "D", "C"}));
    EXPECT_EQ(Mulu(), (std::vector<std::string>{"0||" + a, "1|D|", "0||" + c}));
}

// A click is a press and a release without a drag: a press that becomes a
// drag neither opens the project nor makes it current; a press and release
// in place does.
TEST_F(ManagerDragTest, APressThatBecomesADragOpensNothing)
{
    // The pointer stays valid across the move, as the move changes the tree and the register but
    // keeps the project object. The last checks compare against it.
    Project* projectA = FindProject("A");
    ASSERT_NE(projectA, nullptr);
    Drag(Find({"A"}), IconPoint(Find({"D"})));
    // Gives a click that is handled late the time to show up before its absence is checked.
    testsupport::RunEventLoopFor(100ms);
    ASSERT_EQ(Labels(Find({"D"})), (std::vector<std::string>{"B", "A"}));
    EXPECT_FALSE(projectA->database.has_value());
    EXPECT_EQ(Pane()->m_pCurProject, nullptr);
    EXPECT_TRUE(Rows().empty());

    // Dropped where it was taken: still no click.
    Drag(Find({"D", "A"}), IconPoint(Find({"D", "A"})) + wxPoint(0, 1));
    testsupport::RunEventLoopFor(100ms);
    EXPECT_FALSE(projectA->database.has_value());

    // The counterpart to the drags: the same node opens on a plain click, so the checks above do
    // not pass merely because it cannot be opened.
    Click(Find({"D", "A"}));
    EXPECT_TRUE(projectA->database.has_value());
    EXPECT_EQ(Pane()->m_pCurProject, projectA);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程路径|" + a, "2|图纸数量|3"}));
}

TEST_F(ManagerDragTest, HoldingANodeWhileDraggingOpensIt)
{
    // Closed first, so that its opening can be seen.
    Tree()->Collapse(Find({"D"}));
    const wxPoint start = IconPoint(Find({"C"}));
    Mouse(wxEVT_LEFT_DOWN, start, true);
    // Without this pause the motion below would start no drag.
    testsupport::RunEventLoopFor(100ms);
    for (int step = 1; step <= 4; ++step)
        Mouse(wxEVT_MOTION, start + wxPoint(0, 2 * step), true);
    ASSERT_TRUE(Tree()->IsDragging());
    Mouse(wxEVT_MOTION, IconPoint(Find({"D"})), true);
    EXPECT_EQ(Tree()->GetDropItem(), Find({"D"}));
    // Reaching the node is not enough; it is still closed right after the motion.
    EXPECT_FALSE(Tree()->IsExpanded(Find({"D"})));
    // No mouse event is sent while this waits, so the opening must come from time passing with the
    // pointer at rest.
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return Tree()->IsExpanded(Find({"D"})); }, 3s));
    Mouse(wxEVT_LEFT_UP, IconPoint(Find({"D"})), false);
    testsupport::RunEventLoopFor(50ms);
    // Opening the directory does not end the drag: the release still drops C into it, behind B.
    EXPECT_EQ(Labels(Find({"D"})), (std::vector<std::string>{"B", "C"}));
}

class ManagerScrollTest : public ManagerTest {};

TEST_F(ManagerScrollTest, DraggingAtTheLowerEdgeScrollsAndDropsOnTheLastShownNode)
{
    // Enough rows to overflow the window, so there is something to scroll. All are directories
    // under the root, so a drop on any other one places the dragged one after it.
    WriteRegister([&](platform::Database& db) {
        for (int d = 0; d < 80; ++d)
            AddDirectory(db, "目录" + std::to_string(d), {});
    });
    Start();
    const wxTreeItemId first = Tree()->GetFirstVisibleItem();
    const wxPoint start = IconPoint(Find({"目录0"}));
    Mouse(wxEVT_LEFT_DOWN, start, true);
    testsupport::RunEventLoopFor(100ms);
    for (int step = 1; step <= 4; ++step)
        Mouse(wxEVT_MOTION, start + wxPoint(0, 2 * step), true);
    ASSERT_TRUE(Tree()->IsDragging());
    // Two pixels above the lower border, which lies inside the zone where scrolling starts.
    const wxPoint bottom(start.x, Tree()->GetClientSize().y - 2);
    Mouse(wxEVT_MOTION, bottom, true);
    // The pointer stays still here, so the scrolling has to go on without further motion events.
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return Tree()->GetFirstVisibleItem() != first; }, 3s));
    // Read after the scrolling, because the node under a resting pointer changes as the rows move.
    const wxTreeItemId target = Tree()->GetDropItem();
    ASSERT_TRUE(target.IsOk());
    // Kept as text, so that the node can be found again in the label list after the drop. The
    // labels are unique.
    const std::string targetLabel = platform::ToUtf8(Tree()->GetItemText(target));
    Mouse(wxEVT_LEFT_UP, bottom, false);
    testsupport::RunEventLoopFor(50ms);
    // The directory now follows the node it was dropped on, in the tree and
    // in the register.
    const std::vector<std::string> labels = Labels(Tree()->GetRootItem());
    const auto at = std::find(labels.begin(), labels.end(), targetLabel);
    ASSERT_NE(at, labels.end());
    // The target must have a follower before the next line reads it.
    ASSERT_NE(at + 1, labels.end());
    EXPECT_EQ(*(at + 1), "目录0");
    // Compares the whole order, so a row lost or misplaced elsewhere by the drop would show as
    // well.
    EXPECT_EQ(Column("SELECT strName FROM Set_Mulu ORDER BY rowid"), labels);
}

}  // namespace
