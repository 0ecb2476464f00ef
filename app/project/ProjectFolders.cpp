/*
 * Does the disk work for project folders. Creation builds the folder step by step under a guard
 * that deletes it again unless the last step is reached. The search tests folders by the presence
 * of the database file and walks down with a queue instead of recursion. Restoring a backup has
 * two stages joined by a scratch file: PrepareBackupRestore makes and checks it, then either
 * CommitBackupRestore moves it over the closed database or DiscardBackupRestore deletes it. Apart
 * from the register rows, the state is all in the file system, and nothing is kept between calls.
 */
#include "app/project/ProjectFolders.h"

#include "app/project/ProjectNames.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/ProgramFolder.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// What makes a folder show its own icon in the Windows file browser; kept so
// that a project folder copied to such a machine looks as it always did.
constexpr std::string_view kDefaultDesktopIni = "[.ShellClassInfo]\r\nIconResource=10.ico,0\r\n";

// Added to the database name, so the scratch file lies beside the database and does not end in
// ".bf", which keeps it out of ListBackupFiles.
constexpr std::string_view kRestoreScratchSuffix = ".restore";

void WriteWholeFile(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a full disk is noticed here; the destructor
    // would swallow that error.
    out.close();
    if (!out)
        throw ProjectFolderError("无法写入文件：" + file.string());
}

// Copies a template of the program folder into the project folder, or writes
// `fallback` when the program folder has no such template.
void CopyTemplate(std::string_view templateName, const fs::path& target, std::string_view fallback)
{
    const fs::path source = platform::ProgramPath(templateName);
    std::error_code ec;
    // An error while looking at the template also gives false, so a template that cannot be
    // examined is treated like one that is absent and the fallback is written.
    if (!fs::is_regular_file(source, ec)) {
        WriteWholeFile(target, fallback);
        return;
    }
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw ProjectFolderError("无法复制文件：" + source.string() + "\n" + ec.message());
}

