/*
 * Tests the C++ layer over SQLite, mostly against real files in a temporary folder that each test
 * gets for itself. Values go in through Prepare, BindAll and Run and come back through Step and
 * the typed getters, while failures arrive as a DbError whose text names the cause. The later
 * tests look underneath, through the raw SQLite handle, at the statements a connection keeps for
 * reuse. Such a statement must come back rewound and without values, follow schema changes, and
 * leave nothing open after a failure.
 */
#include "platform/Sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;
using platform::Database;
using platform::DbError;
using platform::OpenMode;
using platform::Transaction;

namespace {

// Gives each test a fresh folder and removes it afterwards. A test's databases and statements are
// locals of its body, so they are gone before TearDown deletes the files.
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number and the test's name keep runs going on at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("brevanta-sqlite-" + std::to_string(std::random_device{}()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error_code remove_all does not throw, so a file that cannot be deleted does not
        // fail the test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // A database with a parent table and a child table tied by a foreign key.
    Database OpenSample() {
        // Call this once per test: the file name is fixed and the CREATE TABLE statements fail if
        // the tables are already there.
        Database db = Database::Open(dir_ / "sample.db", OpenMode::ReadWriteCreate);
        db.Execute(
            "CREATE TABLE Item(id INTEGER PRIMARY KEY, strName TEXT NOT NULL UNIQUE, fValue REAL, "
            "iCount INTEGER, data BLOB);"
            "CREATE TABLE Part(id INTEGER PRIMARY KEY, itemId INTEGER REFERENCES Item(id));");
        return db;
    }

    // Returns the first column of the first row, whatever the query selects, so it also serves to
    // read a single value such as x.
    static int CountRows(Database& db, std::string_view sql) {
        auto q = db.Prepare(sql);
        EXPECT_TRUE(q.Step());
        return q.GetInt(0);
    }

    // The SQL text is the same on each call, so the calls can share one kept statement. Tests
    // below repeat this text exactly to find that statement.
    static void InsertItem(Database& db, std::string_view name) {
        db.Prepare("INSERT INTO Item(strName) VALUES(?)").BindAll(name).Run();
    }

    // Passes only if the action throws a DbError whose text contains the needle; an exception of
    // another type escapes and fails the test.
    template <class Action>
    static void ExpectError(Action&& action, std::string_view needle) {
        try {
            action();
            ADD_FAILURE() << "no error, expected one mentioning " << needle;
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find(needle), std::string::npos) << e.what();
        }
    }

    fs::path dir_;
};

TEST_F(SqliteTest, CreatesReopensAndHonoursReadOnly) {
    const fs::path file = dir_ / "new.db";
    {
        Database db = Database::Open(file, OpenMode::ReadWriteCreate);
        EXPECT_EQ(db.Path(), file);
        db.Execute("CREATE TABLE T(x INTEGER); INSERT INTO T VALUES(7);");
    }
    EXPECT_TRUE(fs::exists(file));
    {
        Database db = Database::Open(file, OpenMode::ReadWrite);
        EXPECT_EQ(CountRows(db, "SELECT x FROM T"), 7);
        // Moving hands over the connection; the moved-from object refuses work.
        Database moved = std::move(db);
        EXPECT_EQ(CountRows(moved, "SELECT count(*) FROM T"), 1);
        EXPECT_EQ(db.Handle(), nullptr);
        EXPECT_THROW(db.Execute("SELECT 1"), DbError);
    }
    Database ro = Database::Open(file, OpenMode::ReadOnly);
    EXPECT_EQ(CountRows(ro, "SELECT x FROM T"), 7);
    // Caught by hand rather than with EXPECT_THROW, so that the error code can be checked as well.
    try {
        ro.Execute("INSERT INTO T VALUES(8)");
        FAIL() << "write to a read-only database succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Code(), SQLITE_READONLY);
    }
}

