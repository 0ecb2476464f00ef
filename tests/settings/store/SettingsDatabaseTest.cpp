/*
 * These tests run settings start-up on real files in a scratch program folder and check what it
 * returns, what it loads and what it leaves on disk. The fixture puts a settings file in place,
 * test code edits it through short-lived connections, and Load runs one start-up into fresh
 * outputs. Connections have to be closed before the file is replaced, compared or loaded. Crash
 * cases let a child process die at a named point and then call Load as the next start, while
 * concurrency cases hold a forked program in mid-change during the Load. The norm volume loader
 * and the number and text conversions are tested at the end without the fixture.
 */
#include "support/BuildPaths.h"
#include "support/KilledChild.h"
#include "support/TempDir.h"
#include "settings/store/SettingsDatabase.h"

#include "Ordaline/ManageFile.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNameFile.h"
#include "settings/store/ProjectRegister.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "libraries/records/Xgx.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/TemplateFile.h"
#include "platform/AtomicFile.h"
#include "platform/DatabaseFile.h"
#include "platform/KillPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The folder comes from a macro that has to be defined when this source is compiled. Tests copy
// the seed out of it and leave the folder itself unchanged.
fs::path BuildProgramDir()
{
    return fs::path(SETTINGS_TEST_PROGRAM_DIR);
}

// The bytes are copied unchanged into char8_t, which makes the path constructor read them as
// UTF-8. A plain char string would be taken in the platform's native narrow encoding instead,
// which matters for the Chinese folder names used here.
fs::path U8(std::string_view text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Inverse of U8. In C++20 u8string() returns a char8_t string that does not convert to
// std::string, so the bytes are copied over one by one.
std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// stem followed by the number (written out this way because GCC 12 at -O3
// warns falsely about a literal + std::to_string).
std::string Numbered(std::string_view stem, int n)
{
    std::string text(stem);
    text += std::to_string(n);
    return text;
}

// A file that cannot be opened reads as an empty string, so a test that needs the file to exist
// has to check that separately.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content of an existing file. The parent folder must already exist, because an
// output stream does not create it. Binary mode keeps the bytes exactly as given.
void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("brevanta-settings") {}
};

// A program folder of its own holding the build's seed "Set.vt", and the
// outputs of one start-up.
class SettingsTest : public ::testing::Test {
protected:
    // The store is given the build's program folder, while start-up runs on the temporary one. The
    // seed is therefore copied across, so that a Load in Folder() finds it there.
    SettingsTest() : store(Utf8(BuildProgramDir()))
    {
        fs::copy_file(settingsdb::SettingsSeedPath(BuildProgramDir()), settingsdb::SettingsSeedPath(Folder()));
    }

    const fs::path& Folder() const { return temp.Path(); }
    fs::path SettingsFile() const { return settingsdb::SettingsDatabasePath(Folder()); }

    // Puts a settings file of an older version (or the current one) in place.
    void PlaceSettings(int version)
    {
        // The fixture's own connection is dropped before the file beneath it is rewritten. An open
        // connection could otherwise keep using the old content.
        dbSet.reset();
        fs::create_directories(SettingsFile().parent_path());
        settingsdb::WriteSettingsSeed(SettingsFile(), version);
    }

    // One start-up into fresh outputs.
    std::vector<std::string> Load()
    {
        // Everything an earlier start-up produced is cleared first. A table without rows leaves
        // its settings as they were before loading, so values left from a previous Load would show
        // through and hide a difference.
        dbSet.reset();
        settings = SettingsBlock{};
        listXgx.clear();
        listProject.clear();
        return LoadSettingsAndProjects(Folder(), store, dbSet, settings, listXgx, listProject);
    }

    // A connection of the test's own to the settings file (close it before Load).
    platform::Database Open() { return platform::Database::Open(SettingsFile(), platform::OpenMode::ReadWrite); }

    // Gives the first column of each result row as text, in the order of the query. The connection
    // lives only for this call, and the query is declared after it and so is destroyed before it.
    std::vector<std::string> Column(const std::string& sql)
    {
        platform::Database db = Open();
        std::vector<std::string> values;
        auto query = db.Prepare(sql);
        while (query.Step())
            values.push_back(query.GetText(0));
        return values;
    }

    // A project folder with a project database named `name`.
    std::string MakeProject(const std::string& folderName, const std::string& name)
    {
        // The returned path is built from Folder() and has neither a trailing slash nor dot parts.
        // Tests compare register rows with this string directly.
        const fs::path folder = Folder() / U8(folderName);
        fs::create_directories(folder);
        Project project;
        project.strFolder = Utf8(folder);
        project.strName = name;
        project.strProjectType = "装修";
        // Access_Create comes first because the record is then written through project.Db(). The
        // project is closed before returning, so that tests can copy, damage, move or reopen its
        // folder.
        store.Access_Create(project);
        store.Access_WriteProject(project.Db(), project);
        store.Access_Close(project);
        return project.strFolder;
    }

    // Names come in the order of listProject, so comparing the result checks the register order as
    // well as the content.
    std::vector<std::string> ProjectNames() const
    {
        std::vector<std::string> names;
        for (const auto& project : listProject)
            names.push_back(project->strName);
        return names;
    }

    // Declared first, so it exists before the constructor body uses Folder() and is destroyed
    // last, after dbSet and the projects, which can still have files open inside the folder.
    TempDir temp;
    ManageFile store;
    std::optional<platform::Database> dbSet;
    SettingsBlock settings;
    std::vector<std::shared_ptr<Xgx>> listXgx;
    std::vector<std::unique_ptr<Project>> listProject;
};

// Checks a sample of values from many setting groups, not each field. Several differ from what a
// block holds when its table is empty: redCL is 255 here but 0 without a row, so a load that read
// nothing would be noticed.
void ExpectFactorySettings(const SettingsBlock& s)
{
    EXPECT_EQ(s.m_setBeishu.iBeishu, 1);
    EXPECT_DOUBLE_EQ(s.m_setJingdu.fDianDian, 10);
    EXPECT_EQ(s.m_setBuxian.strLiguanPdx, "1.5");
    EXPECT_EQ(s.m_setRow.iTezheng, -100);
    EXPECT_EQ(s.m_setKuandu.iMing, 120);
    EXPECT_EQ(s.m_setDituCeliang.redCL, 255);
    EXPECT_EQ(s.m_setJisuanshiShow.strVal, "1");
    EXPECT_EQ(s.m_setBeifen.strVal, "10");
    EXPECT_EQ(s.m_setColorI[1].iBlue, 255);
    EXPECT_EQ(s.m_setColorI[9].iBlue, 128);
    // Ten distinct colours.
    for (size_t a = 0; a < 10; ++a)
        for (size_t b = a + 1; b < 10; ++b) {
            // The loops visit each pair once, 45 pairs for ten colours. Two colours count as equal
            // only if red, green and blue all match.
            const SetColor& x = s.m_setColorI[a];
            const SetColor& y = s.m_setColorI[b];
            EXPECT_FALSE(x.iRed == y.iRed && x.iGreen == y.iGreen && x.iBlue == y.iBlue) << a << " and " << b;
        }
}

