// Loading a project's rows: completeness in a fixed number of queries, the
// id counters, the progress counters, the automatic backup and its pruning.
#include "LoadingFixture.h"

#include "app/project/LoadRows.h"
#include "project/ProjectLoading.h"
#include "ui/DialogJindu.h"
#include "platform/Message.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <set>

namespace loadingtest {
namespace {

// SQLite calls this through sqlite3_trace_v2 when a prepared statement starts to run, so it counts
// executions and not prepares. The context pointer must lead to an int that outlives the tracing.
int CountStatements(unsigned, void* context, void*, void*)
{
    ++*static_cast<int*>(context);
    return 0;
}

// Returned as a set, so comparisons do not depend on the order in which the folder is listed.
std::set<std::string> BackupNames(const fs::path& folder)
{
    const std::vector<std::string> names = ListBackupFiles(folder);
    return std::set<std::string>(names.begin(), names.end());
}

void Touch(const fs::path& file)
{
    std::ofstream(file) << "x";
}

// GoogleTest builds a new fixture object, and with it a new temporary folder, for each test. Cases
// looped inside one test share that folder, which is why the loops remove the project at the end
// of each round.
class Loading : public ProjectOnDisk {};

// Loads a small and a larger project and compares the number of statements run. A query issued per
// row, per related row or per element would make the two counts differ.
TEST_F(Loading, RowsComeBackCompleteInAFixedNumberOfQueries)
{
    struct Case {
        int rows;
        int statements = 0;
    };
    Case cases[] = {{3}, {60}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Create(c.rows);
        auto project = Open();
        // Tracing starts after Open, so the statements of opening and reading the project are left
        // out. The callback writes into the case itself, which is why the cases are not const
        // here.
        sqlite3_trace_v2(project->Db().Handle(), SQLITE_TRACE_STMT, &CountStatements, &c.statements);
        OwnJinduState progress;
        const ProjectLoadReport report =
            LoadProjectRowsThread(*project, progress, "不限", [] { return Time(2024, 1, 2, 3, 4, 5); });
        // Switched off before the checks, so the counter holds what the load ran and nothing
        // later.
        sqlite3_trace_v2(project->Db().Handle(), 0, nullptr, nullptr);

        const auto& rows = project->pTable->listRow;
        ASSERT_EQ(report.rows, c.rows);
        ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
        // The range is one step longer than the main rows, and related rows add nothing to it: 3
        // rows give 4, 60 rows give 61, although 20 of those 60 carry related rows.
        EXPECT_EQ(progress.Max().load(), c.rows + 1);
        EXPECT_EQ(progress.Pos().load(), c.rows + 1);
        // Create gives row i the order number rows - i, so with 3 rows the last one made, id 3,
        // has iShunxu 0 and comes back first.
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const RowData& row = *rows[k];
            const int id = c.rows - static_cast<int>(k);  // iShunxu order is descending id
            ASSERT_EQ(row.iCount, id);
            EXPECT_EQ(row.iShunxu, static_cast<int>(k));
            EXPECT_EQ(row.strDrawName, id % 2 ? "一层" : "二层");
            EXPECT_EQ(row.strGong, "2*" + std::to_string(id) + "=" + std::to_string(2 * id));
            EXPECT_EQ(row.strXiugai, "0100000000000000");
            EXPECT_EQ(row.strOldBeishu, "旧" + std::to_string(id));
            EXPECT_EQ(row.pParent, nullptr);
            // Elements of a drawing are numbered in the order their rows were made.
            const int first = 2 * ((id + 1) / 2) - 1;
            // Each drawing numbers its own elements, and every second row belongs to it. Row 5 is
            // the third row of 一层, so first is 2 * 3 - 1 = 5 and it links 5 and 6; row 6 is the
            // third of 二层 and links 5 and 6 there.
            EXPECT_EQ(row.listCL, (std::vector<int>{first, first + 1}));
            ASSERT_EQ(row.listChild.size(), id % 3 == 0 ? 2u : 0u);
            for (std::size_t n = 0; n < row.listChild.size(); ++n) {
                // The parent pointer is compared by address: it has to point at the very row held
                // in the table, not at an equal copy.
                EXPECT_EQ(row.listChild[n]->pParent, &row);
                EXPECT_EQ(row.listChild[n]->strMingcheng, "相关" + std::to_string(id) + "-" + std::to_string(n));
                EXPECT_EQ(row.listChild[n]->strXishu, "3");
            }
        }
        // The project goes before its folder does, since Windows refuses to delete a database file
        // that is still open. The next round then creates its project in an empty place.
        project.reset();
        fs::remove_all(Folder());
    }
    // Compared after both rounds: 57 more rows, with 38 more related rows and 114 more elements,
    // must not cost one extra statement.
    EXPECT_EQ(cases[0].statements, cases[1].statements);
}

TEST_F(Loading, CountersAreRaisedAboveTheIdsInUse)
{
    struct Case {
        int storedRowCount;
        int expectedRowCount;
    };
    // The fixture's 6 rows use ids 1-6; their related rows 1001-1004.
    const Case cases[] = {{3, 1004}, {1004, 1004}, {1500, 1500}};
    // The highest id in use is that of a related row, 1004, since rows 3 and 6 carry two each.
    // Looking at the main rows alone would find 6 and leave a counter that later collides with the
    // related rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedRowCount);
        Create(6);
        {
            // A separate connection in its own scope, so that the counters are stored and the
            // connection is gone before the project is opened.
            auto db = Db();
            db.Prepare("UPDATE Project SET iRowCount=?").BindAll(c.storedRowCount).Run();
            // 一层 holds elements 1-6, 二层 1-6: a counter equal to the highest
            // number is raised, a higher one kept.
            db.Prepare("UPDATE Drawing SET iCLJNum=6 WHERE strName='一层'").Run();
            db.Prepare("UPDATE Drawing SET iCLJNum=40 WHERE strName='二层'").Run();
            db.Prepare("INSERT INTO Drawing(strName, iCLJNum) VALUES('空图', 4)").Run();
            // Without elements a counter of 0 would hand out element 0.
            db.Prepare("INSERT INTO Drawing(strName, iCLJNum) VALUES('新图', 0)").Run();
        }
        auto project = Open();
        OwnJinduState progress;
        LoadProjectRowsThread(*project, progress, "不限", [] { return Time(2024, 1, 2, 3, 4, 5); });

        // The two counters follow different rules. iRowCount may equal the highest id in use, so
        // 1004 stays 1004; iCLJNum has to lie above the highest element number, so 6 becomes 7.
        EXPECT_EQ(project->pTable->iRowCount, c.expectedRowCount);
        EXPECT_EQ(project->FindDrawing("一层")->iCLJNum, 7);
        EXPECT_EQ(project->FindDrawing("二层")->iCLJNum, 40);
        EXPECT_EQ(project->FindDrawing("空图")->iCLJNum, 4);
        EXPECT_EQ(project->FindDrawing("新图")->iCLJNum, 1);
        project.reset();
        // Read through a new connection after the project is gone, which shows that the raised
        // counters reached the file and not just the objects in memory.
        auto db = Db();
        EXPECT_EQ(Count(db, "SELECT iRowCount FROM Project"), c.expectedRowCount);
        EXPECT_EQ(Count(db, "SELECT iCLJNum FROM Drawing WHERE strName='一层'"), 7);
        EXPECT_EQ(Count(db, "SELECT iCLJNum FROM Drawing WHERE strName='二层'"), 40);
        EXPECT_EQ(Count(db, "SELECT iCLJNum FROM Drawing WHERE strName='空图'"), 4);
        EXPECT_EQ(Count(db, "SELECT iCLJNum FROM Drawing WHERE strName='新图'"), 1);
        fs::remove_all(Folder());
    }
}

