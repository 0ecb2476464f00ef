// Renaming directories, projects and drawings in the tree, with the checks
// and messages of each kind.
#include "app/manager/ManagerFixture.h"
#include "app/MainFrame.h"
#include "ui/CommandIds.h"
#include "ui/MenuResources.h"
#include "project/ProjectNameFile.h"
#include "drawing/ChildFrame.h"
#include "tables/TableFrame.h"

#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using namespace managertest;

namespace {

// Renames nodes of a started program's project tree through the label editor and compares what the
// change left in the tree, the project objects, the project database, the name file, the folder
// and the register. SetUp registers project A with two drawings at the root, B in directory D, and
// an empty directory F. A project is clicked before its rename because the click opens its
// database, which StoredProjectName then reads. Refusals show in the message recorder, so tests
// clear it between attempts whose messages they compare.
class ManagerRenameTest : public ManagerTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it empties the application's lists, which outlive a test
        // and would otherwise reach this start.
        ManagerTest::SetUp();
        a = MakeProject("A", {"一层", "二层"});
        b = MakeProject("B");
        // Row order matters: the tree lists A, D, F in the order inserted here, and the tests
        // compare that order.
        WriteRegister([&](platform::Database& db) {
            AddRoot(db, a);
            AddDirectory(db, "D", {b});
            AddDirectory(db, "F", {});
        });
        // Start comes last, since the tree is built from the folders and register rows written
        // above.
        Start();
    }

    // Types `text` into the node's label editor and presses Enter; false
    // when the node refuses editing.
    bool Rename(const wxTreeItemId& item, const char* text)
    {
        // A null editor means the node takes no edit at all. A name turned down later still counts
        // as true here, so callers look at messages and names to tell a refusal from a change.
        wxTextCtrl* editor = Tree()->EditLabel(item);
        if (!editor)
            return false;
        editor->SetValue(U(text));
        // The second argument is discardChanges: false accepts the typed text, while true would
        // cancel the edit.
        Tree()->EndEditLabel(item, false);
        testsupport::RunEventLoopFor(30ms);
        return true;
    }

    // Reads the name from the database rather than from the object, so a change made in memory
    // alone is noticed. Gives an empty string when the table has no row.
    std::string StoredProjectName(Project& project)
    {
        auto query = project.Db().Prepare("SELECT strName FROM Project");
        return query.Step() ? query.GetText(0) : std::string();
    }

    // Folder paths as they were before the start. A rename does not update them, so they serve as
    // the old path in the checks.
    std::string a, b;
};

TEST_F(ManagerRenameTest, AProjectNameWithARefusedCharacterChangesNothing)
{
    Project* project = FindProject("A");
    Click(Find({"A"}));
    // One item serves the whole loop because a refused rename leaves the node in place.
    const wxTreeItemId item = Find({"A"});
    const wxString refusal = U("名称中不能包含以下字符\\/'\":*?<>|【】()");
    // The characters are strings, not char values, because 【 and 】 take several bytes in UTF-8.
    // They are tried one at a time, as in "A/x".
    for (const char* character : {"\\", "/", "'", "\"", ":", "*", "?", "<", ">", "|", "【", "】", "(", ")"}) {
        SCOPED_TRACE(character);
        m_messages.Clear();
        ASSERT_TRUE(Rename(item, (std::string("A") + character + "x").c_str()));
        EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{refusal});
        EXPECT_EQ(Tree()->GetItemText(item), "A");
        EXPECT_EQ(project->strName, "A");
        EXPECT_EQ(StoredProjectName(*project), "A");
    }
    // A character the name file cannot hold, and a control character, are
    // refused as well.
    for (const char* name : {"A\xF0\x9F\x98\x80", "A\tx"}) {
        m_messages.Clear();
        ASSERT_TRUE(Rename(item, name));
        // Checks that one message came, whatever its wording.
        EXPECT_EQ(m_messages.Texts().size(), 1u) << name;
        EXPECT_EQ(project->strName, "A");
    }
    EXPECT_EQ(project->strFolder, a);
    EXPECT_TRUE(fs::is_directory(a));
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu WHERE strFlag='0'"), std::vector<std::string>{a});
}