// The same result is demanded from a good seed, no seed and an unreadable seed, so start-up must
// be able to produce the factory settings without the seed file.
TEST_F(SettingsTest, FirstStartMakesTheSettingsFolderAndLoadsTheFactorySettings)
{
    enum class Seed { Shipped, Missing, Damaged };
    for (const Seed seed : {Seed::Shipped, Seed::Missing, Seed::Damaged}) {
        SCOPED_TRACE(static_cast<int>(seed));
        // Each round begins as a first start: the connection is closed, then the settings folder
        // and the seed are removed. Without this the second round would find the settings file of
        // the first and never need a seed.
        dbSet.reset();
        fs::remove_all(SettingsFile().parent_path());
        fs::remove(settingsdb::SettingsSeedPath(Folder()));
        if (seed == Seed::Shipped)
            fs::copy_file(settingsdb::SettingsSeedPath(BuildProgramDir()), settingsdb::SettingsSeedPath(Folder()));
        if (seed == Seed::Damaged)
            WriteBytes(settingsdb::SettingsSeedPath(Folder()), "no database");

        // No message is expected in any of the three rounds, so even a damaged seed is passed over
        // silently.
        EXPECT_TRUE(Load().empty());
        ASSERT_TRUE(fs::is_regular_file(SettingsFile()));
        EXPECT_TRUE(dbSet.has_value());
        ExpectFactorySettings(settings);
        EXPECT_TRUE(listProject.empty());
        EXPECT_TRUE(listXgx.empty());
        // Only a good seed can be compared byte for byte. In the other rounds the file is checked
        // through the settings loaded from it.
        if (seed == Seed::Shipped) {
            EXPECT_EQ(ReadBytes(SettingsFile()), ReadBytes(settingsdb::SettingsSeedPath(Folder())));
        }
        // No temporary file is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(SettingsFile().parent_path()), fs::directory_iterator()), 1);
    }
}

// One starting version and the rows Set_Beifen must hold after loading. The last of these rows is
// also the value expected in the settings block.
struct UpgradeCase {
    int version;
    std::vector<std::string> beifenAfter;
};

// Combines the fixture's scratch folder with the parameter, so each version gets a folder of its
// own.
class SettingsUpgradeTest : public SettingsTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(SettingsUpgradeTest, RaisesTheSchemaOnceAndKeepsWhatIsThere)
{
    const UpgradeCase& c = GetParam();
    PlaceSettings(c.version);
    // Taken before the first start-up and compared only for version 6, the version that needs no
    // upgrade.
    const std::string before = ReadBytes(SettingsFile());

    EXPECT_TRUE(Load().empty());
    // The start-up's connection is closed before the test reads through its own and compares
    // bytes.
    dbSet.reset();
    // The stored version must be a single row reading 6 whichever version the file began with. An
    // upgrade that added a row instead of changing the existing one would fail here.
    EXPECT_EQ(Column("SELECT strVal FROM BANBEN"), std::vector<std::string>{"6"});
    EXPECT_EQ(Column("SELECT strVal FROM Set_Beifen"), c.beifenAfter);
    EXPECT_TRUE(Open().ColumnExists("Linshi_Paixu", "fFudian"));
    EXPECT_EQ(Column("SELECT i203Width FROM Set_TablePanes"), std::vector<std::string>{"0"});
    EXPECT_EQ(settings.m_setBeifen.strVal, c.beifenAfter.back());
    // A current file must not be rewritten at all. Equal bytes are stricter than equal rows, since
    // even a harmless write could change the file.
    if (c.version == 6) {
        EXPECT_EQ(ReadBytes(SettingsFile()), before);
    }

    // A second start finds nothing to do.
    const std::string upgraded = ReadBytes(SettingsFile());
    // If an upgrade step were repeated on the second start, the file would change or a message
    // would appear, and the comparison below or this check would fail.
    EXPECT_TRUE(Load().empty());
    dbSet.reset();
    EXPECT_EQ(ReadBytes(SettingsFile()), upgraded);
}

// Only version 3 ends with 不限, while versions 4 to 6 give 10. The name generator turns the version
// into the test's name, such as Version3.
INSTANTIATE_TEST_SUITE_P(Versions, SettingsUpgradeTest,
                         ::testing::Values(UpgradeCase{3, {"不限"}}, UpgradeCase{4, {"10"}}, UpgradeCase{5, {"10"}},
                                           UpgradeCase{6, {"10"}}),
                         [](const auto& info) { return Numbered("Version", info.param.version); });

