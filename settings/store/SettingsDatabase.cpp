/*
 * Brings the settings database from disk into memory at program start and writes single settings
 * back later. LoadSettingsAndProjects drives the start: it sees to it that a usable SQLite file is
 * in place, upgrades its schema, opens the connection that stays in dbSet, and reads the project
 * register, the settings tables and the related items through it. Database trouble on that path
 * becomes message texts for the caller, while the values it already holds stay as defaults. Cells
 * are read as text and converted leniently. The Store functions write the table first and memory
 * second; norm volumes come from a separate file opened read-only.
 */
#include "settings/store/SettingsDatabase.h"
#include "platform/AtomicFile.h"
#include "platform/FailureText.h"
#include "platform/FolderLock.h"
#include "platform/OnlyRow.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "settings/store/ProjectRegister.h"
#include "project/ProjectFolders.h"
#include "platform/ProgramFolder.h"
#include "libraries/records/Xgx.h"
#include "libraries/records/LibraryRecords.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

// ------------------------------------------------------------ conversions

namespace settingsdb {

namespace {
// These are the six characters isspace accepts in the C locale. Spelling them out keeps the result
// independent of the current locale and of negative char values.
constexpr bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

// Works like atoi, but with defined results at the limits: blanks, one optional sign, then digits
// up to the first other character. " -12abc" gives -12, "abc" and an empty text give 0.
int LeadingInt(std::string_view text) noexcept
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // One past the int range in magnitude is enough to know it must be clamped.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    // The clamp runs at every digit, so value never passes 2147483648 and value * 10 + 9 fits a
    // long long however long the text is. "99999999999" stops at 2147483648, which comes out as
    // 2147483647, or as -2147483648 behind a minus sign.
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    if (negative)
        return static_cast<int>(-value);  // -kLimit is exactly INT_MIN
    // The positive side ends one lower than the negative one: kLimit - 1 is INT_MAX.
    return static_cast<int>(std::min(value, kLimit - 1));
}

// The same leniency for fractions: "3.5mm" gives 3.5, and a text that does not begin with a number
// gives 0. from_chars ignores the locale, so only a point separates decimals and "1,5" gives 1.
double LeadingDouble(std::string_view text) noexcept
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && text[i] == '+')  // from_chars takes a minus sign only
        ++i;
    double value = 0;
    // Where the number ended does not matter, since trailing text is allowed.
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    // from_chars reads "inf" and "nan" without an error, so the finite test is needed beside the
    // error code. A value out of range, such as "1e999", arrives as an error and also gives 0.
    if (ec != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

// Counts characters from the end and not bytes, and returns the whole text when it holds fewer
// than count. For "A一二" and count 2, start goes from 7 to 4 and then to 1, so the last six bytes
// are returned.
std::string LastCharacters(std::string_view text, size_t count)
{
    size_t start = text.size();
    // The loop ends only on a byte that begins a character or at the start of the text, so valid
    // UTF-8 is never cut inside a character. With count 0 it does not run and the result is empty.
    for (size_t found = 0; found < count && start > 0;) {
        --start;
        // A character begins at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            ++found;
    }
    return std::string(text.substr(start));
}

}  // namespace settingsdb

namespace {

using settingsdb::LeadingDouble;
using settingsdb::LeadingInt;

// Appends to the file name with += and not with /, which would add a path level: "a.db" and "-wal"
// give "a.db-wal" in the same folder. Going through u8string makes the path take the bytes as
// UTF-8.
fs::path WithSuffix(fs::path path, std::string_view suffix)
{
    path += fs::path(std::u8string(suffix.begin(), suffix.end()));
    return path;
}

// SQLite keeps a file's unfinished transaction beside it under these
// suffixes; they travel with the file they belong to.
constexpr std::string_view kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// ------------------------------------------------------- the settings file

enum class FileState { Good, Damaged, Unreachable };

// The state decides what EnsureSettingsFile may do: Damaged lets it rename and replace the file,
// Unreachable makes it leave the file alone. The detail is extra text for the message and may be
// empty.
struct FileCheck {
    FileState state = FileState::Good;
    std::string detail;
};

// Checks in rising order of cost: the raw header, then SQLite's own check, then the presence of
// two tables this program relies on. A file that fails for a reason other than its content is
// Unreachable, never Damaged.
FileCheck CheckSettingsFile(const fs::path& file)
{
    {
        // The inner block closes the stream before SQLite opens the file. On POSIX systems,
        // closing any descriptor of a file drops the locks the process holds on it, so a stream
        // still open here could later take SQLite's locks away.
        static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                             'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return {FileState::Unreachable, "文件无法读取"};
        char head[sizeof kHeader] = {};
        // An empty or short file is no settings database either.
        if (!in.read(head, sizeof head) || std::memcmp(head, kHeader, sizeof kHeader) != 0)
            return {FileState::Damaged, {}};
    }
    try {
        // Read-write, so that SQLite can finish a transaction an earlier run left open.
        platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        // A sound file answers with the single row "ok"; otherwise the rows describe problems.
        // quick_check skips the comparison of indexes with their tables that integrity_check
        // makes, which keeps the start faster.
        auto check = db.Prepare("PRAGMA quick_check");
        if (!check.Step() || check.GetText(0) != "ok")
            return {FileState::Damaged, {}};
        // A sound SQLite file without these tables belongs to something else. It counts as
        // Damaged, so it is set aside and not filled with settings.
        if (!db.TableExists("BANBEN") || !db.TableExists("Set_Mulu"))
            return {FileState::Damaged, {}};
        return {};
    } catch (const platform::DbError& e) {
        // Extended result codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB is
        // 267, and 267 & 0xFF is 11, SQLITE_CORRUPT. Without the mask such variants would pass for
        // Unreachable.
        const int primary = e.Code() & 0xFF;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            return {FileState::Damaged, platform::FailureText(e)};
        // Locked, write-protected, out of space: the file may be fine.
        return {FileState::Unreachable, platform::FailureText(e)};
    }
}

// "<file>.damaged-YYYYMMDD-HHMMSS", with "-2", "-3", ... after it when a
// file of that name (or its journal) is there already.
fs::path DamagedName(const fs::path& file)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const fs::path base = WithSuffix(file, std::string(".damaged-") + stamp);
    // symlink_status does not follow links, so a dangling link also counts as taken. The companion
    // names are tested as well because MoveAside renames the journals onto them, and on POSIX a
    // rename replaces what is already there.
    const auto taken = [](const fs::path& candidate) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(candidate, ec)))
            return true;
        for (std::string_view suffix : kCompanionSuffixes)
            if (fs::exists(fs::symlink_status(WithSuffix(candidate, suffix), ec)))
                return true;
        return false;
    };
    // Number 1 stands for the bare stamp and later numbers are appended, so a second file set
    // aside within the same second ends in "-2".
    const auto nameOf = [&](int n) { return n == 1 ? base : WithSuffix(WithSuffix(base, "-"), std::to_string(n)); };
    return nameOf(*platform::FirstFreeNumber(1, [&](int n) { return taken(nameOf(n)); }));
}

