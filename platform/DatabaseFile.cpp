#include "platform/DatabaseFile.h"

#include "platform/AtomicFile.h"
#include "platform/KillPoint.h"
#include "platform/Sqlite.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

// SQLite keeps a file's unfinished transaction beside it under these names.
constexpr std::string_view kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

fs::path WithJournalSuffix(fs::path path, std::string_view suffix)
{
    path += std::string(suffix);
    return path;
}

std::string DamageMessage(const std::string& finding)
{
    return "数据库文件已损坏（完整性检查没有通过）。\n" + finding;
}

bool IsDamage(const DbError& e)
{
    const int primary = e.Code() & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

void CheckDatabaseWhole(Database& db)
{
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(db.Path(), ec);
    const bool full = !ec && bytes <= kFullCheckMaxBytes;
    std::string finding;
    try {
        // One finding is enough to refuse the file; the first says where.
        auto check = db.Prepare(full ? "PRAGMA integrity_check(1)" : "PRAGMA quick_check(1)");
        finding = check.Step() ? check.GetText(0) : std::string("检查没有结果");
    } catch (const DbError& e) {
        if (!IsDamage(e))
            throw;
        finding = e.what();
    }
    if (finding != "ok")
        throw DamagedDatabaseError(DamageMessage(finding));
}

void CheckDatabaseFileWhole(const fs::path& file)
{
    std::optional<Database> db;
    try {
        db.emplace(Database::Open(file, OpenMode::ReadOnly));
    } catch (const DbError& e) {
        // A file cut short is refused as soon as it is opened.
        if ((e.Code() & 0xFF) == SQLITE_CORRUPT)
            throw DamagedDatabaseError(DamageMessage(e.what()));
        throw;
    }
    CheckDatabaseWhole(*db);
}

void PutFileInPlace(const fs::path& fresh, const fs::path& file)
{
    // The journals SQLite may have left beside the old file would be played
    // into the new one: they go aside first. The file itself is never
    // moved away: the new one is renamed straight over it, so a kill at any
    // step leaves the old file or the new one under the name, never none.
    struct Moved {
        fs::path from;
        fs::path to;
    };
    std::vector<Moved> moved;
    const auto putBack = [&] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            std::error_code ignored;
            fs::rename(it->to, it->from, ignored);
        }
    };
    try {
        const fs::path aside = ScratchPathBeside(file);
        for (std::string_view suffix : kJournalSuffixes) {
            const fs::path from = WithJournalSuffix(file, suffix);
            if (!PathExists(from))
                continue;
            const fs::path to = WithJournalSuffix(aside, suffix);
            fs::rename(from, to);
            moved.push_back({from, to});
        }
    } catch (const fs::filesystem_error&) {
        putBack();
        RemoveQuietly(fresh);
        throw;
    }
    KillPoint("file.replace.aside");
    try {
        ReplaceWithScratch(fresh, file);
    } catch (const fs::filesystem_error&) {
        putBack();
        throw;
    }
    KillPoint("file.replace.renamed");
    for (const Moved& m : moved)
        RemoveQuietly(m.to);
}

void ReplaceFileChecked(const fs::path& from, const fs::path& to,
                        const std::function<void(const fs::path& copy)>& check)
{
    const fs::path scratch = ScratchPathBeside(to);
    try {
        fs::copy_file(from, scratch);
        if (check)
            check(scratch);
    } catch (...) {
        RemoveQuietly(scratch);
        throw;
    }
    PutFileInPlace(scratch, to);
}

}  // namespace platform