// Covers both levels: UpgradeSettingsSchema throws and rolls back, while Load catches the failure,
// reports it and still reads what the old file can give.
TEST_F(SettingsTest, FailedUpgradeLeavesTheFileAsItWasAndLoadsItAnyway)
{
    PlaceSettings(3);
    {
        // The last step fails, after the table and the column were added.
        platform::Database db = Open();
        // The trigger aborts each UPDATE of BANBEN, so raising the stored version fails. Changes
        // made earlier in the upgrade have to be undone with it, or the file would carry new
        // tables under the old version.
        db.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON BANBEN BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    // Read after the trigger was added, since the trigger is part of the state that must survive.
    const std::string before = ReadBytes(SettingsFile());

    EXPECT_THROW(UpgradeSettingsSchema(SettingsFile()), SettingsUpgradeError);
    EXPECT_EQ(ReadBytes(SettingsFile()), before);

    const auto messages = Load();
    // Two messages in a fixed order: first that the upgrade failed, then that Set_Beifen could not
    // be read. That table is one the upgrade would have added.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("无法升级"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("Set_Beifen"), std::string::npos) << messages[1];
    EXPECT_TRUE(dbSet.has_value());
    // One unreadable table must not stop the others: this value still arrives from the old file,
    // while the one for Set_Beifen stays empty.
    EXPECT_EQ(settings.m_setJisuanshiShow.strVal, "1");
    EXPECT_EQ(settings.m_setBeifen.strVal, "");
    dbSet.reset();
    EXPECT_EQ(ReadBytes(SettingsFile()), before);
}

// Pairs several kinds of register row with what start-up does to them. Rows whose folder is gone,
// whose path is empty or whose project has no name are removed. A row whose folder is there but
// whose database cannot be read stays, because the project may be recoverable.
TEST_F(SettingsTest, RegisterDropsTheRowsOfGoneFoldersAndKeepsUnreadableOnes)
{
    const std::string first = MakeProject("一号楼", "一号楼");
    const std::string second = MakeProject("二号楼", "二号楼");
    const std::string unnamed = MakeProject("无名", "");
    const std::string deleted = MakeProject("已删除", "已删除");
    // The project is made and then deleted, so its row below names a path that was once real.
    fs::remove_all(U8(deleted));
    const std::string damaged = MakeProject("损坏", "损坏");
    {
        // Only the database inside the folder is overwritten. The folder remains, which is what
        // separates this case from the deleted project.
        std::ofstream(U8(damaged) / fs::path(u8"装修工程.vt"), std::ios::binary | std::ios::trunc) << "not a database";
    }
    PlaceSettings(6);
    {
        platform::Database db = Open();
        // A strFlag of 0 marks a project at the root and 1 marks a directory. Projects inside a
        // directory stand in Set_Mulu_Gongcheng, whose strName is the name of the directory.
        auto mulu = db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES (?, ?, ?)");
        mulu.BindAll("0", "", first).Run();
        mulu.BindAll("1", "D", "").Run();  // a directory row, written without a path
        mulu.BindAll("0", "", "").Run();   // a project row without a path
        mulu.BindAll("0", "", unnamed).Run();
        auto inDirectory = db.Prepare("INSERT INTO Set_Mulu_Gongcheng (strName, strPath) VALUES (?, ?)");
        inDirectory.BindAll("D", deleted).Run();
        inDirectory.BindAll("D", second).Run();
        inDirectory.BindAll("E", first).Run();  // a directory that is not registered
        inDirectory.BindAll("D", damaged).Run();  // there, but unreadable: kept
    }

    const auto messages = Load();
    // Only the damaged project is reported. The rows that are dropped go without a message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(damaged), std::string::npos);
    // 一号楼 is also entered under E, yet it is listed once, because E has no directory row in
    // Set_Mulu. That row is still kept in the table below.
    EXPECT_EQ(ProjectNames(), (std::vector<std::string>{"一号楼", "二号楼"}));
    dbSet.reset();
    // Columns are joined with bars so that one string shows a whole row. A root project with no
    // name reads as 0, two bars and its path; the directory reads 1|D| with nothing after it.
    EXPECT_EQ(Column("SELECT strFlag || '|' || strName || '|' || strPath FROM Set_Mulu ORDER BY rowid"),
              (std::vector<std::string>{"0||" + first, "1|D|"}));
    EXPECT_EQ(Column("SELECT strName || '|' || strPath FROM Set_Mulu_Gongcheng ORDER BY rowid"),
              (std::vector<std::string>{"D|" + second, "E|" + first, "D|" + damaged}));
}

// A type change (the record first, then the folder takes the new tag)
// killed at any step of the folder move leaves the project registered under
// the folder it is in, with its type: the next start lists it.
TEST_F(SettingsTest, AFolderMoveKilledAtAnyStepKeepsTheProjectListed)
{
    // Each kill point gets the project with the same index, so one interrupted move cannot disturb
    // the next. Projects already moved stay registered and have to be listed again in the later
    // rounds.
    const char* places[] = {"project.move.noted", "project.move.renamed", "project.move.committed"};
    std::vector<std::string> folders;
    PlaceSettings(6);
    {
        platform::Database db = Open();
        for (size_t i = 0; i < std::size(places); ++i) {
            folders.push_back(MakeProject(Numbered("楼", static_cast<int>(i)), Numbered("楼", static_cast<int>(i))));
            AddRegisterRootProject(db, folders.back());
        }
    }
    for (size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(places[i]);
        // The parent's SQLite connection is closed before the child is started, since a connection
        // must not be carried into another process. The child opens its own.
        dbSet.reset();
        const testsupport::ChildEnd end = testsupport::RunKilledAt(places[i], [&] {
            Project project;
            project.strFolder = folders[i];
            store.Access_Open(project);
            store.Access_ReadProject(project.Db(), project);
            project.strProjectType = "消防工程";
            // The new type is stored before the move begins. That is why the check after the next
            // start expects 消防工程 for all three kill points, whether or not the folder had moved.
            store.Access_WriteProject(project.Db(), project);
            store.Access_Close(project);
            platform::Database db = Open();
            MoveRegisteredProjectFolder(db, folders[i], U8(folders[i]), U8(folders[i] + "【消】"));
        });
        EXPECT_EQ(end, testsupport::ChildEnd::Killed);

        // The next start.
        EXPECT_TRUE(Load().empty());
        // The move touches the folder and not the stored name, so the names and their order stay
        // the same in each round.
        ASSERT_EQ(ProjectNames(), (std::vector<std::string>{"楼0", "楼1", "楼2"}));
        EXPECT_EQ(listProject[i]->strProjectType, "消防工程");
        for (const auto& project : listProject)
            EXPECT_TRUE(fs::is_directory(U8(project->strFolder))) << project->strFolder;
        // The note of the move is gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(SettingsFile().parent_path()), fs::directory_iterator()), 1);
    }
}

// A rename or a type change killed at any step leaves, after the next
// start, one project whose register row, folder, stored name and type and
// name file agree: the change finished where the folder had moved, undone
// where it had not, and the start says which.
TEST_F(SettingsTest, ARenameOrTypeChangeKilledAtAnyStepIsFinishedOrUndoneAtTheNextStart)
{
    struct Case {
        const char* place;
        bool rename;    // else the type changes to 消防工程
        bool finished;  // the folder had moved
    };
    // Five kill points, each run once as a rename and once as a type change. The expected outcome
    // depends only on the folder: at renamed and committed it had already moved, so the change is
    // finished; at the other three it is undone.
    const Case cases[] = {
        {"project.move.noted", true, false},      {"project.change.named", true, false},
        {"project.change.stored", true, false},   {"project.move.renamed", true, true},
        {"project.move.committed", true, true},   {"project.move.noted", false, false},
        {"project.change.named", false, false},   {"project.change.stored", false, false},
        {"project.move.renamed", false, true},    {"project.move.committed", false, true},
    };
    PlaceSettings(6);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.place) + (c.rename ? " rename" : " type"));
        // All ten cases share one program folder and one register, so the index keeps names and
        // folders apart.
        const std::string name = Numbered("猴子工程", static_cast<int>(i));
        const std::string oldFolder = MakeProject("【装修】" + name, name);
        // MakeProject writes only the database, so the name file is added here. Without it there
        // would be no old content to agree with when a change is undone.
        WriteProjectNameFile(U8(oldFolder), name, "装修");
        {
            platform::Database db = Open();
            AddRegisterRootProject(db, oldFolder);
        }
        const std::string newName = c.rename ? name + "改" : name;
        const std::string newType = c.rename ? "装修" : "消防工程";
        // The target folder is chosen by the test. Case 0 goes from 【装修】猴子工程0 to 猴子工程0改, and case
        // 5 from 【装修】猴子工程5 to 猴子工程5【消】.
        const fs::path newFolder = U8(oldFolder).parent_path() / U8(c.rename ? newName : name + "【消】");

        dbSet.reset();
        const testsupport::ChildEnd end = testsupport::RunKilledAt(c.place, [&] {
            Project project;
            project.strFolder = oldFolder;
            store.Access_Open(project);
            // The record is read first so that the project holds its stored name and type when the
            // change to new ones begins.
            store.Access_ReadProject(project.Db(), project);
            platform::Database db = Open();
            ChangeRegisteredProject(&db, project, newName, newType, newFolder, true);
        });
        // Asserted and not merely expected: if the child had run to its end, the change would be
        // complete and the undo cases below would mean nothing.
        ASSERT_EQ(end, testsupport::ChildEnd::Killed);

        // The next start.
        const std::vector<std::string> messages = Load();
        const fs::path folder = c.finished ? newFolder : U8(oldFolder);
        const std::string wantName = c.finished ? newName : name;
        const std::string wantType = c.finished ? newType : "装修";
        // Exactly one message, although earlier cases were interrupted too, which shows that their
        // notes were settled in their own rounds.
        ASSERT_EQ(messages.size(), 1u);
        // The message names the project by its old name whether the change was finished or undone,
        // then says which happened and gives the folder that now holds.
        EXPECT_NE(messages[0].find("“" + name + "”"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(c.finished ? "已完成" : "已撤销"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(Utf8(folder)), std::string::npos) << messages[0];

        EXPECT_TRUE(fs::is_directory(folder));
        // The other of the two folders must be gone, so a copy left behind under the unused name
        // would fail the test.
        EXPECT_FALSE(fs::exists(c.finished ? U8(oldFolder) : newFolder));
        // Each case adds one root project, so the last row by rowid belongs to the current case.
        EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu WHERE strFlag = '0' ORDER BY rowid").back(), Utf8(folder));
        // Projects of the earlier cases are listed as well, so this one is looked up by its folder
        // and not by its position.
        const auto listed = std::find_if(listProject.begin(), listProject.end(),
                                         [&](const auto& project) { return project->strFolder == Utf8(folder); });
        ASSERT_NE(listed, listProject.end());
        EXPECT_EQ((*listed)->strName, wantName);
        EXPECT_EQ((*listed)->strProjectType, wantType);
        const ProjectNameFileContent nameFile = ReadProjectNameFile(folder);
        EXPECT_EQ(nameFile.strName, wantName);
        EXPECT_EQ(nameFile.strProjectType, wantType);
        // The note is gone, and a second start has nothing more to say.
        EXPECT_EQ(std::distance(fs::directory_iterator(SettingsFile().parent_path()), fs::directory_iterator()), 1);
        EXPECT_TRUE(Load().empty());
    }
}