TEST_F(SqliteTest, OpenFailsAtOnceForMissingOrForeignFiles) {
    const fs::path garbage = dir_ / "garbage.vt";
    {
        std::ofstream out(garbage, std::ios::binary);
        // A fixed seed writes the same bytes on each run, so the outcome cannot change from one
        // run to the next.
        std::mt19937 gen(42);
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(gen()));
    }
    // Only ReadWriteCreate may make a file, and even that mode does not make the missing folder
    // above it. The garbage file must already be refused by Open, before any query.
    struct Case {
        fs::path file;
        OpenMode mode;
        int code;
    } const cases[] = {
        {dir_ / "missing.db", OpenMode::ReadWrite, SQLITE_CANTOPEN},
        {dir_ / "missing.db", OpenMode::ReadOnly, SQLITE_CANTOPEN},
        {dir_ / "no-such-folder" / "x.db", OpenMode::ReadWriteCreate, SQLITE_CANTOPEN},
        {garbage, OpenMode::ReadWrite, SQLITE_NOTADB},
        {garbage, OpenMode::ReadOnly, SQLITE_NOTADB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        try {
            Database::Open(c.file, c.mode);
            FAIL() << "opened";
        } catch (const DbError& e) {
            EXPECT_EQ(e.Code(), c.code) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
        }
    }
    // A refused open must not leave an empty file behind, which a later open would take for a
    // database.
    EXPECT_FALSE(fs::exists(dir_ / "missing.db"));
}

TEST_F(SqliteTest, BoundValuesRoundTripUnchanged) {
    Database db = OpenSample();
    // Pasted into the SQL this text would end the statement and drop the table. Bound as a value
    // it is only data, and the count of three rows at the end shows the table is still there.
    const std::string quoted = "it's a 'quoted' text'); DROP TABLE Item; --";
    // Zero bytes at both ends show that the blob is stored by its length and not cut at the first
    // zero.
    const platform::Blob bytes{std::byte{0}, std::byte{0xFF}, std::byte{0x27}, std::byte{0}};
    auto insert = db.Prepare("INSERT INTO Item(strName, fValue, iCount, data) VALUES(?, ?, ?, ?)");
    // 1 << 40 needs more than 32 bits, so an integer narrowed on its way in or out would show.
    insert.BindAll(quoted, 1.115, std::int64_t{1} << 40, bytes).Run();
    EXPECT_EQ(db.Changes(), 1);
    // Taken before the next insert changes it. The two rows that follow get the next ids, quotedId
    // + 1 and quotedId + 2.
    const std::int64_t quotedId = db.LastInsertRowId();
    // An empty optional, nullopt and nullptr are three ways to bind NULL; the IsNull loop below
    // checks all three columns.
    insert.BindAll("工程量汇总表", std::nullopt, std::optional<int>{}, nullptr).Run();
    // Empty text and empty blob stay empty values, not NULL.
    insert.BindAll(std::string_view{}, -0.5, true, platform::Blob{}).Run();

    auto query = db.Prepare("SELECT strName, fValue, iCount, data FROM Item WHERE id = :id");
    query.Bind(":id", quotedId);
    ASSERT_TRUE(query.Step());
    EXPECT_EQ(query.GetText("strName"), quoted);
    EXPECT_DOUBLE_EQ(query.GetDouble("fValue"), 1.115);
    EXPECT_EQ(query.GetInt64("iCount"), std::int64_t{1} << 40);
    EXPECT_EQ(query.GetBlob("data"), bytes);
    EXPECT_FALSE(query.Step());

    query.Reset().Bind("id", quotedId + 1);  // the prefix may be left out
    ASSERT_TRUE(query.Step());
    EXPECT_EQ(query.GetText("strName"), "工程量汇总表");
    for (const char* column : {"fValue", "iCount", "data"}) EXPECT_TRUE(query.IsNull(column)) << column;
    // NULL reads as empty text or zero, so only IsNull can tell it from a stored empty value.
    EXPECT_EQ(query.GetText("fValue"), "");
    EXPECT_EQ(query.GetInt("iCount"), 0);

    // The query still stands on a row here. BindAll rewinds it by itself, while a single Bind
    // needs a Reset first.
    query.BindAll(quotedId + 2);
    ASSERT_TRUE(query.Step());
    EXPECT_FALSE(query.IsNull("strName"));
    EXPECT_FALSE(query.IsNull("data"));
    EXPECT_EQ(query.GetText("strName"), "");
    EXPECT_TRUE(query.GetBlob("data").empty());
    EXPECT_EQ(query.GetInt("iCount"), 1);

    EXPECT_EQ(CountRows(db, "SELECT count(*) FROM Item"), 3);
}