TEST_F(ManagerRenameTest, AProjectRenameMovesItsFolderAndItsRegisterRows)
{
    // The same object is read after the rename, so the test also requires that the project is
    // renamed in place and not replaced by a new one.
    Project* project = FindProject("A");
    Click(Find({"A"}));
    // The type tag is not part of the name.
    ASSERT_TRUE(Rename(Find({"A"}), "新A【电】"));
    EXPECT_TRUE(m_messages.Shown().empty());
    const std::string moved = (Folder() / "projects" / fs::path("新A")).string();
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"新A", "D", "F"}));
    EXPECT_EQ(project->strName, "新A");
    EXPECT_EQ(project->strFolder, moved);
    EXPECT_FALSE(fs::exists(a));
    const ProjectNameFileContent nameFile = ReadProjectNameFile(moved);
    EXPECT_EQ(nameFile.strName, "新A");
    // The typed tag 【电】 does not alter the type: the name file still holds the one MakeProject
    // gave.
    EXPECT_EQ(nameFile.strProjectType, "装修");
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu WHERE strFlag='0'"), std::vector<std::string>{moved});
    ASSERT_TRUE(project->database.has_value());  // open again, on the new folder
    EXPECT_EQ(StoredProjectName(*project), "新A");

    // A project in a directory: its directory row follows.
    Click(Find({"D", "B"}));
    ASSERT_TRUE(Rename(Find({"D", "B"}), "乙"));
    // B is registered through its directory, so its path stands in Set_Mulu_Gongcheng. The
    // directory name D stays and the path alone changes.
    EXPECT_EQ(Column("SELECT strName || '|' || strPath FROM Set_Mulu_Gongcheng"),
              std::vector<std::string>{"D|" + (Folder() / "projects" / fs::path("乙")).string()});

    // The same name with a tag added is no change at all.
    ASSERT_TRUE(Rename(Find({"新A"}), "新A【水】"));
    // The recorder was not cleared in this test, so this covers the earlier renames as well.
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(project->strFolder, moved);
}

TEST_F(ManagerRenameTest, WindowsClosedByTheUserLeaveTheProjectFreeToMove)
{
    Project* project = FindProject("A");
    DoubleClick(Find({"A", "一层"}));
    DoubleClick(Find({"A", "工程量汇总表"}));
    // Three windows: the manager, the drawing and the table.
    ASSERT_EQ(m_mainFrame->ChildFrames().size(), 3u);

    // Finds the open child window of the wanted class and makes it active. The null pointer passed
    // in carries just the type, which decltype turns into the cast's target.
    auto activate = [&](auto* typed) -> wxMDIChildFrame* {
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (dynamic_cast<decltype(typed)>(child)) {
                child->Activate();
                EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return m_mainFrame->GetActiveChild() == child; }, 5s));
                return child;
            }
        return nullptr;
    };

    // The table window by 文件 > 关闭 of its menu.
    ASSERT_NE(activate(static_cast<CTableFrame*>(nullptr)), nullptr);
    // This menu bar is a separate copy built from the table window's resource; it supplies the
    // item's id and owning menu for a made-up click.
    std::unique_ptr<wxMenuBar> tableMenus(frame::CreateMenuBar(cmd::IDR_TABLE));
    wxMenu* owner = nullptr;
    wxMenuItem* close = tableMenus->FindItem(cmd::MenuId(cmd::ID_CLOSE_CHILD), &owner);
    ASSERT_NE(close, nullptr);
    wxCommandEvent click(wxEVT_MENU, close->GetId());
    click.SetEventObject(owner);
    // The event enters at the main frame and names no child window, so the table window had to be
    // made active first.
    m_mainFrame->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return m_mainFrame->ChildFrames().size() == 2u; }, 5s));

    // The drawing window by Ctrl+W.
    wxMDIChildFrame* drawing = activate(static_cast<CChildFrame*>(nullptr));
    ASSERT_NE(drawing, nullptr);
    // The simulator sends real key strokes to whatever window has the focus, so the frame is
    // raised and the drawing focused beforehand, with a pause for that to take effect.
    m_mainFrame->Raise();
    drawing->SetFocus();
    testsupport::RunEventLoopFor(100ms);
    wxUIActionSimulator keys;
    keys.Char('W', wxMOD_CONTROL);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return m_mainFrame->ChildFrames().size() == 1u; }, 5s));
    EXPECT_TRUE(m_messages.Shown().empty());

    // The manager is the window left. A project file still held by one of the closed windows could
    // keep the folder from moving, which is what this rename tries out.
    Click(Find({"A"}));
    ASSERT_TRUE(Rename(Find({"A"}), "甲"));
    const std::string moved = (Folder() / "projects" / fs::path("甲")).string();
    EXPECT_EQ(project->strFolder, moved);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(fs::path(moved) / "装修工程.vt"));
}