// A backup restore killed at any step gives, at the next start, the state
// before it or the backup's state, each whole (database and drawing files
// together), and leaves no scratch files; so does a killed backup.
TEST_F(SettingsTest, ARestoreKilledAtAnyStepGivesOneWholeStateAtTheNextStart)
{
    // The kill points run from writing a backup part to placing the database. The first must be
    // reached as well, since each child below only prepares and commits a restore and is still
    // expected to be killed there.
    const char* places[] = {"backup.part-written", "restore.undo-written", "restore.noted",
                            "restore.placed-file", "restore.files-placed", "restore.database-placed"};
    std::vector<std::string> folders, backups;
    for (size_t i = 0; i < std::size(places); ++i) {
        const std::string folder = MakeProject(Numbered("楼", static_cast<int>(i)), Numbered("楼", static_cast<int>(i)));
        // Opens and closes the project for each drawing, so no connection is left open when the
        // backup is made. It adds only the database record; the drawing's file is written
        // separately.
        const auto addDrawing = [&](const std::string& name, const std::string& file) {
            Project project;
            project.strFolder = folder;
            store.Access_Open(project);
            Drawing drawing;
            drawing.strName = name;
            drawing.strFileName = file;
            store.Access_AddDraw(project.Db(), drawing);
            store.Access_Close(project);
        };
        // The backup: 一层 as it was. Now: 一层 drawn over (a file of its
        // own, as the drawing window saves it), and 二层 added.
        addDrawing("一层", "YZN1");
        WriteBytes(U8(folder) / "YZN1", "一层 before");
        backups.push_back(WriteDatabaseBackup(U8(folder)));
        // Removing the file first gives the new content a file of its own. Writing over it in
        // place would also change the old bytes for any other link to the same file.
        fs::remove(U8(folder) / "YZN1");
        WriteBytes(U8(folder) / "YZN1", "一层 now");
        addDrawing("二层", "YZN2");
        WriteBytes(U8(folder) / "YZN2", "二层 now");
        folders.push_back(folder);
    }
    PlaceSettings(6);
    {
        platform::Database db = Open();
        for (const std::string& folder : folders)
            AddRegisterRootProject(db, folder);
    }
    for (size_t i = 0; i < std::size(places); ++i) {
        // All six projects are interrupted before a single Load, so one start has to settle six
        // unfinished restores in different stages.
        const testsupport::ChildEnd end = testsupport::RunKilledAt(places[i], [&] {
            // Preparing stages the restore and committing puts it in place. The child does both,
            // so that the kill can fall in either half.
            const BackupRestore restore = PrepareBackupRestore(U8(folders[i]), backups[i]);
            CommitBackupRestore(U8(folders[i]), restore);
        });
        EXPECT_EQ(end, testsupport::ChildEnd::Killed) << places[i];
    }

    EXPECT_TRUE(Load().empty());
    ASSERT_EQ(listProject.size(), std::size(places));
    for (size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(places[i]);
        const fs::path folder = U8(folders[i]);
        std::vector<std::string> drawings;
        {
            // The database is opened directly, so the drawings are read from disk and not from
            // anything the start-up kept in memory.
            platform::Database db = ordaline::OpenProjectDatabase(folder / U8(std::string(ordaline::kProjectDatabaseName)));
            for (const auto& drawing : store.Access_ReadDraws(db))
                drawings.push_back(drawing->strName);
        }
        // The number of drawings tells which state was reached: one means the backup's, two means
        // the state before the restore. Either is accepted for any kill point, but the files must
        // match it; one drawing together with the bytes 一层 now would be a mixture and fails.
        if (drawings.size() == 1) {
            EXPECT_EQ(drawings, std::vector<std::string>{"一层"});
            EXPECT_EQ(ReadBytes(folder / "YZN1"), "一层 before");
        } else {
            EXPECT_EQ(drawings, (std::vector<std::string>{"一层", "二层"}));
            EXPECT_EQ(ReadBytes(folder / "YZN1"), "一层 now");
            EXPECT_EQ(ReadBytes(folder / "YZN2"), "二层 now");
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Searches each name for the endings of staged files and for .part anywhere in it,
            // since a part file can have more text after that.
            const std::string name = Utf8(entry.path().filename());
            EXPECT_FALSE(name.ends_with(".restore") || name.ends_with(".restoring") || name.find(".part") != std::string::npos)
                << name;
        }
    }
}

// Another program, forked: it runs `work`, which calls the pause it is given
// where the program is to stop (in the middle of a change), and waits there
// until Resume; its exit code is what `work` returns.
class PausedProgram {
public:
    // The child runs entirely inside this constructor and leaves through _exit. It therefore never
    // returns into the test and does not run the parent's destructors, which would include the one
    // of the shared temporary folder.
    explicit PausedProgram(const std::function<int(const std::function<void()>& pause)>& work)
    {
        // Two pipes, one for each direction: m_ready carries the child's byte saying that it has
        // paused, m_go carries the parent's byte letting it go on. Both must exist before the fork
        // so that the two processes share them.
        if (::pipe(m_ready) != 0 || ::pipe(m_go) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            // The pause writes its byte first and then blocks in the read, so the parent learns of
            // the stop only once the work before it is done.
            const int code = work([this] {
                char byte = 1;
                (void)!::write(m_ready[1], &byte, 1);
                (void)!::read(m_go[0], &byte, 1);
            });
            ::_exit(code);
        }
    }
    ~PausedProgram()
    {
        // If an assertion ends the test before Resume was called, the child would stay blocked and
        // unreaped. Resuming it here lets it finish, and m_ended prevents a second wait for a
        // child already collected.
        if (m_pid > 0 && !m_ended)
            Resume();
        for (int fd : {m_ready[0], m_ready[1], m_go[0], m_go[1]})
            ::close(fd);
    }
    PausedProgram(const PausedProgram&) = delete;
    PausedProgram& operator=(const PausedProgram&) = delete;