TEST_F(SqliteTest, ReadsFollowSqliteConversions) {
    Database db = Database::Open(":memory:", OpenMode::ReadWriteCreate);
    auto q = db.Prepare("SELECT '2.5' AS t, 42 AS n, 4294967296 AS big, 'abc' AS word");
    ASSERT_TRUE(q.Step());
    EXPECT_DOUBLE_EQ(q.GetDouble("t"), 2.5);
    EXPECT_EQ(q.GetText("n"), "42");
    EXPECT_DOUBLE_EQ(q.GetDouble("word"), 0.0);
    // 4294967296 is 2^32, whose low 32 bits are all zero, so a cut to int would quietly read as 0.
    EXPECT_EQ(q.GetInt64("big"), 4294967296);
    EXPECT_THROW(q.GetInt("big"), DbError);  // no silent truncation to 32 bits
    EXPECT_EQ(q.GetInt("N"), 42);            // names compare as SQL does, ignoring case
    EXPECT_EQ(q.ColumnCount(), 4);
    EXPECT_EQ(q.ColumnName(3), "word");
}

TEST_F(SqliteTest, MisuseThrowsNamingTheCause) {
    Database db = OpenSample();
    InsertItem(db, "a");
    // The item just inserted is the first in an empty table and has id 1, so the join below yields
    // one row.
    db.Execute("INSERT INTO Part(itemId) VALUES(1)");
    auto q = db.Prepare("SELECT i.id, p.id, strName FROM Item i JOIN Part p ON p.itemId = i.id");
    const auto expectError = [](auto&& action, std::string_view needle) {
        try {
            action();
            ADD_FAILURE() << "no error, expected one mentioning " << needle;
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find(needle), std::string::npos) << e.what();
        }
    };
    expectError([&] { q.GetText("strName"); }, "no row");
    ASSERT_TRUE(q.Step());
    expectError([&] { q.GetText("strNme"); }, "strNme");
    // Both i.id and p.id come out under the name "id", and a lookup by name must not just pick one
    // of them.
    expectError([&] { q.GetInt("id"); }, "ambiguous");
    // Columns count from 0, so with three of them 3 is the first index past the end.
    expectError([&] { q.GetInt(3); }, "no column 3");
    expectError([&] { q.Bind(1, 5); }, "call Reset() first");
    // Reset lifts the refusal of the line before, and what remains wrong is that this query has no
    // parameters.
    expectError([&] { q.Reset().Bind(1, 5); }, "no parameter 1");
    expectError([&] { db.Prepare("SELECT 1; SELECT 2"); }, "one statement");
    expectError([&] { db.Prepare("SELECT nosuch FROM Item"); }, "SQL: SELECT nosuch FROM Item");
    expectError([&] { db.Execute("CREATE TABLE Item(x)"); }, "SQL: CREATE TABLE Item(x)");
    expectError([&] { InsertItem(db, "a"); }, "SQL: INSERT INTO Item(strName) VALUES(?)");  // UNIQUE
    // 0xB9 can only continue a UTF-8 character, not begin one, so this text is invalid from its
    // first byte.
    expectError([&] { db.Prepare("INSERT INTO Item(strName) VALUES(?)").BindAll("\xB9\xA4"); }, "UTF-8");
    expectError([&] { db.Prepare("SELECT ?, ?").BindAll(1); }, "takes 2 values, 1 given");
    // Foreign keys are enforced on every connection.
    expectError([&] { db.Execute("INSERT INTO Part(itemId) VALUES(99)"); }, "FOREIGN KEY");
    // A trailing comment is not a second statement.
    EXPECT_NO_THROW(db.Prepare("SELECT 1; -- why"));
}

