/*
 * Checks how project databases are created, opened, upgraded and refused, on real SQLite files in
 * a temporary folder. The tests build a file in a given state through platform::Database, past the
 * project checks: an older or newer schema version, overwritten bytes, a foreign table or a save
 * cut off by a kill. They then go in through the project functions or ManageFile and look at the
 * data, the version, or the message and the untouched bytes. The connection that prepared a file
 * is gone before the file is opened as a project, so that the state on disk is what gets tested.
 */
#include "StoreFixture.h"

#include <csignal>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace ordaline_test;
namespace fs = std::filesystem;

namespace {

class ProjectDatabaseTest : public ::testing::Test {
protected:
    fs::path File(const char* name) const { return temp.Path() / name; }

    // copy_file throws if the target exists, so a test can use each name once. Names may repeat
    // between tests, as each test gets a fixture and a folder of its own.
    fs::path CopyOfSeed(const char* name)
    {
        fs::copy_file(SeedPath(), File(name));
        return File(name);
    }

    void SetVersion(const fs::path& file, int version)
    {
        auto db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        db.Execute("PRAGMA user_version = " + std::to_string(version));
    }

    TempDir temp;
};

}  // namespace

TEST_F(ProjectDatabaseTest, SeedIsTheCurrentSchema)
{
    // If the schema version is raised without renewing the seed, this is the check that fails.
    EXPECT_EQ(ordaline::ReadProjectDatabaseVersion(SeedPath()), ordaline::ProjectSchemaVersion());
    auto db = ordaline::CreateProjectDatabase(File("new.vt"), SeedPath());
    for (const char* table : {"Project", "Row", "RowChild", "celiangbiao", "Mianji", "Drawing", "Fenbu", "Buwei",
                              "Xitong", "Zhilu", "Yongtu", "Beishu", "Liguan", "ZJ_Val", "Paixu_Ming", "DL_Row"})
        EXPECT_TRUE(db.TableExists(table)) << table;
    // An existing database is never overwritten by a new one.
    EXPECT_THROW(ordaline::CreateProjectDatabase(File("new.vt"), SeedPath()), ordaline::ProjectDatabaseError);
}

TEST_F(ProjectDatabaseTest, RefusesFilesThatAreNoProjectAndLeavesThemUnchanged)
{
    // Damaged: a real project database with a page overwritten.
    const fs::path damaged = CopyOfSeed("damaged.vt");
    {
        std::string bytes = ReadBytes(damaged);
        // Keeps the loop below inside the string should the seed ever become smaller.
        ASSERT_GT(bytes.size(), 3 * 4096u);
        // Bytes 4096 to 12287 are overwritten and the first 4096 stay, so the file still starts as
        // an SQLite database. That is why the expected message is "damaged" and not "no valid
        // project".
        for (size_t i = 4096; i < 3 * 4096; ++i)
            bytes[i] = static_cast<char>(0xA5);
        WriteBytes(damaged, bytes);
    }
    // SQLite, but not a project.
    const fs::path other = File("other.vt");
    {
        auto db = platform::Database::Open(other, platform::OpenMode::ReadWriteCreate);
        // Fenbu is a table that projects have as well, so one familiar name must not be enough to
        // pass.
        db.Execute("CREATE TABLE Fenbu(strFenbu TEXT)");
    }
    const fs::path text = File("text.vt");
    WriteBytes(text, "这不是数据库 'nor SQL'\n");
    const fs::path cut = File("cut.vt");
    // Ten bytes end inside the 16-byte text that opens every SQLite file.
    WriteBytes(cut, ReadBytes(SeedPath()).substr(0, 10));
    const fs::path newer = CopyOfSeed("newer.vt");
    SetVersion(newer, ordaline::ProjectSchemaVersion() + 1);

    struct Case {
        fs::path file;
        const char* message;
    };
    const std::vector<Case> cases{
        {damaged, "工程数据库已损坏："},
        {other, "文件不是有效的工程数据库："},
        {text, "文件不是有效的工程数据库："},
        {cut, "文件不是有效的工程数据库："},
        {newer, "无法打开高版本生成的工程："},
        {File("missing.vt"), "工程数据库不存在："},
    };
    for (const Case& c : cases) {
        // missing.vt has no bytes to compare; for it the check below is that a refused opening
        // does not create the file.
        const bool existed = fs::exists(c.file);
        const std::string before = existed ? ReadBytes(c.file) : std::string();
        try {
            ordaline::OpenProjectDatabase(c.file);
            ADD_FAILURE() << c.file << " was opened";
        } catch (const ordaline::ProjectDatabaseError& e) {
            // The whole message is compared, the fixed words and then the path, so a file refused
            // for the wrong reason fails too.
            EXPECT_EQ(std::string(e.what()), c.message + Utf8(c.file));
        }
        EXPECT_EQ(fs::exists(c.file), existed) << c.file;
        if (existed) {
            EXPECT_EQ(ReadBytes(c.file), before) << c.file;
        }
        EXPECT_FALSE(fs::exists(c.file.string() + "-journal")) << c.file;
    }
}