    // Whether it reached its pause.
    bool Paused()
    {
        // Blocks until the child's byte arrives and consumes it, so one call answers for one
        // pause.
        char byte = 0;
        return m_pid > 0 && ::read(m_ready[0], &byte, 1) == 1;
    }
    // Lets it go on, waits for it to end and gives its exit code (-1 when it
    // did not end normally).
    int Resume()
    {
        // The byte stays in the pipe until it is read, so it is not lost if the child reaches its
        // read a little later.
        char byte = 1;
        (void)!::write(m_go[1], &byte, 1);
        int status = 0;
        // Set before the wait, so that the destructor does not try again even when the wait fails.
        m_ended = true;
        // A child ended by a signal has no exit code, and -1 keeps that apart from the values work
        // can return, which arrive as 0 to 255.
        if (::waitpid(m_pid, &status, 0) != m_pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

private:
    int m_ready[2] = {-1, -1};
    int m_go[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_ended = false;
};

// A second program starting while the first is in the middle of a restore
// leaves the files staged for it alone: the folder is the first's.
TEST_F(SettingsTest, StartUpLeavesTheStagedFilesOfAFolderAnotherProgramHolds)
{
    // The backup is made while no other program has the project open, and the settings connection
    // is closed again before the fork below.
    const std::string folder = MakeProject("办公楼", "办公楼");
    const std::string backup = WriteDatabaseBackup(U8(folder));
    PlaceSettings(6);
    {
        platform::Database db = Open();
        AddRegisterRootProject(db, folder);
    }
    PausedProgram first([&](const std::function<void()>& pause) {
        // The first program: the project open, a restore staged, stopped there.
        Project project;
        project.strFolder = folder;
        // The project stays open for the whole pause, and that is how the second program can tell
        // that the folder is in use.
        ManageFile().Access_Open(project);
        const BackupRestore restore = PrepareBackupRestore(U8(folder), backup);
        // Stopping between preparing and discarding keeps the staged files on disk while the
        // parent starts up. Discarding them afterwards lets the first program end cleanly with
        // code 0.
        pause();
        DiscardBackupRestore(restore);
        return 0;
    });
    ASSERT_TRUE(first.Paused());
    const auto staged = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(U8(folder)))
            if (Utf8(entry.path().filename()).ends_with(".restore"))
                names.push_back(Utf8(entry.path().filename()));
        return names;
    };
    const std::vector<std::string> before = staged();
    // Without this check the later comparison would also pass if nothing had been staged at all.
    EXPECT_FALSE(before.empty());

    Load();
    EXPECT_EQ(staged(), before) << "the second program tidied away the first's restore";
    // The folder being in use does not keep the project off the second program's list.
    ASSERT_EQ(listProject.size(), 1u);

    EXPECT_EQ(first.Resume(), 0);
}

// A first template or norm library taken in and killed while its copy was
// made or checked: the next start removes the copy (and any journal beside
// it), puts nothing under the name and says nothing.
TEST_F(SettingsTest, AFileTakenInAndKilledBeforeItWasCheckedNeverTakesItsNameAtTheNextStart)
{
    const std::string project = MakeProject("办公楼", "办公楼");
    PlaceSettings(6);
    {
        platform::Database db = Open();
        AddRegisterRootProject(db, project);
    }
    // The source is plain text and no database. It is enough here, because both runs are to be
    // killed before the norm library check could judge it.
    const fs::path source = Folder() / "来源";
    WriteBytes(source, std::string(4096, 'x'));
    // The kill point of the test's own stands in front of the real check, so the process can end
    // while the copy exists but has not been accepted.
    const auto checkThenKill = [](const fs::path& copy) {
        platform::KillPoint("test.import.checking");
        CheckNormLibraryFile(copy);
    };
    struct Case {
        const char* what;
        const char* place;
        // The name the file would take if accepted. One case lies in the program folder and the
        // other in a project's folder, so start-up has to tidy both places.
        fs::path file;
    };
    const Case cases[] = {
        {"模板.de35 killed once copied", "file.replace.copied", Folder() / U8("模板.de35")},
        {"安装定额.bj of a project killed in its check", "test.import.checking", U8(project) / U8("安装定额.bj")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbSet.reset();
        ASSERT_EQ(testsupport::RunKilledAt(c.place, [&] { platform::ReplaceFileChecked(source, c.file, checkThenKill); }),
                  testsupport::ChildEnd::Killed);
        // Looks for .tmp anywhere in the name, not just at its end. The -journal file added below
        // is therefore counted too, and the later empty result covers both.
        const auto scratch = [&] {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(c.file.parent_path()))
                if (Utf8(entry.path().filename()).find(".tmp") != std::string::npos)
                    names.push_back(Utf8(entry.path().filename()));
            return names;
        };
        // Exactly one copy must have survived the kill. This proves there is something to tidy and
        // supplies the name for the journal.
        ASSERT_EQ(scratch().size(), 1u);
        // SQLite's journal beside a copy being checked goes with it.
        WriteBytes(c.file.parent_path() / U8(scratch()[0] + "-journal"), "journal");

        EXPECT_EQ(Load(), std::vector<std::string>{});
        // The copy must be removed and not moved into place, because nothing shows that it passed
        // its check.
        EXPECT_FALSE(platform::PathExists(c.file));
        EXPECT_EQ(scratch(), std::vector<std::string>{});
        EXPECT_EQ(ProjectNames(), std::vector<std::string>{"办公楼"});
    }
}

// A second program starting while the first renames a project leaves the
// first's note of the change alone and says nothing about it; a change the
// second asks for meanwhile waits for the first's. The first then finishes
// its change as if alone.
TEST_F(SettingsTest, AStartDuringAnotherProgramsFolderMoveLeavesItsNoteAlone)
{
    const std::string folder = MakeProject("办公楼", "办公楼");
    const std::string other = MakeProject("宿舍楼", "宿舍楼");
    PlaceSettings(6);
    {
        platform::Database db = Open();
        AddRegisterRootProject(db, folder);
        AddRegisterRootProject(db, other);
    }
    const fs::path newFolder = U8(folder).parent_path() / U8("办公楼改");
    // The note lies beside the settings file, with .move added to the whole file name. The +=
    // operator appends plain text, while / would have made it an entry in a folder.
    const fs::path note = [&] {
        fs::path path = SettingsFile();
        path += ".move";
        return path;
    }();
    // No settings connection is open at this moment, so the fork does not carry one over. The
    // child opens its own project and database.
    PausedProgram first([&](const std::function<void()>& pause) {
        // The first program: the rename noted, stopped before its folder moves.
        Project project;
        project.strFolder = folder;
        store.Access_Open(project);
        store.Access_ReadProject(project.Db(), project);
        platform::Database db = Open();
        // The callback is handed a bool and pauses only when it is false. The note exists by then
        // and the folder has not moved, as the checks after Paused() confirm.
        const bool moved = ChangeRegisteredProject(&db, project, "办公楼改", "装修", newFolder, true, [&](bool open) {
            if (!open)
                pause();
        });
        store.Access_Close(project);
        // Code 3 stands for a change that was refused. It differs from success and from the -1
        // that Resume gives for an abnormal end.
        return moved ? 0 : 3;
    });
    ASSERT_TRUE(first.Paused());
    ASSERT_TRUE(fs::exists(note));
    // The bytes are kept so that later checks notice a note that was rewritten, not just one that
    // was removed.
    const std::string noted = ReadBytes(note);

    // A start after a crash would settle this note and say so. Here its owner is still running, so
    // the start must neither act on it nor mention it.
    EXPECT_EQ(Load(), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(note), noted);
    ASSERT_EQ(listProject.size(), 2u);
    // The rename has not reached the folder yet, so the second program lists the project at its
    // old place.
    EXPECT_EQ(listProject[0]->strFolder, folder);
    {
        platform::Database db = Open();
        // While the first program's change is pending, a move of another project is refused by
        // returning false. Its folder stays put and the note is not overwritten, which the next
        // two checks confirm.
        EXPECT_FALSE(MoveRegisteredProjectFolder(db, other, U8(other), U8(other + "二")));
    }
    EXPECT_EQ(ReadBytes(note), noted);
    EXPECT_TRUE(fs::is_directory(U8(other)));

    // Exit code 0 means that ChangeRegisteredProject returned true, so the first program's change
    // was not harmed by the start and the refused move in between.
    EXPECT_EQ(first.Resume(), 0);
    EXPECT_FALSE(fs::exists(note));
    EXPECT_EQ(Load(), std::vector<std::string>{});
    EXPECT_EQ(ProjectNames(), (std::vector<std::string>{"办公楼改", "宿舍楼"}));
    // The renamed project keeps its place at the head of the list and now points to the new
    // folder.
    EXPECT_EQ(listProject[0]->strFolder, Utf8(newFolder));
}

TEST_F(SettingsTest, RegisteredFoldersAreKeptInOneSpellingSoThatRestoreFindsTheirBackups)
{
    const std::string first = MakeProject("一号楼", "一号楼");
    const std::string second = MakeProject("二号楼", "二号楼");
    const std::string third = MakeProject("三号楼", "三号楼");
    // A backup to restore, as the backup list names it.
    const std::string backup = "备份2024-01-02 03：04：05.bf";
    // A plain copy of the project database under the backup's name is enough to serve as the
    // backup.
    fs::copy_file(U8(first) / U8("装修工程.vt"), U8(first) / U8(backup));
    PlaceSettings(6);
    {
        platform::Database db = Open();
        auto mulu = db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES (?, ?, ?)");
        // The three projects are registered with a trailing slash, with dot parts and repeated
        // slashes, and through AddRegisterRootProject. The first two bypass the register code, so
        // only the start can bring them into the plain spelling.
        mulu.BindAll("0", "", first + "/").Run();
        mulu.BindAll("1", "D", "").Run();
        // 其他 is never created, so a path going through it and back cannot be followed on disk as
        // written. It has to be simplified as text, which gives the folder 二号楼.
        db.Prepare("INSERT INTO Set_Mulu_Gongcheng (strName, strPath) VALUES (?, ?)")
            .BindAll("D", Utf8(Folder()) + "/./其他/../二号楼//")
            .Run();
        // Written by this version: stored plain whatever the spelling.
        AddRegisterRootProject(db, Utf8(Folder()) + "/./三号楼/");
    }

    EXPECT_TRUE(Load().empty());
    // The projects of a directory are listed where the directory's row stands: 二号楼 belongs to D,
    // whose row lies between those of 一号楼 and 三号楼.
    ASSERT_EQ(ProjectNames(), (std::vector<std::string>{"一号楼", "二号楼", "三号楼"}));
    EXPECT_EQ(listProject[0]->strFolder, first);
    EXPECT_EQ(listProject[1]->strFolder, second);
    EXPECT_EQ(listProject[2]->strFolder, third);
    {
        // Preparing with the listed spelling has to get through, since an exception here would
        // fail the test. The restore itself is not wanted, so what was staged is discarded.
        const BackupRestore restore = PrepareBackupRestore(U8(listProject[0]->strFolder), backup);
        DiscardBackupRestore(restore);
    }
    dbSet.reset();
    // The start rewrote the stored rows as well, not only the paths it listed.
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu WHERE strFlag = '0' ORDER BY rowid"),
              (std::vector<std::string>{first, third}));
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu_Gongcheng ORDER BY rowid"), (std::vector<std::string>{second}));
    {
        // The register follows a move named in another spelling.
        platform::Database db = Open();
        // Both paths carry a trailing slash that the stored row lacks, so the old one is matched
        // after simplifying and the new one is stored without the slash. The test looks only at
        // the register row.
        MoveRegisterProjectPath(db, second + "/", Utf8(Folder()) + "/四号楼/");
    }
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu_Gongcheng ORDER BY rowid"),
              (std::vector<std::string>{Utf8(Folder()) + "/四号楼"}));
}