// Removes the folder made by this call unless told it is finished.
class FolderGuard {
public:
    // Create it only after the folder was really made by the caller: from then on leaving the
    // scope without Keep deletes the folder with all its contents.
    explicit FolderGuard(fs::path folder) : m_folder(std::move(folder)) {}
    ~FolderGuard()
    {
        if (!m_kept) {
            std::error_code ignored;
            // Uses the error code form because the destructor may run while another exception is
            // on its way, and a second one would end the program.
            fs::remove_all(m_folder, ignored);
        }
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    void Keep() { m_kept = true; }

private:
    fs::path m_folder;
    bool m_kept = false;
};

// Goes by the file's name alone and does not open it; an error while looking counts as no
// database.
bool HoldsProjectDatabase(const fs::path& folder)
{
    std::error_code ec;
    return fs::is_regular_file(folder / fs::path(ordaline::kProjectDatabaseName), ec);
}

bool IsReconcileFolder(const fs::path& folder)
{
    // Searches the whole path, not just the last part, so folders below a marked one are excluded
    // as well.
    return folder.native().find(kReconcileFolderMark) != std::string::npos;
}

std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

fs::path MakeNewProjectFolder(const fs::path& parent, std::string_view name)
{
    std::error_code ec;
    if (parent.empty() || !fs::is_directory(parent, ec))
        throw ProjectFolderError("工程路径不存在：" + parent.string());
    const fs::path folder = platform::PathInside(parent, std::string(kNewProjectFolderPrefix) + std::string(name));
    const auto existsMessage = "创建目录不成功！\n请查看目录是否重名";
    // Looking at the link itself makes a dangling symbolic link count as an existing name too.
    if (fs::exists(fs::symlink_status(folder, ec)))
        throw ProjectFolderExistsError(existsMessage);
    if (!fs::create_directory(folder, ec)) {
        // create_directory returns false without an error when the directory is already there, so
        // an empty ec also means that someone made it after the check above.
        if (ec == std::errc::file_exists || !ec)
            throw ProjectFolderExistsError(existsMessage);
        throw ProjectFolderError("创建目录不成功！\n" + folder.string() + "\n" + ec.message());
    }
    // Must stand after the successful creation, or a refused call would delete a folder that was
    // there before. The store and project below are destroyed ahead of it on a throw.
    FolderGuard guard(folder);

    ManageFile store(platform::ProgramFolder().string());
    Project project;
    project.strFolder = folder.string();
    try {
        store.Access_Create(project);
    } catch (const std::exception& e) {
        throw ProjectFolderError(std::string("创建工程数据库失败：") + e.what());
    }
    store.Access_Close(project);

    WriteWholeFile(folder / fs::path(kNotebookFileName), {});
    CopyTemplate(kSummaryFileName, folder / fs::path(kSummaryFileName), {});
    CopyTemplate(kDesktopIniTemplateName, folder / fs::path(kDesktopIniName), kDefaultDesktopIni);
    CopyTemplate(kFolderIconName, folder / fs::path(kFolderIconName), {});
    // Comes after the last file, since a failure in any copy above must still remove the
    // half-filled folder.
    guard.Keep();
    return folder;
}

std::vector<fs::path> FindProjectFolders(const fs::path& start, int maxDepth,
                                         const std::function<void(const fs::path&)>& visiting)
{
    std::vector<fs::path> found;
    std::error_code ec;
    if (!fs::is_directory(start, ec))
        return found;
    // The loop below tests only sub-folders, so the start folder needs its own test.
    if (HoldsProjectDatabase(start) && !IsReconcileFolder(start))
        found.push_back(start);

    std::deque<std::pair<fs::path, int>> queue{{start, 0}};
    while (!queue.empty()) {
        auto [folder, depth] = std::move(queue.front());
        queue.pop_front();
        // A folder at the limit was already tested by its parent but is not opened. With maxDepth
        // 1, start's direct sub-folders can be found, but nothing inside them.
        if (depth >= maxDepth)
            continue;
        if (visiting)
            visiting(folder);
        std::vector<fs::path> subFolders;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        if (ec)
            continue;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec)
                break;
            // A link could lead back up the tree or anywhere else on the disk.
            const fs::file_status status = it->symlink_status(ec);
            if (ec || !fs::is_directory(status))
                continue;
            subFolders.push_back(it->path());
        }
        // Directory iteration has no defined order; sorting makes the result repeatable. Entries
        // read before an iteration error are still used.
        std::sort(subFolders.begin(), subFolders.end());
        for (fs::path& sub : subFolders) {
            if (HoldsProjectDatabase(sub) && !IsReconcileFolder(sub))
                found.push_back(sub);
            // Queued even when it is a project itself, so projects nested inside a project folder
            // are found too. The move has to follow the push_back above, which copies the path.
            queue.emplace_back(std::move(sub), depth + 1);
        }
    }
    return found;
}

std::vector<std::string> ListBackupFiles(const fs::path& projectFolder)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(projectFolder, ec);
    if (ec)
        return names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::file_status status = it->symlink_status(ec);
        if (ec || !fs::is_regular_file(status))
            continue;
        std::string name = it->path().filename().string();
        // The length test demands at least one character before the ending, so a file named just
        // ".bf" is left out.
        if (name.size() >= 4 && name.ends_with(".bf"))
            names.push_back(std::move(name));
    }
    // Plain byte order. A space sorts before a dot, so a " (2).bf" name stands ahead of the
    // unnumbered backup of the same second.
    std::sort(names.begin(), names.end());
    return names;
}

std::string BackupFileName(const std::tm& when)
{
    // tm_year counts from 1900 and tm_mon from 0: 100 becomes "2000" and month 0 becomes "01".
    return "备份" + std::to_string(when.tm_year + 1900) + "-" + TwoDigits(when.tm_mon + 1) + "-" +
           TwoDigits(when.tm_mday) + " " + TwoDigits(when.tm_hour) + "：" + TwoDigits(when.tm_min) + "：" +
           TwoDigits(when.tm_sec) + ".bf";
}

