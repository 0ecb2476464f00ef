// The backup dialog: listing, deleting and restoring the backups of a
// project (mode 0), and taking projects out of the register (mode 1).
#include "app/project/DialogsTestUtil.h"

#include "app/VeltranoApp.h"
#include "app/project/DialogBeifen.h"
#include "project/ProjectFolders.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "ui/TickList.h"

using namespace dialogstest;

namespace {

// Each test starts with a fresh temporary folder holding one project whose database has the single
// drawing 一层. The connection stays open between steps, and a message box is answered with Yes
// unless the test queues another answer.
class BackupDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The project list belongs to the global application object, so entries from an earlier
        // test would otherwise still be in it.
        wxGetApp().m_listProject.clear();
        folder = m_work.Path() / "【装修】A";
        fs::create_directories(folder);
        project.strFolder = folder.string();
        project.strName = "A";
        project.strProjectType = "消防工程";
        // Access_Create leaves the project with an open connection, and the Db() calls below
        // depend on it.
        store.Access_Create(project);
        store.Access_WriteProject(project.Db(), project);
        AddDrawing("一层");
        // AddDrawing stores a row and a file but does not touch the project in memory, so this
        // read is what puts 一层 into listDrawing.
        store.Access_ReadProject(project.Db(), project);
    }
    // The connection is closed before the members are destroyed, so the temporary folder is not
    // removed under an open database.
    void TearDown() override { store.Access_Close(project); }

    // Adds a drawing as a database row plus a file of its own: 二层 becomes YZN二层 containing
    // "entities of 二层". The project's listDrawing stays as it was until the caller runs
    // Access_ReadProject again.
    void AddDrawing(const std::string& name)
    {
        Drawing drawing;
        drawing.strName = name;
        drawing.strFileName = "YZN" + name;
        store.Access_AddDraw(project.Db(), drawing);
        WriteBytes(folder / drawing.strFileName, "entities of " + name);
    }

    // Writes a backup of the current database, as the row loading does.
    std::string Backup()
    {
        // The connection is closed while the backup is written, so the database file is not in use
        // by this project, and it is reopened because the tests go on using project.Db().
        store.Access_Close(project);
        std::string name = WriteDatabaseBackup(folder);
        store.Access_Open(project);
        return name;
    }

    // Reads the list in memory, not the database, so it shows what the last read of the project
    // loaded. After a restore this tells whether the dialog reread the project.
    std::vector<std::string> DrawingNames() const
    {
        std::vector<std::string> names;
        for (const auto& drawing : project.listDrawing)
            names.push_back(drawing->strName);
        return names;
    }

    // Row 0 is the header, so the backups start at row 1 and a grid without backups gives an empty
    // vector.
    std::vector<std::string> GridNames(CDialogBeifen& dialog) const
    {
        std::vector<std::string> names;
        for (long row = 1; row < dialog.m_grid.RowGetCount(); ++row)
            names.push_back(platform::ToUtf8(dialog.m_grid.CellGetValue(row, CDialogBeifen::COL_NAME)));
        return names;
    }

    // Gives the grid row of a backup, or -1 if it is not listed. Callers pass the result straight
    // to ClickRestore, so the name has to be one the dialog shows.
    long RowOf(CDialogBeifen& dialog, const std::string& name) const
    {
        for (long row = 1; row < dialog.m_grid.RowGetCount(); ++row)
            if (platform::ToUtf8(dialog.m_grid.CellGetValue(row, CDialogBeifen::COL_NAME)) == name)
                return row;
        return -1;
    }

    // A click on the "恢复此备份" button of a row.
    static void ClickRestore(CDialogBeifen& dialog, long row)
    {
        // The click is sent as a grid event with the button's cell filled in. ProcessEvent runs
        // the handler before it returns, so the result can be checked on the next line.
        CVuRaVOEvent click(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, CDialogBeifen::IDC_GRID);
        click.nRow = row;
        click.nCol = CDialogBeifen::COL_LAST;
        dialog.GetEventHandler()->ProcessEvent(click);
    }

    // Mode and project are set before the dialog is shown. The callback m_fnCloseProjectWindows is
    // left to the tests that restore, since its answer decides whether the restore goes ahead.
    std::unique_ptr<CDialogBeifen> Dialog()
    {
        auto dialog = std::make_unique<CDialogBeifen>(nullptr);
        dialog->m_iDialogMode = 0;
        dialog->m_pBackupProject = &project;
        return dialog;
    }

    // Members are destroyed in reverse order, so the project and the store go before the message
    // recorder and the two temporary folders declared here.
    testsupport::TempProgramFolder m_program;
    testsupport::TempFolder m_work;
    platform::MessageRecorder m_messages{platform::MessageAnswer::Yes};
    ManageFile store;
    Project project;
    fs::path folder;
};