// Start-up is expected to list a project whose record is readable even if other tables are
// damaged. The check of the whole file happens only when the project is opened.
TEST_F(SettingsTest, StartUpReadsTheProjectRecordAndOpeningChecksTheWholeFile)
{
    const std::string folder = MakeProject("一号楼", "一号楼");
    const fs::path file = U8(folder) / U8("装修工程.vt");
    int rowRoot = 0;
    int pageSize = 0;
    {
        platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        platform::Transaction tx(db);
        auto insert = db.Prepare("INSERT INTO Row (iCount, strMingcheng, strDrawName) VALUES (?, ?, '一层')");
        // 500 rows of 200 bytes make 100,000 bytes, more than the largest SQLite page of 65,536.
        // The table must span several pages, so damage to its root page cuts off all its rows.
        for (int n = 1; n <= 500; ++n)
            insert.BindAll(n, std::string(200, 'x')).Run();
        tx.Commit();
        // Root page and page size are asked from the file itself, so the test does not depend on
        // the layout or on the default page size.
        auto root = db.Prepare("SELECT rootpage FROM sqlite_master WHERE name = 'Row'");
        ASSERT_TRUE(root.Step());
        rowRoot = root.GetInt(0);
        auto size = db.Prepare("PRAGMA page_size");
        ASSERT_TRUE(size.Step());
        pageSize = size.GetInt(0);
    }
    // The rows' pages are damaged; the project record is whole.
    std::string bytes = ReadBytes(file);
    // SQLite counts pages from 1, so page p begins at (p - 1) times the page size; a root page 5
    // with pages of 4096 bytes would begin at byte 16,384. Exactly one page is exchanged and the
    // file keeps its length.
    bytes.replace(static_cast<size_t>(rowRoot - 1) * pageSize, pageSize, pageSize, '\xA5');
    WriteBytes(file, bytes);
    PlaceSettings(6);
    {
        platform::Database db = Open();
        db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES ('0', '', ?)").BindAll(folder).Run();
    }

    EXPECT_TRUE(Load().empty());
    ASSERT_EQ(ProjectNames(), (std::vector<std::string>{"一号楼"}));
    // Listing must not leave a connection open in the project.
    EXPECT_FALSE(listProject[0]->database.has_value());
    try {
        // Opening has to throw the error with the file named in its text. Returning normally runs
        // into the ADD_FAILURE below, and an exception of another type also fails the test.
        ManageFile().Access_Open(*listProject[0]);
        ADD_FAILURE() << "a damaged project was opened";
    } catch (const ordaline::ProjectDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "工程数据库已损坏：" + Utf8(file));
    }
    // Neither the listing nor the refused opening may write to the damaged file, so its bytes are
    // still there for a later rescue.
    EXPECT_EQ(ReadBytes(file), bytes);
}

// A case is one SQL change to a current settings file and the check of what loading makes of it.
// The check gets the settings block and the related items, since some cases concern only the
// latter.
struct OddValueCase {
    const char* name;
    const char* sql;
    std::function<void(const SettingsBlock&, const std::vector<std::shared_ptr<Xgx>>&)> check;
};