// Moves the file and its journals aside; a journal left behind would be
// played into the fresh file that takes the old one's name.
void MoveAside(const fs::path& file, const fs::path& aside)
{
    // The main file goes first: when this rename throws, nothing has moved and file and journals
    // are still together.
    fs::rename(file, aside);
    for (std::string_view suffix : kCompanionSuffixes) {
        const fs::path companion = WithSuffix(file, suffix);
        std::error_code ec;
        // The throwing form is used on purpose of order: a companion that cannot follow its file
        // ends the function, and the caller then puts no fresh file beside the leftover journal.
        if (fs::exists(fs::symlink_status(companion, ec)))
            fs::rename(companion, WithSuffix(aside, suffix));
    }
}

// Puts a fresh settings file at `file`: a copy of the program folder's seed,
// or, when the seed is missing or itself unusable, one written from the
// schema the program carries.
void PutFreshSettingsFile(const fs::path& programFolder, const fs::path& file)
{
    const fs::path seed = settingsdb::SettingsSeedPath(programFolder);
    std::error_code ec;
    if (fs::is_regular_file(seed, ec)) {
        // The seed is copied and checked under a temporary name, and only a good copy is renamed
        // into place, so a killed copy never stands under the real name. CheckSettingsFile opens
        // read-write, so it is also the copy and not the seed that SQLite may change.
        const fs::path temp = WithSuffix(file, ".part");
        try {
            // Overwriting is needed because an interrupted run can have left a ".part" file
            // behind.
            fs::copy_file(seed, temp, fs::copy_options::overwrite_existing);
            if (CheckSettingsFile(temp).state == FileState::Good) {
                fs::rename(temp, file);
                return;
            }
        } catch (...) {
            // A failed copy or rename goes to the caller without trying the built-in schema; only
            // the unfinished copy is removed first, with errors ignored so that the first
            // exception is the one reported.
            fs::remove(temp, ec);
            throw;
        }
        // Reached when the copy was made but did not pass the check. It is dropped, and the schema
        // below serves in place of the seed.
        fs::remove(temp, ec);
    }
    settingsdb::WriteSettingsSeed(file);
}

// The last line tells the user that this run has default settings and no projects, so the text
// fits only where loading stops altogether.
std::string CannotOpenMessage(const fs::path& file, const std::string& detail)
{
    std::string text = "无法打开设置数据库：" + platform::PathUtf8(file);
    if (!detail.empty())
        text += "\n" + detail;
    return text + "\n本次运行将使用默认设置，工程列表为空。";
}

// Leaves a usable settings file in place, or says why there is none.
bool EnsureSettingsFile(const fs::path& programFolder, std::vector<std::string>& messages)
{
    const fs::path file = settingsdb::SettingsDatabasePath(programFolder);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    try {
        // A missing file is the ordinary first start: the folder is created when needed, and no
        // message is added.
        if (!fs::exists(status)) {
            fs::create_directories(file.parent_path());
            PutFreshSettingsFile(programFolder, file);
            return true;
        }
        if (!fs::is_regular_file(status)) {
            messages.push_back(CannotOpenMessage(file, "该路径不是文件"));
            return false;
        }
        const FileCheck check = CheckSettingsFile(file);
        if (check.state == FileState::Good)
            return true;
        // The file may hold good settings that cannot be reached right now, such as one locked by
        // another program. It is neither renamed nor replaced, and loading ends here.
        if (check.state == FileState::Unreachable) {
            messages.push_back(CannotOpenMessage(file, check.detail));
            return false;
        }
    } catch (const std::exception& e) {
        messages.push_back(CannotOpenMessage(file, platform::FailureText(e)));
        return false;
    }

    // Damaged or foreign: keep it for the user, never overwrite it.
    const fs::path aside = DamagedName(file);
    // Renaming and rebuilding have a try block each, because the message has to say whether the
    // old file kept its name or is now found under the new one.
    try {
        MoveAside(file, aside);
    } catch (const std::exception& e) {
        messages.push_back("设置文件已损坏，且无法改名保存：" + platform::PathUtf8(file) + "\n" + platform::FailureText(e) +
                           "\n本次运行将使用默认设置，工程列表为空。");
        return false;
    }
    try {
        PutFreshSettingsFile(programFolder, file);
    } catch (const std::exception& e) {
        messages.push_back("设置文件已损坏，已改名保存为：" + platform::PathUtf8(aside) + "\n但无法重新建立设置文件：" +
                           platform::FailureText(e) + "\n本次运行将使用默认设置，工程列表为空。");
        return false;
    }
    // Success is reported too: the fresh file has factory settings and has lost the user's
    // register, so the user must learn where the old file went.
    messages.push_back("设置文件已损坏或不是本程序的设置数据库，已改名保存为：" + platform::PathUtf8(aside) +
                       "\n程序已用出厂设置重新建立设置文件，工程列表需要重新添加。");
    return true;
}

// ------------------------------------------------------------ the register