TEST_F(BackupDialogTest, ListsTheBackupFilesOfTheProjectFolderOnly)
{
    // Two of these names must be listed. "x.bf.tmp" has another ending and ".bf" has nothing
    // before the ending; the directory d.bf and the link link.bf below are left out although their
    // names fit.
    for (const char* name : {"a.bf", "x.bf.tmp", "备份2020-01-01 10：00：00.bf", ".bf"})
        WriteBytes(folder / name, "x");
    fs::create_directory(folder / "d.bf");
    fs::create_symlink(folder / "a.bf", folder / "link.bf");
    auto dialog = Dialog();
    RunModal(*dialog, [&] {
        EXPECT_EQ(dialog->GetTitle(), U("工程备份数据管理窗口"));
        EXPECT_EQ(GridNames(*dialog), (std::vector<std::string>{"a.bf", "备份2020-01-01 10：00：00.bf"}));
        EXPECT_EQ(dialog->m_grid.CellGetValue(2, CDialogBeifen::COL_NUMBER), "2");
        EXPECT_EQ(dialog->m_grid.RowGetBackColor(1), 0xFFFFFF);
        EXPECT_EQ(dialog->m_grid.RowGetBackColor(2), static_cast<long>(platform::Rgb(150, 255, 255)));
    });
}

TEST_F(BackupDialogTest, RestoreReplacesTheDatabaseAfterBackingUpTheCurrentOne)
{
    // The backup is taken while the project has one drawing and the second is added afterwards, so
    // finding just 一层 later proves that the data came from the backup.
    const std::string oneDrawing = Backup();
    AddDrawing("二层");
    store.Access_ReadProject(project.Db(), project);
    ASSERT_EQ(DrawingNames(), (std::vector<std::string>{"一层", "二层"}));
    // A placeholder row makes the table non-empty, so the check after the restore shows that the
    // old rows were really dropped.
    project.pTable->listRow.push_back(std::make_unique<RowData>());

    auto dialog = Dialog();
    int closeCalls = 0;
    dialog->m_fnCloseProjectWindows = [&](Project& p) {
        EXPECT_EQ(&p, &project);
        EXPECT_TRUE(p.database.has_value()) << "asked before the connection goes";
        ++closeCalls;
        return true;
    };
    const int result = RunModal(*dialog, [&] { ClickRestore(*dialog, RowOf(*dialog, oneDrawing)); });

    EXPECT_EQ(result, wxID_OK);
    // A successful restore shows the question and no further message.
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("是否恢复此备份工程？")});
    EXPECT_EQ(closeCalls, 1);
    EXPECT_EQ(DrawingNames(), std::vector<std::string>{"一层"});
    EXPECT_TRUE(project.database.has_value());
    EXPECT_TRUE(project.pTable->listRow.empty()) << "the rows are read again on the next click";
    EXPECT_EQ(project.strProjectType, "消防工程");
    // The state before the restore is a backup of its own, to undo it.
    const std::vector<std::string> backups = ListBackupFiles(folder);
    ASSERT_EQ(backups.size(), 2u);
    // Two backups exist now: the one restored and the one written just before the restore. Their
    // order in the list is not relied on; the undo backup is whichever is not oneDrawing.
    const std::string undo = backups[0] == oneDrawing ? backups[1] : backups[0];
    Project before;
    before.strFolder = folder.string();
    {
        // The undo backup is opened directly as a database and must still hold both drawings. The
        // block closes it again before the folder is searched.
        platform::Database db = ordaline::OpenProjectDatabase(folder / undo);
        store.Access_ReadProject(db, before);
    }
    EXPECT_EQ(before.listDrawing.size(), 2u);
    // No scratch copy stays, not even of a drawing file the backup shares
    // with the project (one file under two names).
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".restore")) << entry.path();
}

