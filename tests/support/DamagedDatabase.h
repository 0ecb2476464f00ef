// A database file damaged the way a bad disk or an interrupted copy damages
// one: its first page (the table list) intact, so that it opens and shows
// its tables, and one page in the middle of its rows overwritten.
#pragma once

#include "platform/KillPoint.h"
#include "platform/Sqlite.h"
#include "support/KilledChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// Adds a table of a few thousand rows to the database `file`, so that it
// spans many pages.
inline void AddFillerRows(const std::filesystem::path& file)
{
    auto db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
    db.Execute("CREATE TABLE Filler(strText TEXT);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
               "INSERT INTO Filler(strText) SELECT printf('row %d of the filler table', i) FROM n;");
}

// Leaves the database `file` (with AddFillerRows' table) as a program killed
// inside a large write leaves it: some changed pages already in the file,
// their old contents in a hot journal beside it.
inline void LeaveHotJournal(const std::filesystem::path& file)
{
    const ChildEnd end = RunKilledAt("test.write.midway", [&file] {
        auto db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        db.Execute("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 10; BEGIN;"
                   "DELETE FROM Filler WHERE rowid % 2 = 0;"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO Filler(strText) SELECT printf('%0300d', i) FROM n;");
        platform::KillPoint("test.write.midway");
    });
    ASSERT_EQ(end, ChildEnd::Killed);
}

// Adds a table of `megabytes` rows of one megabyte each to the database `file`.
inline void AddMegabyteRows(const std::filesystem::path& file, int megabytes)
{
    auto db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
    db.Execute("CREATE TABLE Bulk(b BLOB)");
    db.Prepare("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "INSERT INTO Bulk(b) SELECT randomblob(1048576) FROM n")
        .BindAll(megabytes)
        .Run();
}

// Gives the database `file` an index whose entries disagree with its table:
// every page and record is sound (quick_check passes), only the full check,
// which compares each index with its table, finds it.
inline void AddDisagreeingIndex(const std::filesystem::path& file)
{
    auto db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
    db.Execute("CREATE TABLE Pair(a TEXT, b TEXT); INSERT INTO Pair VALUES('1', '2');"
               "CREATE INDEX PairA ON Pair(a); PRAGMA writable_schema = ON;"
               "UPDATE sqlite_master SET sql = 'CREATE INDEX PairA ON Pair(b)' WHERE name = 'PairA';"
               "PRAGMA writable_schema = OFF;");
}

// Overwrites the page in the middle of the database `file`, which must span
// at least eight pages.
inline void DamageMiddlePage(const std::filesystem::path& file)
{
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 100u);
    // The page size: two bytes at offset 16, big-endian, 1 standing for 65536.
    const unsigned raw = static_cast<unsigned char>(bytes[16]) << 8 | static_cast<unsigned char>(bytes[17]);
    const size_t pageSize = raw == 1 ? 65536 : raw;
    const size_t pages = bytes.size() / pageSize;
    ASSERT_GE(pages, 8u);
    const size_t page = pages / 2;
    for (size_t i = page * pageSize; i < (page + 1) * pageSize; ++i)
        bytes[i] = static_cast<char>(0xA5 ^ (i & 0x3F));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace testsupport