// The project registered at `folder`, or null when none can be read there.
// An empty or relative path counts as unreadable: it would be read against
// whatever the current folder happens to be.
std::unique_ptr<Project> ReadRegisteredProject(ManageFile& store, const std::string& folder) noexcept
{
    if (folder.empty() || !fs::path(std::u8string(folder.begin(), folder.end())).is_absolute())
        return nullptr;
    // What a killed restore or backup left in the folder is finished first,
    // and a killed replacement's copies go, unless another program has the
    // folder open: its staged files are its own work in progress.
    const fs::path path(std::u8string(folder.begin(), folder.end()));
    if (!platform::FolderLockHeldByAnother(platform::PathInside(path, ordaline::kProjectLockName))) {
        FinishBackupRestore(path);
        platform::RemoveDeadScratchFiles(path);
    }
    // This runs on helper threads, where an escaping exception would end the program. A failed
    // read therefore becomes null, and ReadRegister decides from the folder itself whether the
    // entry stays.
    try {
        return store.ReadProjectFromFile(folder);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Works in stages: tidy the stored paths, collect the entries, read the folders in parallel, sort
// the results, and delete the stale rows. The settings connection is used on the calling thread
// only; the helpers get folder names and result slots.
void ReadRegister(platform::Database& db, ManageFile& store, std::vector<std::unique_ptr<Project>>& listProject,
                  std::vector<std::string>& messages)
{
    // root tells which table the entry came from, Set_Mulu or Set_Mulu_Gongcheng. The deletion at
    // the end needs it to pick its statement.
    struct Entry {
        std::string folder;
        bool root = false;
    };
    std::vector<Entry> entries;
    try {
        // A database error here skips the normalizing too, but not the reading below, which works
        // with the rows as they then stand.
        if (std::string text = FinishProjectFolderMove(db); !text.empty())
            messages.push_back(std::move(text));
        NormalizeProjectRegister(db);
    } catch (const platform::DbError& e) {
        // The folders are still read in their plain spelling below.
        messages.push_back(std::string("工程列表中的工程路径无法整理：\n") + platform::FailureText(e));
    }
    // Flag "0" marks a row that is itself a project and has its own path. Any other row is a
    // directory whose projects are looked up by its name, so they land in the list at the
    // directory's position.
    try {
        auto mulu = db.Prepare("SELECT strFlag, strName, strPath FROM Set_Mulu ORDER BY rowid");
        auto directory = db.Prepare("SELECT strPath FROM Set_Mulu_Gongcheng WHERE strName = ? ORDER BY rowid");
        while (mulu.Step()) {
            if (mulu.GetText(0) == "0") {
                entries.push_back({RegisterPath(mulu.GetText(2)), true});
                continue;
            }
            directory.BindAll(mulu.GetText(1));
            while (directory.Step())
                entries.push_back({RegisterPath(directory.GetText(0)), false});
        }
    } catch (const platform::DbError& e) {
        // Leaving here discards entries collected so far. Nothing is listed from a partly read
        // register, and nothing is deleted from it either.
        messages.push_back(std::string("无法读取工程列表，工程列表为空：\n") + platform::FailureText(e));
        return;
    }

    // Each folder is a database file of its own, so a few threads read them
    // side by side, each through a store object of its own; every result
    // goes to its entry's slot, which keeps the register order.
    std::vector<std::unique_ptr<Project>> projects(entries.size());
    // Each next++ hands an index to exactly one thread. As every thread writes only to the slots
    // it drew and the vector keeps its size, the results need no lock.
    std::atomic<size_t> next{0};
    const auto readSome = [&] {
        ManageFile reader(store.m_strAppFolder);
        // Drawing one index at a time, instead of splitting the list beforehand, keeps one slow
        // folder from holding up a whole share of the others.
        for (size_t i = next++; i < entries.size(); i = next++)
            projects[i] = ReadRegisteredProject(reader, entries[i].folder);
    };
    // The division rounds up: 20 entries give (20 + 7) / 8 = 3 threads, and 100 entries give 13,
    // which is cut to 8 or to the processor count. No entries give 0, so no helper starts.
    constexpr size_t kFoldersPerThreadAtLeast = 8;
    // hardware_concurrency may return 0 when the count is unknown; the inner max turns that into
    // 1.
    const size_t threads =
        std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 8,
                          (entries.size() + kFoldersPerThreadAtLeast - 1) / kFoldersPerThreadAtLeast});
    {
        // A jthread joins in its destructor, so the end of this block waits for every helper and
        // projects is complete afterwards. Counting starts at 1 because the calling thread takes a
        // share itself, which also gets the work done when no helper could be started.
        std::vector<std::jthread> helpers;
        for (size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(readSome);
            } catch (const std::system_error&) {
                break;  // fewer helpers only make it slower
            }
        }
        readSome();
    }

    // A folder that is gone, or a project without a name, leaves the
    // register. A folder that is there but cannot be read (damaged, made by a
    // newer version, no access) stays registered: dropping it would hide the
    // user's project for good.
    std::vector<const Entry*> stale;
    std::vector<std::string> unreadable;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Results are taken in entry order and not in the order the threads finished, so
        // listProject follows the register.
        if (projects[i] && !projects[i]->strName.empty()) {
            listProject.push_back(std::move(projects[i]));
            continue;
        }
        const std::string& folder = entries[i].folder;
        std::error_code ec;
        const fs::path path(std::u8string(folder.begin(), folder.end()));
        // The "|| ec" counts a failed look-up as a folder that is there: when access is denied,
        // the entry is kept. An empty or relative path is stale, and so is a project that could be
        // read but has no name.
        if (!projects[i] && !folder.empty() && path.is_absolute() && (fs::exists(path, ec) || ec))
            unreadable.push_back(folder);
        else
            stale.push_back(&entries[i]);
    }
    if (!unreadable.empty()) {
        std::string text = "以下工程无法读取，仍保留在工程列表中：";
        for (const std::string& folder : unreadable)
            text += "\n" + folder;
        messages.push_back(std::move(text));
    }
    if (stale.empty())
        return;

    // The deletions are committed together. When one fails, only a message is added; the projects
    // already listed stay usable for this run.
    try {
        platform::Transaction tx(db);
        // Only project rows: a directory row never goes with a path.
        auto dropRoot = db.Prepare("DELETE FROM Set_Mulu WHERE strFlag = '0' AND strPath = ?");
        auto dropInDirectory = db.Prepare("DELETE FROM Set_Mulu_Gongcheng WHERE strPath = ?");
        // Rows are matched by the exact text RegisterPath gave, so a row stored in another
        // spelling stays. The pointers in stale are still valid because entries has not grown
        // since they were taken.
        for (const Entry* entry : stale)
            (entry->root ? dropRoot : dropInDirectory).BindAll(entry->folder).Run();
        tx.Commit();
    } catch (const platform::DbError& e) {
        messages.push_back(std::string("无法从工程列表中移除已不存在的工程：\n") + platform::FailureText(e));
    }
}

// ------------------------------------------------------- settings tables

// One column of a one-group table and the field it fills, converted by the
// field's type.
template <class G>
struct Field {
    // The overload is chosen by the member's type, and with it the conversion. The constructors
    // are not explicit, which is what lets the load functions write their lists as plain
    // {"column", &G::member} pairs.
    Field(const char* name, int G::*member)
        : column(name), set([member](G& group, const std::string& text) { group.*member = LeadingInt(text); })
    {
    }
    Field(const char* name, double G::*member)
        : column(name), set([member](G& group, const std::string& text) { group.*member = LeadingDouble(text); })
    {
    }
    // Text goes into the field as it stands, without trimming.
    Field(const char* name, std::string G::*member)
        : column(name), set([member](G& group, const std::string& text) { group.*member = text; })
    {
    }

