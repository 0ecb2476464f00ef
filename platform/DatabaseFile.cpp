#include "platform/DatabaseFile.h"

#include "platform/AtomicFile.h"
#include "platform/JinduState.h"
#include "platform/KillPoint.h"
#include "platform/Sqlite.h"

#include <sqlite3.h>

#include <fstream>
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

// Called every so many steps of SQLite's machine while a check runs: a sign
// of life for the progress strip, and the way a cancel stops the check.
class ProgressHandler {
public:
    ProgressHandler(sqlite3* handle, JinduState* state) : m_handle(state ? handle : nullptr)
    {
        if (m_handle)
            sqlite3_progress_handler(m_handle, kStepsPerTick, &Tick, state);
    }
    ~ProgressHandler()
    {
        if (m_handle)
            sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    }
    ProgressHandler(const ProgressHandler&) = delete;
    ProgressHandler& operator=(const ProgressHandler&) = delete;

private:
    static constexpr int kStepsPerTick = 1000;
    static int Tick(void* state)
    {
        auto* jindu = static_cast<JinduState*>(state);
        jindu->Step();
        return jindu->CancelRequested() ? 1 : 0;
    }
    sqlite3* m_handle;
};

// Whether `file` begins as every SQLite database does.
bool LooksLikeDatabase(const fs::path& file)
{
    constexpr std::string_view kHeader("SQLite format 3", 16);
    std::ifstream in(file, std::ios::binary);
    char start[kHeader.size()] = {};
    return in.read(start, sizeof start) && std::string_view(start, sizeof start) == kHeader;
}

// A journal left hot beside the file (its writer killed inside a write)
// holds the old contents of the pages that write had changed, a WAL the
// writes not yet in the file. Moved aside, it would go at the next start's
// tidying, while the old file, should the replacement be killed before its
// rename, keeps the name half-written. Opening the file plays it in first.
// A file that is no database, or that SQLite cannot open, is left to the
// replacement as it is.
void PlayInJournals(const fs::path& file)
{
    if ((!PathExists(WithJournalSuffix(file, "-journal")) && !PathExists(WithJournalSuffix(file, "-wal"))) ||
        !LooksLikeDatabase(file))
        return;
    try {
        Database::Open(file, OpenMode::ReadWrite);
    } catch (const DbError&) {
    }
}

}  // namespace

void CheckDatabaseWhole(Database& db, JinduState* progress)
{
    std::string finding;
    try {
        const ProgressHandler handler(db.Handle(), progress);
        // One finding is enough to refuse the file; the first says where.
        auto check = db.Prepare("PRAGMA integrity_check(1)");
        finding = check.Step() ? check.GetText(0) : std::string("检查没有结果");
    } catch (const DbError& e) {
        if (!IsDamage(e))
            throw;
        finding = e.what();
    }
    if (finding != "ok")
        throw DamagedDatabaseError(DamageMessage(finding));
}

void CheckDatabaseFileWhole(const fs::path& file, JinduState* progress)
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
    CheckDatabaseWhole(*db, progress);
}

void PutFileInPlace(const fs::path& fresh, const fs::path& file)
{
    PlayInJournals(file);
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
        KillPoint("file.replace.copied");
        if (check)
            check(scratch);
    } catch (...) {
        RemoveQuietly(scratch);
        throw;
    }
    PutFileInPlace(scratch, to);
}

}  // namespace platform