TEST_F(SettingsTest, OddValuesAreReadTheWayTheSettingsPagesWroteThem)
{
    const OddValueCase cases[] = {
        {"two rows: the last wins", "INSERT INTO Set_Beishu (iBeishu) VALUES (7)",
         [](const SettingsBlock& s, const auto&) { EXPECT_EQ(s.m_setBeishu.iBeishu, 7); }},
        {"twelve colours: the first ten in table order",
         "DELETE FROM Set_ColorI; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 11) "
         "INSERT INTO Set_ColorI (iI, iRed, iGreen, iBlue) SELECT 11 - i, i, i + 100, 0 FROM n",
         [](const SettingsBlock& s, const auto&) {
             // Row i is stored with iI = 11 - i and green i + 100, so the table order and the
             // order of iI are opposites. Slot 0 must hold 100; loading sorted by iI would put 111
             // there. The last two rows find no slot and are ignored.
             for (int n = 0; n < 10; ++n)
                 EXPECT_EQ(s.m_setColorI[n].iGreen, n + 100) << n;
         }},
        {"three colours: the others stay 0",
         "DELETE FROM Set_ColorI; INSERT INTO Set_ColorI (iI, iRed, iGreen, iBlue) VALUES (0, 1, 1, 1), (1, 2, 2, 2), "
         "(2, 3, 3, 3)",
         [](const SettingsBlock& s, const auto&) {
             // Three rows fill slots 0 to 2. The remaining seven stay at 0 and do not fall back to
             // the factory colours.
             EXPECT_EQ(s.m_setColorI[2].iRed, 3);
             for (int n = 3; n < 10; ++n)
                 EXPECT_EQ(s.m_setColorI[n].iRed + s.m_setColorI[n].iGreen + s.m_setColorI[n].iBlue, 0) << n;
         }},
        {"negative iShijian reads as 0, other widths keep their sign",
         "UPDATE Set_Row SET iShijian = -5; UPDATE Set_Kuandu SET iShijian = -5",
         [](const SettingsBlock& s, const auto&) {
             // Only iShijian is raised to 0 when negative. The height iH keeps its -60, so the
             // rule must not be applied to the whole row.
             EXPECT_EQ(s.m_setRow.iShijian, 0);
             EXPECT_EQ(s.m_setKuandu.iShijian, 0);
             EXPECT_EQ(s.m_setRow.iH, -60);
         }},
        {"numbers from text", "UPDATE Set_SelectCL SET iSelect = 1.9; UPDATE Set_Beishu SET iBeishu = 'abc'; "
                              "UPDATE Set_Jingdu SET fDianDian = '2.5mm', fChongfu = 'x'; "
                              "UPDATE Set_Tongbu SET iSelectXian = ' 12abc', iSelectLiguan = '-3'",
         [](const SettingsBlock& s, const auto&) {
             // Text in a number column counts as far as its beginning is a number: 1.9 gives 1 for
             // an integer, 2.5mm gives 2.5, 12abc after a blank gives 12, and text without a
             // leading number gives 0.
             EXPECT_EQ(s.m_setSelectCL.iSelect, 1);
             EXPECT_EQ(s.m_setBeishu.iBeishu, 0);
             EXPECT_DOUBLE_EQ(s.m_setJingdu.fDianDian, 2.5);
             EXPECT_DOUBLE_EQ(s.m_setJingdu.fChongfu, 0);
             EXPECT_EQ(s.m_setTongbu.iSelectXian, 12);
             EXPECT_EQ(s.m_setTongbu.iSelectLiguan, -3);
         }},
        {"an empty table keeps the values before loading", "DELETE FROM Set_Huizong; DELETE FROM Set_DituCeliang",
         [](const SettingsBlock& s, const auto&) {
             // With no row to read, the values of a freshly made SettingsBlock remain. They are
             // not the factory ones: redCL stays 0 although the seed file holds 255.
             EXPECT_EQ(s.m_setHuizong.iNameGuige, 1);
             EXPECT_EQ(s.m_setHuizong.iTezheng, 0);
             EXPECT_EQ(s.m_setDituCeliang.red, 160);
             EXPECT_EQ(s.m_setDituCeliang.redCL, 0);
         }},
        {"lists and related items in their order",
         "INSERT INTO Set_Paixu (strName) VALUES ('楼层'), ('房号'); INSERT INTO Set_Fenzu (strVal) VALUES ('系统'); "
         "INSERT INTO Xiangguanxiang (iNum, iShunxu, strLeibie, strName, strGuize, strDanwei) VALUES "
         "(5, 2, '墙面', '踢脚线', '长度', 'm'), (9, 1, '地面', '找平层', '面积', 'm2')",
         [](const SettingsBlock& s, const auto& xgx) {
             // The two lists keep the order in which their rows were inserted. The related items
             // are sorted by iShunxu, so 找平层 with 1 comes before 踢脚线 with 2, although it was
             // inserted later and has the larger iNum.
             EXPECT_EQ(s.m_listPaixu, (std::vector<std::string>{"楼层", "房号"}));
             EXPECT_EQ(s.m_listFenzu, std::vector<std::string>{"系统"});
             ASSERT_EQ(xgx.size(), 2u);
             EXPECT_EQ(xgx[0]->strName, "找平层");
             // The column strLeibie is loaded into the field strWeizhi; the other names match
             // their columns.
             EXPECT_EQ(xgx[0]->strWeizhi, "地面");
             EXPECT_EQ(xgx[0]->strGuize, "面积");
             EXPECT_EQ(xgx[0]->strDanwei, "m2");
             EXPECT_EQ(xgx[0]->iNum, 9);
             EXPECT_EQ(xgx[1]->iNum, 5);
         }},
    };
    for (const OddValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly written file, so the changes of one do not reach the
        // next.
        PlaceSettings(6);
        // The connection is a temporary that closes at the end of this statement, before the
        // start-up opens the file.
        Open().Execute(c.sql);
        EXPECT_TRUE(Load().empty());
        c.check(settings, listXgx);
    }
}

TEST_F(SettingsTest, DamagedFileIsKeptBesideAndReplacedByTheFactorySettings)
{
    std::string foreign;
    {
        // A sound SQLite database that has none of the settings tables. It shows that being
        // readable is not enough for a file to count as settings.
        const fs::path file = Folder() / "foreign.db";
        platform::Database::Open(file, platform::OpenMode::ReadWriteCreate).Execute("CREATE TABLE t (x)");
        foreign = ReadBytes(file);
    }
    // The middle of the seed is overwritten while the header at its start stays whole, so the file
    // still looks like a database until more of it is read.
    std::string damaged = ReadBytes(settingsdb::SettingsSeedPath(Folder()));
    damaged.replace(damaged.size() / 2, 4096, 4096, '\xA5');
    // The empty string stands for a file of zero bytes. SQLite opens such a file as a new, empty
    // database without an error, so it has to be recognised as damaged in another way.
    const std::string cases[] = {"这不是数据库", "", foreign, damaged};

    // Files set aside in earlier rounds. They stay in the folder, so each round must find one more
    // than before, and a repeated name that replaced an older file would be noticed.
    std::vector<fs::path> asides;
    for (const std::string& bytes : cases) {
        fs::create_directories(SettingsFile().parent_path());
        WriteBytes(SettingsFile(), bytes);

        const auto messages = Load();
        ASSERT_EQ(messages.size(), 1u);
        ExpectFactorySettings(settings);
        dbSet.reset();
        // The replacement is a copy of the seed, compared only after the connection has been
        // closed.
        EXPECT_EQ(ReadBytes(SettingsFile()), ReadBytes(settingsdb::SettingsSeedPath(Folder())));

        // The old file sits beside the new one under the name the message gives.
        std::vector<fs::path> now;
        for (const auto& entry : fs::directory_iterator(SettingsFile().parent_path()))
            if (entry.path().filename().string().starts_with("Set.vt.damaged-"))
                now.push_back(entry.path());
        ASSERT_EQ(now.size(), asides.size() + 1);
        // Picks the one file that no earlier round had seen.
        const auto added = std::find_if(now.begin(), now.end(), [&](const fs::path& p) {
            return std::find(asides.begin(), asides.end(), p) == asides.end();
        });
        ASSERT_NE(added, now.end());
        // The old content must be kept byte for byte, even when it is empty, and the message must
        // give its full path so that the user can find it.
        EXPECT_EQ(ReadBytes(*added), bytes);
        EXPECT_NE(messages[0].find(Utf8(*added)), std::string::npos) << messages[0];
        asides.push_back(*added);
    }
}

