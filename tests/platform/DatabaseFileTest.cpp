// Checking a database file whole before it is taken in, and putting a file
// in the place of one in use.
#include "platform/AtomicFile.h"
#include "platform/DatabaseFile.h"
#include "platform/Sqlite.h"
#include "support/DamagedDatabase.h"
#include "support/KilledChild.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void MakeDatabase(const fs::path& file)
{
    auto db = platform::Database::Open(file, platform::OpenMode::ReadWriteCreate);
    db.Execute("CREATE TABLE Item(strName TEXT); INSERT INTO Item VALUES('甲');");
}

TEST(DatabaseFileCheck, AFileIsReadWholeAndDamageAnywhereIsFound)
{
    testsupport::TempDir dir;
    enum class Outcome { Whole, Damaged, NotADatabase };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        Outcome outcome;
        bool tablesShow;  // opening it and finding its tables works
    };
    const Case cases[] = {
        {"whole, many pages", [](const fs::path& f) { MakeDatabase(f); testsupport::AddFillerRows(f); }, Outcome::Whole,
         true},
        {"a page of rows overwritten",
         [](const fs::path& f) {
             MakeDatabase(f);
             testsupport::AddFillerRows(f);
             testsupport::DamageMiddlePage(f);
         },
         Outcome::Damaged, true},
        {"cut short",
         [](const fs::path& f) {
             MakeDatabase(f);
             testsupport::AddFillerRows(f);
             fs::resize_file(f, fs::file_size(f) / 2);
         },
         Outcome::Damaged, false},
        // Only the full check compares an index with its table.
        {"an index that does not match its table",
         [](const fs::path& f) {
             MakeDatabase(f);
             auto db = platform::Database::Open(f, platform::OpenMode::ReadWrite);
             db.Execute("CREATE TABLE Pair(a TEXT, b TEXT); INSERT INTO Pair VALUES('1', '2');"
                        "CREATE INDEX PairA ON Pair(a); PRAGMA writable_schema = ON;"
                        "UPDATE sqlite_master SET sql = 'CREATE INDEX PairA ON Pair(b)' WHERE name = 'PairA';");
         },
         Outcome::Damaged, true},
        {"text", [](const fs::path& f) { std::ofstream(f) << "not a database, but long enough to have a header"; },
         Outcome::NotADatabase, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir.Path() / (std::string(c.what) + ".db");
        c.make(file);
        if (c.tablesShow) {
            auto db = platform::Database::Open(file, platform::OpenMode::ReadOnly);
            EXPECT_TRUE(db.TableExists("Item"));
        }
        const std::string bytes = platform::ReadWholeFile(file);
        switch (c.outcome) {
        case Outcome::Whole:
            EXPECT_NO_THROW(platform::CheckDatabaseFileWhole(file));
            break;
        case Outcome::Damaged:
            try {
                platform::CheckDatabaseFileWhole(file);
                ADD_FAILURE() << "not refused";
            } catch (const platform::DamagedDatabaseError& e) {
                EXPECT_TRUE(std::string(e.what()).starts_with("数据库文件已损坏")) << e.what();
            }
            break;
        case Outcome::NotADatabase:
            EXPECT_THROW(platform::CheckDatabaseFileWhole(file), platform::DbError);
            break;
        }
        EXPECT_EQ(platform::ReadWholeFile(file), bytes);
    }
}

TEST(DatabaseFileCheck, AFileTakesThePlaceOfAnotherWithoutItsJournals)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;  // files beside the new one besides it, "file" among them or not
    };
    const Case cases[] = {
        {"no file there", {}},
        {"a file there", {"file"}},
        {"a file with journals", {"file", "file-journal", "file-wal", "file-shm"}},
        {"a journal of a file that is gone", {"file-journal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        for (const std::string& name : c.before)
            dir.Write(name, "old " + name);
        const fs::path fresh = dir.Write("fresh", "new file");
        platform::PutFileInPlace(fresh, dir.Path() / "file");
        EXPECT_EQ(platform::ReadWholeFile(dir.Path() / "file"), "new file");
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"file"});
    }

    // A fresh file that cannot be put in place (gone before it could be):
    // the file and its journal are back as they were.
    testsupport::TempDir dir;
    dir.Write("file", "old file");
    dir.Write("file-journal", "old journal");
    EXPECT_THROW(platform::PutFileInPlace(dir.Path() / "fresh", dir.Path() / "file"), fs::filesystem_error);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"file", "file-journal"}));
    EXPECT_EQ(platform::ReadWholeFile(dir.Path() / "file"), "old file");
    EXPECT_EQ(platform::ReadWholeFile(dir.Path() / "file-journal"), "old journal");
}

// A kill between the steps of a replacement (the journal moved aside, the
// new file renamed in) leaves the old file or the new one under the name,
// never none; the next start finds nothing to restore.
TEST(DatabaseFileCheck, AReplacementKilledBetweenItsStepsLeavesAWholeFile)
{
    struct Case {
        const char* place;
        const char* left;  // what the name holds after the kill
    };
    const Case cases[] = {
        {"file.replace.aside", "old file"},
        {"file.replace.renamed", "new file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        testsupport::TempDir dir;
        const fs::path file = dir.Write("file", "old file");
        dir.Write("file-journal", "old journal");
        const fs::path source = dir.Write("source", "new file");
        ASSERT_EQ(testsupport::RunKilledAt(c.place, [&] { platform::ReplaceFileChecked(source, file); }),
                  testsupport::ChildEnd::Killed);
        EXPECT_EQ(platform::ReadWholeFile(file), c.left);
        EXPECT_TRUE(platform::RestoreFilesLeftAside(dir.Path()).empty());
        EXPECT_EQ(platform::ReadWholeFile(file), c.left);
    }
}

// An earlier version moved the file in use aside before renaming the new
// one in: killed between, the name was missing. The next start gives the
// name back its old content and removes the dead program's copies; a running
// program's scratch files are left alone.
TEST(DatabaseFileCheck, AFileLeftAsideByAKilledReplacementIsRestored)
{
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const std::string deadTag = ".tmp" + std::to_string(dead);
    const std::string liveTag = ".tmp" + std::to_string(::getppid());

    testsupport::TempDir dir;
    const fs::path old = dir.Write("模板.de35" + deadTag + "-8", "templates in use");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24));
    dir.Write("模板.de35" + deadTag + "-7", "imported copy");
    dir.Write("Set.vt", "settings");
    dir.Write("Set.vt" + deadTag + "-3", "stray scratch");
    dir.Write("Kept.zd" + liveTag + "-1", "a running program's scratch");

    const std::vector<fs::path> restored = platform::RestoreFilesLeftAside(dir.Path());
    EXPECT_EQ(restored, std::vector<fs::path>{dir.Path() / "模板.de35"});
    EXPECT_EQ(platform::ReadWholeFile(dir.Path() / "模板.de35"), "templates in use");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"Kept.zd" + liveTag + "-1", "Set.vt", "模板.de35"}));
}

}  // namespace