    // Only the pointer is kept, so the name must outlive the Field. The callers pass string
    // literals, which last as long as the program.
    const char* column;
    std::function<void(G&, const std::string&)> set;
};

// Reads every row of a one-group table in table order; the last row wins.
// The group changes only when the whole table could be read.
template <class G>
void LoadGroup(platform::Database& db, const char* table, G& group, std::initializer_list<Field<G>> fields)
{
    // For Set_QingdanDinge this builds "SELECT iQingdan, iDinge FROM Set_QingdanDinge ORDER BY
    // rowid". SQL cannot bind table or column names as parameters, so they are pasted in and must
    // come from constants in the code.
    std::string sql;
    for (const Field<G>& field : fields)
        sql += (sql.empty() ? "SELECT " : ", ") + std::string(field.column);
    sql += std::string(" FROM ") + table + " ORDER BY rowid";
    // Starting from the current values means an empty table leaves the group at its defaults.
    G loaded = group;
    auto query = db.Prepare(sql);
    while (query.Step()) {
        // Counting columns works only because the SELECT list was built from the same fields in
        // the same order.
        int column = 0;
        for (const Field<G>& field : fields)
            field.set(loaded, query.GetText(column++));
    }
    // An exception while preparing or stepping leaves before this line, so a half-read table never
    // reaches the settings.
    group = std::move(loaded);
}

// Returns the whole list or throws, so a caller that appends the result afterwards never adds part
// of a table.
std::vector<std::string> LoadTexts(platform::Database& db, const char* sql)
{
    std::vector<std::string> texts;
    auto query = db.Prepare(sql);
    while (query.Step())
        texts.push_back(query.GetText(0));
    return texts;
}

// Runs one table's load; a table that cannot be read is named in the message.
using SettingsAttempt = std::function<void(const char* table, const std::function<void()>& load)>;

// The data page: multiples, precision, picking, its lists and the fields it shows.
void LoadPageSettings(platform::Database& db, SettingsBlock& s, const SettingsAttempt& attempt)
{
    // Every table has an attempt of its own, so one that fails does not stop the next. Within a
    // table it is all or nothing: a single missing column makes the statement fail and the whole
    // group keeps its defaults.
    attempt("Set_Beishu", [&] { LoadGroup<SetBeishu>(db, "Set_Beishu", s.m_setBeishu, {{"iBeishu", &SetBeishu::iBeishu}}); });
    attempt("Set_Jingdu", [&] {
        using G = SetJingdu;
        LoadGroup<G>(db, "Set_Jingdu", s.m_setJingdu,
                     {{"fDianDian", &G::fDianDian}, {"fChongfu", &G::fChongfu}, {"fDuanxianDu", &G::fDuanxianDu}});
    });
    attempt("Set_Tongbu", [&] {
        using G = SetTongbu;
        LoadGroup<G>(db, "Set_Tongbu", s.m_setTongbu,
                     {{"iSelectXian", &G::iSelectXian}, {"iSelectLiguan", &G::iSelectLiguan},
                      {"iXiugaiXian", &G::iXiugaiXian}});
    });
    attempt("Set_Xiala", [&] {
        using G = SetXiala;
        LoadGroup<G>(db, "Set_Xiala", s.m_setXiala,
                     {{"iZhuAdded", &G::iZhuAdded}, {"iZhuMoban", &G::iZhuMoban},
                      {"iXiangAdded", &G::iXiangAdded}, {"iXiangMoban", &G::iXiangMoban}});
    });
    attempt("Set_QingdanDinge", [&] {
        using G = SetQingdanDinge;
        LoadGroup<G>(db, "Set_QingdanDinge", s.m_setQingdanDinge, {{"iQingdan", &G::iQingdan}, {"iDinge", &G::iDinge}});
    });
    attempt("Set_Xiangguanxiang", [&] {
        using G = SetXiangguanxiang;
        LoadGroup<G>(db, "Set_Xiangguanxiang", s.m_setXiangguanxiang,
                     {{"iTezheng", &G::iTezheng}, {"iMingcheng", &G::iMingcheng}, {"iGuige", &G::iGuige},
                      {"iQingdan", &G::iQingdan}, {"iDinge", &G::iDinge}, {"iDanwei", &G::iDanwei},
                      {"iGuize", &G::iGuize}, {"iBeishu", &G::iBeishu}, {"iHoudu", &G::iHoudu}});
    });
    attempt("Set_Zhuxiang", [&] {
        using G = SetZhuxiang;
        LoadGroup<G>(db, "Set_Zhuxiang", s.m_setZhuxiang,
                     {{"iTezheng", &G::iTezheng}, {"iMingcheng", &G::iMingcheng}, {"iGuige", &G::iGuige},
                      {"iQingdan", &G::iQingdan}, {"iDinge", &G::iDinge}, {"iDanwei", &G::iDanwei},
                      {"iGuize", &G::iGuize}, {"iBeishu", &G::iBeishu}, {"iXiaoshu", &G::iXiaoshu},
                      {"iYongtu", &G::iYongtu}, {"iFenbu", &G::iFenbu}, {"iBuwei", &G::iBuwei},
                      {"iXitong", &G::iXitong}, {"iZhilu", &G::iZhilu}, {"iD", &G::iD}, {"iShijian", &G::iShijian}});
    });
    // Nearly the column list of Set_Zhuxiang, but it ends in iXiang and iJisuanshi where that one
    // has iD and iShijian. The two lists cannot be merged.
    attempt("Set_Tiqu", [&] {
        using G = SetTiqu;
        LoadGroup<G>(db, "Set_Tiqu", s.m_setTiqu,
                     {{"iTezheng", &G::iTezheng}, {"iMingcheng", &G::iMingcheng}, {"iGuige", &G::iGuige},
                      {"iQingdan", &G::iQingdan}, {"iDinge", &G::iDinge}, {"iDanwei", &G::iDanwei},
                      {"iGuize", &G::iGuize}, {"iBeishu", &G::iBeishu}, {"iXiaoshu", &G::iXiaoshu},
                      {"iYongtu", &G::iYongtu}, {"iFenbu", &G::iFenbu}, {"iBuwei", &G::iBuwei},
                      {"iXitong", &G::iXitong}, {"iZhilu", &G::iZhilu}, {"iXiang", &G::iXiang},
                      {"iJisuanshi", &G::iJisuanshi}});
    });
}