TEST_F(ManagerRenameTest, AFolderThatCannotBeMovedKeepsItsPlaceAndItsRegister)
{
    Project* project = FindProject("A");
    // A folder with the new name already stands beside A's, so the move has to fail.
    fs::create_directories(Folder() / "projects" / fs::path("占用"));
    Click(Find({"A"}));
    ASSERT_TRUE(Rename(Find({"A"}), "占用"));
    EXPECT_EQ(m_messages.Texts(),
              std::vector<wxString>{U("修改工程文件夹失败，可能是工程文件夹所在目录中有相同名称的文件夹，"
                                      "或者您打开了这个工程文件夹，或者本工程文件夹中有文件被打开！")});
    // The name is the new one; folder and register keep the old path.
    EXPECT_EQ(project->strName, "占用");
    EXPECT_EQ(project->strFolder, a);
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu WHERE strFlag='0'"), std::vector<std::string>{a});
    // The database is open after the failed move too, and it stores the new name although the path
    // is the old one.
    ASSERT_TRUE(project->database.has_value());
    EXPECT_EQ(StoredProjectName(*project), "占用");
    EXPECT_EQ(ReadProjectNameFile(a).strName, "占用");
}

TEST_F(ManagerRenameTest, DrawingsAndDirectoriesAreRenamedWithTheirChecks)
{
    // The root and the table nodes have fixed names and give no editor.
    EXPECT_FALSE(Rename(Tree()->GetRootItem(), "x"));
    EXPECT_FALSE(Rename(Find({"A", "工程量汇总表"}), "x"));

    Project* project = FindProject("A");
    Click(Find({"A", "一层"}));
    // A main row and a related row both name the drawing, so the rename can be checked at both
    // levels of the table.
    auto row = std::make_unique<RowData>();
    row->strDrawName = "一层";
    row->AddChild(std::make_unique<RowData>()).strDrawName = "一层";
    // The reference stays valid after the move below, which hands over the pointer and leaves the
    // row where it is.
    RowData& mainRow = *row;
    project->pTable->listRow.push_back(std::move(row));

    ASSERT_TRUE(Rename(Find({"A", "一层"}), "二层"));
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("存在相同名称的图纸！")});
    // Names no drawing may have change nothing, in memory or stored.
    const std::string overlong(300, 'x');
    const struct {
        std::string name;
        const char* message;
    } refused[] = {
        {"..", "图纸名称不能是“.”或“..”！"},
        {"a/b", "图纸名称中不能包含“/”或“\\”！"},
        {"a\\b", "图纸名称中不能包含“/”或“\\”！"},
        {"a\tb", "图纸名称中不能包含控制字符！"},
        {overlong, "图纸名称中有无法保存的字符，或者名称太长！"},
        {"层\xF0\x9F\x98\x80", "图纸名称中有无法保存的字符，或者名称太长！"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // On the first pass this also removes the message about the duplicate name.
        m_messages.Clear();
        ASSERT_TRUE(Rename(Find({"A", "一层"}), c.name.c_str()));
        EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U(c.message)});
        EXPECT_EQ(project->listDrawing.front()->strName, "一层");
        EXPECT_EQ(mainRow.strDrawName, "一层");
        // Reads the drawings back from the database, so a refused name that was stored anyway
        // would be found.
        EXPECT_EQ(ManageFile().Access_ReadDraws(project->Db()).front()->strName, "一层");
    }
    m_messages.Clear();
    ASSERT_TRUE(Rename(Find({"A", "一层"}), "首层"));
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Labels(Find({"A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "首层", "二层"}));
    EXPECT_NE(project->FindDrawing("首层"), nullptr);
    EXPECT_EQ(mainRow.strDrawName, "首层");
    EXPECT_EQ(mainRow.listChild[0]->strDrawName, "首层");
    std::vector<std::string> stored;
    for (const auto& drawing : ManageFile().Access_ReadDraws(project->Db()))
        stored.push_back(drawing->strName);
    EXPECT_EQ(stored, (std::vector<std::string>{"首层", "二层"}));
    // The hand-made rows were put in memory by the test alone and are taken out before it goes on.
    project->pTable->listRow.clear();

    // A directory name that is taken changes nothing; a free one renames
    // the directory with its projects' rows.
    ASSERT_TRUE(Rename(Find({"D"}), "F"));
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"A", "D", "F"}));
    ASSERT_TRUE(Rename(Find({"D"}), "新目录"));
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"A", "新目录", "F"}));
    EXPECT_EQ(Column("SELECT strName FROM Set_Mulu WHERE strFlag='1' ORDER BY rowid"),
              (std::vector<std::string>{"新目录", "F"}));
    // B's row follows its directory from D to the new name, otherwise the project would lose its
    // place in the tree.
    EXPECT_EQ(Column("SELECT strName FROM Set_Mulu_Gongcheng"), std::vector<std::string>{"新目录"});
    // The recorder was last cleared before the drawing's rename, so this also shows that the taken
    // directory name F is turned down without a message.
    EXPECT_TRUE(m_messages.Shown().empty());
}

}  // namespace