TEST_F(BackupDialogTest, ADamagedBackupLeavesTheProjectAsItWas)
{
    const std::string good = Backup();
    AddDrawing("二层");
    store.Access_ReadProject(project.Db(), project);
    const std::string intact = ReadBytes(folder / good);
    WriteBytes(folder / "garbage.bf", "not a database at all");
    WriteBytes(folder / "truncated.bf", intact.substr(0, intact.size() / 2));
    std::string scrambled = intact;
    // The first 4096 bytes stay intact, so the file still begins like the good backup. After that
    // every seventh byte is inverted, at 4096, 4103, 4110 and so on.
    for (size_t at = 4096; at < scrambled.size(); at += 7)
        scrambled[at] = static_cast<char>(~scrambled[at]);
    WriteBytes(folder / "scrambled.bf", scrambled);
    WriteBytes(folder / "foreign.bf", "");

    // Both snapshots are taken after the damaged files were written, so any difference at the end
    // comes from the restore attempts.
    const std::string database = ReadBytes(folder / "装修工程.vt");
    const std::set<std::string> files = Names(folder);
    auto dialog = Dialog();
    int closeCalls = 0;
    // Counts the call and then agrees, so a wrong request to close windows would show in the
    // counter and not stop the restore by itself.
    dialog->m_fnCloseProjectWindows = [&](Project&) { return ++closeCalls, true; };
    RunModal(*dialog, [&] {
        for (const char* name : {"garbage.bf", "truncated.bf", "scrambled.bf", "foreign.bf"}) {
            SCOPED_TRACE(name);
            m_messages.Clear();
            ClickRestore(*dialog, RowOf(*dialog, name));
            // The question and the refusal make two messages. The assertion also guards the access
            // to index 1 below.
            ASSERT_EQ(m_messages.Texts().size(), 2u);
            EXPECT_TRUE(m_messages.Texts()[1].StartsWith(U("此备份无法恢复，工程没有改变："))) << m_messages.Texts()[1];
            // A refusal keeps the dialog open, which lets the loop try the next file in the same
            // session.
            EXPECT_TRUE(dialog->IsModal());
        }
    });
    EXPECT_EQ(closeCalls, 0) << "the project is not touched for a backup that cannot be used";
    EXPECT_EQ(ReadBytes(folder / "装修工程.vt"), database);
    EXPECT_EQ(Names(folder), files);
    EXPECT_EQ(DrawingNames(), (std::vector<std::string>{"一层", "二层"}));
    EXPECT_TRUE(project.database.has_value());
}

// A backup of the database alone (as older ones are) takes the drawing files
// the project folder holds now; when files it names are gone, it is refused
// with their names and the project stays as it was.
TEST_F(BackupDialogTest, ABackupWithoutItsDrawingFilesIsRefusedNamingTheMissingOnes)
{
    AddDrawing("二层");
    store.Access_ReadProject(project.Db(), project);
    store.Access_Close(project);
    // A plain copy of the database has no ".图纸" folder beside it, so the drawing files can come
    // from the project folder alone.
    fs::copy_file(folder / "装修工程.vt", folder / "旧.bf");
    store.Access_Open(project);
    struct Case {
        const char* what;
        bool removeFile;
        bool restored;
    };
    // The refused case has to run first: it leaves the project unchanged for the second case,
    // which puts the file back and restores.
    const Case cases[] = {{"files gone", true, false}, {"files present", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.removeFile)
            fs::remove(folder / "YZN二层");
        else
            WriteBytes(folder / "YZN二层", "entities of 二层");
        const std::string database = ReadBytes(folder / "装修工程.vt");
        const std::set<std::string> files = Names(folder);
        m_messages.Clear();
        auto dialog = Dialog();
        dialog->m_fnCloseProjectWindows = [](Project&) { return true; };
        const int result = RunModal(*dialog, [&] { ClickRestore(*dialog, RowOf(*dialog, "旧.bf")); });
        EXPECT_EQ(result, c.restored ? wxID_OK : wxID_CANCEL);
        if (c.restored) {
            EXPECT_EQ(m_messages.Texts().size(), 1u);
            EXPECT_EQ(ReadBytes(folder / "YZN二层"), "entities of 二层");
            // The checks below are about an unchanged project, so they apply to the refused case.
            continue;
        }
        ASSERT_EQ(m_messages.Texts().size(), 2u);
        const wxString refusal = m_messages.Texts()[1];
        EXPECT_TRUE(refusal.StartsWith(U("此备份无法恢复，工程没有改变："))) << refusal;
        // The refusal names the missing file together with its drawing, and leaves out 一层, whose
        // file is still there.
        EXPECT_NE(refusal.Find(U("YZN二层（图纸“二层”）")), wxNOT_FOUND) << refusal;
        EXPECT_EQ(refusal.Find(U("YZN一层")), wxNOT_FOUND) << "its file is there: " << refusal;
        EXPECT_EQ(ReadBytes(folder / "装修工程.vt"), database);
        EXPECT_EQ(Names(folder), files);
        EXPECT_EQ(DrawingNames(), (std::vector<std::string>{"一层", "二层"}));
    }
}