// The base drawing's colours and the wiring.
void LoadDrawingSettings(platform::Database& db, SettingsBlock& s, const SettingsAttempt& attempt)
{
    attempt("Set_DituCeliang", [&] {
        using G = SetDituCeliang;
        LoadGroup<G>(db, "Set_DituCeliang", s.m_setDituCeliang,
                     {{"iDituColor", &G::iDituColor}, {"iLock", &G::iLock}, {"red", &G::red}, {"green", &G::green},
                      {"blue", &G::blue}, {"redCL", &G::redCL}, {"greenCL", &G::greenCL}, {"blueCL", &G::blueCL}});
    });
    attempt("Set_Buxian", [&] {
        using G = SetBuxian;
        LoadGroup<G>(db, "Set_Buxian", s.m_setBuxian,
                     {{"fShebei", &G::fShebei}, {"fDuanxian", &G::fDuanxian}, {"iPeixian", &G::iPeixian},
                      {"strLiguanPlt", &G::strLiguanPlt}, {"strLiguanPdx", &G::strLiguanPdx}, {"iYuan", &G::iYuan},
                      {"iKuai", &G::iKuai}, {"iDuoduanxian", &G::iDuoduanxian}, {"iJiaodian", &G::iJiaodian}});
    });
}

// The summary, the statistics and the detail sheet with their orders and groups.
void LoadSummarySettings(platform::Database& db, SettingsBlock& s, const SettingsAttempt& attempt)
{
    attempt("Set_Huizong", [&] {
        using G = SetHuizong;
        LoadGroup<G>(db, "Set_Huizong", s.m_setHuizong,
                     {{"iNameGuige", &G::iNameGuige}, {"iDinge", &G::iDinge}, {"iFenbu", &G::iFenbu},
                      {"iBuwei", &G::iBuwei}, {"iXitong", &G::iXitong}, {"iDanwei", &G::iDanwei},
                      {"iQueren", &G::iQueren}, {"iQingdan", &G::iQingdan}, {"iTezheng", &G::iTezheng}});
    });
    attempt("Set_Tongji", [&] {
        using G = SetTongji;
        LoadGroup<G>(db, "Set_Tongji", s.m_setTongji,
                     {{"iDinge", &G::iDinge}, {"iMingcheng", &G::iMingcheng}, {"iGuige", &G::iGuige},
                      {"iDanwei", &G::iDanwei}, {"iQingdan", &G::iQingdan}, {"iTezheng", &G::iTezheng}});
    });
    attempt("Set_Mingxi", [&] {
        using G = SetMingxi;
        LoadGroup<G>(db, "Set_Mingxi", s.m_setMingxi,
                     {{"iFenbu", &G::iFenbu}, {"iBuwei", &G::iBuwei}, {"iXitong", &G::iXitong},
                      {"iZhilu", &G::iZhilu}, {"iYongtu", &G::iYongtu}, {"iDinge", &G::iDinge},
                      {"iMingcheng", &G::iMingcheng}, {"iGuige", &G::iGuige}, {"iDanwei", &G::iDanwei},
                      {"iJisuanshi", &G::iJisuanshi}, {"iXiaoji", &G::iXiaoji}, {"iBeishu", &G::iBeishu},
                      {"iHeji", &G::iHeji}, {"iZongji", &G::iZongji}, {"iQingdan", &G::iQingdan},
                      {"iTezheng", &G::iTezheng}});
    });
    // The texts are appended in row order to what the list already holds, so the list must be
    // empty beforehand or a second load would double it.
    attempt("Set_Paixu", [&] {
        for (auto& text : LoadTexts(db, "SELECT strName FROM Set_Paixu ORDER BY rowid"))
            s.m_listPaixu.push_back(std::move(text));
    });
    // Filled in the same way as the list above, but the column here is strVal and not strName.
    attempt("Set_Fenzu", [&] {
        for (auto& text : LoadTexts(db, "SELECT strVal FROM Set_Fenzu ORDER BY rowid"))
            s.m_listFenzu.push_back(std::move(text));
    });
}

// Selecting and describing elements, the formula pane and the element defaults.
void LoadElementSettings(platform::Database& db, SettingsBlock& s, const SettingsAttempt& attempt)
{
    attempt("Set_SelectCL",
            [&] { LoadGroup<SetSelectCL>(db, "Set_SelectCL", s.m_setSelectCL, {{"iSelect", &SetSelectCL::iSelect}}); });
    attempt("Set_Celiang",
            [&] { LoadGroup<SetCeliang>(db, "Set_Celiang", s.m_setCeliang, {{"iMiaoshu", &SetCeliang::iMiaoshu}}); });
    // The value stays text; StoreJisuanshiShow writes "1" or "0" to the same cell.
    attempt("Set_JisuanshiShow", [&] {
        LoadGroup<SetJisuanshiShow>(db, "Set_JisuanshiShow", s.m_setJisuanshiShow,
                                    {{"strVal", &SetJisuanshiShow::strVal}});
    });
    attempt("Set_Tuyuan_Moren", [&] {
        using G = SetTuyuanMoren;
        LoadGroup<G>(db, "Set_Tuyuan_Moren", s.m_setTuyuanMoren,
                     {{"strL", &G::strL}, {"strW", &G::strW}, {"strR", &G::strR}, {"strC", &G::strC},
                      {"strS", &G::strS}, {"strV", &G::strV}, {"strQjL", &G::strQjL}, {"strQjW", &G::strQjW},
                      {"strQjR", &G::strQjR}, {"strQjC", &G::strQjC}, {"strQjS", &G::strQjS}, {"strQjV", &G::strQjV},
                      {"strLiguan", &G::strLiguan}, {"strQjLiguan", &G::strQjLiguan}});
    });
}

