// The backup dialog inside the running program: restoring renews the
// project's nodes in the project tree, removing takes projects out of the
// register and the tree, and a project with an open window is left alone.
#include "app/manager/ManagerFixture.h"
#include "app/project/DialogBeifen.h"
#include "app/project/DialogsTestUtil.h"
#include "project/ProjectFolders.h"
#include "tables/TableFrame.h"
#include "ui/TickList.h"

using namespace managertest;

namespace {

// Adds to the manager fixture what the dialog tests need: finding and closing table windows, and
// clicking a restore button.
class BackupManagerTest : public ManagerTest {
protected:
    // Picks the table windows out of the main frame's child windows by their type and skips other
    // kinds. The result is a separate vector, so closing frames while walking it is possible.
    std::vector<CTableFrame*> TableFrames() const
    {
        std::vector<CTableFrame*> frames;
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* frame = dynamic_cast<CTableFrame*>(child))
                frames.push_back(frame);
        return frames;
    }
    void CloseTableWindows()
    {
        for (CTableFrame* frame : TableFrames())
            frame->Close(true);
        // Closing a frame does not destroy it at once; wxWidgets does that later from the event
        // loop. The loop therefore runs until no table window is left, or fails after five
        // seconds.
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return TableFrames().empty(); }, 5s));
    }
    static void ClickRestore(CDialogBeifen& dialog, long row)
    {
        CVuRaVOEvent click(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, CDialogBeifen::IDC_GRID);
        click.nRow = row;
        click.nCol = CDialogBeifen::COL_LAST;
        dialog.GetEventHandler()->ProcessEvent(click);
    }
};