TEST(BackupNames, Form)
{
    // Month, day and time are padded to two digits. The colons are the full-width character,
    // because Windows does not allow the ordinary one in file names.
    EXPECT_EQ(BackupFileName(Time(2024, 3, 5, 8, 9, 10)), "备份2024-03-05 08：09：10.bf");
    EXPECT_EQ(BackupFileName(Time(2031, 12, 31, 23, 59, 59)), "备份2031-12-31 23：59：59.bf");
}

// Two loads under one fixed clock: the first checks the copy, its drawing files and the pruning,
// the second what happens when the name of that second is already taken.
TEST_F(Loading, BackupIsACheckedCopyAndOldOnesArePruned)
{
    Create(12);
    {
        platform::Database db = platform::Database::Open(DatabaseFile(), platform::OpenMode::ReadWrite);
        db.Execute("UPDATE Drawing SET strFileName='YZN1' WHERE strName='一层'");
    }
    std::ofstream(Folder() / "YZN1", std::ios::binary) << "entities of 一层";
    std::ofstream(Folder() / "YZN1.jpg", std::ios::binary) << "picture of 一层";
    std::ofstream(Folder() / "YZN9", std::ios::binary) << "a file no drawing names";
    // Four older backups, of which just the names matter here; their content is a single letter
    // and no database.
    for (int day = 1; day <= 4; ++day)
        Touch(Folder() / U8(BackupFileName(Time(2024, 1, day, 12, 0, 0))));
    const auto clock = [] { return Time(2024, 3, 5, 8, 9, 10); };
    const fs::path expected = Folder() / U8("备份2024-03-05 08：09：10.bf");

    auto project = Open();
    OwnJinduState progress;
    ProjectLoadReport report = LoadProjectRowsThread(*project, progress, "3", clock);

    EXPECT_TRUE(report.backupError.empty()) << report.backupError;
    EXPECT_EQ(report.backup, expected);
    // The limit of 3 includes the backup just written: 4 old ones and 1 new make 5, so the two
    // oldest, of January 1 and 2, are removed.
    EXPECT_EQ(report.prunedBackups, 2);
    EXPECT_EQ(BackupNames(Folder()), (std::set<std::string>{BackupFileName(Time(2024, 1, 3, 12, 0, 0)),
                                                            BackupFileName(Time(2024, 1, 4, 12, 0, 0)),
                                                            BackupFileName(Time(2024, 3, 5, 8, 9, 10))}));
    {
        platform::Database copy = platform::Database::Open(expected, platform::OpenMode::ReadOnly);
        // The 12 rows include 3, 6, 9 and 12 with two related rows each, which makes 8, and every
        // row has two elements, which makes 24.
        EXPECT_EQ(Count(copy, "SELECT count(*) FROM Row"), 12);
        EXPECT_EQ(Count(copy, "SELECT count(*) FROM RowChild"), 8);
        EXPECT_EQ(Count(copy, "SELECT count(*) FROM celiangbiao"), 24);
    }
    // The drawing files the copy names come along, as they are now.
    const fs::path drawings = BackupDrawingsFolder(expected);
    std::set<std::string> carried;
    for (const auto& entry : fs::directory_iterator(drawings))
        carried.insert(entry.path().filename().string());
    // The picture comes along with the drawing file it is named after, while YZN9 stays behind
    // because no drawing refers to it.
    EXPECT_EQ(carried, (std::set<std::string>{"YZN1", "YZN1.jpg"}));
    // The new content is written beside the old file and renamed over it, so the name YZN1 in the
    // project folder then stands for a different file. The backup has to keep the entities from
    // the time it was made.
    std::ofstream(Folder() / "YZN1.new", std::ios::binary) << "entities changed";
    fs::rename(Folder() / "YZN1.new", Folder() / "YZN1");
    std::ifstream kept(drawings / "YZN1", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "entities of 一层");
    // The database stays open and usable after the backup.
    EXPECT_EQ(Count(project->Db(), "SELECT count(*) FROM Row"), 12);

    // Loading again within the same second keeps that second's backup: the
    // database may have changed in between.
    project = Open();
    // The name is taken, so the new backup gets " (2)" before the extension. Three backups plus
    // this one exceed the limit by one, and January 3 goes; both backups of the same second count
    // as newer than January 4.
    report = LoadProjectRowsThread(*project, progress, "3", clock);
    EXPECT_TRUE(report.backupError.empty()) << report.backupError;
    EXPECT_EQ(report.backup, Folder() / U8("备份2024-03-05 08：09：10 (2).bf"));
    EXPECT_EQ(BackupNames(Folder()), (std::set<std::string>{BackupFileName(Time(2024, 1, 4, 12, 0, 0)),
                                                            "备份2024-03-05 08：09：10.bf",
                                                            "备份2024-03-05 08：09：10 (2).bf"}));
    for (const auto& entry : fs::directory_iterator(Folder()))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

TEST_F(Loading, AFailedBackupIsReportedAndTheRowsStay)
{
    Create(5);
    const auto clock = [] { return Time(2024, 3, 5, 8, 9, 10); };
    // A folder holding a file where the copy is written first cannot be cleared.
    const fs::path blocked = Folder() / U8(BackupFileName(clock()) + ".part");
    fs::create_directory(blocked);
    Touch(blocked / "inside");
    // With a limit of 1, a successful backup would push this one out, so its survival below shows
    // that pruning depends on a new backup having been written.
    Touch(Folder() / U8(BackupFileName(Time(2024, 1, 1, 0, 0, 0))));

    auto project = Open();
    OwnJinduState progress;
    const ProjectLoadReport report = LoadProjectRowsThread(*project, progress, "1", clock);

    EXPECT_FALSE(report.backupError.empty());
    EXPECT_TRUE(report.backup.empty());
    EXPECT_EQ(project->pTable->listRow.size(), 5u);
    // The progress still reaches its end when the backup fails.
    EXPECT_EQ(progress.Pos().load(), progress.Max().load());
    // The older backup is kept when no new one was written.
    EXPECT_TRUE(fs::exists(Folder() / U8(BackupFileName(Time(2024, 1, 1, 0, 0, 0)))));
    // The blocking folder, whose name ends in .bf.part, is not listed as a backup.
    EXPECT_EQ(BackupNames(Folder()).size(), 1u);
}

TEST_F(Loading, ADamagedFileFailsTheLoadAndLeavesTheFileAsItWasWithoutABackup)
{
    struct Case {
        const char* what;
        bool countersInOrder;
    };
    // With counters to raise the file is checked before they are stored;
    // with counters in order nothing is written, and the check of the
    // backup's copy finds the damage.
    const Case cases[] = {{"counters to raise", false}, {"counters in order", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Create(9);
        int root = 0;
        int pageSize = 0;
        {
            auto db = Db();
            // Sets the counters to what the load would raise them to. With 9 rows the related ids
            // end at 1006; 一层 has 10 elements and gets 11, 二层 has 8 and gets 9.
            if (c.countersInOrder) {
                db.Execute("UPDATE Project SET iRowCount=(SELECT max(iCount) FROM RowChild)");
                db.Execute("UPDATE Drawing SET iCLJNum=(SELECT max(iNum) + 1 FROM celiangbiao c "
                           "WHERE c.strDrawName=Drawing.strName)");
            }
            root = Count(db, "SELECT rootpage FROM sqlite_master WHERE name='Mianji'");
            pageSize = Count(db, "PRAGMA page_size");
        }
        // Count returns -1 when the table is not found, which would turn the offset computed below
        // into nonsense.
        ASSERT_GT(root, 0);
        const auto bytesOf = [this] {
            std::ifstream in(DatabaseFile(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // A page of a table no step of the load reads: only a check of the
        // whole file finds it.
        std::string damaged = bytesOf();
        // SQLite numbers pages from 1, so page 5 at 4096 bytes each starts at byte 16384. Exactly
        // one page is overwritten and the length stays the same, so all other pages keep their
        // place.
        damaged.replace(static_cast<size_t>(root - 1) * pageSize, pageSize, pageSize, '\xA5');
        std::ofstream(DatabaseFile(), std::ios::binary | std::ios::trunc)
            .write(damaged.data(), static_cast<std::streamsize>(damaged.size()));

        // The light check lets the damaged file open. Open stands outside the try block, so an
        // exception from it would end the test instead of counting as the expected failure.
        auto project = Open(ordaline::ProjectCheck::Light);
        OwnJinduState progress;
        try {
            LoadProjectRowsThread(*project, progress, "不限", [] { return Time(2024, 1, 2, 3, 4, 5); });
            ADD_FAILURE() << "the load went through";
        } catch (const ordaline::ProjectDatabaseError& e) {
            // Searching backwards from position 0 can match at the very start alone, so this tests
            // the beginning of the message and leaves the detail after it open.
            EXPECT_EQ(std::string(e.what()).rfind("工程数据库已损坏：", 0), 0u) << e.what();
        }
        EXPECT_TRUE(project->pTable->listRow.empty());
        project.reset();
        // Compared byte for byte after the project is closed, so a counter stored during the load
        // or on closing would show up.
        EXPECT_EQ(bytesOf(), damaged);
        for (const auto& entry : fs::directory_iterator(Folder()))
            EXPECT_EQ(entry.path().string().find(".bf"), std::string::npos) << entry.path();
        fs::remove_all(Folder());
    }
}

// Goes through the call that returns a bool instead of throwing, so a failure has to show as false
// together with a message.
TEST_F(Loading, TheTreeCallShowsFailuresAndLeavesTheTableAsItShould)
{
    struct Case {
        const char* what;
        std::function<void(platform::Database&)> damage;
        bool loaded;
        std::size_t rows;
        std::size_t messages;
    };
    // A project without rows counts as loaded and shows nothing. When the related rows cannot be
    // read, the table stays empty although the 4 main rows are still in the database: the load
    // delivers everything or nothing.
    const Case cases[] = {
        {"intact", [](platform::Database&) {}, true, 4, 0},
        {"no rows", [](platform::Database& db) { db.Execute("DELETE FROM RowChild; DELETE FROM Row"); }, true, 0, 0},
        {"unreadable related rows", [](platform::Database& db) { db.Execute("DROP TABLE RowChild"); }, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Create(4);
        auto project = Open();
        c.damage(project->Db());
        // Created anew in each round and before the load, so the count below covers the messages
        // of this case alone.
        platform::MessageRecorder messages;

        EXPECT_EQ(LoadProjectRows(nullptr, *project), c.loaded);

        EXPECT_EQ(project->pTable->listRow.size(), c.rows);
        EXPECT_EQ(messages.Shown().size(), c.messages);
        project.reset();
        fs::remove_all(Folder());
    }
}

}  // namespace
}  // namespace loadingtest