// The data table's columns and widths, the table panes, the I colours and the backup.
void LoadGridSettings(platform::Database& db, SettingsBlock& s, const SettingsAttempt& attempt)
{
    attempt("Set_Row", [&] {
        using G = SetRow;
        LoadGroup<G>(db, "Set_Row", s.m_setRow,
                     {{"iDinge", &G::iDinge}, {"iQingdan", &G::iQingdan}, {"iFenbu", &G::iFenbu},
                      {"iBuwei", &G::iBuwei}, {"iXitong", &G::iXitong}, {"iZhilu", &G::iZhilu},
                      {"iYongtu", &G::iYongtu}, {"iShijian", &G::iShijian}, {"iTezheng", &G::iTezheng},
                      {"iMingcheng", &G::iMingcheng}, {"iGuige", &G::iGuige}, {"iDanwei", &G::iDanwei},
                      {"iH", &G::iH}, {"iD", &G::iD}, {"iDian", &G::iDian}, {"iGuize", &G::iGuize},
                      {"iGong", &G::iGong}, {"iXiaoji", &G::iXiaoji}, {"iBeishu", &G::iBeishu}, {"iHeji", &G::iHeji}});
        // Of all the columns only iShijian gets a lower bound: a stored -1 becomes 0, while the
        // others keep what the table says. A failed load skips this line along with the rest.
        s.m_setRow.iShijian = std::max(s.m_setRow.iShijian, 0);
    });
    attempt("Set_Kuandu", [&] {
        using G = SetKuandu;
        LoadGroup<G>(db, "Set_Kuandu", s.m_setKuandu,
                     {{"iDinge", &G::iDinge}, {"iQingdan", &G::iQingdan}, {"iTezheng", &G::iTezheng},
                      {"iFenbu", &G::iFenbu}, {"iBuwei", &G::iBuwei}, {"iXitong", &G::iXitong},
                      {"iMing", &G::iMing}, {"iGuige", &G::iGuige}, {"iDanwei", &G::iDanwei},
                      {"iGong", &G::iGong}, {"iQueren", &G::iQueren}, {"iShijian", &G::iShijian}});
        // The same bound as for Set_Row, applied to the group's own iShijian.
        s.m_setKuandu.iShijian = std::max(s.m_setKuandu.iShijian, 0);
    });
    // UpgradeSettingsSchema adds this table to older files with a single row of zeros. When that
    // upgrade failed and the table is missing, the group keeps its current values.
    attempt("Set_TablePanes", [&] {
        using G = SetTablePanes;
        LoadGroup<G>(db, "Set_TablePanes", s.m_setTablePanes,
                     {{"i203Width", &G::i203Width}, {"i203Height", &G::i203Height}, {"i202Width", &G::i202Width},
                      {"i202Height", &G::i202Height}, {"i219Width", &G::i219Width}, {"i219Height", &G::i219Height},
                      {"i221Width", &G::i221Width}, {"i221Height", &G::i221Height}, {"i222Width", &G::i222Width},
                      {"i222Height", &G::i222Height}});
    });
    attempt("Set_ColorI", [&] {
        // The n-th row is colour n; rows after the tenth are not colours.
        auto colours = s.m_setColorI;
        auto query = db.Prepare("SELECT iRed, iGreen, iBlue FROM Set_ColorI ORDER BY rowid LIMIT 10");
        // The size test comes before Step, so no row is read without a slot for it. With fewer
        // rows than slots, the remaining colours keep their current values.
        for (size_t n = 0; n < colours.size() && query.Step(); ++n)
            colours[n] = {LeadingInt(query.GetText(0)), LeadingInt(query.GetText(1)), LeadingInt(query.GetText(2))};
        // Assigned only after the last row, so an error halfway leaves all colours unchanged.
        s.m_setColorI = colours;
    });
    // A text value; a table made by the upgrade starts with the row "不限".
    attempt("Set_Beifen",
            [&] { LoadGroup<SetBeifen>(db, "Set_Beifen", s.m_setBeifen, {{"strVal", &SetBeifen::strVal}}); });
}

void LoadSettingsTables(platform::Database& db, SettingsBlock& s, std::vector<std::string>& messages)
{
    std::vector<std::string> unreadable;
    // Only database errors are caught. The load runs before attempt returns, which is why the
    // lambdas may capture their surroundings by reference.
    const auto attempt = [&](const char* table, const std::function<void()>& load) {
        try {
            load();
        } catch (const platform::DbError&) {
            unreadable.emplace_back(table);
        }
    };

    // The groups do not depend on each other; their order only sets the order of the table names
    // in the message.
    LoadPageSettings(db, s, attempt);
    LoadDrawingSettings(db, s, attempt);
    LoadSummarySettings(db, s, attempt);
    LoadElementSettings(db, s, attempt);
    LoadGridSettings(db, s, attempt);

    if (unreadable.empty())
        return;
    // All failed tables share one message, with their names joined by "、", so a badly damaged
    // database does not produce dozens of separate texts.
    std::string text = "设置数据库中以下设置无法读取，本次运行使用默认值：";
    for (size_t i = 0; i < unreadable.size(); ++i)
        text += (i ? "、" : "") + unreadable[i];
    messages.push_back(std::move(text));
}

void LoadRelatedItems(platform::Database& db, std::vector<std::shared_ptr<Xgx>>& listXgx,
                      std::vector<std::string>& messages)
{
    // Rows are gathered here first and handed over only after the last one was read. An error
    // therefore leaves listXgx exactly as the caller passed it.
    std::vector<std::shared_ptr<Xgx>> items;
    try {
        // iShunxu gives the order; rows with the same number fall back on rowid, so equal numbers
        // still come out in a fixed order.
        auto query = db.Prepare(
            "SELECT strLeibie, strName, strGuize, strDanwei, iNum FROM Xiangguanxiang ORDER BY iShunxu, rowid");
        while (query.Step()) {
            auto item = std::make_shared<Xgx>();
            // The names differ here: the column strLeibie fills the field strWeizhi.
            item->strWeizhi = query.GetText(0);
            item->strName = query.GetText(1);
            item->strGuize = query.GetText(2);
            item->strDanwei = query.GetText(3);
            item->iNum = LeadingInt(query.GetText(4));
            items.push_back(std::move(item));
        }
    } catch (const platform::DbError& e) {
        messages.push_back(std::string("无法读取相关项，相关项列表为空：\n") + platform::FailureText(e));
        return;
    }
    for (auto& item : items)
        listXgx.push_back(std::move(item));
}

// The text tells the user that the file is unchanged. That holds because the upgrade makes its
// changes in one transaction, so no failure may be reported with it after a partial commit.
std::string UpgradeFailure(const fs::path& file, const std::string& detail)
{
    return "设置数据库无法升级到当前版本，文件保持原样：" + platform::PathUtf8(file) + "\n" + detail;
}

}  // namespace

// ------------------------------------------------------------------ upgrade

