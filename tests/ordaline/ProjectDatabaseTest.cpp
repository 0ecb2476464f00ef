#include "StoreFixture.h"

#include <vector>

using namespace ordaline_test;
namespace fs = std::filesystem;

namespace {

class ProjectDatabaseTest : public ::testing::Test {
protected:
    fs::path File(const char* name) const { return temp.Path() / name; }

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
        ASSERT_GT(bytes.size(), 3 * 4096u);
        for (size_t i = 4096; i < 3 * 4096; ++i)
            bytes[i] = static_cast<char>(0xA5);
        WriteBytes(damaged, bytes);
    }
    // SQLite, but not a project.
    const fs::path other = File("other.vt");
    {
        auto db = platform::Database::Open(other, platform::OpenMode::ReadWriteCreate);
        db.Execute("CREATE TABLE Fenbu(strFenbu TEXT)");
    }
    const fs::path text = File("text.vt");
    WriteBytes(text, "这不是数据库 'nor SQL'\n");
    const fs::path cut = File("cut.vt");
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
        const bool existed = fs::exists(c.file);
        const std::string before = existed ? ReadBytes(c.file) : std::string();
        try {
            ordaline::OpenProjectDatabase(c.file);
            ADD_FAILURE() << c.file << " was opened";
        } catch (const ordaline::ProjectDatabaseError& e) {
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
        db.Execute("BEGIN");
        db.Execute(ordaline::schema::kProject);
        db.Execute("DROP TABLE Mianji; DROP TABLE Fenbu; PRAGMA user_version = 0; COMMIT;");
        db.Prepare("INSERT INTO Row(iCount, strMingcheng, strDrawName) VALUES(?, ?, ?)").BindAll(5, "灯具", "一层").Run();
    }
    EXPECT_EQ(ordaline::ReadProjectDatabaseVersion(file), 0);
    {
        auto db = ordaline::OpenProjectDatabase(file);
        EXPECT_TRUE(db.TableExists("Mianji"));
        EXPECT_TRUE(db.TableExists("Fenbu"));
        auto q = db.Prepare("SELECT strMingcheng FROM Row WHERE iCount=5");
        ASSERT_TRUE(q.Step());
        EXPECT_EQ(q.GetText("strMingcheng"), "灯具");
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
    EXPECT_TRUE(fs::exists(program / fs::path(u8"垃圾筒.vt")));
    EXPECT_TRUE(fs::is_directory(program / fs::path(u8"垃圾筒")));

    auto mark = ordaline::OpenMarkDatabase(temp.Path());
    mark.Prepare("INSERT INTO Biaozhi(strFlag) VALUES(?)").BindAll("旗'标").Run();
    auto q = mark.Prepare("SELECT strFlag FROM Biaozhi");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.GetText(0), "旗'标");
}