TEST_F(ProjectDatabaseTest, UpgradesAVersion0FileKeepingItsData)
{
    // A file from before versions were kept: no outline table, version 0.
    const fs::path file = File("old.vt");
    {
        auto db = platform::Database::Open(file, platform::OpenMode::ReadWriteCreate);
        // The transaction spans the Execute calls up to the COMMIT below, so the tables and the
        // version are written in one commit.
        db.Execute("BEGIN");
        db.Execute(ordaline::schema::kProject);
        // Two tables are taken out so that the upgrade has something to put back. user_version is
        // 0 in a new SQLite file anyway; setting it makes the case independent of the schema text.
        db.Execute("DROP TABLE Mianji; DROP TABLE Fenbu; PRAGMA user_version = 0; COMMIT;");
        db.Prepare("INSERT INTO Row(iCount, strMingcheng, strDrawName) VALUES(?, ?, ?)").BindAll(5, "灯具", "一层").Run();
    }
    EXPECT_EQ(ordaline::ReadProjectDatabaseVersion(file), 0);
    {
        // Opening alone does the upgrade; the version is read again after this block.
        auto db = ordaline::OpenProjectDatabase(file);
        EXPECT_TRUE(db.TableExists("Mianji"));
        EXPECT_TRUE(db.TableExists("Fenbu"));
        auto q = db.Prepare("SELECT strMingcheng FROM Row WHERE iCount=5");
        ASSERT_TRUE(q.Step());
        EXPECT_EQ(q.GetText("strMingcheng"), "灯具");
    }
    EXPECT_EQ(ordaline::ReadProjectDatabaseVersion(file), ordaline::ProjectSchemaVersion());
}

TEST_F(ProjectDatabaseTest, UpgradesAVersion1FileWithConfirmedQuantitiesAndRowCodes)
{
    const fs::path file = File("v1.vt");
    {
        auto db = platform::Database::Open(file, platform::OpenMode::ReadWriteCreate);
        db.Execute("BEGIN");
        db.Execute(ordaline::schema::kProject);
        db.Execute("PRAGMA user_version = 1; COMMIT;");
        db.Prepare("INSERT INTO Paixu_Ming(strMing) VALUES(?)").BindAll("灯具").Run();
        db.Prepare("INSERT INTO Row(iCount, strDinge, strDrawName) VALUES(?, ?, ?)").BindAll(3, "0.5", "一层").Run();
        // iRowNum 3 is the iCount of the row above, which is how ReadRows below comes to hang this
        // child under it.
        db.Prepare("INSERT INTO RowChild(iRowNum, iCount, strQingdan, strDrawName) VALUES(?, ?, ?, ?)")
            .BindAll(3, 4, "0.2", "一层")
            .Run();
    }
    {
        auto db = ordaline::OpenProjectDatabase(file);
        ManageFile store;
        // This needs what version 1 lacks, so it works only if the opening above has upgraded the
        // file.
        store.Access_Add_Querenliang(db, {1, {}, {}, {}, "灯具", "", ""}, "8");
        EXPECT_EQ(store.Access_Get_Querenliang(db, {1, {}, {}, {}, "灯具", "", ""}), "8");
        ASSERT_EQ(store.Access_ReadPaixu(db, PaixuKind::Quantity, 1).size(), 1u);
        // Rows of an older file gain empty code columns and keep their increments.
        TableClass table;
        store.Access_ReadRows(db, table);
        ASSERT_EQ(table.listRow.size(), 1u);
        EXPECT_EQ(table.listRow[0]->strDinge, "0.5");
        // The code columns are new in the upgrade and must read as empty text, while the old
        // strDinge keeps its 0.5.
        EXPECT_EQ(table.listRow[0]->strDingeCode, "");
        EXPECT_EQ(table.listRow[0]->strQingdanCode, "");
        ASSERT_EQ(table.listRow[0]->listChild.size(), 1u);
        EXPECT_EQ(table.listRow[0]->listChild[0]->strQingdan, "0.2");
        EXPECT_EQ(table.listRow[0]->listChild[0]->strDingeCode, "");
    }
    EXPECT_EQ(ordaline::ReadProjectDatabaseVersion(file), ordaline::ProjectSchemaVersion());
}