void UpgradeSettingsSchema(const fs::path& file)
{
    std::error_code ec;
    // Tested before opening, so a missing file is named as such and not as a database error.
    if (!fs::is_regular_file(file, ec))
        throw SettingsUpgradeError(UpgradeFailure(file, "文件不存在"));
    try {
        platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        std::string version;
        {
            // The last row wins, as in LoadGroup. An empty table leaves version empty, and the
            // file is then not upgraded.
            auto query = db.Prepare("SELECT strVal FROM BANBEN ORDER BY rowid");
            while (query.Step())
                version = query.GetText(0);
        }
        // Any other version, or none, leaves the file untouched. The three accepted ones share a
        // single path because every step below looks at what the file has and adds only what is
        // missing.
        if (version != "3" && version != "4" && version != "5")
            return;

        // Version 4 already has Set_Beifen; a file that lost it gets it back.
        platform::Transaction tx(db);
        if (!db.TableExists("Set_Beifen")) {
            db.Execute("CREATE TABLE Set_Beifen (strVal TEXT DEFAULT '')");
            // The value is inserted explicitly because the column default is an empty text and not
            // "不限".
            db.Prepare("INSERT INTO Set_Beifen (strVal) VALUES (?)").BindAll("不限").Run();
        }
        if (!db.TableExists("Linshi_Paixu")) {
            // A scratch table: an empty one in full is all the sorting needs.
            db.Execute(
                "CREATE TABLE Linshi_Paixu (iCount INTEGER DEFAULT 0, strFenbu TEXT DEFAULT '', "
                "strBuwei TEXT DEFAULT '', strXitong TEXT DEFAULT '', strDinge TEXT DEFAULT '', "
                "strMingcheng TEXT DEFAULT '', strGuige TEXT DEFAULT '', strDanwei TEXT DEFAULT '', "
                "strQingdan TEXT DEFAULT '', strTezheng TEXT DEFAULT '', strYongtu TEXT DEFAULT '', "
                "fFudian REAL DEFAULT 0)");
        } else if (!db.ColumnExists("Linshi_Paixu", "fFudian")) {
            // The table is there but lacks this one column. Existing rows read 0 in it, the same
            // default a new table gets.
            db.Execute("ALTER TABLE Linshi_Paixu ADD COLUMN fFudian REAL DEFAULT 0");
        }
        if (!db.TableExists("Set_TablePanes")) {
            db.Execute(
                "CREATE TABLE Set_TablePanes (i203Width INTEGER DEFAULT 0, i203Height INTEGER DEFAULT 0, "
                "i202Width INTEGER DEFAULT 0, i202Height INTEGER DEFAULT 0, i219Width INTEGER DEFAULT 0, "
                "i219Height INTEGER DEFAULT 0, i221Width INTEGER DEFAULT 0, i221Height INTEGER DEFAULT 0, "
                "i222Width INTEGER DEFAULT 0, i222Height INTEGER DEFAULT 0)");
            // DEFAULT VALUES adds one row with every size at 0, so the loader finds a row to read.
            db.Execute("INSERT INTO Set_TablePanes DEFAULT VALUES");
        }
        // The version changes in the same transaction as the tables, so a killed run leaves the
        // old number and the next start upgrades again. Without a WHERE every row is set, which
        // includes the last one that the check above reads.
        db.Prepare("UPDATE BANBEN SET strVal = ?").BindAll(settingsdb::kSettingsSchemaVersion).Run();
        tx.Commit();
    } catch (const platform::DbError& e) {
        throw SettingsUpgradeError(UpgradeFailure(file, platform::FailureText(e)));
    }
}

// ------------------------------------------------------------------ loading

std::vector<std::string> LoadSettingsAndProjects(const fs::path& programFolder, ManageFile& store,
                                                 std::optional<platform::Database>& dbSet, SettingsBlock& settings,
                                                 std::vector<std::shared_ptr<Xgx>>& listXgx,
                                                 std::vector<std::unique_ptr<Project>>& listProject)
{
    std::vector<std::string> messages;
    // Copies a killed run was making to replace a file never took its place:
    // they go before anything reads the folder.
    for (const fs::path& folder : {programFolder, programFolder / platform::Utf8Path("配置")})
        platform::RemoveDeadScratchFiles(folder);
    // Without a usable file the settings, both lists and dbSet stay as the caller passed them, and
    // the messages give the reason.
    if (!EnsureSettingsFile(programFolder, messages))
        return messages;
    const fs::path file = settingsdb::SettingsDatabasePath(programFolder);
    try {
        // The upgrade opens a connection of its own and has closed it by the time it returns,
        // before the lasting one is opened below.
        UpgradeSettingsSchema(file);
    } catch (const SettingsUpgradeError& e) {
        // The file is as it was; what it holds is still worth loading.
        messages.emplace_back(platform::FailureText(e));
    }
    try {
        // This connection outlives the function: it stays with the caller, who passes it to the
        // Store functions.
        dbSet.emplace(platform::Database::Open(file, platform::OpenMode::ReadWrite));
    } catch (const platform::DbError& e) {
        // An empty dbSet tells the caller that there is no database to write settings to in this
        // run.
        dbSet.reset();
        messages.push_back(CannotOpenMessage(file, platform::FailureText(e)));
        return messages;
    }
    // Each of the three catches its own database errors and adds a message, so a register that
    // cannot be read does not keep the settings from loading.
    ReadRegister(*dbSet, store, listProject, messages);
    LoadSettingsTables(*dbSet, settings, messages);
    LoadRelatedItems(*dbSet, listXgx, messages);
    return messages;
}

// -------------------------------------------------------------- norm volumes