TEST_F(BackupManagerTest, RestoreRenewsTheProjectNodesAndWaitsForTheProjectsWindowsToClose)
{
    const std::string a = MakeProject("A", {"一层"});
    // A restore is refused when a drawing file named by the backup is missing, so the file is put
    // on disk before the backup is written.
    dialogstest::WriteBytes(fs::path(a) / "YZN1", "entities of 一层");
    std::string backup;
    {
        // This block prepares the database with a store and project of its own and closes the
        // connection before the program starts and opens the same folder.
        ManageFile store(Folder().string());
        Project project;
        project.strFolder = a;
        store.Access_Open(project);
        store.Access_ReadProject(project.Db(), project);
        // The type is changed before the backup is written, so the backup and the current database
        // agree on it and the node keeps the label 【消】A after the restore.
        project.strProjectType = "消防工程";
        store.Access_WriteProject(project.Db(), project);
        store.Access_Close(project);
        backup = WriteDatabaseBackup(a);
        store.Access_Open(project);
        Drawing second;
        second.strName = "二层";
        // Added after the backup, so the current database has 一层 and 二层 while the backup has 一层
        // alone.
        store.Access_AddDraw(project.Db(), second);
        store.Access_Close(project);
    }
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    Start();
    // The reference is used again after the restore, so the restore has to refill this same
    // Project object and not replace it.
    Project& project = *FindProject("A");
    // The node is labelled with the type's tag from the start.
    Click(Find({"【消】A", "二层"}));
    // The drawing 二层 is now the pane's current one. The restore drops it from the project, and the
    // pane must not keep pointing to it.
    ASSERT_NE(Pane()->m_pCurDrawing, nullptr);
    DoubleClick(Find({"【消】A", "工程量汇总表"}));
    ASSERT_EQ(TableFrames().size(), 1u);
    const std::string database = dialogstest::ReadBytes(fs::path(a) / "装修工程.vt");

    m_messages.Clear();
    // Builds a new dialog for each call, because the restore is tried twice: first with a table
    // window open, then with it closed. Here the tree pane is given in place of a test callback.
    auto run = [&] {
        CDialogBeifen dialog(m_mainFrame);
        dialog.m_iDialogMode = 0;
        dialog.m_pBackupProject = &project;
        dialog.m_pTreePane = Pane();
        return dialogstest::RunModal(dialog, [&] {
            m_messages.Answer(platform::MessageAnswer::Yes);
            // Opening the project may have written backups of its own.
            for (long row = 1; row < dialog.m_grid.RowGetCount(); ++row)
                if (dialog.m_grid.CellGetValue(row, CDialogBeifen::COL_NAME) == platform::ToWx(backup))
                    ClickRestore(dialog, row);
        });
    };
    // A table window of the project is open: it points into the rows.
    EXPECT_EQ(run(), wxID_CANCEL);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("是否恢复此备份工程？"),
                                                         U("请先关闭本工程打开的图纸窗口和工程量表窗口，再恢复备份！")}));
    EXPECT_EQ(dialogstest::ReadBytes(fs::path(a) / "装修工程.vt"), database);
    EXPECT_EQ(Labels(Find({"【消】A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "二层"}));

    CloseTableWindows();
    // Counted just before the second attempt, so backups written while the project was opened do
    // not disturb the expected increase of one.
    const size_t backups = ListBackupFiles(fs::path(a)).size();
    m_messages.Clear();
    EXPECT_EQ(run(), wxID_OK);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("是否恢复此备份工程？")});
    EXPECT_EQ(project.listDrawing.size(), 1u);
    EXPECT_EQ(Pane()->m_pCurDrawing, nullptr);
    EXPECT_EQ(Labels(Tree()->GetRootItem()), std::vector<std::string>{"【消】A"});
    EXPECT_EQ(Labels(Find({"【消】A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层"}));
    EXPECT_EQ(ListBackupFiles(fs::path(a)).size(), backups + 1) << "the state before, to undo the restore";
    // The renewed nodes stand for the reread drawing.
    const TreeItemObject drawing = Pane()->FindTreeItemObject(Find({"【消】A", "一层"}));
    EXPECT_EQ(drawing.kind, TreeNodeKind::Drawing);
    // Compares the pointers: the node has to refer to the drawing object now in the project's
    // list, not to one from before the restore.
    EXPECT_EQ(drawing.drawing, project.FindDrawing("一层"));
}

TEST_F(BackupManagerTest, BatchRemoveTakesTheTickedProjectsOutOfTheRegisterAndTheTree)
{
    const std::string a = MakeProject("A");
    const std::string b = MakeProject("B");
    // The two projects are registered in different ways, A as a root entry and B inside the
    // directory D, so the dialog has to collect both.
    WriteRegister([&](platform::Database& db) {
        AddRoot(db, a);
        AddDirectory(db, "D", {b});
    });
    Start();
    Click(Find({"A"}));
    // A is now both the pane's current project and the copied one. Removing it has to clear both
    // pointers, which would otherwise refer to a project that is gone.
    App().m_pCopiedProject = FindProject("A");
    // Opens a table window of B, which is what keeps B from being removed.
    DoubleClick(Find({"D", "B", "工程量汇总表"}));
    ASSERT_EQ(TableFrames().size(), 1u);

    CDialogBeifen dialog(m_mainFrame);
    dialog.m_iDialogMode = 1;
    dialog.m_pTreePane = Pane();
    m_messages.Clear();
    dialogstest::RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetTitle(), U("批量移除工程对话框"));
        // The header plus one row for each project, including the one inside the directory.
        ASSERT_EQ(dialog.m_grid.RowGetCount(), 3);
        EXPECT_EQ(dialog.m_grid.CellGetValue(1, CDialogBeifen::COL_NAME), "A");
        // In this mode the last column shows a text about the project, where the backup mode has
        // the restore button.
        EXPECT_EQ(dialog.m_grid.CellGetValue(1, CDialogBeifen::COL_LAST), U("装修"));
        EXPECT_EQ(dialog.m_grid.CellGetValue(2, CDialogBeifen::COL_NAME), "B");
        wxCommandEvent tickAll(wxEVT_TOOL, frame::kTickAll);
        dialog.GetEventHandler()->ProcessEvent(tickAll);
        wxCommandEvent tool(wxEVT_TOOL, frame::kTickDelete);
        dialog.GetEventHandler()->ProcessEvent(tool);
        // B has a window open and stays.
        ASSERT_EQ(dialog.m_grid.RowGetCount(), 2);
        EXPECT_EQ(dialog.m_grid.CellGetValue(1, CDialogBeifen::COL_NAME), "B");
        EXPECT_EQ(dialog.m_grid.CellGetValue(1, CDialogBeifen::COL_NUMBER), "1");
    });
    // The one message is about B. A is removed without a question, and the refusal for B does not
    // stop the rest of the batch.
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("工程“B”还有打开的窗口，请先关闭这些窗口再移除！")});
    EXPECT_EQ(FindProject("A"), nullptr);
    EXPECT_NE(FindProject("B"), nullptr);
    EXPECT_EQ(Pane()->m_pCurProject, nullptr);
    EXPECT_EQ(App().m_pCopiedProject, nullptr);
    // The directory D stays in the tree because B is still inside it.
    EXPECT_EQ(Labels(Tree()->GetRootItem()), std::vector<std::string>{"D"});
    // A's root entry is gone from its table, while B's row under the directory is kept in the
    // other one.
    EXPECT_TRUE(Column("SELECT strPath FROM Set_Mulu WHERE strFlag='0'").empty());
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu_Gongcheng"), std::vector<std::string>{b});
    EXPECT_TRUE(fs::is_directory(a)) << "the folder stays on disk";
}

}  // namespace
