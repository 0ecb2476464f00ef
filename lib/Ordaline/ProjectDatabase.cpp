#include "Ordaline/ProjectDatabase.h"
#include "platform/FailureText.h"
#include "platform/ProgramFolder.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace ordaline {
namespace {

// Upgrade steps: step i brings version i to version i + 1. Version 1 is the
// complete schema, written idempotently, so it also completes a file made
// before versions were kept (version 0). A later change appends a script.
const std::array<std::string_view, 5>& UpgradeSteps()
{
    static const std::array<std::string_view, 5> steps{schema::kProject, schema::kProject2, schema::kProject3,
                                                       schema::kProject4, schema::kProject5};
    return steps;
}

// Tables without which a file is not a project database at all.
constexpr std::array<std::string_view, 5> kCoreTables{"Project", "Row", "RowChild", "celiangbiao", "Drawing"};

using platform::Utf8Path;

[[noreturn]] void Refuse(const std::string& what, const fs::path& path)
{
    throw ProjectDatabaseError(what + platform::PathUtf8(path));
}

bool HasSqliteHeader(const fs::path& file)
{
    static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                         'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::ifstream in(file, std::ios::binary);
    char head[sizeof kHeader] = {};
    if (!in.read(head, sizeof head))
        return false;
    return std::memcmp(head, kHeader, sizeof kHeader) == 0;
}

int UserVersion(platform::Database& db)
{
    auto query = db.Prepare("PRAGMA user_version");
    return query.Step() ? query.GetInt(0) : 0;
}

void SetUserVersion(platform::Database& db, int version)
{
    // PRAGMA takes no parameters; the number is our own constant.
    db.Execute("PRAGMA user_version = " + std::to_string(version));
}

[[noreturn]] void RefuseFor(const platform::DbError& e, const fs::path& file)
{
    throw ProjectDatabaseErrorFor(e, file);
}

void RequireExistingDatabaseFile(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        Refuse("工程数据库不存在：", file);
    if (!HasSqliteHeader(file))
        Refuse("文件不是有效的工程数据库：", file);
}

// The tables and the version of an opened file; refuses a foreign or newer one.
int RequireProjectTables(platform::Database& db, const fs::path& file)
{
    for (std::string_view table : kCoreTables)
        if (!db.TableExists(table))
            Refuse("文件不是有效的工程数据库：", file);
    const int version = UserVersion(db);
    if (version < 0)
        Refuse("文件不是有效的工程数据库：", file);
    if (version > ProjectSchemaVersion())
        Refuse("无法打开高版本生成的工程：", file);
    return version;
}

// Opens an existing project file read-write after the header check. A run
// killed during a save leaves a hot journal beside the file; only a
// connection that may write can roll it back to the last committed state, so
// every check opens this way.
platform::Database OpenExisting(const fs::path& file)
{
    RequireExistingDatabaseFile(file);
    try {
        return platform::Database::Open(file, platform::OpenMode::ReadWrite);
    } catch (const platform::DbError& e) {
        RefuseFor(e, file);
    }
}

// The full check: the whole file is read (quick_check), then its tables and
// version. Returns the version; the file is left as it was.
int CheckedVersion(platform::Database& db, const fs::path& file)
{
    try {
        bool intact = false;
        {
            auto check = db.Prepare("PRAGMA quick_check");
            intact = check.Step() && check.GetText(0) == "ok";
        }
        if (!intact)
            Refuse("工程数据库已损坏：", file);
        return RequireProjectTables(db, file);
    } catch (const platform::DbError& e) {
        RefuseFor(e, file);
    }
}

void Upgrade(platform::Database& db, int from)
{
    platform::Transaction tx(db);
    const auto& steps = UpgradeSteps();
    for (size_t step = static_cast<size_t>(from); step < steps.size(); ++step)
        db.Execute(steps[step]);
    SetUserVersion(db, ProjectSchemaVersion());
    tx.Commit();
}

}  // namespace

ProjectDatabaseError ProjectDatabaseErrorFor(const platform::DbError& e, const fs::path& file)
{
    // Damage only where SQLite found damage; locked, write-protected or
    // unreachable says nothing about the file's state.
    const int primary = e.Code() & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return ProjectDatabaseError("工程数据库已损坏：" + platform::PathUtf8(file));
    return ProjectDatabaseError("无法打开工程数据库：" + platform::PathUtf8(file) + "\n" + platform::FailureText(e));
}

int ProjectSchemaVersion() noexcept
{
    return static_cast<int>(UpgradeSteps().size());
}

int ReadProjectDatabaseVersion(const fs::path& file)
{
    platform::Database db = OpenExisting(file);
    return CheckedVersion(db, file);
}