TEST_F(SqliteTest, TransactionCommitsOrRollsBack) {
    Database db = OpenSample();
    {
        Transaction tx(db);
        InsertItem(db, "kept");
        tx.Commit();
        EXPECT_THROW(tx.Commit(), DbError);
    }
    try {
        // The exception leaves the block without a Commit, so the rollback has to come from the
        // destructor of tx.
        Transaction tx(db);
        InsertItem(db, "dropped");
        throw std::runtime_error("failure halfway");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(CountRows(db, "SELECT count(*) FROM Item WHERE strName = 'kept'"), 1);
    EXPECT_EQ(CountRows(db, "SELECT count(*) FROM Item WHERE strName = 'dropped'"), 0);
    EXPECT_EQ(sqlite3_get_autocommit(db.Handle()), 1);  // nothing left open
}

TEST_F(SqliteTest, NestedTransactionsUseSavepoints) {
    Database db = OpenSample();
    {
        Transaction outer(db);
        InsertItem(db, "outer");
        {
            Transaction inner(db);  // rolled back alone
            InsertItem(db, "inner-dropped");
        }
        {
            Transaction inner(db);
            InsertItem(db, "inner-kept");
            inner.Commit();
        }
        outer.Commit();
    }
    {
        Transaction outer(db);
        Transaction inner(db);
        InsertItem(db, "lost-with-outer");
        // This commit only merges the savepoint into the outer transaction. As the outer one is
        // never committed, the row is lost all the same.
        inner.Commit();
    }
    auto q = db.Prepare("SELECT group_concat(strName, ',') AS names FROM (SELECT strName FROM Item ORDER BY id)");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.GetText("names"), "outer,inner-kept");
    EXPECT_EQ(sqlite3_get_autocommit(db.Handle()), 1);
}

TEST_F(SqliteTest, SchemaQueriesCheckNames) {
    Database db = OpenSample();
    EXPECT_TRUE(db.TableExists("Item"));
    EXPECT_TRUE(db.TableExists("item"));
    EXPECT_FALSE(db.TableExists("Fenbu"));
    EXPECT_TRUE(db.ColumnExists("Item", "strName"));
    EXPECT_TRUE(db.ColumnExists("ITEM", "STRNAME"));
    EXPECT_FALSE(db.ColumnExists("Item", "strBeizhu"));
    // A missing table gives a plain false; only a malformed name is an error.
    EXPECT_FALSE(db.ColumnExists("Fenbu", "strName"));
    // These must throw rather than return false. The list covers an empty name, a leading digit, a
    // space, quotes, a second statement and letters outside ASCII.
    for (const char* bad : {"", "1abc", "a b", "Item; DROP TABLE Item", "Item'", "\"Item\"", "名称"}) {
        EXPECT_THROW(db.TableExists(bad), DbError) << bad;
        EXPECT_THROW(db.ColumnExists("Item", bad), DbError) << bad;
        EXPECT_THROW(db.ColumnExists(bad, "strName"), DbError) << bad;
    }
    EXPECT_TRUE(db.TableExists("Item"));
}

// The connection's prepared statement of this text, or null.
sqlite3_stmt* StatementOf(Database& db, std::string_view sql) {
    // A null statement starts the walk over the connection's statements. The text must match to
    // the character, spaces included.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.Handle(), nullptr); s; s = sqlite3_next_stmt(db.Handle(), s))
        if (sql == sqlite3_sql(s)) return s;
    return nullptr;
}

