// Checking a database file whole before it is taken in, and putting a file
// in the place of one in use.
#include "platform/AtomicFile.h"
#include "platform/DatabaseFile.h"
#include "platform/JinduState.h"
#include "platform/KillPoint.h"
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
        // Only the full check compares an index with its table, at any size.
        {"an index that does not match its table",
         [](const fs::path& f) {
             MakeDatabase(f);
             testsupport::AddDisagreeingIndex(f);
         },
         Outcome::Damaged, true},
        {"24 MB with an index that does not match its table",
         [](const fs::path& f) {
             MakeDatabase(f);
             testsupport::AddMegabyteRows(f, 24);
             testsupport::AddDisagreeingIndex(f);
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

// The check of a large file shows that it is under way and stops when the
// user asks; a stopped check is no finding of damage.
TEST(DatabaseFileCheck, TheCheckReportsProgressAndStopsOnCancel)
{
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "large.db";
    MakeDatabase(file);
    testsupport::AddMegabyteRows(file, 24);
    // The rows an index holds are where the check takes its steps.
    testsupport::AddFillerRows(file);
    platform::Database::Open(file, platform::OpenMode::ReadWrite).Execute("CREATE INDEX FillerText ON Filler(strText)");

    OwnJinduState progress;
    EXPECT_NO_THROW(platform::CheckDatabaseFileWhole(file, &progress));
    EXPECT_GT(progress.Pos().load(), 0);

    OwnJinduState stopped;
    stopped.AllowCancel();
    stopped.RequestCancel();
    try {
        platform::CheckDatabaseFileWhole(file, &stopped);
        ADD_FAILURE() << "not stopped";
    } catch (const platform::DamagedDatabaseError& e) {
        ADD_FAILURE() << "a stopped check called the file damaged: " << e.what();
    } catch (const platform::DbError&) {
    }
    // The stop goes with the check: the same connection checks whole again.
    auto db = platform::Database::Open(file, platform::OpenMode::ReadOnly);
    OwnJinduState once;
    once.RequestCancel();
    EXPECT_THROW(platform::CheckDatabaseWhole(db, &once), platform::DbError);
    EXPECT_NO_THROW(platform::CheckDatabaseWhole(db));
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
// never none; the next start's tidying keeps it and removes the journal the
// killed program moved aside.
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
        platform::RemoveDeadScratchFiles(dir.Path());
        EXPECT_EQ(platform::ReadWholeFile(file), c.left);
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"file", "source"}));
    }
}

// A database a killed writer left half-written with a hot journal beside it
// (ZiDongDuiying.zd killed inside a save), then a replacement of it killed
// before the new file took the name: the next start finds the old file
// whole, as last committed.
TEST(DatabaseFileCheck, AReplacementKilledBeforeItsRenameLeavesAHalfWrittenFileRolledBack)
{
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "ZiDongDuiying.zd";
    MakeDatabase(file);
    testsupport::AddFillerRows(file);
    const std::string committed = platform::ReadWholeFile(file);
    testsupport::LeaveHotJournal(file);
    ASSERT_GT(fs::file_size(dir.Path() / "ZiDongDuiying.zd-journal"), 0u);
    ASSERT_NE(platform::ReadWholeFile(file), committed) << "the file itself is half-written";
    const fs::path source = dir.Path() / "source";
    MakeDatabase(source);

    ASSERT_EQ(testsupport::RunKilledAt("file.replace.aside", [&] { platform::ReplaceFileChecked(source, file); }),
              testsupport::ChildEnd::Killed);
    platform::RemoveDeadScratchFiles(dir.Path());
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"ZiDongDuiying.zd", "source"}));
    EXPECT_NO_THROW(platform::CheckDatabaseFileWhole(file));
    auto db = platform::Database::Open(file, platform::OpenMode::ReadOnly);
    auto count = db.Prepare("SELECT count(*), min(strText) FROM Filler");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.GetInt(0), 3000);
    EXPECT_EQ(count.GetText(1), "row 1 of the filler table");
}

// A replacement killed while its copy was made or checked leaves that copy
// (whole, cut or damaged, never known to be sound) beside the name: the next
// start's tidying removes it and puts nothing in place, whether a file of
// that name was there (it stays as it was) or not (the name stays free).
TEST(DatabaseFileCheck, ACopyOfAKilledReplacementNeverTakesTheName)
{
    const auto check = [](const fs::path& copy) {
        platform::KillPoint("test.replace.checking");
        platform::CheckDatabaseFileWhole(copy);
    };
    struct Case {
        const char* what;
        const char* place;
        bool fileThere;
        bool cutSource;
    };
    const Case cases[] = {
        {"first copy, killed once copied", "file.replace.copied", false, false},
        {"first copy of a cut file, killed once copied", "file.replace.copied", false, true},
        {"first copy of a cut file, killed in its check", "test.replace.checking", false, true},
        {"a file in use, killed once copied", "file.replace.copied", true, false},
        {"a file in use, a cut file killed in its check", "test.replace.checking", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const fs::path file = dir.Path() / "模板.zd";
        if (c.fileThere)
            MakeDatabase(file);
        const std::string before = c.fileThere ? platform::ReadWholeFile(file) : std::string();
        const fs::path source = dir.Path() / "source";
        MakeDatabase(source);
        testsupport::AddFillerRows(source);
        if (c.cutSource)
            fs::resize_file(source, fs::file_size(source) / 2);
        ASSERT_EQ(testsupport::RunKilledAt(c.place, [&] { platform::ReplaceFileChecked(source, file, check); }),
                  testsupport::ChildEnd::Killed);
        EXPECT_EQ(Names(dir.Path()).size(), c.fileThere ? 3u : 2u) << "the killed copy is beside the name";

        platform::RemoveDeadScratchFiles(dir.Path());
        EXPECT_EQ(Names(dir.Path()), c.fileThere ? (std::vector<std::string>{"source", "模板.zd"})
                                                 : std::vector<std::string>{"source"});
        if (c.fileThere)
            EXPECT_EQ(platform::ReadWholeFile(file), before);
    }
}

// The tidying removes the scratch files of programs that have ended, with
// the journals beside them, and never gives one a name: not even where an
// earlier version left the name missing. A running program's scratch files
// and names that only look alike stay.
TEST(DatabaseFileCheck, ScratchFilesOfEndedProgramsGoAndNoneTakesAName)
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
    dir.Write("模板.de35" + deadTag + "-7", "");
    dir.Write("Set.vt", "settings");
    dir.Write("Set.vt" + deadTag + "-3", "stray scratch");
    dir.Write("Set.vt" + deadTag + "-3-journal", "its journal");
    dir.Write("Set.vt" + deadTag + "-4-wal", "a journal moved aside");
    dir.Write("Set.vt" + deadTag + "-4-shm", "a journal moved aside");
    dir.Write("Kept.zd" + liveTag + "-1", "a running program's scratch");
    dir.Write("Kept.zd" + liveTag + "-1-journal", "its journal");
    dir.Write("notes.tmp", "not a scratch file");
    dir.Write("a.tmp1x-2", "not a scratch file");

    platform::RemoveDeadScratchFiles(dir.Path());
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"Kept.zd" + liveTag + "-1", "Kept.zd" + liveTag + "-1-journal",
                                                           "Set.vt", "a.tmp1x-2", "notes.tmp"}));
}

}  // namespace