std::string LoadNormVolumes(const fs::path& file, std::vector<std::unique_ptr<FENLEI>>& listFenlei)
{
    std::error_code ec;
    // A missing file is no error: the list stays as it is, and the empty text returned is the same
    // answer as for success.
    if (!fs::exists(file, ec))
        return {};
    // Volumes are built up here and moved to the caller only at the end, so a file that fails
    // halfway adds none of them.
    std::vector<std::unique_ptr<FENLEI>> volumes;
    try {
        platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadOnly);
        auto ce = db.Prepare("SELECT strNum, strName FROM Ce ORDER BY rowid");
        // A chapter belongs to every volume whose number begins its own;
        // substr and length count characters, as the names do.
        auto zhang = db.Prepare(
            "SELECT strNum, strName, strB, strE FROM Zhang "
            "WHERE substr(strNum, 1, length(?1)) = ?1 ORDER BY rowid");
        // BETWEEN includes both bounds, which are the chapter's strB and strE. In a text column
        // the comparison goes character by character: with the bounds "0101" and "0103", "010205"
        // is inside, but "010301" sorts after "0103" and is not.
        auto mingxi = db.Prepare(
            "SELECT strNum, strName, strDanwei, strTezheng, strNeirong FROM Mingxi "
            "WHERE strNum BETWEEN ?1 AND ?2 ORDER BY rowid");
        while (ce.Step()) {
            const std::string volumeNum = ce.GetText(0);
            auto volume = std::make_unique<FENLEI>();
            // The label takes the last two characters of the number: "A01" becomes "第01册 "
            // followed by the name. A shorter number is used whole.
            volume->strName = "第" + settingsdb::LastCharacters(volumeNum, 2) + "册 " + ce.GetText(1);
            // The one prepared statement is bound again for each volume. For volume "01" the
            // chapter "0101" matches, because its first two characters are "01", and "0201" does
            // not.
            zhang.BindAll(volumeNum);
            while (zhang.Step()) {
                auto chapter = std::make_unique<LEIBIE>();
                chapter->strName = "第" + settingsdb::LastCharacters(zhang.GetText(0), 2) + "章 " + zhang.GetText(1);
                // A plain back pointer; the volume owns the chapter through listLeibie. It stays
                // valid when the volume is moved into the lists below, since moving a unique_ptr
                // does not move the object it owns.
                chapter->pFenlei = volume.get();
                mingxi.BindAll(zhang.GetText(2), zhang.GetText(3));
                while (mingxi.Step()) {
                    auto item = std::make_unique<MINGCHENG>();
                    item->strNum = mingxi.GetText(0);
                    item->strName = mingxi.GetText(1);
                    item->strDanwei = mingxi.GetText(2);
                    item->strXiangGuize = mingxi.GetText(3);  // features
                    item->strZhuGuize = mingxi.GetText(4);    // work content
                    // Valid as long as the chapter lives, which owns the item through
                    // listMingcheng.
                    item->pLeibie = chapter.get();
                    chapter->listMingcheng.push_back(std::move(item));
                }
                volume->listLeibie.push_back(std::move(chapter));
            }
            volumes.push_back(std::move(volume));
        }
    } catch (const platform::DbError& e) {
        // The volumes read so far are dropped with the local list, in keeping with the message
        // that the list is empty.
        return "定额库无法读取，定额列表为空：" + platform::PathUtf8(file) + "\n" + platform::FailureText(e);
    }
    for (auto& volume : volumes)
        listFenlei.push_back(std::move(volume));
    return {};
}

// The table is written before memory: when the write throws, the settings block still has the old
// value and agrees with the database.
void StoreJisuanshiShow(platform::Database& dbSet, SettingsBlock& settings, bool shown)
{
    const std::string value = shown ? "1" : "0";
    platform::RewriteOnlyRow(dbSet, "Set_JisuanshiShow", {"strVal"}, value);
    settings.m_setJisuanshiShow.strVal = value;
}

// Names and values are paired by position, 20 of each. Two values swapped would still compile and
// put a width in the wrong column, so change both lists together, along with the Set_Row list in
// LoadGridSettings.
void StoreRowWidths(platform::Database& dbSet, SettingsBlock& settings, const SetRow& w)
{
    platform::RewriteOnlyRow(dbSet, "Set_Row",
                             {"iDinge", "iQingdan", "iFenbu", "iBuwei", "iXitong", "iZhilu", "iYongtu", "iShijian",
                              "iTezheng", "iMingcheng", "iGuige", "iDanwei", "iH", "iD", "iDian", "iGuize", "iGong",
                              "iXiaoji", "iBeishu", "iHeji"},
                             w.iDinge, w.iQingdan, w.iFenbu, w.iBuwei, w.iXitong, w.iZhilu, w.iYongtu, w.iShijian,
                             w.iTezheng, w.iMingcheng, w.iGuige, w.iDanwei, w.iH, w.iD, w.iDian, w.iGuize, w.iGong,
                             w.iXiaoji, w.iBeishu, w.iHeji);
    settings.m_setRow = w;
}

// Covers the same 12 columns that LoadGridSettings reads from Set_Kuandu. A column added on one
// side only would be lost at the next start or never be written.
void StoreSummaryWidths(platform::Database& dbSet, SettingsBlock& settings, const SetKuandu& w)
{
    platform::RewriteOnlyRow(dbSet, "Set_Kuandu",
                             {"iDinge", "iQingdan", "iTezheng", "iFenbu", "iBuwei", "iXitong", "iMing", "iGuige",
                              "iDanwei", "iGong", "iQueren", "iShijian"},
                             w.iDinge, w.iQingdan, w.iTezheng, w.iFenbu, w.iBuwei, w.iXitong, w.iMing, w.iGuige,
                             w.iDanwei, w.iGong, w.iQueren, w.iShijian);
    settings.m_setKuandu = w;
}

// Five width and height pairs, written in one go, so the caller must pass a complete set: a pane
// left at its default in p overwrites the stored size.
void StoreTablePanes(platform::Database& dbSet, SettingsBlock& settings, const SetTablePanes& p)
{
    platform::RewriteOnlyRow(dbSet, "Set_TablePanes",
                             {"i203Width", "i203Height", "i202Width", "i202Height", "i219Width", "i219Height",
                              "i221Width", "i221Height", "i222Width", "i222Height"},
                             p.i203Width, p.i203Height, p.i202Width, p.i202Height, p.i219Width, p.i219Height,
                             p.i221Width, p.i221Height, p.i222Width, p.i222Height);
    settings.m_setTablePanes = p;
}

// Adds the rule only when no row has the same type, rule and use together; the same rule text
// under another type or use is a separate entry. Look-up and insert share one transaction so that
// they act as one step. The settings block is not involved.
void StoreRuleOnce(platform::Database& dbSet, const std::string& type, const std::string& rule,
                   const std::string& use)
{
    platform::Transaction transaction(dbSet);
    auto found = dbSet.Prepare("SELECT 1 FROM Set_Guize WHERE strType=? AND strGuize=? AND strFlag=?");
    // The rule is already there and nothing has changed, so there is nothing to commit.
    if (found.BindAll(type, rule, use).Step())
        return;
    // The binding order follows the column list, rule, type, use, and differs from the type, rule,
    // use of the look-up above.
    dbSet.Prepare("INSERT INTO Set_Guize (strGuize, strType, strFlag) VALUES (?, ?, ?)").BindAll(rule, type, use).Run();
    transaction.Commit();
}