TEST_F(SqliteTest, RepeatedSqlIsPreparedOnceAndEachPrepareStartsAfresh) {
    Database db = OpenSample();
    for (const char* name : {"a", "b", "c"}) InsertItem(db, name);
    const std::string insert = "INSERT INTO Item(strName) VALUES(?)";
    ASSERT_NE(StatementOf(db, insert), nullptr);
    // SQLite counts the completed runs of each statement, and the 0 leaves the counter as it is.
    // Three runs on one statement mean the three inserts shared it.
    EXPECT_EQ(sqlite3_stmt_status(StatementOf(db, insert), SQLITE_STMTSTATUS_RUN, 0), 3);

    // Left halfway and with a value bound, it comes back not running and
    // without values.
    const std::string select = "SELECT strName FROM Item WHERE strName > ? ORDER BY strName";
    {
        auto q = db.Prepare(select);
        q.BindAll("a");
        ASSERT_TRUE(q.Step());
        EXPECT_EQ(q.GetText(0), "b");
    }
    {
        auto q = db.Prepare(select);
        EXPECT_FALSE(q.Step());  // NULL compares to nothing
        q.BindAll("");
        ASSERT_TRUE(q.Step());
        EXPECT_EQ(q.GetText(0), "a");
    }

    // The same text held twice at once: two statements that do not disturb
    // each other, and the second one given back is not kept beside the first.
    {
        auto first = db.Prepare(select);
        first.BindAll("");
        ASSERT_TRUE(first.Step());
        EXPECT_EQ(first.GetText(0), "a");
        auto second = db.Prepare(select);
        second.BindAll("a");
        ASSERT_TRUE(second.Step());
        EXPECT_EQ(second.GetText(0), "b");
        // The two are stepped in turn: first goes from "a" to "b" while second goes from "b" to
        // "c", each at its own place with its own bound value.
        ASSERT_TRUE(first.Step());
        EXPECT_EQ(first.GetText(0), "b");
        ASSERT_TRUE(second.Step());
        EXPECT_EQ(second.GetText(0), "c");
        // A statement moved onto another gives the other one back first.
        second = db.Prepare(select);
        // The new statement has no value bound, so it compares with NULL and finds no row.
        EXPECT_FALSE(second.Step());
    }
    // Counts all the connection's statements of this text, now that the ones above are given back;
    // the extra ones must have been finalized.
    int kept = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.Handle(), nullptr); s; s = sqlite3_next_stmt(db.Handle(), s))
        kept += select == sqlite3_sql(s);
    EXPECT_EQ(kept, 1);
}

TEST_F(SqliteTest, KeptStatementsFollowSchemaChanges) {
    Database db = OpenSample();
    InsertItem(db, "a");
    const std::string all = "SELECT * FROM Part";
    EXPECT_EQ(db.Prepare(all).ColumnCount(), 2);

    // Through Execute, through Prepare, and from another connection.
    db.Execute("ALTER TABLE Part ADD COLUMN strNote TEXT DEFAULT 'x'");
    // SQLite expands the * when a statement is prepared and renews a stale one only when it is
    // stepped. The count is read before any step, so a statement kept unchanged would still say 2.
    EXPECT_EQ(db.Prepare(all).ColumnCount(), 3);
    db.Prepare("ALTER TABLE Part ADD COLUMN iOrder INTEGER DEFAULT 7").Run();
    EXPECT_EQ(db.Prepare(all).ColumnCount(), 4);
    {
        Database other = Database::Open(db.Path(), OpenMode::ReadWrite);
        other.Execute("ALTER TABLE Part ADD COLUMN fLength REAL DEFAULT 2.5; INSERT INTO Part(itemId) VALUES(1);");
    }
    {
        auto q = db.Prepare(all);
        ASSERT_TRUE(q.Step());
        // The two columns of the sample table plus the three added since.
        EXPECT_EQ(q.ColumnCount(), 5);
        EXPECT_EQ(q.GetText("strNote"), "x");
        EXPECT_EQ(q.GetInt("iOrder"), 7);
        EXPECT_EQ(q.GetDouble("fLength"), 2.5);
    }

    // A statement held across a change sees it at its next run.
    auto held = db.Prepare(all);
    db.Execute("ALTER TABLE Part RENAME COLUMN strNote TO strText");
    held.Reset();
    ASSERT_TRUE(held.Step());
    EXPECT_EQ(held.GetText("strText"), "x");

    // A dropped table fails at Prepare, as a fresh statement would.
    held.Reset();
    // The Reset above has to come first: SQLite refuses to drop a table while a SELECT on the same
    // connection is still running.
    db.Execute("DROP TABLE Part");
    ExpectError([&] { db.Prepare(all); }, "no such table");
    EXPECT_THROW(held.Reset().Step(), DbError);
}