std::string WriteDatabaseBackup(const fs::path& projectFolder)
{
    const fs::path database = projectFolder / fs::path(ordaline::kProjectDatabaseName);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string base = BackupFileName(local);
    // Cuts the three bytes of ".bf" so that the number can go before the ending.
    const std::string stem = base.substr(0, base.size() - 3);
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = n == 1 ? base : stem + " (" + std::to_string(n) + ").bf";
        std::error_code ec;
        // With no overwrite option the copy itself refuses a taken name, so no separate check is
        // needed. Only that refusal moves on to the next number; other errors end the call.
        if (fs::copy_file(database, projectFolder / fs::path(name), fs::copy_options::none, ec))
            return name;
        if (ec != std::errc::file_exists)
            throw ProjectFolderError("工程数据库备份失败：" + database.string() + "\n" + ec.message());
    }
    throw ProjectFolderError("工程数据库备份失败：备份文件名都已被占用。");
}

fs::path PrepareBackupRestore(const fs::path& projectFolder, std::string_view backupName)
{
    const fs::path backup = platform::PathInside(projectFolder, backupName);
    std::error_code ec;
    // The parent comparison refuses a name that leads into a sub-folder, and symlink_status
    // refuses a link in place of a real file.
    if (backup.parent_path() != projectFolder || !fs::is_regular_file(fs::symlink_status(backup, ec)))
        throw ProjectFolderError("备份文件不存在：" + std::string(backupName));
    fs::path scratch = projectFolder / fs::path(ordaline::kProjectDatabaseName);
    scratch += kRestoreScratchSuffix;
    // Overwriting lets a scratch file left by an interrupted restore be replaced.
    fs::copy_file(backup, scratch, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        DiscardBackupRestore(scratch);
        throw ProjectFolderError("无法读取备份文件：" + backup.string() + "\n" + ec.message());
    }
    try {
        // Called only for what it throws; the version is not used. Checking the copy means that
        // exactly the bytes to be restored are examined.
        ordaline::ReadProjectDatabaseVersion(scratch);
    } catch (...) {
        DiscardBackupRestore(scratch);
        throw;
    }
    return scratch;
}

std::string CommitBackupRestore(const fs::path& projectFolder, const fs::path& scratch)
{
    std::string backupName;
    try {
        // Comes first, so a failed backup ends the restore while the current database is still
        // untouched.
        backupName = WriteDatabaseBackup(projectFolder);
    } catch (...) {
        DiscardBackupRestore(scratch);
        throw;
    }
    const fs::path database = projectFolder / fs::path(ordaline::kProjectDatabaseName);
    std::error_code ec;
    // A journal left by a crash belongs to the old file; SQLite would play it
    // into the restored one. The old file is safe in the backup just written.
    fs::path journal = database;
    journal += "-journal";
    fs::remove(journal, ec);
    // Sets ec anew, so the test below sees only the result of the rename; an absent journal is no
    // error.
    fs::rename(scratch, database, ec);
    if (ec) {
        DiscardBackupRestore(scratch);
        throw ProjectFolderError("恢复备份失败：" + database.string() + "\n" + ec.message());
    }
    return backupName;
}

// Callers use it while handling a failure, so it reports nothing itself. A scratch file that was
// never made is fine.
void DiscardBackupRestore(const fs::path& scratch) noexcept
{
    std::error_code ignored;
    fs::remove(scratch, ignored);
}

// Touches only the register, not the folder on disk. The folder must be spelled as stored in
// strPath, since no path is normalised here; without matching rows the call simply deletes
// nothing.
void RemoveRegisterProject(platform::Database& db, const std::string& folder)
{
    platform::Transaction tx(db);
    db.Prepare("DELETE FROM Set_Mulu WHERE strPath = ?").BindAll(folder).Run();
    db.Prepare("DELETE FROM Set_Mulu_Gongcheng WHERE strPath = ?").BindAll(folder).Run();
    tx.Commit();
}