TEST_F(ProjectDatabaseTest, AVersion2FileGainsTheFindListOnOpening)
{
    const fs::path file = File("v2.vt");
    {
        auto db = platform::Database::Open(file, platform::OpenMode::ReadWriteCreate);
        db.Execute("BEGIN");
        db.Execute(ordaline::schema::kProject);
        // A version 2 file is the first schema step followed by the second, so the test stays true
        // to old files only while both texts are left as they are.
        db.Execute(ordaline::schema::kProject2);
        db.Execute("PRAGMA user_version = 2; COMMIT;");
        db.Prepare("INSERT INTO Fenbu(strFenbu) VALUES(?)").BindAll("1F").Run();
    }
    {
        auto db = ordaline::OpenProjectDatabase(file);
        EXPECT_TRUE(db.TableExists("FindTable"));
        ManageFile store;
        store.Access_Write_Find(db, "配电箱");
        EXPECT_EQ(store.Access_Read_Find(db), std::vector<std::string>{"配电箱"});
        // The value stored before the upgrade must still be there beside the new table.
        EXPECT_EQ(store.Access_ReadValues(db, ValueList::Fenbu), std::vector<std::string>{"1F"});
    }
    EXPECT_EQ(ordaline::ReadProjectDatabaseVersion(file), ordaline::ProjectSchemaVersion());
}

TEST_F(ProjectDatabaseTest, RecycleAndMarkDatabasesAreCreatedWhenMissing)
{
    const fs::path program = temp.Path() / "program";
    fs::create_directories(program);
    fs::copy_file(SeedPath(), program / "sysfileDQ.vt");
    {
        auto bin = ordaline::OpenRecycleDatabase(program);
        EXPECT_TRUE(bin.TableExists("celiangbiao"));
    }
    // The u8 literals give the path as UTF-8, whatever the compiler's narrow encoding is. The bin
    // is a database file and a folder of the same name beside it.
    EXPECT_TRUE(fs::exists(program / fs::path(u8"垃圾筒.vt")));
    EXPECT_TRUE(fs::is_directory(program / fs::path(u8"垃圾筒")));

    auto mark = ordaline::OpenMarkDatabase(temp.Path());
    // The quote in the value must come back unchanged, as it is bound and not part of the SQL.
    mark.Prepare("INSERT INTO Biaozhi(strFlag) VALUES(?)").BindAll("旗'标").Run();
    auto q = mark.Prepare("SELECT strFlag FROM Biaozhi");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.GetText(0), "旗'标");
}