TEST_F(SqliteTest, AStatementThatFailedIsReusedCleanly) {
    Database db = OpenSample();
    InsertItem(db, "a");
    ExpectError([&] { InsertItem(db, "a"); }, "UNIQUE");
    // Nothing of the failed run is left: no open transaction or lock, and the
    // same text runs again.
    EXPECT_EQ(sqlite3_get_autocommit(db.Handle()), 1);
    {
        // A write through a second connection would be refused as locked if the failed insert
        // still held its lock.
        Database other = Database::Open(db.Path(), OpenMode::ReadWrite);
        InsertItem(other, "from-other");
    }
    InsertItem(db, "b");
    EXPECT_EQ(CountRows(db, "SELECT count(*) FROM Item"), 3);

    // A failed commit inside a transaction: the transaction rolls back and
    // the next one begins and commits with the same statements.
    db.Execute("CREATE TABLE Later(itemId INTEGER REFERENCES Item(id) DEFERRABLE INITIALLY DEFERRED)");
    {
        Transaction tx(db);
        db.Prepare("INSERT INTO Later(itemId) VALUES(?)").BindAll(99).Run();
        // The foreign key is deferred, so the insert of 99 passes and the error comes only at the
        // commit. SQLite then leaves the transaction open, and the end of the block must roll it
        // back.
        ExpectError([&] { tx.Commit(); }, "FOREIGN KEY");
    }
    EXPECT_EQ(sqlite3_get_autocommit(db.Handle()), 1);
    {
        Transaction tx(db);
        db.Prepare("INSERT INTO Later(itemId) VALUES(?)").BindAll(1).Run();
        tx.Commit();
    }
    // Only the row for item 1 is there; the one for 99 went with its transaction.
    EXPECT_EQ(CountRows(db, "SELECT count(*) FROM Later"), 1);
}

TEST_F(SqliteTest, StatementsMayOutliveTheirDatabase) {
    // Kept statements are finalized when the database closes (the leak check
    // of the test run reports a connection left open by one that is not);
    // statements still out finalize themselves later.
    std::optional<platform::Statement> out;
    {
        Database db = OpenSample();
        InsertItem(db, "a");
        Database moved = std::move(db);
        InsertItem(moved, "b");  // the statement kept before the move
        out.emplace(moved.Prepare("SELECT strName FROM Item ORDER BY id"));
        ASSERT_TRUE(out->Step());
        EXPECT_EQ(out->GetText(0), "a");
        // The first database is replaced while a statement on it is still out and standing on a
        // row.
        moved = Database::Open(dir_ / "second.db", OpenMode::ReadWriteCreate);
        moved.Execute("CREATE TABLE Item(id INTEGER PRIMARY KEY, strName TEXT)");
        // The same text as before, now on another connection: a statement kept from the first
        // database must not be used for it.
        InsertItem(moved, "c");
    }
    // The last statement goes only now, after both databases have been destroyed.
    out.reset();
}

}  // namespace