TEST_F(SettingsTest, JournalOfADamagedFileGoesAlongWithIt)
{
    fs::create_directories(SettingsFile().parent_path());
    WriteBytes(SettingsFile(), "kaputt");
    fs::path journal = SettingsFile();
    // SQLite finds a journal by the database's name with -journal added. Left here, it would
    // belong by name to the new settings file, and SQLite could try to apply it there.
    journal += "-journal";
    WriteBytes(journal, "journal bytes");

    ASSERT_EQ(Load().size(), 1u);
    ExpectFactorySettings(settings);
    EXPECT_FALSE(fs::exists(journal));
    bool found = false;
    for (const auto& entry : fs::directory_iterator(SettingsFile().parent_path())) {
        const std::string name = entry.path().filename().string();
        // The journal keeps its -journal ending behind the new name, so that it still stands
        // beside the database it belongs to.
        if (name.starts_with("Set.vt.damaged-") && name.ends_with("-journal")) {
            found = true;
            EXPECT_EQ(ReadBytes(entry.path()), "journal bytes");
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(SettingsTest, AThousandRegisteredProjectsLoadInRegisterOrder)
{
    // Each of the thousand projects is a recursive copy of this one, which is then given its own
    // name.
    const fs::path model = U8(MakeProject("model", "model"));
    PlaceSettings(6);
    std::vector<std::string> expected;
    {
        platform::Database db = Open();
        // All register rows go into one transaction. Without it each insert would be a commit of
        // its own.
        platform::Transaction tx(db);
        auto mulu = db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES (?, ?, ?)");
        auto inDirectory = db.Prepare("INSERT INTO Set_Mulu_Gongcheng (strName, strPath) VALUES (?, ?)");
        ManageFile writer;
        for (int n = 0; n < 1000; ++n) {
            const fs::path folder = Folder() / Numbered("p", n);
            fs::copy(model, folder, fs::copy_options::recursive);
            Project project;
            project.strFolder = Utf8(folder);
            writer.Access_Open(project);
            writer.Access_SetGongchengName(project.Db(), Numbered("工程", n));
            writer.Access_Close(project);
            expected.push_back(Numbered("工程", n));
            // Every tenth directory holds ten projects; the rest stand at the root.
            if (n % 100 < 10) {
                // In each hundred the first ten go into a directory: n = 300 to 309 belong to 目录3,
                // and 310 to 399 stand at the root. The directory's row is inserted at n = 300,
                // ahead of its projects' neighbours, so the register order is the same as counting
                // n upwards.
                const std::string directory = Numbered("目录", n / 100);
                if (n % 100 == 0)
                    mulu.BindAll("1", directory, "").Run();
                inDirectory.BindAll(directory, Utf8(folder)).Run();
            } else {
                mulu.BindAll("0", "", Utf8(folder)).Run();
            }
        }
        tx.Commit();
    }

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Load().empty());
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    // The time is only printed, so a slow machine does not fail the test.
    std::cout << "loading 1000 registered projects took " << elapsed.count() << " ms\n";
    EXPECT_EQ(ProjectNames(), expected);
}

// ---------------------------------------------------------------- norm volumes

TEST(NormVolumes, NamesVolumesAndChaptersAndGroupsItemsByNumber)
{
    TempDir temp;
    const fs::path file = temp.Path() / "norm.vt";
    // Creates the database with its tables, and the rows that matter are added below. Their
    // numbers are chosen to hit the edges: a wildcard character, non-ASCII text and an item
    // outside each range.
    settingsdb::WriteNormSeed(file);
    {
        platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        db.Execute(
            "INSERT INTO Ce (strNum, strName) VALUES ('0103', '装饰工程'), ('01_', '安装工程'), ('甲乙丙', '其他');"
            "INSERT INTO Zhang (strNum, strName, strB, strE) VALUES "
            "('010301', '楼地面', '0103010001', '0103019999'), ('01A01', '不属于01_', '', ''), "
            "('010302', '墙柱面', '0103020001', '0103020002'), ('甲乙丙丁', '杂项', '', '');"
            "INSERT INTO Mingxi (strNum, strName, strDanwei, strTezheng, strNeirong) VALUES "
            "('0103010002', '块料楼地面', 'm2', '材质', '铺贴'), ('0103010001', '整体面层', 'm2', '', ''), "
            "('0103020001', '墙面抹灰', 'm2', '', ''), ('0103020003', '超出范围', 'm2', '', '');");
    }

    std::vector<std::unique_ptr<FENLEI>> volumes;
    EXPECT_EQ(LoadNormVolumes(file, volumes), "");
    ASSERT_EQ(volumes.size(), 3u);
    // The volume's label takes the last two characters of its number: 0103 gives 03, 01_ gives 1_
    // and 甲乙丙 gives 乙丙. The volumes stay in the order of their rows.
    EXPECT_EQ(volumes[0]->strName, "第03册 装饰工程");
    EXPECT_EQ(volumes[1]->strName, "第1_册 安装工程");
    EXPECT_EQ(volumes[2]->strName, "第乙丙册 其他");
    EXPECT_TRUE(volumes[1]->listLeibie.empty());  // 01A01 merely matches the pattern 01_%
    ASSERT_EQ(volumes[2]->listLeibie.size(), 1u);
    // A chapter belongs to the volume whose number it begins with, taken literally. Its label
    // again uses the last two characters, here 丙丁 from 甲乙丙丁.
    EXPECT_EQ(volumes[2]->listLeibie[0]->strName, "第丙丁章 杂项");

    const auto& chapters = volumes[0]->listLeibie;
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0]->strName, "第01章 楼地面");
    EXPECT_EQ(chapters[1]->strName, "第02章 墙柱面");
    // The plain pointers back to the owner must hold the address of the object in the list, so
    // that they stay valid for as long as the volumes do.
    EXPECT_EQ(chapters[0]->pFenlei, volumes[0].get());
    // Items are assigned by the chapter's range from strB to strE and keep their table order,
    // which is why 0103010002 comes before 0103010001.
    ASSERT_EQ(chapters[0]->listMingcheng.size(), 2u);
    const MINGCHENG& item = *chapters[0]->listMingcheng[0];
    EXPECT_EQ(item.strNum, "0103010002");
    EXPECT_EQ(item.strName, "块料楼地面");
    EXPECT_EQ(item.strDanwei, "m2");
    // strTezheng is loaded into strXiangGuize and strNeirong into strZhuGuize. The names give no
    // hint of this, so the mapping is pinned here.
    EXPECT_EQ(item.strXiangGuize, "材质");
    EXPECT_EQ(item.strZhuGuize, "铺贴");
    EXPECT_EQ(item.pLeibie, chapters[0].get());
    // The range ends at 0103020002, so 0103020003 is left out although it begins with the
    // chapter's number.
    ASSERT_EQ(chapters[1]->listMingcheng.size(), 1u);
    EXPECT_EQ(chapters[1]->listMingcheng[0]->strName, "墙面抹灰");
}

// An empty return value means there is nothing to report, and a missing file counts as that. An
// unreadable file returns a text instead, and in both cases the list stays empty.
TEST(NormVolumes, MissingFileIsQuietAndDamagedFileIsReported)
{
    TempDir temp;
    std::vector<std::unique_ptr<FENLEI>> volumes;
    EXPECT_EQ(LoadNormVolumes(temp.Path() / "none.vt", volumes), "");
    EXPECT_TRUE(volumes.empty());

    const fs::path damaged = temp.Path() / "damaged.vt";
    WriteBytes(damaged, "no database");
    EXPECT_NE(LoadNormVolumes(damaged, volumes), "");
    EXPECT_TRUE(volumes.empty());

    // The build ships an empty norm database.
    EXPECT_EQ(LoadNormVolumes(settingsdb::NormDatabasePath(BuildProgramDir()), volumes), "");
    EXPECT_TRUE(volumes.empty());
}

// ------------------------------------------------------------------ conversions

TEST(SettingsConversions, LeadingNumbersAndLastCharacters)
{
    // Leading blanks are skipped and a sign counts only directly before a digit, so a minus
    // followed by a blank gives 0. Fractions are cut towards zero, and values too large for an int
    // stop at INT_MAX or INT_MIN.
    const std::pair<const char*, int> ints[] = {
        {"", 0}, {"abc", 0}, {" 12abc", 12}, {"-5", -5}, {"+7", 7}, {"1.9", 1}, {"-1.9", -1},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"- 5", 0},
    };
    for (const auto& [text, value] : ints)
        EXPECT_EQ(settingsdb::LeadingInt(text), value) << text;

    // Exponents are understood, so 1e3 gives 1000. A value too large for a double gives 0 and is
    // not held at a limit as integers are, and the word nan is not taken as a number.
    const std::pair<const char*, double> doubles[] = {
        {"", 0}, {"x", 0}, {"2.5mm", 2.5}, {" -0.25", -0.25}, {"+3", 3}, {"1e3", 1000}, {"1e999", 0}, {"nan", 0},
    };
    for (const auto& [text, value] : doubles)
        EXPECT_DOUBLE_EQ(settingsdb::LeadingDouble(text), value) << text;

    // Counts characters and not bytes: 第一册 takes nine bytes in UTF-8, and its last two characters
    // are the final six. Text with no more characters than asked for comes back whole.
    EXPECT_EQ(settingsdb::LastCharacters("0103", 2), "03");
    EXPECT_EQ(settingsdb::LastCharacters("3", 2), "3");
    EXPECT_EQ(settingsdb::LastCharacters("", 2), "");
    EXPECT_EQ(settingsdb::LastCharacters("第一册", 2), "一册");
    EXPECT_EQ(settingsdb::LastCharacters("A第", 2), "A第");
}

}  // namespace