// A run killed in the middle of a save leaves the file half-written with a
// hot journal beside it. Reading the project at start-up and opening it must
// roll the journal back and find the last committed state, not a damaged file.
TEST_F(ProjectDatabaseTest, AProjectKilledMidSaveOpensInItsLastCommittedState)
{
    const fs::path killed = temp.Path() / "killed";
    fs::create_directories(killed);
    ManageFile store(Utf8(ProgramDir()));
    {
        // The project ends with this block, before the file's bytes are taken and before the fork:
        // an SQLite connection must not be carried into a child process.
        Project project;
        project.strFolder = Utf8(killed);
        project.strName = "一号楼";
        project.strProjectType = "电气设备安装工程";
        store.Access_Create(project);
        store.Access_WriteProject(project.Db(), project);
        auto insert = project.Db().Prepare("INSERT INTO Row(iCount, strMingcheng) VALUES(?, '已保存')");
        for (int n = 1; n <= 3; ++n)
            insert.BindAll(n).Run();
    }
    const fs::path file = killed / fs::path(u8"装修工程.vt");
    const std::string committed = ReadBytes(file);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A save that is far along: so many pages changed that SQLite has
        // written some of them into the file itself.
        close(ready[0]);
        auto db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        // With ten pages of cache, the 2900 rows of 300 characters below, about 870,000 bytes,
        // cannot stay in memory, so SQLite writes changed pages to the file before any commit. The
        // DELETE mode keeps the old pages in a journal beside it.
        db.Execute("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 10; BEGIN");
        db.Execute("UPDATE Project SET strName = '未保存'");
        auto insert = db.Prepare("INSERT INTO Row(iCount, strMingcheng) VALUES(?, ?)");
        for (int n = 100; n < 3000; ++n)
            insert.BindAll(n, std::string(300, 'x')).Run();
        // One byte tells the parent that the inserts are done; the pause after it holds the
        // transaction open until the kill.
        const char done = 1;
        (void)!write(ready[1], &done, 1);
        pause();
        _exit(0);
    }
    // With its own write end closed, the parent reads an end of file if the child dies early,
    // instead of waiting forever.
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    // SIGKILL cannot be caught, so the child gets no chance to roll back or to remove the journal.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const fs::path journal = killed / fs::path(u8"装修工程.vt-journal");
    ASSERT_GT(fs::file_size(journal), 0u);
    ASSERT_NE(ReadBytes(file), committed);  // the file itself is half-written
    // The same state for each way in.
    const fs::path copy = temp.Path() / "copy";
    // Copied before the first reading, since that one rolls the journal back and would leave
    // nothing to recover for the second.
    fs::copy(killed, copy, fs::copy_options::recursive);

    std::string reason;
    const std::unique_ptr<Project> read = store.ReadProjectFromFile(Utf8(killed), &reason);
    ASSERT_NE(read, nullptr) << reason;
    EXPECT_EQ(read->strName, "一号楼");

    Project opened;
    opened.strFolder = Utf8(copy);
    store.Access_Open(opened);
    auto count = opened.Db().Prepare("SELECT count(*), min(strMingcheng), max(strMingcheng) FROM Row");
    ASSERT_TRUE(count.Step());
    // The three rows saved first; had the cut-off save counted, there would be 2903. Equal min and
    // max then show that no other name is among them.
    EXPECT_EQ(count.GetInt(0), 3);
    EXPECT_EQ(count.GetText(1), "已保存");
    EXPECT_EQ(count.GetText(2), "已保存");
    store.Access_ReadProject(opened.Db(), opened);
    EXPECT_EQ(opened.strName, "一号楼");
}

// Adding a project and reading the register say why a folder holds no
// project this program can read.
TEST_F(ProjectDatabaseTest, ReadingAProjectFolderNamesWhyItCannot)
{
    ManageFile store(Utf8(ProgramDir()));
    // Makes a complete project and returns its folder. The Project ends with the call, so the
    // caller can change the file afterwards.
    const auto projectIn = [&](const char* name) {
        const fs::path folder = temp.Path() / name;
        fs::create_directories(folder);
        Project project;
        project.strFolder = Utf8(folder);
        project.strName = name;
        project.strProjectType = "电气设备安装工程";
        store.Access_Create(project);
        store.Access_WriteProject(project.Db(), project);
        return folder;
    };
    const auto database = [](const fs::path& folder) { return folder / fs::path(u8"装修工程.vt"); };
    const fs::path damaged = projectIn("damaged");
    {
        // The table list itself, on the first page after its header.
        std::string bytes = ReadBytes(database(damaged));
        // SQLite's file header is the first 100 bytes. Left whole, it keeps the file recognisable
        // as a database, so the reason must be damage and not a foreign file.
        for (size_t i = 100; i < 4096; ++i)
            bytes[i] = static_cast<char>(0xA5);
        WriteBytes(database(damaged), bytes);
    }
    const fs::path foreign = temp.Path() / "foreign";
    fs::create_directories(foreign);
    // The unnamed Database ends with this statement, and the file is complete for the reading
    // below.
    platform::Database::Open(database(foreign), platform::OpenMode::ReadWriteCreate).Execute("CREATE TABLE t(x)");
    const fs::path newer = projectIn("newer");
    SetVersion(database(newer), ordaline::ProjectSchemaVersion() + 1);
    const fs::path empty = temp.Path() / "empty";
    fs::create_directories(empty);

    struct Case {
        fs::path folder;
        const char* reason;
    };
    const Case cases[] = {
        {damaged, "工程数据库已损坏："},
        {foreign, "文件不是有效的工程数据库："},
        {newer, "无法打开高版本生成的工程："},
        {empty, "工程数据库不存在："},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(store.ReadProjectFromFile(Utf8(c.folder), &reason), nullptr) << c.folder;
        // The reason names the database file inside the folder, not the folder that was passed in.
        EXPECT_EQ(reason, c.reason + Utf8(database(c.folder)));
    }
}
