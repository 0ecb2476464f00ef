#include "app/project/ProjectLoading.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "app/VeltranoApp.h"
#include "app/shell/DialogJindu.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <future>
#include <map>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBackupPrefix = "备份";
constexpr std::string_view kFullWidthColon = "：";
constexpr std::string_view kBackupExtension = ".bf";

using platform::Utf8Path;

std::string FileNameText(const fs::path& path)
{
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The setting's number as atoi reads it: leading blanks, a sign, digits.
long long LeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            return negative ? -INT_MAX : INT_MAX;
    }
    return negative ? -value : value;
}

// Reads `count` digits at pos and moves past them.
bool Digits(std::string_view name, std::size_t& pos, std::size_t count)
{
    if (pos + count > name.size())
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (name[pos + i] < '0' || name[pos + i] > '9')
            return false;
    pos += count;
    return true;
}

bool Literal(std::string_view name, std::size_t& pos, std::string_view literal)
{
    if (name.substr(pos, literal.size()) != literal)
        return false;
    pos += literal.size();
    return true;
}

// Counters first: a row or element added after the load takes the counter's
// next value, which must not collide with an id already stored.
void RepairCounters(ManageFile& store, platform::Database& db, Project& project)
{
    TableClass& table = *project.pTable;
    const int stored = store.Access_ReadRowCount(db);
    // Related rows take their ids from the same counter, so their highest id
    // counts too.
    const int highest = std::max(store.Access_ReadMaxRowId(db), store.Access_ReadMaxChildRowId(db));

    std::map<std::string, int> storedElementCounters;
    for (const auto& drawing : store.Access_ReadDraws(db))
        storedElementCounters.emplace(drawing->strName, drawing->iCLJNum);

    platform::Transaction tx(db);
    if (highest > stored)
        store.Access_UpdataProjieRowCount(db, highest);
    for (const auto& drawing : project.listDrawing) {
        const auto it = storedElementCounters.find(drawing->strName);
        if (it == storedElementCounters.end())
            continue;
        int counter = it->second;
        // The next element takes the counter, and element numbers start at
        // 1: a drawing without elements (-1 from the store) needs at least 1.
        const int needed = std::max(store.Access_ReadMaxCLNum(db, drawing->strName) + 1, 1);
        if (counter < needed) {
            counter = needed;
            store.Access_UpdataCLCount(db, drawing->strName, counter);
        }
        drawing->iCLJNum = std::max(drawing->iCLJNum, counter);
    }
    tx.Commit();
    // Memory follows only once the database has taken the values.
    table.iRowCount = std::max({table.iRowCount, stored, highest});
}

}  // namespace

bool IsBackupFileName(std::string_view name)
{
    std::size_t pos = 0;
    if (!(Literal(name, pos, kBackupPrefix) && Digits(name, pos, 4) && Literal(name, pos, "-") &&
          Digits(name, pos, 2) && Literal(name, pos, "-") && Digits(name, pos, 2) && Literal(name, pos, " ") &&
          Digits(name, pos, 2) && Literal(name, pos, kFullWidthColon) && Digits(name, pos, 2) &&
          Literal(name, pos, kFullWidthColon) && Digits(name, pos, 2)))
        return false;
    if (Literal(name, pos, " (")) {
        const std::size_t digits = pos;
        while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9')
            ++pos;
        if (pos == digits || !Literal(name, pos, ")"))
            return false;
    }
    return Literal(name, pos, kBackupExtension) && pos == name.size();
}

int PruneAutomaticBackups(const fs::path& folder, std::string_view backupLimitText, const fs::path& keep)
{
    if (backupLimitText == "不限")
        return 0;
    const long long limit = LeadingInteger(backupLimitText);
    if (limit <= 0)
        return 0;

    const std::string keptName = keep.empty() ? std::string() : FileNameText(keep);
    std::vector<std::string> names;
    bool keptPresent = false;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statEc;
        // A folder or a link that carries a backup's name is not a backup.
        if (!fs::is_regular_file(it->symlink_status(statEc)) || statEc)
            continue;
        std::string name = FileNameText(it->path());
        if (!IsBackupFileName(name))
            continue;
        if (!keptName.empty() && name == keptName)
            keptPresent = true;
        else
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());

    const std::size_t allowed = static_cast<std::size_t>(limit) - (keptPresent ? 1 : 0);
    int deleted = 0;
    for (std::size_t i = 0; names.size() - i > allowed; ++i) {
        std::error_code removeEc;
        if (fs::remove(folder / Utf8Path(names[i]), removeEc))
            ++deleted;
    }
    return deleted;
}

namespace {

// Where a backup is written before it is known to be good: beside the
// target, under a name the backup list does not show.
fs::path PartFile(const fs::path& target)
{
    fs::path part = target;
    part += ".part";
    return part;
}

// Puts a checked copy in place under the first free name of `target`,
// " (2)", " (3)", ... before ".bf" after the first: an earlier backup of the
// same second may hold another state of the database (before a review
// purge, say), so none is overwritten. Returns the name taken.
fs::path PutInPlace(const fs::path& part, const fs::path& target)
{
    const std::string base = FileNameText(target);
    const std::string stem = base.substr(0, base.size() - kBackupExtension.size());
    std::error_code ec;
    for (int n = 1; n <= 1000; ++n) {
        const fs::path name = target.parent_path() /
                              Utf8Path(n == 1 ? base : stem + " (" + std::to_string(n) + ")" +
                                                           std::string(kBackupExtension));
        // symlink_status: a dangling link holds a name too.
        if (fs::symlink_status(name, ec).type() != fs::file_type::not_found)
            continue;
        fs::rename(part, name, ec);
        if (ec)
            break;
        return name;
    }
    std::error_code removeEc;
    fs::remove(part, removeEc);
    throw fs::filesystem_error("备份文件无法保存", part, target,
                               ec ? ec : std::make_error_code(std::errc::file_exists));
}

}  // namespace