TEST_F(BackupDialogTest, NoAnswerOrARefusedCloseChangesNothing)
{
    const std::string good = Backup();
    AddDrawing("二层");
    store.Access_ReadProject(project.Db(), project);
    const std::string database = ReadBytes(folder / "装修工程.vt");
    const std::set<std::string> files = Names(folder);

    auto dialog = Dialog();
    dialog->m_fnCloseProjectWindows = [](Project&) { return false; };
    RunModal(*dialog, [&] {
        // This answer is used up by the first click, so the second click gets the fixture's Yes
        // and reaches the callback, which refuses.
        m_messages.Answer(platform::MessageAnswer::No);
        ClickRestore(*dialog, RowOf(*dialog, good));
        ClickRestore(*dialog, RowOf(*dialog, good));  // Yes, but the windows stay open
    });
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>(2, U("是否恢复此备份工程？"))));
    EXPECT_EQ(ReadBytes(folder / "装修工程.vt"), database);
    EXPECT_EQ(Names(folder), files);
    EXPECT_EQ(DrawingNames(), (std::vector<std::string>{"一层", "二层"}));
}

TEST_F(BackupDialogTest, DeleteRemovesTheTickedBackupsAndRenumbersTheRest)
{
    for (const char* name : {"1.bf", "2.bf", "3.bf"}) {
        WriteBytes(folder / name, "x");
        // Gives each backup a companion folder of drawing files, such as "1.bf.图纸", to show that
        // it shares the fate of its backup.
        WriteBytes(folder / (std::string(name) + ".图纸") / "YZN1", "entities");
    }
    auto dialog = Dialog();
    RunModal(*dialog, [&] {
        // Ticking all and then inverting leaves nothing ticked, so row 1 reads 0 before the test
        // sets its own ticks.
        for (int id : {frame::kTickAll, frame::kTickInvert}) {
            wxCommandEvent button(wxEVT_TOOL, id);
            dialog->GetEventHandler()->ProcessEvent(button);
        }
        EXPECT_EQ(dialog->m_grid.CellGetChecked(1, CDialogBeifen::COL_TICK), 0);
        dialog->m_grid.CellSetChecked(1, CDialogBeifen::COL_TICK, 1);
        // Rows 1 and 3 are ticked with a gap between them. Once row 1 is gone, 3.bf moves to row
        // 2, so a deletion that ignored the shift would miss it.
        dialog->m_grid.CellSetChecked(3, CDialogBeifen::COL_TICK, 1);
        wxCommandEvent tool(wxEVT_TOOL, frame::kTickDelete);
        dialog->GetEventHandler()->ProcessEvent(tool);
        EXPECT_EQ(GridNames(*dialog), std::vector<std::string>{"2.bf"});
        // 2.bf had number 2 and moves up to 1.
        EXPECT_EQ(dialog->m_grid.CellGetValue(1, CDialogBeifen::COL_NUMBER), "1");
    });
    EXPECT_TRUE(m_messages.Texts().empty()) << "no question is asked";
    EXPECT_EQ(ListBackupFiles(folder), std::vector<std::string>{"2.bf"});
    EXPECT_FALSE(fs::exists(folder / "1.bf.图纸"));
    EXPECT_FALSE(fs::exists(folder / "3.bf.图纸"));
    EXPECT_TRUE(fs::exists(folder / "2.bf.图纸" / "YZN1"));
}

}  // namespace