platform::Database OpenProjectDatabase(const fs::path& file, ProjectCheck check)
{
    platform::Database db = OpenExisting(file);
    int version = 0;
    if (check == ProjectCheck::Full) {
        version = CheckedVersion(db, file);
    } else {
        try {
            version = RequireProjectTables(db, file);
        } catch (const platform::DbError& e) {
            RefuseFor(e, file);
        }
        // An upgrade writes, and only onto a file known to be whole.
        if (version < ProjectSchemaVersion())
            version = CheckedVersion(db, file);
    }
    // A recalculation rewrites most pages of a large project in one
    // transaction; a cache that holds them keeps SQLite from spilling to the
    // journal midway (a 100,000-row project is about 100 MB; the cache only
    // grows as far as it is used).
    db.Execute("PRAGMA cache_size = -262144");
    if (version < ProjectSchemaVersion())
        Upgrade(db, version);
    return db;
}

void CheckProjectDatabase(platform::Database& db)
{
    CheckedVersion(db, db.Path());
}

platform::Database OpenProjectDatabaseForReading(const fs::path& file, int* version)
{
    RequireExistingDatabaseFile(file);
    try {
        std::optional<platform::Database> db;
        try {
            db.emplace(platform::Database::Open(file, platform::OpenMode::ReadOnly));
        } catch (const platform::DbError& e) {
            // A hot journal: a read-only connection may not roll it back.
            if ((e.Code() & 0xFF) != SQLITE_READONLY)
                throw;
            db.emplace(platform::Database::Open(file, platform::OpenMode::ReadWrite));
        }
        const int found = RequireProjectTables(*db, file);
        if (version)
            *version = found;
        return std::move(*db);
    } catch (const platform::DbError& e) {
        RefuseFor(e, file);
    }
}

std::shared_ptr<platform::FolderLock> LockProjectFolder(const fs::path& folder)
{
    const fs::path file = platform::PathInside(folder, kProjectLockName);
    try {
        return platform::TakeFolderLock(file);
    } catch (const platform::FolderLockedError& e) {
        const platform::LockHolder& holder = e.Holder();
        const bool here = holder.host == platform::LockHolder::Current().host;
        // A lock file that names no computer is held by a program that is
        // still writing it (or one whose file was emptied): no name to give.
        const bool unnamed = holder.host.empty();
        std::string who = holder.user.empty() ? std::string("另一用户") : "用户“" + holder.user + "”";
        who += here ? std::string("在本机") : "在计算机“" + holder.host + "”上";
        if (unnamed)
            who = "另一程序";
        std::string message = "工程正由" + who + "打开";
        if (!holder.since.empty())
            message += "（" + holder.since + " 起）";
        message += "。同一工程同时只能在一处打开，否则一处保存的修改会被另一处覆盖。";
        if (!here && !unnamed)
            message += "\n如果那里已经关闭了本工程，请删除文件“" + platform::PathUtf8(e.File()) + "”后再打开。";
        throw ProjectInUseError(message);
    } catch (const std::system_error& e) {
        throw ProjectDatabaseError("工程文件夹无法写入，工程不能打开：" + platform::PathUtf8(folder) + "\n" + e.what());
    }
}

platform::Database CreateProjectDatabase(const fs::path& file, const fs::path& seed)
{
    std::error_code ec;
    if (!fs::is_regular_file(seed, ec))
        Refuse("找不到工程模板数据库：", seed);
    if (fs::exists(file, ec))
        Refuse("工程数据库已存在：", file);
    if (!fs::copy_file(seed, file, fs::copy_options::none, ec)) {
        if (ec != std::errc::file_exists)
            fs::remove(file, ec);
        Refuse("无法创建工程数据库：", file);
    }
    try {
        return OpenProjectDatabase(file);
    } catch (...) {
        fs::remove(file, ec);
        throw;
    }
}

void WriteProjectSeed(const fs::path& file)
{
    fs::path temp = file;
    temp += ".part";
    std::error_code ec;
    fs::remove(temp, ec);
    {
        platform::Database db = platform::Database::Open(temp, platform::OpenMode::ReadWriteCreate);
        platform::Transaction tx(db);
        for (std::string_view step : UpgradeSteps())
            db.Execute(step);
        SetUserVersion(db, ProjectSchemaVersion());
        tx.Commit();
    }
    fs::rename(temp, file);
}

platform::Database OpenRecycleDatabase(const fs::path& programFolder)
{
    std::error_code ec;
    fs::create_directories(programFolder / Utf8Path(kRecycleFolderName), ec);
    const fs::path file = programFolder / Utf8Path(kRecycleDatabaseName);
    if (!fs::exists(file, ec))
        return CreateProjectDatabase(file, programFolder / Utf8Path(kProjectSeedName));
    // It stays open for the run and is checked where each of its drawings is
    // read; reading the whole of a large bin would hold up the start.
    return OpenProjectDatabase(file, ProjectCheck::Light);
}

platform::Database OpenMarkDatabase(const fs::path& projectFolder)
{
    const fs::path file = projectFolder / Utf8Path(kMarkDatabaseName);
    std::error_code ec;
    const bool existed = fs::exists(file, ec);
    if (existed && (!fs::is_regular_file(file, ec) || !HasSqliteHeader(file)))
        Refuse("文件不是有效的标志数据库：", file);
    try {
        platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWriteCreate);
        db.Execute(schema::kMark);
        return db;
    } catch (const platform::DbError&) {
        Refuse("无法打开标志数据库：", file);
    }
}

}  // namespace ordaline