fs::path WriteProjectBackup(Project& project, const std::tm& local)
{
    platform::Database& db = project.Db();
    const fs::path target = platform::PathInside(Utf8Path(project.strFolder), BackupFileName(local));
    const fs::path part = PartFile(target);
    fs::remove(part);
    ManageFile().Access_Backup(db, part);
    return PutInPlace(part, target);
}

ProjectLoadReport LoadProjectRowsThread(Project& project, JinduState& progress, std::string_view backupLimitText,
                                        const LocalTimeSource& now)
{
    ProjectLoadReport report;
    TableClass& table = *project.pTable;
    if (!table.listRow.empty())
        throw std::logic_error("LoadProjectRowsThread: the row table is already loaded");

    const auto readStart = std::chrono::steady_clock::now();
    platform::Database& db = project.Db();
    // The project tree opens a project with the light check only; the whole
    // file is read here, before anything is written to it.
    ordaline::CheckProjectDatabase(db);
    ManageFile store;
    const int total = store.Access_CountRows(db) + 1;
    progress.SetTotal(total);
    progress.Pos().store(0);
    RepairCounters(store, db, project);

    // The copy is made while the rows are read, from a read-only connection
    // of its own (both only read the file now that the counters are stored);
    // it is put in place only once the rows have been read.
    const fs::path folder = Utf8Path(project.strFolder);
    const fs::path target = platform::PathInside(folder, BackupFileName(now ? now() : LocalNow()));
    const fs::path part = PartFile(target);
    const fs::path databaseFile = db.Path();
    std::future<void> copying;
    if (total > 1) {
        try {
            copying = std::async(std::launch::async, [databaseFile, part] {
                fs::remove(part);
                platform::Database source = platform::Database::Open(databaseFile, platform::OpenMode::ReadOnly);
                ManageFile().Access_Backup(source, part);
            });
        } catch (const std::system_error& e) {
            // No thread to spare: the rows are still read, without a backup.
            report.backupError = e.what();
        }
    }
    const auto backupStart = std::chrono::steady_clock::now();

    try {
        store.Access_ReadRows(db, table, [&progress, total](int done) {
            progress.Pos().store(std::min(done, total - 1));
        });
    } catch (...) {
        if (copying.valid()) {
            try {
                copying.get();
            } catch (...) {
                // The load's own failure is the one to report.
            }
            std::error_code ec;
            fs::remove(part, ec);
        }
        throw;
    }
    report.rows = static_cast<int>(table.listRow.size());
    report.readSeconds = SecondsSince(readStart);

    if (copying.valid()) {
        try {
            copying.get();
            if (table.listRow.empty())
                fs::remove(part);
            else {
                report.backup = PutInPlace(part, target);
                report.prunedBackups = PruneAutomaticBackups(folder, backupLimitText, report.backup);
            }
        } catch (const std::exception& e) {
            std::error_code ec;
            fs::remove(part, ec);
            report.backupError = e.what();
        }
        report.backupSeconds = SecondsSince(backupStart);
    }
    progress.Pos().store(progress.Max().load());
    return report;
}

bool LoadProjectRows(wxWindow* parent, Project& project)
{
    const auto U = [](const char* utf8) { return wxString::FromUTF8(utf8); };
    if (!project.pTable->listRow.empty())
        return true;
    ProjectLoadReport report;
    try {
        ManageFile store;
        int rows = 0;
        try {
            rows = store.Access_CountRows(project.Db());
        } catch (const platform::DbError& e) {
            throw ordaline::ProjectDatabaseErrorFor(e, project.Db().Path());
        }
        if (rows == 0) {
            // Nothing to read: the check of a project without rows is quick.
            ordaline::CheckProjectDatabase(project.Db());
            return true;
        }
        const std::string limit = wxGetApp().AppSettings.m_setBeifen.strVal;
        RunWithJindu(
            parent, [&](JinduState& progress) { report = LoadProjectRowsThread(project, progress, limit); },
            rows + 1);
    } catch (const ordaline::ProjectDatabaseError& e) {
        project.pTable->listRow.clear();
        platform::ShowMessage(U("工程“") + platform::ToWx(project.strName) + U("”无法打开：\n") +
                                  platform::ToWx(e.what()) +
                                  U("\n工程文件没有改动，可以在“工程备份数据管理”中恢复备份。"),
                              platform::MessageButtons::Ok, platform::MessageIcon::Error, parent);
        return false;
    } catch (const std::exception& e) {
        project.pTable->listRow.clear();
        platform::ShowMessage(U("工程“") + platform::ToWx(project.strName) + U("”的数据读取失败：\n") +
                                  platform::ToWx(e.what()),
                              platform::MessageButtons::Ok, platform::MessageIcon::Error, parent);
        return false;
    }
    if (!report.backupError.empty())
        platform::ShowMessage(U("工程“") + platform::ToWx(project.strName) + U("”已打开，但自动备份失败：\n") +
                                  platform::ToWx(report.backupError),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning, parent);
    return true;
}
